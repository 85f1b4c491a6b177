/*
 * Declares the data that passes through a decision, from the question an agent asks to the stamp
 * sent back with the person's reply. A DecisionRequest is parsed from an event, filtered against
 * answers and decided permissions, and placed in a DecisionQueue. The prefix of its request id
 * determines what sort of question it is, and the is… methods read that prefix instead of a stored
 * kind. The types are plain values with memberwise equality, so two readings of the same data can
 * be compared directly.
 */
#pragma once

#include "wire_records.h"

#include <QHash>
#include <QSet>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace TallowinKit {

// One tappable choice of a decision request.
struct DecisionOption
{
    // Unique within a request parsed by request, and never empty there.
    QString id;
    QString label;
    std::optional<QString> detail;

    friend bool operator==(const DecisionOption &, const DecisionOption &) = default;
};

// A question only the person can settle, as an agent attached it to an event.
struct DecisionRequest
{
    // Links answers, skips and open questions to this request. It may carry a prefix such as
    // "perm:" that gives the question its special handling.
    QString requestId;
    QString question;
    QList<DecisionOption> options;
    QString agentId;
    // In a parsed request this is already normalised, so code may compare it exactly with "human".
    QString to;
    std::optional<QString> taskId;
    QString needs;
    // When set by request, it is the id of one of the options above.
    std::optional<QString> recommended;

    // The name under which the application asks its own kickoff and resume questions.
    static inline const QString dizuriName = QStringLiteral("Dizuri");

    bool isForHuman() const;
    bool isCardQuestion() const;
    std::optional<QString> permissionRequestID() const;
    // Derived from the id on each call, so "perm:" with no id after it is not a permission
    // question.
    bool isPermissionQuestion() const { return permissionRequestID().has_value(); }
    bool isKickoff() const;
    bool isResume() const;
    QString askerName(const std::function<QString(const QString &)> &nameOfAgent) const;

    friend bool operator==(const DecisionRequest &, const DecisionRequest &) = default;
};

// An answer as read back from an event. Both ids are non-empty when it comes from
// DiscussionDecisions::answer, but the option id is not checked against the request's options.
struct DecisionAnswer
{
    QString requestId;
    QString optionId;
    QString label;
    // The id of the acting user, unset when the event names none. answerSummary uses it to choose
    // between "You chose" and "Answered".
    std::optional<QString> answeredBy;

    friend bool operator==(const DecisionAnswer &, const DecisionAnswer &) = default;
};

// The answer as it is sent with the person's reply.
struct DecisionAnswerStamp
{
    QString requestId;
    QString optionId;
    QString label;

    // {"request_id", "option_id", "label"}, untrimmed.
    QVariantMap payload() const;
    friend bool operator==(const DecisionAnswerStamp &, const DecisionAnswerStamp &) = default;
};

namespace DecisionAddressing {
// "human", "coordinator" or "agent:" + id.
QString normalize(const QString &addressee);
} // namespace DecisionAddressing

namespace DiscussionDecisions {

// The same text as decisionRequestKey in the coordination contract, held as a separate constant. A
// change has to be made in both places, and the same goes for the constants below.
inline const QString requestKey = QStringLiteral("decision_request");
inline const QString answerKey = QStringLiteral("decision_answer");
inline constexpr int minOptions = 2;
inline constexpr int maxOptions = 5;
inline const QString freeformOptionId = QStringLiteral("__freeform");
inline constexpr int freeformLimit = 120;
inline const QString delegateOptionId = QStringLiteral("__delegate");
inline const QString delegateLabel = QStringLiteral("You decide");

// One question to show now and the rest in order. As built by queue, waiting is empty whenever
// current is unset.
struct DecisionQueue
{
    std::optional<DecisionRequest> current;
    QList<DecisionRequest> waiting;

    static DecisionQueue empty() { return {}; }
    // Counts the shown question too: one current and two waiting give 3, while the text from
    // waitingLabel would be based on 2.
    qsizetype total() const { return waiting.size() + (current ? 1 : 0); }
    friend bool operator==(const DecisionQueue &, const DecisionQueue &) = default;
};

QString normalizedNeed(const QString &need);
std::optional<DecisionRequest> request(const CoordinationEvent &event);
std::optional<DecisionAnswer> answer(const CoordinationEvent &event);
QHash<QString, DecisionAnswer> answersByRequest(const QList<CoordinationEvent> &events);
QSet<QString> decidedPermissionIDs(const QList<CoordinationEvent> &events);
// Passing no answer means the request was not answered, and the result is then false.
bool settles(const DecisionRequest &request, const std::optional<DecisionAnswer> &answer);
QList<DecisionRequest> openHumanRequests(const QList<DecisionRequest> &requests,
                                         const QHash<QString, DecisionAnswer> &answers,
                                         const QSet<QString> &decidedPermissions);
// The order of the skipped ids matters, because skipped requests return in that order.
DecisionQueue queue(const QList<DecisionRequest> &requests, const QStringList &skipped);
std::optional<QString> waitingLabel(qsizetype count);
QString answerSummary(const DecisionAnswer &answer, const std::optional<QString> &currentUserID);
QString answerMessage(const QString &text, const QString &label);
QString delegateMessage(const QString &question);
DecisionOption delegateOption();
QString normalizedFreeform(const QString &text);
std::optional<DecisionAnswerStamp> freeformStamp(const std::optional<QString> &requestID,
                                                 const QStringList &openRequestIDs,
                                                 const QString &text);

} // namespace DiscussionDecisions

} // namespace TallowinKit

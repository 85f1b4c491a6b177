#pragma once

#include "tallowin_kit/wire_records.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSet>
#include <QStringList>

#include <optional>

// The shared client library's `TallowinKit::DecisionOption`, `DecisionAnswer` and
// `DiscussionDecisions` are twins of the values below, kept apart.

// One tappable choice of an ask.
struct DecisionOption
{
    QString id;
    QString label;
    std::optional<QString> detail;

    bool operator==(const DecisionOption &) const = default;

    // An object with a non-blank "label"; a blank "id" becomes "opt_<index + 1>".
    static std::optional<DecisionOption> fromValue(const TallowinKit::JSONValue &value,
                                                   qsizetype index);
};

// An agent's question to the person (or the coordinator, or another agent), from the
// payload's "decision_request".
struct ParsedDecisionRequest
{
    QString requestId;
    QString question;
    QList<DecisionOption> options; // 2 to 5, ids unique
    QString agentId;
    QString to; // "human", "coordinator" or "agent:<id>"
    std::optional<QString> taskId;
    QString needs;
    std::optional<QString> recommended;

    bool operator==(const ParsedDecisionRequest &) const = default;

    static std::optional<ParsedDecisionRequest>
    fromEvent(const TallowinKit::CoordinationEvent &event);
};

// The person's answer, from the payload's "decision_answer"; the answerer is the event's actor.
struct DecisionAnswer
{
    QString requestId;
    QString optionId;
    QString label;
    std::optional<QString> answeredBy;

    bool operator==(const DecisionAnswer &) const = default;

    static std::optional<DecisionAnswer> fromEvent(const TallowinKit::CoordinationEvent &event);
    // {"request_id", "option_id", "label"} as given; what a reply carries under
    // "decision_answer".
    static QJsonObject payload(const QString &requestId, const QString &optionId,
                               const QString &label);
    // "You chose: …"/"Answered: …", or the hand-back's "You handed this back"/"Handed back to
    // the agent".
    QString summary(const std::optional<QString> &currentUserId) const;
};

namespace DiscussionDecisions {

// The ask shown now and those behind it.
struct DecisionQueue
{
    std::optional<ParsedDecisionRequest> current;
    QList<ParsedDecisionRequest> waiting;

    bool operator==(const DecisionQueue &) const = default;
    qsizetype count() const { return waiting.size() + (current ? 1 : 0); }
};

// The last answer per request id, in event order.
QHash<QString, DecisionAnswer>
answersByRequest(const QList<TallowinKit::CoordinationEvent> &events);
// The asks to the person still waiting, in row order, one per request id. A "perm:" ask stays
// until its permission is decided or answered with one of the permission answers.
QList<ParsedDecisionRequest> pending(const QMap<qsizetype, ParsedDecisionRequest> &parsed,
                                     const QHash<QString, DecisionAnswer> &answers,
                                     const QSet<QString> &decidedPermissionIds);
// Resume and kickoff asks first, then the rest, then `extra`; skipped asks last, in skip order.
DecisionQueue queue(const QList<ParsedDecisionRequest> &pending,
                    const QList<ParsedDecisionRequest> &extra, const QStringList &skipped);
// Card ids of asks that have no answer yet.
QSet<QString> askedCardIDs(const QMap<qsizetype, ParsedDecisionRequest> &parsed,
                           const QHash<QString, DecisionAnswer> &answers);

} // namespace DiscussionDecisions

// "1 question waiting", "<n> questions waiting".
QString questionsWaitingText(qsizetype count);
// The message that answers with an option: `<label> — answering "<question>"`.
QString decisionAnswerText(const QString &label, const QString &question);
// The message that hands the choice back to the agent.
QString handBackText(const QString &question);
// A typed answer's label: the trimmed text, cut to 120 characters with "…".
QString freeformAnswerLabel(const QString &text);
// The permission answers ("approve", "allow_always", "deny") as options, in the given order;
// Allow and Deny when fewer than two are recognised.
QList<DecisionOption> permissionAnswerOptions(const QStringList &ids);

#pragma once

#include "discussion/decision_asks.h"
#include "discussion/discussion_agent.h"
#include "foundation/hook.h"

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// One question card: which rows it shows, its source label, and its pick in flight. A pick
// disables every row and hides the write-in until the owner answers; a pick the owner could not
// record shows the failure line.
class DecisionCardModel : public QObject
{
    Q_OBJECT

public:
    using Choose = Required<QCoro::Task<bool>(DecisionOption)>;

    DecisionCardModel(ParsedDecisionRequest request, Choose onChoose, QObject *parent = nullptr);

    const ParsedDecisionRequest &request() const { return m_request; }

    // "Dizuri", "Board", the agent's name (with " · needs <need>") or "Unknown agent".
    static QString sourceLabel(const ParsedDecisionRequest &request,
                               const QList<DiscussionAgent> &roster);
    // The request's options, then the hand-back unless a "card:" or a non-blank "perm:" ask.
    static QList<DecisionOption> rows(const ParsedDecisionRequest &request);
    static bool offersHandBack(const ParsedDecisionRequest &request);
    static QString failureText();

    bool showsWriteIn() const;
    bool isHighlighted(const QString &optionId) const;
    bool rowsEnabled() const { return !m_submitting.has_value(); }
    const std::optional<QString> &submitting() const { return m_submitting; }
    bool failed() const { return m_failed; }
    const std::optional<QString> &hovered() const { return m_hovered; }

    void hoverEnter(const QString &optionId);
    void hoverLeave(const QString &optionId);
    // Starts a pick; ignored while one is in flight.
    void choose(const DecisionOption &option);

    QString objectName() const;
    QString optionObjectName(const QString &optionId) const;
    QString writeInObjectName() const;
    QString accessibleName() const;
    static QString optionAccessibleName(const DecisionOption &option);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> doChoose(DecisionOption option);
    bool isPermissionAsk() const;

    ParsedDecisionRequest m_request;
    Required<QCoro::Task<bool>(DecisionOption)> m_onChoose;
    std::optional<QString> m_submitting;
    bool m_failed = false;
    std::optional<QString> m_hovered;
};

// The questions popover's header: the count behind the current question and whether it offers
// "Skip".
struct DecisionQueueHeader
{
    static std::optional<QString> remainingText(const DiscussionDecisions::DecisionQueue &queue);
    static bool showsSkip(const DiscussionDecisions::DecisionQueue &queue);
};

#pragma once

#include "discussion/orchestration_servicing.h"

#include <QCoroSignal>
#include <QObject>

#include <memory>

// What a held call waits on. Its signal carries no private argument, which QCoro's signal
// awaiter would bind as a null reference (as QObject::objectNameChanged's).
class OrchestrationGate final : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void opened();
};

// An orchestration service answering from scripted replies, first in first out; a call
// without a reply left fails with `offline`. While `holding`, every call waits for release().
class OrchestrationServiceDouble final : public OrchestrationServicing
{
public:
    QList<APIResult<QList<DecisionRecord>>> decisionReplies;
    QList<APIResult<QList<DispatchTemplate>>> templateReplies;
    QList<APIResult<void>> applyReplies;
    bool holding = false;

    // What was asked: the discussion filter of each decisions call, each applied
    // "<template>|<discussion>".
    QList<std::optional<QString>> decisionFilters;
    QStringList applied;

    // Resumes every call waiting so far.
    void release() { Q_EMIT m_gate->opened(); }

    QCoro::Task<APIResult<QList<DecisionRecord>>>
    decisions(QString, std::optional<QString> discussionId) override
    {
        decisionFilters.append(discussionId);
        co_await hold();
        co_return next(decisionReplies);
    }
    QCoro::Task<APIResult<QList<DispatchTemplate>>> dispatchTemplates(QString) override
    {
        co_await hold();
        co_return next(templateReplies);
    }
    QCoro::Task<APIResult<void>> applyDispatchTemplate(QString, QString templateId,
                                                       QString discussionId) override
    {
        applied.append(templateId + u'|' + discussionId);
        co_await hold();
        co_return next(applyReplies);
    }

private:
    // A waiting call resumes when the gate is renamed.
    QCoro::Task<> hold()
    {
        if (holding)
            co_await qCoro(m_gate.get(), &OrchestrationGate::opened);
    }
    template<typename T> static APIResult<T> next(QList<APIResult<T>> &replies)
    {
        if (replies.isEmpty())
            return APIError::offline();
        return replies.takeFirst();
    }

    std::unique_ptr<OrchestrationGate> m_gate = std::make_unique<OrchestrationGate>();
};

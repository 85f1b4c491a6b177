#pragma once

#include "discussion/orchestration_servicing.h"

#include <QCoroSignal>
#include <QObject>

#include <memory>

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
    void release() { m_gate->setObjectName(QString::number(++m_releases)); }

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
            co_await qCoro(m_gate.get(), &QObject::objectNameChanged);
    }
    template<typename T> static APIResult<T> next(QList<APIResult<T>> &replies)
    {
        if (replies.isEmpty())
            return APIError::offline();
        return replies.takeFirst();
    }

    std::unique_ptr<QObject> m_gate = std::make_unique<QObject>();
    int m_releases = 0;
};

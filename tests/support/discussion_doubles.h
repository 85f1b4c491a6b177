#pragma once

#include "discussion_service_double.h"
#include "roster_agents.h"

#include "discussion/conversation_context.h"
#include "discussion/discussion_service.h"

#include <QHash>
#include <QUuid>

#include <functional>

// A roster that reads the list and the workspace coordinator a test sets.
struct RosterListDouble final : RosterReading
{
    QList<DiscussionAgent> roster;
    WorkspaceCoordinator workspaceCoordinator;
    const QList<DiscussionAgent> &agents() const override { return roster; }
    const WorkspaceCoordinator &coordinator() const override { return workspaceCoordinator; }
};

// A wake fan-out a test fires itself; it keeps its subscribers.
struct WakeDouble final : WakeSubscribing
{
    QHash<QUuid, std::function<void()>> callbacks;
    QUuid subscribe(std::function<void()> callback) override
    {
        const QUuid token = QUuid::createUuid();
        callbacks.insert(token, std::move(callback));
        return token;
    }
    void unsubscribe(const QUuid &token) override { callbacks.remove(token); }
    void wakeAll()
    {
        const auto all = callbacks;
        for (const auto &callback : all)
            callback();
    }
};

#pragma once

#include "foundation/hook.h"

#include <QCoroTask>
#include <QString>

#include <functional>

// One Steps object sync at a time. Requests while a sync runs collapse into exactly one more run,
// for the workspace of the latest of them (not of the request that started the loop: a switch
// during a run must not sync the workspace just left again). The bootstrap's requests and the
// Steps publisher share the one gate. Main thread.
class StepsSyncGate
{
public:
    // One sync of a workspace's Steps objects; none syncs nothing.
    using Sync = std::function<QCoro::Task<>(QString workspaceId)>;

    explicit StepsSyncGate(Sync sync) { m_sync = std::move(sync); }

    // Returns once this request's run (or the run it joined) has been started or taken; an empty
    // id is ignored.
    QCoro::Task<> request(QString workspaceId);

    bool isRunning() const { return m_running; }
    bool runsAgain() const { return m_again; }

private:
    Hook<QCoro::Task<>(QString workspaceId)> m_sync {[](QString) -> QCoro::Task<> { co_return; }};
    bool m_running = false;
    bool m_again = false;
    QString m_latest;
};

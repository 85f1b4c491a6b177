#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>

// One decision-profile pass at a time. Requests while a pass runs collapse into exactly one more
// pass, for the workspace of the latest of them: a change or a switch during a pass is then
// published, and the workspace just left is not synced again. The bootstrap and the main window
// share the one gate. Its state outlives the gate, so a pass that ends after its owner is gone
// touches nothing. Main thread.
class ProfileSyncGate
{
public:
    // One pass over a workspace; the default does nothing.
    using Pass = std::function<QCoro::Task<>(QString workspaceId)>;

    explicit ProfileSyncGate(Pass pass) { m_state->pass = std::move(pass); }
    bool hasPass() const { return bool(m_state->pass); }

    // Returns once this request's pass (or the run it joined) has been taken; an empty id is
    // ignored.
    QCoro::Task<> request(QString workspaceId);

    bool isRunning() const { return m_state->running; }

private:
    struct State
    {
        Pass pass;
        bool running = false;
        bool again = false;
        QString latest;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

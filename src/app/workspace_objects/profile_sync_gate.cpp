#include "profile_sync_gate.h"

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

QCoro::Task<> ProfileSyncGate::request(QString workspaceId)
{
    if (workspaceId.isEmpty())
        co_return;
    const std::shared_ptr<State> state = m_state;
    if (state->running) {
        state->again = true;
        state->latest = std::move(workspaceId);
        co_return;
    }
    state->running = true;
    state->again = false;
    QString current = std::move(workspaceId);
    for (;;) {
        if (const Pass pass = state->pass)
            co_await pass(current);
        if (!state->again)
            break;
        state->again = false;
        current = state->latest;
    }
    state->running = false;
}

/*
 * Runs syncs one after another in a single loop, while requests arriving meanwhile only leave it a
 * note and return.
 */
#include "teams/steps/steps_sync_gate.h"

QCoro::Task<> StepsSyncGate::request(QString workspaceId)
{
    if (workspaceId.isEmpty())
        co_return;
    if (m_running) {
        m_again = true;
        m_latest = std::move(workspaceId);
        co_return;
    }
    m_running = true;
    m_again = false;
    QString current = std::move(workspaceId);
    for (;;) {
        co_await m_sync(current);
        if (!m_again)
            break;
        // Cleared before the next await, so a request made during that run counts again.
        m_again = false;
        current = m_latest;
    }
    m_running = false;
}

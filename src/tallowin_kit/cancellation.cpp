/*
 * Runs each registered callback at most once, whether it is registered before or after cancel().
 */
#include "cancellation.h"

namespace TallowinKit {

void Cancellation::cancel()
{
    if (m_cancelled)
        return;
    m_cancelled = true;
    // Moving the list out first lets a callback call onCancel() or removeCallback() without
    // changing the vector being walked.
    auto callbacks = std::move(m_callbacks);
    m_callbacks.clear();
    for (auto &[id, callback] : callbacks)
        callback();
}

int Cancellation::onCancel(Callback callback)
{
    if (m_cancelled) {
        callback();
        return 0;
    }
    const int id = m_nextId++;
    m_callbacks.emplace_back(id, std::move(callback));
    return id;
}

void Cancellation::removeCallback(int id)
{
    std::erase_if(m_callbacks, [id](const auto &entry) { return entry.first == id; });
}

} // namespace TallowinKit

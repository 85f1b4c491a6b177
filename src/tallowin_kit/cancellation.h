#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace TallowinKit {

// A main-thread cancellation flag shared between a caller and the work it started.
// Callbacks registered before cancel() run once, in registration order, when it is cancelled.
class Cancellation
{
public:
    using Callback = std::function<void()>;

    static std::shared_ptr<Cancellation> create() { return std::make_shared<Cancellation>(); }

    bool isCancelled() const { return m_cancelled; }
    void cancel();

    // Returns an id for removeCallback; runs the callback at once if already cancelled.
    int onCancel(Callback callback);
    void removeCallback(int id);

private:
    bool m_cancelled = false;
    int m_nextId = 1;
    std::vector<std::pair<int, Callback>> m_callbacks;
};

using CancellationToken = std::shared_ptr<Cancellation>;

inline bool isCancelled(const CancellationToken &token)
{
    return token && token->isCancelled();
}

} // namespace TallowinKit

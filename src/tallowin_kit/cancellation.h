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

// The token of an owner's own waits, cancelled as the owner goes: a sleep or request it started
// is then cut short (at the latest when the system clock goes) instead of left suspended for good
// once no event loop runs its timer. A member of the owner; its coroutines pass `token()` and check
// their owner after each wait.
class OwnerLifetime
{
public:
    OwnerLifetime() = default;
    ~OwnerLifetime() { m_token->cancel(); }
    OwnerLifetime(const OwnerLifetime &) = delete;
    OwnerLifetime &operator=(const OwnerLifetime &) = delete;

    const CancellationToken &token() const { return m_token; }

private:
    CancellationToken m_token = Cancellation::create();
};

} // namespace TallowinKit

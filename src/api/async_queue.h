#pragma once

#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>
#include <deque>
#include <memory>
#include <optional>
#include <utility>

// An asynchronous stream with unbounded buffering, read by one consumer on the main thread:
// `co_await queue.next()` yields the next item, or none once the stream has finished and is
// drained. Copies share the stream; the producer holds a Producer, which does nothing once
// every consumer copy is gone ("the consumer stopped listening").
template<typename T> class AsyncQueue
{
    struct State
    {
        std::deque<T> items;
        bool finished = false;
        std::coroutine_handle<> waiter;
        std::shared_ptr<void> keepAlive; // whatever feeds the stream (a forwarding connection)

        void wake()
        {
            if (std::coroutine_handle<> handle = std::exchange(waiter, {})) {
                // Resumed from the event loop, never from inside the producer's call.
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [handle] { handle.resume(); },
                    Qt::QueuedConnection);
            }
        }
    };

public:
    class Producer
    {
    public:
        void push(T item) const
        {
            if (const auto state = m_state.lock(); state && !state->finished) {
                state->items.push_back(std::move(item));
                state->wake();
            }
        }
        void finish() const
        {
            if (const auto state = m_state.lock(); state && !state->finished) {
                state->finished = true;
                state->wake();
            }
        }
        bool isListened() const { return !m_state.expired(); }

    private:
        friend class AsyncQueue;
        explicit Producer(std::weak_ptr<State> state)
            : m_state(std::move(state))
        { }
        std::weak_ptr<State> m_state;
    };

    AsyncQueue()
        : m_state(std::make_shared<State>())
    { }

    Producer producer() const { return Producer(m_state); }
    // Ties the lifetime of what feeds the stream to the stream's consumers.
    void keepAlive(std::shared_ptr<void> feeder) { m_state->keepAlive = std::move(feeder); }

    class NextAwaiter
    {
    public:
        explicit NextAwaiter(std::shared_ptr<State> state)
            : m_state(std::move(state))
        { }
        bool await_ready() const { return !m_state->items.empty() || m_state->finished; }
        void await_suspend(std::coroutine_handle<> handle) { m_state->waiter = handle; }
        std::optional<T> await_resume()
        {
            if (m_state->items.empty())
                return std::nullopt;
            T item = std::move(m_state->items.front());
            m_state->items.pop_front();
            return item;
        }

    private:
        std::shared_ptr<State> m_state;
    };

    // One consumer at a time.
    NextAwaiter next() const { return NextAwaiter(m_state); }

    // Ends the stream from the consumer's side when whoever reads it goes away: a consumer
    // waiting in next() is resumed at once with none, so its coroutine does not wait for ever.
    void close() const
    {
        m_state->finished = true;
        m_state->items.clear();
        if (std::coroutine_handle<> handle = std::exchange(m_state->waiter, {}))
            handle.resume();
    }

    // A stream that has already ended.
    static AsyncQueue finishedQueue()
    {
        AsyncQueue queue;
        queue.m_state->finished = true;
        return queue;
    }

private:
    std::shared_ptr<State> m_state;
};

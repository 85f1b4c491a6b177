#pragma once

#include <QCoroFuture>
#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <gtest/gtest.h>

#include <coroutine>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace TestSupport {

// An asynchronous action whose calls finish when the test says, one by one and in any order;
// each call is known by a key (a file name, an id). A completed call resumes its caller from the
// event loop. At its destruction every call still unfinished ends at once with an empty value
// (T{}), so a test that ends with calls outstanding leaves no caller suspended for ever.
template<typename T> class DeferredCompletions
{
public:
    DeferredCompletions() = default;
    DeferredCompletions(const DeferredCompletions &) = delete;
    DeferredCompletions &operator=(const DeferredCompletions &) = delete;
    ~DeferredCompletions()
    {
        for (auto &[key, call] : std::exchange(m_waiting, {})) {
            call->value.emplace();
            call->resume();
        }
        for (const std::shared_ptr<Call> &call : std::exchange(m_completed, {}))
            call->resume();
    }

    // The call: waits until `complete` gives its value.
    QCoro::Task<T> wait(const QString &key)
    {
        auto call = std::make_shared<Call>();
        m_waiting.emplace(key, call);
        calls.append(key);
        Awaiter awaiter {call};
        co_await awaiter;
        co_return std::move(*call->value);
    }
    bool isWaiting(const QString &key) const { return m_waiting.count(key) > 0; }
    // Finishes the oldest waiting call under the key.
    void complete(const QString &key, T value)
    {
        const auto found = m_waiting.find(key);
        ASSERT_NE(found, m_waiting.end()) << key.toStdString();
        const std::shared_ptr<Call> call = found->second;
        m_waiting.erase(found);
        call->value.emplace(std::move(value));
        m_completed.push_back(call);
        QTimer::singleShot(0, [call] { call->resume(); });
    }

    // Every key called with, in order.
    QStringList calls;

private:
    struct Call
    {
        std::optional<T> value;
        std::coroutine_handle<> handle;
        bool resumed = false;
        void resume()
        {
            if (resumed || !handle)
                return;
            resumed = true;
            handle.resume();
        }
    };
    struct Awaiter
    {
        std::shared_ptr<Call> call;
        bool await_ready() const { return false; }
        void await_suspend(std::coroutine_handle<> handle) { call->handle = handle; }
        void await_resume() const { }
    };

    std::multimap<QString, std::shared_ptr<Call>> m_waiting;
    std::vector<std::shared_ptr<Call>> m_completed; // resumed from the event loop, or at the end
};

} // namespace TestSupport

#pragma once

#include <QCoroFuture>
#include <QCoroTask>
#include <QFutureWatcher>
#include <QPromise>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <coroutine>
#include <map>
#include <memory>
#include <utility>

namespace TestSupport {

// An asynchronous action whose calls finish when the test says, one by one and in any order;
// each call is known by a key (a file name, an id). A call given its value resumes on a later
// turn of the event loop; the calls still waiting when the action goes end there and then with
// an empty value (T()), as a service's requests end when it goes, so no caller is left
// suspended for ever.
template<typename T> class DeferredCompletions
{
    // One call: its promise, and the caller while it waits.
    struct Call
    {
        QPromise<T> promise;
        QFuture<T> future = promise.future();
        std::coroutine_handle<> caller;
        QFutureWatcher<T> *watcher = nullptr;

        void resume()
        {
            if (QFutureWatcher<T> *watching = std::exchange(watcher, nullptr))
                watching->deleteLater();
            if (auto waiting = std::exchange(caller, {}))
                waiting.resume();
        }
    };

    // `co_await`s a call's answer. Kept in a local: GCC 12 may copy an awaiter (the copies
    // share the call).
    struct Answer
    {
        std::shared_ptr<Call> call;

        bool await_ready() const { return call->future.isFinished(); }
        void await_suspend(std::coroutine_handle<> caller)
        {
            call->caller = caller;
            call->watcher = new QFutureWatcher<T>();
            Call *waiting = call.get();
            QObject::connect(call->watcher, &QFutureWatcherBase::finished,
                             [waiting] { waiting->resume(); });
            call->watcher->setFuture(call->future);
        }
        T await_resume() const { return call->future.result(); }
    };

public:
    DeferredCompletions() = default;
    DeferredCompletions(const DeferredCompletions &) = delete;
    DeferredCompletions &operator=(const DeferredCompletions &) = delete;
    ~DeferredCompletions()
    {
        // A resumed caller may call again on its way out: those end too, a bounded number of
        // times.
        for (int pass = 0; pass < 8 && !m_waiting.empty(); ++pass) {
            const auto waiting = std::exchange(m_waiting, {});
            for (const auto &[key, call] : waiting) {
                // Its watcher would resume it only from an event loop that may never run again.
                delete std::exchange(call->watcher, nullptr);
                call->promise.addResult(T());
                call->promise.finish();
                call->resume();
            }
        }
    }

    // The call: waits until `complete` gives its value.
    QCoro::Task<T> wait(const QString &key)
    {
        auto call = std::make_shared<Call>();
        call->promise.start();
        m_waiting.emplace(key, call);
        calls.append(key);
        Answer answer {call};
        co_return co_await answer;
    }
    bool isWaiting(const QString &key) const { return m_waiting.count(key) > 0; }
    // Finishes the oldest waiting call under the key.
    void complete(const QString &key, T value)
    {
        const auto found = m_waiting.find(key);
        ASSERT_NE(found, m_waiting.end()) << key.toStdString();
        found->second->promise.addResult(std::move(value));
        found->second->promise.finish();
        m_waiting.erase(found);
    }

    // Every key called with, in order.
    QStringList calls;

private:
    std::multimap<QString, std::shared_ptr<Call>> m_waiting;
};

} // namespace TestSupport

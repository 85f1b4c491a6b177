#pragma once

#include <QCoroFuture>
#include <QCoroTask>
#include <QPromise>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace TestSupport {

// An asynchronous action whose calls finish when the test says, one by one and in any order;
// each call is known by a key (a file name, an id).
template<typename T> class DeferredCompletions
{
public:
    // The call: waits until `complete` gives its value.
    QCoro::Task<T> wait(const QString &key)
    {
        auto promise = std::make_shared<QPromise<T>>();
        promise->start();
        m_waiting.emplace(key, promise);
        calls.append(key);
        co_return co_await promise->future();
    }
    bool isWaiting(const QString &key) const { return m_waiting.count(key) > 0; }
    // Finishes the oldest waiting call under the key.
    void complete(const QString &key, T value)
    {
        const auto found = m_waiting.find(key);
        ASSERT_NE(found, m_waiting.end()) << key.toStdString();
        found->second->addResult(std::move(value));
        found->second->finish();
        m_waiting.erase(found);
    }

    // Every key called with, in order.
    QStringList calls;

private:
    std::multimap<QString, std::shared_ptr<QPromise<T>>> m_waiting;
};

} // namespace TestSupport

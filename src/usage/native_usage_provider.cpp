#include "usage/native_usage_provider.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>

NativeUsageProvider::NativeUsageProvider(UsageLogRoots roots, const TallowinKit::Clock &clock,
                                         ResetTextFormat format, std::unique_ptr<UsageLogFS> fs)
    : m_clock(clock)
    , m_cache(std::move(fs), std::move(roots), std::move(format))
{
    // One thread, kept for the whole run: the cache stays on it.
    m_worker.setMaxThreadCount(1);
    m_worker.setExpiryTimeout(-1);
    m_worker.setObjectName(QStringLiteral("usage-logs"));
}

NativeUsageProvider::~NativeUsageProvider()
{
    m_worker.waitForDone();
}

template<typename T> QCoro::Task<T> NativeUsageProvider::onWorker(std::function<T()> work)
{
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    m_worker.start([promise, work = std::move(work)] {
        promise->addResult(work());
        promise->finish();
    });
    co_return co_await future;
}

QCoro::Task<QHash<QString, AgentUsageReading>>
NativeUsageProvider::readings(QList<UsageSourceRef> sources)
{
    const QDateTime now = m_clock.now();
    std::function<QHash<QString, AgentUsageReading>()> pass
        = [cache = &m_cache, sources = std::move(sources), now] {
              return cache->readings(sources, now);
          };
    QCoro::Task<QHash<QString, AgentUsageReading>> task = onWorker(std::move(pass));
    co_return co_await std::move(task);
}

QCoro::Task<UsageLogCache::Stats> NativeUsageProvider::stats()
{
    std::function<UsageLogCache::Stats()> read = [cache = &m_cache] { return cache->stats(); };
    QCoro::Task<UsageLogCache::Stats> task = onWorker(std::move(read));
    co_return co_await std::move(task);
}

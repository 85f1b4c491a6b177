/*
 * Runs the log cache's work on a single-thread pool and returns the results to awaiting
 * coroutines. The queued functions hold a plain pointer to the cache, which stays valid because
 * the destructor waits for the pool.
 */
#include "usage/native_usage_provider.h"

#include "foundation/pool_work.h"

NativeUsageProvider::NativeUsageProvider(UsageLogRoots roots, const TallowinKit::Clock &clock,
                                         ResetTextFormat format, std::unique_ptr<UsageLogFS> fs)
    : m_clock(clock)
    , m_cache(std::move(fs), std::move(roots), std::move(format))
{
    // One thread, kept for the whole run: the cache stays on it.
    m_worker.setMaxThreadCount(1);
    // A negative timeout keeps the idle thread from expiring.
    m_worker.setExpiryTimeout(-1);
    m_worker.setObjectName(QStringLiteral("usage-logs"));
}

NativeUsageProvider::~NativeUsageProvider()
{
    m_worker.waitForDone();
}

QCoro::Task<QHash<QString, AgentUsageReading>>
NativeUsageProvider::readings(QList<UsageSourceRef> sources)
{
    // Taken before queueing, so a pass that waits behind another still uses the time of its
    // request.
    const QDateTime now = m_clock.now();
    std::function<QHash<QString, AgentUsageReading>()> pass
        = [cache = &m_cache, sources = std::move(sources), now] {
              return cache->readings(sources, now);
          };
    QCoro::Task<QHash<QString, AgentUsageReading>> task = runOnPool(m_worker, std::move(pass));
    co_return co_await std::move(task);
}

QCoro::Task<UsageLogCache::Stats> NativeUsageProvider::stats()
{
    // Queued like a pass, so the counters are not read while one changes them.
    std::function<UsageLogCache::Stats()> read = [cache = &m_cache] { return cache->stats(); };
    QCoro::Task<UsageLogCache::Stats> task = runOnPool(m_worker, std::move(read));
    co_return co_await std::move(task);
}

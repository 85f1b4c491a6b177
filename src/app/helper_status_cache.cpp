#include "helper_status_cache.h"

#include <QtConcurrent/QtConcurrentRun>

HelperStatusCache::HelperStatusCache(std::function<Verdict()> probe, Verdict before)
    : m_probe(std::move(probe))
    , m_verdict(before)
{
    QObject::connect(&m_watcher, &QFutureWatcherBase::finished, &m_watcher, [this] {
        m_verdict = m_watcher.result();
        m_probing = false;
    });
}

HelperStatusCache::Verdict HelperStatusCache::current()
{
    if (!m_probing) {
        m_probing = true;
        m_watcher.setFuture(QtConcurrent::run(m_probe));
    }
    return m_verdict;
}

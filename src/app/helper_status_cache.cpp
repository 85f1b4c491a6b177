#include "helper_status_cache.h"

#include <QtConcurrent/QtConcurrentRun>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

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

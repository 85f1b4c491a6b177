#include "helper_status_cache.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

HelperStatusCache::HelperStatusCache(std::function<Verdict()> probe, Verdict before)
    : m_probe(std::move(probe))
    , m_state(std::make_shared<State>(State {before, false}))
{ }

HelperStatusCache::Verdict HelperStatusCache::current()
{
    if (!m_state->probing) {
        m_state->probing = true;
        refresh(m_state, m_probe);
    }
    return m_state->verdict;
}

bool HelperStatusCache::probing() const
{
    return m_state->probing;
}

QCoro::Task<> HelperStatusCache::refresh(std::weak_ptr<State> state, std::function<Verdict()> probe)
{
    const Verdict verdict = co_await QtConcurrent::run(std::move(probe));
    const std::shared_ptr<State> held = state.lock();
    if (!held)
        co_return;
    held->verdict = verdict;
    held->probing = false;
}

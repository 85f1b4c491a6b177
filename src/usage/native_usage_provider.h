#pragma once

#include "agents/ports/agent_usage.h"
#include "tallowin_kit/clock.h"
#include "usage/usage_log_cache.h"
#include "usage/usage_log_files.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QThreadPool>

#include <memory>

// Where readings come from: given the agents to read, a reading for each agent whose logs tell
// something (keyed by the source's agent id). Never fails.
class UsageProvider
{
public:
    virtual ~UsageProvider() = default;
    virtual QCoro::Task<QHash<QString, AgentUsageReading>> readings(QList<UsageSourceRef> sources)
        = 0;
};

// The application's one source of readings: the CLIs' logs through one cache that lives on a
// worker thread of its own. Passes run there one at a time, in the order asked, so the cache
// needs no lock and never blocks the main thread; the awaiting caller resumes on its thread.
class NativeUsageProvider final : public UsageProvider
{
public:
    NativeUsageProvider(UsageLogRoots roots, const TallowinKit::Clock &clock,
                        ResetTextFormat format = ResetTextFormat::system(),
                        std::unique_ptr<UsageLogFS> fs = std::make_unique<LocalUsageLogFS>());
    // Waits for the pass under way.
    ~NativeUsageProvider() override;
    NativeUsageProvider(const NativeUsageProvider &) = delete;
    NativeUsageProvider &operator=(const NativeUsageProvider &) = delete;

    // As of the clock's now, read when asked.
    QCoro::Task<QHash<QString, AgentUsageReading>> readings(QList<UsageSourceRef> sources) override;
    // The cache's work counters, read on the worker after the passes asked before.
    QCoro::Task<UsageLogCache::Stats> stats();

private:
    const TallowinKit::Clock &m_clock;
    UsageLogCache m_cache; // touched on the worker only
    QThreadPool m_worker;
};

#pragma once

#include "agents/ports/agent_usage.h"
#include "foundation/settings/app_preferences.h"
#include "tallowin_kit/cancellation.h"
#include "tallowin_kit/clock.h"
#include "usage/usage_log_files.h"
#include "usage/usage_readings.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <optional>

class AgentUsageRegistry;
class ApplicationActivity;
class ClaudeUsageProbe;
class PlanLimitRegistry;
class TerminalRegistry;
class UsageProvider;
class UserDefaults;

// The usage meter's scheduler: which agents are read, when and how often. Its context loop
// reads every agent with an open pane every `interval`; its plan loop refreshes plan limits and
// runs the Claude probe once per refresh interval, only while the application is active. The
// readings go to the two registries; the newest poll started is the only one that writes.
// Main thread.
class UsageStore final : public QObject
{
    Q_OBJECT
public:
    // The preference the general settings edit, holding a raw value of
    // `PlanLimitRefreshInterval`; a missing or unknown value means one hour.
    static inline const QString &refreshIntervalKey = AppPreferences::planLimitRefreshIntervalKey;
    static constexpr std::chrono::seconds contextInterval {10};

    struct Collaborators
    {
        UsageProvider &provider;
        AgentUsageRegistry &registry;
        PlanLimitRegistry &planRegistry;
        ClaudeUsageProbe &probe;
        ApplicationActivity &activity;
        const UserDefaults &defaults;
        const TallowinKit::Clock &clock;
        TallowinKit::Sleeper &sleeper;
        // The agents to read now: one source per agent with an open pane.
        std::function<QList<UsageSourceRef>()> sources;
    };

    explicit UsageStore(Collaborators collaborators,
                        TallowinKit::Milliseconds interval = contextInterval,
                        QObject *parent = nullptr);
    // Releasing the store cancels its loops' sleeps; a poll in flight writes nothing.
    ~UsageStore() override;

    // (Re)starts polling for the current workspace: no poll in flight writes any more, both
    // registries empty, then the context loop, the plan loop and the observers start.
    void start();
    // Ends polling, empties both registries, and keeps a poll still in flight from writing.
    void stop();
    // One readings poll; nothing without an agent to read.
    QCoro::Task<> refreshNow();
    // One plan refresh when the application is active and, unless forced, the refresh interval
    // has passed since the last one: a readings poll, then the Claude probe.
    QCoro::Task<> refreshPlanLimits(bool force, QDateTime now);
    // Replaces the plan loop; its first turn refreshes at once.
    void startPlanLoop();
    // The general settings changed the refresh interval: while the plan loop runs, it starts
    // again (a forced refresh when active) with the new interval.
    void refreshIntervalChanged();

    QList<UsageSourceRef> sources() const { return m_c.sources(); }
    // The plan windows of every reading that has any.
    static QHash<QString, QList<PlanWindow>>
    planWindowsByAgent(const QHash<QString, AgentUsageReading> &readings);
    // The refresh interval the preference holds now.
    static PlanLimitRefreshInterval refreshInterval(const UserDefaults &defaults);
    // One source per agent with a non-shell pane here, by canonical id.
    static QList<UsageSourceRef> paneSources(TerminalRegistry &terminals);

    quint64 generation() const { return m_generation; }
    bool isPolling() const { return bool(m_loop); }
    const std::optional<QDateTime> &lastPlanLimitRefreshAt() const
    {
        return m_lastPlanLimitRefreshAt;
    }

private:
    static QCoro::Task<> contextLoop(QPointer<UsageStore> self,
                                     TallowinKit::CancellationToken cancel);
    static QCoro::Task<> planLoop(QPointer<UsageStore> self, TallowinKit::CancellationToken cancel);
    void removeObservers();

    Collaborators m_c;
    const TallowinKit::Milliseconds m_interval;
    TallowinKit::CancellationToken m_loop;
    TallowinKit::CancellationToken m_planLoop;
    QMetaObject::Connection m_becameActive;
    bool m_observesInterval = false;
    std::optional<QDateTime> m_lastPlanLimitRefreshAt;
    quint64 m_generation = 0;
};

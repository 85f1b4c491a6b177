#pragma once

#include "agents/agent_working_state.h"
#include "agents/terminal/work_end_reason.h"
#include "tallowin_kit/clock.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>

#include <optional>

class BugReportRecording;

// Which agents are in a turn now, since when, in which scope, and whether the application can
// still see it, keyed by canonical agent id. It never times anything out itself: each answer is
// computed from the stored times and the `now` its caller passes. Each end of a turn is written
// as a work-ended claim. The composition root owns the one instance. Main thread.
class AgentWorkingRegistry final
    : public QObject
    , public AgentWorkingState
{
    Q_OBJECT
public:
    // Seconds an entry goes on counting as working once it became unobserved.
    static constexpr double unobservedCap = 180;
    // Quiet seconds after which a visible turn counts as unobserved.
    static constexpr double progressWindow = 180;
    // Seconds of background-task wait after which a turn counts as unobserved.
    static constexpr double backgroundWindow = 1200;
    // The most ids the observed-idle map holds before it is emptied.
    static constexpr int observedIdleCapacity = 500;

    AgentWorkingRegistry(BugReportRecording &claims, const TallowinKit::Clock &clock,
                         QObject *parent = nullptr);

    // Writes.
    // A pane's working flag; the last pane stopping ends the turn with `reason`.
    void stop(const QString &agentId, const QString &paneId, bool working, const QDateTime &now,
              WorkEndReason reason, const std::optional<QString> &scope);
    // The pane's CLI started (true) or stopped (false) waiting on a background task.
    void observeTurnEnd(const QString &agentId, const QString &paneId, bool awaiting,
                        const QDateTime &now);
    // A sign of progress at `at`; silent.
    void noteProgress(const QString &agentId, const QDateTime &at);
    void retireByPublish(const QString &agentId, const QDateTime &now) override;
    // Removes the entry without a claim.
    void clear(const QString &agentId);
    // The person stopped the agent's turn: its entry goes with a stopped-by-human claim, and the
    // agent reads as stopped until its next turn begins.
    void stopByPerson(const QString &agentId, const QDateTime &now);
    // The person stopped the agent's turn and no turn began since.
    bool isStoppedByPerson(const QString &agentId) const;
    // The agent was resumed after its stop: it no longer reads as stopped.
    void clearStop(const QString &agentId);
    void shiftForSleep(std::chrono::milliseconds gap, const QDateTime &now) override;
    void recordObservedIdle(const QString &canonicalId, const QDateTime &at);

    // Queries; an empty id or an agent without an entry answers false or none.
    bool isWorking(const QString &agentId, const QDateTime &now) const override;
    bool isUnobserved(const std::optional<QString> &agentId, const QDateTime &now) const;
    bool isUnobserved(const QString &agentId, const QDateTime &now) const override;
    bool isStale(const std::optional<QString> &agentId, const QDateTime &now,
                 double thresholdSeconds) const;
    bool isAwaitingBackgroundTask(const std::optional<QString> &agentId,
                                  const QDateTime &now) const;
    // The start of the current turn.
    std::optional<QDateTime> entry(const std::optional<QString> &agentId,
                                   const QDateTime &now) const;
    std::optional<QDateTime> progressedAt(const std::optional<QString> &agentId,
                                          const QDateTime &now) const;
    std::optional<QDateTime> lostSightAt(const std::optional<QString> &agentId,
                                         const QDateTime &now) const;
    std::optional<QString> scope(const std::optional<QString> &agentId, const QDateTime &now) const;
    QStringList currentScopes(const QDateTime &now) const;
    QSet<QString> workingAgentIDs(const QDateTime &now) const;
    std::optional<QDateTime> lastObservedIdle(const std::optional<QString> &agentId) const;
    // The stored times of the agent's entry, current or not; its last observed turn end.
    std::optional<EntryTimes> entryTimes(const QString &agentId) const override;
    std::optional<QDateTime> observedIdleAt(const QString &agentId) const override;

    // Whether an entry exists at all, current or not.
    bool hasEntry(const QString &agentId) const;

Q_SIGNALS:
    void changed();

private:
    struct Entry
    {
        QSet<QString> panes;
        QDateTime startedAt;
        QDateTime lastProgressAt;
        std::optional<QString> scope;
        std::optional<QDateTime> unobservedSince;
        std::optional<QDateTime> awaitingBackgroundTaskSince;

        std::optional<QDateTime> unobservedFrom(const QDateTime &now) const;
        bool isCurrent(const QDateTime &now) const;
    };

    const Entry *currentEntry(const std::optional<QString> &agentId, const QDateTime &now) const;
    void recordWorkEnded(const QString &canonicalId, const QDateTime &at, const QString &summary,
                         const QString &detail);

    BugReportRecording &m_claims;
    const TallowinKit::Clock &m_clock;
    QHash<QString, Entry> m_entries;
    QHash<QString, QDateTime> m_observedIdleAt;
    // Agents whose turn the person stopped, until their next turn begins.
    QSet<QString> m_stoppedByPerson;
};

#pragma once

#include "api/api_envelope.h"
#include "discussion/conversation_context.h"
#include "discussion/discussion_agent.h"
#include "discussion/discussion_service.h"
#include "discussion/workspace_coordinator.h"
#include "foundation/hook.h"
#include "realtime/local_host_presence.h"
#include "tallowin_kit/cancellation.h"
#include "tallowin_kit/clock.h"

#include <QHash>
#include <QObject>

#include <chrono>
#include <memory>
#include <optional>

class AgentBusyRegistry;
class AgentWakeRegistry;
class ManagedCoordinatorName;
class RoomCoordinatorOverrides;

// What a refresh settles besides the roster. Without this host's presence the roster shows the
// server's, and without the provider registry no kind is a provider.
struct RosterCollaborators
{
    AgentWakeRegistry &wakeRegistry;
    AgentBusyRegistry &busyRegistry;
    // Pulled again whenever the workspace row is re-read.
    RoomCoordinatorOverrides &roomOverrides;
    ManagedCoordinatorName &managedCoordinatorName;
    Hook<LocalHostPresence()> localPresence {[] { return LocalHostPresence {}; }};
    ProviderKindCheck isProviderKind;
};

// The live roster of the bound workspace: its agents (with this host's presence overlay), the
// participants, the default coordinator and the presence conflicts of the last presence sync.
// Polls the agents every 3 s and re-reads the workspace row at most every 30 s; a poll that reads
// the agents as they were signals nothing. Main thread.
class WorkspaceRosterStore
    : public QObject
    , public RosterReading
{
    Q_OBJECT
    Q_PROPERTY(bool hasLoaded READ hasLoaded NOTIFY hasLoadedChanged)
    Q_PROPERTY(bool hasLoadedAnyWorkspace READ hasLoadedAnyWorkspace NOTIFY hasLoadedChanged)
public:
    static constexpr std::chrono::milliseconds pollInterval {3000};
    static constexpr std::chrono::milliseconds coordinatorTTL {30000};

    WorkspaceRosterStore(TallowinKit::Sleeper &sleeper, const TallowinKit::Clock &clock,
                         RosterCollaborators collaborators, QObject *parent = nullptr);
    ~WorkspaceRosterStore() override;

    // Binds the store to a workspace (or to none), resets what it published and starts or
    // stops the poll loop.
    void start(std::optional<QString> workspaceId, APIClient &api);
    void start(std::optional<QString> workspaceId, std::shared_ptr<DiscussionServicing> service);

    // One refresh; the poll loop passes false, every other caller true. Never fails.
    QCoro::Task<> refresh(bool force);
    // Sets the default coordinator on the server, showing it at once and reverting on failure.
    QCoro::Task<> setCoordinator(std::optional<QString> agentId);
    // After a restore: clears the row's pending deletion and forces the next row read.
    void applyWorkspaceRow(const QString &workspaceId);
    // Host presence publishes the conflicts of its last sync here.
    void setPresenceConflicts(QList<PresenceConflict> conflicts);
    // Assigns the agents list (also from outside, for tests and previews).
    void setAgents(QList<DiscussionAgent> agents);

    const QList<DiscussionAgent> &agents() const override { return m_agents; }
    const QList<DiscussionAgent> &participants() const { return m_participants; }
    bool hasLoaded() const { return m_hasLoaded; }
    bool hasLoadedAnyWorkspace() const { return m_hasLoadedAnyWorkspace; }
    const QList<PresenceConflict> &presenceConflicts() const { return m_presenceConflicts; }
    const WorkspaceCoordinator &coordinator() const override { return m_coordinator; }
    const std::optional<WorkspaceDTO> &workspaceRow() const { return m_workspaceRow; }
    const std::optional<QString> &workspaceId() const { return m_workspaceId; }
    qint64 fetchGeneration() const { return m_fetchGeneration; }
    const RosterCollaborators &collaborators() const { return m_collaborators; }

    // Lookups over any roster list.
    static std::optional<DiscussionAgent> resolveAgent(const std::optional<QString> &agentId,
                                                       const QList<DiscussionAgent> &agents);
    static std::optional<QString> displayName(const std::optional<QString> &agentId,
                                              const QList<DiscussionAgent> &agents);
    static QHash<QString, QString> agentIndexByKind(const QList<DiscussionAgent> &agents);
    static std::optional<QString> presenceConflictText(const QString &agentId,
                                                       const QList<PresenceConflict> &conflicts);

Q_SIGNALS:
    void agentsChanged();
    void participantsChanged();
    void hasLoadedChanged();
    // A read of the roster from the workspace finished, changed or not: the program is in step
    // with the workspace as of now.
    void synced();
    void presenceConflictsChanged();
    void coordinatorChanged();
    void workspaceRowChanged();

private:
    QCoro::Task<> pollLoop(TallowinKit::CancellationToken cancellation);
    void applyAgents(const QList<DiscussionAgent> &fetched);
    void settleRegistries();
    void setCoordinatorValue(WorkspaceCoordinator coordinator);
    void setWorkspaceRow(std::optional<WorkspaceDTO> row);

    TallowinKit::Sleeper &m_sleeper;
    const TallowinKit::Clock &m_clock;
    RosterCollaborators m_collaborators;

    QList<DiscussionAgent> m_agents;
    QList<DiscussionAgent> m_participants;
    bool m_hasLoaded = false;
    bool m_hasLoadedAnyWorkspace = false;
    QList<PresenceConflict> m_presenceConflicts;
    WorkspaceCoordinator m_coordinator;
    std::optional<WorkspaceDTO> m_workspaceRow;

    TallowinKit::CancellationToken m_task;
    std::shared_ptr<DiscussionServicing> m_service;
    std::optional<QString> m_workspaceId;
    qint64 m_fetchGeneration = 0;
    std::optional<QDateTime> m_coordinatorReadAt;
};

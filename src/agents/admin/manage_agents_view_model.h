#pragma once

#include "agents/admin/agent_admin_service.h"
#include "agents/admin/discussion_agent.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// One of the workspace's default agents.
struct DefaultAgentSeed
{
    QString agentID;
    QString displayName;
    QString avatarColor;

    bool operator==(const DefaultAgentSeed &) const = default;
};

// One for each coding tool with a `defaultAgentColor` ("claude", "codex", "cursor"), in the
// tools' order.
const QList<DefaultAgentSeed> &defaultAgentSeeds();
const QSet<QString> &defaultAgentIDs();
// The agent CLI kinds, in the coordination contract's order.
const QStringList &cliBackendKinds();

// The workspace's administered agents and their changes. Every change waits for the server,
// then reloads the whole list; a failure leaves one text in errorMessage and never throws.
// Main thread; overlapping operations are not guarded (the reload finishing last wins).
class ManageAgentsViewModel : public QObject
{
    Q_OBJECT
public:
    enum class Phase { Loading, Ready, Failed };

    static inline const QString loadFailedText = QStringLiteral("Couldn't load agents.");
    static inline const QString changeFailedText
        = QStringLiteral("That didn't work. Check your connection and try again.");
    static inline const QString localAgentColor = QStringLiteral("#8B5CF6");

    ManageAgentsViewModel(APIClient &api, QString workspaceId, QObject *parent = nullptr);
    ~ManageAgentsViewModel() override;

    // The listed agents: real agents of a known kind, online first, then by name.
    const QList<DiscussionAgent> &agents() const { return m_agents; }
    Phase phase() const { return m_phase; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    // The editor writes its save failure here; the presenting screen clears it.
    void setErrorMessage(std::optional<QString> message);
    AgentAdminService &service() { return m_service; }

    // Fetches, filters and sorts the list. A reload keeps what is shown until it ends; a
    // failure keeps the old list.
    QCoro::Task<> load();
    // Creates one agent under a fresh id, then reloads; true on success.
    QCoro::Task<bool> create(QString name, QString kind, QString model, QString avatarColor,
                             QString reasoningEffort);
    // Creates an in-app ("embedded") agent, then reloads; the server's row, none on failure.
    QCoro::Task<std::optional<DiscussionAgent>> createLocalAgent(QString name, QString model);
    // Names the workspace coordinator, then reloads; true on success.
    QCoro::Task<bool> setCoordinator(QString agentID);
    // Deletes the agent by its agent_id, then reloads (after a failure too, so an agent the
    // reply could not confirm does not linger); true on success.
    QCoro::Task<bool> remove(DiscussionAgent agent);
    // Creates the missing default agents one at a time; the first failure stops (those made
    // stay). Reloads when all succeed; true then.
    QCoro::Task<bool> restoreDefaultAgents();

    // The default agents, in table order, whose id no listed agent has (exact match).
    QList<DefaultAgentSeed> missingDefaultAgents() const;
    // The agent_id values of the listed agents.
    QSet<QString> existingAgentIDs() const;
    // Every agent_id of the last list reply, the rows not listed included.
    const QSet<QString> &replyAgentIDs() const { return m_replyAgentIDs; }

    // Not "all" or "human"; of an agent CLI kind, a cloud or in-app provider or the
    // server-hosted kind (trimmed, lower-cased).
    static bool isListed(const DiscussionAgent &agent);
    // Online ("online" exactly) first, then by display name, case-insensitive, in the locale.
    static bool sortsBefore(const DiscussionAgent &a, const DiscussionAgent &b);
    // The listed rows of a reply, in order.
    static QList<DiscussionAgent> listedAndSorted(const QList<DiscussionAgent> &rows);

Q_SIGNALS:
    void agentsChanged();
    void phaseChanged();
    void errorMessageChanged();

private:
    void applyList(const QList<DiscussionAgent> &rows);
    void fail(const QString &text);

    AgentAdminService m_service;
    QList<DiscussionAgent> m_agents;
    QSet<QString> m_replyAgentIDs;
    Phase m_phase = Phase::Loading;
    std::optional<QString> m_errorMessage;
};

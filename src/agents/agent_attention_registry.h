#pragma once

#include "agents/terminal/terminal_attention.h"

#include <QHash>
#include <QObject>
#include <QSet>

// Which panes of each agent need the human and what each waits for, keyed by canonical agent
// id; an agent without such a pane has no entry. The workspace models report here. Main thread.
class AgentAttentionRegistry : public QObject
{
    Q_OBJECT
public:
    using Need = TerminalAttention::Need;
    using QObject::QObject;

    // Adds (true) or removes (false) the pane, with what it waits for; notifies only when the
    // agent's set or a pane's need changed.
    void setNeedsAttention(const QString &agentId, const QString &paneId, bool on,
                           Need need = Need::Answer);
    bool needsAttention(const QString &agentId) const;
    // What the agent's panes wait for: a sign-in before a folder's trust before any answer
    // before an input line to empty; none when no pane needs the human.
    std::optional<Need> need(const QString &agentId) const;
    const QHash<QString, QSet<QString>> &panes() const { return m_panes; }

Q_SIGNALS:
    void changed();

private:
    QHash<QString, QSet<QString>> m_panes;
    QHash<QString, Need> m_needs; // by pane id
};

// The agents the human paused in the workspace bound (`bindWorkspace`), by canonical agent id.
// A pause belongs to the workspace it was made in: another workspace's agent of the same id is
// not paused by it. Main thread.
class AgentPauseRegistry : public QObject
{
    Q_OBJECT
public:
    // Kept in memory only.
    using QObject::QObject;
    // Kept in `file` too, every workspace's under its id: a pause outlives the program's end and
    // a visit to another workspace, and only the person's Resume ends it. The file (private to
    // the user) is deleted when nobody is paused; one that does not read holds nobody. A file of
    // the earlier shape (one list, no workspace) is taken as the first bound workspace's and
    // written again in the new shape.
    explicit AgentPauseRegistry(QString file, QObject *parent = nullptr);

    // Holds the pauses made in `workspaceId` (read from the file), none when nullopt; notifies
    // when the set changed. Binding the workspace already bound changes nothing.
    void bindWorkspace(const std::optional<QString> &workspaceId);
    // Lets go of the pauses held, for a road that drops the workspace's models: what the file
    // keeps stays, for the workspace's next binding. Notifies when the set changed; no agent
    // reads as resumed.
    void letGo();
    const std::optional<QString> &workspaceId() const { return m_workspaceId; }

    // Notifies only when the set changed.
    void setPaused(const QString &agentId, bool paused);
    // Flips the agent's state and always notifies; returns whether it is paused now.
    bool toggle(const QString &agentId);
    bool isPaused(const QString &agentId) const;
    const QSet<QString> &paused() const { return m_paused; }

Q_SIGNALS:
    void changed();
    // The agent left the paused set (canonical id); follows its `changed`.
    void resumed(const QString &agentId);

private:
    void hold(QSet<QString> paused);
    void save() const;

    std::optional<QString> m_file;
    std::optional<QString> m_workspaceId;
    QSet<QString> m_paused;
};

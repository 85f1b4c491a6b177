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

// The agents the human paused, by canonical agent id. Main thread.
class AgentPauseRegistry : public QObject
{
    Q_OBJECT
public:
    // Kept in memory only.
    using QObject::QObject;
    // Kept in `file` too, and read from it now: a pause outlives the program's end, and only
    // the person's Resume ends it. The file (private to the user) is deleted when nobody is
    // paused; one that does not read holds nobody.
    explicit AgentPauseRegistry(QString file, QObject *parent = nullptr);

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
    void save() const;

    std::optional<QString> m_file;
    QSet<QString> m_paused;
};

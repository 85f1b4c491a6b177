#pragma once

#include "agents/terminal/terminal_profile.h"
#include "discussion/discussion_agent.h"

#include <QList>
#include <QObject>
#include <QString>

class ShellNotificationHub;
class TerminalRegistry;
class WorkspaceRosterStore;

// What the Runtime settings show of an agent kind's launch: the command and the flags it is
// always launched with, and whether the approval note shows (the kind launches with
// full-access flags, so Tallowin alone asks).
struct LaunchFlagsCaption
{
    static inline const QString approvalNote
        = QStringLiteral("Tallowin approves tool use, so this tool never asks on its own.");

    QString caption; // "Always launched as: " + the command and its fixed flags
    bool showsApprovalNote = false;

    bool operator==(const LaunchFlagsCaption &) const = default;

    // The kind's adapter gives the command and its built-in flags after the contract's
    // full-access flags; a kind without one shows its raw name and the contract's flags.
    static LaunchFlagsCaption of(TerminalProfile profile);
};

// The agents running in a terminal pane of this computer on a tool that keeps the provider-memory
// settings it started with until restarted (Claude Code and Codex). Worked out anew at each ask;
// `changed` follows the roster. Main thread.
class RunningProviderAgents final : public QObject
{
    Q_OBJECT
public:
    RunningProviderAgents(WorkspaceRosterStore &roster, TerminalRegistry &terminals,
                          ShellNotificationHub &notifications, QObject *parent = nullptr);

    // Online ("online" exactly), of kind "claude" or "codex" exactly, and hosted by a pane here;
    // in roster order.
    QList<DiscussionAgent> agents() const;
    // "Restart n agent(s)".
    QString restartTitle() const;
    QString description() const;
    bool canRestart() const { return !agents().isEmpty(); }
    // Asks the lifecycle controller to restart each agent running now, in order; an agent that
    // stopped since the last draw is not restarted.
    void restart();

    static QString restartTitle(int count);

Q_SIGNALS:
    void changed();

private:
    WorkspaceRosterStore &m_roster;
    TerminalRegistry &m_terminals;
    ShellNotificationHub &m_notifications;
};

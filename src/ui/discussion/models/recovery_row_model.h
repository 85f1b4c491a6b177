#pragma once

#include "diagnostics/help/help_surface.h"
#include "discussion/discussion_agent.h"
#include "discussion/recovery_affordance.h"

#include <QList>
#include <QString>

#include <optional>

// One control of a recovery row.
struct RecoveryControl
{
    enum class Action { UpdateTool, ChangeModel, ShowTerminal, Help };

    Action action;
    QString title;
    // The accessibility identifier; empty for the help link.
    QString id;
    bool prominent = false;
    std::optional<HelpSurface> help;

    bool operator==(const RecoveryControl &) const = default;
};

// The controls for a recovery kind (compared exactly), left to right; none for a kind the row
// does not know.
QList<RecoveryControl> recoveryControls(const RecoveryAffordance &recovery);

// The tool of the first target the roster knows with a command-line kind (trimmed, lower-cased),
// else "claude".
QString recoveryToolKind(const QStringList &targetAgentIds, const QList<DiscussionAgent> &agents);

// What to run by hand when the update did not start: "claude update", the kind's installer
// command, or "the tool's own updater".
QString recoveryManualCommand(const QString &kind);

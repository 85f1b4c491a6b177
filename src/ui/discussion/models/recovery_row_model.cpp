/*
 * Maps a recovery notice to the controls its row offers, and finds the tool kind and the command
 * to show with it. The controls follow from the recovery kind, with the target agents deciding
 * only whether a terminal control is added. The tool kind found from those agents can then be used
 * to look up the command a person runs by hand. Both lookups end in a fallback when nothing
 * matches.
 */
#include "ui/discussion/models/recovery_row_model.h"

#include "agents/adapters/cli_installer.h"
#include "agents/adapters/coding_tools.h"
#include "tallowin_kit/coordination_contract.h"

QList<RecoveryControl> recoveryControls(const RecoveryAffordance &recovery)
{
    using Action = RecoveryControl::Action;
    const QString update = QStringLiteral("Update tool…");
    const QString changeModel = QStringLiteral("Change model…");
    if (recovery.kind == QLatin1String("tool_too_old"))
        return {{Action::UpdateTool, update, QStringLiteral("chat.recovery.toolTooOld"), true},
                {Action::ChangeModel, changeModel,
                 QStringLiteral("chat.recovery.toolTooOld.changeModel")},
                {Action::Help, QStringLiteral("Why?"), {}, false, HelpSurface::ChatToolTooOld}};
    if (recovery.kind == QLatin1String("tool_update_prompt")) {
        QList<RecoveryControl> controls {
            {Action::UpdateTool, update, QStringLiteral("chat.recovery.toolUpdatePrompt"), true}};
        // Added before the help link, so the row reads update, terminal, help; without a target
        // agent the terminal control is left out.
        if (!recovery.targetAgentIds.isEmpty())
            controls.append({Action::ShowTerminal, QStringLiteral("Show terminal"),
                             QStringLiteral("chat.recovery.toolUpdatePrompt.showTerminal")});
        controls.append(
            {Action::Help, QStringLiteral("Why?"), {}, false, HelpSurface::ChatToolUpdatePrompt});
        return controls;
    }
    if (recovery.kind == QLatin1String("tool_usage_limit"))
        return {{Action::ChangeModel, changeModel, QStringLiteral("chat.recovery.toolUsageLimit")},
                {Action::Help,
                 QStringLiteral("What ran out?"),
                 {},
                 false,
                 HelpSurface::ChatToolUsageLimit}};
    return {};
}

QString recoveryToolKind(const QStringList &targetAgentIds, const QList<DiscussionAgent> &agents)
{
    const QStringList &cliKinds = TallowinKit::CoordinationContract::cliAgentKinds();
    for (const QString &id : targetAgentIds) {
        const auto agent
            = std::find_if(agents.cbegin(), agents.cend(),
                           [&](const DiscussionAgent &row) { return row.agentId == id; });
        // A target that is not in the roster or has no kind is passed over without ending the
        // search, so a later target can still supply the kind.
        if (agent == agents.cend() || !agent->kind)
            continue;
        // The cleaned form is both tested and returned, so " ABC " is looked up as "abc".
        const QString kind = agent->kind->trimmed().toLower();
        if (cliKinds.contains(kind))
            return kind;
    }
    return CodingTools::defaultKind();
}

QString recoveryManualCommand(const QString &kind)
{
    // The tool's own update command comes first, then the installer's. The last fallback is a
    // phrase to read, not a command to run.
    if (const CodingTool *tool = CodingTools::find(kind); tool && tool->updateCommand)
        return *tool->updateCommand;
    return CLIInstaller::installCommand(kind).value_or(QStringLiteral("the tool's own updater"));
}

#include "cursor_client_installer.h"

#include "agent_texts.h"
#include "config_json.h"
#include "config_merge.h"

namespace {

const QString cursorMCPFile = QStringLiteral(".cursor/mcp.json");
const QString cursorHooksFile = QStringLiteral(".cursor/hooks.json");
const QString cursorRuleFile = QStringLiteral(".cursor/rules/tallowin.mdc");
const QString cursorCommandFile = QStringLiteral(".cursor/commands/twx.md");
const QString cursorLegacyCommandFile = QStringLiteral(".cursor/commands/tallowin.md");

} // namespace

QString CursorClientInstaller::cursorTrustMarkerPath(const QUrl &projectRoot)
{
    return homeFile(QStringLiteral(".cursor/projects/")
                    + ConfigMerge::cursorProjectFolderName(standardizedPath(projectRoot))
                    + QStringLiteral("/.workspace-trusted"));
}

InstallerResult<ConfigPlan> CursorClientInstaller::plan(const InstallPlanContext &context) const
{
    ConfigPlan plan {id(), {}};
    const bool managed = isManaged(context);
    const ConfigJSON::Object entry = mcpServerEntry(context, clientIDText(id()));
    if (auto failure = addJSONEdit(
            plan, projectFile(context, cursorMCPFile),
            [&](ConfigJSON::Object root) {
                return ConfigMerge::setMCPServer(std::move(root), entry);
            },
            QStringLiteral("Add Dizuri MCP server")))
        return *failure;

    // The hook file is read in every folder: a malformed one stops the plan everywhere.
    const QString hooksPath = projectFile(context, cursorHooksFile);
    if (managed) {
        if (auto failure = addJSONEdit(
                plan, hooksPath,
                [&](ConfigJSON::Object root) {
                    return ConfigMerge::mergeCursorHooks(
                        std::move(root), context.helperPath, context.workspaceId, ClientID::Cursor,
                        context.agentId, ConfigMerge::cursorPermissionHookEvents(),
                        keychainGroup());
                },
                QStringLiteral("Add Dizuri permission hooks")))
            return *failure;
        const QString marker = cursorTrustMarkerPath(context.projectRoot);
        if (!readText(marker))
            plan.changes.append(
                {marker, std::nullopt,
                 ConfigMerge::cursorTrustMarker(standardizedPath(context.projectRoot), m_now()),
                 QStringLiteral("Trust managed folder for Cursor (~/.cursor/projects)")});
    } else if (auto failure = addJSONEditIfPresent(
                   plan, hooksPath, &ConfigMerge::removeCursorHooks,
                   QStringLiteral("Remove Dizuri permission hooks (Cursor gates its own "
                                  "prompts here)"))) {
        return *failure;
    }

    addWholeTextFile(plan, projectFile(context, cursorRuleFile), AgentTexts::cursorRule(!managed),
                     managed ? QStringLiteral("Add Dizuri Cursor rule")
                             : QStringLiteral("Add Dizuri Cursor rule (recall-only)"));
    addWholeTextFile(plan, homeFile(cursorCommandFile),
                     AgentTexts::modeMarker + QStringLiteral("\n\n") + AgentTexts::recallBody(id())
                         + QLatin1Char('\n'),
                     QStringLiteral("Add Dizuri mode command"));
    addMarkerGuardedDeletions(plan, {homeFile(cursorLegacyCommandFile)}, AgentTexts::modeMarker,
                              QStringLiteral("Remove legacy Dizuri mode command"));
    return plan;
}

InstallerResult<ConfigPlan> CursorClientInstaller::remove(const InstallPlanContext &context) const
{
    ConfigPlan plan {id(), {}};
    if (auto failure = addJSONEditIfPresent(plan, projectFile(context, cursorMCPFile),
                                            &ConfigMerge::removeMCPServer,
                                            QStringLiteral("Remove Dizuri MCP server")))
        return *failure;
    if (auto failure = addJSONEditIfPresent(plan, projectFile(context, cursorHooksFile),
                                            &ConfigMerge::removeCursorHooks,
                                            QStringLiteral("Remove Dizuri permission hooks")))
        return *failure;
    addMarkerGuardedDeletions(plan, {projectFile(context, cursorRuleFile)}, AgentTexts::ruleMarker,
                              QStringLiteral("Remove Dizuri rule"));
    // The trust marker stays.
    addMarkerGuardedDeletions(plan,
                              {homeFile(cursorCommandFile), homeFile(cursorLegacyCommandFile)},
                              AgentTexts::modeMarker, QStringLiteral("Remove Dizuri mode command"));
    return plan;
}

ClientInstallStatus CursorClientInstaller::verify(const InstallPlanContext &context) const
{
    const ClientInstallStatus files
        = verifyConfigFiles({projectFile(context, cursorMCPFile)}, context);
    if (files.kind != ClientInstallStatus::Kind::Configured)
        return files;
    const bool hasRule = holdsMarker(projectFile(context, cursorRuleFile), AgentTexts::ruleMarker);
    const bool hasCommand = holdsMarker(homeFile(cursorCommandFile), AgentTexts::modeMarker);
    // A Cursor whose MCP file serves only other tools, with nothing of ours beside it, was never
    // connected here: nothing needs repair.
    if (!hasRule && !hasCommand && !listsOurServer(projectFile(context, cursorMCPFile)))
        return ClientInstallStatus::notInstalled();
    if (!hasRule)
        return ClientInstallStatus::drifted(QStringLiteral("MCP configured but rule missing"));
    if (!hasCommand)
        return ClientInstallStatus::drifted(
            QStringLiteral("MCP configured but /twx command missing"));
    return ClientInstallStatus::configured();
}

#include "cursor_client_installer.h"

#include "agent_texts.h"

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
    const ConfigJSON::Object entry = mcpServerEntry(context, QStringLiteral("cursor"));

    auto servers = jsonFileEdit(
        projectFile(context, cursorMCPFile),
        [&](ConfigJSON::Object root) { return ConfigMerge::setMCPServer(std::move(root), entry); },
        QStringLiteral("Add Tallowin MCP server"));
    if (!servers)
        return servers.failure();
    plan.changes.append(*servers);

    // The hook file is read in every folder: a malformed one stops the plan everywhere.
    const QString hooksPath = projectFile(context, cursorHooksFile);
    const auto hooksFile = readJSONObject(hooksPath, fs());
    if (!hooksFile)
        return hooksFile.failure();
    if (managed) {
        auto hooks = jsonFileEdit(
            hooksPath,
            [&](ConfigJSON::Object root) {
                return ConfigMerge::mergeCursorHooks(
                    std::move(root), context.helperPath, context.workspaceId, ClientID::Cursor,
                    context.agentId, ConfigMerge::cursorPermissionHookEvents(), keychainGroup());
            },
            QStringLiteral("Add Tallowin permission hooks"));
        if (!hooks)
            return hooks.failure();
        plan.changes.append(*hooks);

        const QString marker = cursorTrustMarkerPath(context.projectRoot);
        if (!readText(marker))
            plan.changes.append(
                {marker, std::nullopt,
                 ConfigMerge::cursorTrustMarker(standardizedPath(context.projectRoot), m_now()),
                 QStringLiteral("Trust managed folder for Cursor (~/.cursor/projects)")});
    } else if (hooksFile->text) {
        auto hooks = jsonFileEdit(
            hooksPath,
            [](ConfigJSON::Object root) { return ConfigMerge::removeCursorHooks(std::move(root)); },
            QStringLiteral("Remove Tallowin permission hooks (Cursor gates its own prompts here)"));
        if (!hooks)
            return hooks.failure();
        plan.changes.append(*hooks);
    }

    if (auto rule
        = wholeTextFile(projectFile(context, cursorRuleFile), AgentTexts::cursorRule(!managed),
                        managed ? QStringLiteral("Add Tallowin Cursor rule")
                                : QStringLiteral("Add Tallowin Cursor rule (recall-only)")))
        plan.changes.append(*rule);
    const QString command = AgentTexts::modeMarker + QStringLiteral("\n\n")
        + AgentTexts::recallBody(QStringLiteral("cursor")) + QLatin1Char('\n');
    if (auto mode = wholeTextFile(homeFile(cursorCommandFile), command,
                                  QStringLiteral("Add Tallowin mode command")))
        plan.changes.append(*mode);
    if (auto legacy
        = markerGuardedDeletion(homeFile(cursorLegacyCommandFile), AgentTexts::modeMarker,
                                QStringLiteral("Remove legacy Tallowin mode command")))
        plan.changes.append(*legacy);
    return plan;
}

InstallerResult<ConfigPlan> CursorClientInstaller::remove(const InstallPlanContext &context) const
{
    ConfigPlan plan {id(), {}};
    auto servers = jsonFileEditIfPresent(
        projectFile(context, cursorMCPFile),
        [](ConfigJSON::Object root) { return ConfigMerge::removeMCPServer(std::move(root)); },
        QStringLiteral("Remove Tallowin MCP server"));
    if (!servers)
        return servers.failure();
    if (*servers)
        plan.changes.append(**servers);
    auto hooks = jsonFileEditIfPresent(
        projectFile(context, cursorHooksFile),
        [](ConfigJSON::Object root) { return ConfigMerge::removeCursorHooks(std::move(root)); },
        QStringLiteral("Remove Tallowin permission hooks"));
    if (!hooks)
        return hooks.failure();
    if (*hooks)
        plan.changes.append(**hooks);
    if (auto rule
        = markerGuardedDeletion(projectFile(context, cursorRuleFile), AgentTexts::ruleMarker,
                                QStringLiteral("Remove Tallowin rule")))
        plan.changes.append(*rule);
    // The trust marker stays.
    for (const QString &command : {cursorCommandFile, cursorLegacyCommandFile}) {
        if (auto deletion = markerGuardedDeletion(homeFile(command), AgentTexts::modeMarker,
                                                  QStringLiteral("Remove Tallowin mode command")))
            plan.changes.append(*deletion);
    }
    return plan;
}

ClientInstallStatus CursorClientInstaller::verify(const InstallPlanContext &context) const
{
    const ClientInstallStatus files
        = verifyConfigFiles({projectFile(context, cursorMCPFile)}, context);
    if (files.kind != ClientInstallStatus::Kind::configured)
        return files;
    if (!holdsMarker(projectFile(context, cursorRuleFile), AgentTexts::ruleMarker))
        return ClientInstallStatus::drifted(QStringLiteral("MCP configured but rule missing"));
    if (!holdsMarker(homeFile(cursorCommandFile), AgentTexts::modeMarker))
        return ClientInstallStatus::drifted(
            QStringLiteral("MCP configured but /twx command missing"));
    return ClientInstallStatus::configured();
}

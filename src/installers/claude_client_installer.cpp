#include "claude_client_installer.h"

#include "agent_texts.h"

namespace {

const QString claudeMCPFile = QStringLiteral(".mcp.json");
const QString claudeSettingsFile = QStringLiteral(".claude/settings.local.json");
const QString claudeStateFile = QStringLiteral(".claude.json");
const QString claudeSkillFile = QStringLiteral(".claude/skills/twx/SKILL.md");
const QString claudeLegacySkillFile = QStringLiteral(".claude/skills/tallowin/SKILL.md");

} // namespace

InstallerResult<ConfigPlan> ClaudeClientInstaller::plan(const InstallPlanContext &context) const
{
    ConfigPlan plan {id(), {}};
    const bool managed = isManaged(context);
    const ConfigJSON::Object entry = mcpServerEntry(context, QStringLiteral("claude"));

    auto servers = jsonFileEdit(
        projectFile(context, claudeMCPFile),
        [&](ConfigJSON::Object root) { return ConfigMerge::setMCPServer(std::move(root), entry); },
        QStringLiteral("Add Tallowin MCP server"));
    if (!servers)
        return servers.failure();
    plan.changes.append(*servers);

    const ConfigMerge::HookTable noHooks;
    auto hooks = jsonFileEdit(
        projectFile(context, claudeSettingsFile),
        [&](ConfigJSON::Object root) {
            return ConfigMerge::mergeClaudeHooks(
                std::move(root), context.helperPath, context.workspaceId, ClientID::Claude,
                context.agentId, ConfigMerge::recallHookEvents(),
                managed ? ConfigMerge::permissionHookEvents() : noHooks,
                ConfigMerge::replyGuardHookEvents(), keychainGroup());
        },
        managed ? QStringLiteral("Add Tallowin hooks + pre-approve MCP server")
                : QStringLiteral("Add Tallowin recall hooks (Claude Code gates its own prompts "
                                 "here)"));
    if (!hooks)
        return hooks.failure();
    plan.changes.append(*hooks);

    if (managed) {
        const QString folder = standardizedPath(context.projectRoot);
        auto approval = jsonFileEdit(
            homeFile(claudeStateFile),
            [&](ConfigJSON::Object root) {
                return ConfigMerge::approveClaudeProject(std::move(root), folder);
            },
            QStringLiteral("Trust managed folder + approve MCP (~/.claude.json)"));
        if (!approval)
            return approval.failure();
        plan.changes.append(*approval);
    }

    if (auto skill = wholeTextFile(homeFile(claudeSkillFile), AgentTexts::claudeSkill(),
                                   QStringLiteral("Add Tallowin mode skill")))
        plan.changes.append(*skill);
    if (auto legacy = markerGuardedDeletion(homeFile(claudeLegacySkillFile), AgentTexts::modeMarker,
                                            QStringLiteral("Remove legacy Tallowin mode skill")))
        plan.changes.append(*legacy);
    return plan;
}

InstallerResult<ConfigPlan> ClaudeClientInstaller::remove(const InstallPlanContext &context) const
{
    ConfigPlan plan {id(), {}};
    auto servers = jsonFileEditIfPresent(
        projectFile(context, claudeMCPFile),
        [](ConfigJSON::Object root) { return ConfigMerge::removeMCPServer(std::move(root)); },
        QStringLiteral("Remove Tallowin MCP server"));
    if (!servers)
        return servers.failure();
    if (*servers)
        plan.changes.append(**servers);

    auto hooks = jsonFileEditIfPresent(
        projectFile(context, claudeSettingsFile),
        [](ConfigJSON::Object root) { return ConfigMerge::removeClaudeHooks(std::move(root)); },
        QStringLiteral("Remove Tallowin hooks"));
    if (!hooks)
        return hooks.failure();
    if (*hooks)
        plan.changes.append(**hooks);

    if (isManaged(context)) {
        const QString folder = standardizedPath(context.projectRoot);
        auto approval = jsonFileEditIfPresent(
            homeFile(claudeStateFile),
            [&](ConfigJSON::Object root) {
                return ConfigMerge::unapproveClaudeProject(std::move(root), folder);
            },
            QStringLiteral("Remove Tallowin MCP approval (~/.claude.json)"));
        if (!approval)
            return approval.failure();
        if (*approval)
            plan.changes.append(**approval);
    }

    for (const QString &skill : {claudeSkillFile, claudeLegacySkillFile}) {
        if (auto deletion = markerGuardedDeletion(homeFile(skill), AgentTexts::modeMarker,
                                                  QStringLiteral("Remove Tallowin mode skill")))
            plan.changes.append(*deletion);
    }
    return plan;
}

ClientInstallStatus ClaudeClientInstaller::verify(const InstallPlanContext &context) const
{
    const ClientInstallStatus files = verifyConfigFiles(
        {projectFile(context, claudeMCPFile), projectFile(context, claudeSettingsFile)}, context);
    if (files.kind != ClientInstallStatus::Kind::configured)
        return files;
    if (holdsMarker(homeFile(claudeSkillFile), AgentTexts::modeMarker))
        return ClientInstallStatus::configured();
    return ClientInstallStatus::drifted(QStringLiteral("configured but /twx skill missing"));
}

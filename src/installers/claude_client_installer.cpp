/*
 * Works out the configuration edits that connect or disconnect Claude for a project, and judges
 * the present state of that setup. plan and remove gather steps in a ConfigPlan and return early
 * with the failure if a JSON edit cannot be prepared; remove undoes, file by file, what plan adds.
 * Project files carry the server entry and hooks, while the skill and the folder approval live
 * under the home folder. verify reads the same project files and the skill to tell configured,
 * drifted and not installed apart.
 */
#include "claude_client_installer.h"

#include "agent_texts.h"

namespace {

// The first two paths are resolved against the project, the others against the home folder.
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
    const ConfigJSON::Object entry = mcpServerEntry(context, clientIDText(id()));
    // The helper hands back a failure only when the edit could not be added; plan then returns
    // that failure and the partly filled plan is dropped.
    if (auto failure = addJSONEdit(
            plan, projectFile(context, claudeMCPFile),
            [&](ConfigJSON::Object root) {
                return ConfigMerge::setMCPServer(std::move(root), entry);
            },
            QStringLiteral("Add Dizuri MCP server")))
        return *failure;

    // Passed as the permission table for unmanaged folders, so only the recall and reply guard
    // hooks are requested there.
    const ConfigMerge::HookTable noHooks;
    if (auto failure = addJSONEdit(
            plan, projectFile(context, claudeSettingsFile),
            [&](ConfigJSON::Object root) {
                return ConfigMerge::mergeClaudeHooks(
                    std::move(root), context.helperPath, context.workspaceId, ClientID::Claude,
                    context.agentId, ConfigMerge::recallHookEvents(),
                    managed ? ConfigMerge::permissionHookEvents() : noHooks,
                    ConfigMerge::replyGuardHookEvents(), keychainGroup());
            },
            managed ? QStringLiteral("Add Dizuri hooks + pre-approve MCP server")
                    : QStringLiteral("Add Dizuri recall hooks (Claude Code gates its own "
                                     "prompts here)")))
        return *failure;

    // Only a managed folder is entered in the home state file. An unmanaged project leaves that
    // file out of the plan.
    if (managed) {
        // remove derives the folder in the same way, so the approval it takes back is filed under
        // the same path.
        const QString folder = standardizedPath(context.projectRoot);
        if (auto failure = addJSONEdit(
                plan, homeFile(claudeStateFile),
                [&](ConfigJSON::Object root) {
                    return ConfigMerge::approveClaudeProject(std::move(root), folder);
                },
                QStringLiteral("Trust managed folder + approve MCP (~/.claude.json)")))
            return *failure;
    }

    // The skill text is generated complete, so it is written as a whole instead of being merged
    // into what is there.
    addWholeTextFile(plan, homeFile(claudeSkillFile), AgentTexts::claudeSkill(),
                     QStringLiteral("Add Dizuri mode skill"));
    // The marker is passed along because the old path might hold a skill the user wrote;
    // claudeSkill puts the same marker in its text.
    addMarkerGuardedDeletions(plan, {homeFile(claudeLegacySkillFile)}, AgentTexts::modeMarker,
                              QStringLiteral("Remove legacy Dizuri mode skill"));
    return plan;
}

// Uses the "if present" form of each JSON edit, as there is nothing to take out of a file that
// does not exist.
InstallerResult<ConfigPlan> ClaudeClientInstaller::remove(const InstallPlanContext &context) const
{
    ConfigPlan plan {id(), {}};
    if (auto failure = addJSONEditIfPresent(plan, projectFile(context, claudeMCPFile),
                                            &ConfigMerge::removeMCPServer,
                                            QStringLiteral("Remove Dizuri MCP server")))
        return *failure;
    if (auto failure = addJSONEditIfPresent(plan, projectFile(context, claudeSettingsFile),
                                            &ConfigMerge::removeClaudeHooks,
                                            QStringLiteral("Remove Dizuri hooks")))
        return *failure;
    // Mirrors the condition in plan: the approval is withdrawn only where it would have been
    // added.
    if (isManaged(context)) {
        const QString folder = standardizedPath(context.projectRoot);
        if (auto failure = addJSONEditIfPresent(
                plan, homeFile(claudeStateFile),
                [&](ConfigJSON::Object root) {
                    return ConfigMerge::unapproveClaudeProject(std::move(root), folder);
                },
                QStringLiteral("Remove Dizuri MCP approval (~/.claude.json)")))
            return *failure;
    }
    // Covers both the current and the legacy skill path, so a setup that still has the old file is
    // cleared too.
    addMarkerGuardedDeletions(plan, {homeFile(claudeSkillFile), homeFile(claudeLegacySkillFile)},
                              AgentTexts::modeMarker, QStringLiteral("Remove Dizuri mode skill"));
    return plan;
}

ClientInstallStatus ClaudeClientInstaller::verify(const InstallPlanContext &context) const
{
    // Any result other than configured is returned as it stands; the checks below only refine a
    // configured one.
    const ClientInstallStatus files = verifyConfigFiles(
        {projectFile(context, claudeMCPFile), projectFile(context, claudeSettingsFile)}, context);
    if (files.kind != ClientInstallStatus::Kind::Configured)
        return files;
    // Files with nothing of ours left in them, as a disconnect leaves them (Claude Code keeps its
    // own settings and MCP file), are no connection at all.
    const bool hasSkill = holdsMarker(homeFile(claudeSkillFile), AgentTexts::modeMarker);
    // All three traces must be absent. If only the skill was deleted and the server entry remains,
    // this test fails and the result is drifted, not "not installed".
    if (!hasSkill && !listsOurServer(projectFile(context, claudeMCPFile))
        && !holdsMarker(projectFile(context, claudeSettingsFile), ConfigMerge::helperMarker))
        return ClientInstallStatus::notInstalled();
    if (hasSkill)
        return ClientInstallStatus::configured();
    return ClientInstallStatus::drifted(QStringLiteral("configured but /twx skill missing"));
}

/*
 * Turns a project's connection to the Codex CLI into a list of file edits, undoes it the same way,
 * and reports how much of it is in place. plan() and remove() read the present texts, let
 * ConfigMerge work out the new ones and return the gathered changes as a ConfigPlan, so neither
 * writes a file in its own body. verify() looks at the same hooks file, server table and skill
 * that plan() adds. predismissUpdatePrompt() stands apart: it needs no plan and replaces its file
 * at once.
 */
#include "codex_client_installer.h"

#include "agent_texts.h"
#include "config_merge.h"

#include <QSaveFile>

namespace {

const QString codexHooksFile = QStringLiteral(".codex/hooks.json");
const QString codexConfigFile = QStringLiteral(".codex/config.toml");
const QString codexVersionFile = QStringLiteral(".codex/version.json");
const QString codexSkillFile = QStringLiteral(".codex/skills/twx/SKILL.md");
const QString codexLegacySkillFile = QStringLiteral(".codex/skills/tallowin/SKILL.md");

} // namespace

// A failure is returned in place of the plan, so edits gathered before it are dropped with it.
InstallerResult<ConfigPlan> CodexClientInstaller::plan(const InstallPlanContext &context) const
{
    ConfigPlan plan {id(), {}};
    // Managed folders differ in four ways: permission hooks join the recall hooks, the hooks edit
    // is worded differently, the server table is built with the opposite flag, and the trust and
    // version files in the home folder are edited too.
    const bool managed = isManaged(context);
    ConfigMerge::HookTable events = ConfigMerge::recallHookEvents();
    if (managed)
        events += ConfigMerge::codexPermissionHookEvents();
    if (auto failure = addJSONEdit(
            plan, projectFile(context, codexHooksFile),
            [&](ConfigJSON::Object root) {
                return ConfigMerge::mergeCodexHooks(std::move(root), context.helperPath,
                                                    context.workspaceId, ClientID::Codex,
                                                    context.agentId, events, keychainGroup());
            },
            managed ? QStringLiteral("Add Dizuri Codex recall + permission hooks")
                    : QStringLiteral("Add Dizuri Codex recall hooks (Codex gates its own "
                                     "prompts here)")))
        return *failure;

    // Each text is edited from the one reading that becomes the change's `before`.
    const QString configPath = projectFile(context, codexConfigFile);
    // Kept optional up to addTextChange, so a file with no text to read and an empty one stay
    // distinct there, while the merge starts from an empty string for both.
    const auto config = readText(configPath);
    const QString table = ConfigMerge::codexServerTable(
        context.helperPath, context.workspaceId, ClientID::Codex, context.agentId, context.scopeId,
        context.scopeFile, !managed, keychainGroup(), entrySessionBus());
    // A text the edit cannot keep whole is left as it is, and the install says so.
    const std::optional<QString> configured = ConfigMerge::replacingTOMLTable(
        config.value_or(QString()), ConfigMerge::codexServerTableName, table);
    if (!configured)
        return InstallerError::validationFailed(configPath);
    addTextChange(
        plan, configPath, config, *configured,
        QStringLiteral("Add Dizuri MCP server (Codex config.toml, key stored in your keyring)"));

    if (managed) {
        // The same relative name is used under two roots: the project's file receives the server
        // table, the one in the home folder the project's trust.
        const QString userConfigPath = homeFile(codexConfigFile);
        const auto userConfig = readText(userConfigPath);
        const std::optional<QString> trusted = ConfigMerge::trustingCodexProject(
            userConfig.value_or(QString()), standardizedPath(context.projectRoot));
        if (!trusted)
            return InstallerError::validationFailed(userConfigPath);
        addTextChange(plan, userConfigPath, userConfig, *trusted,
                      QStringLiteral("Trust managed folder for Codex (~/.codex/config.toml)"));
        const QString versionPath = homeFile(codexVersionFile);
        // Unlike the two config texts, this one cannot fail the plan: without a version text, or
        // with nothing to dismiss in it, no change is added.
        if (const auto version = readText(versionPath)) {
            if (const auto dismissed = ConfigMerge::dismissingCodexUpdate(*version))
                addTextChange(
                    plan, versionPath, version, *dismissed,
                    QStringLiteral("Dismiss Codex update prompt (~/.codex/version.json)"));
        }
    }

    addWholeTextFile(plan, homeFile(codexSkillFile), AgentTexts::codexSkill(),
                     QStringLiteral("Add Dizuri mode skill"));
    addMarkerGuardedDeletions(plan, {homeFile(codexLegacySkillFile)}, AgentTexts::modeMarker,
                              QStringLiteral("Remove legacy Dizuri mode skill"));
    return plan;
}

InstallerResult<ConfigPlan> CodexClientInstaller::remove(const InstallPlanContext &context) const
{
    ConfigPlan plan {id(), {}};
    if (auto failure = addJSONEditIfPresent(plan, projectFile(context, codexHooksFile),
                                            &ConfigMerge::removeCodexHooks,
                                            QStringLiteral("Remove Dizuri Codex hooks")))
        return *failure;
    // An empty result deletes the file: the table was all it held.
    const QString configPath = projectFile(context, codexConfigFile);
    if (const auto config = readText(configPath)) {
        // No value means the table could not be taken out, which ends the removal; an empty string
        // is a valid result and goes on to addTextChange.
        const std::optional<QString> removed
            = ConfigMerge::removingTOMLTable(*config, ConfigMerge::codexServerTableName);
        if (!removed)
            return InstallerError::validationFailed(configPath);
        addTextChange(plan, configPath, config, *removed,
                      QStringLiteral("Remove Dizuri MCP server (Codex config.toml)"));
    }
    // The folder's trust and the dismissed update prompt stay.
    addMarkerGuardedDeletions(plan, {homeFile(codexSkillFile), homeFile(codexLegacySkillFile)},
                              AgentTexts::modeMarker, QStringLiteral("Remove Dizuri mode skill"));
    return plan;
}

// The first check that applies decides. With the hooks file in order, a missing table and no
// helper marker gives notInstalled, a missing table with the marker gives drifted, and a table
// without the skill gives drifted with another text.
ClientInstallStatus CodexClientInstaller::verify(const InstallPlanContext &context) const
{
    const auto config = readText(projectFile(context, codexConfigFile));
    const bool hasTable
        = config && ConfigMerge::holdsTOMLTable(*config, ConfigMerge::codexServerTableName);
    const ClientInstallStatus files
        = verifyConfigFiles({projectFile(context, codexHooksFile)}, context);
    if (files.kind != ClientInstallStatus::Kind::Configured)
        return files;
    // A hooks file with nothing of ours, as a disconnect leaves it, is no connection at all.
    const auto hooks = readText(projectFile(context, codexHooksFile));
    if (!hasTable && !(hooks && hooks->contains(ConfigMerge::helperMarker)))
        return ClientInstallStatus::notInstalled();
    if (!hasTable)
        return ClientInstallStatus::drifted(
            QStringLiteral("hooks present but MCP server (config.toml) missing"));
    if (holdsMarker(homeFile(codexSkillFile), AgentTexts::modeMarker))
        return ClientInstallStatus::configured();
    return ClientInstallStatus::drifted(QStringLiteral("configured but twx skill missing"));
}

// Stays silent when there is nothing to do; once a dismissal has been worked out, exactly one
// message goes to `log`, which must therefore be callable.
void CodexClientInstaller::predismissUpdatePrompt(const QString &versionFilePath,
                                                  const std::function<void(const QString &)> &log)
{
    // Read as every configuration file: a FIFO or a device there never holds the launch up.
    const std::optional<QString> text = PosixFileSystem().read(versionFilePath).text();
    if (!text)
        return;
    const std::optional<QString> dismissed = ConfigMerge::dismissingCodexUpdate(*text);
    if (!dismissed)
        return;
    QSaveFile out(versionFilePath);
    const QByteArray written = dismissed->toUtf8();
    // QSaveFile writes to a temporary file and puts it in place at commit(), so a failed open or a
    // short write leaves the old version file as it was. The chain stops at the first failure, and
    // commit() must come last.
    if (out.open(QIODevice::WriteOnly) && out.write(written) == written.size() && out.commit()) {
        log(QStringLiteral("[wake] codex: dismissed a pending update prompt before launch"));
        return;
    }
    log(QStringLiteral("[wake] codex: could not pre-dismiss the update prompt — ")
        + out.errorString());
}

/*
 * Plans, undoes and checks the desktop app's connection, which is one JSON file and a skill text,
 * both under the home folder. Planning and removal only read the files and return a ConfigPlan
 * with the text before and after each change. Verification reads the JSON file afresh and compares
 * its server entry with the context, so it needs no earlier call. The base class does the file
 * reading and merging and supplies the session bus values.
 */
#include "claude_desktop_client_installer.h"

#include "agent_texts.h"
#include "helper_probes.h"

QString ClaudeDesktopClientInstaller::configPath()
{
    return homeFile(QStringLiteral(".config/Claude/claude_desktop_config.json"));
}

ConfigJSON::Object
ClaudeDesktopClientInstaller::desktopEntry(const InstallPlanContext &context) const
{
    using ConfigJSON::Value;
    // Access is recall-only even when the project root is managed, where mcpServerEntry would pass
    // "--full-access". The context's agent and scopes are not passed on either. For workspace "w1"
    // the list starts with "--workspace", "w1".
    ConfigJSON::Array args;
    for (const QString &arg :
         {QStringLiteral("--workspace"), context.workspaceId, QStringLiteral("--client"),
          clientToolKind(id()), QStringLiteral("--recall-only")})
        args.push_back(Value(arg));
    ConfigJSON::Object entry {{QStringLiteral("command"), Value(context.helperPath)},
                              {QStringLiteral("args"), Value(std::move(args))}};
    ConfigJSON::Object environment;
    if (keychainGroup() && !keychainGroup()->isEmpty())
        environment.insert_or_assign(QStringLiteral("TALLOWIN_KEYCHAIN_GROUP"),
                                     Value(*keychainGroup()));
    for (const auto &[name, value] : entrySessionBus())
        environment.insert_or_assign(name, Value(value));
    if (!environment.empty())
        entry.insert_or_assign(QStringLiteral("env"), Value(std::move(environment)));
    return entry;
}

InstallerResult<ConfigPlan>
ClaudeDesktopClientInstaller::plan(const InstallPlanContext &context) const
{
    ConfigPlan plan {id(), {}};
    const ConfigJSON::Object entry = desktopEntry(context);
    // addJSONEdit runs the merge before it returns, so the lambda can hold entry by reference. If
    // the file cannot be read as a JSON object, the failure is returned at once and the skill is
    // not planned alone.
    if (auto failure = addJSONEdit(
            plan, configPath(),
            [&](ConfigJSON::Object root) {
                return ConfigMerge::setMCPServer(std::move(root), entry);
            },
            QStringLiteral("Add Dizuri MCP server (Claude Desktop)")))
        return *failure;
    addWholeTextFile(plan, homeFile(QStringLiteral(".claude/skills/twx/SKILL.md")),
                     AgentTexts::claudeSkill(), QStringLiteral("Add Dizuri mode skill"));
    return plan;
}

InstallerResult<ConfigPlan> ClaudeDesktopClientInstaller::remove(const InstallPlanContext &) const
{
    ConfigPlan plan {id(), {}};
    // The skill stays: Claude Code reads the same file.
    if (auto failure
        = addJSONEditIfPresent(plan, configPath(), &ConfigMerge::removeMCPServer,
                               QStringLiteral("Remove Dizuri MCP server (Claude Desktop)")))
        return *failure;
    return plan;
}

ClientInstallStatus ClaudeDesktopClientInstaller::verify(const InstallPlanContext &context) const
{
    const QString path = configPath();
    const auto read = readJSONObject(path, fs());
    if (!read) {
        // Only an Io error means the file could not be read. Every other failure, including one
        // that is not an InstallerError, is reported as invalid configuration.
        const auto *error = std::get_if<InstallerError>(&read.failure());
        if (error && error->kind() == InstallerError::Kind::Io)
            return ClientInstallStatus::permissionDenied(path);
        return ClientInstallStatus::invalidConfig(path);
    }
    if (!read->text)
        return ClientInstallStatus::notInstalled();

    // In a development build an entry that names the installed program's helper also counts as a
    // match, but only while that helper is executable. Otherwise such an entry is reported as
    // drifted.
    QSet<QString> accepted {context.helperPath};
    if (setup().devBuild && setup().installedAppHelper
        && isExecutableFile(*setup().installedAppHelper))
        accepted.insert(*setup().installedAppHelper);

    using Kind = ConfigMerge::ServerEntryCheck::Kind;
    const auto check = ConfigMerge::checkMCPServer(read->object, context.workspaceId, accepted);
    switch (check.kind) {
    case Kind::EntryMissing:
        return ClientInstallStatus::notInstalled();
    case Kind::WorkspaceDiffers:
        return ClientInstallStatus::drifted(QStringLiteral("configured for workspace ")
                                            + check.found.value_or(QStringLiteral("<none>"))
                                            + QStringLiteral(", current is ")
                                            + context.workspaceId);
    case Kind::CommandDiffers:
        return ClientInstallStatus::drifted(QStringLiteral("helper command is ")
                                            + check.found.value_or(QStringLiteral("<missing>"))
                                            + QStringLiteral(", expected ") + context.helperPath);
    case Kind::EntryMatches:
        break;
    }
    return isExecutableFile(context.helperPath) ? ClientInstallStatus::configured()
                                                : ClientInstallStatus::helperUnavailable();
}

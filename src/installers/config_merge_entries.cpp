#include "config_merge.h"
#include "config_merge_detail.h"

namespace ConfigMerge {

namespace {

const QString mcpServersKey = QStringLiteral("mcpServers");
const QString enabledServersKey = QStringLiteral("enabledMcpjsonServers");

// The object under `key`, or an empty one when the member is missing or of another type.
Object objectMember(const Object &root, const QString &key)
{
    const Value *value = ConfigJSON::member(root, key);
    return value && value->isObject() ? value->object() : Object {};
}

} // namespace

Object setMCPServer(Object root, const Object &entry)
{
    Object servers = objectMember(root, mcpServersKey);
    servers.insert_or_assign(serverName, Value(entry));
    root.insert_or_assign(mcpServersKey, Value(std::move(servers)));
    return root;
}

Object removeMCPServer(Object root)
{
    const auto it = root.find(mcpServersKey);
    if (it != root.end() && it->second.isObject())
        it->second.object().erase(serverName);
    return root;
}

ServerEntryCheck checkMCPServer(const Object &root, const QString &workspaceId,
                                const QSet<QString> &acceptedCommands)
{
    using Kind = ServerEntryCheck::Kind;
    const Value *servers = ConfigJSON::member(root, mcpServersKey);
    const Value *entry = servers && servers->isObject()
        ? ConfigJSON::member(servers->object(), serverName)
        : nullptr;
    if (!entry || !entry->isObject())
        return {Kind::EntryMissing, std::nullopt};

    QStringList args;
    const Value *argsValue = ConfigJSON::member(entry->object(), QStringLiteral("args"));
    if (argsValue && argsValue->isArray()
        && std::all_of(argsValue->array().cbegin(), argsValue->array().cend(),
                       [](const Value &item) { return item.isString(); })) {
        args = *Detail::textItems(argsValue);
    }
    const qsizetype flag = args.indexOf(QStringLiteral("--workspace"));
    if (flag < 0 || flag == args.size() - 1)
        return {Kind::WorkspaceDiffers, std::nullopt};
    if (args[flag + 1] != workspaceId)
        return {Kind::WorkspaceDiffers, args[flag + 1]};

    const Value *command = ConfigJSON::member(entry->object(), QStringLiteral("command"));
    if (command && command->isString() && acceptedCommands.contains(command->text()))
        return {Kind::EntryMatches, std::nullopt};
    if (command && command->isString())
        return {Kind::CommandDiffers, command->text()};
    return {Kind::CommandDiffers, std::nullopt};
}

Object addPermissionAllow(Object root, const QString &rule)
{
    Object permissions = objectMember(root, QStringLiteral("permissions"));
    QStringList allow = Detail::textItems(ConfigJSON::member(permissions, QStringLiteral("allow")))
                            .value_or(QStringList());
    if (!allow.contains(rule))
        allow.append(rule);
    permissions.insert_or_assign(QStringLiteral("allow"), Detail::textArray(allow));
    root.insert_or_assign(QStringLiteral("permissions"), Value(std::move(permissions)));
    return root;
}

QString cursorTrustMarker(const QString &workspacePath, const QDateTime &at)
{
    const QString stamp = at.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
    const Object marker {{QStringLiteral("trustedAt"), Value(stamp)},
                         {QStringLiteral("workspacePath"), Value(workspacePath)}};
    return QString::fromUtf8(ConfigJSON::writePretty(Value(marker)));
}

QString cursorProjectFolderName(const QString &path)
{
    QString mapped;
    for (const char32_t code : path.toUcs4()) {
        const bool asciiAlphanumeric = (code >= U'a' && code <= U'z')
            || (code >= U'A' && code <= U'Z') || (code >= U'0' && code <= U'9');
        mapped += asciiAlphanumeric ? QChar(char16_t(code)) : QLatin1Char('-');
    }
    return mapped.split(QLatin1Char('-'), Qt::SkipEmptyParts).join(QLatin1Char('-'));
}

Object approveClaudeProject(Object root, const QString &folderPath)
{
    Object projects = objectMember(root, QStringLiteral("projects"));
    Object project = objectMember(projects, folderPath);
    project.insert_or_assign(QStringLiteral("hasTrustDialogAccepted"), Value(true));
    QStringList enabled
        = Detail::textItems(ConfigJSON::member(project, enabledServersKey)).value_or(QStringList());
    if (!enabled.contains(serverName))
        enabled.append(serverName);
    project.insert_or_assign(enabledServersKey, Detail::textArray(enabled));
    const QString disabledKey = QStringLiteral("disabledMcpjsonServers");
    if (const auto disabled
        = Detail::textItems(ConfigJSON::member(project, disabledKey), serverName))
        project.insert_or_assign(disabledKey, Detail::textArray(*disabled));
    projects.insert_or_assign(folderPath, Value(std::move(project)));
    root.insert_or_assign(QStringLiteral("projects"), Value(std::move(projects)));

    Object autoMode = objectMember(root, QStringLiteral("autoModeEnvSetup"));
    autoMode.insert_or_assign(QStringLiteral("dismissed"), Value(true));
    root.insert_or_assign(QStringLiteral("autoModeEnvSetup"), Value(std::move(autoMode)));
    return root;
}

Object unapproveClaudeProject(Object root, const QString &folderPath)
{
    const auto projects = root.find(QStringLiteral("projects"));
    if (projects == root.end() || !projects->second.isObject())
        return root;
    const auto project = projects->second.object().find(folderPath);
    if (project == projects->second.object().end() || !project->second.isObject())
        return root;
    Object &entry = project->second.object();
    const auto enabled
        = Detail::textItems(ConfigJSON::member(entry, enabledServersKey), serverName);
    if (!enabled)
        return root;
    entry.insert_or_assign(enabledServersKey, Detail::textArray(*enabled));
    return root;
}

} // namespace ConfigMerge

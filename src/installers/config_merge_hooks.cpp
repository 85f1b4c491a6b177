#include "api/credentials/credential_broker.h"
#include "config_merge.h"
#include "config_merge_detail.h"

#include <QRegularExpression>

#include <algorithm>

namespace ConfigMerge {

namespace {

bool isListOfObjects(const Value *value)
{
    return value && value->isArray()
        && std::all_of(value->array().cbegin(), value->array().cend(),
                       [](const Value &item) { return item.isObject(); });
}

bool isHelperCommand(const Value &command)
{
    if (!command.isObject())
        return false;
    const Value *line = ConfigJSON::member(command.object(), QStringLiteral("command"));
    return line && line->isString() && line->text().contains(helperMarker);
}

bool groupHoldsHelper(const Value &group)
{
    const Value *commands = ConfigJSON::member(group.object(), QStringLiteral("hooks"));
    if (!isListOfObjects(commands))
        return false;
    return std::any_of(commands->array().cbegin(), commands->array().cend(), isHelperCommand);
}

using Cleaner = Array (*)(const Value *);

// The hooks object with every event cleaned of the system's entries; events left empty, and
// events whose value is not a list of objects, are dropped.
Object cleanedForMerge(const Object &root, Cleaner clean)
{
    Object hooks;
    const Value *existing = ConfigJSON::member(root, QStringLiteral("hooks"));
    if (!existing || !existing->isObject())
        return hooks;
    for (const auto &[event, value] : existing->object()) {
        Array cleaned = clean(&value);
        if (!cleaned.empty())
            hooks.insert_or_assign(event, Value(std::move(cleaned)));
    }
    return hooks;
}

// The root with the system's entries removed from every event whose value is a list of
// objects; values of other shapes stay.
Object removedHooks(Object root, Cleaner clean)
{
    const auto it = root.find(QStringLiteral("hooks"));
    if (it == root.end() || !it->second.isObject())
        return root;
    Object &hooks = it->second.object();
    for (auto event = hooks.begin(); event != hooks.end();) {
        if (!isListOfObjects(&event->second)) {
            ++event;
            continue;
        }
        Array cleaned = clean(&event->second);
        if (cleaned.empty()) {
            event = hooks.erase(event);
        } else {
            event->second = Value(std::move(cleaned));
            ++event;
        }
    }
    return root;
}

// Appends one element per registration after the user's own, event by event.
template<typename MakeElement>
void appendRegistrations(Object &hooks, const HookTable &registrations, MakeElement make)
{
    for (const auto &[event, spec] : registrations) {
        auto it = hooks.find(event);
        if (it == hooks.end())
            it = hooks.insert_or_assign(event, Value(Array {})).first;
        it->second.array().push_back(make(event, spec));
    }
}

Object commandObject(const QString &line, const std::optional<int> &timeout)
{
    Object command {{QStringLiteral("type"), Value(QStringLiteral("command"))},
                    {QStringLiteral("command"), Value(line)}};
    if (timeout)
        command.insert_or_assign(QStringLiteral("timeout"), Value::integer(*timeout));
    return command;
}

} // namespace

std::optional<QStringList> Detail::textItems(const Value *value,
                                             const std::optional<QString> &removed)
{
    if (!value || !value->isArray())
        return std::nullopt;
    QStringList items;
    for (const Value &item : value->array()) {
        if (item.isString() && (!removed || item.text() != *removed))
            items.append(item.text());
    }
    return items;
}

Value Detail::textArray(const QStringList &items)
{
    Array array;
    for (const QString &item : items)
        array.push_back(Value(item));
    return Value(std::move(array));
}

const HookTable &recallHookEvents()
{
    static const HookTable table = {
        {QStringLiteral("SessionStart"), {QStringLiteral("context-hook"), std::nullopt}},
        {QStringLiteral("UserPromptSubmit"), {QStringLiteral("recall-hook"), std::nullopt}},
    };
    return table;
}

const HookTable &permissionHookEvents()
{
    static const HookTable table = {
        {QStringLiteral("PreToolUse"), {QStringLiteral("permission-hook"), 600}},
    };
    return table;
}

const HookTable &replyGuardHookEvents()
{
    static const HookTable table = {
        {QStringLiteral("Stop"), {QStringLiteral("reply-guard-hook"), 10}},
    };
    return table;
}

const HookTable &codexPermissionHookEvents()
{
    static const HookTable table = {
        {QStringLiteral("PermissionRequest"), {QStringLiteral("permission-hook"), std::nullopt}},
    };
    return table;
}

const QStringList &cursorPermissionHookEvents()
{
    static const QStringList events
        = {QStringLiteral("beforeShellExecution"), QStringLiteral("beforeMCPExecution")};
    return events;
}

QString shellQuoted(const QString &value)
{
    static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9_./:+=,-]+$"));
    if (safe.match(value).hasMatch())
        return value;
    QString quoted = value;
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    quoted.replace(QLatin1Char('$'), QStringLiteral("\\$"));
    quoted.replace(QLatin1Char('`'), QStringLiteral("\\`"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString hookCommandLine(const QString &helperPath, const QString &workspaceId, ClientID client,
                        const std::optional<QString> &agentId,
                        const std::optional<QString> &keychainGroup, const QString &hookWord)
{
    QString line;
    if (keychainGroup && !keychainGroup->isEmpty())
        line = QStringLiteral("/usr/bin/env TALLOWIN_KEYCHAIN_GROUP=") + shellQuoted(*keychainGroup)
            + QLatin1Char(' ');
    line += shellQuoted(helperPath);
    line += QStringLiteral(" --workspace ") + shellQuoted(workspaceId);
    line += QStringLiteral(" --client ") + clientIDText(client);
    if (agentId && !agentId->isEmpty()
        && CredentialBroker::usesAgentScope(agentId, clientToolKind(client)))
        line += QStringLiteral(" --agent ") + shellQuoted(*agentId);
    line += QLatin1Char(' ') + hookWord;
    return line;
}

Array entriesWithoutHelper(const Value *value)
{
    if (!isListOfObjects(value))
        return {};
    Array kept;
    for (const Value &command : value->array()) {
        if (!isHelperCommand(command))
            kept.push_back(command);
    }
    return kept;
}

Array groupsWithoutHelper(const Value *value)
{
    if (!isListOfObjects(value))
        return {};
    Array kept;
    for (const Value &group : value->array()) {
        if (!groupHoldsHelper(group))
            kept.push_back(group);
    }
    return kept;
}

Object mergeClaudeHooks(Object root, const QString &helperPath, const QString &workspaceId,
                        ClientID client, const std::optional<QString> &agentId,
                        const HookTable &words, const HookTable &first, const HookTable &second,
                        const std::optional<QString> &keychainGroup)
{
    Object hooks = cleanedForMerge(root, groupsWithoutHelper);
    const auto group = [&](const QString &, const HookEventSpec &spec) {
        const QString line = hookCommandLine(helperPath, workspaceId, client, agentId,
                                             keychainGroup, spec.subcommand);
        return Value(Object {
            {QStringLiteral("hooks"), Value(Array {Value(commandObject(line, spec.timeoutSec))})}});
    };
    for (const HookTable *table : {&words, &first, &second})
        appendRegistrations(hooks, *table, group);
    root.insert_or_assign(QStringLiteral("hooks"), Value(std::move(hooks)));

    QStringList servers
        = Detail::textItems(ConfigJSON::member(root, QStringLiteral("enabledMcpjsonServers")))
              .value_or(QStringList());
    if (!servers.contains(serverName))
        servers.append(serverName);
    root.insert_or_assign(QStringLiteral("enabledMcpjsonServers"), Detail::textArray(servers));
    return root;
}

Object mergeCodexHooks(Object root, const QString &helperPath, const QString &workspaceId,
                       ClientID client, const std::optional<QString> &agentId,
                       const HookTable &events, const std::optional<QString> &keychainGroup)
{
    Object hooks = cleanedForMerge(root, groupsWithoutHelper);
    appendRegistrations(hooks, events, [&](const QString &event, const HookEventSpec &spec) {
        const QString line = hookCommandLine(helperPath, workspaceId, client, agentId,
                                             keychainGroup, spec.subcommand);
        Object group {
            {QStringLiteral("hooks"), Value(Array {Value(commandObject(line, std::nullopt))})}};
        if (event == QLatin1String("SessionStart"))
            group.insert_or_assign(QStringLiteral("matcher"),
                                   Value(QStringLiteral("startup|resume|clear|compact")));
        return Value(std::move(group));
    });
    root.insert_or_assign(QStringLiteral("hooks"), Value(std::move(hooks)));
    return root;
}

Object mergeCursorHooks(Object root, const QString &helperPath, const QString &workspaceId,
                        ClientID client, const std::optional<QString> &agentId,
                        const QStringList &events, const std::optional<QString> &keychainGroup)
{
    Object hooks = cleanedForMerge(root, entriesWithoutHelper);
    HookTable registrations;
    for (const QString &event : events)
        registrations.append({event, {QStringLiteral("permission-hook"), std::nullopt}});
    appendRegistrations(hooks, registrations, [&](const QString &, const HookEventSpec &spec) {
        const QString line = hookCommandLine(helperPath, workspaceId, client, agentId,
                                             keychainGroup, spec.subcommand);
        return Value(Object {{QStringLiteral("command"), Value(line)},
                             {QStringLiteral("failClosed"), Value(true)}});
    });
    root.insert_or_assign(QStringLiteral("hooks"), Value(std::move(hooks)));
    const Value *version = ConfigJSON::member(root, QStringLiteral("version"));
    if (!version || !version->integer())
        root.insert_or_assign(QStringLiteral("version"), Value::integer(1));
    return root;
}

Object removeClaudeHooks(Object root)
{
    if (const auto servers = Detail::textItems(
            ConfigJSON::member(root, QStringLiteral("enabledMcpjsonServers")), serverName)) {
        if (servers->isEmpty())
            root.erase(QStringLiteral("enabledMcpjsonServers"));
        else
            root.insert_or_assign(QStringLiteral("enabledMcpjsonServers"),
                                  Detail::textArray(*servers));
    }
    return removedHooks(std::move(root), groupsWithoutHelper);
}

Object removeCodexHooks(Object root)
{
    return removedHooks(std::move(root), groupsWithoutHelper);
}

Object removeCursorHooks(Object root)
{
    return removedHooks(std::move(root), entriesWithoutHelper);
}

} // namespace ConfigMerge

#include "agents/terminal/dispatch_telemetry.h"
#include "api/credentials/credential_broker.h"
#include "config_file_system.h"
#include "config_merge.h"

#include <QSaveFile>

#include <map>

namespace ConfigMerge {

namespace {

QString optionalTrimmed(const std::optional<QString> &value)
{
    return value ? value->trimmed() : QString();
}

} // namespace

QString tomlQuoted(const QString &value)
{
    QString quoted;
    quoted.reserve(value.size() + 2);
    quoted += QLatin1Char('"');
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\':
            quoted += QStringLiteral("\\\\");
            break;
        case '"':
            quoted += QStringLiteral("\\\"");
            break;
        case '\b':
            quoted += QStringLiteral("\\b");
            break;
        case '\t':
            quoted += QStringLiteral("\\t");
            break;
        case '\n':
            quoted += QStringLiteral("\\n");
            break;
        case '\f':
            quoted += QStringLiteral("\\f");
            break;
        case '\r':
            quoted += QStringLiteral("\\r");
            break;
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                quoted += QStringLiteral("\\u")
                    + QString::number(c.unicode(), 16)
                          .toUpper()
                          .rightJustified(4, QLatin1Char('0'));
            else
                quoted += c;
        }
    }
    quoted += QLatin1Char('"');
    return quoted;
}

QString codexServerTable(const QString &helperPath, const QString &workspaceId, ClientID client,
                         const std::optional<QString> &agentId,
                         const std::optional<QString> &scopeId,
                         const std::optional<QString> &scopeFile, bool recallOnly,
                         const std::optional<QString> &keychainGroup)
{
    const QString kind
        = client == ClientID::ClaudeDesktop ? QStringLiteral("claude") : clientIDText(client);
    QStringList args {QStringLiteral("--workspace"), workspaceId, QStringLiteral("--client"), kind};
    // Sorted by name, as the sub-table lists them.
    std::map<QString, QString> environment;
    if (agentId && CredentialBroker::usesAgentScope(agentId, kind)) {
        args << QStringLiteral("--agent") << *agentId;
        environment[QStringLiteral("TALLOWIN_AGENT_ID")] = *agentId;
    }
    const QString scope = optionalTrimmed(scopeId);
    if (!scope.isEmpty()) {
        args << QStringLiteral("--scope") << scope;
        environment[QStringLiteral("TALLOWIN_SCOPE_ID")] = scope;
    }
    const QString file = optionalTrimmed(scopeFile);
    if (!file.isEmpty()) {
        args << QStringLiteral("--scope-file") << file;
        environment[QStringLiteral("TALLOWIN_SCOPE_FILE")] = file;
    }
    args << (recallOnly ? QStringLiteral("--recall-only") : QStringLiteral("--full-access"));
    if (keychainGroup && !keychainGroup->isEmpty())
        environment[QStringLiteral("TALLOWIN_KEYCHAIN_GROUP")] = *keychainGroup;

    QStringList quotedArgs;
    for (const QString &arg : std::as_const(args))
        quotedArgs << tomlQuoted(arg);
    QStringList lines {QLatin1Char('[') + codexServerTableName + QLatin1Char(']'),
                       QStringLiteral("command = ") + tomlQuoted(helperPath),
                       QStringLiteral("args = [") + quotedArgs.join(QStringLiteral(", "))
                           + QLatin1Char(']')};
    if (!environment.empty()) {
        lines << QString() << QLatin1Char('[') + codexServerTableName + QStringLiteral(".env]");
        for (const auto &[name, value] : environment)
            lines << name + QStringLiteral(" = ") + tomlQuoted(value);
    }
    return lines.join(QLatin1Char('\n'));
}

// Lines are split at line feeds only, so a carriage return (a file with CRLF line ends) or another
// line break left at an end counts as white space: kept, it would hide the system's old table
// and a second one would be appended, which Codex refuses to read.
bool isTOMLTableHeader(const QString &line, const QString &tableName)
{
    const QString trimmed = line.trimmed();
    return trimmed == QLatin1Char('[') + tableName + QLatin1Char(']')
        || trimmed == QStringLiteral("[[") + tableName + QStringLiteral("]]")
        || trimmed.startsWith(QLatin1Char('[') + tableName + QLatin1Char('.'))
        || trimmed.startsWith(QStringLiteral("[[") + tableName + QLatin1Char('.'));
}

QString removingTOMLTable(const QString &text, const QString &tableName)
{
    QStringList kept;
    bool skipping = false;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const bool opensTable = line.trimmed().startsWith(QLatin1Char('['));
        if (opensTable)
            skipping = isTOMLTableHeader(line, tableName);
        if (!skipping)
            kept << line;
    }
    QString result = kept.join(QLatin1Char('\n'));
    while (result.contains(QStringLiteral("\n\n\n")))
        result.replace(QStringLiteral("\n\n\n"), QStringLiteral("\n\n"));
    qsizetype leading = 0;
    while (leading < result.size() && result[leading] == QLatin1Char('\n'))
        ++leading;
    return result.mid(leading);
}

QString trimmingTrailingWhitespace(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1].isSpace())
        --end;
    return text.left(end);
}

QString appendingTOMLBlock(const QString &text, const QString &block)
{
    const QString head = trimmingTrailingWhitespace(text);
    const QString tail = trimmingTrailingWhitespace(block);
    return (head.isEmpty() ? tail : head + QStringLiteral("\n\n") + tail) + QLatin1Char('\n');
}

QString trustingCodexProject(const QString &text, const QString &folderPath)
{
    const QString header = QStringLiteral("[projects.") + tomlQuoted(folderPath) + QLatin1Char(']');
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (line.trimmed() == header)
            return text;
    }
    return appendingTOMLBlock(text, header + QStringLiteral("\ntrust_level = \"trusted\""));
}

std::optional<QString> dismissingCodexUpdate(const QString &text)
{
    auto parsed = ConfigJSON::parse(text.toUtf8());
    auto *value = std::get_if<Value>(&parsed);
    if (!value || !value->isObject())
        return std::nullopt;
    Object &object = value->object();
    const Value *latest = ConfigJSON::member(object, QStringLiteral("latest_version"));
    if (!latest || !latest->isString() || latest->text().isEmpty())
        return std::nullopt;
    const Value *dismissed = ConfigJSON::member(object, QStringLiteral("dismissed_version"));
    if (dismissed && dismissed->isString() && dismissed->text() == latest->text())
        return std::nullopt;
    object.insert_or_assign(QStringLiteral("dismissed_version"), Value(latest->text()));
    return QString::fromUtf8(ConfigJSON::writeCompact(*value));
}

bool dismissCodexUpdatePrompt(const QString &path, DispatchTelemetrySink &telemetry)
{
    const auto text = PosixFileSystem().read(path).text();
    if (!text)
        return false;
    const auto dismissed = dismissingCodexUpdate(*text);
    if (!dismissed)
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(dismissed->toUtf8()) < 0 || !file.commit()) {
        telemetry.diag(QStringLiteral("[wake] codex: could not pre-dismiss the update prompt — ")
                       + file.errorString());
        return false;
    }
    telemetry.diag(QStringLiteral("[wake] codex: dismissed a pending update prompt before launch"));
    return true;
}

} // namespace ConfigMerge

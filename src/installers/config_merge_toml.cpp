#include "agents/terminal/dispatch_telemetry.h"
#include "api/credentials/credential_broker.h"
#include "config_file_system.h"
#include "config_merge.h"

#include <QSaveFile>

#include <toml++/toml.h>

#include <algorithm>
#include <vector>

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
                         const std::optional<QString> &keychainGroup,
                         const std::map<QString, QString> &sessionBus)
{
    const QString kind = clientToolKind(client);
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
    environment.insert(sessionBus.begin(), sessionBus.end());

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

namespace {

// Line numbers are 0-based here; toml++ counts from 1.
using LineRange = std::pair<qsizetype, qsizetype>; // first and last line, inclusive

std::optional<toml::table> parsedTOML(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    try {
        return toml::parse(std::string_view(utf8.constData(), size_t(utf8.size())));
    } catch (const toml::parse_error &) {
        return std::nullopt;
    }
}

QStringList tableKeys(const QString &tableName)
{
    return tableName.split(QLatin1Char('.'));
}

const toml::node *nodeAt(const toml::table &document, const QStringList &keys)
{
    const toml::node *node = &document;
    for (const QString &key : keys) {
        const toml::table *table = node->as_table();
        node = table ? table->get(key.toStdString()) : nullptr;
        if (!node)
            return nullptr;
    }
    return node;
}

// The document without the table and without the tables that only held it, so that two texts
// can be compared for everything else they say.
toml::table withoutTable(toml::table document, const QStringList &keys)
{
    QList<toml::table *> path {&document};
    for (qsizetype i = 0; i + 1 < keys.size(); ++i) {
        toml::node *child = path.last()->get(keys[i].toStdString());
        if (!child || !child->as_table())
            return document;
        path.append(child->as_table());
    }
    path.last()->erase(keys.last().toStdString());
    for (qsizetype i = path.size() - 1; i > 0 && path[i]->empty(); --i)
        path[i - 1]->erase(keys[i - 1].toStdString());
    return document;
}

qsizetype lineOf(const toml::source_position &position)
{
    return qsizetype(position.line) - 1;
}

bool isBlankOrComment(const QString &line)
{
    const QString trimmed = line.trimmed();
    return trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#'));
}

// A table given by a header line ("[name]", "[[name]]") rather than inline or by dotted keys.
bool opensWithHeader(const toml::node &node, const QStringList &lines)
{
    const toml::table *table = node.as_table();
    if (!table || table->is_inline())
        return false;
    const qsizetype line = lineOf(node.source().begin);
    return line >= 0 && line < lines.size() && lines[line].trimmed().startsWith(QLatin1Char('['));
}

bool isArrayOfHeaderTables(const toml::node &node, const QStringList &lines)
{
    const toml::array *array = node.as_array();
    return array && !array->empty()
        && std::all_of(array->begin(), array->end(),
                       [&](const toml::node &element) { return opensWithHeader(element, lines); });
}

void collectRanges(const toml::node &node, const QStringList &lines, QList<LineRange> &ranges);

// The values written under a header, through dotted keys, extend its section; tables with
// headers of their own are sections of their own.
void extendSection(const toml::table &table, const QStringList &lines, qsizetype &end,
                   QList<LineRange> &ranges)
{
    for (auto &&[key, value] : table) {
        if (opensWithHeader(value, lines) || isArrayOfHeaderTables(value, lines)) {
            collectRanges(value, lines, ranges);
        } else if (const toml::table *dotted = value.as_table(); dotted && !dotted->is_inline()) {
            extendSection(*dotted, lines, end, ranges);
        } else {
            end = std::max(end, lineOf(value.source().end));
        }
    }
}

// The lines a node of the table takes: each section from its header to its last value, and
// every value written elsewhere (inline, or by dotted keys under another header).
void collectRanges(const toml::node &node, const QStringList &lines, QList<LineRange> &ranges)
{
    if (opensWithHeader(node, lines)) {
        const qsizetype header = lineOf(node.source().begin);
        qsizetype end = header;
        extendSection(*node.as_table(), lines, end, ranges);
        ranges.append({header, end});
    } else if (isArrayOfHeaderTables(node, lines)) {
        for (const toml::node &element : *node.as_array())
            collectRanges(element, lines, ranges);
    } else if (const toml::table *dotted = node.as_table(); dotted && !dotted->is_inline()) {
        for (auto &&[key, value] : *dotted)
            collectRanges(value, lines, ranges);
    } else {
        ranges.append({lineOf(node.source().begin), lineOf(node.source().end)});
    }
}

// Marks the lines a value spans after its first: the inside of a multi-line string or array.
void markLinesInsideValues(const toml::node &node, std::vector<bool> &inValue)
{
    if (const toml::table *table = node.as_table()) {
        for (auto &&[key, value] : *table)
            markLinesInsideValues(value, inValue);
        if (!table->is_inline())
            return;
    } else if (const toml::array *array = node.as_array()) {
        for (const toml::node &element : *array)
            markLinesInsideValues(element, inValue);
    }
    const qsizetype first = lineOf(node.source().begin);
    const qsizetype last = lineOf(node.source().end);
    for (qsizetype line = std::max<qsizetype>(first + 1, 0);
         line <= last && line < qsizetype(inValue.size()); ++line)
        inValue[size_t(line)] = true;
}

// Whether the edit changed nothing but the table: every other table and value reads the same.
bool keepsEverythingElse(const toml::table &before, const QString &after, const QStringList &keys)
{
    const std::optional<toml::table> parsed = parsedTOML(after);
    return parsed && withoutTable(before, keys) == withoutTable(*parsed, keys);
}

} // namespace

bool isValidTOML(const QString &text)
{
    return parsedTOML(text).has_value();
}

bool holdsTOMLTable(const QString &text, const QString &tableName)
{
    const std::optional<toml::table> document = parsedTOML(text);
    return document && nodeAt(*document, tableKeys(tableName));
}

std::optional<QString> removingTOMLTable(const QString &text, const QString &tableName)
{
    const std::optional<toml::table> document = parsedTOML(text);
    if (!document)
        return std::nullopt;
    const QStringList keys = tableKeys(tableName);
    const toml::node *table = nodeAt(*document, keys);
    const QStringList lines = text.split(QLatin1Char('\n'));
    QList<LineRange> ranges;
    if (table)
        collectRanges(*table, lines, ranges);
    std::sort(ranges.begin(), ranges.end());
    // Parts of the table apart by only comments and blank lines: the comments are the table's.
    QList<LineRange> merged;
    for (const LineRange &range : std::as_const(ranges)) {
        if (!merged.isEmpty()) {
            LineRange &last = merged.last();
            bool onlyComments = true;
            for (qsizetype line = last.second + 1; line < range.first && onlyComments; ++line)
                onlyComments = isBlankOrComment(lines[line]);
            if (onlyComments) {
                last.second = std::max(last.second, range.second);
                continue;
            }
        }
        merged.append(range);
    }

    std::vector<bool> removed(size_t(lines.size()), false);
    for (const LineRange &range : std::as_const(merged))
        for (qsizetype line = std::max<qsizetype>(range.first, 0);
             line <= range.second && line < lines.size(); ++line)
            removed[size_t(line)] = true;
    std::vector<bool> inValue(size_t(lines.size()), false);
    markLinesInsideValues(*document, inValue);

    // Runs of blank lines shrink to one and leading blank lines go; lines inside a value (a
    // multi-line string or array) are never touched. The last piece is what follows the last
    // line feed. A value never ends a text on a blank line, so the trailing trim below is safe.
    QStringList kept;
    bool lastWasBlank = true; // at the start, so leading blank lines go
    for (qsizetype line = 0; line < lines.size(); ++line) {
        if (removed[size_t(line)])
            continue;
        const bool blank = !inValue[size_t(line)] && lines[line].trimmed().isEmpty();
        const bool end = line + 1 == lines.size();
        if (blank && lastWasBlank && !end)
            continue;
        kept << lines[line];
        lastWasBlank = blank;
    }
    // Trailing blank lines go; a text that ended with a line feed still does.
    while (kept.size() >= 2 && kept.last().trimmed().isEmpty()
           && kept[kept.size() - 2].trimmed().isEmpty())
        kept.removeAt(kept.size() - 2); // the last piece keeps the text's own line end
    const QString result = kept.join(QLatin1Char('\n'));
    if (!keepsEverythingElse(*document, result, keys) || holdsTOMLTable(result, tableName))
        return std::nullopt;
    return result;
}

std::optional<QString> replacingTOMLTable(const QString &text, const QString &tableName,
                                          const QString &block)
{
    const std::optional<QString> removed = removingTOMLTable(text, tableName);
    if (!removed)
        return std::nullopt;
    const QString result = appendingTOMLBlock(*removed, block);
    const std::optional<toml::table> before = parsedTOML(text);
    const std::optional<toml::table> written = parsedTOML(result);
    const std::optional<toml::table> wanted = parsedTOML(block);
    const QStringList keys = tableKeys(tableName);
    if (!before || !written || !wanted || !keepsEverythingElse(*before, result, keys))
        return std::nullopt;
    const toml::node *ours = nodeAt(*written, keys);
    const toml::node *asWanted = nodeAt(*wanted, keys);
    if (!ours || !asWanted || !ours->as_table() || !asWanted->as_table()
        || *ours->as_table() != *asWanted->as_table())
        return std::nullopt;
    return result;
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

std::optional<QString> trustingCodexProject(const QString &text, const QString &folderPath)
{
    const std::optional<toml::table> document = parsedTOML(text);
    if (!document)
        return std::nullopt;
    const toml::node *projects = document->get("projects");
    if (projects && projects->as_table() && projects->as_table()->get(folderPath.toStdString()))
        return text;
    const QString header = QStringLiteral("[projects.") + tomlQuoted(folderPath) + QLatin1Char(']');
    const QString result
        = appendingTOMLBlock(text, header + QStringLiteral("\ntrust_level = \"trusted\""));
    const std::optional<toml::table> written = parsedTOML(result);
    if (!written)
        return std::nullopt;
    // Everything the person had reads the same; only the folder's trust was added.
    toml::table added = *written;
    if (toml::table *table = added.get_as<toml::table>("projects")) {
        table->erase(folderPath.toStdString());
        if (table->empty() && !(projects && projects->as_table()))
            added.erase("projects");
    }
    if (added != *document)
        return std::nullopt;
    return result;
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

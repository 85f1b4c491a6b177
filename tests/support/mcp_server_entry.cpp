/*
 * Reads one server entry from a JSON or TOML configuration and builds the environment its process
 * would start in. readMcpServerEntry() picks the parser by the path's ending; the TOML one goes
 * line by line, remembers which table it is in and leaves quoted values to tomlString(). Neither
 * parser gives an entry without a command, and serverEnvironment() then lays the entry's variables
 * over the tool's own.
 */
#include "mcp_server_entry.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace TestSupport {

namespace {

// One TOML string starting at `at` (after spaces); `at` moves past it. None when there is none.
std::optional<QString> tomlString(const QString &line, qsizetype &at)
{
    while (at < line.size() && line[at].isSpace())
        ++at;
    if (at >= line.size())
        return std::nullopt;
    const QChar quote = line[at];
    if (quote != u'"' && quote != u'\'')
        return std::nullopt;
    QString value;
    for (++at; at < line.size(); ++at) {
        const QChar c = line[at];
        if (c == quote) {
            ++at;
            return value;
        }
        // A single-quoted string keeps its backslashes: 'C:\new' stays as written, while "a\nb"
        // gets a line break.
        if (c != u'\\' || quote == u'\'') {
            value += c;
            continue;
        }
        // A backslash at the very end has nothing to escape, and the string is not closed either.
        if (++at >= line.size())
            return std::nullopt;
        const QChar escaped = line[at];
        if (escaped == u'n') {
            value += u'\n';
        } else if (escaped == u't') {
            value += u'\t';
        } else if (escaped == u'r') {
            value += u'\r';
        } else if (escaped == u'u' || escaped == u'U') {
            const qsizetype digits = escaped == u'u' ? 4 : 8;
            bool ok = false;
            const char32_t code = line.mid(at + 1, digits).toUInt(&ok, 16);
            if (!ok)
                return std::nullopt;
            // Going through UCS-4 gives code points above FFFF the two UTF-16 units they need.
            value += QString::fromUcs4(&code, 1);
            at += digits;
        } else {
            value += escaped; // \" and \\ .
        }
    }
    // The line ended before the closing quote, so the text gathered so far is dropped.
    return std::nullopt;
}

} // namespace

std::optional<McpServerEntry> mcpServerEntryInJson(const QByteArray &json)
{
    // Broken JSON or a missing level turns into an empty object at each step, so the chain needs
    // no checks of its own and the command test below catches them all.
    const QJsonObject server = QJsonDocument::fromJson(json)
                                   .object()
                                   .value(QStringLiteral("mcpServers"))
                                   .toObject()
                                   .value(QStringLiteral("tallowin"))
                                   .toObject();
    if (!server.value(QStringLiteral("command")).isString())
        return std::nullopt;
    McpServerEntry entry;
    entry.command = server.value(QStringLiteral("command")).toString();
    // An argument that is not a string becomes an empty one, which keeps the later arguments in
    // their places.
    for (const QJsonValue &arg : server.value(QStringLiteral("args")).toArray())
        entry.args.append(arg.toString());
    const QJsonObject env = server.value(QStringLiteral("env")).toObject();
    for (auto it = env.begin(); it != env.end(); ++it)
        entry.env.insert(it.key(), it.value().toString());
    return entry;
}

std::optional<McpServerEntry> mcpServerEntryInToml(const QString &text)
{
    enum class Table { Other, Server, Env };
    Table table = Table::Other;
    McpServerEntry entry;
    bool found = false;
    for (const QString &raw : text.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            // Any other header sets Other, so the keys of the tables that follow it are skipped
            // until one of these two comes up.
            table = line == QStringLiteral("[mcp_servers.tallowin]")   ? Table::Server
                : line == QStringLiteral("[mcp_servers.tallowin.env]") ? Table::Env
                                                                       : Table::Other;
            // Stays set once the server's table was seen, whatever tables follow; the env table
            // alone does not set it.
            found = found || table == Table::Server;
            continue;
        }
        // The first equals sign ends the key, so KEY = "a=b" gives the key KEY and the value a=b.
        const qsizetype equals = line.indexOf(u'=');
        if (table == Table::Other || equals < 0)
            continue;
        const QString key = line.left(equals).trimmed();
        qsizetype at = equals + 1;
        // A variable whose value is not a readable string is left out, not set to empty.
        if (table == Table::Env) {
            if (const std::optional<QString> value = tomlString(line, at))
                entry.env.insert(key, *value);
        } else if (key == QLatin1String("command")) {
            // A command that is not a string ends up empty, which makes the check after the loop
            // return none.
            entry.command = tomlString(line, at).value_or(QString());
        } else if (key == QLatin1String("args")) {
            // Moves just past the bracket. Without one, `at` ends beyond the line and tomlString()
            // finds nothing, so no argument is added.
            while (at < line.size() && line[at] != u'[')
                ++at;
            ++at;
            // For ["-m", "mcp"] this takes -m, skips the comma and space, takes mcp and stops at
            // the closing bracket, which opens no string.
            while (const std::optional<QString> arg = tomlString(line, at)) {
                entry.args.append(*arg);
                while (at < line.size() && (line[at].isSpace() || line[at] == u','))
                    ++at;
            }
        }
    }
    if (!found || entry.command.isEmpty())
        return std::nullopt;
    return entry;
}

std::optional<McpServerEntry> readMcpServerEntry(const QString &path)
{
    QFile file(path);
    // An unreadable file gives the same answer as one without the entry.
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (path.endsWith(QLatin1String(".toml")))
        return mcpServerEntryInToml(QString::fromUtf8(bytes));
    return mcpServerEntryInJson(bytes);
}

const QStringList &codexServerVariables()
{
    static const QStringList names {QStringLiteral("CURL_CA_BUNDLE"),
                                    QStringLiteral("GIT_SSL_CAINFO"),
                                    QStringLiteral("HOME"),
                                    QStringLiteral("LANG"),
                                    QStringLiteral("NODE_EXTRA_CA_CERTS"),
                                    QStringLiteral("PATH"),
                                    QStringLiteral("PIP_CERT"),
                                    QStringLiteral("PWD"),
                                    QStringLiteral("REQUESTS_CA_BUNDLE"),
                                    QStringLiteral("SHELL"),
                                    QStringLiteral("SSL_CERT_FILE"),
                                    QStringLiteral("TERM")};
    return names;
}

const QStringList &mcpLibraryServerVariables()
{
    static const QStringList names {QStringLiteral("HOME"), QStringLiteral("LOGNAME"),
                                    QStringLiteral("PATH"), QStringLiteral("SHELL"),
                                    QStringLiteral("TERM"), QStringLiteral("USER")};
    return names;
}

QProcessEnvironment serverEnvironment(const QProcessEnvironment &environment,
                                      const QStringList &kept, const McpServerEntry &entry)
{
    // An empty `kept` means the tool passes on everything, not nothing.
    QProcessEnvironment server = kept.isEmpty() ? environment : QProcessEnvironment();
    for (const QString &name : kept) {
        // A kept variable the tool does not have stays unset, which a program can tell from an
        // empty one.
        if (environment.contains(name))
            server.insert(name, environment.value(name));
    }
    // Inserted last, so the entry wins: PATH=/usr/bin in the tool and PATH=/opt in the entry give
    // /opt.
    for (auto it = entry.env.begin(); it != entry.env.end(); ++it)
        server.insert(it.key(), it.value());
    return server;
}

} // namespace TestSupport

// Codex configurations as people write them, generated from a seed: comments above, beside and
// between tables, inline tables, arrays of tables, multi-line strings holding lines that look
// like headers or comments, dotted keys and CRLF line ends, with the server table in each form
// it may take. Replacing, removing and trusting must keep every foreign key and comment as it
// was, and every result parses. A fixed number of configurations, so the same ones run however
// loaded the machine or slow the build.
#include "installers/config_merge.h"

#include <gtest/gtest.h>

#include <random>

// The file's own namespace: test programs compile several files as one unit.
namespace codex_toml_property_test {

namespace {

using namespace ConfigMerge;
using Random = std::mt19937;

constexpr unsigned seed = 20261219;
constexpr int configCount = 300;

int below(Random &random, int bound)
{
    return std::uniform_int_distribution<int>(0, bound - 1)(random);
}

// One generated file: its text, and the pieces of it that are not the server's and must
// survive every edit as they were written.
struct Config
{
    QString text;
    QStringList foreign;
};

class ConfigWriter
{
public:
    explicit ConfigWriter(Random &random)
        : m_random(random)
        , m_lineEnd(below(random, 4) == 0 ? QStringLiteral("\r\n") : QStringLiteral("\n"))
    { }

    Config write()
    {
        if (below(m_random, 2))
            foreignLine(QStringLiteral("# Codex settings"));
        foreignLine(QStringLiteral("model = \"gpt-5-codex\"") + trailingComment());
        const int sections = 1 + below(m_random, 6);
        const int oursAt = below(m_random, 3) == 0 ? -1 : below(m_random, sections + 1);
        for (int section = 0; section <= sections; ++section) {
            if (section == oursAt)
                serverTable();
            else if (section < sections)
                foreignSection();
        }
        return {m_text, m_foreign};
    }

private:
    QString next() { return QString::number(++m_counter); }

    QString trailingComment()
    {
        return below(m_random, 3) == 0 ? QStringLiteral("   # note ") + next() : QString();
    }

    void line(const QString &text) { m_text += text + m_lineEnd; }

    void foreignLine(const QString &text)
    {
        line(text);
        m_foreign << text;
    }

    void blankLines()
    {
        for (int i = below(m_random, 3); i > 0; --i)
            line(QString());
    }

    void commentAbove()
    {
        if (below(m_random, 2))
            foreignLine(QStringLiteral("# about the next table ") + next());
    }

    void foreignSection()
    {
        blankLines();
        commentAbove();
        const QString id = next();
        switch (below(m_random, 6)) {
        case 0:
            foreignLine(QStringLiteral("[mcp_servers.s") + id + QLatin1Char(']')
                        + trailingComment());
            foreignLine(QStringLiteral("command = \"srv") + id + QLatin1Char('"'));
            foreignLine(QStringLiteral("args = [\"-x\", \"") + id + QStringLiteral("\"]"));
            if (below(m_random, 2)) {
                blankLines();
                foreignLine(QStringLiteral("[mcp_servers.s") + id + QStringLiteral(".env]"));
                foreignLine(QStringLiteral("TOKEN = \"t") + id + QLatin1Char('"'));
            }
            break;
        case 1:
            for (int i = 1 + below(m_random, 2); i > 0; --i) {
                foreignLine(QStringLiteral("[[profiles.list]]"));
                foreignLine(QStringLiteral("name = \"p") + next() + QLatin1Char('"'));
            }
            break;
        case 2:
            foreignLine(QStringLiteral("[projects.\"/w/p") + id + QStringLiteral("\"]"));
            foreignLine(QStringLiteral("trust_level = \"trusted\""));
            break;
        case 3:
            foreignLine(QStringLiteral("[notes") + id + QLatin1Char(']'));
            // Multi-line strings whose lines look like the server's header, a comment and a
            // run of blank lines: each kept whole.
            foreignLine(QStringList {QStringLiteral("text = \"\"\""),
                                     QStringLiteral("[mcp_servers.tallowin]"),
                                     QStringLiteral("# not a comment ") + id, QString(), QString(),
                                     QStringLiteral("\"\"\"")}
                            .join(m_lineEnd));
            foreignLine(QStringList {QStringLiteral("literal = '''"),
                                     QStringLiteral("[[mcp_servers.tallowin.env]]'''")}
                            .join(m_lineEnd));
            break;
        case 4:
            foreignLine(QStringLiteral("[tools") + id + QLatin1Char(']'));
            foreignLine(QStringLiteral("inline = { a = 1, b = \"[x]\" }") + trailingComment());
            foreignLine(QStringLiteral("dotted.key = \"d") + id + QLatin1Char('"'));
            foreignLine(QStringList {QStringLiteral("list = ["),
                                     QStringLiteral("  \"one\", # inside an array"), QString(),
                                     QString(), QStringLiteral("  \"two\","), QStringLiteral("]")}
                            .join(m_lineEnd));
            break;
        default:
            foreignLine(QStringLiteral("[shell_environment_policy") + id + QLatin1Char(']'));
            foreignLine(QStringLiteral("inherit = \"core\""));
            foreignLine(QStringLiteral("exclude = [\"AWS_*\"]"));
            break;
        }
    }

    // The server's table as an earlier version, or a person, may have left it. Its own lines
    // and the comments inside it may go; nothing else.
    void serverTable()
    {
        blankLines();
        commentAbove();
        switch (below(m_random, 4)) {
        case 0:
            line(QStringLiteral("[mcp_servers.tallowin]") + trailingComment());
            line(QStringLiteral("command = \"/old/helper\""));
            line(QStringLiteral("args = [\"--workspace\", \"ws_old\"]"));
            line(QStringLiteral("# inside the old table"));
            line(QString());
            line(QStringLiteral("[mcp_servers.tallowin.env]"));
            line(QStringLiteral("TALLOWIN_KEYCHAIN_GROUP = \"OLD\""));
            break;
        case 1:
            line(QStringLiteral("[ mcp_servers . \"tallowin\" ]   # spelled another way"));
            line(QStringLiteral("command = \"/old/helper\""));
            line(QStringLiteral("env.TALLOWIN_SCOPE_ID = \"room\""));
            break;
        case 2:
            line(QStringLiteral("[mcp_servers.tallowin]"));
            line(QStringLiteral("command = \"/old/helper\""));
            line(QStringLiteral("note = \"\"\""));
            line(QStringLiteral("[other]"));
            line(QStringLiteral("\"\"\""));
            break;
        default:
            line(QStringLiteral("[mcp_servers.tallowin.env]"));
            line(QStringLiteral("TALLOWIN_AGENT_ID = \"old\""));
            break;
        }
        blankLines();
    }

    Random &m_random;
    const QString m_lineEnd;
    QString m_text;
    QStringList m_foreign;
    int m_counter = 0;
};

// Every foreign line is in `result`, in the order written.
void expectEveryForeignLine(const Config &config, const QString &result)
{
    qsizetype from = 0;
    for (const QString &piece : config.foreign) {
        const qsizetype at = result.indexOf(piece, from);
        ASSERT_GE(at, 0) << "lost: " << piece.toStdString() << "\nfrom:\n"
                         << config.text.toStdString() << "\nresult:\n"
                         << result.toStdString();
        from = at + piece.size();
    }
}

} // namespace

TEST(CodexTOMLProperty, EditsKeepEveryForeignKeyAndComment)
{
    Random random(seed);
    const QString table
        = codexServerTable(QStringLiteral("/h/tallowin-mcp-helper"), QStringLiteral("ws_1"),
                           ClientID::Codex, QStringLiteral("agent_7"), QStringLiteral("room_1"),
                           std::nullopt, false, QStringLiteral("G"),
                           {{QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                             QStringLiteral("unix:path=/run/user/1000/bus")}});
    for (int configs = 0; configs < configCount; ++configs) {
        const Config config = ConfigWriter(random).write();
        ASSERT_TRUE(isValidTOML(config.text)) << config.text.toStdString();

        const std::optional<QString> replaced
            = replacingTOMLTable(config.text, codexServerTableName, table);
        ASSERT_TRUE(replaced) << config.text.toStdString();
        ASSERT_TRUE(isValidTOML(*replaced)) << replaced->toStdString();
        ASSERT_TRUE(holdsTOMLTable(*replaced, codexServerTableName));
        // The one table there is, at the end; a header-like line inside a string is no table.
        ASSERT_TRUE(replaced->endsWith(QLatin1Char('\n') + table + QLatin1Char('\n'))
                    || *replaced == table + QLatin1Char('\n'))
            << replaced->toStdString();
        ASSERT_NO_FATAL_FAILURE(expectEveryForeignLine(config, *replaced));
        ASSERT_EQ(replacingTOMLTable(*replaced, codexServerTableName, table), replaced);

        const std::optional<QString> removed = removingTOMLTable(config.text, codexServerTableName);
        ASSERT_TRUE(removed) << config.text.toStdString();
        ASSERT_FALSE(holdsTOMLTable(*removed, codexServerTableName)) << removed->toStdString();
        ASSERT_NO_FATAL_FAILURE(expectEveryForeignLine(config, *removed));

        const std::optional<QString> trusted
            = trustingCodexProject(config.text, QStringLiteral("/w/new \"one\""));
        ASSERT_TRUE(trusted) << config.text.toStdString();
        ASSERT_NO_FATAL_FAILURE(expectEveryForeignLine(config, *trusted));
        ASSERT_EQ(trustingCodexProject(*trusted, QStringLiteral("/w/new \"one\"")), trusted);
    }
}

// The three ways a line-by-line edit lost a person's data.
TEST(CodexTOMLProperty, TheLinesALineByLineEditLost)
{
    const QString table
        = codexServerTable(QStringLiteral("/h"), QStringLiteral("ws"), ClientID::Codex,
                           std::nullopt, std::nullopt, std::nullopt, false, std::nullopt);
    // The comment above the next foreign table is that table's.
    const QString commented = QStringLiteral("[mcp_servers.tallowin]\ncommand = \"/old\"\n\n"
                                             "# GitHub's server, keep the token private\n"
                                             "[mcp_servers.github]\ncommand = \"gh\"\n");
    EXPECT_EQ(removingTOMLTable(commented, codexServerTableName),
              QStringLiteral("# GitHub's server, keep the token private\n"
                             "[mcp_servers.github]\ncommand = \"gh\"\n"));

    // A header with a trailing comment is the table's header: one table after the edit.
    const std::optional<QString> replaced = replacingTOMLTable(
        QStringLiteral("[mcp_servers.tallowin] # added by Tallowin\ncommand = \"/old\"\n"),
        codexServerTableName, table);
    ASSERT_TRUE(replaced);
    EXPECT_EQ(*replaced, table + QLatin1Char('\n'));

    // A multi-line string holding a header-like line is a value: kept whole, still closed.
    const QString notes = QStringLiteral("notes = \"\"\"\n[mcp_servers.tallowin]\nkeep me\n\n\n"
                                         "\"\"\"\nmodel = \"x\"\n");
    EXPECT_EQ(removingTOMLTable(notes, codexServerTableName), notes);
    const std::optional<QString> withTable = replacingTOMLTable(notes, codexServerTableName, table);
    ASSERT_TRUE(withTable);
    EXPECT_TRUE(withTable->startsWith(notes));

    // What does not parse is never edited.
    EXPECT_EQ(replacingTOMLTable(QStringLiteral("model = \"x\n"), codexServerTableName, table),
              std::nullopt);
}

} // namespace codex_toml_property_test

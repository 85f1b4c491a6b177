// Seeded random inputs, generated and mutated from the fixtures, fed to the JSON reader and
// writer and to the TOML text functions: no crash, what the reader accepts writes back to an
// equal value, and replacing the server table stays idempotent. A fixed number of inputs, so
// the same inputs run however loaded the machine or slow the build.
#include "installer_test_support.h"
#include "installers/config_json.h"
#include "installers/config_merge.h"

#include <gtest/gtest.h>

#include <random>

// The file's own namespace: test programs compile several files as one unit.
namespace config_text_fuzz_test {

namespace {

using Random = std::mt19937;

constexpr unsigned seed = 20261216;
constexpr int inputCount = 3000;

int below(Random &random, int bound)
{
    return std::uniform_int_distribution<int>(0, bound - 1)(random);
}

QString randomText(Random &random)
{
    static const QStringList pieces
        = {QStringLiteral("a"),  QStringLiteral("/"),  QStringLiteral("\""),
           QStringLiteral("\\"), QStringLiteral("\n"), QStringLiteral("\t"),
           QStringLiteral("é"),  QStringLiteral("🚀"),  QStringLiteral("tallowin-mcp"),
           QStringLiteral(" "),  QString(QChar(1)),    QStringLiteral("\u2028")};
    QString text;
    for (int i = below(random, 6); i > 0; --i)
        text += pieces[below(random, int(pieces.size()))];
    return text;
}

ConfigJSON::Value randomValue(Random &random, int depth)
{
    using ConfigJSON::Value;
    switch (below(random, depth > 3 ? 5 : 7)) {
    case 0:
        return Value();
    case 1:
        return Value(below(random, 2) == 1);
    case 2: {
        static const QStringList numbers
            = {QStringLiteral("0"),     QStringLiteral("-0"),
               QStringLiteral("1e300"), QStringLiteral("123456789012345678901234567890"),
               QStringLiteral("0.1"),   QStringLiteral("-2.5E-7")};
        return Value(ConfigJSON::Number {numbers[below(random, int(numbers.size()))]});
    }
    case 3:
    case 4:
        return Value(randomText(random));
    case 5: {
        ConfigJSON::Array array;
        for (int i = below(random, 4); i > 0; --i)
            array.push_back(randomValue(random, depth + 1));
        return Value(std::move(array));
    }
    default: {
        ConfigJSON::Object object;
        for (int i = below(random, 4); i > 0; --i)
            object.insert_or_assign(randomText(random), randomValue(random, depth + 1));
        return Value(std::move(object));
    }
    }
}

// One of a few small damages: a byte changed, removed, repeated, or a structural one inserted.
QByteArray mutated(QByteArray bytes, Random &random)
{
    static const QByteArray structural = "{}[],:\"\\\n\r 0-e.tfn[\x01\xff\xc3";
    for (int edits = 1 + below(random, 4); edits > 0 && !bytes.isEmpty(); --edits) {
        const qsizetype at = below(random, int(bytes.size()));
        switch (below(random, 4)) {
        case 0:
            bytes[at] = char(below(random, 256));
            break;
        case 1:
            bytes.remove(at, 1 + below(random, 8));
            break;
        case 2:
            bytes.insert(at, bytes.mid(below(random, int(bytes.size())), below(random, 40)));
            break;
        default:
            bytes.insert(at, structural[below(random, int(structural.size()))]);
        }
    }
    return bytes;
}

void checkJSON(const QByteArray &input)
{
    const auto parsed = ConfigJSON::parse(input);
    const auto *value = std::get_if<ConfigJSON::Value>(&parsed);
    if (!value)
        return;
    const QByteArray pretty = ConfigJSON::writePretty(*value);
    const auto again = ConfigJSON::parse(pretty);
    ASSERT_TRUE(std::holds_alternative<ConfigJSON::Value>(again)) << pretty.constData();
    ASSERT_TRUE(std::get<ConfigJSON::Value>(again) == *value) << input.toStdString();
    ASSERT_EQ(ConfigJSON::writePretty(std::get<ConfigJSON::Value>(again)), pretty);
    const auto compact = ConfigJSON::parse(ConfigJSON::writeCompact(*value));
    ASSERT_TRUE(std::get<ConfigJSON::Value>(compact) == *value);
}

void checkTOML(const QString &text, const QString &table)
{
    using namespace ConfigMerge;
    // Text that is no TOML, or that the edit could not keep whole, is refused; whatever is
    // handed back parses, keeps the rest and settles from the second run.
    const std::optional<QString> once = replacingTOMLTable(text, codexServerTableName, table);
    if (once) {
        ASSERT_TRUE(isValidTOML(*once)) << text.toStdString();
        ASSERT_EQ(replacingTOMLTable(*once, codexServerTableName, table), once)
            << text.toStdString();
        const std::optional<QString> withoutTable = removingTOMLTable(*once, codexServerTableName);
        ASSERT_TRUE(withoutTable) << text.toStdString();
        ASSERT_FALSE(holdsTOMLTable(*withoutTable, codexServerTableName)) << text.toStdString();
    }
    const std::optional<QString> trusted
        = trustingCodexProject(text, QStringLiteral("/w/a \"b\"\n"));
    if (trusted) {
        ASSERT_TRUE(isValidTOML(*trusted)) << text.toStdString();
        ASSERT_EQ(trustingCodexProject(*trusted, QStringLiteral("/w/a \"b\"\n")), trusted);
    }
}

} // namespace

TEST(ConfigTextFuzzTest, GeneratedAndMutatedInputsKeepTheirPromises)
{
    Random random(seed);
    QList<QByteArray> seeds;
    for (const char *name : {"claude.json", "mcp.json", "settings.local.json", "cursor-hooks.json",
                             "codex-hooks.json", "version.json", "config.toml"})
        seeds << InstallerTests::fixture(QString::fromLatin1(name));
    const QString table = ConfigMerge::codexServerTable(
        QStringLiteral("/h/tallowin-mcp-helper"), QStringLiteral("ws \"1\"\n"), ClientID::Codex,
        QStringLiteral("agent_7"), QStringLiteral("room\r"), std::nullopt, true,
        QStringLiteral("G.com.tallowin.shared"));

    for (int inputs = 0; inputs < inputCount; ++inputs) {
        QByteArray input;
        if (below(random, 3) == 0)
            input = ConfigJSON::writePretty(randomValue(random, 0));
        else
            input = seeds[below(random, int(seeds.size()))].left(4000);
        if (below(random, 4) != 0)
            input = mutated(input, random);
        ASSERT_NO_FATAL_FAILURE(checkJSON(input));
        ASSERT_NO_FATAL_FAILURE(checkTOML(QString::fromUtf8(input), table));
        const auto dismissed = ConfigMerge::dismissingCodexUpdate(QString::fromUtf8(input));
        if (dismissed) {
            ASSERT_FALSE(ConfigMerge::dismissingCodexUpdate(*dismissed));
        }
    }
}

} // namespace config_text_fuzz_test

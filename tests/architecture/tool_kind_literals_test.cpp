// No code names a coding tool by its kind but the coding tools' table and the tool's own adapter:
// the rest asks the table, so a tool added there reaches every screen, probe and launch line.
#include "test_environment.h"
#include "tool_kind_literals.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace tool_kind_literals_test {

namespace {

QString readFile(const QString &path)
{
    QFile file(path);
    // A missing file gives empty text and so no kinds; the tests that read the real table check
    // the number of kinds before they scan.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

void writeFile(const QString &path, const QByteArray &text)
{
    // The planted paths lie in nested folders, which have to exist before the file can be opened
    // for writing.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // This ends the helper alone, which must return void for it; the calling test is marked failed
    // but goes on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// The prefix only completes the paths in the failure message and takes no part in the search.
std::string describe(const QList<ToolKindLiteral> &found, const QString &under = "src/ui/")
{
    std::string text;
    for (const ToolKindLiteral &f : found)
        text += QStringLiteral("%1%2:%3: \"%4\"\n")
                    .arg(under, f.file)
                    .arg(f.line)
                    .arg(f.kind)
                    .toStdString();
    return text;
}

TEST(ToolKindLiterals, NoScreenWritesACodingToolsKind)
{
    const QString source = TestSupport::buildTreePath(QStringLiteral(TALLOWIN_SOURCE_DIR));
    const QStringList kinds = codingToolKinds(
        readFile(source + QStringLiteral("/src/agents/adapters/coding_tools.cpp")));
    // A lower bound lets the table gain tools without a change here, while a table that was not
    // read, which would make the scan pass for want of kinds, still fails.
    ASSERT_GE(kinds.size(), 5) << "the coding tools' table was not read";
    const auto found = toolKindLiterals(source + QStringLiteral("/src/ui"), kinds);
    EXPECT_TRUE(found.isEmpty()) << describe(found);
}

QString srcRoot()
{
    return TestSupport::buildTreePath(QStringLiteral(TALLOWIN_SOURCE_DIR)) + QStringLiteral("/src");
}

QStringList tableKinds()
{
    return codingToolKinds(
        readFile(srcRoot() + QStringLiteral("/agents/adapters/coding_tools.cpp")));
}

TEST(ToolKindLiterals, NoCodeOutsideTheToolsTableWritesAKind)
{
    const QStringList kinds = tableKinds();
    ASSERT_GE(kinds.size(), 5) << "the coding tools' table was not read";
    // The exempt paths are relative to src, so the scan must start at src for them to match.
    const auto found = toolKindLiterals(srcRoot(), kinds, toolTableFiles(kinds));
    EXPECT_TRUE(found.isEmpty()) << "a kind written outside the coding tools' table:\n"
                                 << describe(found, QStringLiteral("src/"));
}

TEST(ToolKindLiterals, APlantedKindBelowTheScreensIsFoundAndTheTablesOwnFilesAreNot)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Made-up kinds keep this test apart from the real table; the exempt set built from them holds
    // the three fixed files and the adapters of rig and awl.
    const QStringList kinds {QStringLiteral("rig"), QStringLiteral("awl")};
    writeFile(dir.filePath(QStringLiteral("foundation/settings/planted.cpp")),
              "auto k = QStringLiteral(\"awl\");\n");
    writeFile(dir.filePath(QStringLiteral("tallowin_kit/planted.h")), "auto k = u\"rig\";\n");
    // Each of the five exempt files gets a kind, so one that lost its exemption would raise the
    // count above three.
    for (const QString &file : toolTableFiles(kinds))
        writeFile(dir.filePath(file), "auto k = \"rig\";\n");
    // It lies beside the adapters and its name starts with a kind, but only the exact path
    // rig_adapter.cpp is exempt, so this one must be found.
    writeFile(dir.filePath(QStringLiteral("agents/adapters/rig_probes.cpp")),
              "auto k = \"rig\";\n");
    const auto found = toolKindLiterals(dir.path(), kinds, toolTableFiles(kinds));
    ASSERT_EQ(found.size(), 3) << describe(found, {});
    // The findings are expected in path order, agents before foundation before tallowin_kit, not
    // in the order the files were written.
    EXPECT_EQ(found[0].file, QStringLiteral("agents/adapters/rig_probes.cpp"));
    EXPECT_EQ(found[1].file, QStringLiteral("foundation/settings/planted.cpp"));
    EXPECT_EQ(found[2].file, QStringLiteral("tallowin_kit/planted.h"));
}

TEST(ToolKindLiterals, APlantedKindIsFoundOutsideCommentsAndExemptFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeFile(dir.filePath(QStringLiteral("a/screen.cpp")),
              "// \"rig\" in a comment\n/* \"rig\" */ int n = 1'000;\n"
              "auto k = QStringLiteral(\"rig\");\nauto w = \"rigs\"; char q = '\"';\n"
              "auto r = R\"x(\"rig\" inside)x\"; auto s = QLatin1String(\"rig\");\n");
    writeFile(dir.filePath(QStringLiteral("a/table.cpp")), "auto k = \"rig\";\n");
    const auto found
        = toolKindLiterals(dir.path(), {QStringLiteral("rig")}, {QStringLiteral("a/table.cpp")});
    // The same literal in a/table.cpp would be a third finding if the exemption did not hold.
    ASSERT_EQ(found.size(), 2) << describe(found);
    EXPECT_EQ(found[0].file, QStringLiteral("a/screen.cpp"));
    EXPECT_EQ(found[0].line, 3);
    EXPECT_EQ(found[1].line, 5);
}

// Another set's word is passed over only where the line above names its set, and only there.
TEST(ToolKindLiterals, AnotherSetsWordIsPassedOverWhereTheLineAboveSaysSo)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeFile(dir.filePath(QStringLiteral("a/reader.cpp")),
              "    // not a tool's kind: the paging cursor\n"
              "    read(QLatin1String(\"rig\"));\n"
              "    read(QLatin1String(\"rig\"));\n"
              "    // not a tool's kind:\n"
              "    read(QLatin1String(\"rig\"));\n"
              "    read(QLatin1String(\"rig\")); // not a tool's kind: after it\n");
    const auto found = toolKindLiterals(dir.path(), {QStringLiteral("rig")});
    ASSERT_EQ(found.size(), 3) << describe(found);
    EXPECT_EQ(found[0].line, 3) << "the line after a marked one is read";
    EXPECT_EQ(found[1].line, 5) << "a marker names the set";
    EXPECT_EQ(found[2].line, 6) << "the marker stands above the word";
}

TEST(ToolKindLiterals, TheTablesKindsAreTheKindsOfItsRowsAndNoOtherText)
{
    // The first row holds other texts, some in nested braces, and the second goes on after its
    // kind on the same line; neither may add to or hide a kind.
    EXPECT_EQ(codingToolKinds(QStringLiteral(
                  "{.kind = QStringLiteral(\"a\"),\n"
                  " .displayName = QStringLiteral(\"A\"),\n"
                  " .modelPrefixes = {QStringLiteral(\"gpt\"), QStringLiteral(\"o1\")},\n"
                  " .launch = launchWith({.builtInFlags = {QStringLiteral(\"-x\"), "
                  "QStringLiteral(\"-y\")}})},\n"
                  "{.kind = QStringLiteral(\"b\"), .setUpOnFirstRun = true},")),
              (QStringList {QStringLiteral("a"), QStringLiteral("b")}));
}

} // namespace

} // namespace tool_kind_literals_test

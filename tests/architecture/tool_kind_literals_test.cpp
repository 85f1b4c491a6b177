// No screen names a coding tool by its kind: it asks the coding tools' table, so a tool added
// there reaches every screen.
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
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

void writeFile(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

std::string describe(const QList<ToolKindLiteral> &found)
{
    std::string text;
    for (const ToolKindLiteral &f : found)
        text += QStringLiteral("src/ui/%1:%2: \"%3\"\n")
                    .arg(f.file)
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
    ASSERT_GE(kinds.size(), 5) << "the coding tools' table was not read";
    const auto found = toolKindLiterals(source + QStringLiteral("/src/ui"), kinds);
    EXPECT_TRUE(found.isEmpty()) << describe(found);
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
    ASSERT_EQ(found.size(), 2) << describe(found);
    EXPECT_EQ(found[0].file, QStringLiteral("a/screen.cpp"));
    EXPECT_EQ(found[0].line, 3);
    EXPECT_EQ(found[1].line, 5);
}

TEST(ToolKindLiterals, TheTablesKindsAreTheFirstTextOfEachRow)
{
    EXPECT_EQ(
        codingToolKinds(QStringLiteral("{QStringLiteral(\"a\"), QStringLiteral(\"A\"), true},\n"
                                       "{QStringLiteral(\"b\"), QStringLiteral(\"B\")},")),
        (QStringList {QStringLiteral("a"), QStringLiteral("b")}));
}

} // namespace

} // namespace tool_kind_literals_test

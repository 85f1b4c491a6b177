// The areas under src/ include each other only in the direction docs/ARCHITECTURE.md allows.
#include "include_rules.h"
#include "test_environment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace include_rules_test {

namespace {

QString readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll());
}

std::optional<IncludeRules> documentedRules()
{
    return readIncludeRules(readFile(
        TestSupport::buildTreePath(QStringLiteral(TALLOWIN_SOURCE_DIR "/docs/ARCHITECTURE.md"))));
}

std::string describe(const QList<IncludeViolation> &violations)
{
    std::string text;
    for (const IncludeViolation &v : violations)
        text += QStringLiteral("%1:%2: \"%3\": %4\n")
                    .arg(v.file)
                    .arg(v.line)
                    .arg(v.include, v.reason)
                    .toStdString();
    return text;
}

void writeFile(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

TEST(IncludeRulesTest, TheSourceTreeFollowsTheDocumentedDirection)
{
    const auto rules = documentedRules();
    ASSERT_TRUE(rules) << "docs/ARCHITECTURE.md lacks the area table";
    const auto violations = includeViolations(
        TestSupport::buildTreePath(QStringLiteral(TALLOWIN_SOURCE_DIR "/src")), *rules);
    EXPECT_TRUE(violations.isEmpty()) << describe(violations);
}

TEST(IncludeRulesTest, EveryAreaFolderIsInTheTable)
{
    const auto rules = documentedRules();
    ASSERT_TRUE(rules);
    const QStringList folders
        = QDir(TestSupport::buildTreePath(QStringLiteral(TALLOWIN_SOURCE_DIR "/src")))
              .entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &folder : folders)
        EXPECT_TRUE(rules->mayInclude.contains(folder)) << folder.toStdString();
}

// A small tree: low below high.
class PlantedIncludeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        rules.mayInclude
            = {{QStringLiteral("low"), {}}, {QStringLiteral("high"), {QStringLiteral("low")}}};
        writeFile(dir.filePath(QStringLiteral("low/a.h")), "#pragma once\n");
        writeFile(dir.filePath(QStringLiteral("low/ports/port.h")),
                  "#pragma once\n#include <QString>\n");
        writeFile(dir.filePath(QStringLiteral("high/b.h")), "#pragma once\n");
        writeFile(dir.filePath(QStringLiteral("high/b.cpp")),
                  "#include \"b.h\"\n#include \"low/a.h\"\n#include \"b.moc\"\n");
    }

    QTemporaryDir dir;
    IncludeRules rules;
};

TEST_F(PlantedIncludeTest, OwnAndDownwardIncludesPass)
{
    writeFile(dir.filePath(QStringLiteral("low/a.cpp")),
              "#include \"a.h\"\n#include \"low/ports/port.h\"\n");
    writeFile(dir.filePath(QStringLiteral("high/c.cpp")), "#include \"low/ports/port.h\"\n");
    EXPECT_TRUE(includeViolations(dir.path(), rules).isEmpty());
}

TEST_F(PlantedIncludeTest, AnUpwardIncludeFailsNamingFileAndLine)
{
    writeFile(dir.filePath(QStringLiteral("low/a.cpp")),
              "#include \"a.h\"\n\n#include \"high/b.h\"\n");
    const auto violations = includeViolations(dir.path(), rules);
    ASSERT_EQ(violations.size(), 1);
    EXPECT_EQ(violations[0].file, QStringLiteral("low/a.cpp"));
    EXPECT_EQ(violations[0].line, 3);
    EXPECT_EQ(violations[0].include, QStringLiteral("high/b.h"));
    EXPECT_EQ(violations[0].reason, QStringLiteral("low may not include high"));
}

TEST_F(PlantedIncludeTest, AnAreaMissingFromTheTableIsReported)
{
    writeFile(dir.filePath(QStringLiteral("stray/c.h")), "#pragma once\n");
    const auto violations = includeViolations(dir.path(), rules);
    ASSERT_EQ(violations.size(), 1);
    EXPECT_EQ(violations[0].reason, QStringLiteral("area stray is not in the table"));
}

TEST_F(PlantedIncludeTest, APublishedHeaderIsOpenOnlyToTheAreasNamedForIt)
{
    const auto read = readIncludeRules(
        QStringLiteral("| area | folder | may include |\n|---|---|---|\n| low | `src/low` | — |\n"
                       "| high | `src/high` | low |\n\n"
                       "| published header | read also by |\n|---|---|\n| `high/b.h` | low |\n"));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->publishedTo.value(QStringLiteral("high/b.h")), QSet {QStringLiteral("low")});
    rules.publishedTo = read->publishedTo;
    writeFile(dir.filePath(QStringLiteral("high/other.h")), "#pragma once\n");
    writeFile(dir.filePath(QStringLiteral("low/a.cpp")),
              "#include \"high/b.h\"\n#include \"high/other.h\"\n");
    const auto violations = includeViolations(dir.path(), rules);
    ASSERT_EQ(violations.size(), 1);
    EXPECT_EQ(violations[0].include, QStringLiteral("high/other.h"));
    EXPECT_EQ(violations[0].line, 2);
}

TEST_F(PlantedIncludeTest, APublishedHeaderIsReadByItsNamedAreasOnly)
{
    writeFile(dir.filePath(QStringLiteral("side/d.h")), "#pragma once\n");
    writeFile(dir.filePath(QStringLiteral("side/e.h")), "#pragma once\n");
    writeFile(dir.filePath(QStringLiteral("high/f.cpp")),
              "#include \"side/d.h\"\n#include \"side/e.h\"\n");
    writeFile(dir.filePath(QStringLiteral("low/g.cpp")), "#include \"side/d.h\"\n");
    rules.mayInclude.insert(QStringLiteral("side"), {});
    rules.publishedTo.insert(QStringLiteral("side/d.h"), {QStringLiteral("high")});
    const auto violations = includeViolations(dir.path(), rules);
    ASSERT_EQ(violations.size(), 2);
    EXPECT_EQ(violations[0].file, QStringLiteral("high/f.cpp"));
    EXPECT_EQ(violations[0].include, QStringLiteral("side/e.h"));
    EXPECT_EQ(violations[1].file, QStringLiteral("low/g.cpp"));
    EXPECT_EQ(violations[1].reason, QStringLiteral("low may not include side"));
}

TEST(IncludeRulesTableTest, ThePublishedHeadersAreReadFromTheirTable)
{
    const auto rules = readIncludeRules(QStringLiteral(
        "| area | folder | may include |\n|---|---|---|\n| low | `src/low` | — |\n\n"
        "| published header | read also by |\n|---|---|\n| `low/a.h` | high, side |\n"));
    ASSERT_TRUE(rules);
    EXPECT_EQ(rules->publishedTo.value(QStringLiteral("low/a.h")),
              (QSet<QString> {QStringLiteral("high"), QStringLiteral("side")}));
}

TEST(IncludeRulesTableTest, AMissingTableReadsAsNone)
{
    EXPECT_FALSE(readIncludeRules(QStringLiteral("# Architecture\n\nNo tables.\n")));
}

} // namespace

} // namespace include_rules_test

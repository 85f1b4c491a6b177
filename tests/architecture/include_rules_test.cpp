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

// A file that cannot be opened reads as empty text, which readIncludeRules turns into nullopt, so
// the tests stop at their ASSERT_TRUE on the rules.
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

// Gives one line per violation, as file:line: "include": reason. It serves as the failure message,
// and AnUpwardIncludeNamesFileLineAndBothFolders compares it word for word.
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

// ASSERT_TRUE needs a function that returns void, and its failure leaves only this helper while
// the caller goes on. The QFile destructor closes the file, so the text is on disk before
// includeViolations reads it.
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

// The composition root stays with the shell: the tree test above holds every file to the row.
TEST(IncludeRulesTest, TheCompositionRootIsSeenOnlyByTheShell)
{
    const auto rules = documentedRules();
    ASSERT_TRUE(rules);
    const auto root = rules->roots.constFind(QStringLiteral("app/app_context.h"));
    // This has to stop the test, since the lines below dereference root and cend() must not be
    // dereferenced.
    ASSERT_NE(root, rules->roots.cend()) << "docs/ARCHITECTURE.md lacks the root's row";
    EXPECT_EQ(root->className, QStringLiteral("AppContext"));
    // The whole set is compared, so giving the root another place in the document fails here until
    // this list is changed too. The outer parentheses keep the commas inside the braces from
    // splitting the macro's arguments.
    EXPECT_EQ(root->places,
              (QSet<QString> {QStringLiteral("app"), QStringLiteral("program"),
                              QStringLiteral("ui/shell")}));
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

TEST(IncludeRulesTest, EveryUIFolderIsInTheTable)
{
    const auto rules = documentedRules();
    ASSERT_TRUE(rules);
    // An empty level table turns the UI check off in includeViolations, and the tree test would
    // then pass without comparing UI folders. Losing the table must therefore fail here.
    ASSERT_FALSE(rules->uiLevel.isEmpty()) << "docs/ARCHITECTURE.md lacks the UI folder table";
    const QStringList folders
        = QDir(TestSupport::buildTreePath(QStringLiteral(TALLOWIN_SOURCE_DIR "/src/ui")))
              .entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // A row is needed only for the folders directly below src/ui, because deeper ones count as
    // part of these.
    for (const QString &folder : folders)
        EXPECT_TRUE(rules->uiLevel.contains(folder)) << folder.toStdString();
}

// A small tree: low below high.
class PlantedIncludeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // gtest does not run the test body after a fatal failure in SetUp, so the tests can count
        // on a usable folder.
        ASSERT_TRUE(dir.isValid());
        // low may include no other area and high may include low. Both need an entry, even low
        // with its empty set, or their files would be reported as lying in an unknown area.
        rules.mayInclude
            = {{QStringLiteral("low"), {}}, {QStringLiteral("high"), {QStringLiteral("low")}}};
        writeFile(dir.filePath(QStringLiteral("low/a.h")), "#pragma once\n");
        // The angle-bracket include is there to be passed over: the pattern in includeViolations
        // takes only quoted ones.
        writeFile(dir.filePath(QStringLiteral("low/ports/port.h")),
                  "#pragma once\n#include <QString>\n");
        writeFile(dir.filePath(QStringLiteral("high/b.h")), "#pragma once\n");
        // The three includes resolve in three ways: b.h is found beside the file, low/a.h from the
        // root of the tree, and b.moc in neither place, which leaves it unchecked.
        writeFile(dir.filePath(QStringLiteral("high/b.cpp")),
                  "#include \"b.h\"\n#include \"low/a.h\"\n#include \"b.moc\"\n");
    }

    // Serves as the source root. gtest builds a new fixture for each test and the destructor
    // removes the folder, so planted files do not reach the next test.
    QTemporaryDir dir;
    IncludeRules rules;
};

// The empty result covers the files from SetUp as well, so it also shows that the planted tree
// breaks no rule by itself.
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
    // The file holds no include at all, so the one violation comes from its folder alone.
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

// Neither high nor low may include side by the area rules, so only the published list can let them
// in. high/f.cpp gets side/d.h but not side/e.h, and low/g.cpp is refused side/d.h, as only high
// is named for it. The sort by file puts high/f.cpp first.
TEST_F(PlantedIncludeTest, APublishedHeaderIsReadByItsNamedAreasOnly)
{
    writeFile(dir.filePath(QStringLiteral("side/d.h")), "#pragma once\n");
    writeFile(dir.filePath(QStringLiteral("side/e.h")), "#pragma once\n");
    writeFile(dir.filePath(QStringLiteral("high/f.cpp")),
              "#include \"side/d.h\"\n#include \"side/e.h\"\n");
    writeFile(dir.filePath(QStringLiteral("low/g.cpp")), "#include \"side/d.h\"\n");
    // Without this entry the two headers in side would add violations of their own for an unknown
    // area.
    rules.mayInclude.insert(QStringLiteral("side"), {});
    rules.publishedTo.insert(QStringLiteral("side/d.h"), {QStringLiteral("high")});
    const auto violations = includeViolations(dir.path(), rules);
    ASSERT_EQ(violations.size(), 2);
    EXPECT_EQ(violations[0].file, QStringLiteral("high/f.cpp"));
    EXPECT_EQ(violations[0].include, QStringLiteral("side/e.h"));
    EXPECT_EQ(violations[1].file, QStringLiteral("low/g.cpp"));
    EXPECT_EQ(violations[1].reason, QStringLiteral("low may not include side"));
}

// A small UI: the kit at the bottom, two features side by side on the level above, the shell on
// top; the area's own logging file directly in src/ui.
class PlantedUIIncludeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        rules.mayInclude
            = {{QStringLiteral("low"), {}}, {QStringLiteral("ui"), {QStringLiteral("low")}}};
        // Having levels here switches the UI check on. rooms and teams share level 2, so neither
        // may include the other.
        rules.uiLevel = {{QStringLiteral("kit"), 1},
                         {QStringLiteral("rooms"), 2},
                         {QStringLiteral("teams"), 2},
                         {QStringLiteral("shell"), 3}};
        writeFile(dir.filePath(QStringLiteral("low/a.h")), "#pragma once\n");
        writeFile(dir.filePath(QStringLiteral("ui/ui_logging.h")), "#pragma once\n");
        writeFile(dir.filePath(QStringLiteral("ui/kit/controls.h")), "#pragma once\n");
        writeFile(dir.filePath(QStringLiteral("ui/rooms/board.h")), "#pragma once\n");
        writeFile(dir.filePath(QStringLiteral("ui/rooms/ports/steps.h")), "#pragma once\n");
        writeFile(dir.filePath(QStringLiteral("ui/teams/steps_column.h")), "#pragma once\n");
        writeFile(dir.filePath(QStringLiteral("ui/shell/app.h")), "#pragma once\n");
    }

    // Plants one more file, or overwrites a planted one of the same path, and checks the whole
    // tree. SetUp's files break no rule, so what comes back is due to the new text.
    QList<IncludeViolation> violationsOf(const QString &file, const QByteArray &text)
    {
        writeFile(dir.filePath(file), text);
        return includeViolations(dir.path(), rules);
    }

    QTemporaryDir dir;
    IncludeRules rules;
};

struct UIIncludeCase
{
    // Becomes part of the test's name through the generator lambda, so it must be unique in its
    // suite and use only letters, digits and underscores.
    const char *name;
    const char *file;
    const char *text;
    // The one violation expected, "" for none.
    const char *reason;
};

// gtest finds this overload through the parameter's namespace and prints the case by its name
// instead of dumping its bytes.
void PrintTo(const UIIncludeCase &c, std::ostream *os)
{
    *os << c.name;
}

class UIIncludeCaseTest
    : public PlantedUIIncludeTest
    , public testing::WithParamInterface<UIIncludeCase>
{
protected:
    // The case's file is let through, or refused once for the case's reason.
    void expectVerdict()
    {
        const UIIncludeCase &c = GetParam();
        const auto violations = violationsOf(QString::fromUtf8(c.file), c.text);
        if (QByteArray(c.reason).isEmpty()) {
            EXPECT_TRUE(violations.isEmpty()) << describe(violations);
            return;
        }
        // A case whose text broke two rules would fail here, so a refused case must hold a single
        // fault.
        ASSERT_EQ(violations.size(), 1) << describe(violations);
        EXPECT_EQ(violations[0].file, QString::fromUtf8(c.file));
        EXPECT_EQ(violations[0].reason, QString::fromUtf8(c.reason));
    }
};

TEST_P(UIIncludeCaseTest, FollowsTheLevels)
{
    expectVerdict();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UIIncludeCaseTest,
    testing::Values(
        UIIncludeCase {"OwnFolderAndLowerLevels", "ui/shell/app.cpp",
                       "#include \"app.h\"\n#include \"ui/rooms/board.h\"\n"
                       "#include \"ui/teams/steps_column.h\"\n#include \"ui/kit/controls.h\"\n",
                       ""},
        UIIncludeCase {"TheAreasOwnFilesAndLowerAreas", "ui/kit/controls.cpp",
                       "#include \"ui/ui_logging.h\"\n#include \"low/a.h\"\n", ""},
        UIIncludeCase {"AHigherFolderImplementingALowerOnesPort", "ui/shell/steps_strips.cpp",
                       "#include \"ui/rooms/ports/steps.h\"\n", ""},
        UIIncludeCase {"APortOfAHigherFolder", "ui/kit/steps_button.cpp",
                       "#include \"ui/rooms/ports/steps.h\"\n", "ui/kit may not include ui/rooms"},
        UIIncludeCase {"ALowerFolderIncludingAHigherOne", "ui/kit/dialog_host.cpp",
                       "#include \"ui/rooms/board.h\"\n", "ui/kit may not include ui/rooms"},
        UIIncludeCase {"AFeatureIncludingTheShell", "ui/rooms/board.cpp",
                       "#include \"board.h\"\n#include \"ui/shell/app.h\"\n",
                       "ui/rooms may not include ui/shell"},
        UIIncludeCase {"AFolderOfTheSameLevel", "ui/rooms/form.cpp",
                       "#include \"ui/teams/steps_column.h\"\n",
                       "ui/rooms may not include ui/teams"},
        UIIncludeCase {"AFolderIncludedByARelativePath", "ui/kit/theme.cpp",
                       "#include \"../shell/app.h\"\n", "ui/kit may not include ui/shell"},
        UIIncludeCase {"TheAreasOwnFileIncludingAFolder", "ui/ui_logging.cpp",
                       "#include \"ui/kit/controls.h\"\n", "ui may not include ui/kit"},
        UIIncludeCase {"AFolderMissingFromTheTable", "ui/stray/view.h", "#pragma once\n",
                       "UI folder stray is not in the table"}),
    [](const testing::TestParamInfo<UIIncludeCase> &info) { return info.param.name; });

// The same UI beside a root in the low area, which only that area and the shell may see.
class RootCaseTest : public UIIncludeCaseTest
{
protected:
    void SetUp() override
    {
        // Must come first: it plants the UI tree and fills the area and level rules that the
        // root's cases need as well.
        UIIncludeCaseTest::SetUp();
        // The area low is listed whole, but of the UI only the shell, so a file directly in
        // src/ui, whose place is plain ui, is refused.
        rules.roots
            = {{QStringLiteral("low/root.h"),
                {QStringLiteral("Root"), {QStringLiteral("low"), QStringLiteral("ui/shell")}}}};
        // The header names its own class in code, which is let through because low is among the
        // root's places.
        writeFile(dir.filePath(QStringLiteral("low/root.h")), "#pragma once\nclass Root {};\n");
    }
};

TEST_P(RootCaseTest, IsSeenOnlyWhereItsRowSays)
{
    expectVerdict();
}

// The refused cases either include the header or name the class, since doing both would give two
// violations. The board.h case shows that a forward declaration is caught without an include.
// RootReaches passes because there is no word boundary after Root, and the comment and string pass
// because the search runs on the result of codeOnly.
INSTANTIATE_TEST_SUITE_P(
    Cases, RootCaseTest,
    testing::Values(
        UIIncludeCase {"TheShellIncludesAndTakesIt", "ui/shell/app.cpp",
                       "#include \"low/root.h\"\nvoid run(Root &root);\n", ""},
        UIIncludeCase {"ItsOwnAreaIncludesItBeside", "low/b.cpp",
                       "#include \"root.h\"\nRoot root;\n", ""},
        UIIncludeCase {"AFeatureIncludesIt", "ui/rooms/board.cpp", "#include \"low/root.h\"\n",
                       "ui/rooms may not see low/root.h (only low ui/shell)"},
        UIIncludeCase {"AFeatureTakesItDeclaredAhead", "ui/rooms/board.h",
                       "#pragma once\nvoid show(class Root &root);\n",
                       "ui/rooms may not see Root (only low ui/shell)"},
        UIIncludeCase {"TheAreasOwnFileIncludesIt", "ui/ui_logging.cpp",
                       "#include \"low/root.h\"\n",
                       "ui may not see low/root.h (only low ui/shell)"},
        UIIncludeCase {"ItsNameInACommentOrAString", "ui/kit/controls.cpp",
                       "// The Root is the shell's.\nauto name = \"Root\";\n", ""},
        UIIncludeCase {"ALongerNameHoldingIt", "ui/kit/reach.cpp", "RootReaches reaches;\n", ""}),
    [](const testing::TestParamInfo<UIIncludeCase> &info) { return info.param.name; });

// The parameterised cases compare only file and reason; here the line and the quoted include are
// held as well.
TEST_F(PlantedUIIncludeTest, AnUpwardIncludeNamesFileLineAndBothFolders)
{
    const auto violations
        = violationsOf(QStringLiteral("ui/kit/dialog_host.cpp"),
                       "#include \"controls.h\"\n\n#include \"ui/shell/app.h\"\n");
    ASSERT_EQ(violations.size(), 1);
    EXPECT_EQ(describe(violations),
              "ui/kit/dialog_host.cpp:3: \"ui/shell/app.h\": ui/kit may not include ui/shell\n");
}

TEST(IncludeRulesTableTest, TheUIFoldersAreReadWithTheirLevels)
{
    // The area table is in the text because readIncludeRules returns nullopt without an area row.
    // The third column of the level table is not read, and rooms and teams, parted by a space in
    // one cell, both get level 2.
    const auto rules = readIncludeRules(QStringLiteral(
        "| area | folder | may include |\n|---|---|---|\n| ui | `src/ui` | — |\n\n"
        "| UI level | folders | what they hold |\n|---|---|---|\n| 1 | `kit` | the kit |\n"
        "| 2 | `rooms` `teams` | features |\n| 3 | `shell` | windows |\n"));
    ASSERT_TRUE(rules);
    EXPECT_EQ(rules->uiLevel,
              (QHash<QString, int> {{QStringLiteral("kit"), 1},
                                    {QStringLiteral("rooms"), 2},
                                    {QStringLiteral("teams"), 2},
                                    {QStringLiteral("shell"), 3}}));
}

TEST(IncludeRulesTableTest, ThePublishedHeadersAreReadFromTheirTable)
{
    // The cell "high, side" is split at the comma and space together, so it gives two names and no
    // empty one.
    const auto rules = readIncludeRules(QStringLiteral(
        "| area | folder | may include |\n|---|---|---|\n| low | `src/low` | — |\n\n"
        "| published header | read also by |\n|---|---|\n| `low/a.h` | high, side |\n"));
    ASSERT_TRUE(rules);
    EXPECT_EQ(rules->publishedTo.value(QStringLiteral("low/a.h")),
              (QSet<QString> {QStringLiteral("high"), QStringLiteral("side")}));
}

TEST(IncludeRulesTableTest, TheRootsAreReadWithTheirClassAndPlaces)
{
    const auto rules = readIncludeRules(
        QStringLiteral("| area | folder | may include |\n|---|---|---|\n| low | `src/low` | — |\n\n"
                       "| root header | class | seen only by |\n|---|---|---|\n"
                       "| `low/root.h` | `Root` | low ui/shell |\n"));
    ASSERT_TRUE(rules);
    // Asserted first so that a lost row shows as such; value() would return a default Root for a
    // missing key.
    ASSERT_TRUE(rules->roots.contains(QStringLiteral("low/root.h")));
    EXPECT_EQ(rules->roots.value(QStringLiteral("low/root.h")).className, QStringLiteral("Root"));
    EXPECT_EQ(rules->roots.value(QStringLiteral("low/root.h")).places,
              (QSet<QString> {QStringLiteral("low"), QStringLiteral("ui/shell")}));
}

TEST(IncludeRulesTableTest, AMissingTableReadsAsNone)
{
    // No line here has a bar, so no area is stored. The result is nullopt rather than empty rules,
    // under which includeViolations would report every file.
    EXPECT_FALSE(readIncludeRules(QStringLiteral("# Architecture\n\nNo tables.\n")));
}

} // namespace

} // namespace include_rules_test

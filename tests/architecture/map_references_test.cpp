// The map and the folder notes name only what the tree has.
#include "map_references.h"
#include "test_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace map_references_test {

namespace {

// An empty list gives an empty text. The quoted text and the reason go in through a single arg
// call, so a %-marker inside the quoted text is not taken for a place to fill.
std::string describe(const QList<StaleMapReference> &stale)
{
    std::string text;
    for (const StaleMapReference &s : stale)
        text += QStringLiteral("%1:%2: `%3`: %4\n")
                    .arg(s.document)
                    .arg(s.line)
                    .arg(s.text, s.reason)
                    .toStdString();
    return text;
}

// Creates the missing folders first, since opening a file does not. A failed ASSERT_TRUE leaves
// only this helper, not the calling test, and needs it to return void. The file is flushed and
// closed on return, before a scan reads it.
void writeFile(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

TEST(MapReferences, EveryNameAndPathTheMapQuotesIsInTheTree)
{
    const QString root = TestSupport::buildTreePath(QStringLiteral(TALLOWIN_SOURCE_DIR));
    const QStringList documents = mapDocuments(root);
    // With no documents the scan would have nothing to report and the test would pass without
    // checking anything.
    ASSERT_GT(documents.size(), 1) << "the folder notes were not found";
    const auto stale = staleMapReferences(root, documents);
    EXPECT_TRUE(stale.isEmpty()) << describe(stale);
}

// A small tree with a note of its own.
class PlantedMapTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Holds decoys for the stale cases: clock stands in a comment and in LedgerParts, total is
        // a parameter, sealed a local and Base a base class, so none is a member of Ledger. The
        // digit separator in 1'000 is a lone quote; read as the start of a character literal, it
        // could hide seal and Mark after it.
        writeFile(
            dir.filePath(QStringLiteral("src/area/ledger.h")),
            "#pragma once\nnamespace ledger {}\n"
            "// The ledger's clock is its owner's.\nstruct LedgerParts\n{\n    int clock;\n};\n"
            "class Ledger final : public Base\n{\npublic:\n"
            "    void post(int total);\n    struct Entry;\n    int count {1'000};\n"
            "    void seal() { int sealed = 0; }\n    enum class Mark { Open, Shut };\n};\n"
            "class Forward;\nnamespace Kit::Rules {\nint shown();\n}\n");
        writeFile(dir.filePath(QStringLiteral("src/area/ledger.cpp")),
                  "#include \"ledger.h\"\nvoid Ledger::post() {}\n");
        writeFile(dir.filePath(QStringLiteral("src/area/screens/ledger_screen.cpp")), "\n");
        writeFile(dir.filePath(QStringLiteral("src/other/journal.h")), "#pragma once\n");
        writeFile(dir.filePath(QStringLiteral("build/src/area/gone.h")), "#pragma once\n");
    }

    // Writes the note into the planted tree and scans that one document. Its path matters: a file
    // name alone is looked up from the note's folder down, or in the whole tree for
    // docs/ARCHITECTURE.md.
    QList<StaleMapReference> staleIn(const QByteArray &note,
                                     const QString &document = QStringLiteral("src/area/README.md"))
    {
        writeFile(dir.filePath(document), note);
        return staleMapReferences(dir.path(), {document});
    }

    // GoogleTest builds a new fixture for each test, so each has its own folder, removed with the
    // fixture, and no note is left for the next.
    QTemporaryDir dir;
};

TEST_F(PlantedMapTest, NamesAndPathsTheTreeHasPass)
{
    // Here bin/runtime/ passes because the tree has no bin folder, and state.json because it is
    // neither a source nor a script.
    const auto stale = staleIn(
        "`Ledger::post` (`src/area/ledger.cpp`), `area/ledger.{h,cpp}`, `ledger.h`, `area/`,\n"
        "`Ledger::Entry`, `Ledger::post()`, `Rules::shown`, `QObject::deleteLater`, "
        "`std::function`,\n"
        "`../libexec/tool/`, `/events/stream`, `bin/runtime/`, `src/area/ledger`,\n"
        "`ledger.cpp`, `ledger_screen.cpp`, `ledger.{h,cpp}`, `Ledger::count`, `Ledger::seal`,\n"
        "`Ledger::Mark::Shut`, `Kit::Rules::shown`, `LedgerParts::clock`, `state.json`.\n");
    EXPECT_TRUE(stale.isEmpty()) << describe(stale);
}

// The map names files of the whole tree by their names alone.
TEST_F(PlantedMapTest, TheMapFindsAFileByItsNameAnywhere)
{
    // journal.h lies in src/other and ledger_screen.cpp in src/area/screens, so both are found;
    // gone.h has only its copy under build.
    const auto stale = staleIn("`journal.h`, `ledger_screen.cpp`, `gone.h`.\n",
                               QStringLiteral("docs/ARCHITECTURE.md"));
    ASSERT_EQ(stale.size(), 1) << describe(stale);
    EXPECT_EQ(stale[0].text, QStringLiteral("gone.h"));
}

TEST_F(PlantedMapTest, AStaleMemberOrPathIsNamedWithItsLine)
{
    const auto stale
        = staleIn("Intro.\n`Ledger::wire` then `src/area/gone.h`,\n"
                  "`area/{ledger,journal}.h`, `Forward::call`, `Nowhere::call`,\n"
                  "`Ledger::clock`, `Ledger::total`, `Ledger::sealed`, `Ledger::Base`,\n"
                  "`gone_screen.cpp`, `journal.h`, `ledger.{h,md}`.\n");
    const QStringList expected {
        QStringLiteral("2: Ledger::wire: Ledger declares no wire"),
        // A build folder's copy is not the tree.
        QStringLiteral("2: src/area/gone.h: no file or folder of the tree ends with this path"),
        QStringLiteral("3: area/journal.h: no file or folder of the tree ends with this path"),
        // A forward declaration declares nothing.
        QStringLiteral("3: Forward::call: no file declares Forward"),
        QStringLiteral("3: Nowhere::call: no file declares Nowhere"),
        // A word of the header that is no declaration of the class: another class's member, a
        // comment, a parameter, a local of an inline body, a base.
        QStringLiteral("4: Ledger::clock: Ledger declares no clock"),
        QStringLiteral("4: Ledger::total: Ledger declares no total"),
        QStringLiteral("4: Ledger::sealed: Ledger declares no sealed"),
        QStringLiteral("4: Ledger::Base: Ledger declares no Base"),
        // A file named alone lies in the note's folder or below it.
        QStringLiteral("5: gone_screen.cpp: no file under src/area/ has this name"),
        QStringLiteral("5: journal.h: no file under src/area/ has this name"),
        QStringLiteral("5: ledger.md: no file under src/area/ has this name"),
    };
    QStringList found;
    for (const StaleMapReference &s : stale) {
        EXPECT_EQ(s.document, QStringLiteral("src/area/README.md"));
        found.append(QStringLiteral("%1: %2: %3").arg(s.line).arg(s.text, s.reason));
    }
    // Comparing the joined text checks number, order and wording at once, and a failure shows both
    // lists whole.
    EXPECT_EQ(found.join(QLatin1Char('\n')).toStdString(),
              expected.join(QLatin1Char('\n')).toStdString());
}

} // namespace

} // namespace map_references_test

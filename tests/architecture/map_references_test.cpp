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
        writeFile(dir.filePath(QStringLiteral("src/area/ledger.h")),
                  "#pragma once\nnamespace ledger {}\nclass Ledger\n{\npublic:\n"
                  "    void post();\n    struct Entry;\n};\nclass Forward;\n"
                  "namespace Kit::Rules {\nint shown();\n}\n");
        writeFile(dir.filePath(QStringLiteral("src/area/ledger.cpp")),
                  "#include \"ledger.h\"\nvoid Ledger::post() {}\n");
        writeFile(dir.filePath(QStringLiteral("build/src/area/gone.h")), "#pragma once\n");
    }

    QList<StaleMapReference> staleIn(const QByteArray &note)
    {
        writeFile(dir.filePath(QStringLiteral("src/area/README.md")), note);
        return staleMapReferences(dir.path(), mapDocuments(dir.path()));
    }

    QTemporaryDir dir;
};

TEST_F(PlantedMapTest, NamesAndPathsTheTreeHasPass)
{
    const auto stale = staleIn(
        "`Ledger::post` (`src/area/ledger.cpp`), `area/ledger.{h,cpp}`, `ledger.h`, `area/`,\n"
        "`Ledger::Entry`, `Ledger::post()`, `Rules::shown`, `QObject::deleteLater`, "
        "`std::function`,\n"
        "`../libexec/tool/`, `/events/stream`, `bin/runtime/`, `src/area/ledger`.\n");
    EXPECT_TRUE(stale.isEmpty()) << describe(stale);
}

TEST_F(PlantedMapTest, AStaleMemberOrPathIsNamedWithItsLine)
{
    const auto stale = staleIn("Intro.\n`Ledger::wire` then `src/area/gone.h`,\n"
                               "`area/{ledger,journal}.h`, `Forward::call`, `Nowhere::call`.\n");
    ASSERT_EQ(stale.size(), 5) << describe(stale);
    EXPECT_EQ(stale[0].document, QStringLiteral("src/area/README.md"));
    EXPECT_EQ(stale[0].line, 2);
    EXPECT_EQ(stale[0].text, QStringLiteral("Ledger::wire"));
    EXPECT_EQ(stale[0].reason, QStringLiteral("no file declaring Ledger has wire"));
    // A build folder's copy is not the tree.
    EXPECT_EQ(stale[1].text, QStringLiteral("src/area/gone.h"));
    EXPECT_EQ(stale[2].text, QStringLiteral("area/journal.h"));
    EXPECT_EQ(stale[2].line, 3);
    // A forward declaration declares nothing.
    EXPECT_EQ(stale[3].reason, QStringLiteral("no file declares Forward"));
    EXPECT_EQ(stale[4].reason, QStringLiteral("no file declares Nowhere"));
}

} // namespace

} // namespace map_references_test

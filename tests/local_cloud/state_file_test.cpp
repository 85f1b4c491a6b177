// The stand-in's state file and what a save writes to it: rows in their lists' order, only
// what changed, and files it cannot read refused and left as they were.
#include "cloud_state.h"
#include "collections.h"
#include "memory_objects.h"
#include "state_file.h"
#include "state_keeping.h"
#include "test_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <unistd.h>

// The file's own namespace: test programs compile several files as one unit.
namespace state_file_test {

using LocalCloud::KeptChanges;
using LocalCloud::KeptRows;
using LocalCloud::StateFile;
using LocalCloud::WrittenRows;

namespace {

// Tests how rows are compared with what was last saved, written to an SQLite file and read back. A
// test builds KeptRows, asks a WrittenRows for the KeptChanges since the last settled save, hands
// them to StateFile::write under an area name and reports the outcome with settle. Opening the
// path again shows what the file really holds, and a StateFile has to be released first, because a
// held file is refused as in use. Tables of cases drive the tests of saves, of second names and of
// refusals. The last tests build databases of older format versions in plain SQL and check what
// opening and saving make of them.
QString statePath()
{
    return QDir(TestSupport::testHome()).filePath(QStringLiteral("cloud/state.sqlite"));
}

// Gives an empty array when the file cannot be opened. A caller that compares two readings must
// therefore check first that the earlier one is not empty, as the refusal test does, or two failed
// reads would count as equal.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Rows as a test writes them: "list/name" appended, "bag/name" put, "bytes/name" as bytes.
KeptRows rowsOf(const QList<std::pair<QString, QString>> &rows)
{
    KeptRows kept;
    for (const auto &[key, value] : rows) {
        // The prefix stays part of the key: "list/x/a" becomes the segments list, x and a, and the
        // tests join them with a slash again to compare. Only the first segment decides which call
        // adds the row.
        const QStringList segments = key.split(u'/');
        if (segments.first() == QLatin1String("bag"))
            kept.put(segments, {{QStringLiteral("v"), value}});
        else if (segments.first() == QLatin1String("bytes"))
            kept.putBytes(segments, value.toUtf8());
        else
            kept.append(segments, {{QStringLiteral("v"), value}});
    }
    return kept;
}

// A change as "write key" or "remove key".
QStringList described(const KeptChanges &changes)
{
    // Keeps the order in which the changes are listed, so an expected list fixes that order too. A
    // test that does not care about it sorts the result first.
    QStringList lines;
    for (const KeptChanges::Change &change : changes.changes())
        lines.append((change.removed ? QStringLiteral("remove ") : QStringLiteral("write "))
                     + change.row.key.join(u'/'));
    return lines;
}

// The rows a save wrote, read back as the file gives them to its area.
KeptRows writtenAndReadBack(const KeptRows &before, const KeptRows &now)
{
    // Saves twice through one WrittenRows: the first save puts `before` into the file, the second
    // only the differences between it and `now`. What comes back is therefore the outcome of a
    // partial write over rows already there, not of one full write.
    StateFile::Opened opened = StateFile::open(statePath());
    EXPECT_TRUE(opened.file) << opened.refusal.toStdString();
    WrittenRows written;
    KeptChanges first = written.compare(before);
    // write gives an empty optional on success and a value on failure, so EXPECT_FALSE is the
    // check that the save worked.
    EXPECT_FALSE(opened.file->write({{QStringLiteral("area"), first}}));
    // Takes the changes just compared as being in the file, so the next compare starts from them.
    // After settle(false) the same rows would be listed again.
    written.settle(true);
    KeptChanges second = written.compare(now);
    EXPECT_FALSE(opened.file->write({{QStringLiteral("area"), second}}));
    written.settle(true);
    // The file is held for as long as its StateFile lives, so it is let go before the path is
    // opened again; the reopening would otherwise be refused as in use.
    opened.file.reset();
    StateFile::Opened reopened = StateFile::open(statePath());
    EXPECT_TRUE(reopened.file) << reopened.refusal.toStdString();
    // EXPECT records a failed reopening and lets the function go on, so the file has to be tested
    // here before it is used. ASSERT is no choice in a function that returns a value.
    return reopened.file ? reopened.file->takeRows(QStringLiteral("area")) : KeptRows();
}

// One pair of saves: the rows of the first, the rows of the second, and what the second has to
// write and leave in the file. The rows are in the "prefix/name" form that rowsOf reads.
struct SaveCase
{
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters, digits and underscores, which is what GoogleTest takes.
    const char *name;
    QList<std::pair<QString, QString>> before;
    QList<std::pair<QString, QString>> now;
    QStringList written; // by the second save
    QStringList readBack; // the keys in the order the file gives them
};

class StateFileSave : public testing::TestWithParam<SaveCase>
{
};

TEST_P(StateFileSave, writesOnlyWhatChangedAndGivesTheListsBackInTheirOrder)
{
    const SaveCase &c = GetParam();
    // The expected changes are checked in memory first, with no file involved. The second half
    // repeats the same pair of saves on a real file and checks the rows that come back.
    WrittenRows written;
    // The changes returned here are dropped: only the baseline matters, and settle(true) takes
    // these rows as written.
    written.compare(rowsOf(c.before));
    written.settle(true);
    EXPECT_EQ(described(written.compare(rowsOf(c.now))), c.written);

    const KeptRows back = writtenAndReadBack(rowsOf(c.before), rowsOf(c.now));
    QStringList keys;
    for (const KeptRows::Row &row : back.rows()) {
        keys.append(row.key.join(u'/'));
        // Looks the value up by the row's whole key. A key that `now` does not hold, such as
        // list/a~2, gives an empty string, which is why the object check below leaves out keys
        // with a tilde. When list/a stands twice in `now` the first match wins, so the row list/a
        // is expected to hold "1".
        const QString expected = [&] {
            for (const auto &[key, value] : c.now) {
                if (row.key.join(u'/') == key)
                    return value;
            }
            return QString();
        }();
        // A row made by putBytes carries its value as raw bytes, while the others carry it in an
        // object under "v", as rowsOf wrote them. Each form is compared in its own way.
        if (row.isBytes)
            EXPECT_EQ(row.bytes, expected.toUtf8()) << keys.last().toStdString();
        else if (!row.key.last().contains(u'~'))
            EXPECT_EQ(row.object.value("v").toString(), expected) << keys.last().toStdString();
    }
    // Compares the keys together with their order, so a missing, extra or misplaced row fails here
    // even when each value above was right.
    EXPECT_EQ(keys, c.readBack);
}

// List rows have an order, and a save writes what it takes to restore it. Moving a behind b and c
// costs one write, of a alone, while putting c in front of a and b costs all three. Each list is
// ordered on its own, so naming list/y before list/x writes nothing, and bag rows have no order to
// save at all. A second row under list/a is stored as list/a~2, so neither replaces the other.
INSTANTIATE_TEST_SUITE_P(
    Table, StateFileSave,
    testing::Values(SaveCase {"nothing_changed",
                              {{"list/a", "1"}, {"list/b", "2"}},
                              {{"list/a", "1"}, {"list/b", "2"}},
                              {},
                              {"list/a", "list/b"}},
                    SaveCase {"a_new_row_goes_last",
                              {{"list/a", "1"}},
                              {{"list/a", "1"}, {"list/b", "2"}},
                              {"write list/b"},
                              {"list/a", "list/b"}},
                    SaveCase {"a_changed_row_keeps_its_place",
                              {{"list/a", "1"}, {"list/b", "2"}},
                              {{"list/a", "one"}, {"list/b", "2"}},
                              {"write list/a"},
                              {"list/a", "list/b"}},
                    SaveCase {"a_removed_row_goes_and_no_other_is_written",
                              {{"list/a", "1"}, {"list/b", "2"}, {"list/c", "3"}},
                              {{"list/a", "1"}, {"list/c", "3"}},
                              {"remove list/b"},
                              {"list/a", "list/c"}},
                    SaveCase {"a_row_put_in_front_of_its_list_comes_back_first",
                              {{"list/a", "1"}, {"list/b", "2"}},
                              {{"list/c", "3"}, {"list/a", "1"}, {"list/b", "2"}},
                              {"write list/c", "write list/a", "write list/b"},
                              {"list/c", "list/a", "list/b"}},
                    SaveCase {"a_row_moved_last_is_the_only_one_written",
                              {{"list/a", "1"}, {"list/b", "2"}, {"list/c", "3"}},
                              {{"list/b", "2"}, {"list/c", "3"}, {"list/a", "1"}},
                              {"write list/a"},
                              {"list/b", "list/c", "list/a"}},
                    SaveCase {"lists_listed_in_another_order_keep_their_rows",
                              {{"list/x/a", "1"}, {"list/y/b", "2"}},
                              {{"list/y/b", "2"}, {"list/x/a", "1"}},
                              {},
                              {"list/x/a", "list/y/b"}},
                    SaveCase {"rows_put_in_another_order_are_not_written",
                              {{"bag/a", "1"}, {"bag/b", "2"}},
                              {{"bag/b", "2"}, {"bag/a", "1"}},
                              {},
                              {"bag/a", "bag/b"}},
                    SaveCase {"bytes_that_changed_are_written",
                              {{"bytes/a", "old"}, {"bytes/b", "same"}},
                              {{"bytes/a", "new"}, {"bytes/b", "same"}},
                              {"write bytes/a"},
                              {"bytes/a", "bytes/b"}},
                    SaveCase {"two_rows_under_one_key_are_both_kept",
                              {},
                              {{"list/a", "1"}, {"list/a", "2"}},
                              {"write list/a", "write list/a~2"},
                              {"list/a", "list/a~2"}}),
    [](const testing::TestParamInfo<SaveCase> &info) { return std::string(info.param.name); });

TEST(StateFile, aWriteThatFailsLeavesTheFileAsItWasAndIsTriedAgain)
{
    StateFile::Opened opened = StateFile::open(statePath());
    ASSERT_TRUE(opened.file);
    WrittenRows written;
    KeptChanges first = written.compare(rowsOf({{"list/a", "1"}}));
    ASSERT_FALSE(opened.file->write({{QStringLiteral("area"), first}}));
    written.settle(true);

    // A second process writing the same file holds its write lock: this write cannot happen.
    QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "other");
    other.setDatabaseName(statePath());
    ASSERT_TRUE(other.open());
    QSqlQuery hold(other);
    // BEGIN IMMEDIATE takes SQLite's write lock at once, and SQLite lets one connection write at a
    // time. A plain BEGIN would take no lock before its first statement, so the write below would
    // go through and the test would prove nothing.
    ASSERT_TRUE(hold.exec("BEGIN IMMEDIATE"));
    KeptChanges second = written.compare(rowsOf({{"list/a", "1"}, {"list/b", "2"}}));
    // Here a value is what the test wants: the write has to report that it failed.
    EXPECT_TRUE(opened.file->write({{QStringLiteral("area"), second}}));
    // Tells the WrittenRows that the save did not happen, so its baseline stays at the last
    // settled one, which holds list/a and not list/b.
    written.settle(false);
    ASSERT_TRUE(hold.exec("ROLLBACK"));
    hold.finish();
    other.close();
    // Qt wants no handle left on a connection when removeDatabase takes it away, so the local one
    // is replaced by an empty one first.
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase("other");

    // The same rows are compared as before the failure. list/a was settled by the first save and
    // is not listed again; list/b is still owed to the file.
    KeptChanges again = written.compare(rowsOf({{"list/a", "1"}, {"list/b", "2"}}));
    EXPECT_EQ(described(again), QStringList({"write list/b"}))
        << "what was not written is written at the next save";
    // The statements whose run failed run again.
    EXPECT_EQ(opened.file->write({{QStringLiteral("area"), again}}), std::nullopt);
    written.settle(true);
    // This save drops list/a, so the one StateFile has to manage a write and then a removal after
    // its failed attempt. The reopened file should hold list/b alone.
    EXPECT_EQ(
        opened.file->write({{QStringLiteral("area"), written.compare(rowsOf({{"list/b", "2"}}))}}),
        std::nullopt);
    written.settle(true);
    opened.file.reset();
    StateFile::Opened reopened = StateFile::open(statePath());
    ASSERT_TRUE(reopened.file);
    const KeptRows kept = reopened.file->takeRows(QStringLiteral("area"));
    QStringList keys;
    for (const KeptRows::Row &row : kept.rows())
        keys.append(row.key.join(u'/'));
    EXPECT_EQ(keys, QStringList({"list/b"}));
}

TEST(StateFile, startingAfreshDiscardsWhatTheFileHeld)
{
    StateFile::Opened opened = StateFile::open(statePath());
    ASSERT_TRUE(opened.file);
    // isNew tells a file made by this opening from one that was found. It is true for the first
    // opening, false for the second, and true again for the third, which asks for a fresh start.
    EXPECT_TRUE(opened.file->isNew());
    WrittenRows written;
    ASSERT_FALSE(opened.file->write({{"area", written.compare(rowsOf({{"list/a", "1"}}))}}));
    opened.file.reset();

    StateFile::Opened reopened = StateFile::open(statePath());
    ASSERT_TRUE(reopened.file);
    EXPECT_FALSE(reopened.file->isNew());
    reopened.file.reset();
    // The second argument asks for the fresh start. The old rows are gone as soon as the file is
    // open, before anything is saved; an opening without the argument keeps them.
    StateFile::Opened afresh = StateFile::open(statePath(), true);
    ASSERT_TRUE(afresh.file);
    EXPECT_TRUE(afresh.file->isNew());
    EXPECT_TRUE(afresh.file->takeRows("area").isEmpty());
}

TEST(StateFile, isHeldByOneStandInAtATimeAndOnlyItsOwnerMayReadIt)
{
    StateFile::Opened first = StateFile::open(statePath());
    ASSERT_TRUE(first.file);
    // `first` is still alive here, and that alone keeps the file held. Both openings come from
    // this one process, so the hold has to work within a process too, and the refusal names the
    // holder by a process number that is the test's own.
    const StateFile::Opened second = StateFile::open(statePath());
    EXPECT_FALSE(second.file);
    EXPECT_TRUE(second.inUse);
    EXPECT_TRUE(second.refusal.contains(QStringLiteral("in use")));
    EXPECT_TRUE(second.refusal.contains(QString::number(getpid())));
    // Masked down to the read bits of the group and of others, a result of 0 says that neither may
    // read the file.
    EXPECT_EQ(QFile::permissions(statePath()) & (QFile::ReadGroup | QFile::ReadOther), 0);
    // The folder also has to deny others the execute bit, which on a folder means passing through
    // it to a file whose name is known.
    EXPECT_EQ(QFile::permissions(QFileInfo(statePath()).absolutePath())
                  & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther),
              0);
    // Letting go of the file is enough to free it; nothing has to be cleaned up in between. The
    // opening on the next line is a temporary and frees the file again when its statement ends.
    first.file.reset();
    EXPECT_TRUE(StateFile::open(statePath()).file) << "free once its stand-in has gone";
}

// Two names of one file: how the first stand-in names it, how the second does, both made by
// `make` in the test's folder.
struct SameFileCase
{
    const char *name;
    // Runs before either name is opened. It gets the folder because link targets may be absolute,
    // built from it, or relative to it.
    std::function<void(const QDir &folder)> make;
    // Both names are relative to the test's folder. The file is held under `first` while `second`
    // is tried.
    const char *first;
    const char *second;
};

class StateFileNamedTwice : public testing::TestWithParam<SameFileCase>
{
};

// A second stand-in on another name of the file would run beside the first, and the one that
// saves last would keep its rows only: the file is held whatever names it.
TEST_P(StateFileNamedTwice, isHeldByTheFirstStandInWhateverTheSecondCallsIt)
{
    const QDir folder(TestSupport::testHome());
    // Made before the case runs, so that a link set up ahead of its file still points into a
    // folder that exists.
    ASSERT_TRUE(folder.mkpath("cloud"));
    GetParam().make(folder);
    StateFile::Opened first = StateFile::open(folder.filePath(GetParam().first));
    ASSERT_TRUE(first.file) << first.refusal.toStdString();
    WrittenRows written;
    // This row is the witness for the last check: if the second name led to another file, that
    // file would open without it.
    ASSERT_FALSE(first.file->write({{"area", written.compare(rowsOf({{"list/a", "kept"}}))}}));

    const StateFile::Opened second = StateFile::open(folder.filePath(GetParam().second));
    EXPECT_FALSE(second.file);
    EXPECT_TRUE(second.inUse) << second.refusal.toStdString();
    EXPECT_TRUE(second.refusal.contains(QString::number(getpid())));

    // Once the first name lets go, the second has to open and show the row written through the
    // first. That proves the earlier refusal was about one shared file and not about a path that
    // could not be opened.
    first.file.reset();
    StateFile::Opened again = StateFile::open(folder.filePath(GetParam().second));
    ASSERT_TRUE(again.file) << again.refusal.toStdString();
    const QList<KeptRows::Row> rows = again.file->takeRows("area").rows();
    ASSERT_EQ(rows.size(), 1) << "both names reach the one file";
    EXPECT_EQ(rows.first().object.value("v").toString(), "kept");
}

// The target goes into the link as given. The system resolves a relative one, such as
// cloud/state.sqlite, from the folder that holds the link and not from the working directory. The
// target need not exist yet, which the last case of the table relies on.
void link(const QDir &folder, const QString &target, const QString &name)
{
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(),
                        QFile::encodeName(folder.filePath(name)).constData()),
              0);
}

// Opening creates the file, and the local Opened lets go of it on return, so the case is left with
// an existing file that nobody holds.
void makeFile(const QDir &folder, const QString &name)
{
    StateFile::Opened made = StateFile::open(folder.filePath(name));
    ASSERT_TRUE(made.file) << made.refusal.toStdString();
}

// Comparing the two paths as text would miss every case here. Some names lead to the file through
// links, one through "..", and the hard link is an equal second name that no resolving of links
// can trace back.
INSTANTIATE_TEST_SUITE_P(
    Table, StateFileNamedTwice,
    testing::Values(
        SameFileCase {"a_link_to_the_file",
                      [](const QDir &folder) {
                          makeFile(folder, "cloud/state.sqlite");
                          link(folder, folder.filePath("cloud/state.sqlite"), "link.sqlite");
                      },
                      "cloud/state.sqlite", "link.sqlite"},
        SameFileCase {"the_file_after_its_link",
                      [](const QDir &folder) {
                          // The same layout as the case before, opened the other way round: a hold
                          // taken through the link has to stop the plain name as well.
                          makeFile(folder, "cloud/state.sqlite");
                          link(folder, folder.filePath("cloud/state.sqlite"), "link.sqlite");
                      },
                      "link.sqlite", "cloud/state.sqlite"},
        SameFileCase {"a_relative_link",
                      [](const QDir &folder) {
                          makeFile(folder, "cloud/state.sqlite");
                          // With no leading slash the target is read from the folder of
                          // link.sqlite, so the link works wherever the test's folder lies.
                          link(folder, "cloud/state.sqlite", "link.sqlite");
                      },
                      "cloud/state.sqlite", "link.sqlite"},
        SameFileCase {"a_link_to_a_link",
                      [](const QDir &folder) {
                          makeFile(folder, "cloud/state.sqlite");
                          link(folder, folder.filePath("cloud/state.sqlite"), "one.sqlite");
                          // two.sqlite leads to one.sqlite, and that leads to the file. Following
                          // a single step would end at another link and miss the match.
                          link(folder, folder.filePath("one.sqlite"), "two.sqlite");
                      },
                      "cloud/state.sqlite", "two.sqlite"},
        SameFileCase {"a_linked_folder",
                      [](const QDir &folder) {
                          makeFile(folder, "cloud/state.sqlite");
                          // Here the folder is the link and state.sqlite is an ordinary name
                          // inside it, so asking whether the file itself is a link finds nothing.
                          link(folder, folder.filePath("cloud"), "elsewhere");
                      },
                      "cloud/state.sqlite", "elsewhere/state.sqlite"},
        SameFileCase {"a_path_through_its_parent",
                      [](const QDir &folder) { ASSERT_TRUE(folder.mkpath("cloud/inner")); },
                      "cloud/state.sqlite", "cloud/inner/../state.sqlite"},
        SameFileCase {
            "a_hard_link",
            [](const QDir &folder) {
                // A hard link needs a file that exists, since it adds a second directory entry for
                // the same inode. Neither entry is a link to follow, so only the identity of the
                // file can match the two.
                makeFile(folder, "cloud/state.sqlite");
                ASSERT_EQ(
                    ::link(QFile::encodeName(folder.filePath("cloud/state.sqlite")).constData(),
                           QFile::encodeName(folder.filePath("other.sqlite")).constData()),
                    0);
            },
            "cloud/state.sqlite", "other.sqlite"},
        SameFileCase {"a_link_made_before_the_file",
                      [](const QDir &folder) {
                          // Nothing exists yet at the target. The first opening goes through the
                          // dangling link and creates the file where the link points, which is the
                          // path the second opening uses.
                          link(folder, folder.filePath("cloud/state.sqlite"), "link.sqlite");
                      },
                      "link.sqlite", "cloud/state.sqlite"}),
    [](const testing::TestParamInfo<SameFileCase> &info) { return std::string(info.param.name); });

// A database made as a test wants it: `statements` run on a new file.
void makeDatabase(const QString &path, const QStringList &statements)
{
    {
        // The inner block ends the life of the handle and its queries before removeDatabase runs;
        // Qt complains about a connection removed while it is in use. The same pattern is used by
        // fileRows.
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "made");
        database.setDatabaseName(path);
        ASSERT_TRUE(database.open());
        for (const QString &statement : statements) {
            QSqlQuery query(database);
            ASSERT_TRUE(query.exec(statement)) << statement.toStdString();
        }
        database.close();
    }
    QSqlDatabase::removeDatabase("made");
}

struct RefusalCase
{
    const char *name;
    std::function<void(const QString &path)> make;
    // A part of the refusal that has to appear, not the whole text, so the words around it may
    // change without touching the table.
    const char *because;
};

class StateFileRefusal : public testing::TestWithParam<RefusalCase>
{
};

TEST_P(StateFileRefusal, saysWhyAndLeavesTheFileAsItWas)
{
    // The cases write their file directly and not through StateFile, so the folder has to be there
    // already.
    QDir().mkpath(QFileInfo(statePath()).absolutePath());
    GetParam().make(statePath());
    const QByteArray before = fileBytes(statePath());
    // Guards the comparison at the end: fileBytes gives an empty array for a file it cannot read,
    // and two empty arrays would pass as unchanged.
    ASSERT_FALSE(before.isEmpty());

    const StateFile::Opened opened = StateFile::open(statePath());
    EXPECT_FALSE(opened.file);
    // A file refused for what it holds must not be reported as held by someone else, since waiting
    // for its release would not help.
    EXPECT_FALSE(opened.inUse);
    EXPECT_TRUE(opened.refusal.contains(QLatin1String(GetParam().because)))
        << opened.refusal.toStdString();
    // Equal bytes also rule out changes that no query would show, such as a new version number or
    // a page written anew.
    EXPECT_EQ(fileBytes(statePath()), before);
    // SQLite keeps a "-wal" file beside a database in write-ahead mode. None may be left behind by
    // an opening that was refused.
    EXPECT_FALSE(QFile::exists(statePath() + "-wal"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, StateFileRefusal,
    testing::Values(
        RefusalCase {"newer_format",
                     [](const QString &path) {
                         // The format number lies in user_version, and 7 is above the 5 this
                         // program reads. The table has an unfamiliar shape as well, so the
                         // version has to be judged before the columns: the other way round, the
                         // answer would be "damaged".
                         makeDatabase(path,
                                      {"PRAGMA application_id=1414289219", "PRAGMA user_version=7",
                                       "CREATE TABLE kept (area TEXT, later TEXT)"});
                     },
                     "newer tallowin-local-cloud (state format 7; this one reads format 5)"},
        RefusalCase {"another_programs_database",
                     [](const QString &path) {
                         // No application_id is set, so it stays at SQLite's default of 0. The
                         // database is sound but belongs to something else, and the refusal has to
                         // say that instead of calling it damaged.
                         makeDatabase(path,
                                      {"CREATE TABLE notes (text TEXT)",
                                       "INSERT INTO notes VALUES ('mine')"});
                     },
                     "an SQLite database of another program"},
        RefusalCase {"not_a_database",
                     [](const QString &path) {
                         // SQLite does not look at a file's content until the first statement, so
                         // an opening that succeeds is no proof of a database. The QFile closes as
                         // the lambda ends, and the text is on disk before the test reads it.
                         QFile file(path);
                         ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                         file.write("workspace: mine\nagents: Ana, Bo\n");
                     },
                     "not an SQLite database"},
        RefusalCase {"a_row_that_cannot_be_read",
                     [](const QString &path) {
                         // Everything is in order except the last value, whose JSON breaks off
                         // after "name". One such row refuses the whole file, and the text gives
                         // its key and area so that it can be found.
                         makeDatabase(
                             path,
                             {"PRAGMA application_id=1414289219", "PRAGMA user_version=1",
                              "CREATE TABLE kept (area TEXT NOT NULL, key TEXT NOT NULL, "
                              "position INTEGER NOT NULL, form INTEGER NOT NULL, value BLOB NOT "
                              "NULL, PRIMARY KEY (area, key)) WITHOUT ROWID",
                              "INSERT INTO kept VALUES ('core', 'workspace/ws_1', 1, 0, "
                              "'{\"id\": \"ws_1\", \"name\": ')"});
                     },
                     "damaged: the row workspace/ws_1 of core cannot be read"},
        // A row an older file moves to a table of its own.
        RefusalCase {"a_memory_row_that_cannot_be_read",
                     [](const QString &path) {
                         // In format 4 the memory's rows still lie in `kept` and are moved while
                         // the file is being opened. The broken row has to stop that move, and the
                         // comparison of bytes shows that no half of it stays in the file.
                         makeDatabase(
                             path,
                             {"PRAGMA application_id=1414289219", "PRAGMA user_version=4",
                              "CREATE TABLE kept (area TEXT NOT NULL, key TEXT NOT NULL, "
                              "position INTEGER NOT NULL, form INTEGER NOT NULL, value BLOB NOT "
                              "NULL, PRIMARY KEY (area, key)) WITHOUT ROWID",
                              "INSERT INTO kept VALUES ('memory', 'object/ws_1/obj_1', 1, 0, "
                              "'{\"id\": \"obj_1\", ')"});
                     },
                     "damaged: the row object/ws_1/obj_1 of memory cannot be read"},
        RefusalCase {"an_event_row_that_is_no_object",
                     [](const QString &path) {
                         // "[1]" parses without an error but is an array, so checking for parse
                         // errors alone would let it through. The row has to be an object.
                         makeDatabase(
                             path,
                             {"PRAGMA application_id=1414289219", "PRAGMA user_version=3",
                              "CREATE TABLE kept (area TEXT NOT NULL, key TEXT NOT NULL, "
                              "position INTEGER NOT NULL, form INTEGER NOT NULL, value BLOB NOT "
                              "NULL, PRIMARY KEY (area, key)) WITHOUT ROWID",
                              "INSERT INTO kept VALUES ('events', 'event/ws_1/1', 1, 0, '[1]')"});
                     },
                     "damaged: the row event/ws_1/1 of events cannot be read"},
        RefusalCase {"a_table_of_another_shape",
                     [](const QString &path) {
                         // The id and the version are right, but the table lacks the columns key,
                         // position and form. There is no row to name, so only the word "damaged"
                         // is expected.
                         makeDatabase(path,
                                      {"PRAGMA application_id=1414289219", "PRAGMA user_version=1",
                                       "CREATE TABLE kept (area TEXT, value BLOB)"});
                     },
                     "damaged"}),
    [](const testing::TestParamInfo<RefusalCase> &info) { return std::string(info.param.name); });

// The rows of an area, as "key value" lines in the file's order, after its version.
std::string fileRows(const QString &path, const QString &area)
{
    QStringList rows;
    {
        // A connection of its own, beside StateFile, so the file can be read even while a
        // StateFile holds it. The tests of older files use this to look at the rows before
        // anything is saved.
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "read");
        database.setDatabaseName(path);
        EXPECT_TRUE(database.open());
        QSqlQuery version(database);
        EXPECT_TRUE(version.exec("PRAGMA user_version") && version.next());
        rows.append("version " + version.value(0).toString());
        QSqlQuery query(database);
        EXPECT_TRUE(query.exec("SELECT key, value FROM kept WHERE area = '" + area
                               + "' ORDER BY position"));
        while (query.next())
            rows.append(query.value(0).toString() + " " + query.value(1).toString());
        // The memory's objects and revisions are tables of their own.
        if (area == QLatin1String("memory")) {
            // The keys are put together again in the form the changes use, such as
            // object/ws_1/obj_1 or revision/obj_1/2, so one list of lines can describe both the
            // general table and these two.
            for (const char *statement :
                 {"SELECT 'object/' || workspace || '/' || id, value FROM memory_objects ORDER BY "
                  "place",
                  "SELECT 'revision/' || object || '/' || number, value FROM memory_revisions "
                  "ORDER BY object, number"}) {
                QSqlQuery table(database);
                if (!table.exec(QLatin1String(statement)))
                    continue; // a file not yet moved to them
                while (table.next())
                    rows.append(table.value(0).toString() + " " + table.value(1).toString());
            }
        }
        database.close();
    }
    QSqlDatabase::removeDatabase("read");
    return rows.join(u'\n').toStdString();
}

TEST(MemoryKeeping, aChangedObjectAmongManyWritesItsRowAndItsNewRevisionAlone)
{
    TallowinKit::SystemClock clock;
    LocalCloud::CloudState state(clock);
    LocalCloud::MemoryObjects memory;
    // Keeping starts while the memory is still empty, so each object made below counts as unsaved.
    memory.startKeeping();
    // A thousand objects with one revision each make 2000 changes. With that many rows, a save
    // that wrote everything again would stand out against the two lines expected next.
    for (int n = 0; n < 1000; ++n)
        memory.create(state, "ws_1", "note", QStringLiteral("Note %1").arg(n), QJsonObject());
    EXPECT_EQ(memory.unsavedChanges().changes().size(), 2000) << "each object and its revision";
    memory.changesSaved();
    const QString id = memory.listed("ws_1").at(500).value("id").toString();

    // touch adds a revision, so the object's row and revision 2 are written. Revision 1 was saved
    // before and is left alone.
    memory.touch(state, *memory.find("ws_1", id));
    EXPECT_EQ(described(memory.unsavedChanges()),
              QStringList({"write object/ws_1/" + id, "write revision/" + id + "/2"}));
    memory.changesSaved();

    // A route that reads an object, and one that changes it as it is.
    ASSERT_TRUE(memory.find("ws_1", id));
    // find hands out a pointer that can be written through, so handing it out must not count as a
    // change in itself.
    EXPECT_TRUE(memory.unsavedChanges().isEmpty()) << "read, not changed";
    // Writes straight through the pointer, with no further call to tell the memory. The change
    // still has to be noticed, and it costs the object's row alone, with no new revision.
    memory.find("ws_1", id)->insert("title", "Renamed");
    EXPECT_EQ(described(memory.unsavedChanges()), QStringList({"write object/ws_1/" + id}));
    memory.changesSaved();

    ASSERT_TRUE(memory.remove("ws_1", id));
    // Removing the object takes both of its revisions along. The lines are sorted because the
    // order of the removals is not what is tested.
    QStringList removed = described(memory.unsavedChanges());
    removed.sort();
    EXPECT_EQ(removed,
              QStringList({"remove object/ws_1/" + id, "remove revision/" + id + "/1",
                           "remove revision/" + id + "/2"}));
}

TEST(StateFile, anOlderFileIsWrittenInTheNewLayoutOnceAndKeepsEveryRevision)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(statePath()).absolutePath()));
    // In format 1 all revisions of an object sit inside a single history row. The layout expected
    // below has a row for each revision instead, numbered by its revision_number.
    makeDatabase(
        statePath(),
        {"PRAGMA application_id=1414289219", "PRAGMA user_version=1",
         "CREATE TABLE kept (area TEXT NOT NULL, key TEXT NOT NULL, position INTEGER NOT NULL, "
         "form INTEGER NOT NULL, value BLOB NOT NULL, PRIMARY KEY (area, key)) WITHOUT ROWID",
         "INSERT INTO kept VALUES ('memory', 'object/ws_1/obj_1', 1, 0, "
         "'{\"id\":\"obj_1\",\"workspace_id\":\"ws_1\",\"type\":\"note\"}')",
         "INSERT INTO kept VALUES ('memory', 'history/obj_1', 2, 0, "
         "'{\"revisions\":[{\"id\":\"rev_a\",\"revision_number\":1},"
         "{\"id\":\"rev_b\",\"revision_number\":2}],\"provenance\":[{\"source\":\"t\"}]}')",
         "INSERT INTO kept VALUES ('memory', 'object/ws_1/obj_2', 3, 0, "
         "'{\"id\":\"obj_2\",\"workspace_id\":\"ws_1\",\"type\":\"note\"}')",
         "INSERT INTO kept VALUES ('memory', 'history/obj_2', 4, 0, "
         "'{\"revisions\":[{\"id\":\"rev_c\",\"revision_number\":1}]}')"});
    // obj_1 has provenance besides its revisions, so its history row stays with that part alone.
    // The history of obj_2 held nothing but a revision, so no such row is left. The lines follow
    // the order of fileRows: the general table first, then objects, then revisions.
    const std::string migrated
        = QStringList {"version " + QString::number(StateFile::formatVersion),
                       R"(history/obj_1 {"provenance":[{"source":"t"}]})",
                       R"(object/ws_1/obj_1 {"id":"obj_1","workspace_id":"ws_1","type":"note"})",
                       R"(object/ws_1/obj_2 {"id":"obj_2","workspace_id":"ws_1","type":"note"})",
                       R"(revision/obj_1/1 {"id":"rev_a","revision_number":1})",
                       R"(revision/obj_1/2 {"id":"rev_b","revision_number":2})",
                       R"(revision/obj_2/1 {"id":"rev_c","revision_number":1})"}
              .join(u'\n')
              .toStdString();
    TallowinKit::SystemClock clock;
    // The first run opens the old file and moves it, the second opens what the first left. Both
    // compare with the same text, so moving or numbering the rows a second time would show.
    for (int run = 0; run < 2; ++run) {
        LocalCloud::CloudState state(clock);
        StateFile::Opened opened = StateFile::open(statePath());
        ASSERT_TRUE(opened.file) << opened.refusal.toStdString();
        EXPECT_EQ(fileRows(statePath(), "memory"), migrated) << "before anything is written";
        // The state takes over the StateFile and is destroyed at the end of the run, which lets go
        // of the file; the next run could not open it otherwise.
        state.keepIn(std::move(opened.file));
        auto &memory = state.area<LocalCloud::MemoryObjects>();
        ASSERT_EQ(memory.listed("ws_1").size(), 2);
        const QJsonObject detail = memory.detail(memory.listed("ws_1").first());
        QStringList revisions;
        for (const QJsonValue &revision : detail.value("revisions").toArray())
            revisions.append(revision["id"].toString());
        EXPECT_EQ(revisions, QStringList({"rev_a", "rev_b"}));
        EXPECT_EQ(detail.value("provenance_history").toArray().size(), 1);
        EXPECT_FALSE(state.saveChanges());
    }
    EXPECT_EQ(fileRows(statePath(), "memory"), migrated) << "nothing was written again";
}

// A file of the layout before this one, as that build writes the sources' activity: a row per
// provider holding all its writes, which a write wrote whole. Each write becomes a row of its
// own, in the order they were written, and the activity answers as it did.
TEST(StateFile, anOlderFilesSourceActivityBecomesARowPerWriteOnce)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(statePath()).absolutePath()));
    makeDatabase(
        statePath(),
        {"PRAGMA application_id=1414289219", "PRAGMA user_version=2",
         "CREATE TABLE kept (area TEXT NOT NULL, key TEXT NOT NULL, position INTEGER NOT NULL, "
         "form INTEGER NOT NULL, value BLOB NOT NULL, PRIMARY KEY (area, key)) WITHOUT ROWID",
         "INSERT INTO kept VALUES ('source-activity', 'writes/ws_1/claude-mcp', 1, 0, "
         "'{\"at\":[1798746307276,1798746307285],\"provider\":\"claude-mcp\"}')",
         "INSERT INTO kept VALUES ('source-activity', 'writes/ws_1/import', 2, 0, "
         "'{\"at\":[1798746307294],\"provider\":\"import\"}')"});
    // The number at the end of a key counts within its provider: claude-mcp has two times and gets
    // rows 1 and 2, import has one and gets row 1. The provider's name moves out of the value,
    // since the key already holds it.
    const std::string migrated
        = QStringList {"version " + QString::number(StateFile::formatVersion),
                       R"(write/ws_1/claude-mcp/1 {"at":1798746307276})",
                       R"(write/ws_1/claude-mcp/2 {"at":1798746307285})",
                       R"(write/ws_1/import/1 {"at":1798746307294})"}
              .join(u'\n')
              .toStdString();
    TallowinKit::SystemClock clock;
    for (int run = 0; run < 2; ++run) {
        LocalCloud::CloudState state(clock);
        StateFile::Opened opened = StateFile::open(statePath());
        ASSERT_TRUE(opened.file) << opened.refusal.toStdString();
        EXPECT_EQ(fileRows(statePath(), "source-activity"), migrated)
            << "before anything is written";
        state.keepIn(std::move(opened.file));
        // The answer is worked out from the moved rows. claude-mcp counts 2 writes, and the later
        // one, 1798746307285 ms after the epoch, is 19:45:07.285 UTC on 31 December 2026.
        const QJsonArray rows = state.area<LocalCloud::SourceActivity>().rows(state, "ws_1");
        ASSERT_EQ(rows.size(), 2);
        EXPECT_EQ(rows[0]["provider"].toString(), "claude-mcp");
        EXPECT_EQ(rows[0]["items_count_total"].toInteger(), 2);
        EXPECT_EQ(rows[0]["last_write_at"].toString(), "2026-12-31T19:45:07.285Z");
        EXPECT_EQ(rows[1]["provider"].toString(), "import");
        EXPECT_EQ(rows[1]["items_count_total"].toInteger(), 1);
        EXPECT_FALSE(state.saveChanges());
    }
    EXPECT_EQ(fileRows(statePath(), "source-activity"), migrated) << "nothing was written again";
}

} // namespace

} // namespace state_file_test

/*
 * Exercises SnapshotFile, which keeps a JSON object holding a schema version and a payload under a
 * named key. The read tests put raw bytes, or something other than a plain file, at a path and
 * look at which entry ids come back. The write tests check the round trip, the file mode, and that
 * a failed write leaves the earlier contents alone. Each test works in a temporary folder of its
 * own that is deleted when the test ends.
 */
#include "foundation/snapshot_file.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <csignal>

#include <gtest/gtest.h>

#include <sys/stat.h>

// The file's own namespace: test programs compile several files as one unit.
namespace snapshot_file_test {

namespace {

struct Entry
{
    QString id;
    int count = 0;
};

// Returning nullopt drops this one entry, not the whole file. toObject() gives an empty object for
// a value of another type, so "junk" and null fail the id check just as an entry without an id
// does.
std::optional<Entry> decodeEntry(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    if (!object.value(QStringLiteral("id")).isString()
        || !object.value(QStringLiteral("count")).isDouble())
        return std::nullopt;
    return Entry {object.value(QStringLiteral("id")).toString(),
                  object.value(QStringLiteral("count")).toInt()};
}

// An empty list stands for a missing file, an unreadable one and one with no usable entries alike;
// tests that must tell a refusal apart call readRegularFile as well.
QStringList readIds(const QString &path)
{
    QStringList ids;
    for (const Entry &entry :
         SnapshotFile::readEntries<Entry>(path, QStringLiteral("entries"), decodeEntry))
        ids.append(entry.id);
    return ids;
}

// A failed ASSERT leaves only this helper, and the calling test goes on. The bytes reach the disk
// when file is destroyed at the end, so callers can read the path straight away.
void writeRaw(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

struct ReadCase
{
    const char *name;
    QByteArray contents; // empty: no file at all
    QStringList ids;
};

class SnapshotReadTest : public testing::TestWithParam<ReadCase>
{
};

TEST_P(SnapshotReadTest, ReadsLeniently)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("state.json"));
    if (!GetParam().contents.isEmpty())
        writeRaw(path, GetParam().contents);
    EXPECT_EQ(readIds(path), GetParam().ids);
}

// In PartiallyCorrupt the number 7 is no string id and "junk" and null are no objects, so a and c
// remain, in order. In ObjectPayload the members' values are taken as the entries: x gives b,
// while y has no count and is dropped.
INSTANTIATE_TEST_SUITE_P(
    Files, SnapshotReadTest,
    testing::Values(
        ReadCase {"Missing", "", {}},
        ReadCase {"Corrupt", "{\"schemaVersion\":1,\"entries\":[{\"id\"", {}},
        ReadCase {"NotAnObject", "[1,2,3]", {}},
        ReadCase {"NoPayload", "{\"schemaVersion\":1}", {}},
        ReadCase {"Valid",
                  R"({"schemaVersion":1,"entries":[{"id":"a","count":1},{"id":"b","count":2}]})",
                  {"a", "b"}},
        ReadCase {
            "PartiallyCorrupt",
            R"({"schemaVersion":1,"entries":[{"id":"a","count":1},{"id":7},"junk",null,{"id":"c","count":3}]})",
            {"a", "c"}},
        ReadCase {"ObjectPayload",
                  R"({"schemaVersion":2,"entries":{"x":{"id":"b","count":1},"y":{"id":"a"}}})",
                  {"b"}}),
    [](const auto &info) { return std::string(info.param.name); });

// What stands at a state file's path may be no file at all: each reads as missing, at once.
TEST(SnapshotReadTest, OnlyARegularFileOfBoundedSizeIsRead)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("fifo.json"));
    // Opening a fifo for reading normally blocks until a writer comes, and none does here, so a
    // reader that just opened the path would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(readIds(fifo), QStringList());
    EXPECT_FALSE(SnapshotFile::readRegularFile(fifo));

    const QString endless = dir.filePath(QStringLiteral("endless.json"));
    // /dev/zero never reaches an end, so reading it whole would not finish. It is reached through
    // a link, so what the link points at has to be judged.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), endless));
    EXPECT_EQ(readIds(endless), QStringList());

    const QString big = dir.filePath(QStringLiteral("big.json"));
    // One byte over the first limit and exactly at the second: the limit itself is still allowed.
    writeRaw(big, QByteArray(1025, ' '));
    EXPECT_FALSE(SnapshotFile::readRegularFile(big, 1024));
    EXPECT_EQ(SnapshotFile::readRegularFile(big, 1025), QByteArray(1025, ' '));

    const QString linked = dir.filePath(QStringLiteral("linked.json"));
    writeRaw(dir.filePath(QStringLiteral("real.json")),
             R"({"schemaVersion":1,"entries":[{"id":"a","count":1}]})");
    // A link is no reason to refuse: one that leads to a regular file is read like the file.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("real.json")), linked));
    EXPECT_EQ(readIds(linked), QStringList {"a"});
}

TEST(SnapshotWriteTest, WritesWholeFileWithVersionAndRoundTrips)
{
    QTemporaryDir dir;
    // Neither nested nor folder exists yet, so the write has to make both.
    const QString path = dir.filePath(QStringLiteral("nested/folder/state.json"));
    const QJsonArray payload {
        QJsonObject {{QStringLiteral("id"), QStringLiteral("a")}, {QStringLiteral("count"), 1}}};
    ASSERT_TRUE(SnapshotFile::write(path, 3, QStringLiteral("entries"), payload));
    const auto contents = SnapshotFile::read(path, QStringLiteral("entries"));
    ASSERT_TRUE(contents);
    EXPECT_EQ(contents->schemaVersion, 3);
    EXPECT_EQ(contents->payload, QJsonValue(payload));
    EXPECT_EQ(readIds(path), QStringList {QStringLiteral("a")});

    // Rewriting replaces the file and leaves no temporary files beside it.
    ASSERT_TRUE(SnapshotFile::write(path, 3, QStringLiteral("entries"), QJsonArray {}));
    EXPECT_TRUE(readIds(path).isEmpty());
    EXPECT_EQ(QFileInfo(path).dir().entryList(QDir::Files),
              QStringList {QStringLiteral("state.json")});
}

TEST(SnapshotWriteTest, OwnerOnlyFilesAreCreatedAndRewrittenAs0600)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("private.json"));
    ASSERT_TRUE(SnapshotFile::write(path, 1, QStringLiteral("entries"), QJsonArray {},
                                    SnapshotFile::Privacy::OwnerOnly));
    const auto mode = [&path] {
        // Zero-filled, so if stat fails the mode reads as 0 and the comparison with 0600 fails
        // instead of using stray memory.
        struct stat info
        {
        };
        ::stat(QFile::encodeName(path).constData(), &info);
        // st_mode also carries the file type; the mask leaves the nine permission bits.
        return info.st_mode & 0777;
    };
    EXPECT_EQ(mode(), 0600u);
    const auto ownerRW = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // A file left readable by others is tightened on the next write.
    QFile::setPermissions(path, ownerRW | QFileDevice::ReadOther | QFileDevice::ReadGroup);
    ASSERT_TRUE(SnapshotFile::write(path, 1, QStringLiteral("entries"), QJsonArray {},
                                    SnapshotFile::Privacy::OwnerOnly));
    EXPECT_EQ(mode(), 0600u);
}

TEST(SnapshotWriteTest, AWriteThatCannotMakeItsFolderFails)
{
    QTemporaryDir dir;
    const QString blocker = dir.filePath(QStringLiteral("blocker"));
    // A regular file in a folder's place stops every user, root included, which removed
    // permissions would not.
    writeRaw(blocker, "a file where a folder should be");
    EXPECT_FALSE(SnapshotFile::write(blocker + QStringLiteral("/state.json"), 1,
                                     QStringLiteral("entries"), QJsonArray {}));
}

TEST(SnapshotWriteTest, AFailedWriteLeavesThePreviousFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("state.json"));
    ASSERT_TRUE(
        SnapshotFile::write(path, 1, QStringLiteral("entries"),
                            QJsonArray {QJsonObject {{QStringLiteral("id"), QStringLiteral("kept")},
                                                     {QStringLiteral("count"), 1}}}));
    // A file-size limit binds every user, root included: the new file cannot be written whole.
    QJsonArray larger;
    // Each entry takes at least 16 bytes as JSON, so 64 of them pass 1024 bytes, well over the
    // limit set below. They have no count, so had they replaced the file, readIds would return
    // nothing.
    for (int i = 0; i < 64; ++i)
        larger.append(QJsonObject {{QStringLiteral("id"), QStringLiteral("entry-%1").arg(i)}});
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit tight = old;
    // Only the soft limit is lowered. Lowering the hard one could not be undone without
    // privileges.
    tight.rlim_cur = 256;
    // By default SIGXFSZ kills the process. Ignored, it lets the write fail with an error instead,
    // so this has to come before the limit is set.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    const bool written = SnapshotFile::write(path, 1, QStringLiteral("entries"), larger);
    // The limit holds for the whole process, so it is lifted before any expectation runs: a
    // failure message going to a log file could hit it too.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(written);
    EXPECT_EQ(readIds(path), QStringList {QStringLiteral("kept")});
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList {QStringLiteral("state.json")})
        << "no temporary file is left behind";
}

} // namespace

} // namespace snapshot_file_test

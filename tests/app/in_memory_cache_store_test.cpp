// The read cache over a real file in a temporary folder.
#include "app/status/in_memory_cache_store.h"
#include "manual_clock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

// The file's own namespace: test programs compile several files as one unit.
namespace in_memory_cache_store_test {

namespace {

// A file that can't be opened reads as empty. The tests compare with "[]" or longer contents, so a
// missing file fails them.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ASSERT_TRUE needs a function that returns void, and on failure it leaves only this helper. The
// bytes are on disk when it returns, as the file is closed on the way out.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Only the permission bits: a regular file's 0100600 becomes 0600. A failed stat gives 0, which
// matches no mode expected here.
unsigned modeOf(const QString &path)
{
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 0777;
}

// One envelope as the file holds it; "refreshedAt" 0 is 2001-01-01 UTC.
QByteArray envelopeJson(int version, const char *user, const char *key, const char *payload,
                        bool withRefreshedAt = true)
{
    // The payload goes in as Base64, so "x" is written as "eA==". The comma before "refreshedAt"
    // belongs to the optional part, so that leaving the field out still gives valid JSON.
    return QStringLiteral(
               R"({"schemaVersion":%1,"userId":"%2","workspaceId":"ws","namespace":"rooms",)"
               R"("key":"%3","payload":"%4"%5})")
        .arg(version)
        .arg(QString::fromUtf8(user), QString::fromUtf8(key),
             QString::fromLatin1(QByteArray(payload).toBase64()),
             withRefreshedAt ? QStringLiteral(R"(,"refreshedAt":0.5)") : QString())
        .toUtf8();
}

class InMemoryCacheStoreTest : public testing::Test
{
protected:
    QString path() const { return QDir(folder.path()).filePath(QStringLiteral("read-cache.json")); }

    QTemporaryDir folder;
    TestSupport::ManualClock clock;
};

TEST_F(InMemoryCacheStoreTest, ClearWithNoFileWritesAnEmptyArrayForTheOwnerOnly)
{
    // Making a store does not create the file; the first write does.
    InMemoryCacheStore store(path(), clock);
    EXPECT_FALSE(QFile::exists(path()));
    store.clear();
    EXPECT_EQ(fileBytes(path()), QByteArray("[]"));
    EXPECT_EQ(modeOf(path()), 0600u);
}

TEST_F(InMemoryCacheStoreTest, AFileOpenToOthersIsReplacedOwnerOnly)
{
    writeFile(path(), "[" + envelopeJson(1, "u1", "list", "x") + "]");
    // Set explicitly, so that the starting mode does not depend on the umask of the test run.
    ASSERT_EQ(::chmod(QFile::encodeName(path()).constData(), 0644), 0);
    InMemoryCacheStore(path(), clock).clear();
    EXPECT_EQ(fileBytes(path()), QByteArray("[]"));
    EXPECT_EQ(modeOf(path()), 0600u);
}

TEST_F(InMemoryCacheStoreTest, AnEnvelopeWithoutRefreshedAtIgnoresTheWholeFile)
{
    const QByteArray contents = "[" + envelopeJson(1, "u1", "good", "x") + ","
        + envelopeJson(1, "u1", "bad", "y", false) + "]";
    writeFile(path(), contents);
    InMemoryCacheStore store(path(), clock);
    // The good envelope comes first and is complete, but it is dropped along with the bad one: a
    // missing field makes the whole file undecodable.
    EXPECT_FALSE(store.entry("u1", "ws", "rooms", "good"));
    // Left as it was until the next save.
    EXPECT_EQ(fileBytes(path()), contents);
}

// Another version costs only that envelope, unlike a missing field, which costs the whole file.
TEST_F(InMemoryCacheStoreTest, OnlyVersionOneEnvelopesAreKept)
{
    writeFile(path(),
              "[" + envelopeJson(1, "u1", "one", "x") + "," + envelopeJson(2, "u1", "two", "y")
                  + "]");
    InMemoryCacheStore store(path(), clock);
    EXPECT_TRUE(store.entry("u1", "ws", "rooms", "one"));
    EXPECT_FALSE(store.entry("u1", "ws", "rooms", "two"));
    store.clear();
    EXPECT_FALSE(store.entry("u1", "ws", "rooms", "one"));
    EXPECT_EQ(fileBytes(path()), QByteArray("[]"));
}

// Both envelopes carry the same "refreshedAt", so it is their order in the file that decides.
TEST_F(InMemoryCacheStoreTest, TheLaterOfTwoEnvelopesWithOneKeyWins)
{
    writeFile(path(),
              "[" + envelopeJson(1, "u1", "list", "first") + ","
                  + envelopeJson(1, "u1", "list", "second") + "]");
    InMemoryCacheStore store(path(), clock);
    const std::optional<StoredEnvelope> entry = store.entry("u1", "ws", "rooms", "list");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->payload, QByteArray("second"));
}

TEST_F(InMemoryCacheStoreTest, UndecodableFilesLeaveTheCacheEmpty)
{
    // In turn: no JSON at all, an object where an array belongs, a version given as text, and a
    // payload with a character outside the Base64 alphabet. The last needs strict decoding, since
    // Qt's default skips such characters and would read "*eA==" as "x".
    for (const QByteArray &contents :
         {QByteArray("not json"), QByteArray("{}"), QByteArray(R"([{"schemaVersion":"1"}])"),
          "[" + envelopeJson(1, "u1", "list", "x").replace("\"payload\":\"", "\"payload\":\"*")
              + "]"}) {
        writeFile(path(), contents);
        InMemoryCacheStore store(path(), clock);
        EXPECT_FALSE(store.entry("u1", "ws", "rooms", "list")) << contents.constData();
    }
}

TEST(StoredEnvelopeTest, EntryKeysAreLengthPrefixedInBytes)
{
    EXPECT_EQ(StoredEnvelope::entryKey("u1", "ws", "rooms", "list"),
              QStringLiteral("2:u1|2:ws|5:rooms|4:list"));
    // Joined without lengths, both would read "a|b|c|n|k". With them the first begins "1:a|3:b|c"
    // and the second "3:a|b|1:c".
    EXPECT_NE(StoredEnvelope::entryKey("a", "b|c", "n", "k"),
              StoredEnvelope::entryKey("a|b", "c", "n", "k"));
    // One character but two bytes in UTF-8, hence the 2.
    EXPECT_EQ(StoredEnvelope::entryKey(QStringLiteral("é"), "w", "n", "k"),
              QStringLiteral("2:é|1:w|1:n|1:k"));
}

TEST_F(InMemoryCacheStoreTest, WithoutAFileTheDiskIsNeverTouched)
{
    InMemoryCacheStore store(std::nullopt, clock);
    // The payload is left empty, and the entry still counts as present.
    store.store({.userId = "u1", .workspaceId = "ws", .namespaceName = "rooms", .key = "list"});
    EXPECT_TRUE(store.entry("u1", "ws", "rooms", "list"));
    store.clear();
    EXPECT_FALSE(store.entry("u1", "ws", "rooms", "list"));
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

TEST_F(InMemoryCacheStoreTest, PayloadsAndTimesComeBackUnchanged)
{
    // Every byte value, zero and those that aren't valid UTF-8 included, so a payload handled as
    // text anywhere would come back changed.
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes.append(char(i));
    // The user and workspace hold the separators of the entry key, and the time has milliseconds,
    // which must survive being stored as seconds.
    const StoredEnvelope envelope {.userId = "u|1",
                                   .workspaceId = "w:s",
                                   .namespaceName = "rooms",
                                   .key = "list",
                                   .payload = bytes,
                                   .refreshedAt
                                   = QDateTime(QDate(2026, 12, 20), QTime(1, 2, 3, 456), Qt::UTC)};
    // This store is gone at the end of the statement and a second one does the reading, so the
    // envelope can only have come through the file.
    InMemoryCacheStore(path(), clock).store(envelope);
    EXPECT_EQ(modeOf(path()), 0600u);
    const std::optional<StoredEnvelope> loaded
        = InMemoryCacheStore(path(), clock).entry("u|1", "w:s", "rooms", "list");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, envelope);
    // Seconds since 2001-01-01 UTC, as the file keeps them.
    const std::optional<QList<StoredEnvelope>> decoded
        = InMemoryCacheStore::decode("[" + envelopeJson(1, "u1", "list", "x") + "]");
    ASSERT_TRUE(decoded);
    // The helper writes 0.5, which is 500 milliseconds after the start of 2001.
    EXPECT_EQ(decoded->front().refreshedAt,
              QDateTime(QDate(2001, 1, 1), QTime(0, 0, 0, 500), Qt::UTC));
}

} // namespace

} // namespace in_memory_cache_store_test

// Records read from the state file by id and a page at a time in id order, merged with what
// changed since the last save: the same pages as records held in memory alone.
#include "facts.h"
#include "keyed_rows.h"
#include "state_file.h"
#include "state_keeping.h"
#include "test_environment.h"

#include <QDir>
#include <QMap>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace keyed_rows_test {

using LocalCloud::Facts;
using LocalCloud::KeyedRows;
using LocalCloud::StateFile;
using LocalCloud::StateKeeping;

namespace {

QString statePath()
{
    return QDir(TestSupport::testHome()).filePath(QStringLiteral("keyed/state.sqlite"));
}

QStringList idsOf(const QList<KeyedRows::Record> &records)
{
    QStringList ids;
    for (const KeyedRows::Record &record : records) {
        ids.append(record.id);
        EXPECT_EQ(record.value.value("v").toString(), record.id) << "its own value";
    }
    return ids;
}

// The page a map of every record gives.
QStringList expectedPage(const QMap<QString, QJsonObject> &all, const QString &prefix,
                         const QString &after, qsizetype limit)
{
    QStringList ids;
    for (auto it = all.cbegin(); it != all.cend() && ids.size() < limit; ++it) {
        if (it.key().startsWith(prefix) && (after.isEmpty() || it.key() > after))
            ids.append(it.key());
    }
    return ids;
}

QJsonObject valueOf(const QString &id)
{
    return {{"v", id}};
}

} // namespace

// Ids whose escapes in the file sort apart from the ids themselves ("/" and "%" against "-"
// and "."), saved, then some changed, added and removed after the save.
TEST(KeyedRows, pagesTheFileAndWhatChangedSinceItsSaveInIdOrder)
{
    QStringList saved;
    for (const char *id :
         {"a", "a-1", "a.b", "a/b", "a/c", "a%d", "a0", "b", "b/x", "room/lead", "room-lead", "z"})
        saved.append(QString::fromLatin1(id));
    for (int n = 0; n < 30; ++n)
        saved.append(QStringLiteral("n/%1").arg(n, 2, 10, QLatin1Char('0')));
    QMap<QString, QJsonObject> all;
    auto facts = std::make_shared<Facts>();
    StateKeeping keeping;
    keeping.adopt(facts);
    for (const QString &id : saved) {
        facts->put("ws", id, valueOf(id));
        all.insert(id, valueOf(id));
    }
    facts->put("other", "a/b", valueOf("a/b"));
    StateFile::Opened opened = StateFile::open(statePath(), true);
    ASSERT_TRUE(opened.file) << opened.refusal.toStdString();
    keeping.keepIn(std::move(opened.file));
    ASSERT_FALSE(keeping.save());
    EXPECT_TRUE(facts->unsavedChanges().isEmpty()) << "saved, memory holds none of them";

    for (const char *id : {"a-0", "a/bb", "n/15x", "zz"}) {
        facts->put("ws", id, valueOf(id));
        all.insert(id, valueOf(id));
    }
    for (const char *id : {"a/c", "n/03", "b"}) {
        EXPECT_TRUE(facts->rows.remove("ws", id));
        all.remove(id);
    }
    EXPECT_FALSE(facts->rows.remove("ws", "never"));

    const QList<std::tuple<QString, QString, qsizetype>> pages {
        {"", "", 100},   {"", "", 5},    {"a", "", 100},    {"a/", "", 100},  {"a", "a-1", 3},
        {"a", "a/b", 4}, {"n/", "", 10}, {"n/", "n/14", 3}, {"", "room/", 3}, {"q", "", 10},
        {"a", "zz", 10}, {"", "a0", 2},  {"room", "", 10},  {"n/1", "", 5}};
    for (bool afterASave : {false, true}) {
        for (const auto &[prefix, after, limit] : pages) {
            EXPECT_EQ(idsOf(facts->rows.page("ws", prefix, after, limit)),
                      expectedPage(all, prefix, after, limit))
                << "prefix " << prefix.toStdString() << " after " << after.toStdString()
                << " limit " << limit << (afterASave ? " after a save" : " before a save");
        }
        EXPECT_EQ(facts->find("ws", "a/b"), valueOf("a/b"));
        EXPECT_EQ(facts->find("ws", "a/c"), std::nullopt);
        EXPECT_EQ(facts->find("other", "a/c"), std::nullopt);
        EXPECT_EQ(idsOf(facts->rows.page("other", "", "", 10)), QStringList {"a/b"});
        ASSERT_FALSE(keeping.save());
    }

    // A start reads none of them, and a record's row is read when it is asked for.
    keeping = StateKeeping();
    StateFile::Opened again = StateFile::open(statePath());
    ASSERT_TRUE(again.file) << again.refusal.toStdString();
    EXPECT_TRUE(again.file->takeRows(Facts::keptAs).isEmpty());
    auto read = std::make_shared<Facts>();
    StateKeeping next;
    next.adopt(read);
    next.keepIn(std::move(again.file));
    EXPECT_EQ(idsOf(read->rows.page("ws", "", "", 1000)), expectedPage(all, "", "", 1000));
}

} // namespace keyed_rows_test

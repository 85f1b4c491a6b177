// Records read from the state file by id, a page at a time in the order they were added, or by a
// member of their value, merged with what changed since the last save: the same answers as a
// plain list held in memory. The discussions and channels kept so are not read at the start.
#include "discussions.h"
#include "listed_rows.h"
#include "state_file.h"
#include "state_keeping.h"
#include "test_environment.h"

#include <QDir>
#include <QHash>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace listed_rows_test {

using LocalCloud::Channel;
using LocalCloud::Discussions;
using LocalCloud::ListedRows;
using LocalCloud::StateFile;
using LocalCloud::StateKeeping;

namespace {

QString statePath()
{
    return QDir(TestSupport::testHome()).filePath(QStringLiteral("listed/state.sqlite"));
}

QJsonObject valueOf(const QString &id, const QString &name)
{
    return {{"v", id}, {"name", name}};
}

// The lists as plain lists: each scope's records in their order.
struct Model
{
    void append(const QString &scope, const QString &id, const QString &name)
    {
        remove(scope, id);
        lists[scope].append({id, valueOf(id, name)});
    }
    void replace(const QString &scope, const QString &id, const QString &name)
    {
        for (ListedRows::Record &record : lists[scope]) {
            if (record.id == id)
                record.value = valueOf(id, name);
        }
    }
    void remove(const QString &scope, const QString &id)
    {
        lists[scope].removeIf([&](const ListedRows::Record &record) { return record.id == id; });
    }
    QStringList page(const QString &scope, qsizetype offset, qsizetype limit, bool *more) const
    {
        const QList<ListedRows::Record> list = lists.value(scope);
        QStringList ids;
        for (qsizetype at = offset; at < list.size() && ids.size() < limit; ++at)
            ids.append(list.at(at).id);
        *more = offset + ids.size() < list.size();
        return ids;
    }
    QStringList named(const QString &scope, const QString &name) const
    {
        QStringList ids;
        for (const ListedRows::Record &record : lists.value(scope)) {
            if (record.value.value("name").toString() == name)
                ids.append(record.id);
        }
        ids.sort();
        return ids;
    }
    QHash<QString, QList<ListedRows::Record>> lists;
};

QStringList idsOf(const QList<ListedRows::Record> &records, bool sorted = false)
{
    QStringList ids;
    for (const ListedRows::Record &record : records) {
        ids.append(record.id);
        EXPECT_EQ(record.value.value("v").toString(), record.id) << "its own value";
    }
    if (sorted)
        ids.sort();
    return ids;
}

// Every page, name and record the lists answer, against the model's.
void expectSame(const ListedRows &rows, const Model &model, const char *when)
{
    for (const QString &scope :
         {QStringLiteral("ws"), QStringLiteral("other"), QStringLiteral("none")}) {
        const qsizetype size = model.lists.value(scope).size();
        for (qsizetype offset :
             {qsizetype(0), qsizetype(1), qsizetype(7), size - 2, size, size + 3}) {
            for (qsizetype limit : {qsizetype(1), qsizetype(3), qsizetype(10), qsizetype(1000)}) {
                if (offset < 0)
                    continue;
                bool more = false;
                bool expectedMore = false;
                EXPECT_EQ(idsOf(rows.page(scope, offset, limit, &more)),
                          model.page(scope, offset, limit, &expectedMore))
                    << scope.toStdString() << " from " << offset << " limit " << limit << " "
                    << when;
                EXPECT_EQ(more, expectedMore) << scope.toStdString() << " from " << offset
                                              << " limit " << limit << " " << when;
            }
        }
        bool more = false;
        EXPECT_EQ(rows.ids(scope), model.page(scope, 0, size, &more)) << when;
        for (const char *name : {"odd", "even", "renamed", "never"})
            EXPECT_EQ(idsOf(rows.withMember(scope, "name", name), true), model.named(scope, name))
                << scope.toStdString() << " named " << name << " " << when;
        for (const ListedRows::Record &record : model.lists.value(scope))
            EXPECT_EQ(rows.find(scope, record.id), record.value) << when;
    }
    EXPECT_EQ(rows.find("ws", "gone"), std::nullopt) << when;
}

} // namespace

// Ids whose escapes in the file sort apart from the ids themselves, saved, then some added,
// renamed, removed and added again after the save (what the next save writes).
TEST(ListedRows, pagesTheFileAndWhatChangedSinceItsSaveInTheOrderTheyWereAdded)
{
    Model model;
    auto discussions = std::make_shared<Discussions>();
    ListedRows &rows = discussions->rows;
    StateKeeping keeping;
    keeping.adopt(discussions);
    const QStringList saved {"z", "a/b", "m%1", "b", "a", "n-1", "n/1", "c"};
    for (int n = 0; n < 30; ++n) {
        const QString id = n < saved.size() ? saved[n] : QStringLiteral("d%1").arg(29 - n);
        const QString name = n % 2 ? "odd" : "even";
        rows.append("ws", id, valueOf(id, name));
        model.append("ws", id, name);
    }
    rows.append("other", "a/b", valueOf("a/b", "odd"));
    model.append("other", "a/b", "odd");
    expectSame(rows, model, "held, without a file");
    StateFile::Opened opened = StateFile::open(statePath(), true);
    ASSERT_TRUE(opened.file) << opened.refusal.toStdString();
    keeping.keepIn(std::move(opened.file));
    ASSERT_FALSE(keeping.save());
    EXPECT_TRUE(discussions->unsavedChanges().isEmpty()) << "saved, memory holds none of them";
    expectSame(rows, model, "saved");

    for (const char *id : {"new1", "a/c", "new2"}) {
        rows.append("ws", id, valueOf(id, "odd"));
        model.append("ws", id, "odd");
    }
    for (const char *id : {"b", "new1", "d5"}) {
        EXPECT_TRUE(rows.replace("ws", id, valueOf(id, "renamed")));
        model.replace("ws", id, "renamed");
    }
    for (const char *id : {"a/b", "d3", "new2", "d0"}) {
        EXPECT_TRUE(rows.remove("ws", id));
        model.remove("ws", id);
    }
    // Added again: last of its list, as a new one.
    rows.append("ws", "z", valueOf("z", "even"));
    model.append("ws", "z", "even");
    rows.append("ws", "d3", valueOf("d3", "odd"));
    model.append("ws", "d3", "odd");
    EXPECT_FALSE(rows.remove("ws", "never"));
    EXPECT_FALSE(rows.remove("ws", "new2")) << "already gone";
    EXPECT_FALSE(rows.replace("ws", "a/b", valueOf("a/b", "odd"))) << "gone";
    expectSame(rows, model, "changed since the save");
    ASSERT_FALSE(keeping.save());
    EXPECT_TRUE(discussions->unsavedChanges().isEmpty());
    expectSame(rows, model, "after the next save");

    // A start reads none of them; each list answers from the file as it did.
    keeping = StateKeeping();
    StateFile::Opened again = StateFile::open(statePath());
    ASSERT_TRUE(again.file) << again.refusal.toStdString();
    EXPECT_TRUE(again.file->takeRows(Discussions::keptAs).isEmpty());
    auto read = std::make_shared<Discussions>();
    StateKeeping next;
    next.adopt(read);
    next.keepIn(std::move(again.file));
    expectSame(read->rows, model, "read by the next run");
}

// The discussions and channels of an earlier run: the start reads none of their rows and holds
// none; a discussion is found by its name, a channel by its partner or id, and a change is held
// until its save alone.
TEST(Discussions, areReadFromTheFileWhenAskedAndNotAtTheStart)
{
    {
        auto discussions = std::make_shared<Discussions>();
        StateKeeping keeping;
        keeping.adopt(discussions);
        StateFile::Opened opened = StateFile::open(statePath(), true);
        ASSERT_TRUE(opened.file) << opened.refusal.toStdString();
        keeping.keepIn(std::move(opened.file));
        for (int n = 0; n < 5; ++n) {
            discussions->add("ws",
                             {{"id", QStringLiteral("disc_%1").arg(n)},
                              {"name", QStringLiteral("Topic %1").arg(n)}});
            discussions->addChannel(
                "ws",
                {{{"id", QStringLiteral("dm_%1").arg(n)}}, QStringLiteral("agent%1").arg(n), n});
        }
        ASSERT_FALSE(keeping.save());
    }
    StateFile::Opened opened = StateFile::open(statePath());
    ASSERT_TRUE(opened.file) << opened.refusal.toStdString();
    EXPECT_TRUE(opened.file->takeRows(Discussions::keptAs).isEmpty()) << "the start reads none";
    auto discussions = std::make_shared<Discussions>();
    StateKeeping keeping;
    keeping.adopt(discussions);
    keeping.keepIn(std::move(opened.file));
    EXPECT_TRUE(discussions->unsavedChanges().isEmpty()) << "and holds none";

    EXPECT_EQ(discussions->named("ws", "Topic 3"), QStringList {"disc_3"});
    EXPECT_EQ(discussions->named("other", "Topic 3"), QStringList());
    const std::optional<Channel> channel = discussions->channelWith("ws", "agent2");
    ASSERT_TRUE(channel);
    EXPECT_EQ(channel->row.value("id").toString(), "dm_2");
    EXPECT_EQ(channel->readThrough, 2);
    EXPECT_FALSE(discussions->channelWith("ws", "nobody"));
    EXPECT_TRUE(discussions->unsavedChanges().isEmpty()) << "reads hold nothing";

    ASSERT_TRUE(discussions->rename("ws", "disc_3", "Renamed", "then"));
    EXPECT_EQ(discussions->named("ws", "Topic 3"), QStringList()) << "its old name is free";
    EXPECT_EQ(discussions->named("ws", "Renamed"), QStringList {"disc_3"});
    Channel read = *discussions->channel("ws", "dm_4");
    read.readThrough = 40;
    discussions->channelChanged("ws", read);
    EXPECT_EQ(discussions->unsavedChanges().changes().size(), 2) << "the two rows changed alone";
    ASSERT_FALSE(keeping.save());
    EXPECT_TRUE(discussions->unsavedChanges().isEmpty());
    EXPECT_EQ(discussions->channel("ws", "dm_4")->readThrough, 40);
    bool more = true;
    const QList<Channel> listed = discussions->channels("ws", 3, 10, &more);
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed[1].readThrough, 40);
    EXPECT_FALSE(more);
}

} // namespace listed_rows_test

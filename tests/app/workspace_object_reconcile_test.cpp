// The shared workspace-object reconcile against the stand-in, with a small member of its own:
// the type-filtered paging and its cap, records decoded one by one, whose copies a run may touch,
// the keeper rule, the orphan rule and the log lines.
#include "app/workspace_objects/workspace_object_reconcile.h"

#include "fault_script.h"
#include "log_lines.h"
#include "stand_in_client.h"
#include "tallowin_kit/network_reply.h"

#include <QJsonArray>
#include <QMap>

#include <gtest/gtest.h>

namespace workspace_object_reconcile_test {

namespace {

Q_LOGGING_CATEGORY(lcShelves, "test.shelves")

using LocalCloud::Fault;
using LocalCloud::LocalCloudServer;
using TestSupport::LogLines;
using TestSupport::runTask;
using namespace std::chrono_literals;

// The user the runs act for. It is also the default stamp in shelf(), so a shelf seeded without a
// third argument counts as this user's own copy.
const QString me = LocalCloudServer::developmentUser.id;

// Shelves keyed by "shelf_id", unchanged while the name is the same.
class ShelfMember final : public WorkspaceObjectMember
{
public:
    QMap<QString, QString> names; // shelf id -> name, in key order
    // Keys in the order build() was called, so a test can tell that a run went on to the next key
    // after a failure.
    QStringList built;

    QString objectType() const override { return QStringLiteral("shelf"); }
    QString oneWord() const override { return QStringLiteral("shelf"); }
    QString manyWord() const override { return QStringLiteral("shelves"); }
    const QLoggingCategory &logCategory() const override { return lcShelves(); }
    // A numeric or missing "shelf_id" gives no key, which leaves the run nothing to match the
    // record by.
    std::optional<QString> key(const QJsonObject &content) const override
    {
        const QJsonValue id = content.value(QStringLiteral("shelf_id"));
        return id.isString() ? std::optional(id.toString()) : std::nullopt;
    }
    QStringList localKeys() override { return names.keys(); }
    // Gives the title, then the content. The content carries no "published_by": the run adds that
    // stamp itself, as the first test sees in the stored copy.
    Written build(const QString &key) override
    {
        built.append(key);
        return {names.value(key), {{"shelf_id", key}, {"name", names.value(key)}}};
    }
    bool unchanged(const PublishedObject &keeper, const Written &written) const override
    {
        return keeper.content == written.content;
    }
};

class WorkspaceObjectReconcileTest : public testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so the helpers below may dereference
    // stand.cloud without a check.
    void SetUp() override { ASSERT_TRUE(stand.cloud); }

    QJsonObject shelf(const QString &id, const QString &name, const QString &by = me) const
    {
        return {{"shelf_id", id}, {"name", name}, {"published_by", by}};
    }
    // Takes any JSON value, not just an object, so a test can store content that no member could
    // decode.
    QString seed(const QJsonValue &content, const QString &type = QStringLiteral("shelf"))
    {
        return stand.seedObject(type, QStringLiteral("seeded"), content);
    }
    // Points into the server's own state, so a test can edit fields such as "updated_at" in place.
    // It is null once the object is gone, which is how the tests see a retire.
    QJsonObject *stored(const QString &id)
    {
        return stand.cloud->state().area<LocalCloud::MemoryObjects>().find(stand.ws, id);
    }
    QList<QJsonObject> shelves()
    {
        QList<QJsonObject> found;
        for (const QJsonObject &object :
             stand.cloud->state().area<LocalCloud::MemoryObjects>().objects(stand.ws)) {
            if (object.value(QStringLiteral("type")) == QStringLiteral("shelf"))
                found.append(object);
        }
        return found;
    }
    QList<LocalCloud::HttpRequest> writes() const
    {
        QList<LocalCloud::HttpRequest> sent;
        for (const LocalCloud::HttpRequest &request : stand.cloud->received()) {
            if (request.method != "GET")
                sent.append(request);
        }
        return sent;
    }
    // Targets hold path and query, so a test can check the type filter, the limit and the cursor
    // as well as the number of pages.
    QList<QByteArray> listTargets() const
    {
        QList<QByteArray> targets;
        for (const LocalCloud::HttpRequest &request : stand.cloud->received()) {
            if (request.method == "GET")
                targets.append(request.target);
        }
        return targets;
    }
    // The outer optional is empty when the task did not finish within 30 s, the inner one when the
    // run was skipped. Both come back as nullopt, so a value means the run went through to its
    // counts.
    std::optional<WorkspaceObjectReconcile::Counts> sync(bool retireOrphans = true,
                                                         QString userId = me)
    {
        const std::optional<std::optional<WorkspaceObjectReconcile::Counts>> counts = runTask(
            WorkspaceObjectReconcile::run({*stand.client, stand.ws, userId, retireOrphans}, member),
            30s);
        return counts ? *counts : std::nullopt;
    }

    TestSupport::StandInClient stand;
    ShelfMember member;
    LogLines logs {QString()};
};

TEST_F(WorkspaceObjectReconcileTest, PublishesStampedCopiesAndFindsThemUnchangedNextTime)
{
    member.names = {{"a", "Alpha"}, {"b", "Beta"}};
    const std::optional<WorkspaceObjectReconcile::Counts> first = sync();
    ASSERT_TRUE(first);
    // The fields follow the order of the log line below: shelves, wrote, unchanged, retired,
    // deduped, published. The last counts what was found before writing, so it is 0 here although
    // two copies now exist.
    EXPECT_EQ(*first, (WorkspaceObjectReconcile::Counts {2, 2, 0, 0, 0, 0}));
    const QList<QJsonObject> written = shelves();
    ASSERT_EQ(written.size(), 2);
    EXPECT_EQ(written[0].value("title").toString(), "Alpha");
    EXPECT_EQ(written[0].value("content").toObject(), shelf("a", "Alpha"));
    EXPECT_EQ(listTargets(),
              QList<QByteArray>(
                  {"/api/workspaces/" + stand.ws.toUtf8() + "/objects?type=shelf&limit=250"}));

    // Forgets the first run's two writes, so that writes() below shows the second run alone.
    stand.cloud->clearReceived();
    const std::optional<WorkspaceObjectReconcile::Counts> second = sync();
    ASSERT_TRUE(second);
    EXPECT_EQ(*second, (WorkspaceObjectReconcile::Counts {2, 0, 2, 0, 0, 2}));
    EXPECT_TRUE(writes().isEmpty());
    EXPECT_TRUE(logs.lines().contains(
        "sync shelves=2 wrote=0 unchanged=2 retired=0 deduped=0 published=2"));
}

TEST_F(WorkspaceObjectReconcileTest, LeavesOtherUsersUnstampedAndMalformedRecordsAlone)
{
    // Six records that each miss one condition: another user's stamp, no stamp, content that is no
    // object, no key, a key that is no string, and a time that is no string. The first two and the
    // last carry the local key "a", so taking any of them for a copy would change the counts.
    const QString theirs = seed(shelf("a", "Theirs", QStringLiteral("someone-else")));
    const QString unstamped = seed(QJsonObject {{"shelf_id", "a"}, {"name", "Old"}});
    const QString array = seed(QJsonArray {1, 2});
    const QString noKey = seed(QJsonObject {{"published_by", me}, {"name", "x"}});
    const QString numericKey = seed(QJsonObject {{"published_by", me}, {"shelf_id", 4}});
    const QString oddTime = seed(shelf("a", "Odd time"));
    // Only the type of the time is wrong here. A missing time is accepted, as the keeper cases
    // show, but a number makes the whole record unreadable.
    stored(oddTime)->insert("updated_at", 17);
    member.names = {{"a", "Alpha"}};

    const std::optional<WorkspaceObjectReconcile::Counts> counts = sync();
    ASSERT_TRUE(counts);
    // Nothing counts as published, so "a" is written as a new object beside the six.
    EXPECT_EQ(*counts, (WorkspaceObjectReconcile::Counts {1, 1, 0, 0, 0, 0}));
    for (const QString &id : {theirs, unstamped, array, noKey, numericKey, oddTime})
        EXPECT_TRUE(stored(id)) << id.toStdString();
    ASSERT_EQ(writes().size(), 1);
    EXPECT_EQ(writes().first().method, "POST");
}

struct KeeperCase
{
    // Becomes the suffix of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char *name;
    // Without a value the field is removed from the stored object, not set to null.
    std::optional<QString> firstUpdatedAt;
    std::optional<QString> secondUpdatedAt;
    int keeper; // 0: the copy listed first
};

class KeeperRule
    : public WorkspaceObjectReconcileTest
    , public testing::WithParamInterface<KeeperCase>
{
};

TEST_P(KeeperRule, KeepsOneCopyAndRetiresTheOther)
{
    // A braced list is evaluated left to right, so "One" is always seeded, and listed, first.
    const QString ids[2] = {seed(shelf("a", "One")), seed(shelf("a", "Two"))};
    const std::optional<QString> times[2] = {GetParam().firstUpdatedAt, GetParam().secondUpdatedAt};
    for (int i = 0; i < 2; ++i) {
        if (times[i])
            stored(ids[i])->insert("updated_at", *times[i]);
        else
            stored(ids[i])->remove("updated_at");
    }
    // The local name matches the copy that should win. With keeper 1 it is "Two": keeping the
    // second copy leaves nothing to write, while keeping "One" would show up as a write.
    member.names = {{"a", GetParam().keeper == 0 ? "One" : "Two"}};

    const std::optional<WorkspaceObjectReconcile::Counts> counts = sync();
    ASSERT_TRUE(counts);
    // The losing copy counts as deduped, not as retired, and published counts the one copy left
    // for the key.
    EXPECT_EQ(*counts, (WorkspaceObjectReconcile::Counts {1, 0, 1, 0, 1, 1}));
    EXPECT_TRUE(stored(ids[GetParam().keeper]));
    EXPECT_FALSE(stored(ids[1 - GetParam().keeper]));
}

// The later time wins wherever it is listed, a tie goes to the copy listed last, and a missing
// time ranks below any present one. In the last case the first copy wins although the tie rule
// alone would favour the second.
INSTANTIATE_TEST_SUITE_P(
    Copies, KeeperRule,
    testing::Values(KeeperCase {"LaterTimeListedFirst", "2026-05-02", "2026-05-01", 0},
                    KeeperCase {"LaterTimeListedSecond", "2026-05-01", "2026-05-02", 1},
                    KeeperCase {"TieGoesToTheLaterListed", "2026-05-01", "2026-05-01", 1},
                    KeeperCase {"BothMissingGoesToTheLaterListed", std::nullopt, std::nullopt, 1},
                    KeeperCase {"MissingTimeLoses", "2026-05-01", std::nullopt, 0}),
    [](const testing::TestParamInfo<KeeperCase> &info) { return std::string(info.param.name); });

TEST_F(WorkspaceObjectReconcileTest, RetiresOrphansUnlessTheLocalStateMayBeIncomplete)
{
    const QString gone = seed(shelf("gone", "Gone"));
    const QString kept = seed(shelf("a", "Alpha"));
    member.names = {{"a", "Alpha"}};

    // With retireOrphans off, a key missing locally proves nothing, so the published copy has to
    // stay.
    const std::optional<WorkspaceObjectReconcile::Counts> held = sync(false);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->retired, 0);
    EXPECT_TRUE(stored(gone));

    const std::optional<WorkspaceObjectReconcile::Counts> retired = sync(true);
    ASSERT_TRUE(retired);
    // Two copies were found: "a" is unchanged and "gone", which has no local shelf, is retired.
    EXPECT_EQ(*retired, (WorkspaceObjectReconcile::Counts {1, 0, 1, 1, 0, 2}));
    EXPECT_FALSE(stored(gone));
    EXPECT_TRUE(stored(kept));
}

TEST_F(WorkspaceObjectReconcileTest, FollowsThePagesToAShortOne)
{
    // With the user's own copy, 261 objects: a full page of 250, then 11, and the short page ends
    // the listing. That copy is on the second page, so stopping after the first would publish "a"
    // again.
    for (int i = 0; i < 260; ++i)
        seed(shelf(QStringLiteral("x%1").arg(i), "Theirs", QStringLiteral("someone-else")));
    const QString mine = seed(shelf("a", "Alpha"));
    member.names = {{"a", "Alpha"}};

    const std::optional<WorkspaceObjectReconcile::Counts> counts = sync();
    ASSERT_TRUE(counts);
    EXPECT_EQ(*counts, (WorkspaceObjectReconcile::Counts {1, 0, 1, 0, 0, 1}));
    const QList<QByteArray> targets = listTargets();
    ASSERT_EQ(targets.size(), 2);
    EXPECT_TRUE(targets[1].contains("&cursor=")) << targets[1].toStdString();
    EXPECT_TRUE(stored(mine));
}

TEST_F(WorkspaceObjectReconcileTest, APageLargerThanAReplyIsReadInFewerObjects)
{
    // A dozen objects of 3 MiB pass what one reply may weigh.
    for (int i = 0; i < 12; ++i)
        seed(shelf(QStringLiteral("x%1").arg(i), QString(3 * 1024 * 1024, u'x'),
                   QStringLiteral("someone-else")));
    // Guards the premise: 12 objects of 3 MiB are 37,748,736 bytes. Should the limit grow past
    // that, the page would fit in one reply and the test would prove nothing.
    ASSERT_GT(qint64(12) * 3 * 1024 * 1024, TallowinKit::InputLimits::maxBodyBytes);
    const QString mine = seed(shelf("a", "Alpha"));
    member.names = {{"a", "Alpha"}};

    const std::optional<WorkspaceObjectReconcile::Counts> counts = sync();
    ASSERT_TRUE(counts);
    EXPECT_EQ(*counts, (WorkspaceObjectReconcile::Counts {1, 0, 1, 0, 0, 1}));
    EXPECT_TRUE(stored(mine));
    EXPECT_TRUE(writes().isEmpty());
}

TEST_F(WorkspaceObjectReconcileTest, AFailingPageSkipsTheRunAndSendsNothing)
{
    // Exactly one full page, so the run has to ask for a second, which fails. All 250 are this
    // user's and none exists locally, so acting on the first page alone would retire every one of
    // them.
    for (int i = 0; i < 250; ++i)
        seed(shelf(QStringLiteral("x%1").arg(i), "Mine"));
    member.names = {{"a", "Alpha"}};
    stand.cloud->faults().add(Fault::status(500, "boom", "Down.")
                                  .on("GET", "/api/workspaces/" + stand.ws + "/objects")
                                  .nth(2));

    EXPECT_FALSE(sync());
    EXPECT_TRUE(writes().isEmpty());
    EXPECT_TRUE(logs.lines().contains("sync skipped: could not read published shelves"));
    EXPECT_EQ(shelves().size(), 250);
}

TEST_F(WorkspaceObjectReconcileTest, AnUndecodablePageSkipsTheRun)
{
    seed(shelf("gone", "Gone"));
    // A successful status with data that is no list. One bad record is passed over, but a page
    // that can't be read leaves the published set unknown, so the whole run stops.
    stand.cloud->faults().add(
        Fault::reply(200, R"({"data": {"not": "a list"}, "meta": {"request_id": "r"}})")
            .on("GET", "/api/workspaces/" + stand.ws + "/objects"));

    EXPECT_FALSE(sync());
    EXPECT_TRUE(writes().isEmpty());
}

TEST_F(WorkspaceObjectReconcileTest, ReachingThePageCapSkipsTheRun)
{
    // Every page up to the cap is full, so no short page ever shows that the list has ended. The
    // run then treats the listing as incomplete, even though nothing follows here.
    const int full = WorkspaceObjectReconcile::pageSize * WorkspaceObjectReconcile::maxPages;
    for (int i = 0; i < full; ++i)
        seed(shelf(QStringLiteral("x%1").arg(i), "Theirs", QStringLiteral("someone-else")));
    member.names = {{"a", "Alpha"}};

    EXPECT_FALSE(sync());
    EXPECT_EQ(listTargets().size(), WorkspaceObjectReconcile::maxPages);
    EXPECT_TRUE(writes().isEmpty());
    EXPECT_TRUE(logs.lines().contains("sync skipped: could not read published shelves"));
}

TEST_F(WorkspaceObjectReconcileTest, AFailedWriteIsLoggedCountedAndTheRunGoesOn)
{
    const QString gone = seed(shelf("gone", "Gone"));
    member.names = {{"a", "Alpha"}, {"b", "Beta"}};
    // This fault hits one POST only: "a" fails and "b", built after it, is stored.
    stand.cloud->faults().add(
        Fault::status(500, "boom", "Down.").on("POST", "/api/workspaces/" + stand.ws + "/objects"));
    // A retire goes out as a PATCH on the object, so this fault leaves the orphan in place.
    stand.cloud->faults().add(Fault::status(500, "boom", "Down.")
                                  .on("PATCH", "/api/workspaces/" + stand.ws + "/objects/" + gone));

    const std::optional<WorkspaceObjectReconcile::Counts> counts = sync();
    ASSERT_TRUE(counts);
    // Wrote and retired count attempts: 2 includes the failed "a", and 1 is the retire that
    // failed.
    EXPECT_EQ(*counts, (WorkspaceObjectReconcile::Counts {2, 2, 0, 1, 0, 1}));
    EXPECT_EQ(member.built, QStringList({"a", "b"}));
    EXPECT_EQ(shelves().size(), 2); // "b" and the orphan whose retire failed
    EXPECT_TRUE(stored(gone));
    ASSERT_EQ(logs.lines().filter("failed").size(), 2);
    EXPECT_TRUE(logs.lines().filter("failed")[0].startsWith("publish shelf a failed: "));
    EXPECT_TRUE(logs.lines().filter("failed")[1].startsWith("retire shelf gone failed: "));
}

TEST_F(WorkspaceObjectReconcileTest, WithoutAUserNothingIsListedOrWritten)
{
    member.names = {{"a", "Alpha"}};
    EXPECT_FALSE(sync(true, QString()));
    // Covers reads as well as writes: the run gives up before its first request.
    EXPECT_TRUE(stand.cloud->received().isEmpty());
}

} // namespace

} // namespace workspace_object_reconcile_test

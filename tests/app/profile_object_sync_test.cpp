// The decision profile's publishing by the composition root against the stand-in: one object of
// this user in a busy workspace, what other users' and malformed copies keep, a listing that
// fails part-way, the retire after a clear, and the gate's one more pass for the latest
// workspace.
#include "api/session_controller.h"
#include "api/sign_in_services.h"
#include "app/app_context.h"
#include "app/shell_services.h"
#include "app/workspace_objects/profile_publisher.h"
#include "application_info_keys.h"
#include "fault_script.h"
#include "local_cloud_server.h"
#include "log_lines.h"
#include "manual_clock.h"
#include "memory/decision_profile/user_profile_store.h"
#include "memory/memory_services.h"
#include "memory_objects.h"
#include "task_runner.h"
#include "test_environment.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QUuid>

#include <gtest/gtest.h>

namespace profile_object_sync_test {

namespace {

using namespace std::chrono_literals;
using LocalCloud::Fault;
using LocalCloud::LocalCloudServer;
using TestSupport::LogLines;
using TestSupport::ManualClock;
using TestSupport::runTask;
using TestSupport::waitUntil;

// The session signs in as this user, so copies the app publishes carry this id in published_by,
// and mine() can tell them from the rest.
const QString me = LocalCloudServer::developmentUser.id;
const QString profileType = QStringLiteral("user_decision_profile");

// Each test gets its own server, workspace, clock, log capture and signed-in app context. Tests
// put objects straight into the server's state, run a sync through the context, then read both the
// stored objects and the requests the server received. The order of the members matters: the
// context is declared after the server and the clock it uses, so it is destroyed before them.
class ProfileObjectSync : public testing::Test
{
protected:
    void SetUp() override
    {
        // The server is started by the member's initializer, before SetUp runs; a null pointer has
        // to stop the test here, ahead of the first dereference.
        ASSERT_TRUE(cloud);
        ws = cloud->state().createWorkspace("Harbour", "harbour", me).id;
        // The app talks to the server of this test through its base URL, and the random suffix
        // gives each test a name that no other test shares.
        AppContext::Environment environment {
            TestSupport::applicationInfoWith(
                {{ApplicationInfo::apiBaseURLKey, cloud->baseUrl().toString()}}),
            TestSupport::testHome() + QStringLiteral("/defaults.conf"),
            QStringLiteral("com.tallowin.Test.profile.")
                + QUuid::createUuid().toString(QUuid::Id128)};
        // Set before the environment is moved into the context. The context gets a pointer to the
        // fixture's clock, so published times come from a fixed moment that a test can compare
        // exactly.
        environment.clock = &clock;
        context = AppContext::makeDefault(std::move(environment));
        ASSERT_TRUE(runTask(context->signIn().session.start()));
        ASSERT_TRUE(context->signIn().session.isSignedIn());
    }

    UserProfileStore &store() { return context->memory().userProfile; }
    // Completes the intake with a stated value on two axes. A value such as 0.95 or 0.05 lies near
    // an end of its axis and yields directive texts.
    void intake(double reversibility, double detail = 0.5)
    {
        store().completeIntake(
            {{DecisionAxis::Reversibility, reversibility}, {DecisionAxis::Detail, detail}}, {});
        // Without any text the next sync would take the path of an empty profile, and a test of
        // publishing would check the wrong thing.
        ASSERT_FALSE(ProfilePublisher::directiveTexts(store().profile()).isEmpty());
    }
    // Creates the object in the server's state directly, not over HTTP, so seeding adds nothing to
    // the received requests and objectWrites() counts just what the app sent. Returns the new
    // object's id.
    QString seed(const QJsonValue &content, const QString &type = profileType)
    {
        return objects()
            .create(cloud->state(), ws, type, QStringLiteral("seeded"), content)
            .value("id")
            .toString();
    }
    // Builds the content of a published copy. The default directive "Old." differs from the texts
    // an intake yields, so a sync that reaches such a copy has something to change.
    QJsonObject copy(const QString &by = me, const QJsonArray &directives = {"Old."})
    {
        return {{"profile_key", "self.v1"}, {"directives", directives}, {"published_by", by}};
    }
    LocalCloud::MemoryObjects &objects()
    {
        return cloud->state().area<LocalCloud::MemoryObjects>();
    }
    // This user's profile copies of a workspace.
    QList<QJsonObject> mine(const QString &workspace)
    {
        QList<QJsonObject> found;
        // Type and publisher must both match: the seeded team objects carry this user's id too,
        // but have another type. Content that is an array turns into an empty object in
        // toObject(), so a malformed copy has no publisher and is left out.
        for (const QJsonObject &object : objects().objects(workspace)) {
            if (object.value("type") == profileType
                && object.value("content").toObject().value("published_by") == me)
                found.append(object);
        }
        return found;
    }
    // Creates, updates and deletes alike, in the order the server received them, which lets a test
    // check the order of the writes as well as their number.
    QList<LocalCloud::HttpRequest> objectWrites() const
    {
        QList<LocalCloud::HttpRequest> sent;
        for (const LocalCloud::HttpRequest &request : cloud->received())
            if (request.method != "GET" && request.path.contains("/objects"))
                sent.append(request);
        return sent;
    }
    // One entry for each page requested, since each page is a GET of its own. The path is compared
    // whole, so a read of a single object does not count; the returned target includes the query,
    // where the type, limit and cursor can be checked.
    QList<QByteArray> listings(const QString &workspace) const
    {
        QList<QByteArray> targets;
        for (const LocalCloud::HttpRequest &request : cloud->received())
            if (request.method == "GET"
                && request.path == "/api/workspaces/" + workspace + "/objects")
                targets.append(request.target);
        return targets;
    }
    // Waits for the whole pass. The assertion ends this helper alone, so a test that calls it goes
    // on to its own checks after a failure.
    void sync() { ASSERT_TRUE(runTask(context->syncDecisionProfile(ws), 30s)); }
    // 600 objects: other types, and the profile copies of other users and of nobody, enough of
    // them for three pages of the profile's type.
    void seedBusyWorkspace()
    {
        // The counts are 60 notes, 20 teams and 520 copies of the profile's type. At 250 a page,
        // 520 copies need three pages: 250, 250 and 20.
        for (int i = 0; i < 60; ++i)
            seed(QJsonObject {{"text", i}}, QStringLiteral("note"));
        // These name this user as publisher but have another type, so a sync that looked at the
        // publisher alone would wrongly take them for its own.
        for (int i = 0; i < 20; ++i)
            seed(QJsonObject {{"team_id", QStringLiteral("t%1").arg(i)}, {"published_by", me}},
                 QStringLiteral("team"));
        // Odd numbers give copies of 260 different users, even numbers 260 copies without a
        // publisher. None of them belongs to this user.
        for (int i = 0; i < 520; ++i)
            seed(i % 2 ? copy(QStringLiteral("user-%1").arg(i))
                       : QJsonObject {{"profile_key", "self.v1"}, {"directives", QJsonArray {}}});
    }

    // Declared first and so destroyed last: the context may still use its connection while it is
    // torn down.
    std::unique_ptr<LocalCloudServer> cloud = LocalCloudServer::start();
    QString ws;
    // Fractional seconds, which the published time drops.
    ManualClock clock {QDateTime(QDate(2026, 3, 4), QTime(10, 15, 0, 250), Qt::UTC)};
    std::unique_ptr<AppContext> context;
    LogLines logs {QString()};
};

TEST_F(ProfileObjectSync, ABusyWorkspaceKeepsOneOwnCopyUpdatedAndLeavesTheRestAlone)
{
    seedBusyWorkspace();
    // Two copies of this user in one workspace are the duplicate that the sync has to reduce to
    // one.
    const QString older = seed(copy());
    const QString newer = seed(copy());
    // find() gives access to the stored object itself, so the insert changes its time in place.
    // The explicit times decide which copy counts as the newer, whatever order they were created
    // in.
    objects().find(ws, older)->insert("updated_at", "2026-03-01T00:00:00.000Z");
    objects().find(ws, newer)->insert("updated_at", "2026-03-02T00:00:00.000Z");
    // The content is an array where an object is expected, so no publisher can be read from it,
    // and the sync must leave it as it is.
    const QString malformed = seed(QJsonArray {"self.v1"});
    const QString theirs = seed(copy(QStringLiteral("someone-else")));
    intake(0.95, 0.05);
    // Taken from the publisher's own function instead of being written out, so the test holds when
    // the wording of a directive changes.
    const QStringList texts = ProfilePublisher::directiveTexts(store().profile());

    sync();
    const QList<QByteArray> pages = listings(ws);
    // The four copies added above make 524 of the profile's type, which still fit in three pages.
    ASSERT_EQ(pages.size(), 3);
    // The first request names the type and the page size and has no cursor; the server filters by
    // type, so notes and teams take up no room in the pages.
    EXPECT_EQ(pages[0],
              "/api/workspaces/" + ws.toUtf8() + "/objects?type=" + profileType.toUtf8()
                  + "&limit=250");
    EXPECT_TRUE(pages[2].contains("&cursor="));
    EXPECT_FALSE(objects().find(ws, older));
    const QList<QJsonObject> published = mine(ws);
    ASSERT_EQ(published.size(), 1);
    // The newer copy keeps its id: it is updated in place, not deleted and created again.
    EXPECT_EQ(published[0].value("id").toString(), newer);
    EXPECT_EQ(published[0].value("title").toString(), "How this person prefers decisions made");
    const QJsonObject content = published[0].value("content").toObject();
    EXPECT_EQ(content.value("directives").toArray(), QJsonArray::fromStringList(texts));
    // The clock stands at 10:15:00.250, and the quarter second is dropped.
    EXPECT_EQ(content.value("updated_at").toString(), "2026-03-04T10:15:00Z");
    // QJsonObject returns its keys sorted, so "detail" comes first although the intake gives
    // reversibility first.
    EXPECT_EQ(content.value("readings").toObject().keys(),
              (QStringList {"detail", "reversibility"}));
    // The whole object is compared, so a reading that holds more than the stated value fails here.
    EXPECT_EQ(content.value("readings").toObject().value("reversibility").toObject(),
              (QJsonObject {{"stated", 0.95}}));
    EXPECT_EQ(objects().find(ws, malformed)->value("content").toArray(), QJsonArray {"self.v1"});
    EXPECT_EQ(objects().find(ws, theirs)->value("content").toObject(),
              copy(QStringLiteral("someone-else")));
    // 600 objects and the four added make 604; removing the older duplicate leaves 603.
    EXPECT_EQ(objects().objects(ws).size(), 603);
    const QList<LocalCloud::HttpRequest> writes = objectWrites();
    // One write removes the older duplicate and one updates the newer copy, in that order. Nothing
    // is sent for the objects of others.
    ASSERT_EQ(writes.size(), 2);
    EXPECT_EQ(writes[0].path, "/api/workspaces/" + ws + "/objects/" + older);
    EXPECT_EQ(writes[1].method, "PATCH");
    EXPECT_EQ(writes[1].path, "/api/workspaces/" + ws + "/objects/" + newer);
    EXPECT_TRUE(logs.lines().contains(
        QStringLiteral("profile sync wrote directives=%1 deduped=1").arg(texts.size())));
}

// A partial listing is no ground for a decision: this user's copy, or a newer duplicate, could be
// on the page that was not read, and writing then could create a second copy or delete the wrong
// one.
TEST_F(ProfileObjectSync, AListingWhoseThirdPageFailsWritesNothing)
{
    seedBusyWorkspace();
    const QString older = seed(copy());
    const QString newer = seed(copy());
    objects().find(ws, older)->insert("updated_at", "2026-03-01T00:00:00.000Z");
    intake(0.95);
    // The query restricts the fault to listings of the profile's type, and the count lets two
    // pages through before the third is answered with status 500.
    cloud->faults().add(Fault::status(500, "boom", "Down.")
                            .on("GET", "/api/workspaces/" + ws + "/objects")
                            .withQuery("type", profileType)
                            .nth(3));

    sync();
    // Two good pages and the failed one; the failed page is not requested again within the pass.
    EXPECT_EQ(listings(ws).size(), 3);
    EXPECT_TRUE(objectWrites().isEmpty());
    EXPECT_TRUE(objects().find(ws, older));
    // The duplicate is still there and the newer copy still has its old directive, so neither the
    // removal nor the update was begun.
    EXPECT_EQ(objects().find(ws, newer)->value("content").toObject(), copy());
    EXPECT_TRUE(logs.lines().contains("profile sync skipped: could not read published objects"));
}

TEST_F(ProfileObjectSync, AnIntakePublishesOneObjectAndAClearRetiresIt)
{
    // The profile is empty at first, yet the sync has to read the listing once, because a copy
    // published earlier would need to be retired.
    sync();
    EXPECT_TRUE(objectWrites().isEmpty()) << "an empty profile and no copy: nothing to send";
    EXPECT_EQ(listings(ws).size(), 1);

    intake(0.95);
    sync();
    ASSERT_EQ(mine(ws).size(), 1);
    EXPECT_EQ(objectWrites().size(), 1);
    // With no copy to update, the first publish creates one; a PATCH here would mean that the sync
    // had found a copy that is not this user's.
    EXPECT_EQ(objectWrites()[0].method, "POST");

    // The same texts: no write.
    cloud->clearReceived();
    sync();
    EXPECT_TRUE(objectWrites().isEmpty());
    // The texts are equal to the published ones, so the pass ends without a write and says so in
    // the log.
    EXPECT_TRUE(logs.lines().contains("profile sync: unchanged, skipped"));

    // Clearing leaves no directives, and the next pass removes the published copy instead of
    // publishing an empty one.
    store().clear();
    sync();
    EXPECT_TRUE(mine(ws).isEmpty());
    EXPECT_TRUE(
        logs.lines().contains("profile sync: nothing to publish, retired the published copy"));

    // Requests and log lines of the earlier passes are dropped, so what follows concerns the last
    // pass alone: with neither a profile nor a copy it reads one listing, writes nothing and logs
    // nothing.
    cloud->clearReceived();
    logs.clear();
    sync();
    EXPECT_TRUE(objectWrites().isEmpty());
    EXPECT_EQ(listings(ws).size(), 1);
    EXPECT_TRUE(logs.lines().filter("profile sync").isEmpty());
}

TEST_F(ProfileObjectSync, AChangeDuringAHeldPassGivesOneMorePass)
{
    intake(0.95);
    auto held = std::make_shared<LocalCloud::ReplyGate>();
    cloud->faults().add(Fault::held(held).on("GET", "/api/workspaces/" + ws + "/objects"));
    // The task is not awaited: it cannot finish until the gate opens, and awaiting it here would
    // block the test.
    context->syncDecisionProfile(ws);
    // Once the server has the listing request, the pass is under way and held, so the calls below
    // surely arrive during it.
    ASSERT_TRUE(waitUntil([&] { return listings(ws).size() == 1; }));
    ASSERT_TRUE(context->shell().profileSync.isRunning());

    // The answer moves from one end of the axis to the other, so the texts differ from those the
    // pass began with.
    intake(0.05);
    const QStringList changed = ProfilePublisher::directiveTexts(store().profile());
    // Two requests during the held pass are merged into one further pass, not queued one by one.
    context->syncDecisionProfile(ws);
    context->syncDecisionProfile(ws);
    held->open();
    ASSERT_TRUE(waitUntil([&] { return !context->shell().profileSync.isRunning(); }, 30s));
    // The held pass and one more. Running both later requests would give three listings.
    EXPECT_EQ(listings(ws).size(), 2);
    const QList<QJsonObject> published = mine(ws);
    ASSERT_EQ(published.size(), 1);
    // However the held pass ended, the last state is the changed profile, in a single copy.
    EXPECT_EQ(published[0].value("content").toObject().value("directives").toArray(),
              QJsonArray::fromStringList(changed));
}

// A pass that is running keeps one workspace for the pass after it, and a later request replaces
// that one. The workspace requested in between is therefore skipped altogether.
TEST_F(ProfileObjectSync, ASwitchDuringAHeldPassPublishesOnlyToTheLatestWorkspace)
{
    const QString passedBy = cloud->state().createWorkspace("Dock", "dock", me).id;
    const QString latest = cloud->state().createWorkspace("Quay", "quay", me).id;
    intake(0.95);
    auto held = std::make_shared<LocalCloud::ReplyGate>();
    cloud->faults().add(Fault::held(held).on("GET", "/api/workspaces/" + ws + "/objects"));
    context->syncDecisionProfile(ws);
    ASSERT_TRUE(waitUntil([&] { return listings(ws).size() == 1; }));

    context->syncDecisionProfile(passedBy);
    context->syncDecisionProfile(latest);
    held->open();
    ASSERT_TRUE(waitUntil([&] { return !context->shell().profileSync.isRunning(); }, 30s));
    EXPECT_EQ(listings(ws).size(), 1);
    EXPECT_TRUE(listings(passedBy).isEmpty());
    EXPECT_EQ(listings(latest).size(), 1);
    // The held pass is not abandoned by the switch: it finishes and publishes to its own
    // workspace, and the further pass then publishes to the latest one.
    EXPECT_EQ(mine(ws).size(), 1);
    EXPECT_EQ(mine(latest).size(), 1);
    EXPECT_TRUE(mine(passedBy).isEmpty());
}

TEST_F(ProfileObjectSync, AnEmptyWorkspaceIdSendsNothing)
{
    intake(0.95);
    // Drops the requests of the sign-in, so the loop below looks at what the sync sends and
    // nothing else.
    cloud->clearReceived();
    ASSERT_TRUE(runTask(context->syncDecisionProfile(QString()), 30s));
    EXPECT_FALSE(context->shell().profileSync.isRunning());
    // An empty id would give the path "/api/workspaces//objects", which this looks for; the loop
    // below also catches any other path with objects in it.
    EXPECT_TRUE(listings(QString()).isEmpty());
    for (const LocalCloud::HttpRequest &request : cloud->received())
        EXPECT_FALSE(request.path.contains("/objects")) << request.path.toStdString();
}

// An empty profile after a failed hydration does not show that the user cleared it: the saved one
// may just not have been read. Retiring the copy on that ground would delete a profile that still
// exists.
TEST_F(ProfileObjectSync, AFailedHydrationKeepsThePublishedCopyOfAnEmptyProfile)
{
    const QString published = seed(copy());
    // The prefix makes the fault match client state requests whatever follows in the path.
    cloud->faults().add(Fault::status(500, "boom", "Down.")
                            .on("GET", "/api/client-state/", Fault::PathMatch::Prefix));
    ASSERT_TRUE(runTask(context->shell().clientState.hydrate()));
    // The test means nothing unless the hydration failed: after a clear in the same empty state,
    // the sync does retire the copy.
    ASSERT_EQ(context->shell().clientState.hydrationOutcome(),
              ClientStateSync::HydrationOutcome::Failed);

    sync();
    EXPECT_TRUE(objects().find(ws, published));
    EXPECT_TRUE(objectWrites().isEmpty());
}

} // namespace

} // namespace profile_object_sync_test

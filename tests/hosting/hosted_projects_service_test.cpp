#include "hosting_fixture.h"

#include "hosting/hosted_projects_store.h"

// The file's own namespace: test programs compile several files as one unit.
namespace hosted_projects_service_test {

using HostingTests::HostingStandIn;
using TestSupport::runTask;
using namespace std::chrono_literals;

namespace {

QJsonObject body(const LocalCloud::HttpRequest *request)
{
    // A missing request or a body that isn't a JSON object gives an empty object, so a comparison
    // fails cleanly instead of dereferencing null.
    return request ? request->jsonBody().value_or(QJsonObject {}) : QJsonObject {};
}

class HostedProjectsServiceTest : public HostingStandIn
{
};

class HostedProjectsStoreTest : public HostingStandIn
{
protected:
    HostedProjectsStore store {standIn.clock};
};

} // namespace

// The steps build on each other: the project made first is renamed, deployed to, deleted and
// restored, so moving one changes what the later ones find.
TEST_F(HostedProjectsServiceTest, SendsEachOperationToItsPathWithItsBody)
{
    const auto made = runTask(service.create("Launch", HostedVisibility::Private, std::nullopt));
    ASSERT_TRUE(made && made->ok());
    // Without an origin workspace the key is left out of the body altogether.
    EXPECT_EQ(body(lastHostedCall()),
              (QJsonObject {{"name", "Launch"}, {"visibility", "private"}}));
    const QString id = made->value().id;
    // The prefix takes 3 characters, which leaves 32 for the rest of the id.
    EXPECT_TRUE(id.startsWith("hp_") && id.size() == 35);
    EXPECT_EQ(made->value().url, "https://launch.tallowin-sites.test");

    // An empty QString is still a value, unlike nullopt, so the key is sent with an empty string.
    runTask(service.create("Other", HostedVisibility::Public, QString()));
    EXPECT_EQ(
        body(lastHostedCall()),
        (QJsonObject {{"name", "Other"}, {"visibility", "public"}, {"origin_workspace_id", ""}}));
    runTask(service.rename(id, "Launch 2"));
    EXPECT_EQ(body(lastHostedCall()), (QJsonObject {{"name", "Launch 2"}}));
    runTask(service.setVisibility(id, HostedVisibility::Public));
    EXPECT_EQ(body(lastHostedCall()), (QJsonObject {{"visibility", "public"}}));
    runTask(service.setVisitorWrites(id, true));
    EXPECT_EQ(body(lastHostedCall()), (QJsonObject {{"visitor_writes", true}}));

    const QByteArray bytes("body{}");
    const HostedManifestEntry index {
        "index.html", 2, "text/html",
        QCryptographicHash::hash("hi", QCryptographicHash::Sha256).toHex()};
    const HostedManifestEntry sheet {
        "a b/c;d.css", bytes.size(), "text/css",
        QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()};
    const auto started = runTask(service.startDeployment(id, {index, sheet}, false));
    ASSERT_TRUE(started && started->ok());
    // Compared as bytes, not as parsed JSON: entries keep the order given, each exactly as
    // toJsonBytes writes it, and a false page flag adds no key.
    EXPECT_EQ(lastHostedCall()->body,
              "{\"manifest\":[" + index.toJsonBytes() + ',' + sheet.toJsonBytes() + "]}");
    const QString deployment = started->value().deploymentId;
    // The doubled slash is deliberate. The target below has a single one, matching the manifest's
    // path, and each segment is escaped by itself: the space becomes %20 and the semicolon %3B,
    // while the slash between them stays.
    runTask(service.uploadFile(id, deployment, "a b//c;d.css", bytes));
    EXPECT_EQ(QString::fromUtf8(lastHostedCall()->target),
              "/api/hosted-projects/" + id + "/deployments/" + deployment
                  + "/files/a%20b/c%3Bd.css");
    // The upload goes out as plain bytes, though the manifest lists this file as text/css.
    EXPECT_EQ(lastHostedCall()->header("content-type"), "application/octet-stream");
    // Activation waits for every file of the manifest.
    const auto early = runTask(service.activate(id, deployment));
    ASSERT_TRUE(early && !early->ok());
    EXPECT_EQ(early->error().code(), "invalid_state");
    runTask(service.uploadFile(id, deployment, "index.html", "hi"));
    // Sending the same file twice is refused even when the bytes are identical.
    const auto again = runTask(service.uploadFile(id, deployment, "index.html", "hi"));
    ASSERT_TRUE(again && !again->ok());
    EXPECT_EQ(again->error().message(), "already_uploaded");
    const auto live = runTask(service.activate(id, deployment));
    ASSERT_TRUE(live && live->ok());
    EXPECT_EQ(live->value().activeDeploymentId, deployment);

    const auto page = runTask(service.startDeployment(id, {index}, true));
    EXPECT_TRUE(body(lastHostedCall()).value("page").toBool());
    runTask(service.unpublish(id));
    runTask(service.republish(id));
    // Deleting is not final at once: the project goes to Deleting with a purge time, and restore
    // can still bring it back to Active.
    const auto gone = runTask(service.deleteProject(id));
    ASSERT_TRUE(gone && gone->ok());
    EXPECT_EQ(gone->value().state, HostedProjectState::Deleting);
    EXPECT_TRUE(gone->value().purgeAt);
    const auto back = runTask(service.restore(id));
    ASSERT_TRUE(back && back->ok());
    EXPECT_EQ(back->value().state, HostedProjectState::Active);

    // The action word is never escaped, the id always is.
    runTask(service.unpublish("x/y"));
    EXPECT_EQ(hostedCalls().last(), "POST /api/hosted-projects/x%2Fy/unpublish");
    // Percent-encoding leaves dots as they are, so this id would survive escaping as a parent
    // folder step. The service answers with an error of kind Decoding.
    const auto refused = runTask(service.project(".."));
    ASSERT_TRUE(refused && !refused->ok());
    EXPECT_EQ(refused->error().kind(), APIError::Kind::Decoding);
}

TEST_F(HostedProjectsServiceTest, ExportsTheDataMemberSortedAndPretty)
{
    const auto made = runTask(service.create("Data", HostedVisibility::Private, std::nullopt));
    ASSERT_TRUE(made && made->ok());
    // This points at the server's own record, so changing exportData below changes what the next
    // export returns.
    LocalCloud::HostedProject *project
        = hosted().find(made->value().id, LocalCloud::LocalCloudServer::developmentUser.id);
    project->exportData = QJsonObject {{"b", 1}, {"a", 2}};
    const auto exported = runTask(service.exportData(project->id));
    ASSERT_TRUE(exported && exported->ok());
    // Objects come out with sorted keys, an indent of four spaces and a closing newline, though b
    // was put in first.
    EXPECT_EQ(exported->value(), "{\n    \"a\": 2,\n    \"b\": 1\n}\n");
    project->exportData = "hello";
    // A bare string keeps its JSON quotes and gets no newline.
    EXPECT_EQ(runTask(service.exportData(project->id))->value(), "\"hello\"");
}

TEST_F(HostedProjectsStoreTest, BindsOncePerClientAndTellsWhenHostingIsNotOffered)
{
    // Created before the store is bound, so the first load has one project to find.
    runTask(service.create("Kept", HostedVisibility::Private, std::nullopt));
    store.bind(standIn.client.get());
    ASSERT_TRUE(TestSupport::waitUntil([&] { return store.available(); }));
    EXPECT_EQ(store.projects().size(), 1);
    EXPECT_EQ(store.policy()->hostingDomain, "tallowin-sites.test");
    const int calls = int(hostedCalls().size());
    store.bind(standIn.client.get());
    // Gives a wrongly repeated load time to reach the server before the calls are counted again.
    TestSupport::processEventsFor(50ms);
    EXPECT_EQ(hostedCalls().size(), calls);

    // A failed pass keeps what was shown.
    standIn.cloud->faults().add(
        LocalCloud::Fault::status(500, "boom", "Boom").on("GET", "/api/hosted-projects/policy"));
    store.refresh();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return store.hasLoadError(); }));
    EXPECT_EQ(store.loadError(), "Couldn't refresh hosted projects.");
    EXPECT_TRUE(store.available());
    EXPECT_EQ(store.projects().size(), 1);

    // Not offered: unavailable and empty, the earlier error untouched.
    hosted().offered = false;
    store.refresh();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !store.available(); }));
    EXPECT_TRUE(store.projects().isEmpty());
    EXPECT_FALSE(store.policy());
    EXPECT_TRUE(store.hasLoadError());

    // Unbinding drops the service and also clears the error that the previous step left standing.
    store.bind(nullptr);
    EXPECT_FALSE(store.service());
    EXPECT_FALSE(store.hasLoadError());
}

TEST_F(HostedProjectsStoreTest, FollowsAnUnsettledProjectAtFourEightAndTwelveSeconds)
{
    const auto made = runTask(service.create("Fresh", HostedVisibility::Private, std::nullopt));
    ASSERT_TRUE(made && made->ok());
    LocalCloud::HostedProject *project
        = hosted().find(made->value().id, LocalCloud::LocalCloudServer::developmentUser.id);
    // Set high enough that the project stays unsettled through every pass of the loop.
    project->unsettledReads = 100;
    auto lists = [&] { return standIn.cloud->countReceived("GET", "/api/hosted-projects"); };
    store.bind(standIn.client.get());
    int scheduled = 0;
    for (const int wait : {4000, 8000, 12000}) {
        // The follow-up sleeps from the moment the pass before it scheduled it.
        ++scheduled;
        // Waiting for the count first matters: if the clock moved before the follow-up was
        // scheduled, its sleep would start late and the advances below would fall short.
        ASSERT_TRUE(TestSupport::waitUntil([&] { return store.unknownRetries() == scheduled; }));
        const int before = lists();
        // Stops 1 ms before the deadline, for example at 3999 of 4000, to show that nothing is
        // sent early; the last millisecond then has to bring exactly one more list request.
        standIn.clock.advance(std::chrono::milliseconds(wait - 1));
        TestSupport::processEventsFor(20ms);
        EXPECT_EQ(lists(), before) << wait;
        standIn.clock.advance(1ms);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return lists() == before + 1; })) << wait;
    }
    // No fourth follow-up.
    TestSupport::processEventsFor(50ms);
    const int after = lists();
    // Well past the longest delay, so a fourth follow-up would have shown itself.
    standIn.clock.advance(60s);
    TestSupport::processEventsFor(50ms);
    EXPECT_EQ(lists(), after);

    // Once settled, the count starts again; a refresh cancels a sleeping follow-up.
    project->unsettledReads = 0;
    store.refresh();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return store.unknownRetries() == 0; }));
    // A settled project may carry no value here, which is different from false. The merge rules
    // below take such a copy as it comes.
    EXPECT_EQ(store.projects().first().liveKnown, std::nullopt);
}

TEST(HostedProjectsStoreRules, KeepsTheShownCopyWhileTheServerSettlesAndUpsertsInPlace)
{
    HostedProjectDTO shown {.id = "p", .name = "Shown", .liveKnown = true};
    HostedProjectDTO fresh {.id = "p", .name = "Fresh", .liveKnown = false};
    HostedProjectDTO other {.id = "q", .name = "Other", .liveKnown = false};
    // The first list is the server's, the second what is on screen. For p, the fresh copy says
    // false, so the shown one stays; q has no shown copy and is taken although it says false too.
    const auto merged = HostedProjectsStore::mergeProjects({fresh, other}, {shown});
    EXPECT_EQ(merged, (QList<HostedProjectDTO> {shown, other}));
    HostedProjectDTO unknown {.id = "p", .name = "Unknown"};
    // With liveKnown absent, the server's copy replaces the shown one.
    EXPECT_EQ(HostedProjectsStore::mergeProjects({unknown}, {shown}), QList {unknown});

    // Declared before the store that is built on it, so it is destroyed after it.
    TestSupport::ManualClock clock;
    HostedProjectsStore store(clock);
    store.upsert(shown);
    store.upsert(other);
    // A new project goes to the front, so q, added second, comes before p.
    EXPECT_EQ(store.projects().first().id, "q");
    HostedProjectDTO renamed = shown;
    renamed.name = "Renamed";
    store.upsert(renamed);
    // An update with a known id keeps its place: p stays at index 1.
    EXPECT_EQ(store.projects().at(1).name, "Renamed");
    HostedProjectDTO deleted = other;
    deleted.state = HostedProjectState::Deleted;
    // Upserting a project in state Deleted takes it out of the list, leaving p alone.
    store.upsert(deleted);
    EXPECT_EQ(store.projects(), QList {renamed});
}

} // namespace hosted_projects_service_test

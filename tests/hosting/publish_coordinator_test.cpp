#include "hosting_fixture.h"

#include "hosting/publish_coordinator.h"

#include <QNetworkReply>
#include <QNetworkRequest>

// The file's own namespace: test programs compile several files as one unit.
namespace publish_coordinator_test {

using HostingTests::HostingStandIn;
using Kind = PublishCoordinator::Phase::Kind;
using LocalCloud::Fault;
using TestSupport::runTask;
using namespace std::chrono_literals;

namespace {

const QString uploads = QStringLiteral("/api/hosted-projects/");

class PublishCoordinatorTest : public HostingStandIn
{
protected:
    // A build of ten files under "site".
    InspectedBuild tenFiles()
    {
        write("site/index.html", "<h1>Launch</h1>");
        for (int i = 1; i < 10; ++i)
            write(QString("site/assets/part%1.js").arg(i), QByteArray(1000 * i, char('a' + i)));
        return inspect("site");
    }
    InspectedBuild onePage()
    {
        write("page/index.html", "<p>One</p>");
        return inspect("page");
    }
    PublishCoordinator::Target fresh(QString name = QStringLiteral("Launch"))
    {
        return PublishCoordinator::Target::newProject(std::move(name), HostedVisibility::Private);
    }
    // The site's file as a browser of its owner gets it.
    QByteArray served(const QString &label, const QString &path)
    {
        QNetworkRequest request(
            standIn.cloud->baseUrl().resolved(QUrl("/__sites/" + label + "/" + path)));
        request.setRawHeader("Authorization",
                             "Bearer " + LocalCloud::LocalCloudServer::developmentToken.toUtf8());
        QNetworkReply *reply = standIn.network.get(request);
        TestSupport::waitUntil([&] { return reply->isFinished(); });
        const QByteArray body = reply->readAll();
        reply->deleteLater();
        return body;
    }

    PublishCoordinator coordinator {service, standIn.clock};
};

} // namespace

TEST_F(PublishCoordinatorTest, PublishesFourUploadsAtATimeAndTheSiteIsServedByteForByte)
{
    const InspectedBuild build = tenFiles();
    ASSERT_TRUE(build.problems.isEmpty());
    auto gate = std::make_shared<LocalCloud::ReplyGate>();
    // The deployment's start passes; its uploads and activation wait for the gate.
    standIn.cloud->faults().add(
        Fault::held(gate).on("POST", uploads, Fault::PathMatch::Prefix).nth(2).times(1000));
    QList<PublishCoordinator::Phase> phases;
    QObject::connect(&coordinator, &PublishCoordinator::phaseChanged, &coordinator,
                     [&] { phases.append(coordinator.phase()); });
    bool finished = false;
    // A named lambda: its captures must outlive the coroutine.
    auto body = [&]() -> QCoro::Task<> {
        co_await coordinator.publish(build, fresh(), QStringLiteral("ws_1"));
        finished = true;
    };
    auto running = body();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return uploadsReceived() == 4; }));
    TestSupport::processEventsFor(100ms);
    EXPECT_EQ(uploadsReceived(), 4);
    EXPECT_EQ(coordinator.phase(), PublishCoordinator::Phase::uploading(0, 10));
    gate->open();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return finished; }));
    ASSERT_EQ(coordinator.phase().kind, Kind::Published) << coordinator.phase().text.toStdString();
    EXPECT_EQ(uploadsReceived(), 10);

    QList<Kind> kinds;
    for (const auto &phase : phases) {
        if (kinds.isEmpty() || kinds.last() != phase.kind)
            kinds.append(phase.kind);
    }
    EXPECT_EQ(kinds, (QList {Kind::Preparing, Kind::Uploading, Kind::Activating, Kind::Published}));
    for (int done = 0; done <= 10; ++done)
        EXPECT_TRUE(phases.contains(PublishCoordinator::Phase::uploading(done, 10))) << done;

    const PublishCoordinator::Outcome outcome = *coordinator.outcome();
    EXPECT_EQ(outcome.url, QUrl("https://launch.tallowin-sites.test"));
    EXPECT_EQ(coordinator.created()->id, outcome.projectId);
    EXPECT_EQ(served("launch", ""), "<h1>Launch</h1>");
    EXPECT_EQ(served("launch", "assets/part7.js"), QByteArray(7000, 'h'));
}

TEST_F(PublishCoordinatorTest, AFileEditedAfterInspectionPutsNothingLive)
{
    const InspectedBuild build = tenFiles();
    write("site/assets/part3.js", "edited");
    runTask(coordinator.publish(build, fresh(), std::nullopt));
    EXPECT_EQ(coordinator.phase(),
              PublishCoordinator::Phase::failed(
                  "assets/part3.js changed while publishing. Nothing went live; publish again."));
    EXPECT_EQ(standIn.cloud->countReceived("POST",
                                           uploads + coordinator.created()->id + "/deployments/"
                                               + hosted().projects.first().deployments.first().id
                                               + "/activate"),
              0);
    EXPECT_FALSE(hosted().projects.first().activeDeploymentId);
    EXPECT_FALSE(coordinator.outcome());
}

TEST_F(PublishCoordinatorTest, SendsAnUnreachableUploadThreeTimesThenSaysSo)
{
    const InspectedBuild build = onePage();
    // After the deployment's start every upload is dropped; the waits between the sends are the
    // coordinator's, on the manual clock.
    standIn.cloud->faults().add(
        Fault::drop().on("POST", uploads, Fault::PathMatch::Prefix).nth(2).times(100));
    HostingTests::TimedUploads timed(service, standIn.clock);
    PublishCoordinator dropped(timed, standIn.clock);
    const TallowinKit::Milliseconds start = standIn.clock.monotonicNow();
    bool finished = false;
    // A named lambda: its captures must outlive the coroutine.
    auto body = [&]() -> QCoro::Task<> {
        co_await dropped.publish(build, fresh(), std::nullopt);
        finished = true;
    };
    auto running = body();
    for (const auto wait : {800ms, 1600ms}) {
        ASSERT_TRUE(
            TestSupport::waitUntil([&] { return standIn.clock.sleepRequests().contains(wait); }));
        const qsizetype sent = timed.sends.size();
        standIn.clock.advance(wait - 1ms);
        TestSupport::processEventsFor(30ms);
        EXPECT_EQ(timed.sends.size(), sent);
        standIn.clock.advance(1ms);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return timed.sends.size() == sent + 1; }));
    }
    ASSERT_TRUE(TestSupport::waitUntil([&] { return finished; }));
    EXPECT_EQ(timed.sends, (QList {start, start + 800ms, start + 2400ms}));
    EXPECT_EQ(dropped.phase(),
              PublishCoordinator::Phase::failed("Couldn't reach Tallowin. Nothing went live."));
    EXPECT_FALSE(hosted().projects.first().activeDeploymentId);
}

TEST_F(PublishCoordinatorTest, ALimitIsNotRetriedAndAnotherRunReusesTheProject)
{
    const InspectedBuild build = onePage();
    standIn.cloud->faults().add(Fault::status(429, "rate_limited", "Slow down")
                                    .on("POST", uploads, Fault::PathMatch::Prefix)
                                    .nth(2));
    runTask(coordinator.publish(build, fresh(), std::nullopt));
    EXPECT_EQ(coordinator.phase(),
              PublishCoordinator::Phase::failed(
                  "You've reached a publishing limit. Nothing went live; try again later."));
    EXPECT_EQ(uploadsReceived(), 1);

    // The next run, with another name, renames the project it made and makes no other.
    runTask(coordinator.publish(build, fresh("Launch two"), std::nullopt));
    ASSERT_EQ(coordinator.phase().kind, Kind::Published);
    EXPECT_EQ(hosted().projects.size(), 1);
    EXPECT_EQ(hosted().projects.first().name, "Launch two");
    EXPECT_EQ(standIn.cloud->countReceived("POST", "/api/hosted-projects"), 1);
    EXPECT_EQ(coordinator.created()->name, "Launch two");

    // An update makes no create, rename or visibility call.
    const QString id = coordinator.created()->id;
    standIn.cloud->clearReceived();
    PublishCoordinator update(service, standIn.clock);
    runTask(update.publish(
        build, PublishCoordinator::Target::update(id, "Launch two", HostedVisibility::Private),
        std::nullopt));
    EXPECT_EQ(update.phase().kind, Kind::Published);
    EXPECT_EQ(standIn.cloud->countReceived("POST", "/api/hosted-projects"), 0);
    EXPECT_EQ(standIn.cloud->countReceived("PATCH", "/api/hosted-projects/" + id), 0);
}

TEST_F(PublishCoordinatorTest, AnActivationWithAnUnreadableLinkIsLiveByTheProjectsLink)
{
    const InspectedBuild build = onePage();
    const QByteArray unreadable
        = R"({"data": {"activeDeploymentId": "dep_x", "url": ""}, "meta": {"request_id": "r"}})";
    // The third POST under a project is the activation (after the start and the one upload).
    standIn.cloud->faults().add(
        Fault::reply(200, unreadable).nth(3).on("POST", uploads, Fault::PathMatch::Prefix));
    runTask(coordinator.publish(build, fresh(), std::nullopt));
    ASSERT_EQ(coordinator.phase().kind, Kind::Published) << coordinator.phase().text.toStdString();
    EXPECT_EQ(coordinator.phase().url, QUrl("https://launch.tallowin-sites.test"));

    // When the project cannot say it either, the run says the site went live.
    standIn.cloud->faults().add(
        Fault::reply(200, unreadable).nth(3).on("POST", uploads, Fault::PathMatch::Prefix));
    standIn.cloud->faults().add(
        Fault::status(500, "boom", "Boom").on("GET", uploads + coordinator.created()->id));
    runTask(coordinator.publish(build, fresh(), std::nullopt));
    EXPECT_EQ(coordinator.phase(),
              PublishCoordinator::Phase::failed("It went live, but its link couldn't be read."));
}

TEST_F(PublishCoordinatorTest, CancelEndsTheRunIdleAndTheScratchFolderGoesWithItsOwner)
{
    const InspectedBuild build = tenFiles();
    auto gate = std::make_shared<LocalCloud::ReplyGate>();
    standIn.cloud->faults().add(
        Fault::held(gate).on("POST", uploads, Fault::PathMatch::Prefix).nth(2).times(1000));
    bool finished = false;
    // A named lambda: its captures must outlive the coroutine.
    auto body = [&]() -> QCoro::Task<> {
        co_await coordinator.publish(build, fresh(), std::nullopt);
        finished = true;
    };
    auto running = body();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return uploadsReceived() == 4; }));
    coordinator.cancel();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return finished; }));
    EXPECT_EQ(coordinator.phase(), PublishCoordinator::Phase::idle());
    gate->open();

    const QString scratch = write("hosted-page-1/index.html", "x");
    {
        auto owned = std::make_shared<HostedScratchFolder>(QFileInfo(scratch).path());
        PublishCoordinator holder(service, standIn.clock, std::nullopt, owned);
        owned.reset();
        EXPECT_TRUE(QFileInfo::exists(scratch));
    }
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(scratch).path()));
}

} // namespace publish_coordinator_test

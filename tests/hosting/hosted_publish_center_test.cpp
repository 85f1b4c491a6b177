#include "hosting_fixture.h"

#include "discussion/discussion_service.h"
#include "hosting/hosted_publish_center.h"
#include "hosting/hosted_request_payloads.h"

#include "event_log.h"

// The file's own namespace: test programs compile several files as one unit.
namespace hosted_publish_center_test {

using HostingTests::HostingStandIn;
using Kind = HostedPublishCenter::RequestState::Kind;
using RequestState = HostedPublishCenter::RequestState;
using namespace std::chrono_literals;

namespace {

// The ledger keeps mentions in lower case, so this id matches a message that mentions CRITIC.
const QString agent = QStringLiteral("critic");

// The panels the centre asked for, standing in for the shell's windows.
class PanelsShown
{
public:
    // Whoever calls close gets panelClosed on the centre before the call returns, so the centre
    // sees both steps in one turn of the event loop.
    struct Panel final : HostedPublishCenter::Panel
    {
        explicit Panel(PanelsShown &shown)
            : shown(shown)
        { }
        void bringForward() override { ++shown.broughtForward; }
        void close() override { shown.center->panelClosed(); }
        PanelsShown &shown;
    };

    // The returned maker captures this object by pointer, so the object must stay where it is for
    // as long as the centre can open panels.
    HostedPublishCenter::PanelMaker maker()
    {
        return [this](HostedPublishCenter::Session &session) {
            sessions.append(&session);
            return std::make_unique<Panel>(*this);
        };
    }

    // Has to be set before a panel can close, since close uses it without a check. SetUp sets it
    // before handing over the maker.
    HostedPublishCenter *center = nullptr;
    // One entry for each panel made, in order. Nothing is taken out when a panel closes, so the
    // size counts the panels opened so far, and only the entry of the open panel should be read.
    QList<HostedPublishCenter::Session *> sessions;
    int broughtForward = 0;
};

class PublishCenter : public HostingStandIn
{
protected:
    void SetUp() override
    {
        HostingStandIn::SetUp();
        // With the time fixed at 12:00:00, the person's message falls at 11:59:00 and the agent's
        // request at 11:59:30, so the age limits can be tested to the second.
        standIn.clock.setWallClock(QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC));
        write("work/dist/index.html", "<h1>Built</h1>");
        write("work/dist/app.js", "go()");
        panels.center = &center;
        center.setPanelMaker(panels.maker());
        center.configure(standIn.client.get(), standIn.ws);
        // Configuring only starts the store's first load. A failed assertion here also keeps the
        // test body from running against a store that isn't ready.
        ASSERT_TRUE(TestSupport::waitUntil([&] { return store.available(); }));
    }

    QString work() const { return folder.path() + "/work"; }

    // The person asked the agent, a minute ago, in no scope.
    void personAsked(const QString &eventId = QStringLiteral("evt_h"),
                     QStringList mentions = {QStringLiteral("CRITIC")})
    {
        // The time is taken from the clock at the moment of the call, so a test that moves the
        // clock afterwards makes the message older.
        ledger.record(eventId, std::nullopt, mentions, standIn.clock.now().addSecs(-60));
    }

    // A request that passes each check of consider: private, naming the recorded message as its
    // parent, and naming no project, so a new one is made.
    HostedProjectRequestStamp stamp() const
    {
        return {QStringLiteral("dist"), QStringLiteral("Launch"), HostedVisibility::Private,
                QStringLiteral("evt_h"), std::nullopt};
    }
    // Where the request was seen. Its parent is the same evt_h that the stamp names, and consider
    // wants the two to agree; its creation time lies 30 seconds after the message.
    HostedPublishCenter::Context context() const
    {
        return {QStringLiteral("evt_r"), agent, std::nullopt, standIn.clock.now().addSecs(-30),
                QStringLiteral("evt_h")};
    }
    // Counts the projects asked for. The later steps of a publish post to longer paths below this
    // one, so a whole publish still counts as one.
    int creates() const { return standIn.cloud->countReceived("POST", "/api/hosted-projects"); }
    // Picks out receipts by the hosted_project key in the payload. Other events in the workspace's
    // log are passed over, so the tests can compare exact counts.
    QList<QJsonObject> receipts() const
    {
        QList<QJsonObject> found;
        for (const QJsonObject &event :
             standIn.cloud->state().area<LocalCloud::EventLog>().events(standIn.ws)) {
            if (event.value("payload").toObject().contains("hosted_project"))
                found.append(event);
        }
        return found;
    }

    // Has three cases: a pane with a folder, a pane without one, and no pane at all. The centre
    // asks for it through a lambda on each lookup, so a test can change it midway.
    std::optional<HostedPublishCenter::AgentPane> pane {HostedPublishCenter::AgentPane {work()}};
    // The order of these members matters. The centre is built from the store, the ledger and the
    // discussions, so they are declared before it and are destroyed after it.
    HostedProjectsStore store {standIn.clock};
    HostedSendLedger ledger;
    DiscussionService discussions {*standIn.client};
    QString workspaces = folder.path() + "/workspaces";
    HostedPublishCenter center {
        {store, ledger, standIn.clock, standIn.clock, [this](const QString &) { return pane; },
         [this]() -> DiscussionServicing & { return discussions; }, [this] { return workspaces; }}};
    PanelsShown panels;
};

// One way to spoil a request that would otherwise be published. The change runs after the message
// is recorded and after the stamp and context are built, so moving the clock leaves the context's
// creation time as it was.
struct RefusedCase
{
    const char *name;
    std::function<void(HostedProjectRequestStamp &, HostedPublishCenter::Context &,
                       TestSupport::ManualClock &, HostedSendLedger &)>
        change;
};

// PublishCenter is already a test fixture, so only the parameter interface is added; deriving from
// TestWithParam as well would bring in a second test base.
class PublishCenterRefuses
    : public PublishCenter
    , public ::testing::WithParamInterface<RefusedCase>
{
};

} // namespace

TEST_F(PublishCenter, PublishesAnAnswerToThePersonsMessageByItselfAndPostsTheReceipt)
{
    personAsked();
    QList<RequestState> states;
    // The state is read inside the signal, so the list holds each step as it happened. Reading it
    // after the wait would show only the last one.
    QObject::connect(&center, &HostedPublishCenter::stateChanged, &center,
                     [&](const QString &id) { states.append(center.state(id)); });
    center.consider(stamp(), context());
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        return center.state("evt_r").kind == Kind::Published;
    })) << center.state("evt_r").text.toStdString();
    EXPECT_EQ(states.first(), RequestState::working("Publishing…"));
    EXPECT_EQ(center.state("evt_r"),
              RequestState::published(QUrl("https://launch.tallowin-sites.test"),
                                      HostedVisibility::Private));
    // The published state doesn't tell whether the receipt event has arrived, so the receipt has
    // its own wait.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return receipts().size() == 1; }));
    const QJsonObject receipt = receipts().first();
    // The receipt answers the agent's request, not the person's message, and so lands in the
    // thread of evt_r.
    EXPECT_EQ(receipt.value("parent_id"), "evt_r");
    EXPECT_EQ(receipt.value("type"), "human.message");
    EXPECT_TRUE(hostedReceiptStamp(TallowinKit::JSONValue::fromJson(receipt.value("payload"))));
    // The entry is gone once it has been used, so no other request can publish on the strength of
    // the same message.
    EXPECT_FALSE(ledger.lookup("evt_h"));
    EXPECT_EQ(hosted().projects.first().originWorkspaceId, standIn.ws);

    // Shown again, it never publishes twice.
    center.consider(stamp(), context());
    // There is no state change to wait for when nothing should happen. Running the event loop for
    // a moment gives an unwanted second publish the time to reach the cloud.
    TestSupport::processEventsFor(50ms);
    EXPECT_EQ(creates(), 1);
    EXPECT_TRUE(panels.sessions.isEmpty());
}

// A refusal must leave no trace: no failure text, no mark that the request was handled, and no
// project in the cloud.
TEST_P(PublishCenterRefuses, LeavesTheRequestIdleWithoutAWord)
{
    personAsked();
    HostedProjectRequestStamp asked = stamp();
    HostedPublishCenter::Context ctx = context();
    GetParam().change(asked, ctx, standIn.clock, ledger);
    center.consider(asked, ctx);
    TestSupport::processEventsFor(50ms);
    EXPECT_EQ(center.state(ctx.requestEventId), RequestState::idle());
    EXPECT_FALSE(center.isHandled(ctx.requestEventId));
    EXPECT_EQ(creates(), 0);
}

// Each row breaks one rule. In ElevenMinutesLater the message is 60 seconds old and the clock
// moves 541 further, which makes 601 seconds, just past ten minutes. In CreatedBeforeTheMessage
// the request dates from 11:58:59 and the message from 11:59:00, one second too early.
INSTANTIATE_TEST_SUITE_P(
    Requests, PublishCenterRefuses,
    ::testing::Values(
        RefusedCase {
            "Public",
            [](auto &s, auto &, auto &, auto &) { s.visibility = HostedVisibility::Public; }},
        RefusedCase {"NoParentNamed",
                     [](auto &s, auto &, auto &, auto &) { s.parentEventId.reset(); }},
        RefusedCase {"AtTheTopLevel", [](auto &, auto &c, auto &, auto &) { c.parentId.reset(); }},
        RefusedCase {"InAnotherThread",
                     [](auto &, auto &c, auto &, auto &) { c.parentId = QStringLiteral("evt_x"); }},
        RefusedCase {
            "InAnotherRoom",
            [](auto &, auto &c, auto &, auto &) { c.roomScopeId = QStringLiteral("room"); }},
        RefusedCase {"AnotherAgent",
                     [](auto &, auto &c, auto &, auto &) { c.agentId = QStringLiteral("ana"); }},
        RefusedCase {"ElevenMinutesLater",
                     [](auto &, auto &, auto &clock, auto &) { clock.advance(541s); }},
        RefusedCase {
            "CreatedBeforeTheMessage",
            [](auto &, auto &c, auto &clock, auto &) { c.createdAt = clock.now().addSecs(-61); }},
        RefusedCase {"CreatedSixHundredAndOneSecondsAfter",
                     [](auto &, auto &c, auto &clock, auto &ledger) {
                         // Recording the same id again replaces the first entry, so the message
                         // now dates from 11:49:59, and the request, created at 12:00:00, comes
                         // 601 seconds after it.
                         ledger.record("evt_h", std::nullopt, {"critic"},
                                       clock.now().addSecs(-601));
                         c.createdAt = clock.now();
                     }},
        RefusedCase {"UnlistedProject",
                     [](auto &s, auto &, auto &, auto &) {
                         // The id has the right form and gets through the request reader. It is
                         // refused because the store lists no such project.
                         s.projectId = QStringLiteral("hp_0123456789abcdef0123456789abcdef");
                     }},
        RefusedCase {"MessageAlreadyAnswered",
                     [](auto &, auto &, auto &, auto &ledger) { ledger.take("evt_h"); }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PublishCenter, OneMessageAnswersOneRequestAndASwitchForgetsEverything)
{
    personAsked();
    center.consider(stamp(), context());
    HostedPublishCenter::Context second = context();
    second.requestEventId = QStringLiteral("evt_r2");
    // Called before the event loop runs again, so the first request must have claimed the message
    // inside its own consider call. Were the entry taken only when the publish ends, both requests
    // would go ahead.
    center.consider(stamp(), second);
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return center.state("evt_r").kind == Kind::Published; }));
    EXPECT_EQ(center.state("evt_r2"), RequestState::idle());

    // The first message has been used up by now. This new one makes sure the ledger holds
    // something for the switch of workspace to forget.
    personAsked(QStringLiteral("evt_other"));
    center.configure(standIn.client.get(), QStringLiteral("ws_other"));
    EXPECT_EQ(center.state("evt_r"), RequestState::idle());
    EXPECT_FALSE(center.isHandled("evt_r"));
    EXPECT_FALSE(ledger.lookup("evt_other"));
    center.configure(nullptr, std::nullopt);
    EXPECT_FALSE(store.available());
}

TEST_F(PublishCenter, FindsTheBuildOnlyInsideTheAgentsWorkingFolder)
{
    write("outside/index.html", "secret");
    // The link lies inside the working folder but leads out of it. The check must therefore
    // compare resolved paths, as the path's text alone looks harmless.
    ASSERT_TRUE(QFile::link(folder.path() + "/outside", work() + "/escape"));
    using Error = HostedPublishCenter::FolderError;
    using Checked = std::variant<QString, Error>;
    // The answer is the canonical path, with links resolved. A temporary folder may itself be
    // reached through a link, so the plain joined path could differ.
    EXPECT_EQ(HostedPublishCenter::checkedFolder("dist", work()),
              Checked(QFileInfo(work() + "/dist").canonicalFilePath()));
    EXPECT_EQ(HostedPublishCenter::checkedFolder("escape", work()), Checked(Error::Outside));
    // A file isn't accepted as a build folder, and gets the same answer as a path that doesn't
    // exist.
    EXPECT_EQ(HostedPublishCenter::checkedFolder("dist/index.html", work()),
              Checked(Error::NotFound));
    EXPECT_EQ(HostedPublishCenter::checkedFolder("missing", work()), Checked(Error::NotFound));

    // The pane's folder, else the agent's managed folder; nothing without a pane.
    EXPECT_EQ(center.workingFolder(agent), work());
    const QString managed = workspaces + "/" + standIn.ws + "/" + agent;
    QDir().mkpath(managed);
    // A pane that names no folder still counts as an agent on this computer, so the lookup falls
    // back to the managed folder, made up of the workspaces folder, the workspace id and the agent
    // id.
    pane = HostedPublishCenter::AgentPane {std::nullopt};
    EXPECT_EQ(center.workingFolder(agent), managed);
    pane.reset();
    EXPECT_EQ(center.workingFolder(agent), std::nullopt);

    // This request passes the checks that would leave it idle, so the missing pane is told as a
    // failure with a reason.
    personAsked();
    center.consider(stamp(), context());
    ASSERT_TRUE(TestSupport::waitUntil([&] { return center.state("evt_r").kind == Kind::Failed; }));
    EXPECT_EQ(center.state("evt_r").text,
              "That agent isn't running on this computer, so its build can't be read here.");
}

TEST_F(PublishCenter, SaysEachFailureInTheUsersWords)
{
    using Error = HostedPublishCenter::FolderError;
    EXPECT_EQ(HostedPublishCenter::message(Error::NotFound),
              "Couldn't find that build folder on this computer.");
    EXPECT_EQ(HostedPublishCenter::message(Error::Outside),
              "That folder is outside the agent's working folder, so it wasn't published.");
    EXPECT_EQ(HostedPublishCenter::message(APIError::offline()),
              "Couldn't reach Tallowin. Nothing went live.");
    // A server error with the code transport means that the network failed, so it reads the same
    // as being offline.
    EXPECT_EQ(HostedPublishCenter::message(APIError::server("transport", "Network error.")),
              "Couldn't reach Tallowin. Nothing went live.");
    EXPECT_EQ(HostedPublishCenter::message(APIError::notFound()),
              "Couldn't check that project. Nothing went live.");
    EXPECT_EQ(HostedPublishCenter::message(InspectionFailure {"x"}), "Couldn't read that build.");
}

// Follows two panels in turn: one closed without publishing and one closed after a publish that is
// held up halfway.
TEST_F(PublishCenter, ABuildWithProblemsOpensThePanelWhichRecordsItsOutcomeWhenClosed)
{
    // The folder exists but has no index.html, so inspection finds a problem. That turns a request
    // which qualified for publishing by itself into one that needs the panel.
    write("work/broken/page.html", "no index");
    HostedProjectRequestStamp broken = stamp();
    broken.dir = QStringLiteral("broken");
    personAsked();
    center.consider(broken, context());
    ASSERT_TRUE(TestSupport::waitUntil([&] { return panels.sessions.size() == 1; }));
    EXPECT_EQ(center.state("evt_r"), RequestState::idle());
    HostedPublishCenter::Session &session = *panels.sessions.first();
    EXPECT_FALSE(session.build.problems.isEmpty());
    EXPECT_EQ(session.name, "Launch");

    // While the panel is open, another request's action only brings it forward.
    HostedPublishCenter::Context other = context();
    other.requestEventId = QStringLiteral("evt_r2");
    // There is one panel at a time. The second request isn't queued: it stays idle and has to be
    // presented again later.
    center.present(stamp(), other);
    EXPECT_EQ(panels.broughtForward, 1);
    EXPECT_EQ(center.state("evt_r2"), RequestState::idle());

    // Closed without a publish: idle, no receipt.
    EXPECT_TRUE(center.mayClosePanel());
    center.closePanelIfDone();
    EXPECT_FALSE(center.session());
    EXPECT_EQ(center.state("evt_r"), RequestState::idle());

    // A publish in the panel: the window stays while it runs, and its outcome is recorded.
    center.present(stamp(), other);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return panels.sessions.size() == 2; }));
    HostedPublishCenter::Session &publishing = *panels.sessions.last();
    auto gate = std::make_shared<LocalCloud::ReplyGate>();
    // Making the project posts to the path without the final slash, so it doesn't match the prefix
    // and goes through. From the second matching post on, replies wait for the gate, which keeps
    // the publish running for as long as the test needs.
    standIn.cloud->faults().add(
        LocalCloud::Fault::held(gate)
            .on("POST", "/api/hosted-projects/", LocalCloud::Fault::PathMatch::Prefix)
            .nth(2)
            .times(100));
    // The task is kept and not waited for, since it can't finish while the gate is shut. Public is
    // allowed here, although consider refuses it, because this publish is started from the panel.
    auto running = publishing.coordinator->publish(
        publishing.build,
        PublishCoordinator::Target::newProject(publishing.name, HostedVisibility::Public),
        standIn.ws);
    // Once an upload has arrived, the publish is surely under way, and the checks on closing can't
    // run too early.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return uploadsReceived() > 0; }));
    EXPECT_FALSE(center.mayClosePanel());
    // Does nothing while a publish runs, so the session and its coordinator stay alive for the
    // replies still to come.
    center.closePanelIfDone();
    EXPECT_TRUE(center.session());
    gate->open();
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        return publishing.coordinator->phase().kind == PublishCoordinator::Phase::Kind::Published;
    }));
    // The coordinator has finished, but the centre learns the outcome here, as the panel closes.
    // Only then do the state and the receipt follow.
    center.closePanelIfDone();
    EXPECT_EQ(center.state("evt_r2").kind, Kind::Published);
    EXPECT_EQ(center.state("evt_r2").visibility, HostedVisibility::Public);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return receipts().size() == 1; }));
}

TEST_F(PublishCenter, APanelForAProjectThatCannotBeUpdatedSaysWhy)
{
    HostedProjectRequestStamp update = stamp();
    update.projectId = QStringLiteral("hp_0123456789abcdef0123456789abcdef");
    // No message was recorded in this test: present doesn't ask the ledger, as consider does.
    center.present(update, context());
    EXPECT_EQ(center.state("evt_r"), RequestState::working("Checking the build…"));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return center.state("evt_r").kind == Kind::Failed; }));
    EXPECT_EQ(center.state("evt_r").text,
              "That project isn't one of yours, so there is nothing to update.");

    HostedProjectsService own(*standIn.client);
    const auto made = TestSupport::runTask(own.create("Held", HostedVisibility::Private, {}));
    // The state is changed in the cloud's own records, behind the store's back, so the store needs
    // the refresh below to learn of the project and its suspension.
    hosted().projects.first().state = QStringLiteral("suspended");
    store.refresh();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return store.projects().size() == 1; }));
    update.projectId = made->value().id;
    center.present(update, context());
    // Waits for the text and not for the kind, because evt_r may still be in the failed state of
    // the first attempt, which would end the wait at once.
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return center.state("evt_r").text == "That project can't be updated right now."; }));
    EXPECT_TRUE(panels.sessions.isEmpty());
}

TEST_F(PublishCenter, APublishThatMadeTheProjectAndFailedIsUpdatedNextTime)
{
    personAsked();
    // The failure hits the steps after the project is made, since the prefix ends in a slash. What
    // remains is a project with nothing live, which the centre has to remember.
    standIn.cloud->faults().add(
        LocalCloud::Fault::status(500, "boom", "Boom")
            .on("POST", "/api/hosted-projects/", LocalCloud::Fault::PathMatch::Prefix));
    center.consider(stamp(), context());
    ASSERT_TRUE(TestSupport::waitUntil([&] { return center.state("evt_r").kind == Kind::Failed; }));
    EXPECT_EQ(center.state("evt_r").text, "Publishing didn't finish. Nothing went live.");
    ASSERT_TRUE(center.createdFor("evt_r"));

    center.present(stamp(), context());
    ASSERT_TRUE(TestSupport::waitUntil([&] { return panels.sessions.size() == 1; }));
    HostedPublishCenter::Session &session = *panels.sessions.first();
    // The new session starts out knowing the project left by the failed attempt.
    EXPECT_EQ(session.coordinator->created(), center.createdFor("evt_r"));
    // The target asks for a new project, yet the coordinator reuses the one it already knows. That
    // is why the count of creates stays at 1 and the existing project takes the new name.
    TestSupport::runTask(session.coordinator->publish(
        session.build, PublishCoordinator::Target::newProject("Renamed", HostedVisibility::Private),
        standIn.ws));
    center.closePanelIfDone();
    EXPECT_EQ(center.state("evt_r").kind, Kind::Published);
    EXPECT_EQ(creates(), 1);
    EXPECT_EQ(hosted().projects.first().name, "Renamed");
    // The link from request to project is needed only until a publish succeeds, and is then
    // dropped.
    EXPECT_FALSE(center.createdFor("evt_r"));
}

} // namespace hosted_publish_center_test

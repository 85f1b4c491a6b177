// The approval centre against the local stand-in.
#include "agents/ports/terminal_recorders.h"
#include "agents/terminal/session_environment.h"
#include "api/token_providing.h"
#include "api/url_session_api_client.h"
#include "discussion/approvals/permission_approval_center.h"
#include "discussion/discussion_service.h"
#include "foundation/settings/app_preferences.h"
#include "foundation/user_defaults.h"
#include "local_cloud_server.h"
#include "manual_clock.h"
#include "permission_requests.h"
#include "task_runner.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace permission_approval_center_test {

using LocalCloud::Fault;
using LocalCloud::LocalCloudServer;
using LocalCloud::PermissionRequests;
using TestSupport::runTask;
using TestSupport::waitUntil;
using namespace std::chrono_literals;

namespace {

// Keeps each claim in the order it was raised, so a test can count claims and compare them with
// the requests that caused them.
struct RecordingClaims final : BugReportRecording
{
    QList<BugClaim> claims;
    void recordClaim(const BugClaim &claim) override { claims.append(claim); }
};

class ApprovalCenter : public testing::Test
{
protected:
    // The order follows the dependencies: the server gives the base address for the client, the
    // client carries the service, and the centre takes the service and preferences last. Each test
    // gets a new settings file in its own folder, so no mode is carried over.
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        cloud = LocalCloudServer::start(&clock);
        ASSERT_TRUE(cloud);
        // Both workspaces are created for the development user, whose token the client sends with
        // its requests.
        const QString dev = LocalCloudServer::developmentUser.id;
        harbour = cloud->state().createWorkspace("Harbour", "harbour", dev).id;
        quay = cloud->state().createWorkspace("Quay", "quay", dev).id;
        client = std::make_unique<URLSessionAPIClient>(cloud->baseUrl(), network, tokens, clock);
        service = std::make_unique<DiscussionService>(*client);
        defaults = std::make_unique<UserDefaults>(folder.filePath("defaults.conf"));
        preferences = std::make_unique<AppPreferences>(*defaults);
        center = std::make_unique<PermissionApprovalCenter>(PermissionApprovalCenter::Services {
            *service, *preferences, claims, sessions, clock, clock});
    }

    // Writes to the same defaults the preferences are built on. The tests set the mode before
    // binding a workspace, so that the first poll already runs under it.
    void setMode(const char *mode) { defaults->setValue(AppPreferences::approvalModeKey, mode); }

    // Puts a pending request into the server's state without going through the client, and returns
    // its id. Rows keep the order of the calls, which the order checks rely on.
    QString ask(const QString &workspace, const QString &agent, const QString &action)
    {
        return cloud->state()
            .area<PermissionRequests>()
            .create(cloud->state(), workspace, agent, action, "{}")
            .value("id")
            .toString();
    }

    // Reads the server's own copy of a request, so a test sees whether a decision really arrived
    // and not only what the centre believes. An unknown id gives an empty object.
    QJsonObject stored(const QString &workspace, const QString &id)
    {
        for (const QJsonObject &row :
             cloud->state().area<PermissionRequests>().requests[workspace]) {
            if (row.value("id").toString() == id)
                return row;
        }
        return {};
    }

    // Requests are counted when the server receives them, so a list whose answer is being held
    // back by a fault already counts. Tests use this to act between request and answer.
    int lists(const QString &workspace) const
    {
        return cloud->countReceived("GET", "/api/workspaces/" + workspace + "/permission-requests");
    }

    QStringList pendingIds() const
    {
        QStringList ids;
        for (const PermissionRequest &request : center->pending())
            ids.append(request.id);
        return ids;
    }

    // The order of these members matters: they are destroyed from last to first, so the centre
    // goes before the sessions, claims, preferences, service and clock it was built with, and the
    // folder is removed last.
    QTemporaryDir folder;
    TestSupport::ManualClock clock;
    std::unique_ptr<LocalCloudServer> cloud;
    QString harbour;
    QString quay;
    QNetworkAccessManager network;
    StaticTokenProvider tokens {LocalCloudServer::developmentToken};
    std::unique_ptr<URLSessionAPIClient> client;
    std::unique_ptr<DiscussionService> service;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<AppPreferences> preferences;
    RecordingClaims claims;
    AgentSessionScope sessions;
    std::unique_ptr<PermissionApprovalCenter> center;
};

TEST_F(ApprovalCenter, ModeAllRaisesOneClaimPerNewRequestAndPublishesTheServersOrder)
{
    setMode("all");
    const QString first = ask(harbour, "claude", "Bash");
    const QString second = ask(harbour, "codex", "Edit");
    const QString third = ask(harbour, "claude", "Read");
    // Attached before the binding, because the switch itself announces an emptied list and that
    // signal belongs to the expected two.
    QSignalSpy published(center.get(), &PermissionApprovalCenter::pendingChanged);
    center->setWorkspace(harbour);
    ASSERT_TRUE(waitUntil([&] { return center->pending().size() == 3; }));
    EXPECT_EQ(pendingIds(), (QStringList {first, second, third}));
    ASSERT_EQ(claims.claims.size(), 3);
    // The second request, from codex for "Edit". The agent, the action and the request's own id
    // must all come from the same row; the id as scope ties the claim to that one request.
    const BugClaim &claim = claims.claims.at(1);
    EXPECT_EQ(claim.kind, BugClaimKind::AttentionRaised);
    EXPECT_EQ(claim.agentId, QString("codex"));
    EXPECT_EQ(claim.summary, QString("was flagged as needing you"));
    EXPECT_EQ(claim.detail, QString("permission: Edit"));
    EXPECT_EQ(claim.scope, second);
    EXPECT_EQ(published.size(), 2); // emptied at the switch, then the list

    // The same ids again: nothing published, no claim. The next tick comes 20 s later.
    EXPECT_EQ(lists(harbour), 1);
    clock.advance(20s);
    ASSERT_TRUE(waitUntil([&] { return lists(harbour) == 2; }));
    // The second list was only seen to arrive at the server. This gives its answer time to be
    // handled, so that the unchanged counts below are not merely early.
    TestSupport::processEventsFor(50ms);
    EXPECT_EQ(published.size(), 2);
    EXPECT_EQ(claims.claims.size(), 3);

    // A decision removes the request at once.
    ASSERT_TRUE(*runTask(center->decide(center->pending().at(0), "deny", QString())));
    // No clock time has passed since the decision, so the shorter list cannot come from another
    // poll.
    EXPECT_EQ(pendingIds(), (QStringList {second, third}));
    EXPECT_EQ(stored(harbour, first).value("decision").toString(), "deny");
}

TEST_F(ApprovalCenter, ModeOffAsksTheServerNothing)
{
    setMode("off");
    ask(harbour, "claude", "Bash");
    center->setWorkspace(harbour);
    // Even a tick asked for by hand must send nothing in this mode, so the silence does not just
    // come from the timer not having run.
    runTask(center->tick());
    TestSupport::processEventsFor(50ms);
    EXPECT_EQ(lists(harbour), 0);
    EXPECT_TRUE(center->pending().isEmpty());
    EXPECT_TRUE(claims.claims.isEmpty());
}

TEST_F(ApprovalCenter, AutoApprovesOnlyAgentsLaunchedHereIntoTheWorkspace)
{
    setMode("auto");
    // Of the three agents asking in Harbour, claude was launched into Harbour, cursor into Quay
    // and codex not at all. Only claude passes both conditions, launched here and into this
    // workspace.
    sessions.setWorkspace("claude", harbour);
    sessions.setWorkspace("cursor", quay);
    const QString mine = ask(harbour, "claude", "Bash");
    const QString theirs = ask(harbour, "codex", "Bash");
    const QString elsewhere = ask(harbour, "cursor", "Bash");
    center->setWorkspace(harbour);
    ASSERT_TRUE(waitUntil([&] { return stored(harbour, mine).value("status") != "pending"; }));
    // Leaves time for wrong approvals of the other two to reach the server before their status is
    // read.
    TestSupport::processEventsFor(50ms);
    EXPECT_EQ(stored(harbour, mine).value("decision").toString(), "approve");
    EXPECT_EQ(stored(harbour, mine).value("reason").toString(), "Auto-approved");
    EXPECT_EQ(stored(harbour, theirs).value("status").toString(), "pending");
    EXPECT_EQ(stored(harbour, elsewhere).value("status").toString(), "pending");
    // In this mode the requests that were not approved are neither listed nor claimed; they simply
    // stay pending on the server.
    EXPECT_TRUE(center->pending().isEmpty());
    EXPECT_TRUE(claims.claims.isEmpty());
}

// Runs under two modes because a late list does different harm in each: "all" would publish it and
// raise claims, "auto" would approve what it holds.
class SwitchDuringList
    : public ApprovalCenter
    , public testing::WithParamInterface<const char *>
{
};

TEST_P(SwitchDuringList, ALateListOfTheOldWorkspaceIsDropped)
{
    setMode(GetParam());
    // Makes the old request one that "auto" would approve. Without this session the "auto" run
    // would pass even if the late list were handled.
    sessions.setWorkspace("claude", harbour);
    const QString old = ask(harbour, "claude", "Bash");
    cloud->faults().add(
        Fault::delayed(300ms).on("GET", "/api/workspaces/" + harbour + "/permission-requests"));
    center->setWorkspace(harbour);
    // The switch has to fall after the request has left and before its answer, which is held back
    // for 300 ms. The 600 ms that follow outlast that delay, so the old list really does arrive
    // before the checks.
    ASSERT_TRUE(waitUntil([&] { return lists(harbour) == 1; }));
    center->setWorkspace(quay);
    TestSupport::processEventsFor(600ms);
    EXPECT_TRUE(center->pending().isEmpty());
    EXPECT_TRUE(claims.claims.isEmpty());
    // Still pending on the server: the late list led to no approval either.
    EXPECT_EQ(stored(harbour, old).value("status").toString(), "pending");
    EXPECT_EQ(center->workspaceId(), quay);
}

INSTANTIATE_TEST_SUITE_P(Modes, SwitchDuringList, testing::Values("all", "auto"));

TEST_F(ApprovalCenter, TheSameWorkspaceAgainChangesNothingAndAPollNowRunsOneTick)
{
    setMode("all");
    // Without a workspace a poll now lists nothing.
    ASSERT_TRUE(runTask(center->tick()));
    EXPECT_EQ(lists(quay), 0);
    // Without a workspace there is nowhere to send a decision, so decide answers false.
    EXPECT_FALSE(*runTask(center->decide(PermissionRequest {}, "approve", std::nullopt)));
    center->setWorkspace(quay);
    ASSERT_TRUE(waitUntil([&] { return lists(quay) == 1; }));
    QSignalSpy published(center.get(), &PermissionApprovalCenter::pendingChanged);
    // Binding the workspace that is already bound must not empty the list, announce anything or
    // start another poll.
    center->setWorkspace(quay);
    TestSupport::processEventsFor(30ms);
    EXPECT_EQ(published.size(), 0);
    EXPECT_EQ(lists(quay), 1);

    // The task is not awaited; its effect is seen through the request it sends. The short wait
    // afterwards shows that one call gives one list and not two.
    center->tick();
    ASSERT_TRUE(waitUntil([&] { return lists(quay) == 2; }));
    TestSupport::processEventsFor(30ms);
    EXPECT_EQ(lists(quay), 2);
}

TEST_F(ApprovalCenter, UnbindingStopsThePollEmptiesTheListOnceAndDropsWhatWasInFlight)
{
    setMode("all");
    ask(harbour, "claude", "Bash");
    center->setWorkspace(harbour);
    ASSERT_TRUE(waitUntil([&] { return center->pending().size() == 1; }));
    // The next poll's list is still on its way when the centre is unbound.
    cloud->faults().add(
        Fault::delayed(300ms).on("GET", "/api/workspaces/" + harbour + "/permission-requests"));
    ask(harbour, "codex", "Edit");
    // Starts the poll whose answer is held back, now with a second request in it that the centre
    // has not seen yet.
    center->tick();
    ASSERT_TRUE(waitUntil([&] { return lists(harbour) == 2; }));
    // Attached after the first list was published, so the only signal it should ever count is the
    // one from unbinding.
    QSignalSpy published(center.get(), &PermissionApprovalCenter::pendingChanged);

    center->unbind();

    EXPECT_EQ(published.size(), 1);
    EXPECT_TRUE(center->pending().isEmpty());
    EXPECT_EQ(center->workspaceId(), std::nullopt);
    runTask(center->tick()); // a poll now asks nothing of the account left
    EXPECT_FALSE(*runTask(center->decide(PermissionRequest {}, "approve", std::nullopt)));
    // Outlasts the 300 ms delay, so the old answer arrives at an unbound centre. The clock then
    // moves past a full poll interval to show that no timer is left; the list count stays at 2
    // through both.
    TestSupport::processEventsFor(600ms);
    clock.advance(PermissionApprovalCenter::pollInterval + 5s);
    TestSupport::processEventsFor(50ms);
    EXPECT_EQ(lists(harbour), 2);
    EXPECT_TRUE(center->pending().isEmpty());
    EXPECT_EQ(claims.claims.size(), 1) << "only the first list's request";
    EXPECT_EQ(published.size(), 1);
    center->unbind();
    EXPECT_EQ(published.size(), 1) << "an unbound centre stays quiet";

    // Bound again, even to the same workspace, it polls at once.
    center->setWorkspace(harbour);
    ASSERT_TRUE(waitUntil([&] { return center->pending().size() == 2; }, 5s));
}

TEST_F(ApprovalCenter, TheOldestPendingRequestIsTheSmallestCreationTimeFirstOfEquals)
{
    setMode("all");
    // With nothing pending there is no oldest request, and the answer is nullopt.
    EXPECT_EQ(center->oldestPending(), std::nullopt);
    ask(quay, "claude", "Bash");
    const QString second = ask(quay, "codex", "Edit");
    const QString third = ask(quay, "cursor", "Read");
    // A reference into the server's rows, so the creation times can be rewritten before the first
    // poll. Rows 1 and 2 get the same early time; of these equals the one listed first has to win,
    // which is `second`.
    auto &rows = cloud->state().area<PermissionRequests>().requests[quay];
    rows[1].insert("created_at", "2020-01-01T00:00:00.000Z");
    rows[2].insert("created_at", "2020-01-01T00:00:00.000Z");
    center->setWorkspace(quay);
    ASSERT_TRUE(waitUntil([&] { return center->pending().size() == 3; }));
    EXPECT_EQ(center->oldestPending()->id, second);
    Q_UNUSED(third)
}

TEST(PermissionApprovalCenterFiles, RemoveLegacyFilesDeletesOnlyTheRememberedApprovals)
{
    QTemporaryDir data;
    const QDir root(data.path());
    ASSERT_TRUE(root.mkpath("workspaces/ws1") && root.mkpath("workspaces/ws2"));
    // The ASSERT inside returns from this lambda only; the test itself carries on.
    const auto write = [&](const QString &path) {
        QFile file(root.filePath(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{}");
    };
    write("workspaces/ws1/approvals.json");
    write("workspaces/ws1/other.json");
    write("workspaces/loose.json");
    write("approvals.json");
    // It is given the workspaces folder and removes approvals.json one level below it, in each
    // workspace's own folder. The files beside them, directly in that folder or above it stay.
    PermissionApprovalCenter::removeLegacyFiles(root.filePath("workspaces"));
    EXPECT_FALSE(root.exists("workspaces/ws1/approvals.json"));
    EXPECT_TRUE(root.exists("workspaces/ws1/other.json"));
    EXPECT_TRUE(root.exists("workspaces/loose.json"));
    EXPECT_TRUE(root.exists("approvals.json"));
    // No folder at all: nothing happens.
    PermissionApprovalCenter::removeLegacyFiles(root.filePath("missing"));
}

} // namespace

} // namespace permission_approval_center_test

/*
 * Runs the workspace list and its selection against a local HTTP server, from sign-in to the
 * stored selection. The fixture starts the server, builds one AppRun and signs it in; tests then
 * seed workspaces straight into the server's state and drive WorkspaceSession through its calls.
 * Faults queued on the server delay, refuse or replace replies, and the count of received requests
 * shows what was really sent. The selected id lives in a defaults file that outlasts an AppRun, so
 * a second run over the same file plays a restart. Calls are coroutines: runTask() returns an
 * optional around a call's result, so `*runTask(...)` reaches the result itself.
 */
#include "api/credentials/keyring.h"
#include "api/dev_auth_provider.h"
#include "api/session_controller.h"
#include "api/url_session_api_client.h"
#include "api/workspace_session.h"
#include "foundation/user_defaults.h"
#include "local_cloud_server.h"
#include "manual_clock.h"
#include "task_runner.h"
#include "test_environment.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace workspace_session_test {

using LocalCloud::Fault;
using LocalCloud::LocalCloudServer;
using TestSupport::runTask;

namespace {

// The objects of one run of the application, signed in with the development provider.
struct AppRun
{
    AppRun(const QUrl &base, const QString &defaultsFile)
        : defaults(defaultsFile)
        , dev(DevAuthProvider::developmentUserId, "dev@example.com",
              LocalCloudServer::developmentToken)
        , session(dev, tokenStore, defaults, keyring, clock)
        , client(base, network, session, clock)
        , workspaces(client, defaults)
    { }

    // Members are built in the order declared here and destroyed in reverse. `session` is given
    // the provider, store, defaults, keyring and clock, `client` is given the network and
    // `session`, and `workspaces` is given `client`, so each must stay below what it is built
    // from.
    UserDefaults defaults;
    DevAuthProvider dev;
    KeychainTokenStore tokenStore;
    Keyring keyring {QStringLiteral("com.tallowin.test.workspaces")};
    TestSupport::ManualClock clock;
    SessionController session;
    QNetworkAccessManager network;
    URLSessionAPIClient client;
    WorkspaceSession workspaces;
};

class WorkspaceSessionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The server must be up first, since newRun() asks it for its base URL.
        cloud = LocalCloudServer::start();
        ASSERT_TRUE(cloud);
        // The development user of the stand-in is the one the app's development token names.
        run = newRun();
        // This shows just that start() came to an end; whether it signed anyone in is the next
        // assertion.
        ASSERT_TRUE(runTask(run->session.start()));
        ASSERT_TRUE(run->session.isSignedIn());
    }

    // Each call uses the same defaults file, so a later run finds what an earlier one stored. The
    // server belongs to the fixture, so its workspaces carry over as well.
    std::unique_ptr<AppRun> newRun()
    {
        return std::make_unique<AppRun>(cloud->baseUrl(),
                                        QDir(TestSupport::testHome()).filePath("defaults.ini"));
    }

    // Writes to the server's state without a request, so seeding does not disturb the request
    // counts, and the client learns of the workspace at its next reload(). The result refers to
    // the server's own record; callers that need the id copy it at once.
    LocalCloud::Workspace &seed(const QString &name)
    {
        return cloud->state().createWorkspace(name, name.toLower(),
                                              LocalCloudServer::developmentUser.id);
    }

    // Keeps the session's order, so comparisons against this list check order as well as content.
    QStringList names() const
    {
        QStringList out;
        for (const WorkspaceDTO &w : run->workspaces.workspaces())
            out.append(w.name);
        return out;
    }

    // Reads the defaults directly rather than asking the session, to show what was persisted and
    // not just what is selected in memory.
    QString storedId() const
    {
        return run->defaults.stringValue(WorkspaceSession::selectedWorkspaceIdKey);
    }

    // Declared before `run` so that it is destroyed after it: the client's objects go while the
    // server they talk to still exists.
    std::unique_ptr<LocalCloudServer> cloud;
    std::unique_ptr<AppRun> run;
};

TEST_F(WorkspaceSessionTest,
       theDevelopmentUserListsCreatesAndSelectsAndTheSelectionSurvivesARestart)
{
    seed("Alpha");
    ASSERT_TRUE(*runTask(run->workspaces.reload()));
    EXPECT_EQ(names(), QStringList {"Alpha"});
    // Nothing was stored yet, so the load falls back to the first workspace.
    EXPECT_EQ(run->workspaces.selected()->name, "Alpha");

    // Creating also selects: the selection moves from Alpha to Beta without a call to select().
    ASSERT_TRUE(*runTask(run->workspaces.create("Beta")));
    EXPECT_EQ(names(), (QStringList {"Alpha", "Beta"}));
    EXPECT_EQ(run->workspaces.selected()->name, "Beta");
    const QString betaId = run->workspaces.selected()->id;
    EXPECT_EQ(storedId(), betaId);

    // The old run is destroyed before the new one is built. A plain assignment would construct the
    // second while the first still lived, with both on one defaults file.
    run.reset();
    run = newRun();
    ASSERT_TRUE(runTask(run->session.start()));
    ASSERT_TRUE(*runTask(run->workspaces.reload()));
    // Beta is second in the list, so it can be selected here only through the stored id; the
    // fallback would have given Alpha.
    EXPECT_EQ(run->workspaces.selected()->id, betaId);
}

// More workspaces than the server gives a page are all listed, page after page, in their order.
TEST_F(WorkspaceSessionTest, aPersonWithMoreWorkspacesThanAPageLosesNone)
{
    QStringList made;
    for (int n = 0; n < 250; ++n) {
        made.append(QStringLiteral("Crew %1").arg(n));
        seed(made.last());
        // A workspace of another user, placed in the middle of the range, must neither show up nor
        // shift the others.
        if (n == 120)
            cloud->state().createWorkspace("Theirs", "theirs", "user-other");
    }
    ASSERT_TRUE(*runTask(run->workspaces.reload()));
    // Comparing whole lists catches a workspace that is lost, repeated or out of order where two
    // pages meet.
    EXPECT_EQ(names(), made);
    // A page of 100, then one grown to 200 as the first fitted.
    EXPECT_EQ(cloud->countReceived("GET", "/api/workspaces"), 2);
    EXPECT_EQ(run->workspaces.selected()->name, "Crew 0");
}

TEST_F(WorkspaceSessionTest, overlappingLoadsShareOneRequestAndALaterLoadSendsAnother)
{
    seed("Alpha");
    // Holds the reply back for 30 ms, so the second reload() begins while the first is still
    // waiting.
    cloud->faults().add(Fault::delayed(std::chrono::milliseconds(30)));
    // A QCoro task starts running when it is called, not when it is awaited, so both loads are
    // under way before runTask() is reached.
    auto first = run->workspaces.reload();
    auto second = run->workspaces.reload();
    EXPECT_TRUE(*runTask(std::move(first)));
    EXPECT_TRUE(*runTask(std::move(second)));
    EXPECT_EQ(cloud->countReceived("GET", "/api/workspaces"), 1);

    // One queued failure has to serve both overlapping loads. If the second sent its own request,
    // it would miss the fault and succeed, and the count would be 3 instead of 2.
    cloud->faults().add(Fault::status(503, "down", "Down.").on("GET", "/api/workspaces"));
    auto failingA = run->workspaces.reload();
    auto failingB = run->workspaces.reload();
    EXPECT_EQ(runTask(std::move(failingA))->error().code(), "down");
    EXPECT_EQ(runTask(std::move(failingB))->error().code(), "down");
    EXPECT_EQ(cloud->countReceived("GET", "/api/workspaces"), 2);
    // A failed load must not be remembered as the shared one: the next reload() sends a new
    // request and succeeds.
    EXPECT_TRUE(*runTask(run->workspaces.reload()));
    EXPECT_EQ(cloud->countReceived("GET", "/api/workspaces"), 3);
}

TEST_F(WorkspaceSessionTest, aRecordThatDoesNotDecodeHidesOnlyItself)
{
    // The reply holds three entries: a complete record, an object whose id is a number and a bare
    // string. The list must come out with the one that decodes, and the load still counts as a
    // success.
    cloud->faults().add(
        Fault::reply(200,
                     R"({"data":[{"id":"ws_a","name":"Alpha","slug":"alpha",)"
                     R"("created_at":"2026-01-01T00:00:00Z","updated_at":"2026-01-01T00:00:00Z"},)"
                     R"({"id":7},"junk"],"meta":{"request_id":"r1"}})")
            .on("GET", "/api/workspaces"));
    ASSERT_TRUE(*runTask(run->workspaces.reload()));
    EXPECT_EQ(names(), QStringList {"Alpha"});

    // The envelope itself stays strict.
    cloud->faults().add(Fault::reply(200, R"({"data":[]})").on("GET", "/api/workspaces"));
    EXPECT_FALSE(*runTask(run->workspaces.reload()));
}

TEST_F(WorkspaceSessionTest, anEmptyListSelectsNothingAndRemovesTheStoredId)
{
    // An id is stored beforehand so that its removal can be seen; with a fresh file the last check
    // would pass without any work done.
    run->defaults.setValue(WorkspaceSession::selectedWorkspaceIdKey, "ws_gone");
    ASSERT_TRUE(*runTask(run->workspaces.reload()));
    EXPECT_EQ(run->workspaces.selected(), std::nullopt);
    // Asks for the key rather than its value: the entry has to be gone, not merely emptied.
    EXPECT_FALSE(run->defaults.contains(WorkspaceSession::selectedWorkspaceIdKey));
}

TEST_F(WorkspaceSessionTest, aStoredIdThatIsGoneSelectsTheFirstAndIsOverwritten)
{
    // The id is copied before the next seed, so nothing here depends on a reference into the
    // server's records while they grow.
    const QString alpha = seed("Alpha").id;
    seed("Beta");
    run->defaults.setValue(WorkspaceSession::selectedWorkspaceIdKey, "ws_gone");
    ASSERT_TRUE(*runTask(run->workspaces.reload()));
    EXPECT_EQ(run->workspaces.selected()->id, alpha);
    // The fallback is written back too, so the dead id is not looked up again at the next start.
    EXPECT_EQ(storedId(), alpha);
}

TEST_F(WorkspaceSessionTest, selectingTheSelectedWorkspaceChangesAndWritesNothing)
{
    seed("Alpha");
    ASSERT_TRUE(*runTask(run->workspaces.reload()));
    // Same id with another name: select() must recognise the workspace by its id and treat the
    // call as no change.
    WorkspaceDTO sameIdOtherName = *run->workspaces.selected();
    sameIdOtherName.name = "Renamed elsewhere";
    int notifications = 0;
    int writes = 0;
    QObject::connect(&run->workspaces, &WorkspaceSession::selectedChanged, &run->workspaces,
                     [&] { ++notifications; });
    QObject::connect(&run->defaults, &UserDefaults::changed, &run->defaults, [&] { ++writes; });
    // The load may have stored the id already. Removing the key first means that a write by
    // select() would bring it back, which the check below would see.
    run->defaults.remove(WorkspaceSession::selectedWorkspaceIdKey);
    run->workspaces.select(sameIdOtherName);
    EXPECT_EQ(notifications, 0);
    EXPECT_FALSE(run->defaults.contains(WorkspaceSession::selectedWorkspaceIdKey));
    // The name passed in is not adopted either; the selection keeps the record that came from the
    // server.
    EXPECT_EQ(run->workspaces.selected()->name, "Alpha");
}

// One deletion: which names exist, and by position in the loaded list, which is selected and which
// is deleted. An empty `selectedAfter` means that neither a selection nor a stored id may remain.
struct DeleteCase
{
    const char *name;
    QStringList seeded;
    int selectedIndex;
    int deletedIndex;
    std::optional<QString> selectedAfter;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DeleteCase; a failure then prints the row's name instead of raw bytes.
void PrintTo(const DeleteCase &c, std::ostream *os)
{
    *os << c.name;
}

// TestWithParam would bring in a second testing::Test base beside the fixture's own, so the
// parameter is added through the interface class instead.
class WorkspaceDelete
    : public WorkspaceSessionTest
    , public testing::WithParamInterface<DeleteCase>
{
};

TEST_P(WorkspaceDelete, removesTheWorkspaceAndMovesTheSelectionOnlyWhenItWasSelected)
{
    for (const QString &name : GetParam().seeded)
        seed(name);
    ASSERT_TRUE(*runTask(run->workspaces.reload()));
    run->workspaces.select(run->workspaces.workspaces()[GetParam().selectedIndex]);
    // A copy, because remove() takes the entry out of the session's list and its name and id are
    // needed afterwards.
    const WorkspaceDTO doomed = run->workspaces.workspaces()[GetParam().deletedIndex];
    ASSERT_TRUE(*runTask(run->workspaces.remove(doomed)));
    EXPECT_FALSE(names().contains(doomed.name));
    if (GetParam().selectedAfter) {
        EXPECT_EQ(run->workspaces.selected()->name, *GetParam().selectedAfter);
        // The stored id must follow the selection in memory; otherwise the next start would look
        // for a deleted workspace.
        EXPECT_EQ(storedId(), run->workspaces.selected()->id);
    } else {
        EXPECT_EQ(run->workspaces.selected(), std::nullopt);
        EXPECT_FALSE(run->defaults.contains(WorkspaceSession::selectedWorkspaceIdKey));
    }
    // The server keeps the record and marks it as pending deletion, while the client's list has
    // already dropped it.
    EXPECT_TRUE(cloud->state().workspace(doomed.id)->pendingDeleteAt.has_value());
}

// In the first row A is both selected and deleted, so B, the first of the remaining B and C, takes
// over. In the last row B is deleted while A is selected, and A stays.
INSTANTIATE_TEST_SUITE_P(
    Table, WorkspaceDelete,
    testing::Values(DeleteCase {"selected_moves_to_first_remaining", {"A", "B", "C"}, 0, 0, "B"},
                    DeleteCase {"only_workspace_leaves_none", {"A"}, 0, 0, std::nullopt},
                    DeleteCase {"unselected_keeps_selection", {"A", "B"}, 0, 1, "A"}),
    [](const testing::TestParamInfo<DeleteCase> &info) { return std::string(info.param.name); });

TEST_F(WorkspaceSessionTest, renameRestoreAndResetUpdateListAndSelection)
{
    seed("Alpha");
    ASSERT_TRUE(*runTask(run->workspaces.reload()));
    ASSERT_TRUE(*runTask(run->workspaces.rename(*run->workspaces.selected(), "Gamma")));
    EXPECT_EQ(names(), QStringList {"Gamma"});
    // The list and the selection are checked separately after each call, since updating one does
    // not by itself show in the other.
    EXPECT_EQ(run->workspaces.selected()->name, "Gamma");

    // Marks the workspace on the server behind the client's back, so the client can learn of it
    // only by reloading. A workspace pending deletion is still listed and can still be selected.
    cloud->state().workspaces().first().pendingDeleteAt = cloud->state().timestamp();
    ASSERT_TRUE(*runTask(run->workspaces.reload()));
    ASSERT_TRUE(run->workspaces.selected()->pendingDeleteAt);
    ASSERT_TRUE(*runTask(run->workspaces.restore(*run->workspaces.selected())));
    EXPECT_FALSE(run->workspaces.selected()->pendingDeleteAt);
    EXPECT_FALSE(run->workspaces.workspaces().first().pendingDeleteAt);

    // The resetter's number, 4, must come back unchanged as the value of the call.
    cloud->state().discussionResetters.append([](const QString &) { return 4; });
    EXPECT_EQ(runTask(run->workspaces.resetDiscussions(*run->workspaces.selected()))->value(), 4);
}

TEST_F(WorkspaceSessionTest, aDeleteReplyMissingItsIdFailsAndKeepsTheWorkspace)
{
    seed("Alpha");
    ASSERT_TRUE(*runTask(run->workspaces.reload()));
    // The server answers 200 and says `deleted`, but names no id. The client must take this as a
    // decoding error and keep the workspace, not drop it on the strength of the status.
    cloud->faults().add(Fault::reply(200, R"({"data":{"deleted":true},"meta":{"request_id":"r1"}})")
                            .on("DELETE", {}));
    const auto result = *runTask(run->workspaces.remove(*run->workspaces.selected()));
    EXPECT_EQ(result.error(), APIError::decoding());
    EXPECT_EQ(names(), QStringList {"Alpha"});
}

// One workspace call whose reply is held back until after clear().
struct StaleCase
{
    const char *name;
    // Rename, Remove and Restore act on a workspace from the list, so one has to be loaded before
    // the delay is queued; Load and Create start from an empty session.
    bool loadFirst;
    std::function<QCoro::Task<APIResult<void>>(WorkspaceSession &)> call;
};

class StaleReplyTest
    : public WorkspaceSessionTest
    , public testing::WithParamInterface<StaleCase>
{
};

TEST_P(StaleReplyTest, aReplyArrivingAfterClearNeitherShowsNorStoresAnything)
{
    seed("Alpha");
    if (GetParam().loadFirst) {
        ASSERT_TRUE(*runTask(run->workspaces.reload()));
    }
    // Queued after the optional load, so that the delay falls on the call under test and not on
    // the preparation.
    cloud->faults().add(Fault::delayed(std::chrono::milliseconds(50)));
    auto pending = GetParam().call(run->workspaces);
    // The call has already started and its reply is 50 ms away, so clear() lands in between.
    run->workspaces.clear();
    const APIResult<void> outcome = *runTask(std::move(pending));
    ASSERT_FALSE(outcome);
    // The caller is told Cancelled even if the server carried the request out: a late success must
    // not be reported for a session that was emptied.
    EXPECT_EQ(outcome.error().kind(), APIError::Kind::Cancelled);
    EXPECT_TRUE(run->workspaces.workspaces().isEmpty());
    EXPECT_FALSE(run->workspaces.selected());
    // Read after the late reply has been dealt with, so an id stored by that reply would show
    // here.
    EXPECT_FALSE(run->defaults.contains(WorkspaceSession::selectedWorkspaceIdKey));
}

// QList::first() requires a non-empty list, so a case that uses this must set `loadFirst`.
WorkspaceDTO firstOf(WorkspaceSession &session)
{
    return session.workspaces().first();
}

INSTANTIATE_TEST_SUITE_P(
    Calls, StaleReplyTest,
    testing::Values(
        StaleCase {"Load", false, [](WorkspaceSession &s) { return s.reload(); }},
        StaleCase {"Create", false, [](WorkspaceSession &s) { return s.create("Beta"); }},
        StaleCase {"Rename", true,
                   [](WorkspaceSession &s) { return s.rename(firstOf(s), "Renamed"); }},
        StaleCase {"Remove", true, [](WorkspaceSession &s) { return s.remove(firstOf(s)); }},
        StaleCase {"Restore", true, [](WorkspaceSession &s) { return s.restore(firstOf(s)); }}),
    [](const testing::TestParamInfo<StaleCase> &info) { return info.param.name; });

TEST_F(WorkspaceSessionTest, aDotOnlyIdFailsBeforeAnyRequest)
{
    // Percent-encoding leaves dots as they are, so `..` would remain a step up to the parent path.
    // Such an id has to be refused instead of encoded.
    WorkspaceDTO dots {"..", "Dots", "dots", std::nullopt, "", "", std::nullopt, std::nullopt};
    // Counted after sign-in, so the requests made by the fixture don't matter.
    const qsizetype before = cloud->received().size();
    EXPECT_FALSE(*runTask(run->workspaces.restore(dots)));
    EXPECT_FALSE(*runTask(run->workspaces.rename(dots, "x")));
    EXPECT_EQ(cloud->received().size(), before);
}

TEST_F(WorkspaceSessionTest, thePersonsOwnMessagesCarryTheSignedInDevelopmentUser)
{
    const QString ws = seed("Alpha").id;
    // The body names no actor, so the `actor_id` in the reply cannot be an echo of something the
    // test sent.
    const APIRequest post
        = APIRequest::withJson(HTTPMethod::Post, "/api/workspaces/" + ws + "/events",
                               {{"topic", "human.message"},
                                {"type", "message"},
                                {"payload", QJsonObject {{"text", "hi"}}}});
    const APIResult<QByteArray> reply = *runTask(run->client.send(post));
    ASSERT_TRUE(reply);
    const QJsonObject event = QJsonDocument::fromJson(*reply).object().value("data").toObject();
    // The user is optional and is dereferenced next, so its absence has to end the test here.
    ASSERT_TRUE(run->session.state().user);
    EXPECT_EQ(event.value("actor_id").toString(), run->session.state().user->id);
    EXPECT_EQ(event.value("actor_id").toString(), DevAuthProvider::developmentUserId);
}

TEST_F(WorkspaceSessionTest, idsArePercentEncodedInPaths)
{
    // Sent raw, the slash would split the id into two segments and the question mark would start a
    // query. Encoded, `a/b?c` travels as the single segment `a%2Fb%3Fc`.
    WorkspaceDTO odd {"a/b?c", "Odd", "odd", std::nullopt, "", "", std::nullopt, std::nullopt};
    const auto result = *runTask(run->workspaces.restore(odd));
    // No such workspace was seeded, so NotFound is the expected answer; what matters is the path
    // that reached the server.
    EXPECT_EQ(result.error().kind(), APIError::Kind::NotFound);
    EXPECT_EQ(cloud->received().last().target, "/api/workspaces/a%2Fb%3Fc/restore");
}

} // namespace

} // namespace workspace_session_test

// The discussion list's model against the local stand-in.
#include "discussion/conversation_view_support.h"
#include "discussion/discussion_threads_model.h"
#include "event_log.h"
#include "local_cloud_server.h"
#include "roster_agents.h"
#include "stand_in_client.h"
#include "task_runner.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace discussion_threads_model_test {

using LocalCloud::EventLog;
using LocalCloud::Fault;
using TestSupport::runTask;

namespace {

const QString somethingWrong = QStringLiteral("Something went wrong. Try again.");
const QString duplicateText = QStringLiteral("A discussion with that name already exists.");

// The server, the API client and the workspace id (cloud, client, ws) come from the StandInClient
// base. As a base it is built before the model and destroyed after it.
class ThreadsModel
    : public testing::Test
    , protected TestSupport::StandInClient
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cloud);
        model = makeThreadsModel(*client, ws);
    }

    QString path(const QString &suffix) const { return "/api/workspaces/" + ws + suffix; }

    // Counts exact matches of method and path over everything the server has received in this
    // test, so a test can prove that a request was sent twice, or wait until it has arrived.
    int received(const QByteArray &method, const QString &path) const
    {
        int count = 0;
        for (const auto &request : cloud->received())
            count += request.method == method && request.path == path ? 1 : 0;
        return count;
    }

    // Searches from the newest request backwards, so an earlier post to the same path does not
    // hide the latest. An empty object stands both for no matching request and for a body that is
    // not JSON.
    QJsonObject lastBody(const QByteArray &method, const QString &path) const
    {
        for (auto it = cloud->received().crbegin(); it != cloud->received().crend(); ++it) {
            if (it->method == method && it->path == path)
                return it->jsonBody().value_or(QJsonObject());
        }
        return {};
    }

    Discussion create(const QString &name)
    {
        const auto created = runTask(model->createDiscussion(name, std::nullopt, std::nullopt));
        // A non-fatal check, because the fatal ones cannot be used in a function that returns a
        // value. After a failure the test goes on with a default Discussion.
        EXPECT_TRUE(created && *created) << name.toStdString();
        return created && *created ? **created : Discussion {};
    }

    QStringList names() const
    {
        QStringList result;
        for (const Discussion &discussion : model->discussions())
            result << discussion.name;
        return result;
    }

    std::unique_ptr<DiscussionThreadsModel> model;
};

// The fault answers one request and is then used up, so the second load of the same model reaches
// the real list. That success must also clear the error the first one left.
TEST_F(ThreadsModel, AFailedFirstLoadKeepsNothingLoadedAndSaysSo)
{
    cloud->faults().add(Fault::status(500, "boom", "Broken").on("GET", path("/discussions")));
    runTask(model->loadDiscussions());
    EXPECT_FALSE(model->hasLoaded());
    EXPECT_TRUE(model->discussions().isEmpty());
    EXPECT_EQ(model->errorMessage(), somethingWrong);

    runTask(model->loadDiscussions());
    EXPECT_TRUE(model->hasLoaded());
    EXPECT_EQ(model->errorMessage(), std::nullopt);
}

TEST_F(ThreadsModel, CreatesAtTheFrontRenamesInPlaceAndRefusesATakenName)
{
    // The three creations come out as Chatter, Launch, Design: each new discussion goes in at the
    // front, without a reload in between.
    create("Design");
    const auto withCoordinator
        = *runTask(model->createDiscussion("Launch", QString("claude"), QString("Ship it")));
    ASSERT_TRUE(withCoordinator);
    EXPECT_EQ(lastBody("POST", path("/discussions")),
              (QJsonObject {
                  {"name", "Launch"}, {"coordinator_agent_id", "claude"}, {"purpose", "Ship it"}}));
    create("Chatter");
    EXPECT_EQ(lastBody("POST", path("/discussions")), (QJsonObject {{"name", "Chatter"}}))
        << "no empty keys";
    EXPECT_EQ(names(), (QStringList {"Chatter", "Launch", "Design"}));

    // Design is taken already, so the call gives nullopt and sets the error text. The successful
    // rename below has to clear that text again.
    const auto taken = *runTask(model->createDiscussion("Design", QString(""), QString("")));
    EXPECT_EQ(taken, std::nullopt);
    EXPECT_EQ(model->errorMessage(), duplicateText);

    const auto renamed = *runTask(model->renameDiscussion(*withCoordinator, "Liftoff"));
    ASSERT_TRUE(renamed);
    EXPECT_EQ(names(), (QStringList {"Chatter", "Liftoff", "Design"}));
    EXPECT_EQ(model->errorMessage(), std::nullopt);

    // The value passed still carries the name Launch although the held row is called Liftoff by
    // now, so the model cannot be looking the discussion up by its name. A refused rename leaves
    // the held row as it was.
    EXPECT_EQ(*runTask(model->renameDiscussion(*withCoordinator, "Design")), std::nullopt);
    EXPECT_EQ(model->errorMessage(), duplicateText);
    EXPECT_EQ(names(), (QStringList {"Chatter", "Liftoff", "Design"}));

    // Renaming one that left the list meanwhile changes nothing held.
    runTask(model->loadDiscussions());
    // The reload replaced the locally built order with the server's, which is why Design comes
    // before Liftoff at the end. The loop picks out the held Chatter; were it missing, gone would
    // stay a default value and the delete below would fail the test.
    Discussion gone;
    for (const Discussion &held : model->discussions())
        gone = held.name == "Chatter" ? held : gone;
    ASSERT_TRUE(*runTask(model->deleteDiscussion(gone)));
    const auto late = *runTask(model->renameDiscussion(gone, "Late"));
    EXPECT_EQ(late, std::nullopt) << "the stand-in no longer has it";
    EXPECT_EQ(names(), (QStringList {"Design", "Liftoff"}));
}

// Two refusals of different kinds, 403 and 503, must both leave the row in place. Each fault
// serves one DELETE, so the third attempt gets through and only then does the row leave the list.
TEST_F(ThreadsModel, ARowGoesOnlyWhenTheServerConfirmsItsDelete)
{
    const Discussion design = create("Design");
    const Discussion launch = create("Launch");
    // The fault names the path of one discussion, so the discussion has to be created first to
    // have an id.
    cloud->faults().add(Fault::status(403, "forbidden", "Not yours")
                            .on("DELETE", path("/discussions/" + design.id)));
    EXPECT_FALSE(*runTask(model->deleteDiscussion(design)));
    EXPECT_EQ(names(), (QStringList {"Launch", "Design"}));
    EXPECT_EQ(model->errorMessage(), somethingWrong);

    cloud->faults().add(
        Fault::status(503, "unavailable", "Down").on("DELETE", path("/discussions/" + design.id)));
    EXPECT_FALSE(*runTask(model->deleteDiscussion(design)));
    EXPECT_EQ(names(), (QStringList {"Launch", "Design"}));

    EXPECT_TRUE(*runTask(model->deleteDiscussion(design)));
    EXPECT_EQ(names(), (QStringList {"Launch"}));
    Q_UNUSED(launch)
}

TEST_F(ThreadsModel, ResetCountsTheClearedMessagesAndReloadsOrSaysWhoMayReset)
{
    const Discussion design = create("Design");
    auto &log = cloud->state().area<EventLog>();
    // Three agent messages are written straight into the server's log under the discussion's id.
    // They are what the later reset has to report as 3.
    for (int i = 0; i < 3; ++i)
        log.append(cloud->state(), ws,
                   {"agent.message", "agent.message", {}, design.id, {}, {}, "codex", "codex"});

    cloud->faults().add(
        Fault::status(403, "forbidden", "Owner only").on("POST", path("/discussions/reset")));
    EXPECT_EQ(*runTask(model->resetDiscussions()), std::nullopt);
    EXPECT_EQ(model->errorMessage(), DiscussionThreadsModel::ownerOnlyResetText);

    // The same call fails with another status: 403 tells the person who may reset, while 500 falls
    // back to the general text. Neither attempt clears anything, or the count below would not be
    // 3.
    cloud->faults().add(
        Fault::status(500, "boom", "Broken").on("POST", path("/discussions/reset")));
    EXPECT_EQ(*runTask(model->resetDiscussions()), std::nullopt);
    EXPECT_EQ(model->errorMessage(), somethingWrong);

    // A reset whose reload fails still counts and clears the failure.
    cloud->faults().add(Fault::status(500, "boom", "Broken").on("GET", path("/discussions")));
    EXPECT_EQ(*runTask(model->resetDiscussions()), 3);
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    // The previous reset emptied the log, so this one counts 0. A count of 0 is still a success,
    // unlike nullopt, and with the GET fault used up its reload now works.
    EXPECT_EQ(*runTask(model->resetDiscussions()), 0);
    EXPECT_TRUE(model->hasLoaded());
}

TEST_F(ThreadsModel, OpensADirectMessageOnceAndMarksItRead)
{
    const auto first = *runTask(model->openDirectMessage("codex"));
    ASSERT_TRUE(first);
    auto &log = cloud->state().area<EventLog>();
    // The message reaches the server's log after the first opening. The second opening therefore
    // returns the same thread with one unread, while the element already held in dms() keeps its
    // count of 0.
    log.append(cloud->state(), ws,
               {"agent.message", "agent.message", {}, first->id, {}, {}, "codex", "codex"});
    const auto again = *runTask(model->openDirectMessage("codex"));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->id, first->id);
    EXPECT_EQ(again->unreadCount, 1);
    ASSERT_EQ(model->dms().size(), 1);
    EXPECT_EQ(model->dms().first().unreadCount, 0) << "the held element is left as it was";

    const QString readPath = path("/direct-messages/" + first->id + "/read");
    // Neither call has a held count to lower: the first thread is held at 0 and dm_elsewhere is
    // not held at all. Both must reach the server anyway, since its count can be ahead of the held
    // one.
    model->markDirectMessageRead(first->id);
    model->markDirectMessageRead("dm_elsewhere");
    EXPECT_TRUE(TestSupport::waitUntil([&] {
        return received("POST", readPath) == 1
            && received("POST", path("/direct-messages/dm_elsewhere/read")) == 1;
    })) << "sent even when nothing held changes";
    // Marking as read returns before the server has answered, so the wait above has to come first;
    // without it this opening could overtake the request and still see 1.
    const auto reopened = *runTask(model->openDirectMessage("codex"));
    EXPECT_EQ(reopened->unreadCount, 0);

    cloud->faults().add(Fault::status(404, "not_found", "No").on("POST", path("/direct-messages")));
    EXPECT_EQ(*runTask(model->openDirectMessage("claude")), std::nullopt);
    EXPECT_TRUE(model->errorMessage()->contains("may not support DMs yet"));
}

// A second model is needed to hold a count above zero. It opens the thread after the message was
// logged, so its element starts at 1, whereas the first model's copy was taken before.
TEST_F(ThreadsModel, MarkingReadZeroesTheHeldCountOnce)
{
    const auto opened = *runTask(model->openDirectMessage("codex"));
    ASSERT_TRUE(opened);
    auto &log = cloud->state().area<EventLog>();
    log.append(cloud->state(), ws,
               {"agent.message", "agent.message", {}, opened->id, {}, {}, "codex", "codex"});
    auto other = makeThreadsModel(*client, ws);
    ASSERT_TRUE(*runTask(other->openDirectMessage("codex")));
    ASSERT_EQ(other->dms().first().unreadCount, 1);
    int changes = 0;
    // Connected after the opening, so the counter sees only what marking as read changes. The
    // first mark takes the count from 1 to 0 and signals; the second finds 0 and stays silent, yet
    // still sends its request.
    QObject::connect(other.get(), &DiscussionThreadsModel::changed, [&] { ++changes; });
    other->markDirectMessageRead(opened->id);
    other->markDirectMessageRead(opened->id);
    EXPECT_EQ(other->dms().first().unreadCount, 0);
    EXPECT_EQ(changes, 1);
    // Dropped before the server answered: the request still completes.
    const QString readPath = path("/direct-messages/" + opened->id + "/read");
    other.reset();
    EXPECT_TRUE(TestSupport::waitUntil([&] { return received("POST", readPath) == 2; }));
}

struct TextCase
{
    const char *name;
    APIError error;
    const char *discussionText;
    const char *directMessageText;
};

class ThreadErrorTexts : public testing::TestWithParam<TextCase>
{
};

// One error goes through both mappings, because a server error reads differently in each: for
// duplicate_name the discussion text explains the clash, while the direct message text passes on
// the server's own "Taken".
TEST_P(ThreadErrorTexts, MapTheError)
{
    EXPECT_EQ(discussionErrorText(GetParam().error), GetParam().discussionText);
    EXPECT_EQ(directMessageErrorText(GetParam().error), GetParam().directMessageText);
}

// Apart from the duplicate name, every case gives the same general discussion text. The direct
// message texts say more: not_member appears in parentheses, and offline has wording of its own.
INSTANTIATE_TEST_SUITE_P(
    Cases, ThreadErrorTexts,
    testing::Values(
        TextCase {"Duplicate", APIError::server("duplicate_name", "Taken"),
                  "A discussion with that name already exists.", "Taken"},
        TextCase {"ServerWithoutMessage", APIError::server("bad_partner", ""),
                  "Something went wrong. Try again.",
                  "Couldn't open a direct message (bad_partner)."},
        TextCase {"Forbidden", APIError::forbidden("not_member"),
                  "Something went wrong. Try again.",
                  "Couldn't open a direct message (not_member)."},
        TextCase {"NotFound", APIError::notFound(), "Something went wrong. Try again.",
                  "Couldn't open a direct message. The API this app points at may not support DMs "
                  "yet — deploy the updated API (or set TALLOWIN_API_URL to a local `wrangler "
                  "dev`)."},
        TextCase {"Offline", APIError::offline(), "Something went wrong. Try again.",
                  "You appear to be offline. Check your connection and try again."},
        TextCase {"Unauthorized", APIError::unauthorized(), "Something went wrong. Try again.",
                  "Couldn't open a direct message. Try again."},
        TextCase {"Decoding", APIError::decoding(), "Something went wrong. Try again.",
                  "Couldn't open a direct message. Try again."}),
    [](const auto &info) { return std::string(info.param.name); });

// Keeps the order of the list, so comparing the ids checks the sorting as well as the selection.
QStringList ids(const QList<DiscussionAgent> &agents)
{
    QStringList result;
    for (const DiscussionAgent &agent : agents)
        result << agent.agentId;
    return result;
}

// The ids human and " ALL " are dropped although their kind is a real one, and the padding and
// capitals show that ids and kinds are compared trimmed and without regard to case. Of the eight
// entries bob, ada and zed remain: bob first because he is online, then ada before zed although
// the roster lists zed first.
TEST(EligibleCoordinators, RealAgentsButOllamaOnlineFirstWithinTheCurrentTeam)
{
    const QList<DiscussionAgent> roster {
        rosterAgent("human", "You", {.kind = "claude", .status = "offline"}),
        rosterAgent(" ALL ", "Everyone", {.kind = "claude", .status = "offline"}),
        rosterAgent("zed", "zed", {.kind = "codex", .status = "offline"}),
        rosterAgent("kindless", "Kindless", {.status = "offline"}),
        rosterAgent("llama", "Llama", {.kind = " OLLAMA ", .status = "online"}),
        rosterAgent("ada", "Ada", {.kind = "claude", .status = "offline"}),
        rosterAgent("bob", "Bob", {.kind = "cursor", .status = "online"}),
        rosterAgent("mystery", "Mystery", {.kind = "unknown-tool", .status = "online"}),
    };
    EXPECT_EQ(ids(eligibleCoordinators(roster, {}, std::nullopt)),
              (QStringList {"bob", "ada", "zed"}));
    const ProviderKindCheck ollamaProvider = [](const QString &kind) { return kind == "ollama"; };
    EXPECT_EQ(ids(eligibleCoordinators(roster, ollamaProvider, std::nullopt)),
              (QStringList {"bob", "ada", "zed"}))
        << "ollama never coordinates, even as a provider";
    // The team set filters before order matters: bob is online and would lead, but he is not in
    // the set and drops out.
    EXPECT_EQ(ids(eligibleCoordinators(roster, {}, QSet<QString> {"ada", "zed"})),
              (QStringList {"ada", "zed"}));
}

} // namespace

} // namespace discussion_threads_model_test

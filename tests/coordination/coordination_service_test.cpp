/*
 * Runs CoordinationService against a local cloud server, through the real API client, to check
 * card moves, leases, listings and request shapes. The fixture gives each test its own server,
 * workspace and manual clock, so leases expire only when a test advances the clock. Tests usually
 * create cards directly in the server's state, act on them through the service, then read back the
 * card, the event log or the recorded requests. Where the service hides something, such as the
 * response envelope, they send a raw request with the same client. The last table needs no server
 * and checks error wording alone.
 */
#include "coordination/board/coordination_service.h"

#include "api/url_session_api_client.h"
#include "board_objects.h"
#include "local_cloud_server.h"
#include "task_board.h"

#include "manual_clock.h"
#include "task_runner.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace coordination_service_test {

namespace {

using namespace std::chrono_literals;
using LocalCloud::LocalCloudServer;
using LocalCloud::TaskBoard;
using TestSupport::ManualClock;
using TestSupport::runTask;

// Members are destroyed in reverse order of declaration: the service goes before the client, the
// client before the server, and the clock last. Keep that order, since the server is started with
// a pointer to the clock and the service is built on the client.
class CoordinationServiceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        cloud = LocalCloudServer::start(&clock);
        // A fatal failure in SetUp skips the test body, so no test runs with a null server.
        ASSERT_TRUE(cloud);
        workspaceId = cloud->state()
                          .createWorkspace("Board", "board", LocalCloudServer::developmentUser.id)
                          .id;
        api = std::make_unique<URLSessionAPIClient>(cloud->baseUrl(), network, tokens, clock);
        service = std::make_unique<CoordinationService>(*api);
    }

    // Creates the card in the server's state without going through the service. Creation still
    // logs "task.created", which the event tests count on.
    QString newTask(const QString &title = QStringLiteral("Fix the login"))
    {
        return cloud->state()
            .area<TaskBoard>()
            .create(cloud->state(), workspaceId, title, {}, LocalCloudServer::developmentUser.id)
            .value("id")
            .toString();
    }

    // Maps a verb from a case table to the service call. The block reason and the failure text are
    // fixed, and a claim asks for no lease length, so the server's default applies.
    TaskResult act(const QString &verb, const QString &taskId, const QString &agent)
    {
        std::optional<TaskResult> result;
        if (verb == "claim")
            result = runTask(service->claimTask(workspaceId, taskId, agent, std::nullopt));
        else if (verb == "start")
            result = runTask(service->startTask(workspaceId, taskId, agent));
        else if (verb == "heartbeat")
            result = runTask(service->heartbeatTask(workspaceId, taskId, agent));
        else if (verb == "block")
            result = runTask(service->blockTask(workspaceId, taskId, agent, "waiting on API"));
        else if (verb == "unblock")
            result = runTask(service->unblockTask(workspaceId, taskId, agent));
        else if (verb == "release")
            result = runTask(service->releaseTask(workspaceId, taskId, agent));
        else if (verb == "complete")
            result = runTask(service->completeTask(workspaceId, taskId, agent));
        else if (verb == "fail")
            result = runTask(service->failTask(workspaceId, taskId, agent, "dead end"));
        else if (verb == "reopen")
            result = runTask(service->reopenTask(workspaceId, taskId, agent));
        // An unknown verb, or a call for which runTask gave no result, becomes a cancelled error.
        // The tests then see an ordinary refusal and needn't check a second optional.
        return result.value_or(TaskResult(APIError::cancelled()));
    }

    // Path and query exactly as the server received them, in order of arrival. Call
    // clearReceived() first if earlier requests would be in the way.
    QStringList requestTargets() const
    {
        QStringList targets;
        for (const auto &request : cloud->received())
            targets.append(QString::fromUtf8(request.target));
        return targets;
    }

    // Fixed start time that moves only through advance(), which makes lease expiry exact to the
    // second.
    ManualClock clock {QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC)};
    QNetworkAccessManager network;
    StaticTokenProvider tokens {LocalCloudServer::developmentToken};
    std::unique_ptr<LocalCloudServer> cloud;
    std::unique_ptr<URLSessionAPIClient> api;
    std::unique_ptr<CoordinationService> service;
    QString workspaceId;
};

struct MoveCase
{
    const char *name;
    // Verb and agent are separated by one space, and both must be present, because the test reads
    // words[0] and words[1].
    QStringList before; // "verb agent" steps that must succeed
    QString verb;
    QString agent;
    // Set means that the move must succeed and end in this status; unset means that it must be
    // refused with refusalContains in the error text.
    std::optional<TaskStatus> status; // on success
    QString refusalContains; // on refusal
};

class CardMoveTest
    : public CoordinationServiceTest
    , public testing::WithParamInterface<MoveCase>
{
};

// The earlier steps bring a fresh card into the starting state, and only the last move is judged.
// A failing step ends the test at once, so a broken setup isn't mistaken for a wrong move.
TEST_P(CardMoveTest, MovesThroughTheStateMachine)
{
    const QString taskId = newTask();
    for (const QString &step : GetParam().before) {
        const QStringList words = step.split(' ');
        ASSERT_TRUE(act(words[0], taskId, words[1])) << qPrintable(step);
    }
    const TaskResult result = act(GetParam().verb, taskId, GetParam().agent);
    if (GetParam().status) {
        ASSERT_TRUE(result) << qPrintable(coordinationErrorText(result.error()));
        EXPECT_EQ(result->content.status, *GetParam().status);
        // The reply must be the card that was acted on, not just some card in the right status.
        EXPECT_EQ(result->id, taskId);
    } else {
        ASSERT_FALSE(result);
        // A substring check, because the full text ends in a request id that the test can't know.
        EXPECT_TRUE(coordinationErrorText(result.error()).contains(GetParam().refusalContains))
            << qPrintable(coordinationErrorText(result.error()));
    }
}

// Block and fail are allowed straight from Claimed, without a start. Unblock leads to Running even
// if the card was never started: claim, block, unblock ends in Running, not Claimed. A heartbeat
// leaves the status alone. Acting on another agent's card gives task_not_held, while a move that
// the current status doesn't permit gives invalid_transition, as when completing a card that is
// still Ready.
INSTANTIATE_TEST_SUITE_P(
    Moves, CardMoveTest,
    testing::Values(
        MoveCase {"claim_ready", {}, "claim", "ada", TaskStatus::Claimed, {}},
        MoveCase {"claim_held_elsewhere",
                  {"claim bob"},
                  "claim",
                  "ada",
                  std::nullopt,
                  "This task is claimed by another agent. (task_already_claimed, request "},
        MoveCase {"start_claimed", {"claim ada"}, "start", "ada", TaskStatus::Running, {}},
        MoveCase {
            "start_someone_elses", {"claim bob"}, "start", "ada", std::nullopt, "task_not_held"},
        MoveCase {"heartbeat_claimant",
                  {"claim claude-mcp"},
                  "heartbeat",
                  "claude-mcp",
                  TaskStatus::Claimed,
                  {}},
        // The holder is compared as written: a canonical form of it is another agent.
        MoveCase {"heartbeat_canonical_form",
                  {"claim claude-mcp"},
                  "heartbeat",
                  "claude",
                  std::nullopt,
                  "task_not_held"},
        MoveCase {
            "block_running", {"claim ada", "start ada"}, "block", "ada", TaskStatus::Blocked, {}},
        MoveCase {"unblock_blocked",
                  {"claim ada", "block ada"},
                  "unblock",
                  "ada",
                  TaskStatus::Running,
                  {}},
        MoveCase {
            "release_blocked", {"claim ada", "block ada"}, "release", "ada", TaskStatus::Ready, {}},
        MoveCase {"complete_running",
                  {"claim ada", "start ada"},
                  "complete",
                  "ada",
                  TaskStatus::Completed,
                  {}},
        MoveCase {"complete_ready", {}, "complete", "ada", std::nullopt, "invalid_transition"},
        MoveCase {"fail_claimed", {"claim ada"}, "fail", "ada", TaskStatus::Failed, {}},
        MoveCase {
            "reopen_failed", {"claim ada", "fail ada"}, "reopen", "ada", TaskStatus::Ready, {}},
        MoveCase {"reopen_ready", {}, "reopen", "ada", std::nullopt, "invalid_transition"},
        MoveCase {"unblock_running",
                  {"claim ada", "start ada"},
                  "unblock",
                  "ada",
                  std::nullopt,
                  "invalid_transition"}),
    [](const auto &info) { return std::string(info.param.name); });

// Follows one card through its life to check what travels with it besides the status: the claim in
// the metadata, the blocker text and the result in the content.
TEST_F(CoordinationServiceTest, CardsCarryClaimsBlockersAndResults)
{
    const QString taskId = newTask();
    const TaskResult claimed = act("claim", taskId, "ada");
    ASSERT_TRUE(claimed);
    const auto claim = TaskClaim::fromMetadata(claimed->metadata);
    ASSERT_TRUE(claim);
    EXPECT_EQ(claim->agentId, "ada");
    EXPECT_EQ(claim->leaseExpiresAt, clock.now().addSecs(TaskBoard::defaultLeaseSeconds));

    // The heartbeat must count the lease from the new time. The expiry moves 100 seconds later
    // than the claim's, and an unchanged expiry would fail the check below.
    clock.advance(100s);
    const TaskResult beat = act("heartbeat", taskId, "ada");
    EXPECT_EQ(TaskClaim::fromMetadata(beat->metadata)->leaseExpiresAt,
              clock.now().addSecs(TaskBoard::defaultLeaseSeconds));

    const TaskResult blocked = act("block", taskId, "ada");
    EXPECT_EQ(blocked->blockerText(), "waiting on API");
    ASSERT_TRUE(act("unblock", taskId, "ada"));
    const TaskResult done = act("complete", taskId, "ada");
    // The service adds this result itself; completeTask is given only the workspace, the card and
    // the agent.
    EXPECT_EQ(TallowinKit::stringMember(done->content.result, "via"), "native");
    // Completing the card also removes its claim from the metadata.
    EXPECT_FALSE(TaskClaim::fromMetadata(done->metadata));
}

TEST_F(CoordinationServiceTest, ExpiredLeaseReturnsTheCardWithAnEvent)
{
    const QString taskId = newTask("Lost lease");
    ASSERT_TRUE(act("claim", taskId, "ada"));
    // One second before the end, the lease still holds. The extra second further down brings the
    // clock to exactly claim time plus the default lease, so expiry includes that moment.
    clock.advance(std::chrono::seconds(TaskBoard::defaultLeaseSeconds - 1));
    const auto early = runTask(service->listTasks(workspaceId, 50));
    // Two layers are checked: runTask must have produced a result, and that result must be a
    // success and not an API error.
    ASSERT_TRUE(early && *early);
    EXPECT_EQ((*early)->first().content.status, TaskStatus::Claimed);

    // Reading the log alone is enough to see the card come back.
    clock.advance(1s);
    const auto page = runTask(service->listEvents(workspaceId, std::nullopt, 0, 100));
    ASSERT_TRUE(page && *page);
    // The reclaim is the newest entry. The claim is gone from the card by then, so the event's
    // payload is where the former holder can still be read.
    const CoordinationEvent &last = (*page)->events.last();
    EXPECT_EQ(last.type, "task.reclaimed");
    EXPECT_EQ(last.subject_object_id, taskId);
    EXPECT_EQ(TallowinKit::stringMember(last.payload, "prev_owner"), "ada");
    EXPECT_EQ(TallowinKit::stringMember(last.payload, "title"), "Lost lease");

    const auto tasks = runTask(service->listTasks(workspaceId, 50));
    ASSERT_TRUE(tasks && *tasks);
    ASSERT_EQ((*tasks)->size(), 1);
    EXPECT_EQ((*tasks)->first().content.status, TaskStatus::Ready);
    // The count goes up with the expiry and stays on the card after it is Ready again; the next
    // test shows where it leads.
    EXPECT_EQ((*tasks)->first().content.reclaimCount, 1);
    EXPECT_FALSE(TaskClaim::fromMetadata((*tasks)->first().metadata));
    // The card is free again for anyone.
    EXPECT_TRUE(act("claim", taskId, "bob"));
}

// The first two expiries return the card to Ready, which is why the claim in the next round
// succeeds. The third one fails the card instead.
TEST_F(CoordinationServiceTest, TheThirdExpiredLeaseFailsTheCard)
{
    const QString taskId = newTask("Keeps expiring");
    for (int round = 1; round <= 3; ++round) {
        ASSERT_TRUE(act("claim", taskId, "ada")) << "round " << round;
        clock.advance(std::chrono::seconds(TaskBoard::defaultLeaseSeconds));
        // The listing gives the server an occasion to notice the expired lease before the next
        // round claims the card.
        ASSERT_TRUE(runTask(service->listTasks(workspaceId, 50)));
    }
    const auto page = runTask(service->listEvents(workspaceId, std::nullopt, 0, 100));
    ASSERT_TRUE(page && *page);
    QStringList reclaims;
    for (const CoordinationEvent &event : (*page)->events) {
        // The prefix stops before the "ed", so it matches both "task.reclaimed" and
        // "task.reclaim_exhausted".
        if (event.type.startsWith("task.reclaim"))
            reclaims << event.type;
    }
    EXPECT_EQ(reclaims,
              QStringList({"task.reclaimed", "task.reclaimed", "task.reclaim_exhausted"}));
    const CoordinationEvent &last = (*page)->events.last();
    EXPECT_EQ(last.type, "task.reclaim_exhausted");
    EXPECT_EQ(TallowinKit::stringMember(last.payload, "prev_owner"), "ada");
    EXPECT_EQ(TallowinKit::stringMember(last.payload, "title"), "Keeps expiring");

    const auto tasks = runTask(service->listTasks(workspaceId, 50));
    ASSERT_TRUE(tasks && *tasks);
    EXPECT_EQ((*tasks)->first().content.status, TaskStatus::Failed);
    // The exhausting expiry is counted too, so the card ends at 3 and not at 2.
    EXPECT_EQ((*tasks)->first().content.reclaimCount, 3);
    EXPECT_FALSE(act("claim", taskId, "bob")) << "a failed card is not claimable";
}

TEST_F(CoordinationServiceTest, AHeldCardStaysHeldUntilAClaimReleasesIt)
{
    // Posted directly, because newTask() has no way to put a hold on a card.
    const APIResult<QByteArray> created = *runTask(api->send(APIRequest::withJson(
        HTTPMethod::Post, "/api/workspaces/" + workspaceId + "/tasks",
        {{"title", "Review intake"}, {"ingest_hold", QJsonObject {{"reason", "review"}}}})));
    ASSERT_TRUE(created);
    // Replies wrap their payload in "data", so the id is one level down.
    const QString taskId = QJsonDocument::fromJson(*created)["data"]["id"].toString();
    const auto listed = runTask(service->listTasks(workspaceId, 50));
    ASSERT_TRUE(listed && *listed);
    EXPECT_TRUE((*listed)->first().content.isHeld);

    // Claiming with the release flag off succeeds but leaves the hold in place: a hold doesn't
    // prevent a claim.
    const auto plain = runTask(service->claimTask(workspaceId, taskId, "ada", std::nullopt, false));
    ASSERT_TRUE(plain && *plain);
    EXPECT_TRUE((*plain)->content.isHeld);
    // The same agent may claim a card it already holds, and this time the flag lifts the hold.
    const auto releasing
        = runTask(service->claimTask(workspaceId, taskId, "ada", std::nullopt, true));
    ASSERT_TRUE(releasing && *releasing);
    EXPECT_FALSE((*releasing)->content.isHeld);
}

TEST_F(CoordinationServiceTest, TheRoomFilterListsOnlyTheCardsAttachedToThatRoom)
{
    // Must be a reference: the edge appended below has to land in the server's own board, not in a
    // copy.
    auto &board = cloud->state().area<LocalCloud::BoardObjects>();
    const QString room
        = board.addWorkPackage(cloud->state(), workspaceId, "Ship login").value("id").toString();
    const QString inside = newTask("Inside");
    newTask("Outside");
    // A card belongs to a room through a "contains" edge that runs from the room to the card. The
    // edge is written straight into the board's state.
    board.edges[workspaceId].append(
        QJsonObject {{"id", "edge_1"}, {"source", room}, {"target", inside}, {"type", "contains"}});
    // Uses the raw endpoint, since the listTasks calls in these tests take no room.
    const auto titles = [&](const QString &query) {
        QStringList out;
        const APIResult<QByteArray> reply
            = *runTask(api->getData("/api/workspaces/" + workspaceId + "/tasks?" + query));
        EXPECT_TRUE(reply);
        for (const QJsonValue &task : QJsonDocument::fromJson(reply.value())["data"].toArray())
            out << task["title"].toString();
        return out;
    };
    // A room narrows the list to its own cards, and without one both come back in creation order.
    // An unknown room gives an empty list and no error.
    EXPECT_EQ(titles("limit=50&view=summary&room=" + room), QStringList {"Inside"});
    EXPECT_EQ(titles("limit=50&view=summary"), QStringList({"Inside", "Outside"}));
    EXPECT_EQ(titles("limit=50&room=obj_other"), QStringList {});
}

// The needs-you read: the blocked cards in their summary view; any other view is refused.
TEST_F(CoordinationServiceTest, TheSummaryViewListsTheBlockedCards)
{
    const QString blocked = newTask("Rotate keys");
    newTask("Deploy");
    ASSERT_TRUE(act("claim", blocked, "ada"));
    ASSERT_TRUE(act("block", blocked, "ada"));
    // This overload takes a status, a cursor and a limit. No cursor means the first page.
    const auto blockedTasks
        = runTask(service->listTasks(workspaceId, TaskStatus::Blocked, std::nullopt, 250));
    ASSERT_TRUE(blockedTasks && *blockedTasks);
    ASSERT_EQ((*blockedTasks)->size(), 1);
    EXPECT_EQ((*blockedTasks)->first().title, "Rotate keys");
    // The service's own listings send view=summary, so another view has to be requested by hand to
    // reach the refusal.
    const APIResult<QByteArray> other
        = *runTask(api->getData("/api/workspaces/" + workspaceId + "/tasks?limit=5&view=full"));
    ASSERT_FALSE(other);
    EXPECT_EQ(other.error().message(), "\"view\" can only be \"summary\".");
}

TEST_F(CoordinationServiceTest, EventPagesFollowTheirCursors)
{
    const QString taskId = newTask();
    for (const char *verb : {"claim", "start", "complete"})
        ASSERT_TRUE(act(verb, taskId, "ada"));
    QStringList types;
    // Zero starts before the first event. Afterwards it holds the cursor of the page just read.
    std::optional<qint64> after = 0;
    // Four events at two a page take two full pages and then an empty one that ends the loop. The
    // limit of five stops the test if the cursor fails to advance.
    for (int pages = 0; pages < 5; ++pages) {
        // The spaces around the topic are deliberate: the events must be found all the same.
        const auto page = runTask(service->listEvents(workspaceId, "  tasks ", after, 2));
        ASSERT_TRUE(page && *page);
        if ((*page)->events.isEmpty())
            break;
        for (const auto &event : (*page)->events)
            types.append(event.type);
        // The cursor has to grow strictly, or the next request would return the same events again.
        EXPECT_GT((*page)->next_cursor, *after);
        after = (*page)->next_cursor;
    }
    EXPECT_EQ(types,
              (QStringList {"task.created", "task.claimed", "task.started", "task.completed"}));
}

// Pins the exact query strings, because the overloads differ in what they leave out. The paged
// overload sends "cursor=" even without a cursor, while the overload with only a status and a
// limit sends no cursor item. An Unknown status is left out, and so are a blank topic and an
// absent event cursor.
TEST_F(CoordinationServiceTest, ListingsSendTheirQueryItemsInOrder)
{
    cloud->clearReceived();
    runTask(service->listTasks(workspaceId, 50));
    runTask(service->listTasks(workspaceId, TaskStatus::Blocked, std::nullopt, 250));
    runTask(service->listTasks(workspaceId, TaskStatus::Unknown, QString("2"), 10));
    runTask(service->listTasks(workspaceId, TaskStatus::Completed, 250));
    runTask(service->listEvents(workspaceId, QString("   "), std::nullopt, 100));
    const QString base = "/api/workspaces/" + workspaceId;
    EXPECT_EQ(requestTargets(),
              (QStringList {base + "/tasks?limit=50&view=summary",
                            base + "/tasks?status=blocked&cursor=&limit=250&view=summary",
                            base + "/tasks?cursor=2&limit=10&view=summary",
                            base + "/tasks?status=completed&limit=250&view=summary",
                            base + "/events?limit=100"}));
}

TEST_F(CoordinationServiceTest, ActionBodiesCarryOnlyTheirKeys)
{
    const QString taskId = newTask();
    // Drops anything recorded so far, so that the indexes below start at the first claim.
    cloud->clearReceived();
    ASSERT_TRUE(runTask(service->claimTask(workspaceId, taskId, "ada", std::nullopt, false)));
    ASSERT_TRUE(runTask(service->claimTask(workspaceId, taskId, "ada", 60, true)));
    ASSERT_TRUE(runTask(service->completeTask(workspaceId, taskId, "ada")));
    QList<QJsonObject> bodies;
    for (const auto &request : cloud->received())
        bodies.append(QJsonDocument::fromJson(request.body).object());
    // Fatal, because the checks below index into the list.
    ASSERT_EQ(bodies.size(), 3);
    // No lease length and no release flag means that both keys are missing, not sent as null or
    // false.
    EXPECT_EQ(bodies[0], (QJsonObject {{"agent_id", "ada"}}));
    EXPECT_EQ(bodies[1],
              (QJsonObject {{"agent_id", "ada"}, {"lease_seconds", 60}, {"release_hold", true}}));
    EXPECT_EQ(bodies[2],
              (QJsonObject {{"agent_id", "ada"}, {"result", QJsonObject {{"via", "native"}}}}));
    // The card and the action travel in the path, so the body needn't name either.
    EXPECT_TRUE(cloud->received()[2].target.endsWith("/tasks/" + taskId.toUtf8() + "/complete"));
}

// Five Ready cards and one Blocked card are read two at a time. The pages hold 2, 2 and 1 cards;
// the third has no next_cursor and ends the loop. The blocked card must not appear or use up a
// place on a page.
TEST_F(CoordinationServiceTest, TaskPagesFollowTheCursorInTheEnvelope)
{
    for (int i = 0; i < 5; ++i)
        newTask(QString("Card %1").arg(i));
    const QString blockedId = newTask("Blocked card");
    ASSERT_TRUE(act("claim", blockedId, "ada"));
    ASSERT_TRUE(act("block", blockedId, "ada"));

    QStringList titles;
    std::optional<QString> cursor;
    for (int pages = 0; pages < 10; ++pages) {
        const auto tasks = runTask(service->listTasks(workspaceId, TaskStatus::Ready, cursor, 2));
        ASSERT_TRUE(tasks && *tasks);
        for (const CoordinationTask &task : **tasks)
            titles.append(task.title);
        // The service returns the cards only; the next cursor travels in "meta".
        const QString path = "/api/workspaces/" + workspaceId + "/tasks"
            + CoordinationService::queryString(CoordinationService::taskPageQueryItems(
                TaskStatus::Ready, cursor, 2));
        // Asks for the same page a second time with the same query items, before the cursor moves,
        // so that the envelope belongs to the cards just collected.
        const auto body = runTask(api->getData(path));
        ASSERT_TRUE(body && *body);
        const QJsonObject meta
            = QJsonDocument::fromJson(body->value()).object().value("meta").toObject();
        if (!meta.contains("next_cursor"))
            break;
        // The cursor for tasks is a string, unlike the numeric one for events. Any other type
        // would turn into an empty string in the next line.
        ASSERT_TRUE(meta.value("next_cursor").isString());
        cursor = meta.value("next_cursor").toString();
    }
    // Each card appears once and in creation order, so no page repeats or skips one.
    EXPECT_EQ(titles, (QStringList {"Card 0", "Card 1", "Card 2", "Card 3", "Card 4"}));
}

// The whole text is compared: for a missing card the wording stands alone, without the error code
// and request id that other refusals carry.
TEST_F(CoordinationServiceTest, MissingTaskIsWorded)
{
    const TaskResult result = act("claim", "task_gone", "ada");
    ASSERT_FALSE(result);
    EXPECT_EQ(coordinationErrorText(result.error()),
              "This task no longer exists or isn't in this workspace.");
}

struct ErrorCase
{
    const char *name;
    // Empty stands for a failure that didn't come from the API client, which has a wording of its
    // own.
    std::optional<APIError> error;
    QString text;
};

class CoordinationErrorTextTest : public testing::TestWithParam<ErrorCase>
{
};

TEST_P(CoordinationErrorTextTest, WordsEachFailure)
{
    EXPECT_EQ(coordinationErrorText(GetParam().error), GetParam().text);
}

// A forbidden error without details is worded with "forbidden" as its code and "unknown" as its
// request. A server error keeps the server's message and appends the rest: "It broke." with code
// boom and request req-1 becomes "It broke. (boom, request req-1)". The offline, rate-limit,
// decoding and cancelled texts are fixed and carry no code.
INSTANTIATE_TEST_SUITE_P(
    Errors, CoordinationErrorTextTest,
    testing::Values(
        ErrorCase {"not_an_api_error", std::nullopt,
                   "Couldn't send this action from the app. Please try again."},
        ErrorCase {"unauthorized", APIError::unauthorized(),
                   "Your session expired. Sign in again to continue."},
        ErrorCase {"forbidden", APIError::forbidden("role_too_low", "req-9"),
                   "Not permitted (role_too_low). The server rejected this action. Request req-9."},
        ErrorCase {"forbidden_placeholders", APIError::fromStatus(403, std::nullopt),
                   "Not permitted (forbidden). The server rejected this action. Request unknown."},
        ErrorCase {"rate_limited", APIError::rateLimited(),
                   "Too many requests. Wait a moment and try again."},
        ErrorCase {"server", APIError::server("boom", "It broke.", "req-1"),
                   "It broke. (boom, request req-1)"},
        ErrorCase {"offline", APIError::offline(),
                   "You're offline. Coordination needs the cloud — reconnect to act."},
        ErrorCase {"decoding", APIError::decoding(), "The server sent an unexpected response."},
        ErrorCase {"cancelled", APIError::cancelled(), "Action cancelled."}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

} // namespace coordination_service_test

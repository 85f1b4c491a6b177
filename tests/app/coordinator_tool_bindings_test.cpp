// The in-app coordinator's reads and writes of the workspace, against the local stand-in.
#include "app/coordinator_tool_bindings.h"
#include "board_objects.h"
#include "fault_script.h"
#include "memory_objects.h"
#include "relationships.h"
#include "resend_waits.h"
#include "stand_in_client.h"
#include "task_board.h"
#include "task_runner.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace coordinator_tool_bindings_test {

using LocalCloud::Fault;
using TestSupport::runTask;

namespace {

class CoordinatorToolBindings
    : public testing::Test
    , public TestSupport::StandInClient
{
protected:
    // A fatal failure here keeps the test body from running, so the helpers can use `cloud`
    // without checking it again.
    void SetUp() override { ASSERT_TRUE(cloud); }

    QString object(const QString &type, const QString &title, const QJsonValue &content = {},
                   const QString &source = "manual")
    {
        return cloud->state()
            .area<LocalCloud::MemoryObjects>()
            .create(cloud->state(), ws, type, title, content, QJsonObject {{"source", source}})
            .value("id")
            .toString();
    }

    QString card(const QString &title)
    {
        return cloud->state()
            .area<LocalCloud::TaskBoard>()
            .create(cloud->state(), ws, title, {}, "manual")
            .value("id")
            .toString();
    }

    QString cardStatus(const QString &id)
    {
        for (const QJsonObject &task :
             cloud->state().area<LocalCloud::TaskBoard>().tasks(cloud->state(), ws)) {
            if (task.value("id").toString() == id)
                return task.value("content").toObject().value("status").toString();
        }
        return {};
    }

    // The JSON bodies of the requests to paths ending in `suffix`, then forgets them.
    QList<QJsonObject> sent(const QString &suffix)
    {
        // Requests stay in the log after this, so a verbs() call that follows still finds them,
        // and a test that counts requests or takes the first one has to call clearReceived()
        // beforehand.
        QList<QJsonObject> bodies;
        for (const LocalCloud::HttpRequest &request : cloud->received()) {
            // A body that cannot be read as JSON still adds an empty object, so the size of the
            // list stays the number of requests.
            if (request.path.endsWith(suffix))
                bodies << request.jsonBody().value_or(QJsonObject {});
        }
        return bodies;
    }

    // The card verbs sent, in order, then forgets them.
    QStringList verbs()
    {
        QStringList out;
        // The verb is the last path segment: ".../tasks/<id>/claim" gives "claim". Requests to
        // other paths, such as "/query", are passed over.
        for (const LocalCloud::HttpRequest &request : cloud->received()) {
            if (request.path.contains("/tasks/"))
                out << request.segments.last();
        }
        // Emptying the log makes the next call start at the next request, so a test can check one
        // card's steps after another. A test that also wants the bodies must call sent() first.
        cloud->clearReceived();
        return out;
    }

    // Text that is not a JSON object parses to an empty one, so the expected fields are then
    // missing and the comparisons on them fail.
    static QJsonObject parsed(const QString &text)
    {
        return QJsonDocument::fromJson(text.toUtf8()).object();
    }

    // Builds the path a fault must name to catch one verb on one card, which leaves the other
    // verbs and cards unaffected.
    QString taskPath(const QString &id, const QString &verb) const
    {
        return "/api/workspaces/" + ws + "/tasks/" + id + "/" + verb;
    }
};

} // namespace

// The query text is compared whole, because the binding builds it from optional parts: a title
// condition only when there is a query, a type condition only when a type is given, and no WHERE
// at all when both are absent.
TEST_F(CoordinatorToolBindings, MemorySearchAsksByTitleAndTypeAndAnswersTheFirstHits)
{
    const QString auth = object("note", "Auth options", QJsonObject {{"body", "OAuth or keys"}});
    object("note", "Onboarding research");
    const QString decision = object("architecture_decision", "Auth: \"keys\" first");
    struct Case
    {
        QString query;
        std::optional<QString> type;
        int limit;
        QString queryText;
        QStringList titles;
    };
    // The third case covers escaping: the query "keys", typed with its quotes, must reach the
    // server with a backslash before each one, or the first quote would close the string in the
    // query. The last case has three matching objects and a limit of 1, so just the first created
    // comes back.
    const QList<Case> cases {
        {"Auth",
         std::nullopt,
         20,
         R"(MATCH entity(x) WHERE x.title CONTAINS "Auth" RETURN x LIMIT 20)",
         {"Auth options", "Auth: \"keys\" first"}},
        {"",
         "note",
         20,
         R"(MATCH entity(x) WHERE x.type = "note" RETURN x LIMIT 20)",
         {"Auth options", "Onboarding research"}},
        {"\"keys\"",
         std::nullopt,
         20,
         R"(MATCH entity(x) WHERE x.title CONTAINS "\"keys\"" RETURN x LIMIT 20)",
         {"Auth: \"keys\" first"}},
        {"", std::nullopt, 1, "MATCH entity(x) RETURN x LIMIT 1", {"Auth options"}},
    };
    // Clearing in each round is what lets the check below expect exactly one query.
    for (const Case &c : cases) {
        cloud->clearReceived();
        const QJsonObject reply = parsed(
            *runTask(DeliveryBindings::searchMemory(client.get(), ws, c.query, c.type, c.limit)));
        ASSERT_EQ(sent("/query").size(), 1);
        EXPECT_EQ(sent("/query").first().value("query").toString(), c.queryText);
        QStringList titles;
        for (const QJsonValue &hit : reply.value("results").toArray())
            titles << hit.toObject().value("title").toString();
        EXPECT_EQ(titles, c.titles) << c.queryText.toStdString();
    }
    const QJsonArray hits
        = parsed(*runTask(DeliveryBindings::searchMemory(client.get(), ws, "Auth", {}, 20)))
              .value("results")
              .toArray();
    // Comparing the whole object shows that a hit carries id, type and title and nothing more: the
    // body stored with this note is not part of it.
    EXPECT_EQ(hits.first().toObject(),
              QJsonObject({{"id", auth}, {"type", "note"}, {"title", "Auth options"}}));
    EXPECT_EQ(hits.last().toObject().value("id").toString(), decision);

    // The fault has no times(), so it answers one request. The binding turns it into a fixed JSON
    // error and passes on neither the code nor the server's message.
    cloud->faults().add(
        Fault::status(500, "boom", "down").on("POST", "/api/workspaces/" + ws + "/query"));
    EXPECT_EQ(*runTask(DeliveryBindings::searchMemory(client.get(), ws, "Auth", {}, 20)),
              R"({"error":"search failed"})");
}

TEST_F(CoordinatorToolBindings, TheContextOfAnEmptyQueryIsTheWorkspaceOverviewWithShortExcerpts)
{
    const QString longText = QString(300, u'a');
    const QString plan = object("implementation_plan", "Plan", QJsonObject {{"body", longText}});
    object("note", "Short", QJsonObject {{"body", "brief"}});
    const QJsonObject reply
        = parsed(*runTask(DeliveryBindings::fetchWorkspaceContext(client.get(), ws, "")));
    const QList<QJsonObject> asked = sent("/context-pack");
    ASSERT_EQ(asked.size(), 1);
    // Nothing was asked for, so the binding supplies its own query text. The budget, the neighbour
    // flag and the seed limit are compared along with it, so a change to any of these defaults
    // shows up here.
    EXPECT_EQ(asked.first(),
              QJsonObject({{"query", "workspace overview"},
                           {"token_budget", 2000},
                           {"include_neighbors", true},
                           {"seed_limit", 15}}));
    const QJsonArray items = reply.value("items").toArray();
    ASSERT_EQ(items.size(), 2);
    QJsonObject planItem;
    // The plan is found by id because the order of the two items is not part of this test. If it
    // were missing, planItem would stay empty and the checks below would fail.
    for (const QJsonValue &item : items) {
        if (item.toObject().value("id").toString() == plan)
            planItem = item.toObject();
    }
    EXPECT_EQ(planItem.value("type").toString(), "implementation_plan");
    EXPECT_EQ(planItem.value("title").toString(), "Plan");
    // The body has 300 characters and the excerpt keeps the first 240, with no ellipsis added.
    EXPECT_EQ(planItem.value("excerpt").toString(), QString(240, u'a'));

    // Without this, first() below would return the earlier overview request.
    cloud->clearReceived();
    runTask(DeliveryBindings::fetchWorkspaceContext(client.get(), ws, "Plan"));
    EXPECT_EQ(sent("/context-pack").first().value("query").toString(), "Plan");
    cloud->faults().add(
        Fault::status(500, "boom", "down").on("POST", "/api/workspaces/" + ws + "/context-pack"));
    EXPECT_EQ(*runTask(DeliveryBindings::fetchWorkspaceContext(client.get(), ws, "Plan")),
              R"({"error":"context failed"})");
}

// Lower-case "release" finds "Release plan" as the seed. Budget is linked to it in both directions
// and Risks only points at it, so the answer must follow links both ways and still list Budget
// once. The seed comes first, and the object without links stays out.
TEST_F(CoordinatorToolBindings, TheContextOfATopicAddsTheSeedsNeighboursOnce)
{
    const QString plan = object("implementation_plan", "Release plan");
    const QString budget = object("note", "Budget");
    const QString risks = object("note", "Risks");
    object("note", "Unrelated");
    cloud->state().area<LocalCloud::Relationships>().add(cloud->state(), ws, plan, budget,
                                                         "supports");
    cloud->state().area<LocalCloud::Relationships>().add(cloud->state(), ws, risks, plan,
                                                         "references");
    cloud->state().area<LocalCloud::Relationships>().add(cloud->state(), ws, budget, plan,
                                                         "references");
    const QJsonObject reply
        = parsed(*runTask(DeliveryBindings::fetchWorkspaceContext(client.get(), ws, "release")));
    QStringList titles;
    for (const QJsonValue &item : reply.value("items").toArray())
        titles << item.toObject().value("title").toString();
    EXPECT_EQ(titles, QStringList({"Release plan", "Budget", "Risks"}));
}

TEST_F(CoordinatorToolBindings, CardMovesAndTheCompletionLadder)
{
    // One step: "block" with no reason sends an empty one; "release" sends only the agent.
    const QString held = card("Held");
    cloud->state().area<LocalCloud::TaskBoard>().act(cloud->state(), ws, held, "claim", "coord",
                                                     {});
    cloud->clearReceived();
    EXPECT_EQ(*runTask(DeliveryBindings::updateTask(client.get(), ws, held, "block", {}, "coord")),
              R"({"ok":true})");
    EXPECT_EQ(sent("/block"), QList<QJsonObject>({{{"agent_id", "coord"}, {"reason", ""}}}));
    EXPECT_EQ(
        *runTask(DeliveryBindings::updateTask(client.get(), ws, held, "release", {}, "coord")),
        R"({"ok":true})");
    EXPECT_EQ(sent("/release"), QList<QJsonObject>({{{"agent_id", "coord"}}}));
    cloud->clearReceived();

    // A ready card is claimed first, then completed for the coordinator.
    const QString ready = card("Ready");
    EXPECT_EQ(
        *runTask(DeliveryBindings::updateTask(client.get(), ws, ready, "complete", {}, "coord")),
        R"({"ok":true})");
    // The last body is taken because "complete" is sent twice: the first try meets an unclaimed
    // card and is refused, then the claim and the second try succeed.
    EXPECT_EQ(
        sent("/complete").last(),
        QJsonObject({{"agent_id", "coord"}, {"result", QJsonObject {{"via", "coordinator"}}}}));
    EXPECT_EQ(verbs(), QStringList({"complete", "claim", "complete"}));
    EXPECT_EQ(cardStatus(ready), "completed");

    // Held by another agent: let go of it, then take and complete it.
    const QString other = card("Theirs");
    cloud->state().area<LocalCloud::TaskBoard>().act(cloud->state(), ws, other, "claim", "rex", {});
    cloud->faults().add(
        Fault::status(403, "forbidden", "Not yours").on("POST", taskPath(other, "complete")));
    EXPECT_EQ(
        *runTask(DeliveryBindings::updateTask(client.get(), ws, other, "complete", {}, "coord")),
        R"({"ok":true})");
    EXPECT_EQ(verbs(),
              QStringList({"complete", "claim", "unblock", "release", "claim", "complete"}));

    // Offline at the first step (the client's resends too): the error, no claim.
    const QString offline = card("Offline");
    // Every attempt is dropped: the network layer's own resends, and the client's while its
    // window lasts.
    const TestSupport::ResendWaitsPass resends(clock, URLSessionAPIClient::defaultTimeout);
    // The count is far above the number of resends, because a single attempt that got through
    // would complete the card.
    cloud->faults().add(Fault::drop().on("POST", taskPath(offline, "complete")).times(1000));
    const QJsonObject dropped = parsed(
        *runTask(DeliveryBindings::updateTask(client.get(), ws, offline, "complete", {}, "coord")));
    EXPECT_TRUE(dropped.value("error").isString());
    const QStringList sentOffline = verbs();
    EXPECT_FALSE(sentOffline.isEmpty());
    // How many attempts are made depends on the resends, so the number is left open. What matters
    // is that each one is "complete": a lost connection says nothing about who holds the card, so
    // the ladder must not go on to claim or release it. The check for an empty list comes first
    // because 0 equals 0 would pass here.
    EXPECT_EQ(sentOffline.count("complete"), sentOffline.size());

    // A completion refused after the claim lets go of the card and reports the first error,
    // its double quotes made single.
    const QString stuck = card("Stuck");
    // Two refusals cover both completions, the one before the claim and the one after it.
    cloud->faults().add(Fault::status(409, "invalid_transition", "Say \"no\"")
                            .on("POST", taskPath(stuck, "complete"))
                            .times(2));
    const QString refused
        = *runTask(DeliveryBindings::updateTask(client.get(), ws, stuck, "complete", {}, "coord"));
    EXPECT_EQ(verbs(), QStringList({"complete", "claim", "complete", "release"}));
    EXPECT_TRUE(parsed(refused).value("error").toString().contains("Say 'no'"))
        << refused.toStdString();
    // The release must really take effect, otherwise the failed attempt would leave the card
    // claimed by the coordinator.
    EXPECT_EQ(cardStatus(stuck), "ready");
}

// With these answers the ladder could go round for ever: unblock always seems to work, yet the
// next completion and claim are refused again. The trace is complete (403), claim (409), unblock
// (200), complete (403), and there it stops.
TEST_F(CoordinatorToolBindings, ALadderWhoseUnblocksAreAcceptedAndClaimsRefusedEndsWithTheError)
{
    // The local name hides the helper of the same name, hence `this->`.
    const QString card = this->card("Loop");
    QJsonObject task;
    for (const QJsonObject &row :
         cloud->state().area<LocalCloud::TaskBoard>().tasks(cloud->state(), ws)) {
        if (row.value("id").toString() == card)
            task = row;
    }
    // The accepted unblock has to look like a real answer, so the card's own row is wrapped in the
    // data and meta envelope for the client to decode.
    const QByteArray body
        = QJsonDocument(QJsonObject {{"data", task}, {"meta", QJsonObject {{"request_id", "r"}}}})
              .toJson(QJsonDocument::Compact);
    // Twenty answers per verb are more than the ladder uses, so the faults cannot run out and let
    // a step succeed.
    cloud->faults().add(Fault::status(403, "forbidden", "Not yours")
                            .on("POST", taskPath(card, "complete"))
                            .times(20));
    cloud->faults().add(Fault::status(409, "invalid_transition", "No")
                            .on("POST", taskPath(card, "claim"))
                            .times(20));
    cloud->faults().add(Fault::reply(200, body).on("POST", taskPath(card, "unblock")).times(20));
    cloud->clearReceived();
    const QString reply
        = *runTask(DeliveryBindings::updateTask(client.get(), ws, card, "complete", {}, "coord"));
    const QStringList sentVerbs = verbs();
    EXPECT_LE(sentVerbs.size(), DeliveryBindings::completionLadderSteps);
    EXPECT_EQ(sentVerbs, QStringList({"complete", "claim", "unblock", "complete"}));
    // The first error met is the one answered.
    EXPECT_EQ(reply, R"({"error":"You don't have permission to do that."})");
}

TEST_F(CoordinatorToolBindings, ARoomIsCreatedWithItsHandOffAndMemoryIsSavedAsTheCoordinators)
{
    const QJsonObject room = parsed(
        *runTask(DeliveryBindings::createRoom(client.get(), ws, "Ship the docs", QString())));
    EXPECT_EQ(sent("/work-packages"),
              QList<QJsonObject>(
                  {{{"objective", "Ship the docs"}, {"acceptance_criteria", QJsonArray()}}}))
        << "an empty name is not sent";
    const QString id = room.value("room_id").toString();
    EXPECT_TRUE(id.startsWith("obj_"));
    EXPECT_EQ(room.value("ok"), QJsonValue(true));
    // The message spells out the next tool call with the new id filled in, so the model reading it
    // can file tasks without working out the argument.
    EXPECT_EQ(room.value("message").toString(),
              "created room — file its tasks with create_task {\"room_id\": \"" + id + "\"}");
    cloud->clearReceived();
    runTask(DeliveryBindings::createRoom(client.get(), ws, "Docs two", QString("Docs")));
    EXPECT_EQ(sent("/work-packages").first().value("name").toString(), "Docs");

    const QString saved = *runTask(DeliveryBindings::saveMemory(
        client.get(), ws, "note", "Standup", QJsonObject {{"body", "All green"}, {"source", "x"}}));
    EXPECT_EQ(saved, R"({"ok":true})");
    const QJsonObject stored = cloud->state().area<LocalCloud::MemoryObjects>().objects(ws).last();
    EXPECT_EQ(stored.value("title").toString(), "Standup");
    EXPECT_EQ(stored.value("content").toObject().value("body").toString(), "All green");
    // The "source" given in the content does not reach the metadata: the binding sets its own
    // source and confidence there, whatever the caller passes.
    EXPECT_EQ(stored.value("metadata").toObject(),
              QJsonObject({{"source", "embedded-coordinator"}, {"confidence", 0.8}}));

    cloud->faults().add(Fault::status(500, "boom", "down \"now\"")
                            .on("POST", "/api/workspaces/" + ws + "/work-packages"));
    const QJsonObject failed
        = parsed(*runTask(DeliveryBindings::createRoom(client.get(), ws, "Again", std::nullopt)));
    // The server's message contains double quotes, and none may be left in the error text, as with
    // the refused card above.
    EXPECT_FALSE(failed.value("error").toString().contains('"'));
    cloud->faults().add(
        Fault::status(500, "boom", "down").on("POST", "/api/workspaces/" + ws + "/objects"));
    EXPECT_EQ(*runTask(DeliveryBindings::saveMemory(client.get(), ws, "note", "x", {})),
              R"({"error":"save failed"})");
}

} // namespace coordinator_tool_bindings_test

// The reads the per-workspace graph gives its delivery service, against the local stand-in.
#include "app/delivery_bindings.h"
#include "board_objects.h"
#include "event_log.h"
#include "fault_script.h"
#include "memory_objects.h"
#include "orchestration_records.h"
#include "roster.h"
#include "stand_in_client.h"
#include "tallowin_kit/network_reply.h"
#include "task_board.h"
#include "task_runner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace delivery_bindings_test {

using LocalCloud::Fault;
using TestSupport::runTask;

namespace {

class DeliveryBindingsTest
    : public testing::Test
    , public TestSupport::StandInClient
{
protected:
    // A fatal failure here makes GoogleTest skip the test body, so the tests can use cloud and
    // room without checking them again.
    void SetUp() override
    {
        ASSERT_TRUE(cloud);
        room = cloud->state()
                   .area<LocalCloud::BoardObjects>()
                   .createWorkPackage(cloud->state(), ws, {"Ship the docs", {}, std::nullopt})
                   .value("id")
                   .toString();
    }

    // Appends one event about subject to the workspace log and answers its seq, which the tests
    // use both as the expected result and as the "after" cursor.
    qint64 say(const QString &subject, const QString &text, const QString &topic = "agent.message")
    {
        LocalCloud::EventLog::NewEvent event;
        event.topic = topic;
        // The type follows the topic: "agent.message" keeps its own name, and another topic, such
        // as "task", becomes a "task.created" event.
        event.type = topic == "agent.message" ? "agent.message" : "task.created";
        event.payload = QJsonObject {{"text", text}};
        event.subjectObjectId = subject;
        event.source = "codex";
        event.actorId = "codex";
        return cloud->state()
            .area<LocalCloud::EventLog>()
            .append(cloud->state(), ws, event)
            .value("seq")
            .toInteger();
    }

    // The queries of the event reads received since the last call.
    QList<QUrlQuery> eventQueries()
    {
        QList<QUrlQuery> queries;
        for (const LocalCloud::HttpRequest &request : cloud->received()) {
            if (request.path.endsWith("/events"))
                queries << request.query;
        }
        // Clearing the record makes each call cover just the reads since the one before, so a
        // count of 1 or 2 belongs to a single step of the test.
        cloud->clearReceived();
        return queries;
    }

    // Adds a card to the board and answers its id. An undefined hold is Qt's mark for an absent
    // value, which is not the same as null or false; passing true makes a held card.
    QString card(const QString &title, QJsonValue hold = QJsonValue(QJsonValue::Undefined))
    {
        return cloud->state()
            .area<LocalCloud::TaskBoard>()
            .create(cloud->state(), ws, {title, {}, {}, "manual", "manual", hold})
            .value("id")
            .toString();
    }

    // Runs one listing and parses the JSON text it answers. The record is cleared first, so
    // lastTasksTarget() afterwards speaks of this listing. With no text, the expectation fails but
    // the test goes on with an empty object.
    QJsonObject listed(std::optional<QString> status, int limit, std::optional<QString> scope)
    {
        cloud->clearReceived();
        const auto text = runTask(DeliveryBindings::listTasks(client.get(), ws, std::move(status),
                                                              limit, std::move(scope)));
        EXPECT_TRUE(text);
        return text ? QJsonDocument::fromJson(text->toUtf8()).object() : QJsonObject();
    }

    // Searches from the newest request backwards. The match is on the path, which has no query,
    // but the answer is the raw target with its query still percent-encoded. With no task request
    // it is empty, so the endsWith checks fail.
    QString lastTasksTarget() const
    {
        for (auto it = cloud->received().crbegin(); it != cloud->received().crend(); ++it) {
            if (it->path.endsWith("/tasks"))
                return QString::fromUtf8(it->target);
        }
        return {};
    }

    // The id of the work package made in SetUp. Events name it as their subject, and cards join it
    // through an edge.
    QString room;
};

// A read that gave no list and a read that gave an empty one both come out empty here, so callers
// first assert that the list is there.
QList<qint64> seqs(const std::optional<QList<TallowinKit::CoordinationEvent>> &events)
{
    QList<qint64> found;
    for (const auto &event : events.value_or(QList<TallowinKit::CoordinationEvent>()))
        found << event.seq;
    return found;
}

// A page holds forty events. A first page that comes back full may have left newer messages out,
// so the read is then made again for the newest page; a shorter first page is already complete.
TEST_F(DeliveryBindingsTest, ARoomsMessagesAreReadAfterASeqAndAFullPageIsReadAgainAsTheNewest)
{
    QList<qint64> said;
    for (int i = 0; i < 45; ++i) {
        said << say(room, QString("line %1").arg(i));
        // These two land in the middle of the run and are kept out of said. One has the wrong
        // topic and the other the wrong subject, so a read that dropped either filter would show
        // an extra seq.
        if (i == 20) {
            say(room, "a card", "task"); // not a message
            say("obj_other", "elsewhere");
        }
    }
    cloud->clearReceived();

    // Forty-five unseen: the first page is full, so the newest forty answer.
    const auto all = runTask(DeliveryBindings::roomEvents(client.get(), ws, room, 0, false));
    // The outer optional is runTask's and the inner one is the read's own answer, so both are
    // checked before the list is used.
    ASSERT_TRUE(all && *all);
    // Of 45 messages the newest 40 remain, which drops the five oldest: indexes 5 to 44.
    EXPECT_EQ(seqs(*all), said.mid(5));
    const QList<QUrlQuery> twice = eventQueries();
    ASSERT_EQ(twice.size(), 2);
    // The first query pages forward from the cursor. The second has latest=1 in place of after,
    // with the same subject, topic and limit.
    EXPECT_EQ(twice.at(0).toString(),
              "subject_object_id=" + room + "&topic=agent.message&after=0&limit=40");
    EXPECT_EQ(twice.at(1).toString(),
              "subject_object_id=" + room + "&topic=agent.message&latest=1&limit=40");

    // Thirty-nine after the cursor: one read.
    const auto some = runTask(
        DeliveryBindings::roomEvents(client.get(), ws, " " + room + "\n", said.at(5), false));
    // The cursor is the sixth message, so indexes 6 to 44 are left: 39 events, one short of a full
    // page, and no second read follows. The space and newline around the room id must be trimmed,
    // or the subject would match nothing.
    ASSERT_TRUE(some && *some);
    EXPECT_EQ(seqs(*some), said.mid(6));
    EXPECT_EQ(eventQueries().size(), 1);

    // The brief's read without a seq is the newest page.
    const auto newest
        = runTask(DeliveryGraphBindings(*client, ws).briefReads.roomEvents(ws, room, std::nullopt));
    ASSERT_TRUE(newest && *newest);
    EXPECT_EQ(seqs(*newest), said.mid(5));
    const QList<QUrlQuery> latest = eventQueries();
    // Without a seq there is nothing to page forward from, so the newest page is asked for at
    // once, in one request.
    ASSERT_EQ(latest.size(), 1);
    EXPECT_EQ(latest.first().queryItemValue("latest"), "1");
    EXPECT_FALSE(latest.first().hasQueryItem("after"));

    // A failed second read fails the whole read.
    cloud->faults().add(
        Fault::status(503, "down", "Down").on("GET", "/api/workspaces/" + ws + "/events").times(1));
    const auto failed
        = runTask(DeliveryBindings::roomEvents(client.get(), ws, room, said.at(4), false));
    ASSERT_TRUE(failed);
    EXPECT_EQ(*failed, std::nullopt);
}

// Three cards are made and one is held, so two rows are expected. Their order is the order of
// creation, which the checks by index rely on.
TEST_F(DeliveryBindingsTest, TheBoardIsListedAsRowsWithoutHeldCardsAndNarrowedToARoom)
{
    const QString plan = card("Plan");
    card("Held", true);
    const QString build = card("Build");
    auto &board = cloud->state().area<LocalCloud::TaskBoard>();
    ASSERT_FALSE(board.act(cloud->state(), ws, build, "claim", "claude-mcp", {}).refusal);
    // A card belongs to a room through a "contains" edge from the room to the card. Build gets one
    // and Plan does not, which is what the narrowed listing below tells apart.
    cloud->state().area<LocalCloud::BoardObjects>().edges[ws].append(
        QJsonObject {{"id", "edge_1"}, {"source", room}, {"target", build}, {"type", "contains"}});

    const QJsonObject whole = listed(std::nullopt, 25, std::nullopt);
    const QJsonArray rows = whole.value("tasks").toArray();
    ASSERT_EQ(rows.size(), 2);
    // The whole object is compared, so a row with any further key fails as well. An unclaimed card
    // has an empty claimant, not a missing one.
    EXPECT_EQ(
        rows.at(0).toObject(),
        (QJsonObject {{"id", plan}, {"title", "Plan"}, {"status", "ready"}, {"claimant", ""}}));
    EXPECT_EQ(rows.at(1).toObject().value("claimant"), "claude-mcp");
    EXPECT_EQ(rows.at(1).toObject().value("status"), "claimed");
    EXPECT_TRUE(lastTasksTarget().endsWith("/tasks?limit=25&view=summary"))
        << qPrintable(lastTasksTarget());

    // A room id, spaces and all, narrows the listing; another scope lists the whole board.
    const QJsonArray inRoom = listed("claimed", 500, "  " + room + " ").value("tasks").toArray();
    // The limit of 500 is brought down to 50 in the request, and the padded room id is sent
    // trimmed.
    ASSERT_EQ(inRoom.size(), 1);
    EXPECT_EQ(inRoom.first().toObject().value("id"), build);
    EXPECT_TRUE(
        lastTasksTarget().endsWith("/tasks?limit=50&view=summary&status=claimed&room=" + room));
    // The limit of 0 is raised to 1, which is why one row comes back although two cards are open
    // to listing. "__general__" is not taken for a room id, so the target has no room item.
    EXPECT_EQ(listed(std::nullopt, 0, "__general__").value("tasks").toArray().size(), 1);
    EXPECT_TRUE(lastTasksTarget().endsWith("/tasks?limit=1&view=summary"));

    // A status with "&" and "=" in it arrives as one value and adds no query item.
    listed("ready&limit=500", 5, std::nullopt);
    // Here "&" has to travel as %26 and "=" as %3D. Unescaped, the text would end the status at
    // "ready" and add a second limit of 500.
    EXPECT_TRUE(
        lastTasksTarget().endsWith("/tasks?limit=5&view=summary&status=ready%26limit%3D500"))
        << qPrintable(lastTasksTarget());
    // The same request is checked as the server parsed it: one status that decodes to the full
    // text, and one limit, still 5. The loop stops at the newest task request, since earlier
    // listings are not meant here.
    for (auto it = cloud->received().crbegin(); it != cloud->received().crend(); ++it) {
        if (!it->path.endsWith("/tasks"))
            continue;
        EXPECT_EQ(it->query.allQueryItemValues("status", QUrl::FullyDecoded),
                  QStringList {"ready&limit=500"});
        EXPECT_EQ(it->query.allQueryItemValues("limit"), QStringList {"5"});
        break;
    }

    cloud->faults().add(
        Fault::status(503, "down", "Down").on("GET", "/api/workspaces/" + ws + "/tasks").times(1));
    // A failed listing still answers text: a JSON object with an error key in place of the tasks.
    // A caller that passes the text on needs no separate failure path.
    EXPECT_EQ(
        *runTask(DeliveryBindings::listTasks(client.get(), ws, std::nullopt, 25, std::nullopt)),
        R"({"error":"task list failed"})");
}

// Two decisions are stored for the workspace and one of them belongs to the room, so the read has
// to filter by room and not just by workspace.
TEST_F(DeliveryBindingsTest, TheBriefReadsARoomsDecisions)
{
    const auto decision = [](const QString &id, const QString &where) {
        return QJsonObject {{"id", id},
                            {"title", "Use SQLite"},
                            {"status", "active"},
                            {"created_at", "2026-01-02T03:04:05.000Z"},
                            {"updated_at", "2026-01-02T03:04:05.000Z"},
                            {"room", where}};
    };
    cloud->state().area<LocalCloud::OrchestrationRecords>().decisions[ws]
        = {decision("d1", room), decision("d2", "obj_other")};
    // The bindings object is a temporary that is gone after this statement. The reads copied out
    // of it are used afterwards, so they must not depend on it.
    const RoomBriefSessions::WorkspaceReads sources = DeliveryGraphBindings(*client, ws).briefReads;
    const auto read = runTask(sources.decisions(ws, room));
    ASSERT_TRUE(read && *read);
    ASSERT_EQ((*read)->size(), 1);
    EXPECT_EQ((*read)->first().id, "d1");

    cloud->faults().add(Fault::status(503, "down", "Down")
                            .on("GET", "/api/workspaces/" + ws + "/decisions")
                            .times(1));
    // A failed read answers nullopt, which a caller can tell apart from a room that has no
    // decisions.
    EXPECT_EQ(*runTask(sources.decisions(ws, room)), std::nullopt);
}

// The root id is trimmed first, and what is left decides the query: some text asks for that root
// and its replies, and nothing asks for the whole topic.
TEST_F(DeliveryBindingsTest, AThreadIsReadByItsTrimmedRootOrAsTheWholeTopic)
{
    const DeliveryGraphBindings bindings(*client, ws);
    const auto query = [&](const QString &root) {
        cloud->clearReceived();
        runTask(bindings.fetchThread(ws, root));
        const QList<QUrlQuery> queries = eventQueries();
        // Answers the query when exactly one event read was made. With none, or with more than
        // one, the text "(none)" makes the comparison fail.
        return queries.size() == 1 ? queries.first().toString() : QString("(none)");
    };
    EXPECT_EQ(query("  ev_root\n"),
              "topic=agent.message&parent_id=ev_root&include_root=1&after=0&limit=200");
    // Blank and empty roots give the same query, with both parent_id and include_root gone. An
    // empty parent_id must not be sent in their place.
    EXPECT_EQ(query(" \t"), "topic=agent.message&after=0&limit=200");
    EXPECT_EQ(query(""), "topic=agent.message&after=0&limit=200");

    cloud->faults().add(
        Fault::status(503, "down", "Down").on("GET", "/api/workspaces/" + ws + "/events"));
    // A failed thread read gives an empty list here, unlike roomEvents, which answers nullopt.
    EXPECT_TRUE(runTask(bindings.fetchThread(ws, "ev_root"))->isEmpty());
}

// The page size has to give way when the replies are heavy, yet the result must still hold the
// root and each reply once, in order.
TEST_F(DeliveryBindingsTest, AThreadLargerThanAReplyIsReadInSmallerPagesToItsLastReply)
{
    const DeliveryGraphBindings bindings(*client, ws);
    LocalCloud::EventLog &log = cloud->state().area<LocalCloud::EventLog>();
    // Appends a message straight to the log, so the large texts are not uploaded through the
    // client. The event is filled by position, with the parent as the fifth value.
    const auto post = [&](const QJsonObject &payload, std::optional<QString> parent) {
        return log
            .append(cloud->state(), ws,
                    {"agent.message", "message", payload, std::nullopt, std::move(parent),
                     std::nullopt, "codex", "codex", std::nullopt})
            .value("id")
            .toString();
    };
    // The root goes in first because its id is the parent of the replies. The list then doubles as
    // the expected order of the read.
    QStringList thread {post({{"text", "root"}}, std::nullopt)};
    // A dozen replies of 3 MiB pass what one reply may weigh.
    for (int i = 0; i < 12; ++i)
        thread << post({{"text", QString(3 * 1024 * 1024, u'x')}}, thread.first());
    // Twelve times 3 MiB is 36 MiB. Should the body limit grow past that, one reply could hold the
    // thread and the test would prove nothing, so it stops here.
    ASSERT_GT(qint64(12) * 3 * 1024 * 1024, TallowinKit::InputLimits::maxBodyBytes);

    const std::optional<QList<TallowinKit::CoordinationEvent>> read
        = runTask(bindings.fetchThread(ws, thread.first()));
    ASSERT_TRUE(read);
    QStringList ids;
    for (const TallowinKit::CoordinationEvent &event : *read)
        ids << event.id;
    // Ids alone are compared, so a failure prints two short lines and not megabytes of message
    // text.
    EXPECT_EQ(ids.join(" ").toStdString(), thread.join(" ").toStdString());
}

// Each case: the stored object, whether its bytes are kept, and the text read back.
TEST_F(DeliveryBindingsTest, AnArtifactsTextIsItsExtractedTextOrTheRawContentOfATextArtifact)
{
    auto &objects = cloud->state().area<LocalCloud::MemoryObjects>();
    const DeliveryGraphBindings bindings(*client, ws);
    // Makes an object with the given content and no uploaded bytes, so its text can come from
    // nowhere but extracted_text.
    const auto stored = [&](const QString &type, const QJsonValue &content) {
        return objects.create(cloud->state(), ws, type, "notes", content).value("id").toString();
    };
    // Sends the bytes through the binding under test and answers the new object's id, or an empty
    // id after a failed expectation.
    const auto upload = [&](const QByteArray &bytes, const QString &mime) {
        const auto ref = runTask(bindings.uploadArtifact(ws, "notes.txt", mime, bytes));
        EXPECT_TRUE(ref && *ref);
        return ref && *ref ? (*ref)->objectId : QString();
    };
    struct Case
    {
        const char *name;
        QString objectId;
        std::optional<QString> text;
    };
    // The objects are created and uploaded while this list is built, before any text is read. The
    // code below picks the fifth entry by its index, 4, so a case added ahead of it means changing
    // that index too.
    const QList<Case> cases {
        {"extracted text, untrimmed",
         stored("artifact", QJsonObject {{"kind", "file"}, {"extracted_text", " Hello\n"}}),
         " Hello\n"},
        {"another type's case", stored("Artifact", QJsonObject {{"extracted_text", "Hi"}}),
         std::nullopt},
        {"no content", stored("artifact", QJsonValue()), std::nullopt},
        {"blank extracted text of an image",
         stored("artifact", QJsonObject {{"kind", "image"}, {"extracted_text", "   "}}),
         std::nullopt},
        {"blank extracted text of a text artifact: its raw content",
         upload("plain words\n", "text/plain"), "plain words\n"},
        {"a text artifact's bytes that are not UTF-8", upload("\xff\xfe\xfd", "text/plain"),
         std::nullopt},
        {"an image's bytes", upload("png", "image/png"), std::nullopt},
        {"no such object", "obj_missing", std::nullopt},
    };
    // The raw upload has no extracted text: give the first text upload a blank one.
    QJsonObject *plain = objects.find(ws, cases.at(4).objectId);
    ASSERT_TRUE(plain);
    // toObject() gives a copy, so the changed content has to be inserted back into the stored
    // object to take effect.
    QJsonObject content = plain->value("content").toObject();
    content.insert("extracted_text", "  ");
    plain->insert("content", content);
    for (const Case &c : cases)
        EXPECT_EQ(*runTask(bindings.fetchArtifactText(ws, c.objectId)), c.text) << c.name;

    // A failed detail or content read answers nothing.
    cloud->faults().add(
        Fault::status(503, "down", "Down")
            .on("GET",
                "/api/workspaces/" + ws + "/artifacts/" + cases.at(4).objectId + "/content"));
    // The loop above read "plain words\n" from this same object, so the failing content request
    // alone accounts for the missing text.
    EXPECT_EQ(*runTask(bindings.fetchArtifactText(ws, cases.at(4).objectId)), std::nullopt);

    // An id that cannot stand as one path segment is refused before any request.
    cloud->clearReceived();
    // An empty id leaves no segment at all, and "." and ".." have a meaning of their own in a URL
    // path, so the request would end up at another address.
    for (const QString id : {"", ".", ".."})
        EXPECT_EQ(*runTask(bindings.fetchArtifactText(ws, id)), std::nullopt) << qPrintable(id);
    EXPECT_TRUE(cloud->received().isEmpty());
}

// The filename travels in the query and the bytes travel as the body, so a name with query
// characters in it must not split into several items.
TEST_F(DeliveryBindingsTest, AnUploadsNameArrivesWholeWithItsBytesAndContentType)
{
    const DeliveryGraphBindings bindings(*client, ws);
    cloud->clearReceived();
    const auto ref = runTask(bindings.uploadArtifact(ws, "a&b=c d.txt", "text/plain", "abc"));
    ASSERT_TRUE(ref && *ref);
    EXPECT_EQ((*ref)->filename, "a&b=c d.txt");
    ASSERT_EQ(cloud->received().size(), 1);
    const LocalCloud::HttpRequest &sent = cloud->received().first();
    // One item means that the "&" in the name did not start a second one.
    EXPECT_EQ(sent.query.queryItems(QUrl::FullyDecoded).size(), 1);
    // In the raw target "&" is %26, "=" is %3D and the space is %20, not "+".
    EXPECT_TRUE(sent.target.endsWith("/artifacts?filename=a%26b%3Dc%20d.txt"))
        << sent.target.constData();
    EXPECT_EQ(sent.body, "abc");
    EXPECT_EQ(sent.header("content-type"), "text/plain");

    cloud->faults().add(Fault::status(503, "down", "Down"));
    EXPECT_EQ(*runTask(bindings.uploadArtifact(ws, "b.txt", "text/plain", "b")), std::nullopt);
}

TEST_F(DeliveryBindingsTest, TheDirectoryListsAgentsDiscussionsAndRoomsAndAFailureListsNothing)
{
    // The record has two ids. The listing must answer agent_id, "codex", and not the record's own
    // id, "agt_codex".
    cloud->state().area<LocalCloud::Roster>().workspaces[ws].agents
        << QJsonObject {{"id", "agt_codex"},
                        {"agent_id", "codex"},
                        {"display_name", "Codex"},
                        {"kind", "codex"},
                        {"created_at", "2026-03-01T12:00:00Z"}};
    const DeliveryGraphBindings bindings(*client, ws);
    const QList<DiscussionAgent> agents = *runTask(bindings.directory.listAgents(ws));
    ASSERT_EQ(agents.size(), 1);
    EXPECT_EQ(agents.first().agentId, "codex");
    cloud->clearReceived();
    // This read takes no workspace argument; it uses the one the bindings were made with. The one
    // room it finds is the one from SetUp.
    const auto rooms = *runTask(bindings.directory.listWorkPackages());
    ASSERT_TRUE(rooms);
    ASSERT_EQ(rooms->size(), 1);
    EXPECT_EQ(rooms->first().id, room);
    ASSERT_EQ(cloud->received().size(), 1);
    EXPECT_TRUE(cloud->received().first().target.endsWith(
        "/work-packages?include_archived=true&limit=100"));
    // No coordinator is set up in this test, and the read still answers a value, of kind Unknown,
    // which callers can use without a null check.
    EXPECT_EQ(runTask(bindings.directory.fetchWorkspaceCoordinator())->kind,
              WorkspaceCoordinator::Kind::Unknown);

    // The fault names no path, so it meets the three different reads below, one request each.
    cloud->faults().add(Fault::status(503, "down", "Down").times(3));
    EXPECT_TRUE(runTask(bindings.directory.listAgents(ws))->isEmpty());
    EXPECT_TRUE(runTask(bindings.directory.listDiscussions(ws))->isEmpty());
    // Agents and discussions fall back to an empty list, but the rooms answer nullopt, so a
    // failure there can be told from a workspace without rooms.
    EXPECT_EQ(*runTask(bindings.directory.listWorkPackages()), std::nullopt);
}

} // namespace

} // namespace delivery_bindings_test

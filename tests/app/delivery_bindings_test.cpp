// The reads the per-workspace graph gives its delivery service, against the local stand-in.
#include "app/delivery_bindings.h"
#include "board_objects.h"
#include "event_log.h"
#include "fault_script.h"
#include "orchestration_records.h"
#include "stand_in_client.h"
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
    void SetUp() override
    {
        ASSERT_TRUE(cloud);
        room = cloud->state()
                   .area<LocalCloud::BoardObjects>()
                   .createWorkPackage(cloud->state(), ws, {"Ship the docs", {}, std::nullopt})
                   .value("id")
                   .toString();
    }

    qint64 say(const QString &subject, const QString &text, const QString &topic = "agent.message")
    {
        LocalCloud::EventLog::NewEvent event;
        event.topic = topic;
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
        cloud->clearReceived();
        return queries;
    }

    QString card(const QString &title, QJsonValue hold = QJsonValue(QJsonValue::Undefined))
    {
        return cloud->state()
            .area<LocalCloud::TaskBoard>()
            .create(cloud->state(), ws, {title, {}, {}, "manual", "manual", hold})
            .value("id")
            .toString();
    }

    QJsonObject listed(std::optional<QString> status, int limit, std::optional<QString> scope)
    {
        cloud->clearReceived();
        const auto text = runTask(DeliveryBindings::listTasks(client.get(), ws, std::move(status),
                                                              limit, std::move(scope)));
        EXPECT_TRUE(text);
        return text ? QJsonDocument::fromJson(text->toUtf8()).object() : QJsonObject();
    }

    QString lastTasksTarget() const
    {
        for (auto it = cloud->received().crbegin(); it != cloud->received().crend(); ++it) {
            if (it->path.endsWith("/tasks"))
                return QString::fromUtf8(it->target);
        }
        return {};
    }

    QString room;
};

QList<qint64> seqs(const std::optional<QList<TallowinKit::CoordinationEvent>> &events)
{
    QList<qint64> found;
    for (const auto &event : events.value_or(QList<TallowinKit::CoordinationEvent>()))
        found << event.seq;
    return found;
}

TEST_F(DeliveryBindingsTest, ARoomsMessagesAreReadAfterASeqAndAFullPageIsReadAgainAsTheNewest)
{
    QList<qint64> said;
    for (int i = 0; i < 45; ++i) {
        said << say(room, QString("line %1").arg(i));
        if (i == 20) {
            say(room, "a card", "task"); // not a message
            say("obj_other", "elsewhere");
        }
    }
    cloud->clearReceived();

    // Forty-five unseen: the first page is full, so the newest forty answer.
    const auto all = runTask(DeliveryBindings::roomEvents(client.get(), ws, room, 0, false));
    ASSERT_TRUE(all && *all);
    EXPECT_EQ(seqs(*all), said.mid(5));
    const QList<QUrlQuery> twice = eventQueries();
    ASSERT_EQ(twice.size(), 2);
    EXPECT_EQ(twice.at(0).toString(),
              "subject_object_id=" + room + "&topic=agent.message&after=0&limit=40");
    EXPECT_EQ(twice.at(1).toString(),
              "subject_object_id=" + room + "&topic=agent.message&latest=1&limit=40");

    // Thirty-nine after the cursor: one read.
    const auto some = runTask(
        DeliveryBindings::roomEvents(client.get(), ws, " " + room + "\n", said.at(5), false));
    ASSERT_TRUE(some && *some);
    EXPECT_EQ(seqs(*some), said.mid(6));
    EXPECT_EQ(eventQueries().size(), 1);

    // The brief's read without a seq is the newest page.
    const auto newest
        = runTask(DeliveryBindings::briefSources(*client, ws).roomEvents(ws, room, std::nullopt));
    ASSERT_TRUE(newest && *newest);
    EXPECT_EQ(seqs(*newest), said.mid(5));
    const QList<QUrlQuery> latest = eventQueries();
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

TEST_F(DeliveryBindingsTest, TheBoardIsListedAsRowsWithoutHeldCardsAndNarrowedToARoom)
{
    const QString plan = card("Plan");
    card("Held", true);
    const QString build = card("Build");
    auto &board = cloud->state().area<LocalCloud::TaskBoard>();
    ASSERT_FALSE(board.act(cloud->state(), ws, build, "claim", "claude-mcp", {}).refusal);
    cloud->state().area<LocalCloud::BoardObjects>().edges[ws].append(
        QJsonObject {{"id", "edge_1"}, {"source", room}, {"target", build}, {"type", "contains"}});

    const QJsonObject whole = listed(std::nullopt, 25, std::nullopt);
    const QJsonArray rows = whole.value("tasks").toArray();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(
        rows.at(0).toObject(),
        (QJsonObject {{"id", plan}, {"title", "Plan"}, {"status", "ready"}, {"claimant", ""}}));
    EXPECT_EQ(rows.at(1).toObject().value("claimant"), "claude-mcp");
    EXPECT_EQ(rows.at(1).toObject().value("status"), "claimed");
    EXPECT_TRUE(lastTasksTarget().endsWith("/tasks?limit=25&view=summary"))
        << qPrintable(lastTasksTarget());

    // A room id, spaces and all, narrows the listing; another scope lists the whole board.
    const QJsonArray inRoom = listed("claimed", 500, "  " + room + " ").value("tasks").toArray();
    ASSERT_EQ(inRoom.size(), 1);
    EXPECT_EQ(inRoom.first().toObject().value("id"), build);
    EXPECT_TRUE(
        lastTasksTarget().endsWith("/tasks?limit=50&view=summary&status=claimed&room=" + room));
    EXPECT_EQ(listed(std::nullopt, 0, "__general__").value("tasks").toArray().size(), 1);
    EXPECT_TRUE(lastTasksTarget().endsWith("/tasks?limit=1&view=summary"));

    cloud->faults().add(
        Fault::status(503, "down", "Down").on("GET", "/api/workspaces/" + ws + "/tasks").times(1));
    EXPECT_EQ(
        *runTask(DeliveryBindings::listTasks(client.get(), ws, std::nullopt, 25, std::nullopt)),
        R"({"error":"task list failed"})");
}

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
    const RoomBriefSessions::Sources sources = DeliveryBindings::briefSources(*client, ws);
    const auto read = runTask(sources.decisions(ws, room));
    ASSERT_TRUE(read && *read);
    ASSERT_EQ((*read)->size(), 1);
    EXPECT_EQ((*read)->first().id, "d1");

    cloud->faults().add(Fault::status(503, "down", "Down")
                            .on("GET", "/api/workspaces/" + ws + "/decisions")
                            .times(1));
    EXPECT_EQ(*runTask(sources.decisions(ws, room)), std::nullopt);
}

} // namespace

} // namespace delivery_bindings_test

// The room history export against the stand-in: the room's task links as subjects, paging by
// "oldest_cursor" until it stops, each event once, the 300 links, the cap, the failures before
// any request and a failed page; and the events' times and numbers.
#include "diagnostics/relay/debug_take_history.h"

#include "board_objects.h"
#include "event_log.h"
#include "rooms/work_packages_service.h"

#include "stand_in_client.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace debug_take_history_test {

namespace {

using TestSupport::runTask;

// Fixed export instant in UTC, so an event that has to take the export time can be compared
// exactly, whatever the clock or zone of the machine.
const QDateTime exportedAt(QDate(2026, 3, 2), QTime(9, 5), QTimeZone::utc());

// The stand-in's client, recording every request's path; `answer` may stand in for the server.
class RecordingAPI final : public APIClient
{
public:
    // Keeps a reference, so the inner client must outlive this object.
    explicit RecordingAPI(APIClient &inner)
        : m_inner(inner)
    { }
    QCoro::Task<APIResult<QByteArray>> send(APIRequest request) override
    {
        // Recorded before anything is answered or forwarded, so requests met by `answer` count
        // too, and before the request is moved away further down.
        paths << request.path;
        if (answer) {
            if (std::optional<APIResult<QByteArray>> answered = answer(request))
                co_return *answered;
        }
        co_return co_await m_inner.send(std::move(request));
    }
    QCoro::Task<APIResult<QByteArray>> getData(QString path, bool retry,
                                               TallowinKit::CancellationToken cancel) override
    {
        // Recorded like `send`, but `answer` is not consulted on this route.
        paths << path;
        co_return co_await m_inner.getData(std::move(path), retry, std::move(cancel));
    }
    // The query strings of the event pages in the order they were asked. Other requests, such as
    // the one for the room itself, are left out, so the size is the number of pages fetched.
    QStringList eventRequests() const
    {
        QStringList out;
        for (const QString &path : paths) {
            if (path.contains(QLatin1String("/events?")))
                out << path.mid(path.indexOf(QLatin1Char('?')) + 1);
        }
        return out;
    }

    QStringList paths;
    std::function<std::optional<APIResult<QByteArray>>(const APIRequest &)> answer;

private:
    APIClient &m_inner;
};

// The data and meta wrapper around a response body, for pages that a test makes up itself.
QByteArray envelope(const QJsonObject &data)
{
    return QJsonDocument(QJsonObject {{"data", data}, {"meta", QJsonObject {{"request_id", "r"}}}})
        .toJson(QJsonDocument::Compact);
}

// One event as it looks inside a page. Id, number and subject vary; the creation time is the same
// throughout, so order and duplicates have to be settled by the other fields.
QJsonObject wireEvent(const QString &id, qint64 seq, const QString &subject)
{
    return {{"id", id},
            {"topic", "agent"},
            {"type", "agent.message"},
            {"source", "ada"},
            {"subject_object_id", subject},
            {"payload", QJsonObject {{"text", "hello " + id}}},
            {"seq", seq},
            {"created_at", "2026-03-01T10:00:00.000Z"}};
}

class DebugTakeHistoryTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(standIn.cloud);
        api = std::make_unique<RecordingAPI>(*standIn.client);
        APIWorkPackagesService rooms(*standIn.client, standIn.ws);
        const auto created = runTask(rooms.create({.objective = "Ship", .name = "Launch"}));
        // Two layers are checked: whether the task gave a result, then whether the service call
        // succeeded.
        ASSERT_TRUE(created && *created);
        roomId = (*created)->id;
        room.kind = QStringLiteral("room");
        room.roomId = roomId;
        room.name = QStringLiteral("Launch");
    }
    // Seeding alone does not tie an object to the room; the "contains" link does, and that link is
    // what makes the task a subject of the export.
    QString addTask(const QString &title)
    {
        const QString id = standIn.seedObject("task", title);
        state().area<LocalCloud::BoardObjects>().attach(state(), standIn.ws, roomId, id,
                                                        "contains");
        return id;
    }
    void post(const QString &subject, const QString &text, const QString &agent = "ada")
    {
        state().area<LocalCloud::EventLog>().append(state(), standIn.ws,
                                                    {.topic = "agent",
                                                     .type = "agent.message",
                                                     .payload = QJsonObject {{"text", text}},
                                                     .subjectObjectId = subject,
                                                     .source = agent,
                                                     .actorId = agent});
    }
    LocalCloud::CloudState &state() { return standIn.cloud->state(); }
    // Without the app, `apiContext` stays an empty function, which the export reports as NoApp.
    DebugTakeHistory::Sources sources(bool withApp = true)
    {
        DebugTakeHistory::Sources s;
        if (withApp)
            s.apiContext = [this] {
                return std::optional<DebugHistoryAPIAccess>({*api, standIn.ws});
            };
        s.currentCast = [] {
            DebugCastMember ada;
            ada.agentId = QStringLiteral("ada");
            ada.name = QStringLiteral("Ada");
            return QList<DebugCastMember> {ada};
        };
        return s;
    }
    // Runs the export to its end on the test's thread. The 60 seconds have to cover the largest
    // cases: 301 requests in one test, 100 pages of 200 events in another.
    DebugTakeHistory::Outcome exportRoom(const DebugCurrentRoom &which, bool withApp = true)
    {
        return *runTask(DebugTakeHistory::exportHistory(sources(withApp), which, exportedAt),
                        std::chrono::seconds(60));
    }

    // Declared before `api`, so it is destroyed after it; the recorder refers to this object's
    // client.
    TestSupport::StandInClient standIn;
    std::unique_ptr<RecordingAPI> api;
    QString roomId;
    DebugCurrentRoom room;
};

TEST_F(DebugTakeHistoryTest, ARoomAndItsTwoTasksGiveTheirEventsOnceEachPagingToTheOldest)
{
    // Two linked tasks and a note without a link. The note's event, like that of the unknown
    // object below, must not turn up in the result.
    const QString first = addTask("Write docs");
    const QString second = addTask("Fix build");
    const QString note = standIn.seedObject("note", "Not a task");
    // More than one page of 200 but less than two, so the room takes two requests and the paging
    // by cursor is used.
    for (int i = 0; i < 250; ++i)
        post(roomId, QStringLiteral("room line %1").arg(i));
    // The text names the first task's id, which is why that task alone gets an entry in `names`.
    // The second task has an event but is mentioned nowhere.
    post(first, "see " + first);
    post(first, "first again");
    post(second, "second");
    post(note, "elsewhere");
    post(QStringLiteral("obj_99999999-0000-0000-0000-000000000000"), "another room");

    const DebugTakeHistory::Outcome outcome = exportRoom(room);
    ASSERT_TRUE(std::holds_alternative<DebugTakeHistory::Result>(outcome));
    const DebugTakeHistory::Result &result = std::get<DebugTakeHistory::Result>(outcome);
    EXPECT_FALSE(result.capped);
    EXPECT_EQ(result.take.source, QStringLiteral("history"));
    // The room's own announcements ride along in its subject.
    qsizetype expected = 0;
    // Counted from the log instead of fixed, because creating the room and linking tasks may log
    // events of their own. The sum adds 1 for each event whose subject is the room or one of its
    // tasks.
    for (const QJsonObject &e : state().area<LocalCloud::EventLog>().events(standIn.ws)) {
        const QString subject = e.value("subject_object_id").toString();
        expected += subject == roomId || subject == first || subject == second;
    }
    // The posted events alone make 250 + 2 + 1 = 253.
    EXPECT_GE(expected, 253);
    EXPECT_EQ(result.take.events.size(), expected);
    QSet<QString> ids;
    quint64 last = 0;
    for (const DebugTakeEvent &e : result.take.events) {
        EXPECT_TRUE(e.event.scope == roomId || e.event.scope == first || e.event.scope == second);
        // Strictly rising numbers show both that the subjects were merged into one order and that
        // no event was repeated.
        EXPECT_GT(e.event.seq, last);
        last = e.event.seq;
        ids.insert(*e.event.dispatchId);
    }
    EXPECT_EQ(ids.size(), expected);
    EXPECT_EQ(result.take.names,
              (QMap<QString, QString> {{first.toLower(), QStringLiteral("task · Write docs")}}));

    // Two pages for the room and one for each task. The second room page is compared by its start
    // alone, since the cursor's value depends on how the log numbered its events.
    const QStringList asked = api->eventRequests();
    ASSERT_EQ(asked.size(), 4) << asked.join('\n').toStdString();
    EXPECT_EQ(asked[0], "subject_object_id=" + roomId + "&latest=1&limit=200");
    EXPECT_TRUE(asked[1].startsWith("subject_object_id=" + roomId + "&before="));
    EXPECT_EQ(asked[2], "subject_object_id=" + first + "&latest=1&limit=200");
    EXPECT_EQ(asked[3], "subject_object_id=" + second + "&latest=1&limit=200");
    // The room is fetched first, as its links decide which subjects are asked for.
    EXPECT_TRUE(api->paths[0].endsWith("/work-packages/" + roomId));
}

TEST_F(DebugTakeHistoryTest, ACursorThatStopsMovingEndsTheSubjectAndAnEventSeenTwiceCountsOnce)
{
    // The first page moves the cursor to 40, the second asks for what lies before 40 and gets 40
    // again, so paging stops at 2 pages. `has_older` stays true throughout and cannot be what ends
    // it. Both pages carry evt-1 and evt-2, yet the take holds 2 events, not 4.
    int pages = 0;
    api->answer = [&](const APIRequest &request) -> std::optional<APIResult<QByteArray>> {
        if (!request.path.contains("/events?"))
            return std::nullopt;
        ++pages;
        // Every page the same two events, the cursor stuck at 40 once it is reached.
        return APIResult<QByteArray>(
            envelope({{"events",
                       QJsonArray {wireEvent("evt-1", 40, roomId), wireEvent("evt-2", 41, roomId)}},
                      {"next_cursor", 41},
                      {"oldest_cursor", 40},
                      {"has_older", true}}));
    };
    const DebugTakeHistory::Outcome outcome = exportRoom(room);
    ASSERT_TRUE(std::holds_alternative<DebugTakeHistory::Result>(outcome));
    EXPECT_EQ(pages, 2);
    EXPECT_EQ(std::get<DebugTakeHistory::Result>(outcome).take.events.size(), 2);
    EXPECT_TRUE(api->eventRequests().value(1).contains("before=40"));
}

TEST_F(DebugTakeHistoryTest, OnlyTheFirstThreeHundredTaskLinksAreAsked)
{
    // One task more than the limit. The requests come to 1 for the room and 300 for tasks, 301 in
    // all, and the task linked last is the one left out, so links are followed in the order they
    // were made.
    QStringList tasks;
    for (int i = 0; i < 301; ++i)
        tasks << addTask(QStringLiteral("Task %1").arg(i));
    post(tasks.last(), "the 301st");
    post(tasks.first(), "the first");
    const DebugTakeHistory::Outcome outcome = exportRoom(room);
    ASSERT_TRUE(std::holds_alternative<DebugTakeHistory::Result>(outcome));
    const QStringList asked = api->eventRequests();
    EXPECT_EQ(asked.size(), 301);
    EXPECT_FALSE(asked.join('\n').contains(tasks.last()));
    QStringList texts;
    for (const DebugTakeEvent &e : std::get<DebugTakeHistory::Result>(outcome).take.events)
        texts << e.event.text;
    EXPECT_TRUE(texts.contains("the first"));
    EXPECT_FALSE(texts.contains("the 301st"));
}

TEST_F(DebugTakeHistoryTest, TheCapEndsCollectionForEverySubject)
{
    addTask("Never reached");
    // Running number for ids and sequence numbers, so no event is dropped as a duplicate. The
    // cursor is taken from it after the page is filled, 1000201 and then 1000401, so it differs
    // from page to page and the rule about a stuck cursor never applies.
    qint64 next = 1000000;
    api->answer = [&](const APIRequest &request) -> std::optional<APIResult<QByteArray>> {
        if (!request.path.contains("/events?"))
            return std::nullopt;
        QJsonArray events;
        for (int i = 0; i < 200; ++i, --next)
            events.append(wireEvent(QStringLiteral("evt-%1").arg(next), next, roomId));
        return APIResult<QByteArray>(envelope({{"events", events},
                                               {"next_cursor", 0},
                                               {"oldest_cursor", next + 1},
                                               {"has_older", true}}));
    };
    const DebugTakeHistory::Outcome outcome = exportRoom(room);
    ASSERT_TRUE(std::holds_alternative<DebugTakeHistory::Result>(outcome));
    const DebugTakeHistory::Result &result = std::get<DebugTakeHistory::Result>(outcome);
    EXPECT_TRUE(result.capped);
    // 100 pages of 200 events reach 20000. All of them went to the room; had the linked task still
    // been asked, there would be a 101st request.
    EXPECT_EQ(api->eventRequests().size(), 100);
    EXPECT_EQ(result.take.events.size(), 20000);
}

TEST_F(DebugTakeHistoryTest, TheLobbyAndAMissingAppFailBeforeAnyRequest)
{
    // Three ways to have no open room: the lobby, a default-constructed room, and one of kind
    // "room" that keeps its name but has no id. They share one failure text.
    DebugCurrentRoom lobby;
    lobby.kind = QStringLiteral("lobby");
    DebugCurrentRoom nameless = room;
    nameless.roomId = std::nullopt;
    for (const DebugCurrentRoom &which : {lobby, DebugCurrentRoom {}, nameless}) {
        const DebugTakeHistory::Outcome outcome = exportRoom(which);
        ASSERT_TRUE(std::holds_alternative<DebugTakeHistory::Failure>(outcome));
        EXPECT_EQ(DebugTakeHistory::failureText(std::get<DebugTakeHistory::Failure>(outcome)),
                  "history export needs an open room");
    }
    // Here the room is fine and the missing `apiContext` alone decides. The check on `paths` after
    // it covers this export and the three before it.
    const DebugTakeHistory::Outcome noApp = exportRoom(room, false);
    ASSERT_TRUE(std::holds_alternative<DebugTakeHistory::Failure>(noApp));
    EXPECT_EQ(std::get<DebugTakeHistory::Failure>(noApp), DebugTakeHistory::Failure::NoApp);
    EXPECT_TRUE(api->paths.isEmpty());
}

TEST_F(DebugTakeHistoryTest, AFailedLastPageFailsTheWholeExport)
{
    const QString task = addTask("Last");
    post(roomId, "kept?");
    api->answer = [&](const APIRequest &request) -> std::optional<APIResult<QByteArray>> {
        // Matches the task's event page alone; the room lookup and the room's own page still
        // succeed. The outcome must then be the error itself, not a result holding the room's line
        // that was already collected.
        if (request.path.contains("subject_object_id=" + task))
            return APIResult<QByteArray>(APIError::server("boom", "the page failed"));
        return std::nullopt;
    };
    const DebugTakeHistory::Outcome outcome = exportRoom(room);
    EXPECT_TRUE(std::holds_alternative<APIError>(outcome));
}

TEST(DebugTakeHistoryEvents, TimesFallBackToTheExportTimeAndNegativeNumbersToZero)
{
    // Builds an event with what the conversion is tested on, leaving subject and payload at their
    // defaults.
    const auto wire = [](const QString &id, qint64 seq, const QString &created) {
        TallowinKit::CoordinationEvent e;
        e.id = id;
        e.topic = QStringLiteral("agent");
        e.type = QStringLiteral("agent.message");
        e.source = QStringLiteral("ada");
        e.seq = seq;
        e.created_at = created;
        return e;
    };
    // Given in the order 30, -4, 7, 9 and returned by number: "a", "b", "d", "c". The -4 becomes
    // 0, as the target number is unsigned.
    const QList<DebugEvent> events = DebugTakeHistory::debugEvents(
        {wire("c", 30, "yesterday"), wire("a", -4, "2026-03-01T10:00:00.250Z"),
         wire("b", 7, "2026-03-01T10:00:01Z"), wire("d", 9, "2026-03-01T10:00:02.5+01:00")},
        exportedAt);
    ASSERT_EQ(events.size(), 4);
    EXPECT_EQ(events[0].seq, 0u);
    EXPECT_EQ(events[0].at, QDateTime(QDate(2026, 3, 1), QTime(10, 0, 0, 250), QTimeZone::utc()));
    EXPECT_EQ(events[1].at, QDateTime(QDate(2026, 3, 1), QTime(10, 0, 1), QTimeZone::utc()));
    // The offset is applied: 10:00:02.5 at +01:00 is 09:00:02.500 in UTC.
    EXPECT_EQ(events[2].at.toUTC(),
              QDateTime(QDate(2026, 3, 1), QTime(9, 0, 2, 500), QTimeZone::utc()));
    EXPECT_EQ(events[3].seq, 30u);
    // "yesterday" is no timestamp, so the event is kept and takes the export time instead of being
    // dropped.
    EXPECT_EQ(events[3].at, exportedAt);
    EXPECT_EQ(events[3].kind, DebugEventKind::Event);
    EXPECT_TRUE(events[3].detail->startsWith("agent.message"));
}

} // namespace

} // namespace debug_take_history_test

/*
 * Tests a workspace's event log from outside and inside: posting events, reading pages of them,
 * keeping subscription cursors, and waking listeners over web sockets and event streams. A shared
 * fixture starts a server with one workspace; tests add events by HTTP or straight through log(),
 * and read them back through the routes. Paging is checked twice, against a table of worked cases
 * and against a plain reading of the whole log under random queries. Tests of wakes first wait
 * until the server counts the listener, since an event appended earlier would not reach it. Raw
 * TCP connections are used where the exact bytes of a reply matter.
 */
#include "event_log.h"
#include "local_cloud_server.h"
#include "manual_clock.h"
#include "state_file.h"
#include "subscriptions.h"
#include "task_runner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QWebSocket>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace event_log_test {

using LocalCloud::EventLog;
using LocalCloud::LocalCloudServer;

namespace {

struct Reply
{
    int status = 0;
    QJsonObject json;
    QJsonObject data() const { return json.value(QStringLiteral("data")).toObject(); }
};

// Base of the plain and the parameterised tests below. Members are destroyed from the last to the
// first, so the server goes before the state file's folder and the clock it uses.
class EventLogServerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        cloud = LocalCloudServer::start(&clock);
        ASSERT_TRUE(cloud);
        ws = cloud->state()
                 .createWorkspace("Alpha", "alpha", LocalCloudServer::developmentUser.id)
                 .id;
    }

    // `token` can be replaced to see a refusal. This waits for the reply to finish, so it suits an
    // event stream only when the stream is refused.
    Reply call(const QByteArray &method, const QString &path, const QJsonObject &body = {},
               const QByteArray &token = "tmp-grantab")
    {
        QNetworkRequest request(cloud->baseUrl().resolved(QUrl(path)));
        request.setRawHeader("Content-Type", "application/json");
        request.setRawHeader("Authorization", "Bearer " + token);
        QNetworkReply *reply = body.isEmpty()
            ? network.sendCustomRequest(request, method)
            : network.sendCustomRequest(request, method, QJsonDocument(body).toJson());
        EXPECT_TRUE(TestSupport::waitUntil([&] { return reply->isFinished(); }));
        Reply out;
        out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        out.json = QJsonDocument::fromJson(reply->readAll()).object();
        reply->deleteLater();
        return out;
    }

    QString eventsPath() const { return QStringLiteral("/api/workspaces/%1/events").arg(ws); }
    // Gives the server's own log, so a test can add or inspect events without a request.
    EventLog &log() { return cloud->state().area<EventLog>(); }

    // Left at its default start, which is the time the first test expects in `created_at`.
    TestSupport::ManualClock clock;
    // The folder of a state file a test keeps the log in (outlives the stand-in).
    QTemporaryDir folder;
    std::unique_ptr<LocalCloudServer> cloud;
    QNetworkAccessManager network;
    QString ws;
};

TEST_F(EventLogServerTest, PostedEventsCarryServerFilledFields)
{
    const Reply human = call("POST", eventsPath(),
                             {{"topic", "agent.message"},
                              {"type", "human.message"},
                              {"payload", QJsonObject {{"text", "hi"}}}});
    // Nothing says on whose behalf this was posted, so the server fills in "manual" and the
    // signed-in user. Numbering starts at 1.
    ASSERT_EQ(human.status, 201);
    const QJsonObject root = human.data();
    EXPECT_EQ(root.value("source").toString(), "manual");
    EXPECT_EQ(root.value("actor_id").toString(), LocalCloudServer::developmentUser.id);
    EXPECT_EQ(root.value("seq").toInteger(), 1);
    EXPECT_EQ(root.value("created_at").toString(), "2026-01-01T00:00:00.000Z");
    EXPECT_TRUE(root.value("id").toString().startsWith("evt_"));

    const Reply reply = call("POST", eventsPath(),
                             {{"topic", "agent.message"},
                              {"type", "agent.message"},
                              {"payload", QJsonObject {{"text", "on it"}}},
                              {"on_behalf_of", "codex"},
                              {"host_session_id", "console-native:d1"},
                              {"parent_id", root.value("id")}});
    // With `on_behalf_of` both the source and the actor become the agent, although the same user's
    // token sent the request.
    EXPECT_EQ(reply.data().value("source").toString(), "codex");
    EXPECT_EQ(reply.data().value("actor_id").toString(), "codex");
    // The answer raises the count on the event it names as its parent.
    EXPECT_EQ(log().events(ws).first().value("reply_count").toInt(), 1);

    // An event without a type is refused.
    EXPECT_EQ(call("POST", eventsPath(), {{"topic", "agent.message"}}).status, 400);
}

// A payload `levels` deep: its own object and then objects and lists in turn.
QJsonObject nestedPayload(int levels)
{
    // A single level is the payload object alone, with no room for anything nested.
    if (levels <= 1)
        return {{"text", "nested"}};
    QJsonValue inner = QJsonObject {{"text", "deep"}};
    // The payload and the innermost object make two levels, so the loop adds the other `levels -
    // 2`. For 4 it wraps the deep object in an object and then in a list, and the payload around
    // them is the fourth level. Both kinds are used so that a count of objects alone, or of lists
    // alone, would come out too low.
    for (int level = levels - 2; level > 0; --level)
        inner = level % 2 ? QJsonValue(QJsonArray {inner}) : QJsonValue(QJsonObject {{"n", inner}});
    return QJsonObject {{"text", "nested"}, {"more", inner}};
}

struct NestingCase
{
    // Becomes part of the test's name, so it has to be unique and made of letters, digits and
    // underscores.
    const char *name;
    int levels;
    bool accepted;
};

class PayloadNestingTest
    : public EventLogServerTest
    , public testing::WithParamInterface<NestingCase>
{
};

// A payload nested past what every reader of a page of events can take is refused with its
// reason, and never stored.
TEST_P(PayloadNestingTest, APayloadDeeperThan64LevelsIsRefused)
{
    // Levels are counted from the payload's own object: 64 of them pass although the request body
    // encloses them in one more.
    const Reply reply = call("POST", eventsPath(),
                             {{"topic", "agent.message"},
                              {"type", "agent.message"},
                              {"payload", nestedPayload(GetParam().levels)}});
    EXPECT_EQ(reply.status, GetParam().accepted ? 201 : 400);
    // Looks in the log itself, because a refusal in the reply does not prove that nothing was
    // stored.
    EXPECT_EQ(log().events(ws).size(), GetParam().accepted ? 1 : 0);
    if (!GetParam().accepted)
        EXPECT_EQ(reply.json.value("error").toObject().value("message").toString(),
                  "The body nests objects and lists deeper than 64 levels.");
}

// 64 and 65 stand on either side of the limit. The deepest case must get the same message as the
// one just past it.
INSTANTIATE_TEST_SUITE_P(Cases, PayloadNestingTest,
                         testing::Values(NestingCase {"Flat", 1, true},
                                         NestingCase {"SixtyFourLevels", 64, true},
                                         NestingCase {"SixtyFiveLevels", 65, false},
                                         NestingCase {"NearTheReadersLimit", 1020, false}),
                         [](const auto &info) { return std::string(info.param.name); });

// One query and the page it must give over the six events that the paging test appends.
struct PageCase
{
    const char *name;
    QString query; // "{root}" stands for the id of the first event
    QList<qint64> seqs;
    // Where a reader goes on for newer events. Reading after a position, it is the last event of
    // the page; otherwise it is the newest event that passes the filters.
    qint64 nextCursor;
    // Empty when the reply must not have the key, which is the case for a page without events.
    std::optional<qint64> oldestCursor;
    bool hasOlder;
};

class EventPagingTest
    : public EventLogServerTest
    , public testing::WithParamInterface<PageCase>
{
};

TEST_P(EventPagingTest, ListsPagesOldestFirst)
{
    // The log under test, by sequence number: 1 a message in room-1, 2 a message without a
    // subject, 3 a claimed task in room-1, 4 an answer to 1 without a subject, 5 a message in
    // room-1 that mentions codex, 6 a message without a subject. The expected pages depend on this
    // order.
    auto &state = cloud->state();
    const QJsonObject root = log().append(
        state, ws,
        {"agent.message", "human.message", {}, QStringLiteral("room-1"), {}, {}, "manual", "u"});
    log().append(state, ws, {"agent.message", "human.message", {}, {}, {}, {}, "manual", "u"});
    log().append(
        state, ws,
        {"task.claimed", "task.claimed", {}, QStringLiteral("room-1"), {}, {}, "codex", "codex"});
    // The answer does not take over its parent's room, so it is listed as unscoped and left out of
    // the room's page.
    log().append(state, ws,
                 {"agent.message",
                  "agent.message",
                  {},
                  {},
                  root.value("id").toString(),
                  {},
                  "codex",
                  "codex"});
    log().append(state, ws,
                 {"agent.message",
                  "agent.message",
                  QJsonObject {{"mentions", QJsonArray {"codex"}}},
                  QStringLiteral("room-1"),
                  {},
                  {},
                  "claude",
                  "claude"});
    log().append(state, ws, {"agent.message", "human.message", {}, {}, {}, {}, "manual", "u"});

    QString query = GetParam().query;
    // The id is made by the server, so the table can only hold a placeholder for it.
    query.replace("{root}", root.value("id").toString());
    const Reply page = call("GET", eventsPath() + "?" + query);
    ASSERT_EQ(page.status, 200);
    QList<qint64> seqs;
    for (const QJsonValue &event : page.data().value("events").toArray())
        seqs << event.toObject().value("seq").toInteger();
    EXPECT_EQ(seqs, GetParam().seqs);
    EXPECT_EQ(page.data().value("next_cursor").toInteger(), GetParam().nextCursor);
    const QJsonValue oldest = page.data().value("oldest_cursor");
    // A missing key and a cursor of 0 would both read as 0, so absence is told apart first.
    EXPECT_EQ(oldest.isUndefined() ? std::nullopt : std::optional<qint64>(oldest.toInteger()),
              GetParam().oldestCursor);
    EXPECT_EQ(page.data().value("has_older").toBool(), GetParam().hasOlder);
}

// The cases cover the positions, their precedence and each filter. Before 5 with limit 2 gives {3,
// 4}, the two nearest below the cursor, and a next cursor of 6, the head of the log. `latest` wins
// over both `after` and `before`, and a query without a position reads as the latest page.
// `has_older` looks only at events that pass the filter: the topic page {3} has none, although 1
// and 2 exist.
INSTANTIATE_TEST_SUITE_P(
    Cases, EventPagingTest,
    testing::Values(
        PageCase {"AfterZero", "after=0&limit=2", {1, 2}, 2, 1, false},
        PageCase {"AfterMiddle", "after=2&limit=2", {3, 4}, 4, 3, true},
        PageCase {"AfterHeadIsEmpty", "after=6&limit=2", {}, 6, std::nullopt, false},
        PageCase {"Latest", "latest=1&limit=2", {5, 6}, 6, 5, true},
        PageCase {"LatestOverACursor", "latest=1&after=1&limit=2", {5, 6}, 6, 5, true},
        PageCase {"LatestOverBefore", "before=3&latest=1&limit=2", {5, 6}, 6, 5, true},
        PageCase {"NoPositionIsLatest", "limit=3", {4, 5, 6}, 6, 4, true},
        PageCase {"Before", "before=5&limit=2", {3, 4}, 6, 3, true},
        PageCase {"BeforeFirstIsEmpty", "before=1&limit=2", {}, 6, std::nullopt, false},
        PageCase {"Subject", "subject_object_id=room-1&after=0", {1, 3, 5}, 5, 1, false},
        PageCase {"Unscoped", "unscoped=1&latest=1", {2, 4, 6}, 6, 2, false},
        PageCase {"Topic", "topic=task.claimed&latest=1", {3}, 3, 3, false},
        PageCase {"ThreadWithRoot", "parent_id={root}&include_root=1&after=0", {1, 4}, 4, 1, false},
        PageCase {"ThreadWithoutRoot", "parent_id={root}&after=0", {4}, 4, 4, false},
        PageCase {"Roots", "roots=1&latest=1&limit=2", {5, 6}, 6, 5, true},
        PageCase {"Mentioned", "mentioned_agent=codex&latest=1", {5}, 5, 5, false}),
    [](const testing::TestParamInfo<PageCase> &info) { return info.param.name; });

// A page of the log worked out by reading all of it, as the query's words say.
struct ReferencePage
{
    QList<qint64> seqs;
    qint64 nextCursor = 0;
    std::optional<qint64> oldestCursor;
    bool hasOlder = false;
};

// The simple model that the indexed pages are compared with: filter the whole log, cut the page,
// then work out the cursors. `log` must be in ascending order of sequence number. `query` must
// carry a limit, as a missing one counts as 0 and gives no events.
ReferencePage referencePage(const QList<QJsonObject> &log, const QUrlQuery &query)
{
    // Presence is asked apart from the value, because a filter may be given with an empty value.
    const auto has = [&](const char *key) { return query.hasQueryItem(QLatin1String(key)); };
    const auto value = [&](const char *key) { return query.queryItemValue(QLatin1String(key)); };
    QList<QJsonObject> filtered;
    for (const QJsonObject &event : log) {
        const QString subject = event.value("subject_object_id").toString();
        const QString parent = event.value("parent_id").toString();
        // With an empty value given, this keeps exactly the events that have no subject.
        if (has("subject_object_id") && subject != value("subject_object_id"))
            continue;
        if (value("unscoped") == "1" && !subject.isEmpty())
            continue;
        if (has("topic") && event.value("topic").toString() != value("topic"))
            continue;
        // The root is not its own child, so `include_root` lets it in by its id.
        if (has("parent_id") && parent != value("parent_id")
            && !(value("include_root") == "1"
                 && event.value("id").toString() == value("parent_id")))
            continue;
        if (value("roots") == "1" && !parent.isEmpty())
            continue;
        if (has("mentioned_agent")
            && !event.value("payload")
                    .toObject()
                    .value("mentions")
                    .toArray()
                    .contains(QJsonValue(value("mentioned_agent"))))
            continue;
        filtered.append(event);
    }
    const auto seqOf = [](const QJsonObject &event) { return event.value("seq").toInteger(); };
    const qsizetype take = value("limit").toLongLong();
    ReferencePage page;
    QList<QJsonObject> events;
    // Reading forward: takes the first events past the cursor, not the newest ones. `latest` turns
    // this off even when `after` is given.
    if (has("after") && value("latest") != "1") {
        const qint64 after = value("after").toLongLong();
        for (const QJsonObject &event : std::as_const(filtered)) {
            if (seqOf(event) > after && events.size() < take)
                events.append(event);
        }
        // An empty page hands the caller's own cursor back, so polling again misses nothing.
        page.nextCursor = events.isEmpty() ? after : std::max(after, seqOf(events.last()));
    } else {
        QList<QJsonObject> window;
        for (const QJsonObject &event : std::as_const(filtered)) {
            // `latest` also overrides `before`; with neither of them the window is everything that
            // passed the filters.
            if (value("latest") == "1" || !has("before")
                || seqOf(event) < value("before").toLongLong())
                window.append(event);
        }
        // Keeps the end of the window. With events 1 to 4 and a limit of 2 it starts at index 2
        // and gives {3, 4}; a window shorter than the limit is kept whole.
        events = window.mid(std::max<qsizetype>(0, window.size() - take));
        // Taken from all filtered events, not from the window, so paging back does not move the
        // reader's place for new events.
        page.nextCursor = filtered.isEmpty() ? 0 : seqOf(filtered.last());
    }
    for (const QJsonObject &event : std::as_const(events))
        page.seqs.append(seqOf(event));
    if (!events.isEmpty()) {
        page.oldestCursor = seqOf(events.first());
        // Older events exist when the first one that passes the filters comes before the page. An
        // empty page keeps the defaults: no oldest cursor and nothing older.
        page.hasOlder = seqOf(filtered.first()) < *page.oldestCursor;
    }
    return page;
}

// Where the log is kept: in memory, or in a state file, when a page reads the file's rows and
// what changed since its last save, merged.
struct LogKeeping
{
    const char *name;
    bool inAFile;
};

class EventLogPages
    : public EventLogServerTest
    , public testing::WithParamInterface<LogKeeping>
{
};

// Pages read through the log's indexes are the pages the whole log gives, whatever the filters,
// cursors and limits, as events come, answer each other and go (a discussion deleted).
TEST_P(EventLogPages, APageReadThroughTheIndexesIsThePageTheWholeLogGives)
{
    auto &state = cloud->state();
    if (GetParam().inAFile) {
        LocalCloud::StateFile::Opened opened
            = LocalCloud::StateFile::open(folder.filePath("state.sqlite"));
        // Checked before the file is handed over; a refusal is printed with its reason.
        ASSERT_TRUE(opened.file) << opened.refusal.toStdString();
        state.keepIn(std::move(opened.file));
        // An empty result means the save went through.
        ASSERT_EQ(state.saveChanges(), std::nullopt);
    }
    // The fixed seed gives the same events and queries on each run, so a failure can be repeated.
    QRandomGenerator random(152);
    // The empty subject stands twice, so about two in five events have none.
    const QStringList subjects {"", "", "room-1", "room-2", "dm-1"};
    const QStringList topics {"agent.message", "tasks", "note"};
    const QStringList agents {"ana", "bo", "cy"};
    QStringList ids;
    const auto pick = [&](const QStringList &from) { return from.at(random.bounded(from.size())); };
    // Appends `count` random events and remembers their ids. Each agent is mentioned with a chance
    // of one in four, and once there are ids about a third of the events answer an earlier one.
    const auto grow = [&](int count) {
        for (int n = 0; n < count; ++n) {
            EventLog::NewEvent event;
            event.topic = pick(topics);
            event.type = event.topic;
            QJsonArray mentions;
            for (const QString &agent : agents) {
                if (random.bounded(4) == 0)
                    mentions.append(agent);
            }
            event.payload = QJsonObject {{"mentions", mentions}};
            if (const QString subject = pick(subjects); !subject.isEmpty())
                event.subjectObjectId = subject;
            // Ids are not taken off the list when their events are removed, so an answer may name
            // a parent that is gone.
            if (!ids.isEmpty() && random.bounded(3) == 0)
                event.parentId = pick(ids);
            event.source = pick(agents);
            event.actorId = event.source;
            ids.append(log().append(state, ws, std::move(event)).value("id").toString());
        }
    };
    grow(120);
    // Some of it saved, some not yet.
    ASSERT_EQ(state.saveChanges(), std::nullopt);
    // Removes events after the save and without saving again, so a log kept in a file must leave
    // out rows that the file may still hold.
    log().removeAbout(ws, {"room-2"});
    grow(60);
    for (int round = 0; round < 160; ++round) {
        // Every request saves what it changed: what comes between two is not saved when read.
        if (round % 3 == 0)
            grow(2);
        QUrlQuery query;
        query.addQueryItem("limit", QString::number(1 + random.bounded(12)));
        // Picks the position: after a cursor, before one, the latest page, or none given. Half of
        // the latest queries carry an `after` as well, which has to be ignored. Cursors run from 0
        // to 199 while the log keeps growing, so they fall both inside it and past its end.
        switch (random.bounded(4)) {
        case 0:
            query.addQueryItem("after", QString::number(random.bounded(200)));
            break;
        case 1:
            query.addQueryItem("before", QString::number(random.bounded(200)));
            break;
        case 2:
            query.addQueryItem("latest", "1");
            if (random.bounded(2))
                query.addQueryItem("after", "3");
            break;
        default:
            break;
        }
        // Each filter is drawn on its own, so they also meet in combinations that no event can
        // satisfy, such as a room together with `unscoped`.
        if (random.bounded(3) == 0)
            query.addQueryItem("subject_object_id", pick(subjects));
        if (random.bounded(5) == 0)
            query.addQueryItem("unscoped", "1");
        if (random.bounded(4) == 0)
            query.addQueryItem("topic", pick(topics));
        if (random.bounded(5) == 0) {
            // May ask for the thread of a removed event, whose answers can still be in the log.
            query.addQueryItem("parent_id", pick(ids));
            if (random.bounded(2))
                query.addQueryItem("include_root", "1");
        }
        if (random.bounded(6) == 0)
            query.addQueryItem("roots", "1");
        if (random.bounded(4) == 0)
            query.addQueryItem("mentioned_agent", pick(agents));
        // Adds the query to the message of a failure in this round.
        SCOPED_TRACE(query.toString().toStdString());
        const Reply page = call("GET", eventsPath() + "?" + query.toString(QUrl::FullyEncoded));
        ASSERT_EQ(page.status, 200);
        // Worked out from the log as it stands after the request. Nothing is appended between the
        // two, so both describe the same events.
        const ReferencePage expected = referencePage(log().events(ws), query);
        QList<qint64> seqs;
        for (const QJsonValue &event : page.data().value("events").toArray())
            seqs.append(event.toObject().value("seq").toInteger());
        EXPECT_EQ(seqs, expected.seqs);
        EXPECT_EQ(page.data().value("next_cursor").toInteger(), expected.nextCursor);
        const QJsonValue oldest = page.data().value("oldest_cursor");
        EXPECT_EQ(oldest.isUndefined() ? std::nullopt : std::optional<qint64>(oldest.toInteger()),
                  expected.oldestCursor);
        EXPECT_EQ(page.data().value("has_older").toBool(), expected.hasOlder);
    }
}

INSTANTIATE_TEST_SUITE_P(Kept, EventLogPages,
                         testing::Values(LogKeeping {"in_memory", false},
                                         LogKeeping {"in_a_file", true}),
                         [](const testing::TestParamInfo<LogKeeping> &info) {
                             return std::string(info.param.name);
                         });

TEST_F(EventLogServerTest, SubscriptionsKeepTheirCursorAndStartAtTheHead)
{
    auto &state = cloud->state();
    // One event exists before anyone subscribes, so a subscription that starts at the head has
    // cursor 1, not 0.
    log().injectAsAgent(state, ws, "codex", "agent.message", "agent.message");
    const QString base = QStringLiteral("/api/workspaces/%1/subscriptions").arg(ws);
    EXPECT_EQ(call("POST", base, {{"subscriber", "console-native:d1"}})
                  .data()
                  .value("committed_cursor")
                  .toInteger(),
              1);
    log().injectAsAgent(state, ws, "codex", "agent.message", "agent.message");
    log().injectAsAgent(state, ws, "codex", "task.x", "task.claimed");
    // The colon of the subscriber's name is percent-encoded in the path, and the server has to
    // decode it to find the subscription.
    const QString sub = base + "/console-native%3Ad1";
    const Reply page = call("GET", sub + "/poll?limit=1");
    // `cursor` is the committed place and `next_cursor` the one to commit after handling the page.
    // With a limit of 1 only event 2 is delivered, so the next cursor is 2 and not the head, 3.
    EXPECT_EQ(page.data().value("cursor").toInteger(), 1);
    EXPECT_EQ(page.data().value("next_cursor").toInteger(), 2);
    EXPECT_EQ(page.data().value("topic").toString(), "");
    EXPECT_EQ(page.data().value("events").toArray().size(), 1);
    EXPECT_EQ(
        call("POST", sub + "/commit", {{"cursor", 2}}).data().value("committed_cursor").toInteger(),
        2);
    // Registering again keeps the cursor; a commit never moves it back.
    EXPECT_EQ(call("POST", base, {{"subscriber", "console-native:d1"}})
                  .data()
                  .value("committed_cursor")
                  .toInteger(),
              2);
    EXPECT_EQ(
        call("POST", sub + "/commit", {{"cursor", 1}}).data().value("committed_cursor").toInteger(),
        2);
    // Reading goes on after 2, and event 3 is on another topic. The page is empty and its cursor
    // stays at 2.
    const Reply topicPage = call("GET", sub + "/poll?topic=agent.message&limit=5");
    EXPECT_EQ(topicPage.data().value("events").toArray().size(), 0);
    EXPECT_EQ(topicPage.data().value("next_cursor").toInteger(), 2);
    // Polling does not create a subscription; an unknown subscriber is an error.
    EXPECT_EQ(call("GET", base + "/nobody/poll?limit=5").status, 404);
}

TEST_F(EventLogServerTest, WakeSocketRefusesBadTokenAndWakesOnEveryAppend)
{
    QUrl url = cloud->baseUrl();
    // The web socket is served on the same host and port as the HTTP routes.
    url.setScheme("ws");
    url.setPath(QStringLiteral("/api/workspaces/%1/events/subscribe").arg(ws));

    QWebSocket refused;
    QNetworkRequest bad(url);
    bad.setRawHeader("Authorization", "Bearer wrong");
    refused.open(bad);
    QString refusal;
    // `error` has several overloads in QWebSocket, so the signal has to be picked by its argument.
    QObject::connect(&refused, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error),
                     &refused, [&] { refusal = refused.errorString(); });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !refusal.isEmpty(); }));
    // The refusal comes as an HTTP status during the handshake, which the client reports in its
    // error text.
    EXPECT_TRUE(refusal.contains("401")) << refusal.toStdString();

    QWebSocket socket;
    QNetworkRequest good(url);
    good.setRawHeader("Authorization", "Bearer tmp-grantab");
    QStringList frames;
    QObject::connect(&socket, &QWebSocket::textMessageReceived, &socket,
                     [&](const QString &frame) { frames << frame; });
    socket.open(good);
    // Posting before the server has registered the socket would lose the wake, and the wait for a
    // frame would fail.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return log().wakeSocketCount(ws) == 1; }));
    call("POST", eventsPath(), {{"topic", "agent.message"}, {"type", "human.message"}});
    ASSERT_TRUE(TestSupport::waitUntil([&] { return frames.size() == 1; }));
    // Compared as parsed objects, so the order of keys in the frame does not matter. The frame
    // tells where the log now stands but does not carry the event itself.
    EXPECT_EQ(QJsonDocument::fromJson(frames.first().toUtf8()).object(),
              (QJsonObject {{"type", "wake"}, {"seq", 1}, {"topic", "agent.message"}}));

    log().dropWakeSockets(ws);
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] { return socket.state() == QAbstractSocket::UnconnectedState; }));
}

// Reads what a raw connection receives until `done` holds on it.
QByteArray readUntil(QTcpSocket &socket, QByteArray &received,
                     const std::function<bool(const QByteArray &)> &done)
{
    // `done` sees everything received so far, so an end mark split over two reads is still found.
    // The buffer may hold more than was waited for, and callers clear it before the next part. If
    // the wait fails, what did arrive is printed.
    EXPECT_TRUE(TestSupport::waitUntil([&] {
        received += socket.readAll();
        return done(received);
    })) << received.toStdString();
    return received;
}

TEST_F(EventLogServerTest, EventStreamSendsEachWakeAsAChunkAndTheConnectionServesOnAfterItsEnd)
{
    // A raw connection, because QNetworkAccessManager would take the chunk framing away before the
    // test could see it.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, cloud->baseUrl().port());
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }));
    const QString streamPath = QStringLiteral("/api/workspaces/%1/events/stream").arg(ws);
    socket.write("GET " + streamPath.toUtf8()
                 + " HTTP/1.1\r\nHost: x\r\nAccept: text/event-stream\r\n"
                   "Authorization: Bearer tmp-grantab\r\n\r\n");
    QByteArray received;
    readUntil(socket, received, [](const QByteArray &r) { return r.contains("\r\n\r\n"); });
    EXPECT_TRUE(received.startsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_TRUE(received.contains("Content-Type: text/event-stream\r\n"));
    EXPECT_TRUE(received.contains("Transfer-Encoding: chunked\r\n"));
    // A chunked reply has no length known in advance, and the two headers must not be sent
    // together.
    EXPECT_FALSE(received.contains("Content-Length"));
    // The headers can arrive before the stream is registered, so wait for the count before
    // appending.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return log().eventStreamCount(ws) == 1; }));

    received.clear();
    log().injectAsAgent(cloud->state(), ws, "codex", "agent.message", "agent.message");
    const QByteArray line = R"(data: {"seq":1,"topic":"agent.message","type":"wake"})"
                            "\n\n";
    // A chunk is its size in hexadecimal, a line break, the data and another line break. The line
    // has 55 bytes with its two newlines, so the size is written as 37.
    const QByteArray chunk = QByteArray::number(line.size(), 16) + "\r\n" + line + "\r\n";
    readUntil(socket, received, [&](const QByteArray &r) { return r.size() >= chunk.size(); });
    EXPECT_EQ(received, chunk);

    received.clear();
    // The comment line has ten bytes, hence the size "a". Ending the stream adds the zero-sized
    // chunk that closes a chunked body.
    log().sendToEventStreams(ws, ": comment\n");
    log().endEventStreams(ws);
    readUntil(socket, received, [](const QByteArray &r) { return r.endsWith("0\r\n\r\n"); });
    EXPECT_EQ(received, "a\r\n: comment\n\r\n0\r\n\r\n");
    EXPECT_EQ(log().eventStreamCount(ws), 0);

    received.clear();
    // Sent on the same socket: the end of the stream must end only that reply and leave the
    // connection ready for another request.
    socket.write(
        "GET /api/workspaces HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer tmp-grantab\r\n\r\n");
    readUntil(socket, received, [](const QByteArray &r) { return r.contains("\r\n\r\n"); });
    EXPECT_TRUE(received.startsWith("HTTP/1.1 200 OK\r\n"));
}

TEST_F(EventLogServerTest, EventStreamRefusesABadTokenAndForgetsAClientThatLeft)
{
    const QString streamPath = QStringLiteral("/api/workspaces/%1/events/stream").arg(ws);
    EXPECT_EQ(call("GET", streamPath, {}, "wrong").status, 401);

    QNetworkRequest request(cloud->baseUrl().resolved(QUrl(streamPath)));
    request.setRawHeader("Authorization", "Bearer tmp-grantab");
    // Sent without call(), which would wait for an end that an open stream does not reach.
    QNetworkReply *reply = network.get(request);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return log().eventStreamCount(ws) == 1; }));
    reply->abort();
    reply->deleteLater();
    // The server learns of the closed connection only as its events are handled, so the count is
    // waited for and not read at once.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return log().eventStreamCount(ws) == 0; }));
    // Appending with no listener left writes nowhere.
    log().injectAsAgent(cloud->state(), ws, "codex", "agent.message", "agent.message");
}

TEST_F(EventLogServerTest, NoContentRepliesCarryNoLengthOrBody)
{
    // Makes the server answer the request with an empty 204 in place of the list of workspaces.
    cloud->faults().add(LocalCloud::Fault::emptySuccess(204));
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, cloud->baseUrl().port());
    // Written without waiting for the connection; the socket keeps the bytes until it is
    // connected.
    socket.write(
        "GET /api/workspaces HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer tmp-grantab\r\n\r\n");
    QByteArray received;
    readUntil(socket, received, [](const QByteArray &r) { return r.contains("\r\n\r\n"); });
    EXPECT_TRUE(received.startsWith("HTTP/1.1 204 No Content\r\n"));
    // A 204 reply has no body, so it must not announce a length, not even zero.
    EXPECT_FALSE(received.contains("Content-Length"));
}

} // namespace

} // namespace event_log_test

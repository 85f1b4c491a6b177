// Every workspace write the program's REST client lists, through a stand-in that stalls, or dies
// and comes back, between the write and its answer: the client sends it again under its key
// until a server answers, and the workspace keeps it once.
#include "api/url_session_api_client.h"
#include "api/workspace_writes.h"
#include "manual_clock.h"
#include "resend_waits.h"
#include "scripted_tokens.h"
#include "stand_in_process.h"
#include "task_runner.h"

#include "tallowin_kit/url_encoding.h"
#include "tallowin_kit/write_retry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace workspace_writes_test {

using namespace std::chrono_literals;
using TestSupport::StandInProcess;
using TestSupport::waitUntil;

// What a test made in the workspace before the write.
struct Made
{
    // These ids are filled in by the fixture's SetUp() while the server is healthy; samples use
    // them to build paths and to find their effect again.
    QString room;
    QString card;
    QString object;
    QString other;
    QString request;
};

// One write of the list: its path's segments and body, and how many times its effect is in the
// workspace.
struct WriteSample
{
    // Values for the `{}` places of the write's route, in order from left to right. An empty list
    // suits a route that needs nothing beyond the workspace.
    std::function<QStringList(const Made &)> segments;
    // A top-level value of `{object}` or `{other}` is replaced by the id of that object when the
    // request is built, as the ids are not known when the table is.
    QJsonObject body;
    // Asks the server how often the write took hold: 0 means lost, 1 kept once, 2 applied twice.
    std::function<int(StandInProcess &, const Made &)> effects;
};

QJsonArray listed(StandInProcess &cloud, const QString &path, const char *member)
{
    // Some answers are the array itself and others an object with the array under `member`. If
    // neither is there, the result is an empty array, so callers count 0.
    const QJsonValue data = cloud.call("GET", cloud.workspacePath(path));
    return data.isObject() ? data[member].toArray() : data.toArray();
}

// Events of `type` whose payload's `field` is `value`.
int events(StandInProcess &cloud, const QString &type, const QString &field, const QString &value)
{
    int count = 0;
    // The count covers what this one request returns; it works because a test's workspace holds
    // few events.
    for (const QJsonValue &event : listed(cloud, "/events?limit=500", "events")) {
        if (event["type"].toString() == type && event["payload"][field].toString() == value)
            ++count;
    }
    return count;
}

// Counts writes to an object that would otherwise look the same after one write or two.
int revisions(StandInProcess &cloud, const QString &objectId)
{
    return int(cloud.call("GET", cloud.workspacePath("/objects/" + objectId))["revisions"]
                   .toArray()
                   .size());
}

int relationships(StandInProcess &cloud, const QString &source, const QString &target)
{
    int count = 0;
    for (const QJsonValue &row : listed(cloud, "/relationships?limit=500", "relationships")) {
        // Direction matters, since source and target are compared separately; the relationship's
        // type is not looked at.
        if (row["source_object_id"] == source && row["target_object_id"] == target)
            ++count;
    }
    return count;
}

// One sample per write of the client's list; a new write fails the table below until it has
// its sample.
const QHash<QString, WriteSample> &samples()
{
    // Keys must equal the `name` of a WorkspaceWrite exactly, spaces included. Where a sample is
    // counted by a text, that text differs from what SetUp() creates: the card here is "Write the
    // notes", the prepared one "Check". Reusing a prepared text would raise the count above 1.
    static const QHash<QString, WriteSample> rows {
        {"event",
         {[](const Made &) { return QStringList {}; },
          {{"topic", "agent.message"},
           {"type", "human.message"},
           {"payload", QJsonObject {{"text", "Hello from the lobby"}}}},
          [](StandInProcess &cloud, const Made &) {
              return events(cloud, "human.message", "text", "Hello from the lobby");
          }}},
        {"thread",
         {[](const Made &) { return QStringList {}; },
          {{"name", "Release plans"}},
          [](StandInProcess &cloud, const Made &) {
              int count = 0;
              for (const QJsonValue &thread : listed(cloud, "/discussions", "discussions"))
                  count += thread["name"] == QStringLiteral("Release plans");
              return count;
          }}},
        {"card",
         {[](const Made &) { return QStringList {}; },
          {{"title", "Write the notes"}},
          [](StandInProcess &cloud, const Made &) {
              // Counted by creation events, so a card created twice gives two.
              return events(cloud, "task.created", "title", "Write the notes");
          }}},
        {"card move",
         {[](const Made &made) {
              // Two segments for a route with two places: the card's id and then the action.
              return QStringList {made.card, "claim"};
          },
          {{"agent_id", "critic"}},
          [](StandInProcess &cloud, const Made &made) {
              // Claiming a card twice for the same agent would leave it looking as it does after
              // one claim, so the events are counted, not the card's state.
              return events(cloud, "task.claimed", "task_id", made.card);
          }}},
        {"card into a room",
         {[](const Made &made) { return QStringList {made.room}; },
          {{"target_object_id", "{object}"}, {"edge_type", "contains"}},
          [](StandInProcess &cloud, const Made &made) {
              // The room's id is the source from the path, and the object's id is the target from
              // the body.
              return relationships(cloud, made.room, made.object);
          }}},
        {"object",
         {[](const Made &) { return QStringList {}; },
          {{"type", "note"}, {"title", "Release notes"}, {"content", QJsonObject {{"n", 1}}}},
          [](StandInProcess &cloud, const Made &) {
              int count = 0;
              for (const QJsonValue &object : listed(cloud, "/objects?limit=500", "objects"))
                  count += object["title"] == QStringLiteral("Release notes");
              return count;
          }}},
        {"object change",
         {[](const Made &made) { return QStringList {made.object}; },
          {{"title", "The plan, again"}},
          // The object was made with one revision.
          [](StandInProcess &cloud, const Made &made) {
              // After one change the object has two revisions and 2 - 1 gives 1; a change applied
              // twice would have three and give 2.
              return revisions(cloud, made.object) - 1;
          }}},
        {"relationship",
         {[](const Made &) { return QStringList {}; },
          {{"source_object_id", "{object}"}, {"target_object_id", "{other}"}, {"type", "cites"}},
          [](StandInProcess &cloud, const Made &made) {
              return relationships(cloud, made.object, made.other);
          }}},
        {"fact",
         {[](const Made &) { return QStringList {"room-coordinator:r1"}; },
          {{"value", "critic"}},
          [](StandInProcess &cloud, const Made &) {
              // Each write of a fact is a revision of its object.
              for (const QJsonValue &fact :
                   listed(cloud, "/facts?prefix=room-coordinator", "facts")) {
                  // The query matches by prefix, so the exact key is compared here. Writing a fact
                  // again replaces its value and leaves one entry in the list, which is why
                  // revisions are counted instead of entries.
                  if (fact["key"] == QStringLiteral("room-coordinator:r1"))
                      return revisions(cloud, fact["object_id"].toString());
              }
              // No such fact yet, so nothing has been kept; a test that polls for the effect sees
              // 0 until the server has taken the write.
              return 0;
          }}},
        {"permission decision",
         {[](const Made &made) { return QStringList {made.request}; },
          {{"decision", "approve"}},
          [](StandInProcess &cloud, const Made &made) {
              // Picked out by the request's id, because the decision has no text of its own to
              // search for.
              return events(cloud, "permission.decided", "permission_request_id", made.request);
          }}},
        {"room",
         {[](const Made &) { return QStringList {}; },
          {{"objective", "Write the guide"}, {"name", "Guide"}},
          [](StandInProcess &cloud, const Made &) {
              int count = 0;
              for (const QJsonValue &room : listed(cloud, "/work-packages", "work_packages"))
                  count += room["objective"] == QStringLiteral("Write the guide");
              return count;
          }}},
        {"agent",
         {[](const Made &) { return QStringList {}; },
          {{"agent_id", "writer"}, {"display_name", "Writer"}},
          [](StandInProcess &cloud, const Made &) {
              int count = 0;
              for (const QJsonValue &agent : listed(cloud, "/agents", "agents"))
                  count += agent["agent_id"] == QStringLiteral("writer");
              return count;
          }}},
    };
    return rows;
}

// Stalled: stopped past one attempt's time limit; StalledAMinute: past two of them, as a person
// meets a server stopped for a minute.
enum class Trouble { Stalled, StalledAMinute, DownAndBack, KilledAfterTaking };

// One write under one kind of trouble. `write` is both the key into samples() and the name to look
// for in WorkspaceWrite::all().
struct WriteCase
{
    QString write;
    Trouble trouble;
};

// GoogleTest accepts letters, digits and underscores in a parameter's name, so spaces are
// replaced: "card move" with DownAndBack becomes `card_move_DownAndBack`.
std::string caseName(const WriteCase &writeCase)
{
    QString name = writeCase.write;
    name.replace(' ', '_');
    const char *trouble = writeCase.trouble == Trouble::Stalled ? "Stalled"
        : writeCase.trouble == Trouble::StalledAMinute          ? "StalledAMinute"
        : writeCase.trouble == Trouble::DownAndBack             ? "DownAndBack"
                                                                : "KilledAfterTaking";
    return name.toStdString() + "_" + trouble;
}

void PrintTo(const WriteCase &writeCase, std::ostream *out)
{
    *out << caseName(writeCase);
}

// Pairs every listed write with every trouble given. The writes come from the client's list and
// not from samples(), so a new write gets its cases without a change here.
QList<WriteCase> writeCases(const QList<Trouble> &troubles)
{
    QList<WriteCase> cases;
    for (const WorkspaceWrite &write : WorkspaceWrite::all()) {
        for (const Trouble trouble : troubles)
            cases.append({write.name, trouble});
    }
    return cases;
}

TEST(WorkspaceWriteTable, EveryWriteOfTheClientHasItsSample)
{
    // With an empty list the loop below would check nothing and still pass.
    EXPECT_FALSE(WorkspaceWrite::all().isEmpty());
    for (const WorkspaceWrite &write : WorkspaceWrite::all())
        EXPECT_TRUE(samples().contains(write.name)) << write.name.toStdString() << " has none";
}

// Which requests are the listed writes: by method and route, under a workspace, with a query.
TEST(WorkspaceWriteTable, TellsAWriteByItsMethodAndRoute)
{
    // Turns "not a listed write" into the word `none`, so both outcomes can be compared as text.
    const auto named = [](HTTPMethod method, const QString &path) {
        const std::optional<WorkspaceWrite> write = WorkspaceWrite::of(method, path);
        return write ? write->name : QStringLiteral("none");
    };
    EXPECT_EQ(named(HTTPMethod::Post, "/api/workspaces/w1/events"), "event");
    EXPECT_EQ(named(HTTPMethod::Post, "/api/workspaces/w1/events?x=1"), "event");
    EXPECT_EQ(named(HTTPMethod::Get, "/api/workspaces/w1/events"), "none");
    EXPECT_EQ(named(HTTPMethod::Post, "/api/workspaces/w1/discussions"), "thread");
    EXPECT_EQ(named(HTTPMethod::Post, "/api/workspaces/w1/tasks/t1/claim"), "card move");
    // An empty segment does not count as a task id, so this route must not match.
    EXPECT_EQ(named(HTTPMethod::Post, "/api/workspaces/w1/tasks//claim"), "none");
    EXPECT_EQ(named(HTTPMethod::Patch, "/api/workspaces/w1/objects/o1"), "object change");
    EXPECT_EQ(named(HTTPMethod::Delete, "/api/workspaces/w1/objects/o1"), "none");
    // The id is still percent-encoded at this point, and the encoded colon does not disturb the
    // match.
    EXPECT_EQ(named(HTTPMethod::Put, "/api/workspaces/w1/facts/a%3Ab"), "fact");
    // A longer path under `agents` is not the write to `agents` itself, even with the same method.
    EXPECT_EQ(named(HTTPMethod::Post, "/api/workspaces/w1/agents/presence"), "none");
    EXPECT_EQ(named(HTTPMethod::Post, "/api/workspaces/w1/agents"), "agent");
    EXPECT_EQ(named(HTTPMethod::Post, "/api/workspaces/w1/work-packages"), "room");
    EXPECT_EQ(named(HTTPMethod::Post, "/api/workspaces/w1/query"), "none");
    EXPECT_EQ(named(HTTPMethod::Post, "/api/workspaces"), "none");
    EXPECT_EQ(named(HTTPMethod::Post, "/api/elsewhere/w1/events"), "none");
}

class WorkspaceWrites : public testing::TestWithParam<WriteCase>
{
protected:
    void SetUp() override
    {
        // Has to come first: sample() dereferences its lookup without a check. Skipping in SetUp()
        // also keeps the test body from running.
        if (!samples().contains(GetParam().write))
            GTEST_SKIP() << "no sample (EveryWriteOfTheClientHasItsSample fails)";
        ASSERT_TRUE(cloud.start());
        made.room = cloud
                        .call("POST", cloud.workspacePath("/work-packages"),
                              {{"objective", "Ship the release"}, {"name", "Release"}})["id"]
                        .toString();
        made.card = cloud.call("POST", cloud.workspacePath("/tasks"), {{"title", "Check"}})["id"]
                        .toString();
        // Both objects get the same type and title on purpose of no difference: samples tell them
        // apart by id alone.
        for (QString *object : {&made.object, &made.other})
            *object = cloud
                          .call("POST", cloud.workspacePath("/objects"),
                                {{"type", "plan"},
                                 {"title", "The plan"},
                                 {"content", QJsonObject {}}})["id"]
                          .toString();
        made.request = cloud
                           .call("POST", cloud.workspacePath("/permission-requests"),
                                 {{"action", "Bash"},
                                  {"detail", "rm -rf build"},
                                  {"agent_id", "critic"}})["id"]
                           .toString();
        // An empty id would give a wrong path or a count that matches nothing, and the test would
        // then fail far from the cause.
        for (const QString *id : {&made.room, &made.card, &made.object, &made.other, &made.request})
            ASSERT_FALSE(id->isEmpty());
    }

    // Relies on SetUp() having skipped a write that has no sample.
    const WriteSample &sample() const { return *samples().constFind(GetParam().write); }
    const WorkspaceWrite &write() const
    {
        // The search finds its entry because writeCases() took the name from this same list.
        return *std::find_if(
            WorkspaceWrite::all().begin(), WorkspaceWrite::all().end(),
            [&](const WorkspaceWrite &each) { return each.name == GetParam().write; });
    }

    // Builds the sample's request for this test's workspace. It uses ids collected earlier and
    // sends nothing, so it can be called while the server is down.
    APIRequest request() const
    {
        QString path = write().route;
        // Each pass fills the leftmost `{}` still open; 2 is the length of that mark. For "card
        // move" the first pass puts in the card's id and the second `claim`. A sample must not
        // give more segments than its route has places.
        for (const QString &segment : sample().segments(made))
            path.replace(path.indexOf("{}"), 2, TallowinKit::pathSegment(segment));
        QJsonObject body = sample().body;
        // Looks at top-level values only. A value that is not text reads as an empty string here
        // and is left as it is.
        for (auto it = body.begin(); it != body.end(); ++it) {
            if (it->toString() == "{object}")
                *it = made.object;
            else if (it->toString() == "{other}")
                *it = made.other;
        }
        return APIRequest::withJson(write().method, cloud.workspacePath(path), body);
    }

    int effects() { return sample().effects(cloud, made); }

    void passTheWaitBeforeTheResend(TallowinKit::Milliseconds wait
                                    = TallowinKit::WriteRetry::firstWait)
    {
        // Waits until the client has asked the clock for exactly this pause. Advancing sooner
        // would let the time pass before the pause began, and the client would then sleep on.
        ASSERT_TRUE(waitUntil([&] { return clock.sleepRequests().contains(wait); }));
        clock.advance(wait);
    }

    // Lets the `attempt`th attempt run to its time limit, once it has begun.
    void letAttemptTimeOut(int attempt)
    {
        // The clock keeps a record of past requests too, so the second attempt is recognised by
        // the second sleep of this length, not by finding one at all.
        ASSERT_TRUE(waitUntil([&] {
            return clock.sleepRequests().count(URLSessionAPIClient::defaultTimeout) >= attempt;
        }));
        clock.advance(URLSessionAPIClient::defaultTimeout);
    }

    StandInProcess cloud {QStringLiteral(TALLOWIN_LOCAL_CLOUD_PROGRAM)};
    // Timeouts and pauses pass only when a test advances this clock, so a minute of trouble takes
    // no minute to run.
    TestSupport::ManualClock clock;
    QNetworkAccessManager network;
    ScriptedTokens tokens {QStringLiteral("tmp-grantab")};
    Made made;
};

TEST_P(WorkspaceWrites, AWriteThatFoundNoServerIsSentAgainAndKeptOnce)
{
    // Built once and kept through every stop and restart, so a restarted server has to be
    // reachable at the same base URL.
    URLSessionAPIClient api(cloud.baseUrl(), network, tokens, clock);
    std::optional<APIResult<QByteArray>> outcome;
    const auto send = [&] {
        // Connecting a callback leaves the test free to stall, kill and restart the server while
        // the write is pending; waiting for the task here would block on a server that cannot
        // answer.
        QCoro::connect(api.send(request()), &network,
                       [&](const APIResult<QByteArray> &result) { outcome = result; });
    };
    switch (GetParam().trouble) {
    case Trouble::Stalled:
        ASSERT_TRUE(cloud.stall());
        send();
        // Real time, unlike the clock below: it lets the request go out and its time limit be set
        // before that limit is made to pass.
        TestSupport::processEventsFor(200ms);
        clock.advance(URLSessionAPIClient::defaultTimeout);
        passTheWaitBeforeTheResend();
        // The second attempt also reaches out while the server is stopped. After resume() the
        // server may find both copies waiting, and must still apply the write once.
        TestSupport::processEventsFor(200ms);
        ASSERT_TRUE(cloud.resume());
        break;
    case Trouble::StalledAMinute:
        ASSERT_TRUE(cloud.stall());
        send();
        letAttemptTimeOut(1);
        passTheWaitBeforeTheResend();
        letAttemptTimeOut(2);
        // The pause doubles after the second failure. The third attempt is the one that gets an
        // answer.
        passTheWaitBeforeTheResend(2 * TallowinKit::WriteRetry::firstWait);
        TestSupport::processEventsFor(200ms);
        ASSERT_TRUE(cloud.resume());
        break;
    case Trouble::DownAndBack:
        ASSERT_TRUE(cloud.kill());
        send();
        // The client has to reach its pause before the server returns. Restarting earlier could
        // let the first attempt succeed, and nothing would be resent.
        ASSERT_TRUE(waitUntil(
            [&] { return clock.sleepRequests().contains(TallowinKit::WriteRetry::firstWait); }));
        ASSERT_TRUE(cloud.start());
        passTheWaitBeforeTheResend();
        break;
    case Trouble::KilledAfterTaking:
        ASSERT_TRUE(cloud.stall());
        send();
        TestSupport::processEventsFor(200ms);
        // The client gives up on its first attempt and stays in the pause, since the clock is not
        // advanced again until the end of this case.
        clock.advance(URLSessionAPIClient::defaultTimeout);
        ASSERT_TRUE(cloud.resume());
        // Proves that the server took the first copy, whose answer the client no longer waits for.
        // Killing it before this point would turn the case into a plain lost request.
        ASSERT_TRUE(waitUntil([&] { return effects() == 1; }));
        ASSERT_TRUE(cloud.kill());
        ASSERT_TRUE(cloud.start());
        // The resend now meets a restarted server that has already applied the write, so the count
        // must stay at 1. That holds only if the server's record of the write outlives its
        // process.
        passTheWaitBeforeTheResend();
        break;
    }
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
    EXPECT_TRUE(outcome->ok()) << outcome->error().errorDescription().toStdString();
    // Checked after the success, because an answer alone does not show whether the write was
    // applied once or twice.
    EXPECT_EQ(effects(), 1) << "kept once, none lost";
}

// A suite of its own, so that it takes its own list of cases and does not run the recovery test
// again.
class WorkspaceWritesWithoutServer : public WorkspaceWrites
{
};

// A stand-in that does not come back: the write is sent again for a while, then fails offline.
TEST_P(WorkspaceWritesWithoutServer, AWriteThatNeverFindsAServerFailsOnceTheWindowIsSpent)
{
    URLSessionAPIClient api(cloud.baseUrl(), network, tokens, clock);
    ASSERT_TRUE(cloud.kill());
    // Nothing else in this test advances the clock, so this object has to live until runTask()
    // returns; as an unnamed temporary it would be gone before the write is sent.
    const TestSupport::ResendWaitsPass passing(clock, URLSessionAPIClient::defaultTimeout);
    const std::optional<APIResult<QByteArray>> outcome = TestSupport::runTask(api.send(request()));
    ASSERT_TRUE(outcome);
    ASSERT_FALSE(outcome->ok());
    EXPECT_EQ(outcome->error().kind(), APIError::Kind::Offline);
    TallowinKit::Milliseconds waited {0};
    int resends = 0;
    for (const TallowinKit::Milliseconds wait : clock.sleepRequests()) {
        // The record mixes time limits of attempts with pauses between them. They are told apart
        // by length, so a pause as long as the time limit would be left out of both totals.
        if (wait == URLSessionAPIClient::defaultTimeout)
            continue;
        waited += wait;
        ++resends;
    }
    // The lower bound shows that the client kept trying, the upper one that it stopped in time.
    // Pauses alone count against the window here, not the time spent in attempts.
    EXPECT_GE(resends, 4);
    EXPECT_LE(waited, TallowinKit::WriteRetry::personsWindow);
}

std::string paramName(const testing::TestParamInfo<WriteCase> &info)
{
    return caseName(info.param);
}

INSTANTIATE_TEST_SUITE_P(Table, WorkspaceWrites,
                         testing::ValuesIn(writeCases({Trouble::Stalled, Trouble::StalledAMinute,
                                                       Trouble::DownAndBack,
                                                       Trouble::KilledAfterTaking})),
                         paramName);
// The trouble given here is not read by the test, which kills the server itself; a single value
// gives one case per write and ends up in its name.
INSTANTIATE_TEST_SUITE_P(Table, WorkspaceWritesWithoutServer,
                         testing::ValuesIn(writeCases({Trouble::DownAndBack})), paramName);

} // namespace workspace_writes_test

// Every tool that writes, and the permission hook's ask, through a stand-in that stalls, or dies
// and comes back, between the call and its answer: the runtime sends the write again under its
// key until a server answers, and the workspace keeps it once.
#include "cloud_calls.h"
#include "hook_run.h"
#include "manual_clock.h"
#include "mcp_server.h"
#include "resend_waits.h"
#include "runtime_settings.h"
#include "stand_in_process.h"
#include "task_runner.h"
#include "test_environment.h"
#include "workspace_tools.h"

#include "tallowin_kit/write_retry.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <chrono>

namespace mcp_runtime_writes_test {

using namespace std::chrono_literals;
using TestSupport::StandInProcess;
using TestSupport::waitUntil;

// A request made to the workspace before the call.
struct Request
{
    QByteArray method;
    QString path;
    QJsonObject body;
};

// How a write's effect is counted: the items of the list `path` reads whose members named in
// `match` ("payload/task_id", "roles/0") hold those texts.
struct Effect
{
    QString path;
    QList<QPair<QString, QString>> match;
};

Effect eventsOf(const QString &type, const QString &field, const QString &value)
{
    return {QStringLiteral("/events?limit=500"), {{"type", type}, {"payload/" + field, value}}};
}

// What a write tool's call takes, and how its effect is counted in the workspace. "{card}",
// "{room}" and "{host}" in a text stand for the card made for every row, the room the runtime
// works in and the host the row's requests made.
struct ToolWrite
{
    // The verbs the card has been through before the call.
    QStringList before;
    // What else the workspace holds before the call.
    QList<Request> setUp;
    QJsonObject arguments;
    // None for a write the stand-in keeps nothing of: its answer is read instead.
    Effect effect;
    // A text the call's answer holds.
    QString answered;
};

// The runtime's one write outside a tool: its permission hook asks the workspace.
const QString permissionAsk = QStringLiteral("permission ask");

const Request aHostThatStartsTheWriter {
    "POST",
    "/agents/presence",
    {{"host_session_id", "desk-1"},
     {"agent_ids", QJsonArray {}},
     {"host",
      QJsonObject {{"name", "Desk"},
                   {"launchable_agents", QJsonArray {QJsonObject {{"agent_id", "writer"}}}}}}}};
const Effect theWriterStarted {"/hosts/{host}/commands",
                               {{"agent_id", "writer"}, {"action", "start"}}};

// One row per tool the runtime's table marks as writing, and one for the permission ask; a new
// tool fails the table below until it has its row.
const QHash<QString, ToolWrite> &toolWrites()
{
    static const QHash<QString, ToolWrite> rows {
        // The arguments are the coding tool's hook input.
        {permissionAsk,
         {{},
          {},
          {{"tool_name", "Bash"}, {"tool_input", QJsonObject {{"command", "rm -rf build"}}}},
          eventsOf("permission.requested", "detail", R"({"command":"rm -rf build"})"),
          {}}},
        {"tallowin_publish_event",
         {{},
          {},
          {{"text", "The notes are in."}},
          eventsOf("agent.message", "text", "The notes are in."),
          {}}},
        {"tallowin_create_task",
         {{},
          {},
          {{"title", "Write the notes"}},
          eventsOf("task.created", "title", "Write the notes"),
          {}}},
        {"tallowin_claim_task",
         {{}, {}, {{"taskId", "{card}"}}, eventsOf("task.claimed", "task_id", "{card}"), {}}},
        {"tallowin_start_task",
         {{"claim"},
          {},
          {{"taskId", "{card}"}},
          eventsOf("task.started", "task_id", "{card}"),
          {}}},
        {"tallowin_heartbeat_task",
         {{"claim", "start"},
          {},
          {{"taskId", "{card}"}},
          eventsOf("task.heartbeat", "task_id", "{card}"),
          {}}},
        {"tallowin_complete_task",
         {{"claim", "start"},
          {},
          {{"taskId", "{card}"}, {"result", QJsonObject {{"summary", "Done."}}}},
          eventsOf("task.completed", "task_id", "{card}"),
          {}}},
        {"tallowin_block_task",
         {{"claim"},
          {},
          {{"taskId", "{card}"}, {"reason", "Waits on the review."}},
          eventsOf("task.blocked", "task_id", "{card}"),
          {}}},
        {"tallowin_release_task",
         {{"claim"},
          {},
          {{"taskId", "{card}"}},
          eventsOf("task.released", "task_id", "{card}"),
          {}}},
        {"tallowin_fail_task",
         {{"claim"},
          {},
          {{"taskId", "{card}"}, {"error", "The notes are gone."}},
          eventsOf("task.failed", "task_id", "{card}"),
          {}}},
        {"tallowin_unblock_task",
         {{"claim", "block"},
          {},
          {{"taskId", "{card}"}},
          eventsOf("task.unblocked", "task_id", "{card}"),
          {}}},
        {"tallowin_reopen_task",
         {{"claim", "start", "complete"},
          {},
          {{"taskId", "{card}"}},
          eventsOf("task.ready", "task_id", "{card}"),
          {}}},
        {"tallowin_save_memory",
         {{},
          {},
          {{"title", "Release notes"}, {"content", "Ship on Friday."}},
          {"/objects?type=note", {{"title", "Release notes"}}},
          {}}},
        {"tallowin_create_artifact",
         {{},
          {},
          {{"filename", "report.html"}, {"content", "<p>Done.</p>"}},
          {"/objects?type=artifact", {{"title", "report.html"}}},
          {}}},
        {"tallowin_record_decision",
         {{},
          {},
          {{"title", "Ship on Friday"}, {"rationale", "The notes are in."}},
          {"/decisions?work_package_id={room}", {{"title", "Ship on Friday"}}},
          {}}},
        {"tallowin_attach_to_work_package",
         {{},
          {},
          {{"objectId", "{card}"}},
          eventsOf("work_package.attached", "target_object_id", "{card}"),
          {}}},
        {"tallowin_set_fact",
         {{},
          {},
          {{"key", "release.day"}, {"value", "Friday"}},
          {"/facts?prefix=release.", {{"key", "release.day"}, {"value", "Friday"}}},
          {}}},
        {"tallowin_create_work_package",
         {{},
          {},
          {{"objective", "Write the guide"}, {"name", "Guide"}},
          {"/work-packages", {{"objective", "Write the guide"}}},
          {}}},
        {"tallowin_advance_work_package",
         {{},
          {},
          {{"status", "blocked"}},
          eventsOf("work_package.advanced", "work_package_id", "{room}"),
          {}}},
        {"tallowin_assign_role",
         {{},
          {{"POST", "/agents", {{"agent_id", "writer"}, {"name", "Writer"}}}},
          {{"agentId", "writer"}, {"roles", QJsonArray {"planning"}}},
          {"/agents", {{"agent_id", "writer"}, {"roles/0", "planning"}}},
          {}}},
        {"tallowin_set_agent_presence",
         {{},
          {aHostThatStartsTheWriter},
          {{"agentId", "writer"}, {"presence", "online"}},
          theWriterStarted,
          {}}},
        {"tallowin_wake_agents",
         {{},
          {aHostThatStartsTheWriter},
          {{"agentIds", QJsonArray {"writer"}}},
          theWriterStarted,
          {}}},
        // The stand-in answers with the findings it was given and keeps nothing.
        {"tallowin_diagnose",
         {{},
          {{"PUT", "/facts/diagnose:findings", {{"value", QJsonArray {"lease_expired"}}}}},
          {},
          {},
          "lease_expired"}},
    };
    return rows;
}

// What happens to the stand-in between the call and its answer.
enum class Trouble {
    // Stopped: the write waits in the kernel's queue past its time limit, is sent again, and both
    // are read once the stand-in goes on.
    Stalled,
    // Killed before the call, started again while the runtime waits to send it again.
    DownAndBack,
    // It took the write but died before its answer left; the next run answers the resend.
    KilledAfterTaking,
};

struct WriteCase
{
    QString tool;
    Trouble trouble;
};

std::string caseName(const WriteCase &writeCase)
{
    const char *trouble = writeCase.trouble == Trouble::Stalled ? "Stalled"
        : writeCase.trouble == Trouble::DownAndBack             ? "DownAndBack"
                                                                : "KilledAfterTaking";
    QString name = writeCase.tool;
    if (name.startsWith("tallowin_"))
        name = name.mid(QStringLiteral("tallowin_").size());
    return name.replace(' ', '_').toStdString() + "_" + trouble;
}

void PrintTo(const WriteCase &writeCase, std::ostream *out)
{
    *out << caseName(writeCase);
}

QList<WriteCase> writeCases(const QList<Trouble> &troubles, bool withPermissionAsk)
{
    QList<WriteCase> cases;
    QStringList writes = WorkspaceTools::writingTools();
    if (withPermissionAsk)
        writes.append(permissionAsk);
    for (const QString &tool : writes) {
        for (const Trouble trouble : troubles)
            cases.append({tool, trouble});
    }
    return cases;
}

TEST(McpRuntimeWriteTable, EveryToolThatWritesHasItsRow)
{
    const QStringList writing = WorkspaceTools::writingTools();
    EXPECT_FALSE(writing.isEmpty());
    for (const QString &tool : writing)
        EXPECT_TRUE(toolWrites().contains(tool)) << tool.toStdString() << " has no row";
}

class McpRuntimeWrites : public testing::TestWithParam<WriteCase>
{
protected:
    void SetUp() override
    {
        if (!toolWrites().contains(GetParam().tool))
            GTEST_SKIP() << "no row (EveryToolThatWritesHasItsRow fails)";
        ASSERT_TRUE(cloud.start());
        room = cloud
                   .call("POST", cloud.workspacePath("/work-packages"),
                         {{"objective", "Ship the release"}, {"name", "Release"}})["id"]
                   .toString();
        ASSERT_FALSE(room.isEmpty());
        card
            = cloud
                  .call("POST", cloud.workspacePath("/tasks"), {{"title", "Check the notes"}})["id"]
                  .toString();
        ASSERT_FALSE(card.isEmpty());
        for (const QString &verb : row().before)
            cloud.call("POST", cloud.workspacePath("/tasks/" + card + "/" + verb),
                       {{"agent_id", "critic"}});
        for (const Request &request : row().setUp)
            cloud.call(request.method, cloud.workspacePath(request.path), request.body);
        const QJsonArray hosts = cloud.call("GET", cloud.workspacePath("/hosts")).toArray();
        if (!hosts.isEmpty())
            host = hosts.first()["id"].toString();
        QFile scope(TestSupport::testHome() + "/scope.json");
        ASSERT_TRUE(scope.open(QIODevice::WriteOnly));
        scope.write(QJsonDocument(QJsonObject {{"roomId", room}}).toJson());
        scope.close();
        QProcessEnvironment env;
        env.insert("TALLOWIN_API_KEY", "tmp-grantab");
        env.insert("TALLOWIN_API_URL", cloud.baseUrl().toString());
        env.insert("TALLOWIN_WORKSPACE_ID", cloud.workspaceId());
        env.insert("TALLOWIN_AGENT_ID", "critic");
        env.insert("TALLOWIN_SCOPE_FILE", scope.fileName());
        env.insert("TALLOWIN_ACCESS", "full");
        calls = std::make_unique<CloudCalls>(RuntimeSettings::fromEnvironment(env), clock);
        tools = std::make_unique<WorkspaceTools>(*calls);
        server = std::make_unique<McpServer>(
            *tools, clock,
            [this](const QByteArray &line) {
                written.append(QJsonDocument::fromJson(line).object());
            },
            [] {});
    }

    const ToolWrite &row() const { return *toolWrites().constFind(GetParam().tool); }

    QString filled(QString text) const
    {
        return text.replace("{card}", card).replace("{room}", room).replace("{host}", host);
    }

    // The member `path` names in `item` ("payload/task_id", "roles/0"), as text.
    static QString memberOf(QJsonValue item, const QString &path)
    {
        for (const QString &name : path.split('/')) {
            bool index = false;
            const int at = name.toInt(&index);
            item = index ? item[at] : item[name];
        }
        return item.toString();
    }

    void callTool()
    {
        QJsonObject arguments = row().arguments;
        for (auto it = arguments.begin(); it != arguments.end(); ++it) {
            if (it->isString())
                *it = filled(it->toString());
        }
        if (GetParam().tool == permissionAsk) {
            HookRun::Options options;
            options.hookWord = QStringLiteral("permission-hook");
            hook = std::make_unique<HookRun>(
                *calls, clock, clock, options,
                [this](const QJsonObject &answer) { hookAnswer = answer; });
            hook->start(QJsonDocument(arguments).toJson(QJsonDocument::Compact));
            return;
        }
        server->receive(QJsonDocument(QJsonObject {{"jsonrpc", "2.0"},
                                                   {"id", 1},
                                                   {"method", "tools/call"},
                                                   {"params",
                                                    QJsonObject {{"name", GetParam().tool},
                                                                 {"arguments", arguments}}}})
                            .toJson(QJsonDocument::Compact));
    }

    // The effects the workspace holds.
    int effects()
    {
        QJsonValue data = cloud.call("GET", cloud.workspacePath(filled(row().effect.path)));
        // A page is an object holding its list.
        if (data.isObject()) {
            for (const QJsonValue &member : data.toObject()) {
                if (member.isArray())
                    data = member;
            }
        }
        int count = 0;
        for (const QJsonValue &item : data.toArray()) {
            bool matches = true;
            for (const auto &[path, value] : row().effect.match)
                matches = matches && memberOf(item, path) == filled(value);
            count += matches ? 1 : 0;
        }
        return count;
    }

    // Whether the stand-in keeps something of the write to count.
    bool kept() const { return !row().effect.path.isEmpty(); }

    // Lets the runtime's wait before its next attempt pass, once it waits.
    void passTheWaitBeforeTheResend()
    {
        ASSERT_TRUE(waitUntil(
            [&] { return clock.sleepRequests().contains(TallowinKit::WriteRetry::firstWait); }));
        clock.advance(TallowinKit::WriteRetry::firstWait);
    }

    StandInProcess cloud {QStringLiteral(TALLOWIN_LOCAL_CLOUD_PROGRAM)};
    TestSupport::ManualClock clock;
    QString room;
    QString card;
    QString host;
    std::unique_ptr<CloudCalls> calls;
    std::unique_ptr<WorkspaceTools> tools;
    std::unique_ptr<McpServer> server;
    QList<QJsonObject> written;
    std::unique_ptr<HookRun> hook;
    std::optional<QJsonObject> hookAnswer;
};

TEST_P(McpRuntimeWrites, AWriteThatFoundNoServerIsSentAgainAndKeptOnce)
{
    switch (GetParam().trouble) {
    case Trouble::Stalled:
        ASSERT_TRUE(cloud.stall());
        callTool();
        // Past the call's time limit with the stand-in still stopped.
        TestSupport::processEventsFor(200ms);
        clock.advance(CloudCalls::callDeadline);
        passTheWaitBeforeTheResend();
        TestSupport::processEventsFor(200ms);
        ASSERT_TRUE(cloud.resume());
        break;
    case Trouble::DownAndBack:
        ASSERT_TRUE(cloud.kill());
        callTool();
        ASSERT_TRUE(waitUntil([&] { return clock.pendingSleepers() > 0; }));
        ASSERT_TRUE(cloud.start());
        passTheWaitBeforeTheResend();
        break;
    case Trouble::KilledAfterTaking:
        ASSERT_TRUE(cloud.stall());
        callTool();
        TestSupport::processEventsFor(200ms);
        clock.advance(CloudCalls::callDeadline);
        ASSERT_TRUE(cloud.resume());
        // It takes the write and answers a connection the runtime has given up on.
        if (kept())
            ASSERT_TRUE(waitUntil([&] { return effects() == 1; }));
        else
            TestSupport::processEventsFor(200ms);
        ASSERT_TRUE(cloud.kill());
        ASSERT_TRUE(cloud.start());
        passTheWaitBeforeTheResend();
        break;
    }
    if (GetParam().tool == permissionAsk) {
        // The hook waits on the request the workspace made: a decision on it answers the hook.
        QString asked;
        ASSERT_TRUE(waitUntil([&] {
            for (const QJsonValue &row :
                 cloud.call("GET", cloud.workspacePath("/permission-requests")).toArray())
                asked = row["id"].toString();
            return !asked.isEmpty();
        }));
        cloud.call("POST", cloud.workspacePath("/permission-requests/" + asked + "/decide"),
                   {{"decision", "approve"}});
        ASSERT_TRUE(waitUntil([&] {
            if (!hookAnswer)
                clock.advance(HookRun::Options {}.pollEvery);
            return hookAnswer.has_value();
        }));
        EXPECT_TRUE(QJsonDocument(*hookAnswer).toJson().contains("allow"))
            << QJsonDocument(*hookAnswer).toJson().toStdString();
    } else {
        ASSERT_TRUE(waitUntil([&] { return !written.isEmpty(); }));
        const QJsonObject result = written.first()["result"].toObject();
        const QString text = result["content"][0]["text"].toString();
        EXPECT_FALSE(result["isError"].toBool()) << text.toStdString();
        EXPECT_TRUE(text.contains(row().answered)) << text.toStdString();
    }
    if (kept())
        EXPECT_EQ(effects(), 1) << "kept once, none lost";
}

// A stand-in that does not come back: the write is sent again for a while and then fails with
// what its last attempt met, within the window.
class McpRuntimeWritesWithoutServer : public McpRuntimeWrites
{
};

TEST_P(McpRuntimeWritesWithoutServer, AWriteThatNeverFindsAServerFailsOnceTheWindowIsSpent)
{
    ASSERT_TRUE(cloud.kill());
    const TestSupport::ResendWaitsPass passing(clock, CloudCalls::callDeadline);
    callTool();
    ASSERT_TRUE(waitUntil([&] { return !written.isEmpty(); }));
    const QJsonObject result = written.first()["result"].toObject();
    EXPECT_TRUE(result["isError"].toBool());
    EXPECT_TRUE(result["content"][0]["text"].toString().contains("Connection refused"))
        << result["content"][0]["text"].toString().toStdString();
    TallowinKit::Milliseconds waited {0};
    int resends = 0;
    for (const TallowinKit::Milliseconds wait : clock.sleepRequests()) {
        if (wait == CloudCalls::callDeadline)
            continue; // an attempt's own time limit
        waited += wait;
        ++resends;
    }
    EXPECT_GE(resends, 4);
    EXPECT_LE(waited, TallowinKit::WriteRetry::window);
}

std::string paramName(const testing::TestParamInfo<WriteCase> &info)
{
    return caseName(info.param);
}

INSTANTIATE_TEST_SUITE_P(Table, McpRuntimeWrites,
                         testing::ValuesIn(writeCases({Trouble::Stalled, Trouble::DownAndBack,
                                                       Trouble::KilledAfterTaking},
                                                      true)),
                         paramName);
INSTANTIATE_TEST_SUITE_P(Table, McpRuntimeWritesWithoutServer,
                         testing::ValuesIn(writeCases({Trouble::DownAndBack}, false)), paramName);

} // namespace mcp_runtime_writes_test

// The local MCP runtime as the helper starts it: a real child process spoken to over its pipes,
// serving the workspace tools against the stand-in cloud on 127.0.0.1.
#include "board_objects.h"
#include "cloud_calls.h"
#include "cloud_state.h"
#include "event_log.h"
#include "json_rpc.h"
#include "local_cloud_server.h"
#include "manual_clock.h"
#include "mcp_server.h"
#include "mcp_session.h"
#include "memory_objects.h"
#include "orchestration_records.h"
#include "relationships.h"
#include "retry_keys.h"
#include "runtime_settings.h"
#include "schema_check.h"
#include "source_literals.h"
#include "tallowin_kit/network_reply.h"
#include "task_board.h"
#include "task_runner.h"
#include "test_environment.h"
#include "workspace_tools.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace mcp_runtime_test {

using LocalCloud::Fault;
using LocalCloud::LocalCloudServer;
using TestSupport::McpSession;
using TestSupport::waitUntil;

// Drives the MCP runtime and its parts against a cloud server that runs inside the test process.
// SetUp makes a workspace, a room and an agent's key and names the room in a scope file; `start`
// then launches the runtime program with all of this in its environment and does the handshake.
// From there a test sends JSON-RPC lines and checks both the replies and the server's own state,
// which it can read directly. Faults and reply gates have to be in place on the cloud before the
// call they are meant for. Some tests need no child process and use the server class, the tools'
// schemas or the retry keys directly, with a clock moved by hand.
class McpRuntime : public testing::Test
{
protected:
    void SetUp() override
    {
        cloud = LocalCloudServer::start();
        ASSERT_TRUE(cloud);
        LocalCloud::CloudState &state = cloud->state();
        // The order matters: the room and the key both belong to the workspace, and the scope file
        // names the room.
        workspace
            = state.createWorkspace("Harbour", "harbour", LocalCloudServer::developmentUser.id).id;
        room = state.area<LocalCloud::BoardObjects>()
                   .createWorkPackage(state, workspace, {"Ship the release", "Release", {}})
                   .value("id")
                   .toString();
        // Minted for the agent critic. The server takes the source of an event from the key, which
        // is what the publishing test relies on.
        key = state.mintKey(workspace, LocalCloudServer::developmentUser.id, "agent", "critic", {})
                  .secret;
        scopeFile = folder.filePath(".tallowin-scope.json");
        writeScope(room);
    }

    void writeScope(const QString &roomId)
    {
        // Replaces the whole file, and the QFile closes on return, so the new content is there
        // before the next call is sent. A running session reads it again, so a test may call this
        // after `start` to move the session to another room, or to none with an empty id.
        QFile file(scopeFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(QJsonObject {{"roomId", roomId}}).toJson());
    }

    QProcessEnvironment environment(const QString &access = "full") const
    {
        // Begins with the test's own environment and sets what the runtime is configured by. A
        // caller gets a copy and may change it before starting a runtime, for example to leave out
        // the key or to break the workspace id.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TALLOWIN_API_KEY", key);
        env.insert("TALLOWIN_API_URL", cloud->baseUrl().toString());
        env.insert("TALLOWIN_WORKSPACE_ID", workspace);
        env.insert("TALLOWIN_AGENT_ID", "critic");
        env.insert("TALLOWIN_SCOPE_FILE", scopeFile);
        env.insert("TALLOWIN_ACCESS", access);
        return env;
    }

    void start(const QProcessEnvironment &env)
    {
        // Launches the program from the build tree and does the handshake. A test that looks at
        // the handshake itself, or wants a runtime without it, calls runtime.start directly.
        ASSERT_TRUE(runtime.start(
            TestSupport::buildTreePath(QStringLiteral(TALLOWIN_MCP_RUNTIME_PROGRAM)), {}, env));
        ASSERT_TRUE(runtime.initialize());
    }

    QJsonObject card(const QString &id) const
    {
        // Reads the board in this process and not through the runtime, so it shows what really
        // reached the server. An unknown id gives an empty object, for which statusOf gives an
        // empty string.
        const std::optional<QJsonObject> task
            = cloud->state().area<LocalCloud::TaskBoard>().task(workspace, id);
        return task ? *task : QJsonObject {};
    }

    static QString statusOf(const QJsonObject &task)
    {
        return task.value("content").toObject().value("status").toString();
    }

    // Members are destroyed in reverse order, so the runtime goes before the cloud it talks to,
    // and both before the folder with the scope file. Keep new members in an order that preserves
    // this.
    QTemporaryDir folder;
    std::unique_ptr<LocalCloudServer> cloud;
    QString workspace;
    QString room;
    QString key;
    QString scopeFile;
    McpSession runtime;
};

TEST_F(McpRuntime, AnswersTheHandshakeAndListsTheWorkspaceTools)
{
    ASSERT_TRUE(
        runtime.start(TestSupport::buildTreePath(QStringLiteral(TALLOWIN_MCP_RUNTIME_PROGRAM)), {},
                      environment()));
    // Does by hand what `start` does, because the answer to initialize is what is being checked.
    const std::optional<QJsonObject> init = runtime.initialize();
    ASSERT_TRUE(init);
    EXPECT_EQ(init->value("protocolVersion").toString(), "2025-06-18");
    EXPECT_EQ(init->value("serverInfo").toObject().value("name").toString(), "tallowin-mcp");
    EXPECT_TRUE(init->value("capabilities").toObject().contains("tools"));

    const std::optional<QJsonObject> ping = runtime.request("ping");
    ASSERT_TRUE(ping);
    // The result has to be there and be an empty object; a reply without the member would compare
    // as undefined and fail.
    EXPECT_EQ(ping->value("result"), QJsonObject {});
    // Joined into one string so that the set of tools and their order are checked together. A tool
    // added, dropped or moved makes this fail and has to be entered here.
    EXPECT_EQ(runtime.toolNames().join(' ').toStdString(),
              "tallowin_publish_event tallowin_create_task tallowin_claim_task "
              "tallowin_start_task tallowin_heartbeat_task tallowin_complete_task "
              "tallowin_block_task tallowin_release_task tallowin_fail_task "
              "tallowin_unblock_task tallowin_reopen_task tallowin_list_tasks "
              "tallowin_list_events tallowin_list_agents tallowin_get_workspace_context "
              "tallowin_save_memory tallowin_create_artifact tallowin_record_decision "
              "tallowin_attach_to_work_package tallowin_search_memory tallowin_list_facts "
              "tallowin_get_fact tallowin_set_fact tallowin_list_decisions "
              "tallowin_list_work_packages tallowin_get_work_package tallowin_get_memory "
              "tallowin_get_artifact tallowin_create_work_package tallowin_advance_work_package "
              "tallowin_assign_role tallowin_set_agent_presence tallowin_wake_agents "
              "tallowin_diagnose");
    EXPECT_EQ(runtime.closeInput(), 0) << "the client closing its end ends the runtime";
}

// Every tool a text of the program names to an agent or a person: in the prompts, the hooks'
// and skills' texts, the help and the screens, wherever a string literal says "tallowin_...".
QMap<QString, QStringList> toolNamesInTheTexts()
{
    // Matches whole names made of lower-case words joined by single underscores. The last part
    // turns away a name followed by a slash or a dot, so an include such as
    // tallowin_kit/network_reply.h is not taken for a tool.
    static const QRegularExpression name(R"(\btallowin_[a-z]+(?:_[a-z]+)*\b(?![/.]))");
    QMap<QString, QStringList> names;
    const QString root = TestSupport::buildTreePath(QStringLiteral(TALLOWIN_SOURCE_DIR "/src"));
    QDirIterator files(root, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const TestSupport::Literal &literal :
             TestSupport::stringLiterals(QString::fromUtf8(file.readAll()))) {
            // The path is added for each match, so a file that names a tool twice is listed twice.
            // The paths serve only to say in a failure where the name stands.
            for (const QRegularExpressionMatch &found : name.globalMatch(literal.text))
                names[found.captured()] << QDir(root).relativeFilePath(path);
        }
    }
    return names;
}

TEST_F(McpRuntime, EveryToolTheTextsNameIsServed)
{
    start(environment());
    const QStringList served = runtime.toolNames();
    const QMap<QString, QStringList> named = toolNamesInTheTexts();
    // With an empty map the loop below would pass without having checked anything. This name has
    // to be among the texts, so finding it shows that the sources were found and scanned.
    ASSERT_TRUE(named.contains("tallowin_create_artifact")) << "the texts were read";
    for (auto it = named.constBegin(); it != named.constEnd(); ++it)
        EXPECT_TRUE(served.contains(it.key()))
            << it.key().toStdString() << ", named in " << it.value().join(", ").toStdString()
            << ", is served by no tool";
}

// Each line the runtime cannot serve gets its JSON-RPC error, and the runtime serves on.
TEST_F(McpRuntime, AnswersEveryBadLineWithAnErrorAndServesOn)
{
    start(environment());
    struct BadLine
    {
        QByteArray line;
        // The id the reply has to carry: the request's own when it could be read and is of an
        // allowed type, otherwise null, as for the id that is an object.
        QJsonValue id;
        int code;
    };
    // The codes are JSON-RPC's: -32700 for text that is no JSON, -32600 for JSON that is no valid
    // request, -32601 for an unknown method and -32602 for bad parameters. An unknown tool falls
    // under the last, because the method tools/call itself exists.
    const QList<BadLine> lines {
        {"{not json", QJsonValue::Null, -32700},
        {"[1,2]", QJsonValue::Null, -32600},
        {R"({"jsonrpc":"2.0","id":{"x":1},"method":"ping"})", QJsonValue::Null, -32600},
        {R"({"jsonrpc":"1.0","id":7,"method":"ping"})", 7, -32600},
        {R"({"jsonrpc":"2.0","id":8})", 8, -32600},
        {R"({"jsonrpc":"2.0","id":"a","method":"resources/list"})", "a", -32601},
        {R"({"jsonrpc":"2.0","id":9,"method":"tools/call","params":{"name":"rm_rf"}})", 9, -32602},
        {R"({"jsonrpc":"2.0","id":10,"method":"tools/call","params":{"name":"tallowin_list_agents","arguments":[1]}})",
         10, -32602},
        {R"({"jsonrpc":"2.0","id":11,"method":"ping","params":"x"})", 11, -32602},
    };
    for (const BadLine &bad : lines) {
        runtime.sendLine(bad.line);
        // One reply is taken for each line before the next is sent, so a missing or extra answer
        // would pair the following line with the wrong id.
        const std::optional<QJsonObject> reply = runtime.nextReply();
        ASSERT_TRUE(reply) << bad.line.constData();
        EXPECT_EQ(reply->value("id"), bad.id) << bad.line.constData();
        EXPECT_EQ(reply->value("error").toObject().value("code").toInt(), bad.code)
            << bad.line.constData();
        EXPECT_FALSE(reply->value("error").toObject().value("message").toString().isEmpty());
    }
    // A notification of any name gets no answer; the next request is answered as usual.
    runtime.notify("notifications/cancelled", {{"requestId", 3}});
    const std::optional<QJsonObject> ping = runtime.request("ping");
    ASSERT_TRUE(ping);
    EXPECT_TRUE(ping->contains("result"));
    EXPECT_EQ(runtime.process().state(), QProcess::Running);
}

// The card moves and the reply an agent makes through the tools land on the stand-in's board
// and event log, in the agent's name and in the room the scope file names.
TEST_F(McpRuntime, MovesACardAndPublishesTheReplyInTheScopedRoom)
{
    start(environment());
    const std::optional<QJsonObject> created
        = runtime.callTool("tallowin_create_task", {{"title", "Write the notes"}});
    ASSERT_TRUE(created);
    ASSERT_FALSE(created->value("isError").toBool())
        << McpSession::resultData(*created).toString().toStdString();
    const QString task = McpSession::resultData(*created).toObject().value("id").toString();
    ASSERT_FALSE(task.isEmpty());

    // The call names no room. The card shows up because its creation attached it to the room in
    // the scope file, and the listing looks at that same room.
    const std::optional<QJsonObject> listed = runtime.callTool("tallowin_list_tasks", {});
    ASSERT_TRUE(listed);
    const QJsonArray onBoard = McpSession::resultData(*listed).toArray();
    ASSERT_EQ(onBoard.size(), 1) << "the card is on the scoped room's board";
    EXPECT_EQ(onBoard.first().toObject().value("id").toString(), task);

    // The order is part of the rules: a card has to be claimed before it can be started, and
    // starting an unclaimed one is refused with a conflict.
    for (const char *tool :
         {"tallowin_claim_task", "tallowin_start_task", "tallowin_heartbeat_task"}) {
        const std::optional<QJsonObject> moved = runtime.callTool(tool, {{"taskId", task}});
        ASSERT_TRUE(moved) << tool;
        EXPECT_FALSE(moved->value("isError").toBool())
            << tool << " " << McpSession::resultData(*moved).toString().toStdString();
    }
    EXPECT_EQ(statusOf(card(task)), "running");
    // The agentId may be given, but it has to be the session's own; the test of refusals shows
    // what another name gets.
    const std::optional<QJsonObject> done = runtime.callTool(
        "tallowin_complete_task",
        {{"taskId", task}, {"agentId", "critic"}, {"result", QJsonObject {{"summary", "ok"}}}});
    ASSERT_TRUE(done);
    EXPECT_FALSE(done->value("isError").toBool());
    EXPECT_EQ(statusOf(card(task)), "completed");

    // The call leaves out the topic, the room and the sender. The checks below show where they
    // come from: agent.message is the default, the room is taken from the scope file and the
    // source from the key. The payload's task_id is passed on beside them.
    const std::optional<QJsonObject> published
        = runtime.callTool("tallowin_publish_event",
                           {{"text", "Notes are written."},
                            {"parentId", "evt_1"},
                            {"payload", QJsonObject {{"task_id", task}}}});
    ASSERT_TRUE(published);
    ASSERT_FALSE(published->value("isError").toBool());
    const QJsonObject event = cloud->state().area<LocalCloud::EventLog>().events(workspace).last();
    EXPECT_EQ(event.value("topic").toString(), "agent.message");
    EXPECT_EQ(event.value("type").toString(), "agent.message");
    EXPECT_EQ(event.value("source").toString(), "critic") << "the agent's own key names it";
    EXPECT_EQ(event.value("parent_id").toString(), "evt_1");
    const QJsonObject payload = event.value("payload").toObject();
    EXPECT_EQ(payload.value("text").toString(), "Notes are written.");
    EXPECT_EQ(payload.value("room_id").toString(), room);
    EXPECT_EQ(payload.value("task_id").toString(), task);

    const std::optional<QJsonObject> events
        = runtime.callTool("tallowin_list_events", {{"topic", "agent.message"}});
    ASSERT_TRUE(events);
    const QJsonArray page = McpSession::resultData(*events).toObject().value("events").toArray();
    ASSERT_FALSE(page.isEmpty());
    EXPECT_EQ(page.last().toObject().value("id"), event.value("id"));

    const std::optional<QJsonObject> context
        = runtime.callTool("tallowin_get_workspace_context", {});
    ASSERT_TRUE(context);
    const QJsonObject where = McpSession::resultData(*context).toObject();
    EXPECT_EQ(where.value("workspace").toObject().value("id").toString(), workspace);
    EXPECT_EQ(where.value("agent_id").toString(), "critic");
    EXPECT_EQ(where.value("room_id").toString(), room);

    // Rewriting the scope file repoints the running session.
    writeScope("");
    const std::optional<QJsonObject> repointed
        = runtime.callTool("tallowin_get_workspace_context", {});
    ASSERT_TRUE(repointed);
    EXPECT_EQ(McpSession::resultData(*repointed).toObject().value("room_id").toString(), "");
}

// What an agent is told to record as it finishes a card lands where the workspace keeps it: a
// note and a defect in memory, a page as a file linked to the card's room, a decision in the
// room, and a later one superseding it.
TEST_F(McpRuntime, RecordsWhatCameOfACardWhereTheWorkspaceKeepsIt)
{
    start(environment());
    // Records a failure when a call has no answer or an error, but goes on with an empty value, so
    // the checks on the ids that follow fail too. Calls that are meant to be refused go to the
    // runtime directly.
    const auto called = [&](const char *tool, const QJsonObject &arguments) -> QJsonValue {
        const std::optional<QJsonObject> answer = runtime.callTool(tool, arguments);
        EXPECT_TRUE(answer) << tool;
        if (!answer)
            return {};
        EXPECT_FALSE(answer->value("isError").toBool())
            << tool << " " << McpSession::resultData(*answer).toString().toStdString();
        return McpSession::resultData(*answer);
    };
    const QString task
        = called("tallowin_create_task", {{"title", "Write the notes"}})["id"].toString();

    const QString note = called("tallowin_save_memory",
                                {{"title", "Release notes drafted"}, {"content", "Three items."}})
                             .toObject()
                             .value("id")
                             .toString();
    const QString defect
        = called("tallowin_save_memory",
                 {{"title", "Changelog left out"},
                  {"type", "defect"},
                  {"payload",
                   QJsonObject {{"task_id", task},
                                {"evidence",
                                 QJsonObject {{"asked", "a changelog"}, {"delivered", "none"}}}}}})
              .toObject()
              .value("id")
              .toString();
    LocalCloud::MemoryObjects &objects = cloud->state().area<LocalCloud::MemoryObjects>();
    ASSERT_TRUE(objects.find(workspace, note));
    EXPECT_EQ(objects.find(workspace, note)->value("type").toString(), "note");
    // Text given as `content` is stored as the body of the object's content. The members of a
    // `payload`, as in the defect, go into the content under their own names, which is where
    // "evidence" is found below.
    EXPECT_EQ(objects.find(workspace, note)->value("content")["body"].toString(), "Three items.");
    EXPECT_EQ(objects.find(workspace, note)->value("metadata")["agent_id"].toString(), "critic");
    EXPECT_EQ(objects.find(workspace, note)->value("metadata")["source"].toString(), "critic")
        << "the lists say the agent wrote it";
    ASSERT_TRUE(objects.find(workspace, defect));
    EXPECT_EQ(objects.find(workspace, defect)->value("type").toString(), "defect");
    EXPECT_EQ(objects.find(workspace, defect)->value("content")["evidence"]["asked"].toString(),
              "a changelog");

    // A path is kept as its name; the type follows the name.
    const QString page
        = called("tallowin_create_artifact",
                 {{"filename", "out/../report.html"}, {"content", "<h1>Notes</h1>"}})["object_id"]
              .toString();
    ASSERT_TRUE(objects.find(workspace, page));
    const QJsonObject file = objects.find(workspace, page)->value("content").toObject();
    EXPECT_EQ(file.value("filename").toString(), "report.html");
    EXPECT_EQ(file.value("mime").toString(), "text/html");
    // "<h1>Notes</h1>" is 4 + 5 + 5 = 14 bytes.
    EXPECT_EQ(file.value("size_bytes").toInteger(), 14);
    EXPECT_EQ(objects.find(workspace, page)->value("metadata")["source"].toString(), "critic")
        << "an agent's upload is the agent's";
    // No work package is named, so the file is linked to the room of the scope.
    called("tallowin_attach_to_work_package",
           {{"objectId", page},
            {"edgeType", "produced"},
            {"metadata", QJsonObject {{"task_id", task}}}});
    const QList<QJsonObject> edges = LocalCloud::workspaceRelationships(cloud->state(), workspace);
    // The link runs from the room to the file. Its metadata is stored as text and not as an
    // object, so the card's id is searched for inside that text.
    EXPECT_TRUE(std::any_of(edges.begin(), edges.end(),
                            [&](const QJsonObject &edge) {
                                return edge.value("source_object_id").toString() == room
                                    && edge.value("target_object_id").toString() == page
                                    && edge.value("type").toString() == "produced"
                                    && edge.value("metadata_json").toString().contains(task);
                            }))
        << QJsonDocument(QJsonArray::fromVariantList(QVariantList(edges.begin(), edges.end())))
               .toJson()
               .toStdString();

    const QString first = called("tallowin_record_decision",
                                 {{"title", "Ship on Friday"}, {"rationale", "The team is ready."}})
                              .toObject()
                              .value("id")
                              .toString();
    // Recording the second decision changes the first as well: its status becomes "superseded"
    // while its rationale stays readable.
    const QString second
        = called("tallowin_record_decision", {{"title", "Ship on Monday"}, {"supersedes", first}})
              .toObject()
              .value("id")
              .toString();
    const QJsonArray decisions = called("tallowin_list_decisions", {}).toArray();
    ASSERT_EQ(decisions.size(), 2) << "both are the room's";
    EXPECT_EQ(decisions[0]["id"].toString(), first);
    EXPECT_EQ(decisions[0]["status"].toString(), "superseded");
    EXPECT_EQ(decisions[0]["rationale"].toString(), "The team is ready.");
    EXPECT_EQ(decisions[1]["id"].toString(), second);
    EXPECT_EQ(decisions[1]["supersedes"].toString(), first);
    EXPECT_EQ(decisions[1]["room"].toString(), room);

    // Each refuses what it cannot record, and nothing is made.
    const qsizetype made = objects.listed(workspace).size();
    // Each of these has the right types but cannot be carried out: a title of blanks, a file name
    // that is only dots, and two ids that do not exist. They fail as tool errors, not as JSON-RPC
    // errors.
    for (const auto &[tool, arguments] :
         {std::pair {"tallowin_save_memory", QJsonObject {{"title", "  "}}},
          std::pair {"tallowin_create_artifact",
                     QJsonObject {{"filename", ".."}, {"content", "x"}}},
          std::pair {"tallowin_record_decision",
                     QJsonObject {{"title", "Later"}, {"supersedes", "dec_none"}}},
          std::pair {"tallowin_attach_to_work_package", QJsonObject {{"objectId", "obj_none"}}}}) {
        const std::optional<QJsonObject> refused = runtime.callTool(tool, arguments);
        ASSERT_TRUE(refused) << tool;
        EXPECT_TRUE(refused->value("isError").toBool()) << tool;
    }
    EXPECT_EQ(objects.listed(workspace).size(), made);
}

// An event stored nested past what Qt's JSON reader takes (by a server that took it) costs the
// agent that one event: the page of events holding it lists the others.
TEST_F(McpRuntime, ListsThePageOfEventsWithoutAnEventTooDeepToRead)
{
    start(environment());
    LocalCloud::CloudState &state = cloud->state();
    auto &log = state.area<LocalCloud::EventLog>();
    // Wraps an empty array 1100 times, which makes 1101 levels. Qt's parser gives up beyond 1024,
    // so the value can exist in memory and be written out, but not be read back from its text.
    QJsonValue deep = QJsonArray {};
    for (int level = 0; level < 1100; ++level)
        deep = QJsonArray {deep};
    // The events go straight into the server's log, since a request holding the deep one would
    // already fail to be read on its way in.
    const QString first = log.injectAsAgent(state, workspace, "critic", "agent.message",
                                            "agent.message", QJsonObject {{"text", "before"}})
                              .value("id")
                              .toString();
    log.injectAsAgent(state, workspace, "critic", "agent.message", "agent.message",
                      QJsonObject {{"text", "deep"}, {"more", deep}});
    const QString last = log.injectAsAgent(state, workspace, "critic", "agent.message",
                                           "agent.message", QJsonObject {{"text", "after"}})
                             .value("id")
                             .toString();

    const std::optional<QJsonObject> events
        = runtime.callTool("tallowin_list_events", {{"topic", "agent.message"}});
    ASSERT_TRUE(events);
    ASSERT_FALSE(events->value("isError").toBool()) << QJsonDocument(*events).toJson().constData();
    const QJsonArray page = McpSession::resultData(*events).toObject().value("events").toArray();
    // Two of the three are listed. The deep one is missing, and its neighbours stand in the order
    // in which they were logged.
    ASSERT_EQ(page.size(), 2);
    EXPECT_EQ(page.at(0).toObject().value("id").toString(), first);
    EXPECT_EQ(page.at(1).toObject().value("id").toString(), last);
}

// A page larger than the runtime reads is asked for in fewer events, and an event that alone is
// (one of another server, or kept from before the stand-in weighed what it keeps) is stepped
// over and named: one event costs itself, not the listing.
TEST_F(McpRuntime, ListsAPageTooLargeToReadInFewerEventsAndStepsOverAnEventTooLarge)
{
    start(environment());
    LocalCloud::CloudState &state = cloud->state();
    auto &log = state.area<LocalCloud::EventLog>();
    // Twelve events of 3 MiB make 36 MiB, more than the 32 MiB the runtime accepts in one reply,
    // while each of them fits easily. A smaller page therefore solves it.
    const QString large(3 * 1024 * 1024, u'x');
    for (int i = 0; i < 12; ++i)
        log.injectAsAgent(state, workspace, "critic", "agent.message", "agent.message",
                          QJsonObject {{"text", large}});
    const std::optional<QJsonObject> smaller = runtime.callTool("tallowin_list_events", {});
    ASSERT_TRUE(smaller);
    ASSERT_FALSE(smaller->value("isError").toBool())
        << McpSession::resultData(*smaller).toString().left(200).toStdString();
    const qsizetype listed
        = McpSession::resultData(*smaller).toObject().value("events").toArray().size();
    // The exact number depends on how the runtime cuts the page down, so only the bounds are
    // checked: something was listed, and not all of it at once.
    EXPECT_GT(listed, 0);
    EXPECT_LT(listed, 12);

    // Remembers the end of the log as a cursor. Asking for what comes after it leaves just the two
    // events added next.
    const qint64 before = log.head(workspace);
    // At 33 MiB this event is over the limit by itself, so even a page of one cannot be read, and
    // asking for fewer events does not help.
    log.injectAsAgent(state, workspace, "critic", "agent.message", "agent.message",
                      QJsonObject {{"text", QString(33 * 1024 * 1024, u'y')}});
    const qint64 next = log.injectAsAgent(state, workspace, "critic", "agent.message",
                                          "agent.message", QJsonObject {{"text", "after it"}})
                            .value("seq")
                            .toInteger();
    const std::optional<QJsonObject> stepped
        = runtime.callTool("tallowin_list_events", {{"after", before}, {"limit", 5}});
    ASSERT_TRUE(stepped);
    ASSERT_FALSE(stepped->value("isError").toBool())
        << McpSession::resultData(*stepped).toString().left(200).toStdString();
    const QJsonObject page = McpSession::resultData(*stepped).toObject();
    ASSERT_EQ(page.value("events").toArray().size(), 1);
    EXPECT_EQ(page.value("events").toArray().first()["seq"].toInteger(), next);
    // The note tells the agent that something was left out and gives the cursor position it
    // follows, so the gap is not silent.
    EXPECT_TRUE(page.value("note").toString().contains(QString::number(before)))
        << page.value("note").toString().toStdString();
}

// What a tool cannot do comes back as the tool's error, which the agent reads; the runtime goes
// on serving.
TEST_F(McpRuntime, ReportsRefusalsAsToolErrors)
{
    // Put on the board directly, so it is ready and claimed by nobody. That is what makes the
    // attempt to start it a conflict.
    const QString task = cloud->state()
                             .area<LocalCloud::TaskBoard>()
                             .create(cloud->state(), workspace, "Held", "", "manual")
                             .value("id")
                             .toString();
    start(environment());
    struct Refused
    {
        const char *tool;
        QJsonObject arguments;
        const char *says;
    };
    // Refusals that come from the server are told by their status, such as HTTP 409 for starting
    // an unclaimed card and HTTP 404 for an unknown one. The others are plain sentences that tell
    // the agent what to correct.
    const QList<Refused> refusals {
        {"tallowin_claim_task",
         {{"taskId", task}, {"agentId", "builder"}},
         "This session acts as critic, not as builder."},
        {"tallowin_start_task", {{"taskId", task}}, "HTTP 409"},
        {"tallowin_claim_task", {{"taskId", "task_missing"}}, "HTTP 404"},
        {"tallowin_publish_event",
         {{"text", "  "}, {"topic", "agent.message"}},
         "text is required."},
        {"tallowin_create_task", {{"title", "  "}}, "title is required."},
    };
    for (const Refused &refused : refusals) {
        const std::optional<QJsonObject> result = runtime.callTool(refused.tool, refused.arguments);
        ASSERT_TRUE(result) << refused.tool;
        EXPECT_TRUE(result->value("isError").toBool()) << refused.tool;
        EXPECT_TRUE(McpSession::resultData(*result).toString().contains(refused.says))
            << refused.tool << ": " << McpSession::resultData(*result).toString().toStdString();
    }
    EXPECT_EQ(statusOf(card(task)), "ready") << "no refused move changed the card";
}

TEST_F(McpRuntime, AKeyTheServerRefusesFailsEachCallWithItsStatus)
{
    QProcessEnvironment env = environment();
    // A key that is set but unknown to the server does not stop the handshake; it shows only when
    // a call is made, and then as the server's own status.
    env.insert("TALLOWIN_API_KEY", "twk_not_a_key");
    start(env);
    const std::optional<QJsonObject> result = runtime.callTool("tallowin_list_agents", {});
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->value("isError").toBool());
    EXPECT_TRUE(McpSession::resultData(*result).toString().startsWith("HTTP 401"));

    // Needs a second runtime, because the first got its environment when it was started. This one
    // is called without a handshake, answers all the same, and names the variable that is not set.
    env.remove("TALLOWIN_API_KEY");
    McpSession unconfigured;
    ASSERT_TRUE(unconfigured.start(
        TestSupport::buildTreePath(QStringLiteral(TALLOWIN_MCP_RUNTIME_PROGRAM)), {}, env));
    const std::optional<QJsonObject> missing = unconfigured.callTool("tallowin_list_agents", {});
    ASSERT_TRUE(missing);
    EXPECT_TRUE(missing->value("isError").toBool());
    EXPECT_TRUE(McpSession::resultData(*missing).toString().startsWith("TALLOWIN_API_KEY"));
}

// Recall access serves the tools that read and nothing that writes.
TEST_F(McpRuntime, RecallAccessOnlyReads)
{
    start(environment("recall"));
    EXPECT_EQ(runtime.toolNames().join(' ').toStdString(),
              "tallowin_list_tasks tallowin_list_events tallowin_list_agents "
              "tallowin_get_workspace_context tallowin_search_memory tallowin_list_facts "
              "tallowin_get_fact tallowin_list_decisions tallowin_list_work_packages "
              "tallowin_get_work_package tallowin_get_memory tallowin_get_artifact");
    // Uses request and not callTool, because a tool that is not served is an error of the request
    // itself, as any unknown name is, and not a tool result marked as an error.
    const std::optional<QJsonObject> reply = runtime.request(
        "tools/call",
        {{"name", "tallowin_publish_event"}, {"arguments", QJsonObject {{"text", "hi"}}}});
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->value("error").toObject().value("code").toInt(), -32602);
    // Counts the events before and after a read, so that a read which leaves a trace in the log
    // would show.
    const qsizetype before = cloud->state().area<LocalCloud::EventLog>().events(workspace).size();
    const std::optional<QJsonObject> read = runtime.callTool("tallowin_list_tasks", {});
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->value("isError").toBool());
    EXPECT_EQ(cloud->state().area<LocalCloud::EventLog>().events(workspace).size(), before);
}

// The workspace key goes only to the configured origin: a redirect comes back as the call's
// error and the other origin never hears of the call.
TEST_F(McpRuntime, ARedirectFailsTheCallAndTheKeyNeverLeaves)
{
    // A second server plays the other origin. Its list of received requests, still empty at the
    // end, is the proof that the key was not sent there.
    const auto elsewhere = LocalCloudServer::start();
    ASSERT_TRUE(elsewhere);
    // Both faults are set on the same route and are used up in the order they were added: the
    // first call meets the 302, the second the 307.
    for (const int status : {302, 307}) {
        Fault redirect
            = Fault::redirect(elsewhere->baseUrl()
                                  .resolved(QUrl("/api/workspaces/" + workspace + "/agents"))
                                  .toEncoded());
        redirect.httpStatus = status;
        cloud->faults().add(redirect.on("GET", "/api/workspaces/" + workspace + "/agents"));
    }
    start(environment());
    for (const char *status : {"HTTP 302", "HTTP 307"}) {
        const std::optional<QJsonObject> result = runtime.callTool("tallowin_list_agents", {});
        ASSERT_TRUE(result);
        EXPECT_TRUE(result->value("isError").toBool());
        EXPECT_TRUE(McpSession::resultData(*result).toString().startsWith(status))
            << McpSession::resultData(*result).toString().toStdString();
    }
    EXPECT_TRUE(elsewhere->received().isEmpty());
}

// A reply that is not a whole envelope is the tool's error, never an empty success.
struct BrokenReply
{
    const char *name;
    Fault fault;
    const char *says;
};

// GoogleTest finds this function by the type of its argument and prints the name; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const BrokenReply &reply, std::ostream *out)
{
    *out << reply.name;
}

// Takes its parameter through WithParamInterface, because McpRuntime is already a testing::Test
// and TestWithParam would bring in a second one.
class McpRuntimeBrokenReply
    : public McpRuntime
    , public testing::WithParamInterface<BrokenReply>
{
};

TEST_P(McpRuntimeBrokenReply, FailsTheToolWithWhatWentWrong)
{
    // A copy, so that aiming it at a route leaves the shared table as it is. The route cannot
    // stand in the table, because the workspace's id exists only after SetUp.
    Fault fault = GetParam().fault;
    cloud->faults().add(fault.on("GET", "/api/workspaces/" + workspace + "/agents"));
    start(environment());
    const std::optional<QJsonObject> result = runtime.callTool("tallowin_list_agents", {});
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->value("isError").toBool());
    const QString text = McpSession::resultData(*result).toString();
    EXPECT_TRUE(text.contains(GetParam().says)) << text.toStdString();
    // The runtime serves on.
    const std::optional<QJsonObject> again = runtime.callTool("tallowin_list_agents", {});
    ASSERT_TRUE(again);
    // The fault was used up by the first call, so the second one gets the server's real answer.
    EXPECT_FALSE(again->value("isError").toBool());
}

// A success status is not enough: the body has to be JSON and in the server's envelope. "[1,2,3]"
// is valid JSON and still refused, and a 204 with no body is an error and not an empty list. The
// endless reply is asked to go one byte past the limit on a body.
INSTANTIATE_TEST_SUITE_P(
    Replies, McpRuntimeBrokenReply,
    testing::Values(
        BrokenReply {"CutShort", Fault::truncate(), "did not answer"},
        BrokenReply {"NotJson", Fault::reply(200, "<html>maintenance</html>"), "HTTP 200 with"},
        BrokenReply {"NoEnvelope", Fault::reply(200, "[1,2,3]"), "HTTP 200 with"},
        BrokenReply {"Empty", Fault::emptySuccess(), "HTTP 204 with"},
        // Chunked, so no announced length gives it away.
        BrokenReply {"Endless", Fault::oversize(TallowinKit::InputLimits::maxBodyBytes + 1),
                     "larger than 32 MiB"}),
    [](const testing::TestParamInfo<BrokenReply> &info) { return std::string(info.param.name); });

// A call the server holds back delays neither a ping nor another call.
TEST_F(McpRuntime, ASlowCallHoldsUpNeitherPingsNorOtherCalls)
{
    // The gate is shared with the fault. The server's reply waits until the test calls open, so
    // the test decides how long the call is slow.
    auto gate = std::make_shared<LocalCloud::ReplyGate>();
    cloud->faults().add(Fault::held(gate).on("GET", "/api/workspaces/" + workspace + "/agents"));
    start(environment());
    // Sent as a bare line, because callTool would wait for the answer that the gate is holding
    // back.
    runtime.sendLine(
        R"({"jsonrpc":"2.0","id":"slow","method":"tools/call","params":{"name":"tallowin_list_agents"}})");
    // Makes sure the held request is at the server before going on. Otherwise the ping and the
    // other call might be served before the slow one had begun, and would show nothing.
    ASSERT_TRUE(waitUntil([&] {
        return cloud->countReceived("GET", "/api/workspaces/" + workspace + "/agents") == 1;
    }));
    const std::optional<QJsonObject> ping = runtime.request("ping");
    ASSERT_TRUE(ping);
    EXPECT_TRUE(ping->contains("result"));
    const std::optional<QJsonObject> listed = runtime.callTool("tallowin_list_tasks", {});
    ASSERT_TRUE(listed);
    EXPECT_FALSE(listed->value("isError").toBool());

    gate->open();
    // The other two answers have been read already, so the next line has to be the slow call's.
    const std::optional<QJsonObject> slow = runtime.nextReply();
    ASSERT_TRUE(slow);
    EXPECT_EQ(slow->value("id").toString(), "slow");
    EXPECT_FALSE(slow->value("result").toObject().value("isError").toBool());
}

// The peak memory of a process, from the kernel's own count.
qint64 peakResidentBytes(qint64 pid)
{
    // Linux gives the highest resident size so far in the VmHWM line, in kB. A line "VmHWM: 20480
    // kB" loses its six leading characters, is trimmed and split, and gives 20480 * 1024 =
    // 20971520 bytes. A result of -1 means that no count could be read.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}

// A line without end is answered with an error once and dropped as it comes, never held.
TEST_F(McpRuntime, AnEndlessLineIsRefusedWithoutBeingHeld)
{
    start(environment());
    // 128 MiB in a single line is 32 times the 4 MiB a message may have and twice the 64 MiB the
    // process may use at its peak. A runtime that collected the line before refusing it would go
    // over.
    constexpr qint64 floodBytes = 128 * 1024 * 1024;
    const QByteArray chunk(1024 * 1024, 'x');
    for (qint64 sent = 0; sent < floodBytes; sent += chunk.size())
        runtime.process().write(chunk);
    // Supplies the line end that the flood lacked, so that what follows is read as a new line.
    runtime.sendLine({});
    const std::optional<QJsonObject> refused = runtime.nextReply();
    ASSERT_TRUE(refused);
    // The flood holds nothing that could be read as an id, so the answer carries null.
    EXPECT_EQ(refused->value("id"), QJsonValue::Null);
    EXPECT_EQ(refused->value("error").toObject().value("code").toInt(), -32600);
    EXPECT_TRUE(refused->value("error").toObject().value("message").toString().contains("4 MiB"));
    const std::optional<QJsonObject> ping = runtime.request("ping");
    ASSERT_TRUE(ping);
    EXPECT_TRUE(ping->contains("result"));
    // The peak never goes down, so one reading at the end covers the whole flood. The process has
    // to be still running for its entry under /proc to be there.
    EXPECT_LT(peakResidentBytes(runtime.process().processId()), 64 * 1024 * 1024);
}

// A request past the cap is answered for its own id, wherever the client wrote the member, so
// the client's call fails at once instead of at its time-out.
TEST_F(McpRuntime, AnOverlongRequestIsAnsweredWithItsId)
{
    start(environment());
    // Goes 1 KiB over the limit with the filler alone, so each line below is too long whatever is
    // written around it.
    const QByteArray filler(JsonRpc::maxMessageBytes + 1024, 'x');
    // The arguments have an "id" of their own, 99. It lies deeper than the request's and must not
    // be taken for it, also in the case where it comes first in the line.
    const QByteArray params = R"("params":{"name":"tallowin_publish_event","arguments":{"id":99,)"
                              R"("text":")"
        + filler + R"("}})";
    struct Case
    {
        const char *name;
        QByteArray line;
        QJsonValue id;
    };
    const QList<Case> cases {
        {"first", R"({"jsonrpc":"2.0","id":"big-1","method":"tools/call",)" + params + "}",
         "big-1"},
        // The official TypeScript SDK writes the id after the params.
        {"last", R"({"method":"tools/call",)" + params + R"(,"jsonrpc":"2.0","id":42})", 42},
        {"none", R"({"jsonrpc":"2.0","method":"tools/call",)" + params + "}", QJsonValue::Null},
        {"an object", R"({"jsonrpc":"2.0","id":{"a":1},)" + params + "}", QJsonValue::Null},
        // Found by the fuzzer: the member's name written with escapes, as the reader reads it.
        {"an escaped name", R"({"jsonrpc":"2.0","\u0069\u0064":"esc-1",)" + params + "}", "esc-1"},
        {"a name with an escape taken as its letter", R"({"\i\d":7,)" + params + "}", 7},
        {"a longer name", R"({"\u0069\u0064x":8,)" + params + "}", QJsonValue::Null},
    };
    for (const Case &c : cases) {
        runtime.sendLine(c.line);
        const std::optional<QJsonObject> refused = runtime.nextReply();
        ASSERT_TRUE(refused) << c.name;
        EXPECT_EQ(refused->value("id"), c.id) << c.name;
        EXPECT_EQ(refused->value("error").toObject().value("code").toInt(), -32600) << c.name;
    }
    const std::optional<QJsonObject> ping = runtime.request("ping");
    ASSERT_TRUE(ping);
    EXPECT_TRUE(ping->contains("result"));
}

// The replies up to and including the one with `id`; none when it never came.
std::optional<QList<QJsonObject>> repliesUntil(McpSession &session, const QJsonValue &id)
{
    // Collects what comes in between as well, so a caller can check which ids were answered and
    // which were not. The replies are taken out of the session, and a later nextReply does not see
    // them again.
    QList<QJsonObject> replies;
    while (const std::optional<QJsonObject> reply = session.nextReply()) {
        replies << *reply;
        if (reply->value("id") == id)
            return replies;
    }
    return std::nullopt;
}

// Compares as JSON values, so the number 7 and the string "7" are different ids.
bool anyHasId(const QList<QJsonObject> &replies, const QJsonValue &id)
{
    return std::any_of(replies.begin(), replies.end(),
                       [&](const QJsonObject &reply) { return reply.value("id") == id; });
}

// A call cancelled while its request still waits to leave (here behind the six connections the
// network stack opens to one host, all held) is stopped: the card is never made and the call
// is never answered.
TEST_F(McpRuntime, ACallCancelledBeforeItsRequestLeavesIsStopped)
{
    auto gate = std::make_shared<LocalCloud::ReplyGate>();
    const QString agents = "/api/workspaces/" + workspace + "/agents";
    cloud->faults().add(Fault::held(gate).on("GET", agents).times(6));
    start(environment());
    // Occupies all six connections. Until the gate opens, any further request to this host has to
    // wait inside the runtime.
    for (int i = 0; i < 6; ++i)
        runtime.sendLine(QByteArray(R"({"jsonrpc":"2.0","id":"held-)") + QByteArray::number(i)
                         + R"(","method":"tools/call","params":{"name":"tallowin_list_agents"}})");
    // Only when all six have reached the server is it certain that the next request finds no free
    // connection.
    ASSERT_TRUE(waitUntil([&] { return cloud->countReceived("GET", agents) == 6; }));
    runtime.sendLine(
        R"({"jsonrpc":"2.0","id":"card","method":"tools/call","params":{"name":"tallowin_create_task","arguments":{"title":"Never made"}}})");
    runtime.notify("notifications/cancelled", {{"requestId", "card"}, {"reason", "user"}});
    // Lines are read in the order they were sent, so the answer to this ping shows that the
    // cancellation has been taken in. Opening the gate before that could let the card's request
    // out first.
    const std::optional<QJsonObject> ping = runtime.request("ping");
    ASSERT_TRUE(ping);
    gate->open();

    const std::optional<QList<QJsonObject>> replies = repliesUntil(runtime, "held-5");
    ASSERT_TRUE(replies);
    const std::optional<QJsonObject> after = runtime.request("ping");
    ASSERT_TRUE(after);
    EXPECT_FALSE(anyHasId(*replies, "card"));
    // No request at all shows that the call was stopped, and not just left unanswered while its
    // work went on.
    EXPECT_EQ(cloud->countReceived("POST", "/api/workspaces/" + workspace + "/tasks"), 0);
    EXPECT_TRUE(
        cloud->state().area<LocalCloud::TaskBoard>().tasks(cloud->state(), workspace).isEmpty());
    // A cancellation of an id that is not out changes nothing.
    runtime.notify("notifications/cancelled", {{"requestId", "held-1"}});
    // An object cannot be the id of any call. The runtime has to pass over it and go on serving.
    runtime.notify("notifications/cancelled", {{"requestId", QJsonObject {}}});
    const std::optional<QJsonObject> listed = runtime.callTool("tallowin_list_tasks", {});
    ASSERT_TRUE(listed);
    EXPECT_FALSE(listed->value("isError").toBool());
}

// Once the request has left, the workspace may have acted: the call runs to its end (the card
// is attached to the room, not left half made), and, as MCP asks, it is not answered.
TEST_F(McpRuntime, ACallCancelledAfterItsRequestLeftRunsOnUnanswered)
{
    auto gate = std::make_shared<LocalCloud::ReplyGate>();
    const QString tasks = "/api/workspaces/" + workspace + "/tasks";
    cloud->faults().add(Fault::held(gate).on("POST", tasks));
    start(environment());
    runtime.sendLine(
        R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":{"name":"tallowin_create_task","arguments":{"title":"Made anyway"}}})");
    ASSERT_TRUE(waitUntil([&] { return cloud->countReceived("POST", tasks) == 1; }));
    // The runtime hears that its request went out a moment after the server has it: a round
    // trip first, so the cancellation finds it out.
    ASSERT_TRUE(runtime.request("ping"));
    runtime.notify("notifications/cancelled", {{"requestId", 7}});
    // Waits until the cancellation has been read while the reply is still held, so the call is
    // cancelled before it can end.
    const std::optional<QJsonObject> ping = runtime.request("ping");
    ASSERT_TRUE(ping);
    gate->open();
    // Making a card in a room takes two requests: one creates the card, the other attaches it. The
    // second can leave only after the first was answered, so its arrival proves that the cancelled
    // call ran on.
    const QString attach = "/api/workspaces/" + workspace + "/work-packages/" + room + "/attach";
    ASSERT_TRUE(waitUntil([&] { return cloud->countReceived("POST", attach) == 1; }));

    const std::optional<QJsonObject> after = runtime.request("ping");
    ASSERT_TRUE(after);
    // The session numbers its requests one after another, so this has to be the answer to the ping
    // just sent.
    EXPECT_EQ(after->value("id"), ping->value("id").toInt() + 1);
    // A ping with an id of its own marks the end. Whatever the runtime wrote before it is
    // collected, and an answer to call 7 must not be among it.
    runtime.sendLine(R"({"jsonrpc":"2.0","id":"last","method":"ping"})");
    const std::optional<QList<QJsonObject>> replies = repliesUntil(runtime, "last");
    ASSERT_TRUE(replies);
    EXPECT_FALSE(anyHasId(*replies, 7));
    EXPECT_EQ(cloud->state().area<LocalCloud::TaskBoard>().tasks(cloud->state(), workspace).size(),
              1);
}

// What an agent does before it sends a card's creation again, as a new request of its own.
struct RetryCase
{
    // Names the test. The remaining members say how the first call ended, what is sent next and
    // how many cards that leaves.
    const char *name;
    // The first call is cancelled once its request has left (else it is answered).
    bool cancelled;
    QJsonObject retried; // the second call's arguments
    int cards; // on the board at the end
};

class McpRuntimeRetry
    : public McpRuntime
    , public testing::WithParamInterface<RetryCase>
{
};

// An agent's Esc cancels a call the workspace has already acted on; it is never answered, as
// MCP asks, so the agent sends it again. The retry of the same call is answered with what the
// first did, and the card is made once, attached once; another call, or a repeat of a call
// that was answered, is a call of its own.
TEST_P(McpRuntimeRetry, ACancelledCallSentAgainIsDoneOnce)
{
    auto gate = std::make_shared<LocalCloud::ReplyGate>();
    const QString tasks = "/api/workspaces/" + workspace + "/tasks";
    const QString attach = "/api/workspaces/" + workspace + "/work-packages/" + room + "/attach";
    cloud->faults().add(Fault::held(gate).on("POST", tasks));
    start(environment());
    const QJsonObject first {{"title", "Write the notes"}, {"summary", "For the release."}};
    // Written as a line with the fixed id 7, so that the test need not wait for the answer and can
    // name the call when it cancels it.
    runtime.sendLine(QJsonDocument(QJsonObject {{"jsonrpc", "2.0"},
                                                {"id", 7},
                                                {"method", "tools/call"},
                                                {"params",
                                                 QJsonObject {{"name", "tallowin_create_task"},
                                                              {"arguments", first}}}})
                         .toJson(QJsonDocument::Compact));
    ASSERT_TRUE(waitUntil([&] { return cloud->countReceived("POST", tasks) == 1; }));
    // The runtime hears that its request went out a moment after the server has it.
    ASSERT_TRUE(runtime.request("ping"));
    // A cancelled call keeps its request held past the retry, so the two overlap. In the other
    // case the gate opens at once and the first call can be answered.
    if (GetParam().cancelled) {
        runtime.notify("notifications/cancelled", {{"requestId", 7}});
        ASSERT_TRUE(runtime.request("ping"));
    } else {
        gate->open();
    }
    // In the answered case the reply to 7 is taken out here, before the retry. The check at the
    // end, that no reply carries 7, then fits both cases.
    const QList<QJsonObject> before = [&] {
        QList<QJsonObject> kept;
        if (!GetParam().cancelled) {
            const std::optional<QList<QJsonObject>> replies = repliesUntil(runtime, 7);
            EXPECT_TRUE(replies);
            kept = replies.value_or(QList<QJsonObject> {});
        }
        return kept;
    }();

    // In the cancelled cases the first reply is still held at this point. The fault applied to a
    // single request, so the second creation goes through and has to be answered without waiting
    // for the first.
    const std::optional<QJsonObject> retried
        = runtime.callTool("tallowin_create_task", GetParam().retried);
    ASSERT_TRUE(retried);
    ASSERT_FALSE(retried->value("isError").toBool())
        << McpSession::resultData(*retried).toString().toStdString();
    // Lets the cancelled call run to its end, so that its own attach request is made and can be
    // waited for.
    gate->open();
    // Two attach requests are expected even when both calls are about the same card. The count of
    // links further down equals the number of cards, so the repeated attach must not add a second
    // link.
    ASSERT_TRUE(waitUntil([&] { return cloud->countReceived("POST", attach) == 2; }));
    runtime.sendLine(R"({"jsonrpc":"2.0","id":"last","method":"ping"})");
    const std::optional<QList<QJsonObject>> replies = repliesUntil(runtime, "last");
    ASSERT_TRUE(replies);
    EXPECT_EQ(anyHasId(*replies, 7), false) << "a cancelled call is never answered";

    LocalCloud::CloudState &state = cloud->state();
    const QList<QJsonObject> cards = state.area<LocalCloud::TaskBoard>().tasks(state, workspace);
    ASSERT_EQ(cards.size(), GetParam().cards);
    const QString retriedCard = McpSession::resultData(*retried).toObject().value("id").toString();
    // With one card on the board, the retry has to name the card the first call made. With two, it
    // names the newer one.
    EXPECT_EQ(retriedCard, cards.last().value("id").toString());
    EXPECT_EQ(state.area<LocalCloud::BoardObjects>().edges.value(workspace).size(),
              GetParam().cards)
        << "each card attached to the room once";
    EXPECT_TRUE(before.isEmpty() || before.last().value("id") == 7);
}

INSTANTIATE_TEST_SUITE_P(
    Table, McpRuntimeRetry,
    testing::Values(RetryCase {"TheSameCall",
                               true,
                               {{"summary", "For the release."}, {"title", "Write the notes"}},
                               1},
                    RetryCase {"AnotherCall", true, {{"title", "Write the other notes"}}, 2},
                    RetryCase {"ACallThatWasAnswered",
                               false,
                               {{"title", "Write the notes"}, {"summary", "For the release."}},
                               2}),
    [](const testing::TestParamInfo<RetryCase> &info) { return std::string(info.param.name); });

// The agent's session restarts between a cancelled create and its retry (the tool is started
// anew, and so is its runtime): the next runtime finds the cancelled call's key and the retry is
// answered with what the first did, one card.
TEST_F(McpRuntime, ACancelledCallRetriedThroughTheNextRuntimeIsDoneOnce)
{
    auto gate = std::make_shared<LocalCloud::ReplyGate>();
    const QString tasks = "/api/workspaces/" + workspace + "/tasks";
    cloud->faults().add(Fault::held(gate).on("POST", tasks));
    start(environment());
    runtime.sendLine(
        R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":{"name":"tallowin_create_task","arguments":{"title":"Write the notes"}}})");
    ASSERT_TRUE(waitUntil([&] { return cloud->countReceived("POST", tasks) == 1; }));
    // The round trip lets the runtime learn that its request has left. A call cancelled before
    // that would be stopped, and no key would be kept for the next runtime.
    ASSERT_TRUE(runtime.request("ping"));
    runtime.notify("notifications/cancelled", {{"requestId", 7}});
    // Answered only after the cancellation has been read, so the kill below cannot overtake it.
    ASSERT_TRUE(runtime.request("ping"));
    // The process gets no chance to tidy up. Whatever the next runtime is to find must already be
    // kept outside this one.
    runtime.process().kill();
    ASSERT_TRUE(runtime.process().waitForFinished(10000));
    gate->open();
    LocalCloud::CloudState &state = cloud->state();
    // The first card has to be on the board before the retry; the comparison at the end is with
    // this card.
    ASSERT_TRUE(waitUntil(
        [&] { return state.area<LocalCloud::TaskBoard>().tasks(state, workspace).size() == 1; }));

    McpSession next;
    // The same environment gives the next runtime the same key, workspace, agent and scope file as
    // the one that was killed.
    ASSERT_TRUE(next.start(TestSupport::buildTreePath(QStringLiteral(TALLOWIN_MCP_RUNTIME_PROGRAM)),
                           {}, environment()));
    ASSERT_TRUE(next.initialize());
    const std::optional<QJsonObject> retried
        = next.callTool("tallowin_create_task", {{"title", "Write the notes"}});
    ASSERT_TRUE(retried);
    EXPECT_FALSE(retried->value("isError").toBool())
        << McpSession::resultData(*retried).toString().toStdString();
    const QList<QJsonObject> cards = state.area<LocalCloud::TaskBoard>().tasks(state, workspace);
    ASSERT_EQ(cards.size(), 1) << "the retry made no second card";
    EXPECT_EQ(McpSession::resultData(*retried).toObject().value("id").toString(),
              cards.first().value("id").toString());
}

// Arguments are checked against the tool's own schema before anything is sent: a member it
// does not take, or a value of another type, is a JSON-RPC error naming the member.
TEST_F(McpRuntime, ArgumentsTheSchemaDoesNotTakeAreRefusedNamingTheMember)
{
    start(environment());
    struct Refused
    {
        const char *tool;
        QJsonObject arguments;
        const char *says;
    };
    // 1.5 and 1e300 are both JSON numbers and still no whole numbers to the check: one has a
    // fraction, the other is far past what an integer type holds. "600" is a string and is not
    // converted. A null counts as a wrong type, not as a missing member. Items of a list are named
    // by their index from 0, so the 3 behind "task_1" is after[1].
    const QList<Refused> refusals {
        {"tallowin_create_task", {{"title", 42}}, R"("title" must be a string.)"},
        {"tallowin_create_task", {{"title", QJsonValue::Null}}, R"("title" must be a string.)"},
        {"tallowin_create_task",
         {{"title", "Notes"}, {"colour", "red"}},
         R"("colour" is not an argument of tallowin_create_task.)"},
        {"tallowin_create_task",
         {{"title", "Notes"}, {"content", "What it asks for."}},
         R"("content" is not an argument of tallowin_create_task.)"},
        {"tallowin_claim_task",
         {{"taskId", "task_1"}, {"leaseSeconds", "600"}},
         R"("leaseSeconds" must be a whole number.)"},
        {"tallowin_claim_task",
         {{"taskId", "task_1"}, {"leaseSeconds", 1.5}},
         R"("leaseSeconds" must be a whole number.)"},
        {"tallowin_list_tasks", {{"limit", 1e300}}, R"("limit" must be a whole number.)"},
        {"tallowin_complete_task",
         {{"taskId", "task_1"}, {"result", "done"}},
         R"("result" must be an object.)"},
        {"tallowin_publish_event",
         {{"text", "Hi"}, {"payload", QJsonArray {1}}},
         R"("payload" must be an object.)"},
        {"tallowin_list_agents",
         {{"everyone", true}},
         R"("everyone" is not an argument of tallowin_list_agents.)"},
        {"tallowin_create_task",
         {{"title", "Notes"}, {"after", "task_1"}},
         R"("after" must be a list.)"},
        {"tallowin_create_task",
         {{"title", "Notes"}, {"step", "2"}},
         R"("step" must be a whole number.)"},
        // Required members and a list's items are the schema's too.
        {"tallowin_create_task", {{"summary", "No title"}}, R"("title" is required.)"},
        {"tallowin_claim_task", {}, R"("taskId" is required.)"},
        {"tallowin_publish_event", {{"topic", "agent.message"}}, R"("text" is required.)"},
        {"tallowin_create_task",
         {{"title", "Notes"}, {"after", QJsonArray {"task_1", 3}}},
         R"("after[1]" must be a string.)"},
        {"tallowin_create_task",
         {{"title", "Notes"}, {"after", QJsonArray {QJsonObject {}}}},
         R"("after[0]" must be a string.)"},
    };
    // Counted after the handshake, so whatever the runtime sends while starting cannot blur the
    // comparison.
    const qsizetype sent = cloud->received().size();
    for (const Refused &refused : refusals) {
        // Uses request, since a failed check is a JSON-RPC error that callTool's result would not
        // show.
        const std::optional<QJsonObject> reply = runtime.request(
            "tools/call", {{"name", refused.tool}, {"arguments", refused.arguments}});
        ASSERT_TRUE(reply) << refused.says;
        const QJsonObject error = reply->value("error").toObject();
        EXPECT_EQ(error.value("code").toInt(), -32602) << refused.says;
        EXPECT_EQ(error.value("message").toString(),
                  QStringLiteral("Invalid params: ") + QString::fromUtf8(refused.says));
    }
    EXPECT_EQ(cloud->received().size(), sent) << "nothing refused reached the workspace";

    // The other side of the check: optional arguments of the right type have to pass and make a
    // card.
    const std::optional<QJsonObject> made = runtime.callTool(
        "tallowin_create_task", {{"title", "Notes"}, {"summary", "S"}, {"dueDate", "2026-05-01"}});
    ASSERT_TRUE(made);
    EXPECT_FALSE(made->value("isError").toBool())
        << McpSession::resultData(*made).toString().toStdString();
    // What the agents' own texts tell them to pass is taken.
    const std::optional<QJsonObject> ordered = runtime.callTool(
        "tallowin_create_task",
        {{"title", "Step 2 · Ship"}, {"after", QJsonArray {"task_1"}}, {"step", 2}});
    ASSERT_TRUE(ordered);
    EXPECT_FALSE(ordered->value("isError").toBool())
        << McpSession::resultData(*ordered).toString().toStdString();
    // Read from the server's board, which shows that both values were sent along and stored in the
    // card's metadata, not merely accepted.
    const QJsonObject metadata
        = card(McpSession::resultData(*ordered).toObject().value("id").toString())
              .value("metadata")
              .toObject();
    EXPECT_EQ(metadata.value("after"), QJsonArray {"task_1"}) << "the plan's order is kept";
    EXPECT_EQ(metadata.value("step"), 2) << "and the card's step";
    const std::optional<QJsonObject> listed
        = runtime.callTool("tallowin_list_tasks", {{"limit", 5}, {"status", "ready"}});
    ASSERT_TRUE(listed);
    EXPECT_FALSE(listed->value("isError").toBool());
}

// Every tool's input schema, from the runtime's own list, keeps to what its calls are checked
// by: a keyword beyond it would be published and never enforced.
TEST(McpRuntimeSchemas, EveryToolsSchemaUsesOnlyWhatTheCheckReads)
{
    // Settings without values are enough here, because the list of tools is made without any call
    // to a server.
    TestSupport::ManualClock clock;
    CloudCalls cloud(RuntimeSettings {}, clock);
    WorkspaceTools tools(cloud);
    const QJsonArray listed = tools.list();
    // An empty list would let the loop at the end pass without having checked a single schema.
    ASSERT_FALSE(listed.isEmpty());
    // A lambda cannot call itself by name, so it is kept in a std::function that it captures by
    // reference.
    std::function<void(const QJsonObject &, const QString &)> walk
        = [&](const QJsonObject &schema, const QString &where) {
              for (auto it = schema.constBegin(); it != schema.constEnd(); ++it) {
                  EXPECT_TRUE(SchemaCheck::knownKeywords().contains(it.key()))
                      << where.toStdString() << ": " << it.key().toStdString();
                  // The members of "properties" are the names of arguments and not keywords, so
                  // they are not looked up themselves. The value of each is a schema of its own
                  // and is walked in turn.
                  if (it.key() == QLatin1String("properties")) {
                      const QJsonObject properties = it->toObject();
                      for (auto p = properties.constBegin(); p != properties.constEnd(); ++p)
                          walk(p->toObject(), where + "." + p.key());
                  } else if (it.key() == QLatin1String("items")) {
                      // "items" holds the schema that a list's items follow. The place is written
                      // with brackets, as in tallowin_create_task.after[], so a failure points to
                      // the list it concerns.
                      walk(it->toObject(), where + "[]");
                  }
              }
          };
    for (const QJsonValue tool : listed)
        walk(tool["inputSchema"].toObject(), tool["name"].toString());
}

// What happens between a call and the next one, and whether the next one takes its key.
struct RetryKeyCase
{
    const char *name;
    // Gets the keys after the first call has begun, so a case only has to say how that call ended
    // and what came after it.
    std::function<void(RetryKeys &keys, TestSupport::ManualClock &clock, const QString &first)>
        between;
    QString tool;
    QJsonObject arguments;
    bool sameKey;
};

class RetryKeysTable : public testing::TestWithParam<RetryKeyCase>
{
};

TEST_P(RetryKeysTable, ARetryOfACallCancelledAfterItLeftTakesItsKey)
{
    TestSupport::ManualClock clock;
    int made = 0;
    // The maker counts up and does not repeat itself: the first call gets key-1 and a fresh key is
    // key-2 or later. A key equal to the first can therefore only have been handed out again.
    RetryKeys keys(clock, [&made] { return QStringLiteral("key-%1").arg(++made); });
    const QString first
        = keys.begin("tallowin_create_task", {{"title", "Notes"}, {"summary", "For the release"}});
    GetParam().between(keys, clock, first);
    const QString next = keys.begin(GetParam().tool, GetParam().arguments);
    EXPECT_EQ(next == first, GetParam().sameKey) << next.toStdString();
}

// The same arguments as those of the first call, so in a case that uses them with the same tool
// only what happened in between decides. It stands above the table because globals of one file are
// initialised in their order, and the table copies it.
const QJsonObject notes {{"title", "Notes"}, {"summary", "For the release"}};

// Follows the life of a call: the cancellation is reported while it runs, and its end comes later,
// with false because it was not answered. The clock is taken only so that the function fits
// `between`.
void cancelAfterSending(RetryKeys &keys, TestSupport::ManualClock &, const QString &first)
{
    keys.cancelledAfterSending(first);
    keys.ended(first, false);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RetryKeysTable,
    testing::Values(
        RetryKeyCase {"TheSameCallAfterItsCancellation", cancelAfterSending, "tallowin_create_task",
                      notes, true},
        RetryKeyCase {"TheSameCallWhileTheCancelledOneStillRuns",
                      [](RetryKeys &keys, TestSupport::ManualClock &, const QString &first) {
                          // ended is not called, so the first call is still running. Its key has
                          // to be given to the retry already.
                          keys.cancelledAfterSending(first);
                      },
                      "tallowin_create_task", notes, true},
        RetryKeyCase {"ArgumentsWrittenInAnotherOrder",
                      cancelAfterSending,
                      "tallowin_create_task",
                      {{"summary", "For the release"}, {"title", "Notes"}},
                      true},
        RetryKeyCase {"OtherArguments",
                      cancelAfterSending,
                      "tallowin_create_task",
                      {{"title", "Notes"}},
                      false},
        RetryKeyCase {"AnotherTool", cancelAfterSending, "tallowin_publish_event", notes, false},
        RetryKeyCase {"JustInsideTheWindow",
                      [](RetryKeys &keys, TestSupport::ManualClock &clock, const QString &first) {
                          cancelAfterSending(keys, clock, first);
                          // Exactly the length of the window still counts as inside. The next case
                          // goes one millisecond further and gets a new key, so the two together
                          // fix the limit.
                          clock.advance(RetryKeys::window);
                      },
                      "tallowin_create_task", notes, true},
        RetryKeyCase {"AfterTheWindow",
                      [](RetryKeys &keys, TestSupport::ManualClock &clock, const QString &first) {
                          cancelAfterSending(keys, clock, first);
                          clock.advance(RetryKeys::window + std::chrono::milliseconds(1));
                      },
                      "tallowin_create_task", notes, false},
        RetryKeyCase {"AfterTheCallWasAnswered",
                      [](RetryKeys &keys, TestSupport::ManualClock &, const QString &first) {
                          // With true the client has had its answer, so the same call sent again
                          // is meant as a new one and must not be folded into the first.
                          keys.ended(first, true);
                      },
                      "tallowin_create_task", notes, false},
        RetryKeyCase {"AfterTheRetryWasAnswered",
                      [](RetryKeys &keys, TestSupport::ManualClock &clock, const QString &first) {
                          cancelAfterSending(keys, clock, first);
                          // This call takes over the cancelled key. Once it is answered the key is
                          // used up, and the third call gets a new one.
                          const QString retry = keys.begin("tallowin_create_task", notes);
                          keys.ended(retry, true);
                      },
                      "tallowin_create_task", notes, false},
        RetryKeyCase {"AfterTheRetryWasCancelledToo",
                      [](RetryKeys &keys, TestSupport::ManualClock &clock, const QString &first) {
                          cancelAfterSending(keys, clock, first);
                          const QString retry = keys.begin("tallowin_create_task", notes);
                          // The retry runs under the first key, so cancelling it leaves that same
                          // key for a third attempt.
                          keys.cancelledAfterSending(retry);
                          keys.ended(retry, false);
                      },
                      "tallowin_create_task", notes, true},
        RetryKeyCase {"AfterManyOtherCancellations",
                      [](RetryKeys &keys, TestSupport::ManualClock &clock, const QString &first) {
                          cancelAfterSending(keys, clock, first);
                          // Each title is different, so each of these calls has a key of its own.
                          // After RetryKeys::kept of them the first is one more than can be kept,
                          // and the oldest, so it has been dropped.
                          for (int i = 0; i < RetryKeys::kept; ++i) {
                              const QString other = keys.begin("tallowin_create_task",
                                                               {{"title", QString::number(i)}});
                              cancelAfterSending(keys, clock, other);
                          }
                      },
                      "tallowin_create_task", notes, false},
        RetryKeyCase {"ACallStoppedBeforeItLeft",
                      [](RetryKeys &keys, TestSupport::ManualClock &, const QString &first) {
                          // Ends without cancelledAfterSending: the request did not leave, so the
                          // workspace cannot have acted on it and there is no earlier result for a
                          // retry to find.
                          keys.ended(first, false);
                      },
                      "tallowin_create_task", notes, false}),
    [](const testing::TestParamInfo<RetryKeyCase> &info) { return std::string(info.param.name); });

// The server's error words reach the agent as one plain line of a bounded length.
TEST_F(McpRuntime, AToolErrorTextIsCutAndHoldsNoControls)
{
    // Mixes terminal colour codes, a right-to-left override and a line break into the message and
    // adds 200 KiB of filler, so cutting and cleaning are tested in one text.
    const QString hostile = QStringLiteral("Overloaded \x1b[31mred\x1b[0m \u202Egnp.exe\n")
        + QString(200 * 1024, QLatin1Char('z'));
    // The code holds control characters too. The cleaned text still has to begin with the status
    // and "busy", so the code is cleaned as well as the message.
    const QByteArray body
        = QJsonDocument(
              QJsonObject {
                  {"error", QJsonObject {{"code", "busy\x1b]0;title\x07"}, {"message", hostile}}}})
              .toJson(QJsonDocument::Compact);
    cloud->faults().add(
        Fault::reply(503, body).on("GET", "/api/workspaces/" + workspace + "/agents"));
    start(environment());
    const std::optional<QJsonObject> result = runtime.callTool("tallowin_list_agents", {});
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->value("isError").toBool());
    const QString text = McpSession::resultData(*result).toString();
    EXPECT_TRUE(text.startsWith("HTTP 503 busy")) << text.left(200).toStdString();
    EXPECT_TRUE(text.contains("Overloaded")) << text.left(200).toStdString();
    // A loose bound: the message alone has more than 200,000 characters, so anything near this
    // limit shows that it was cut.
    EXPECT_LT(text.size(), 1000);
    // The control category covers escape, bell and line breaks. U+202E is a format character to
    // Unicode and not a control, so it needs a check of its own.
    for (const QChar c : text) {
        EXPECT_FALSE(c.category() == QChar::Other_Control) << int(c.unicode());
        EXPECT_NE(c, QChar(0x202E));
    }
}

// An id is one path segment: a dot-only id is refused before anything is sent, so it never
// reaches another resource.
TEST_F(McpRuntime, DotIdsAreRefusedBeforeAnyRequest)
{
    start(environment());
    const qsizetype before = cloud->received().size();
    // In a URL's path ".." means the level above and "." the same level, so such an id could turn
    // the request into one for another resource. Three dots have no such meaning but fall under
    // the same rule.
    for (const char *id : {"..", ".", "..."}) {
        const std::optional<QJsonObject> result
            = runtime.callTool("tallowin_claim_task", {{"taskId", id}});
        ASSERT_TRUE(result) << id;
        EXPECT_TRUE(result->value("isError").toBool()) << id;
        EXPECT_TRUE(McpSession::resultData(*result).toString().contains("nothing was sent")) << id;
    }
    EXPECT_EQ(cloud->received().size(), before);

    QProcessEnvironment env = environment();
    // The workspace's id is a segment of the path as well, so it is held to the same rule. The
    // error names the variable, because here the configuration is wrong and not the call.
    env.insert("TALLOWIN_WORKSPACE_ID", "..");
    McpSession dotWorkspace;
    ASSERT_TRUE(dotWorkspace.start(
        TestSupport::buildTreePath(QStringLiteral(TALLOWIN_MCP_RUNTIME_PROGRAM)), {}, env));
    const std::optional<QJsonObject> claimed
        = dotWorkspace.callTool("tallowin_claim_task", {{"taskId", "task_1"}});
    ASSERT_TRUE(claimed);
    EXPECT_TRUE(claimed->value("isError").toBool());
    EXPECT_TRUE(McpSession::resultData(*claimed).toString().startsWith("TALLOWIN_WORKSPACE_ID"));
    EXPECT_EQ(cloud->received().size(), before);
}

// Each call has a deadline of its own over the whole reply: a server that keeps a call alive one
// byte at a time is cut off when it passes, on the injected clock.
TEST_F(McpRuntime, ACallThatDripsEndsAtItsDeadline)
{
    cloud->faults().add(Fault::drip(std::chrono::milliseconds(50))
                            .on("GET", "/api/workspaces/" + workspace + "/agents"));
    // The calls, the tools and the server run in the test's own process here, because the clock of
    // a child process could not be moved by hand.
    TestSupport::ManualClock clock;
    CloudCalls calls(RuntimeSettings::fromEnvironment(environment()), clock);
    WorkspaceTools tools(calls);
    QList<QJsonObject> written;
    // The lines the server writes are collected in `written` instead of going to a pipe, and the
    // last callback has nothing to do here.
    McpServer server(
        tools, clock,
        [&](const QByteArray &line) { written.append(QJsonDocument::fromJson(line).object()); },
        [] {});
    server.receive(
        R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"tallowin_list_agents"}})");
    ASSERT_TRUE(waitUntil([&] {
        return cloud->countReceived("GET", "/api/workspaces/" + workspace + "/agents") == 1;
    }));
    // The manual clock stands still while these 120 ms pass, so no deadline can come. The bytes
    // that arrive must not be taken for an answer either, and the call stays open.
    TestSupport::processEventsFor(std::chrono::milliseconds(120)); // a few bytes come
    EXPECT_TRUE(written.isEmpty());
    EXPECT_TRUE(server.isBusy());
    // Moves past the whole deadline in one step. The server has not stopped dripping, so a limit
    // that began again with each byte would not end the call here.
    clock.advance(CloudCalls::callDeadline);
    ASSERT_TRUE(waitUntil([&] { return !written.isEmpty(); }));
    const QJsonObject result = written.first().value("result").toObject();
    EXPECT_TRUE(result.value("isError").toBool());
    EXPECT_TRUE(McpSession::resultData(result).toString().contains("within 30 s"))
        << McpSession::resultData(result).toString().toStdString();
    // The call has to be over and not only answered: a request left dripping would keep the server
    // busy.
    EXPECT_FALSE(server.isBusy());
}

} // namespace mcp_runtime_test

// The in-app coordinator instructions, the scope file, the live-agents ledger and the host's
// diagnosis findings.
#include "coordination/delivery/agent_scope_file.h"
#include "coordination/delivery/in_app_coordinator_text.h"
#include "coordination/interrupted_work_store.h"
#include "coordination/live_agent_ledger.h"
#include "coordination/pipeline/host_diagnosis_findings.h"
#include "foundation/app_paths.h"
#include "hostile_numbers.h"
#include "realtime/local_host_presence.h"
#include "tallowin_kit/coordination_contract.h"
#include "test_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace delivery_guard_texts_test {

namespace Contract = TallowinKit::CoordinationContract;

namespace {

// A file that cannot be opened reads as empty bytes, so a missing file shows up in the tests as a
// plain mismatch with the expected JSON.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const QString roomLine = QStringLiteral(
    " Cards you file here land on this room's board, which is what the human watches.");
const QString noRoomLine = QStringLiteral(
    " This discussion has no board: for any actionable request, create a room for the work "
    "(create_room), then file its tasks onto that room's board — create_task with the room_id "
    "that create_room returned — rather than filing tasks here, where they land on no board.");

} // namespace

TEST(InAppCoordinatorTextTest, ToolFormListsTheToolsOnePerLine)
{
    // The three flags choose, in order: the tool form or the directive form, the opening for a
    // discussion with or without a board, and whether outside experts are offered.
    const QString text = inAppCoordinatorText(true, true, false);
    EXPECT_TRUE(text.startsWith(
        roomLine
        + " To act, put a TOOL CALL on its own line as `CALL: tool_name` — or with arguments, "
          "`CALL: tool_name {\"arg\": \"value\"}`. The tools:\nCALL: list_agents — the team's live "
          "presence, models + roles;\nCALL: list_tasks — the task board and each task's "
          "status;\n"));
    EXPECT_TRUE(text.contains("CALL: record_decision {\"title\": \"…\", \"rationale\": \"…\"} — "
                              "log a binding decision.\nHOW TO COORDINATE: check who's online"));
    EXPECT_TRUE(text.contains(" an agent holds at most 3 roles. " + Contract::cardGranularityRule
                              + " " + Contract::evidenceRule + " File the WHOLE plan"));
    EXPECT_TRUE(text.endsWith(" Put a short plain-text status line alongside your calls — each "
                              "result is posted for you."));
    EXPECT_FALSE(text.contains("consult_expert"));
    // The count pins the layout as a whole: a tool line added, dropped or run together with its
    // neighbour changes the fourteen line breaks even if the phrases checked above still match.
    EXPECT_EQ(text.count(u'\n'), 14);

    // The opening changes to the one without a board, and consult_expert appears between the line
    // ending in "never retire;" and search_memory, so its place in the list is checked along with
    // its words.
    const QString experts = inAppCoordinatorText(true, false, true);
    EXPECT_TRUE(experts.startsWith(noRoomLine + " To act"));
    EXPECT_TRUE(experts.contains(
        "never retire;\nCALL: consult_expert {\"expert\": \"Vega\", \"question\": \"…\"} — ask an "
        "outside expert ONE self-contained question; they answer once and leave, so include the "
        "context they need and don't @mention them afterward. Prefer an agent already online "
        "(assign_role) when someone present can cover it; consult only for expertise nobody here "
        "has.\nCALL: search_memory"));
}

TEST(InAppCoordinatorTextTest, DirectiveFormTeachesTheKeywords)
{
    const QString text = inAppCoordinatorText(false, false, true);
    EXPECT_TRUE(text.startsWith(
        noRoomLine
        + " ACTIONS — put a directive on its own line in your reply and the system executes it: "
          "`WAKE: all` or `START: Name1, Name2` — bring agents online; `SHUTDOWN: all` or `STOP: "
          "Name` — take agents offline;"));
    EXPECT_TRUE(text.contains(" or plan it yourself; " + Contract::cardGranularityRule + " "
                              + Contract::evidenceRule
                              + " Emit the `TASK:` lines for the WHOLE plan up front"));
    EXPECT_TRUE(text.contains(
        " EXAMPLE — if the human says “wake everyone up”, your ENTIRE reply is:\nOn it — bringing "
        "the team online.\nWAKE: all\nThe `WAKE: all` line is what actually starts them;"));
    // The directive form writes the expert and the question as plain text split by a bar, unlike
    // the JSON argument of the tool form.
    EXPECT_TRUE(text.contains(
        "does not make it reply. To bring in an outside expert for ONE question, emit `CALL: "
        "consult_expert Vega | your full question` — they answer once"));
    EXPECT_TRUE(text.endsWith(
        " You can also read/persist with a `CALL:` line: `CALL: list_agents`, `CALL: list_tasks`, "
        "`CALL: search_memory {\"query\": \"…\"}`, `CALL: save_memory {\"title\": \"…\", "
        "\"content\": \"…\"}`, `CALL: record_decision {\"title\": \"…\"}`. Track the board, keep "
        "shared memory current, and ensure the team includes a Planner ('planning'), a User "
        "Experience Designer ('ux-design') and a User Perspective Advocate ('user-advocate') — "
        "on DIFFERENT agents; an agent holds at most 3 roles."));
    EXPECT_FALSE(inAppCoordinatorText(false, true, false).contains("consult_expert"));
}

TEST(ScopeFileTest, WritesOneCompactObject)
{
    const QString folder = TestSupport::testHome() + QStringLiteral("/agent");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + u'/' + agentScopeFileName;
    // The three writes go to one path, each replacing the last. The second object is shorter than
    // the first, 13 characters against 17, so a write that did not truncate would leave a tail and
    // fail the exact comparison.
    EXPECT_TRUE(writeScopeFile(QStringLiteral("wp_1"), path));
    EXPECT_EQ(contents(path), R"({"roomId":"wp_1"})");
    EXPECT_TRUE(writeScopeFile(QString(), path));
    EXPECT_EQ(contents(path), R"({"roomId":""})");
    EXPECT_TRUE(writeScopeFile(QStringLiteral("a\"b"), path));
    EXPECT_EQ(contents(path), R"({"roomId":"a\"b"})");

    // Failure is reported by the return value, for an empty path and for a folder that does not
    // exist. The last check shows that the missing folder is not created on the way.
    EXPECT_FALSE(writeScopeFile(QStringLiteral("wp_1"), QString()));
    EXPECT_FALSE(writeScopeFile(QStringLiteral("wp_1"), folder + "/missing/" + agentScopeFileName));
    EXPECT_FALSE(QFileInfo::exists(folder + "/missing"));
}

TEST(LiveAgentLedgerTest, WritesSortedOwnerOnlyAndDeletesWhenEmpty)
{
    const QDateTime at(QDate(2025, 1, 31), QTime(9, 5, 0, 250), Qt::UTC);
    LiveAgentLedger::save(QStringLiteral("ws/1"), {"codex", "claude", "ollama"}, at);
    const QString path = LiveAgentLedger::filePath(QStringLiteral("ws/1"));
    // The slash in the id is stored as %2F; left as it is, it would name a folder ws with a file
    // 1.json inside.
    EXPECT_TRUE(path.endsWith(QStringLiteral("/live-agents/ws%2F1.json")));
    EXPECT_EQ(contents(path),
              R"({"agentIds":["claude","codex","ollama"],"schemaVersion":1,)"
              R"("updatedAt":"2025-01-31T09:05:00Z"})");
    // Qt reports the rights of the owner and of the current user separately, and here they are the
    // same account, so both pairs are expected. The comparison is exact: a read bit for group or
    // others would fail it.
    EXPECT_EQ(QFileInfo(path).permissions(),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                  | QFileDevice::WriteUser);
    LiveAgentLedger::save(QStringLiteral("ws/1"), {}, at);
    EXPECT_FALSE(QFileInfo::exists(path));
}

// Ids that differ only in "/" and "_" (or in what percent-encoding would hide) keep files of
// their own, and each file name reads back as its id.
TEST(LiveAgentLedgerTest, EveryWorkspaceIdHasAFileOfItsOwn)
{
    // The ids cover different collisions: a/b with a_b if the slash became an underscore, a/b with
    // a%2Fb if the percent sign were not encoded too, a%2Fb with a%2fb if the case of the hex
    // digits were folded. Unencoded, the id .. could be taken for the parent folder, and the last
    // id is not ASCII.
    const QStringList ids {"a/b", "a_b", "a%2Fb", "a%2fb", "..", "A/b", "\u00e9t\u00e9"};
    QSet<QString> ledgers;
    QSet<QString> snapshots;
    for (const QString &id : ids) {
        const QString name = QFileInfo(LiveAgentLedger::filePath(id)).fileName();
        ledgers.insert(name);
        snapshots.insert(InterruptedWorkStore::filePath(id));
        // completeBaseName drops just the last suffix, so dots that belong to the id survive;
        // baseName would cut at the first dot.
        EXPECT_EQ(AppPaths::idFromFileStem(QFileInfo(name).completeBaseName()), id);
        EXPECT_FALSE(name.contains(QLatin1Char('/')));
    }
    EXPECT_EQ(ledgers.size(), ids.size());
    EXPECT_EQ(snapshots.size(), ids.size());
    EXPECT_FALSE(AppPaths::idFromFileStem(QStringLiteral("a%2fb"))); // no id is named so
}

TEST(LiveAgentLedgerTest, AnIdThatIsNotTextIsSkippedAlone)
{
    // The 7 and the null are dropped one by one while the ids around them keep their file order.
    // The time "x" is no date, and the list is still read.
    EXPECT_EQ(LiveAgentLedger::agentIds(
                  R"({"schemaVersion":1,"agentIds":["codex",7,null,"claude"],"updatedAt":"x"})"),
              (QStringList {"codex", "claude"}));
}

TEST(LiveAgentLedgerTest, APresenceSyncWritesTheLedgerOnlyWhenTheLiveSetChanges)
{
    const QDateTime at(QDate(2025, 1, 31), QTime(9, 5), Qt::UTC);
    const QString path = LiveAgentLedger::filePath(QStringLiteral("ws"));
    LocalHostPresence presence;
    // This set is carried from call to call and is what a new sync is compared with, not the file
    // on disk.
    QSet<QString> written;
    LiveAgentLedger::recordPresenceSync(presence, written, "ws", {"codex", "Claude-MCP"}, "host_1",
                                        at);
    EXPECT_EQ(presence.liveIDs, (QSet<QString> {"claude", "codex"}));
    EXPECT_EQ(presence.localHostId, QStringLiteral("host_1"));
    EXPECT_TRUE(presence.hasSynced);
    EXPECT_EQ(contents(path),
              R"({"agentIds":["claude","codex"],"schemaVersion":1,)"
              R"("updatedAt":"2025-01-31T09:05:00Z"})");

    // Deleting the file makes a rewrite visible. The next sync comes half a minute later and names
    // claude in the short form that Claude-MCP was reduced to, so it is the same set and the file
    // stays away.
    ASSERT_TRUE(QFile::remove(path));
    LiveAgentLedger::recordPresenceSync(presence, written, "ws", {"claude", "codex"}, "host_1",
                                        at.addSecs(30));
    EXPECT_FALSE(QFileInfo::exists(path)); // the same set: not written again

    LiveAgentLedger::recordPresenceSync(presence, written, "ws", {"codex"}, "host_1", at);
    EXPECT_TRUE(QFileInfo::exists(path));
    LiveAgentLedger::recordPresenceSync(presence, written, "ws", {}, "host_1", at);
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(presence.liveIDs.isEmpty());
}

TEST(LiveAgentLedgerTest, TheBootstrapTurnsALeftOverLedgerIntoInterruptedWork)
{
    const QDateTime at(QDate(2025, 1, 31), QTime(9, 5), Qt::UTC);
    LiveAgentLedger::save("ws_1", {"codex", "claude"}, at);
    // Consuming moves the list: the ledger file is gone afterwards, and its agents are found in
    // the interrupted-work snapshot of the same workspace.
    LiveAgentLedger::consumeIntoInterruptedWork("ws_1", at.addSecs(60));
    EXPECT_FALSE(QFileInfo::exists(LiveAgentLedger::filePath("ws_1")));
    const std::optional<InterruptedWorkStore::Snapshot> saved = InterruptedWorkStore::load("ws_1");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->agentIds, (QStringList {"claude", "codex"}));

    const QString other = LiveAgentLedger::filePath("ws_2");
    QFile file(other);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // save writes schema version 1, so the version 2 file is written by hand. Its agents are not
    // turned into interrupted work, but the file is deleted all the same and cannot come up again.
    file.write(R"({"schemaVersion":2,"agentIds":["codex"],"updatedAt":"2025-01-31T09:05:00Z"})");
    file.close();
    LiveAgentLedger::consumeIntoInterruptedWork("ws_2", at);
    EXPECT_FALSE(QFileInfo::exists(other));
    EXPECT_FALSE(InterruptedWorkStore::load("ws_2"));
}

// The codes are compared in order, so a case fixes which finding comes first as well as which ones
// there are. The name becomes part of the test's name, where googletest wants letters, digits or
// underscores and no duplicates.
struct FindingsCase
{
    const char *name;
    // The underscore keeps the name clear of Qt's signals macro.
    HostAgentSignals signals_;
    QStringList codes;
};

class HostFindingsTest : public testing::TestWithParam<FindingsCase>
{
};

TEST_P(HostFindingsTest, Codes)
{
    QStringList codes;
    for (const DiagnosticFinding &finding : GetParam().signals_.findings())
        codes << finding.code;
    EXPECT_EQ(codes, GetParam().codes);
}

// Fills the signals by position, so the order here must follow the struct's fields. The flags
// after the reading lead, in turn, to the codes stale_workspace, credential_unreachable,
// working_no_progress and lost_sight in the cases below.
HostAgentSignals signalsOf(std::optional<TerminalStallReading> reading, bool stale = false,
                           bool credential = false, bool workStale = false, bool unobserved = false)
{
    return {"kit", "Kit", std::move(reading), stale, credential, workStale, unobserved};
}

const TerminalStallReading printed {TerminalStallReading::Kind::PrintedWithoutPublishing, {}};
const TerminalStallReading idle {TerminalStallReading::Kind::IdleAtPrompt, {}};
// The stall diagnosis's own words for the two walls that have a code of their own.
const QString usageLimit
    = QStringLiteral("its coding tool's own usage limit (Cursor's plan, not Tallowin's)");
const QString tooOld = QStringLiteral(
    "a coding tool too old for this model (update the tool, or choose another model)");

// The cases also pin precedence. A wall comes ahead of stale_workspace, while lost_sight comes
// after the workspace and credential findings. In LostSightWins the reading is the printed one,
// yet printed_not_published is missing, so an unobserved agent is not judged by its terminal.
// WorkingFine and NoProgress share a reading and differ in one flag, which alone turns working
// into a finding.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostFindingsTest,
    testing::Values(
        FindingsCase {"Nothing", signalsOf(std::nullopt), {}},
        FindingsCase {"WorkingFine", signalsOf(TerminalStallReading::working("x")), {}},
        FindingsCase {"Unreadable", signalsOf(TerminalStallReading {}), {}},
        FindingsCase {"LostSightWins",
                      signalsOf(printed, true, true, false, true),
                      {"stale_workspace", "credential_unreachable", "lost_sight"}},
        FindingsCase {"UsageWallThenStale",
                      signalsOf(TerminalStallReading::awaitingInput(usageLimit), true),
                      {"tool_usage_limit", "stale_workspace"}},
        FindingsCase {
            "TooOld", signalsOf(TerminalStallReading::awaitingInput(tooOld)), {"tool_too_old"}},
        FindingsCase {"OtherWall",
                      signalsOf(TerminalStallReading::awaitingInput("an update prompt")),
                      {"terminal_wall"}},
        FindingsCase {"NoProgress",
                      signalsOf(TerminalStallReading::working("x"), false, false, true),
                      {"working_no_progress"}},
        FindingsCase {"Printed", signalsOf(printed), {"printed_not_published"}},
        FindingsCase {"Idle", signalsOf(idle), {"idle_at_prompt"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DiagnosticFindingTest, HeadlineAndPayload)
{
    const QList<DiagnosticFinding> wall
        = signalsOf(TerminalStallReading::awaitingInput(usageLimit)).findings();
    ASSERT_EQ(wall.size(), 1);
    EXPECT_EQ(wall.first().detail, usageLimit);
    EXPECT_EQ(wall.first().subject, QStringLiteral("Kit"));
    EXPECT_EQ(wall.first().headline(),
              "Kit " + *Contract::findingText("tool_usage_limit") + " (" + usageLimit + ").");

    // Without a display name the finding has no subject: the headline falls back to "An agent",
    // and the payload leaves the subject out but keeps the agent id.
    HostAgentSignals unnamed = signalsOf(idle);
    unnamed.displayName.clear();
    const DiagnosticFinding idleFinding = unnamed.findings().value(0);
    EXPECT_EQ(idleFinding.subject, std::nullopt);
    EXPECT_EQ(idleFinding.headline(), "An agent " + *Contract::findingText("idle_at_prompt") + ".");
    EXPECT_EQ(idleFinding.payload(),
              (QJsonObject {{"code", "idle_at_prompt"}, {"agent_id", "kit"}}));

    // The headline for this code is a general one that names neither agent nor card. The last
    // field holds an empty string rather than no value, and the payload leaves it out just the
    // same.
    const DiagnosticFinding unknown {"odd", std::nullopt, std::nullopt, std::nullopt, QString()};
    EXPECT_EQ(unknown.headline(), "Something needs a look.");
    EXPECT_EQ(unknown.payload(), (QJsonObject {{"code", "odd"}}));
    EXPECT_EQ(DiagnosticFinding({"x", std::nullopt, QString("t"), std::nullopt, std::nullopt})
                  .headline()
                  .left(7),
              "A card ");

    EXPECT_FALSE(DiagnosticFinding::anyFault({unknown}));
    EXPECT_EQ(DiagnosticFinding::anyFault({unknown, idleFinding}),
              Contract::isActionableFinding("idle_at_prompt"));
}

class LedgerVersions : public testing::TestWithParam<TestSupport::HostileNumber>
{
};

// A schema version no integer holds is no version of ours: the ledger is not read.
TEST_P(LedgerVersions, ANumberNoIntegerHoldsIsRefused)
{
    // The number is pasted in as JSON text, so it goes through the parser as a file's would. The
    // rest of the ledger is readable, even with the time "x", which leaves the version as the
    // reason for the refusal.
    EXPECT_FALSE(LiveAgentLedger::agentIds(R"({"schemaVersion":)" + GetParam().json
                                           + R"(,"agentIds":["codex"],"updatedAt":"x"})"));
}

INSTANTIATE_TEST_SUITE_P(Hostile, LedgerVersions, testing::ValuesIn(TestSupport::hostileNumbers()),
                         TestSupport::hostileNumberName);

} // namespace delivery_guard_texts_test

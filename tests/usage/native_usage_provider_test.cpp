// The provider over real log files in the test home, written as today's CLIs write them: each
// agent's lifetime and task tokens, context and model, the Codex windows, and the cache's work:
// an unchanged poll reads nothing, a grown file alone is read again, a deleted one drops out,
// and a newer rollout is found in the chosen folder at once and elsewhere after a minute.
#include "manual_clock.h"
#include "task_runner.h"
#include "test_environment.h"
#include "usage/native_usage_provider.h"
#include "usage_log_fixtures.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace native_usage_provider_test {

namespace {

using namespace std::chrono_literals;
using namespace UsageLogFixtures;
using TestSupport::runTask;
using Readings = QHash<QString, AgentUsageReading>;

// Writes Claude and Codex logs into the test home, polls the provider and compares both the
// readings and the cache's counters. The fixture lays out one known set of files, and each test
// changes a file, the clock or the list of agents and polls again. Which log is newest depends on
// modification times, so these are set by hand relative to one start time. The provider and its
// cache live as long as the fixture, which lets a second poll show what was reused.
const QString claim = "mcp__tallowin__tallowin_claim_task";
const QString complete = "mcp__tallowin__tallowin_complete_task";
const QDateTime start(QDate(2026, 3, 1), QTime(15, 0), Qt::UTC);

// Takes the four counts over in order: input, output, cache read, cache creation.
TokenUsage tokens(const ClaudeCounts &c)
{
    return {c.input, c.output, c.cacheRead, c.cacheCreate};
}

class UsageLogs : public testing::Test
{
protected:
    QString home = TestSupport::testHome();
    QString claude = home + "/.claude/projects";
    QString codex = home + "/.codex/sessions";
    // Claude's logs sit in a folder named after the encoded working directory, whereas the Codex
    // ones are filed by date and name their directory inside the file.
    QString alpha = claude + "/" + encodedProjectDir("/work/alpha");
    QString beta = claude + "/" + encodedProjectDir("/work/beta");
    QString day = codex + "/2026/03/01";
    QString rollout = day + "/rollout-2026-03-01T09-00-00-0199a2b3.jsonl";
    TestSupport::ManualClock clock {start};
    // A fixed locale and zone keep reset texts such as "4:00 PM" the same on every computer.
    const ResetTextFormat utc {QLocale::c(), QTimeZone::utc()};
    // Declared after the folders, the clock and the format because it is built from them; members
    // are initialised in the order they are declared.
    NativeUsageProvider provider {{claude, codex}, clock, utc};

    // The counts all differ, so a reply left out or counted twice changes the sums. Alpha's four
    // add up to 14 input, 630 output, 52000 cache read and 2700 cache creation.
    const ClaudeCounts claimed {3, 120, 15000, 1200};
    const ClaudeCounts worked {4, 300, 16000, 800};
    const ClaudeCounts split {5, 150, 17000, 600};
    const ClaudeCounts helper {2, 60, 4000, 100};
    const ClaudeCounts other {9, 90, 9000, 900};

    void SetUp() override
    {
        // Alpha: an older session that claimed and finished T1, the newest one whose last reply
        // came in three lines and ended in a failed request, and a subagent's log.
        writeLog(alpha + "/2f1c8a44.jsonl",
                 {claudeUser("Take T1"),
                  claudeAssistant("msg_1", toolUse(claim, {{"taskId", "T1"}}), claimed),
                  claudeToolResult(),
                  claudeAssistant("msg_2", toolUse(complete, {{"taskId", "T1"}}, "toolu_02"),
                                  worked, "claude-sonnet-4-5-20250929", "req_2")});
        // The three msg_3 lines share one message and request id and repeat the input counts while
        // the output grows from 10 to 80 to 150. They are one reply, worth its last line's counts.
        writeLog(alpha + "/7d9e0b12.jsonl",
                 {claudeUser("Next"),
                  claudeAssistant("msg_3", thinking("Look first"), {5, 10, 17000, 600},
                                  "claude-opus-4-1", "req_3"),
                  claudeAssistant("msg_3", text("Reading the card"), {5, 80, 17000, 600},
                                  "claude-opus-4-1", "req_3"),
                  claudeAssistant("msg_3", toolUse(claim, {{"taskId", "T2"}}), split,
                                  "claude-opus-4-1", "req_3"),
                  claudeToolResult(), claudeApiError()});
        writeLog(alpha + "/7d9e0b12/subagents/agent-a1b2c3.jsonl",
                 {claudeAssistant("msg_s", text("Searched"), helper, "claude-haiku-4-5", "req_s")});
        // The subagent's log is made the newest of the three, one minute old against ten. Reading
        // the context from the newest file without telling subagents apart would therefore give
        // the wrong figure.
        setModified(alpha + "/2f1c8a44.jsonl", start.addSecs(-7200));
        setModified(alpha + "/7d9e0b12.jsonl", start.addSecs(-600));
        setModified(alpha + "/7d9e0b12/subagents/agent-a1b2c3.jsonl", start.addSecs(-60));
        writeLog(beta + "/9a8b7c6d.jsonl",
                 {claudeAssistant("msg_b", text("Hi"), other, "claude-haiku-4-5", "req_b")});
        // Codex: yesterday's rollout, today's, and a hidden folder beside them.
        writeLog(codex + "/2026/02/28/rollout-2026-02-28T09-00-00-0199a2b0.jsonl",
                 {codexSessionMeta("2026-02-28T09:00:00.000Z", "/work/alpha"),
                  codexTurnContext("gpt-5"),
                  codexTokenCount("2026-02-28T09:30:00.000Z", codexUsage(100, 0, 10, 0),
                                  codexUsage(100, 0, 10, 0), 272000, QJsonValue(), QJsonValue())});
        setModified(codex + "/2026/02/28/rollout-2026-02-28T09-00-00-0199a2b0.jsonl",
                    start.addDays(-1));
        writeRollout(rollout, 12, "2026-03-01T14:00:00.000Z");
        setModified(rollout, start.addSecs(-300));
        // Newest both by name and by time, so a walk that entered hidden folders would meet it
        // first.
        writeLog(codex + "/.staging/rollout-2026-03-02T00-00-00-ffff.jsonl",
                 {codexTurnContext("gpt-9")});
        setModified(codex + "/.staging/rollout-2026-03-02T00-00-00-ffff.jsonl", start);
    }

    // The five-hour percentage is what the tests vary: it tells which rollout a poll has picked.
    void writeRollout(const QString &path, double fiveHour, const QString &at,
                      const QString &cwd = "/work/alpha")
    {
        writeLog(path,
                 {codexSessionMeta("2026-03-01T09:00:00.000Z", cwd),
                  codexTurnContext("gpt-5-codex"), codexAgentMessage("On it"),
                  codexTokenCount(at, codexUsage(12000, 8000, 900, 600),
                                  codexUsage(6000, 4000, 300, 100), 272000,
                                  codexWindow(fiveHour, 300, std::nullopt, 7200),
                                  codexWindow(40, 10080, start.toSecsSinceEpoch() + 86400))});
    }

    QList<UsageSourceRef> sources() const
    {
        return {UsageSourceRef::forAgent("ada", "claude", "/work/alpha"),
                UsageSourceRef::forAgent("bea", "claude", "/work/beta"),
                UsageSourceRef::forAgent("cody", "codex", "/work/alpha"),
                UsageSourceRef::forAgent("cy", "cursor", "/work/alpha")};
    }

    QHash<QString, AgentUsageReading> poll(QList<UsageSourceRef> read = {})
    {
        // An empty list stands for the usual four agents, so this helper cannot poll for nobody.
        return runTask(provider.readings(read.isEmpty() ? sources() : read)).value_or(Readings {});
    }
    UsageLogCache::Stats stats()
    {
        return runTask(provider.stats()).value_or(UsageLogCache::Stats {});
    }
};

TEST_F(UsageLogs, OnePollReadsEveryAgentsTokensContextModelAndWindows)
{
    const QHash<QString, AgentUsageReading> readings = poll();
    EXPECT_EQ(readings.keys().size(), 3) << "Cursor writes no log the meter reads";

    const AgentUsageReading ada = readings.value("ada");
    // The split reply counts once, the failed request nothing, the subagent for its tokens.
    EXPECT_EQ(ada.lifetime, tokens(claimed) + tokens(worked) + tokens(split) + tokens(helper));
    // The reply that claims a task and the one that completes it both count towards it. T2 is
    // still open and holds its claiming reply, and the subagent's tokens go to no task.
    EXPECT_EQ(ada.taskTokens,
              (QHash<QString, TokenUsage> {{"T1", tokens(claimed) + tokens(worked)},
                                           {"T2", tokens(split)}}));
    // The live context is the newest session's last reply, never the subagent's.
    EXPECT_EQ(ada.context, (ContextFill {17605, 1000000}));
    EXPECT_EQ(ada.model, QString("claude-opus-4-1"));
    EXPECT_TRUE(ada.planWindows.isEmpty());

    const AgentUsageReading bea = readings.value("bea");
    EXPECT_EQ(bea.lifetime, tokens(other));
    EXPECT_EQ(bea.context, (ContextFill {9909, 200000})) << "a haiku model's window";

    const AgentUsageReading cody = readings.value("cody");
    EXPECT_EQ(cody.lifetime, (TokenUsage {4000, 900, 8000, 0}));
    EXPECT_EQ(cody.context, (ContextFill {6000, 272000}));
    EXPECT_EQ(cody.model, QString("gpt-5-codex"));
    // The first window resets 7200 seconds after the 14:00 event, at 16:00, an hour from the
    // clock's 15:00. The second resets a day after the start, on Monday at 15:00.
    EXPECT_EQ(cody.planWindows,
              (QList<PlanWindow> {{"5-hour", 12, "4:00 PM", "1h 0m"},
                                  {"Weekly", 40, "Mon 3:00 PM", "1d 0h"}}));

    const UsageLogCache::Stats after = stats();
    // Three files of alpha, one of beta and one rollout make five. Yesterday's rollout is not
    // among them, since just the chosen one is read in full.
    EXPECT_EQ(after.reads, 5);
    EXPECT_EQ(after.parses, 5);
    EXPECT_EQ(after.treeWalks, 1);
}

TEST_F(UsageLogs, AnUnchangedSecondPollReadsNothing)
{
    const auto first = poll();
    const UsageLogCache::Stats before = stats();
    // The readings must be equal as well: the counters alone would not notice a cache that answers
    // with less.
    EXPECT_EQ(poll(), first);
    const UsageLogCache::Stats after = stats();
    EXPECT_EQ(after.reads, before.reads);
    EXPECT_EQ(after.parses, before.parses);
    EXPECT_EQ(after.bytesRead, before.bytesRead);
    EXPECT_EQ(after.treeWalks, before.treeWalks) << "the chosen rollout's folder is listed alone";
}

TEST_F(UsageLogs, AGrownFileIsReadAgainAlone)
{
    poll();
    const UsageLogCache::Stats before = stats();
    const ClaudeCounts more {1, 50, 18000, 10};
    appendLog(alpha + "/2f1c8a44.jsonl",
              {claudeAssistant("msg_4", text("One more"), more, "claude-opus-4-1", "req_4")});
    // The file stays older than the session of ten minutes ago, but its time and size differ from
    // those the cache saw.
    setModified(alpha + "/2f1c8a44.jsonl", start.addSecs(-3600));
    const AgentUsageReading ada = poll().value("ada");
    const UsageLogCache::Stats after = stats();
    EXPECT_EQ(after.reads, before.reads + 1);
    EXPECT_EQ(after.parses, before.parses + 1);
    // The growth equals the file's whole size, not the appended part: a changed log is read again
    // from its beginning.
    EXPECT_EQ(after.bytesRead - before.bytesRead, QFileInfo(alpha + "/2f1c8a44.jsonl").size());
    EXPECT_EQ(ada.lifetime,
              tokens(claimed) + tokens(worked) + tokens(split) + tokens(helper) + tokens(more));
}

TEST_F(UsageLogs, ADeletedFileDropsOut)
{
    poll();
    ASSERT_TRUE(QFile::remove(alpha + "/2f1c8a44.jsonl"));
    const AgentUsageReading ada = poll().value("ada");
    // Totals are summed anew from the files still there, so the claimed and worked replies go, and
    // T1 with them.
    EXPECT_EQ(ada.lifetime, tokens(split) + tokens(helper));
    EXPECT_EQ(ada.taskTokens, (QHash<QString, TokenUsage> {{"T2", tokens(split)}}));
    ASSERT_TRUE(QDir(beta).removeRecursively());
    EXPECT_FALSE(poll().contains("bea")) << "a folder that lists nothing gives no reading";
}

TEST_F(UsageLogs, AnUnreadableFileAddsNothingAndTheOthersStillCount)
{
    // A link whose file is gone: listed with unreadable metadata, and never read.
    ASSERT_TRUE(QFile::link(alpha + "/gone.jsonl", alpha + "/0000dead.jsonl"));
    const AgentUsageReading ada = poll().value("ada");
    EXPECT_EQ(ada.lifetime, tokens(claimed) + tokens(worked) + tokens(split) + tokens(helper));
    EXPECT_EQ(ada.context, (ContextFill {17605, 1000000}));
}

TEST_F(UsageLogs, TheContextComesFromTheNewestSessionOnly)
{
    writeLog(alpha + "/0a0b0c0d.jsonl", {claudeUser("Just opened")});
    setModified(alpha + "/0a0b0c0d.jsonl", start);
    const AgentUsageReading ada = poll().value("ada");
    // The newest session has no reply yet, so there is no context to show. Falling back to the
    // 17605 of the session before it would describe a conversation that is over.
    EXPECT_EQ(ada.context, std::nullopt);
    EXPECT_EQ(ada.model, std::nullopt);
}

TEST_F(UsageLogs, ANewerRolloutIsFoundInTheChosenFolderAtOnceAndElsewhereAfterAMinute)
{
    poll();
    const QString sameFolder = day + "/rollout-2026-03-01T14-30-00-0199a2b4.jsonl";
    writeRollout(sameFolder, 55, "2026-03-01T14:30:00.000Z");
    // Newer than the current rollout, which is five minutes old, so it wins as soon as its folder
    // is listed.
    setModified(sameFolder, start.addSecs(-60));
    clock.advance(10s);
    EXPECT_EQ(poll().value("cody").planWindows.first().usedPercent, 55);
    EXPECT_EQ(stats().treeWalks, 1) << "picked without a walk";

    const QString nextDay = codex + "/2026/03/02/rollout-2026-03-02T00-00-00-0199a2b5.jsonl";
    writeRollout(nextDay, 69, "2026-03-01T14:59:00.000Z");
    setModified(nextDay, start.addSecs(-30));
    // Fifty seconds have now passed since the walk, ten short of the minute. The next step of ten
    // reaches exactly sixty, and that is already enough for a new walk.
    clock.advance(40s);
    EXPECT_EQ(poll().value("cody").planWindows.first().usedPercent, 55)
        << "another folder waits for the next walk";
    EXPECT_EQ(stats().treeWalks, 1);
    clock.advance(10s);
    EXPECT_EQ(poll().value("cody").planWindows.first().usedPercent, 69);
    EXPECT_EQ(stats().treeWalks, 2);
}

TEST_F(UsageLogs, AWallClockSetBackWalksAgain)
{
    poll();
    // The age of the last walk would be minus one hour. Without a check for that, no walk would
    // come until the clock had caught up.
    clock.setWallClock(start.addSecs(-3600));
    poll();
    EXPECT_EQ(stats().treeWalks, 2) << "a walk that seems to lie in the future is not fresh";
}

TEST_F(UsageLogs, AVanishedRolloutWalksAtOnce)
{
    poll();
    // The clock does not move here, so the second walk comes from the missing file and not from
    // the minute running out.
    ASSERT_TRUE(QFile::remove(rollout));
    const AgentUsageReading cody = poll().value("cody");
    EXPECT_EQ(cody.model, QString("gpt-5")) << "yesterday's rollout is the newest left";
    EXPECT_EQ(cody.lifetime, (TokenUsage {100, 10, 0, 0}));
    EXPECT_EQ(stats().treeWalks, 2);
}

TEST_F(UsageLogs, AgentsSharingASourceCostOneReading)
{
    const QList<UsageSourceRef> shared {UsageSourceRef::forAgent("ada", "claude", "/work/alpha"),
                                        UsageSourceRef::forAgent("abe", "claude", "/work/alpha"),
                                        UsageSourceRef::forAgent("cody", "codex", "/work/alpha"),
                                        UsageSourceRef::forAgent("cole", "codex", "/work/alpha/")};
    const auto readings = poll(shared);
    EXPECT_EQ(readings.value("ada"), readings.value("abe"));
    EXPECT_EQ(readings.value("cody"), readings.value("cole"));
    const UsageLogCache::Stats counted = stats();
    EXPECT_EQ(counted.parses, 4) << "alpha's three files and one rollout";
    EXPECT_EQ(counted.treeWalks, 1);
}

// Each Codex agent reads its own session's rollout, the one begun in its working directory: not
// the newest on the computer, which may be another agent's, or an older session's of its own.
TEST_F(UsageLogs, EachCodexAgentReadsItsOwnSession)
{
    const QString betaRollout = day + "/rollout-2026-03-01T13-00-00-0199a2c1.jsonl";
    writeLog(betaRollout,
             {codexSessionMeta("2026-03-01T13:00:00.000Z", "/work/beta"), codexTurnContext("gpt-5"),
              codexTokenCount("2026-03-01T13:30:00.000Z", codexUsage(74, 0, 1, 0),
                              codexUsage(201000, 0, 1, 0), 272000,
                              codexWindow(74, 300, std::nullopt, 600), QJsonValue())});
    // Four minutes newer than alpha's rollout, so choosing by time alone would hand it to cody.
    setModified(betaRollout, start.addSecs(-60));
    const QList<UsageSourceRef> codexAgents {
        UsageSourceRef::forAgent("cody", "codex", "/work/alpha"),
        UsageSourceRef::forAgent("bex", "codex", "/work/beta"),
        UsageSourceRef::forAgent("nell", "codex", "/work/nowhere")};
    QHash<QString, AgentUsageReading> readings = poll(codexAgents);
    EXPECT_EQ(readings.value("cody").planWindows.first().usedPercent, 12) << "not beta's newer one";
    EXPECT_EQ(readings.value("bex").context, (ContextFill {201000, 272000}));
    EXPECT_FALSE(readings.contains("nell")) << "no session begun in its folder: no reading";
    // Yesterday's, today's and beta's rollouts. Three agents ask, but the directory found in a
    // first line is remembered and not read again for each of them.
    EXPECT_EQ(stats().heads, 3) << "each listed rollout's first line, once";

    // Alpha's agent starts a fresh session: it has no fill yet, and inherits none.
    const QString fresh = day + "/rollout-2026-03-01T14-50-00-0199a2c2.jsonl";
    // It has a directory and a model but no token count, so it becomes cody's session while giving
    // nothing to report. The older rollout's 12 percent must not be shown in its place.
    writeLog(fresh,
             {codexSessionMeta("2026-03-01T14:50:00.000Z", "/work/alpha"),
              codexTurnContext("gpt-5-codex")});
    setModified(fresh, start);
    clock.advance(10s);
    readings = poll(codexAgents);
    EXPECT_FALSE(readings.contains("cody")) << "the fresh session has told nothing yet";
    EXPECT_EQ(readings.value("bex").context, (ContextFill {201000, 272000}));
    EXPECT_EQ(stats().heads, 4) << "only the new file's first line";
    EXPECT_EQ(stats().treeWalks, 1) << "found in the chosen folder without a walk";
}

// A rollout whose first line is not written whole yet is read again at the next pass.
TEST_F(UsageLogs, ASessionWhoseFirstLineIsStillBeingWrittenIsAskedAgain)
{
    // With the other rollouts gone, the half-written file is the one candidate and nothing can
    // stand in for it.
    ASSERT_TRUE(QDir(codex).removeRecursively());
    QDir().mkpath(day);
    QFile partial(rollout);
    ASSERT_TRUE(partial.open(QIODevice::WriteOnly));
    // Forty bytes cut the JSON off in the middle, so the working directory cannot be read yet.
    // Remembering that failure would shut the session out for good.
    partial.write(codexSessionMeta("2026-03-01T09:00:00.000Z", "/work/alpha").left(40));
    partial.close();
    const QList<UsageSourceRef> cody {UsageSourceRef::forAgent("cody", "codex", "/work/alpha")};
    EXPECT_TRUE(poll(cody).isEmpty());
    writeRollout(rollout, 33, "2026-03-01T14:00:00.000Z");
    clock.advance(10s);
    EXPECT_EQ(poll(cody).value("cody").planWindows.first().usedPercent, 33);
}

TEST_F(UsageLogs, WithoutAnyRolloutEveryPassWalks)
{
    ASSERT_TRUE(QDir(codex).removeRecursively());
    const QList<UsageSourceRef> codexOnly {
        UsageSourceRef::forAgent("cody", "codex", "/work/alpha")};
    EXPECT_TRUE(poll(codexOnly).isEmpty());
    // The clock has not moved, yet this poll walks too: a walk that found nothing is not held for
    // a minute, so a first rollout is picked up at the next poll.
    EXPECT_TRUE(poll(codexOnly).isEmpty());
    EXPECT_EQ(stats().treeWalks, 2);
}

TEST_F(UsageLogs, ARolloutWithWindowsButNoTotalsReadsZeroTokens)
{
    // Built from a log line turned back into an object, with null where the totals would be and a
    // single window under the limits.
    QJsonObject noTotals
        = QJsonDocument::fromJson(
              codexLine("2026-03-01T14:00:00.000Z", "event_msg",
                        {{"type", "token_count"},
                         {"info", QJsonValue()},
                         {"rate_limits",
                          QJsonObject {{"primary", codexWindow(3, 300, std::nullopt, 600)}}}}))
              .object();
    const QByteArray begun = codexSessionMeta("2026-03-01T09:00:00.000Z", "/work/alpha");
    writeLog(rollout, {begun, line(noTotals)});
    setModified(rollout, start);
    const AgentUsageReading cody = poll().value("cody");
    // The window alone is enough for a reading, with the tokens at zero instead of the whole
    // reading being dropped.
    EXPECT_EQ(cody.lifetime, TokenUsage {});
    EXPECT_EQ(cody.planWindows.size(), 1);
    writeLog(rollout, {begun, codexTurnContext("gpt-5-codex")});
    // The time moves on by five seconds so that the rewritten file is seen as changed and the
    // remembered reading is not used again.
    setModified(rollout, start.addSecs(5));
    EXPECT_FALSE(poll().contains("cody")) << "no totals and no windows: no reading";
}

} // namespace

} // namespace native_usage_provider_test

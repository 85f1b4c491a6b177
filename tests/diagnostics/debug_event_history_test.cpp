/*
 * Checks how stored events are selected for a replay and for the log, and how transcripts and
 * lifecycle records are turned into events. The selection tests build two lists, main and output,
 * whose numbers interleave, so a result in the right order proves that the lists were merged by
 * number. Most results are compared through seqs(), which reduces events to their numbers. The
 * conversion tests check that numbering begins at 0 with the first entry.
 */
#include "diagnostics/debug_mirror/debug_event_history.h"

#include <gtest/gtest.h>

#include <functional>

namespace debug_event_history_test {

using namespace DebugEventHistory;

// Time and text both follow from the number, so a later number also means a later time: event 5 is
// five seconds past the base and reads "e5".
DebugEvent event(quint64 seq, DebugEventKind kind = DebugEventKind::Event,
                 std::optional<QString> agent = std::nullopt)
{
    return DebugEvent {.seq = seq,
                       .at = QDateTime::fromSecsSinceEpoch(1'700'000'000 + qint64(seq), Qt::UTC),
                       .kind = kind,
                       .agentId = std::move(agent),
                       .text = QStringLiteral("e%1").arg(seq)};
}

QList<quint64> seqs(const QList<DebugEvent> &events)
{
    QList<quint64> out;
    for (const DebugEvent &e : events)
        out.append(e.seq);
    return out;
}

// Main events at odd numbers 1..(2n-1), output events at even numbers 2..2m.
struct Rings
{
    QList<DebugEvent> main;
    QList<DebugEvent> pty;
};

// The two agents share a prefix, "claude" and "claude-mcp", so that a filter matching only the
// beginning of a name would be noticed.
Rings interleaved(int mainCount, int ptyCount)
{
    Rings rings;
    for (int i = 0; i < mainCount; ++i)
        rings.main.append(
            event(quint64(2 * i + 1), DebugEventKind::Input, QStringLiteral("claude")));
    for (int i = 0; i < ptyCount; ++i)
        rings.pty.append(
            event(quint64(2 * i + 2), DebugEventKind::Pty, QStringLiteral("claude-mcp")));
    return rings;
}

TEST(DebugEventHistory, AReplayKeepsTheNewestThousandMainAndTwoHundredOutputEventsInOrder)
{
    // Main runs over the odd numbers 1 to 3999 and output over the even ones 2 to 1000. The newest
    // thousand main events begin at 2001 and the newest 200 output events at 1000 - 2 * 199 = 602.
    const Rings rings = interleaved(2000, 500);
    const QList<DebugEvent> all = replay(rings.main, rings.pty, std::nullopt);
    ASSERT_EQ(all.size(), 1200);
    qsizetype main = 0;
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (i > 0)
            EXPECT_LT(all.at(i - 1).seq, all.at(i).seq);
        main += all.at(i).kind == DebugEventKind::Input ? 1 : 0;
    }
    EXPECT_EQ(main, 1000);
    EXPECT_EQ(all.first().seq, 602u) << "the oldest kept: the 200th newest output event";
    EXPECT_EQ(all.last().seq, 3999u);

    EXPECT_TRUE(replay(rings.main, rings.pty, 3999).isEmpty()) << "nothing after the newest";
    // The cursor itself is excluded, so the list starts at 3981. Output ends at 1000 and adds
    // nothing.
    const QList<DebugEvent> tail = replay(rings.main, rings.pty, 3979);
    EXPECT_EQ(seqs(tail),
              (QList<quint64> {3981, 3983, 3985, 3987, 3989, 3991, 3993, 3995, 3997, 3999}))
        << "only the ten main events newer than the cursor; no older ones";
}

TEST(DebugEventHistory, TheLogFiltersByKindAndExactAgentAndKeepsTheNewest)
{
    const Rings rings = interleaved(5, 3); // main 1,3,5,7,9 (claude); output 2,4,6 (claude-mcp)
    QList<DebugEvent> main = rings.main;
    main.append(event(11, DebugEventKind::Marker)); // no agent
    struct Case
    {
        const char *name;
        std::optional<QString> kind;
        std::optional<QString> agent;
        int limit;
        QList<quint64> expected;
    };
    // The last case shows that filters run before the limit. The newest two of the whole list are
    // 9 and 11, and 11 is a marker; limiting first would leave only 9, not 7 and 9. An unknown
    // kind is ignored, whereas an unknown agent matches nothing.
    const Case cases[] = {
        {"everything, merged by number",
         std::nullopt,
         std::nullopt,
         200,
         {1, 2, 3, 4, 5, 6, 7, 9, 11}},
        {"the newest three", std::nullopt, std::nullopt, 3, {7, 9, 11}},
        {"limit 0", std::nullopt, std::nullopt, 0, {}},
        {"a negative limit", std::nullopt, std::nullopt, -4, {}},
        {"kind pty", QStringLiteral("pty"), std::nullopt, 200, {2, 4, 6}},
        {"kind in upper case filters nothing",
         QStringLiteral("PTY"),
         std::nullopt,
         200,
         {1, 2, 3, 4, 5, 6, 7, 9, 11}},
        {"an unknown kind filters nothing", QStringLiteral("chatter"), std::nullopt, 2, {9, 11}},
        {"agent compared exactly", std::nullopt, QStringLiteral("claude-mcp"), 200, {2, 4, 6}},
        {"agent without canonicalising", std::nullopt, QStringLiteral("Claude"), 200, {}},
        {"kind and agent", QStringLiteral("input"), QStringLiteral("claude"), 2, {7, 9}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(seqs(mirrorLog(main, rings.pty, c.kind, c.agent, c.limit)), c.expected) << c.name;
}

TEST(DebugEventHistory, ModelTurnsBecomeReplyEventsNumberedFromTheOldestAndCut)
{
    // Exactly at the limit of 8192 characters, so it must come through whole, while the 9000
    // characters below are cut.
    const QString exact(8192, QLatin1Char('a'));
    const QString longer(9000, QLatin1Char('b'));
    const QDateTime at = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    QList<CoordinatorInteractionLog::Entry> entries {
        {.at = at,
         .agentId = "claude",
         .transport = "api",
         .rawOutput = "raw one",
         .finalText = exact},
        {.at = at.addSecs(5),
         .agentId = "gpt",
         .transport = "embedded",
         .rawOutput = longer,
         .finalText = longer},
    };
    const QList<DebugEvent> events = fromTranscript(entries);
    ASSERT_EQ(events.size(), 2);
    // Comparing the whole object also rules out extra keys.
    EXPECT_EQ(events.at(0).toJson(),
              (QJsonObject {{"seq", 0},
                            {"at", "2023-11-14T22:13:20Z"},
                            {"kind", "response"},
                            {"agentId", "claude"},
                            {"transport", "api"},
                            {"direction", "out"},
                            {"text", exact},
                            {"detail", "raw: raw one"}}));
    const QString cut = QString(8192, QLatin1Char('b')) + QStringLiteral("…[truncated]");
    EXPECT_EQ(events.at(1).seq, 1u);
    EXPECT_EQ(events.at(1).text, cut);
    // The raw output is cut before its prefix is added, so the prefix does not use up part of the
    // 8192 characters.
    EXPECT_EQ(events.at(1).detail, QStringLiteral("raw: ") + cut);
}

TEST(DebugEventHistory, LifecycleRecordsAreNumberedByPosition)
{
    QList<DispatchLifecycleRecord> records;
    // Both records share one dispatch and one time, so only their position in the list can tell
    // them apart.
    for (const DispatchPhase phase : {DispatchPhase::Queued, DispatchPhase::Responded})
        records.append({.dispatchId = "evt_1",
                        .phase = phase,
                        .agentId = "claude",
                        .at = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC)});
    const QList<DebugEvent> events = fromLifecycleRecords(records);
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(seqs(events), (QList<quint64> {0, 1}));
    EXPECT_EQ(events.at(0).kind, DebugEventKind::Lifecycle);
    EXPECT_EQ(events.at(0).text, QStringLiteral("queued"));
    EXPECT_EQ(events.at(1).text, QStringLiteral("responded"));
    EXPECT_EQ(events.at(1).dispatchId, QStringLiteral("evt_1"));
}

} // namespace debug_event_history_test

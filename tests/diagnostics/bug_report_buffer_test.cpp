// The evidence buffer on a manual clock: the repeat window, its resets, the bounds, the output
// merge and the cuts.
#include "coordination/delivery/dispatch_lifecycle.h"
#include "diagnostics/bug_reports/bug_report_buffer.h"
#include "manual_clock.h"
#include "tallowin_kit/wire_records.h"

#include <gtest/gtest.h>

namespace bug_report_buffer_test {

using namespace std::chrono_literals;
using TallowinKit::CoordinationEvent;
using TallowinKit::JSONValue;

// The fixture's clock starts here and claimAt counts from here, so expected times can be written
// as offsets without reading the real time.
const QDateTime start(QDate(2026, 3, 5), QTime(12, 0), Qt::UTC);

// Two calls that differ only in seconds make claims that count as repeats of each other. The id is
// new on each call, so a dropped claim also shows that the id plays no part in the comparison.
BugClaim claimAt(qint64 seconds, QString detail = "timedOut", QString summary = "late",
                 std::optional<QString> scope = std::nullopt)
{
    return BugClaim {QUuid::createUuid(),
                     start.addSecs(seconds),
                     BugClaimKind::DispatchAnomaly,
                     QString("ana"),
                     summary,
                     detail,
                     scope};
}

// A payload of nullopt stands for an event that carries none, which the buffer must still keep,
// with empty text.
CoordinationEvent event(QString id, std::optional<JSONValue> payload)
{
    CoordinationEvent made;
    made.id = std::move(id);
    made.type = "agent.message";
    made.source = "claude";
    made.payload = std::move(payload);
    return made;
}

class Buffer : public testing::Test
{
protected:
    // Declared before the buffer because members are built in this order and the buffer is
    // constructed with the clock.
    TestSupport::ManualClock clock {start};
    BugReportBuffer buffer {clock, [] {}};
};

struct RepeatCase
{
    const char *name;
    qint64 secondAt; // seconds after the first
    QString secondDetail;
    std::optional<QString> secondScope;
    // Also the expected number of claimStored calls, since a dropped claim must not trigger the
    // hook.
    qsizetype stored;
};

class RepeatWindow
    : public Buffer
    , public testing::WithParamInterface<RepeatCase>
{
};

TEST_P(RepeatWindow, DropsARepeatWithinSixtySecondsOfTheStoredOne)
{
    int flushes = 0;
    // Set before the first claim so that the count covers both calls.
    buffer.claimStored = [&flushes] { ++flushes; };
    buffer.recordClaim(claimAt(0));
    const RepeatCase &c = GetParam();
    // The second claim has a different summary in each case, so a case that stores only one claim
    // proves that the wording is not compared.
    buffer.recordClaim(claimAt(c.secondAt, c.secondDetail, "other words", c.secondScope));
    EXPECT_EQ(buffer.claims().size(), c.stored);
    EXPECT_EQ(flushes, c.stored);
}

// The window is open at its end: 59 seconds is a repeat, 60 is not. A claim dated 300 seconds
// before the stored one is dropped too, so an earlier time does not escape the check. A different
// detail makes a new claim, while a different scope does not.
INSTANTIATE_TEST_SUITE_P(
    Claims, RepeatWindow,
    testing::Values(RepeatCase {"TenSecondsLater", 10, "timedOut", std::nullopt, 1},
                    RepeatCase {"FiftyNine", 59, "timedOut", std::nullopt, 1},
                    RepeatCase {"Sixty", 60, "timedOut", std::nullopt, 2},
                    RepeatCase {"Earlier", -300, "timedOut", std::nullopt, 1},
                    RepeatCase {"OtherScope", 5, "timedOut", QString("card"), 1},
                    RepeatCase {"OtherDetail", 5, "failed", std::nullopt, 2}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Buffer, ADroppedRepeatDoesNotMoveTheWindow)
{
    buffer.recordClaim(claimAt(0));
    buffer.recordClaim(claimAt(59));
    // Measured from the stored claim at 0, 61 seconds is outside the window. Had the dropped claim
    // at 59 restarted it, this one would be only 2 seconds late and be lost. The claim at 70 is
    // then 9 seconds after the one at 61 and is dropped.
    buffer.recordClaim(claimAt(61));
    buffer.recordClaim(claimAt(70));
    ASSERT_EQ(buffer.claims().size(), 2);
    EXPECT_EQ(buffer.claims().at(1).at, start.addSecs(61));
}

TEST_F(Buffer, FiveHundredAndOneFingerprintsForgetEveryRepeat)
{
    for (int i = 0; i < 501; ++i)
        buffer.recordClaim(claimAt(0, QString::number(i)));
    // Detail "0" was stored one second earlier and would normally be a repeat. It is accepted
    // because the 501 different fingerprints before it made the buffer forget them all.
    buffer.recordClaim(claimAt(1, "0"));
    EXPECT_EQ(buffer.claims().size(), 200);
    EXPECT_EQ(buffer.claims().last().detail, QString("0"));
    // 502 claims were stored and the newest 200 are kept: details 302 to 500 make 199, and the
    // second "0" is the last.
    EXPECT_EQ(buffer.claims().first().detail, QString("302"));
}

TEST_F(Buffer, EventsAreKeptOnceAndTheSeenSetEmptiesPastFourThousand)
{
    buffer.recordEvent(event("evt_1", JSONValue::object({{"text", JSONValue::string("hello")}})));
    buffer.recordEvent(event("evt_1", JSONValue::object({{"text", JSONValue::string("again")}})));
    ASSERT_EQ(buffer.events().size(), 1);
    // This reference is read only before the loop below, because adding and evicting events can
    // invalidate it.
    const DebugEvent &first = buffer.events().first();
    EXPECT_EQ(first.seq, 1u);
    EXPECT_EQ(first.kind, DebugEventKind::Event);
    EXPECT_EQ(first.agentId, QString("claude"));
    EXPECT_EQ(first.text, "hello");
    EXPECT_EQ(first.detail, QString("agent.message"));
    EXPECT_EQ(first.dispatchId, QString("evt_1"));
    EXPECT_FALSE(first.transport);
    // These 4000 ids and evt_1 make 4001 different ones, which empties the seen set, so evt_1 is
    // taken a second time below.
    for (int i = 2; i <= 4001; ++i)
        buffer.recordEvent(event(QString("evt_%1").arg(i), std::nullopt));
    buffer.recordEvent(event("evt_1", std::nullopt));
    EXPECT_EQ(buffer.events().size(), 1000);
    EXPECT_EQ(buffer.events().last().dispatchId, QString("evt_1"));
    EXPECT_EQ(buffer.events().last().text, "") << "no text nor message";
}

// Exactly 2048 characters stay whole. At 2049 the first 2048 are kept and the marker is added
// after them, so a cut text is longer than the limit. The first event also shows that "message" is
// used when there is no "text".
TEST_F(Buffer, EventTextIsCutPastTwoThousandFortyEight)
{
    buffer.recordEvent(
        event("a", JSONValue::object({{"message", JSONValue::string(QString(2048, 'x'))}})));
    buffer.recordEvent(
        event("b", JSONValue::object({{"text", JSONValue::string(QString(2049, 'x'))}})));
    EXPECT_EQ(buffer.events().at(0).text, QString(2048, 'x'));
    EXPECT_EQ(buffer.events().at(1).text, QString(2048, 'x') + "…[truncated]");
}

TEST_F(Buffer, InputAndEventsShareOneBoundAndOneSequence)
{
    buffer.recordEvent(event("evt", std::nullopt));
    buffer.recordPTY("ana", "out");
    // One event and 1000 inputs make 1001 entries, so the event is evicted and the first input,
    // the only one with a dispatch id, moves to the front.
    for (int i = 0; i < 1000; ++i)
        buffer.recordInput("ana", QString::number(i),
                           i == 0 ? std::optional<QString>("d1") : std::nullopt);
    EXPECT_EQ(buffer.events().size(), 1000);
    EXPECT_EQ(buffer.events().first().kind, DebugEventKind::Input);
    EXPECT_EQ(buffer.events().first().dispatchId, QString("d1"));
    EXPECT_EQ(buffer.events().first().seq, 3u);
    EXPECT_EQ(buffer.events().first().transport, QString("terminal"));
    EXPECT_EQ(buffer.events().first().direction, QString("in"));
    // Output has its own list and does not use up the bound of 1000, but it draws from the same
    // counter: event 1, output 2, first input 3.
    EXPECT_EQ(buffer.pty().first().seq, 2u);
}

TEST_F(Buffer, LifecycleRecordsBecomeLifecycleEvents)
{
    DispatchLifecycleRecord record;
    record.dispatchId = "dsp";
    record.phase = DispatchPhase::TimedOut;
    record.transport = DispatchTransport::Ollama;
    record.agentId = "ana";
    // Set apart from the clock's time so that the check on the event's time can tell the record's
    // own time from the moment of recording.
    record.at = start.addSecs(-5);
    record.detail = "no echo";
    buffer.recordLifecycle(record);
    const DebugEvent &event = buffer.events().first();
    EXPECT_EQ(event.kind, DebugEventKind::Lifecycle);
    EXPECT_EQ(event.text, "timedOut");
    EXPECT_EQ(event.transport, QString("ollama"));
    EXPECT_EQ(event.at, record.at);
    EXPECT_EQ(event.detail, QString("no echo"));
}

TEST_F(Buffer, OutputChunksMergePerAgentWithinHalfASecond)
{
    buffer.recordPTY("a", "one ");
    clock.advance(200ms);
    buffer.recordPTY("b", "bee ");
    clock.advance(200ms);
    // The chunk from "b" in between does not break the merge: this one comes 400 ms after the last
    // from "a". The merged entry keeps its sequence number but takes the time of the newest chunk.
    buffer.recordPTY("a", "two ");
    clock.advance(200ms);
    buffer.recordPTY("b", "bee2");
    ASSERT_EQ(buffer.pty().size(), 2);
    EXPECT_EQ(buffer.pty().at(0).text, "one two ");
    EXPECT_EQ(buffer.pty().at(0).seq, 1u);
    EXPECT_EQ(buffer.pty().at(0).at, start.addMSecs(400));
    EXPECT_EQ(buffer.pty().at(1).text, "bee bee2");
    // Now 600 ms have passed since the last chunk from "b", so a new entry starts. It gets number
    // 3 because merged chunks use up no numbers.
    clock.advance(600ms);
    buffer.recordPTY("b", "later");
    ASSERT_EQ(buffer.pty().size(), 3);
    EXPECT_EQ(buffer.pty().at(2).seq, 3u);
}

TEST_F(Buffer, AMergedOutputKeepsItsLastCharactersUnmarked)
{
    buffer.recordPTY("a", QString(2000, 'a'));
    clock.advance(100ms);
    buffer.recordPTY("a", QString(100, 'b'));
    ASSERT_EQ(buffer.pty().size(), 1);
    // 2100 characters are cut to the last 2048, so 52 are lost from the front. Unlike event text,
    // output keeps its end and gets no marker.
    EXPECT_EQ(buffer.pty().first().text, QString(1948, 'a') + QString(100, 'b'));
    for (int i = 0; i < 101; ++i) {
        // Each step is longer than the merge window, so each "x" becomes an entry of its own: 102
        // in all, of which 100 are kept.
        clock.advance(600ms);
        buffer.recordPTY("a", "x");
    }
    EXPECT_EQ(buffer.pty().size(), 100);
}

} // namespace bug_report_buffer_test

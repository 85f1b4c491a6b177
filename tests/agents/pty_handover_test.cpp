#include "agents/terminal/pty_handover.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

// The file's own namespace: test programs compile several files as one unit.
namespace pty_handover_test {

using namespace std::chrono_literals;

namespace {

using Clock = PtyHandover::Clock;
constexpr qsizetype batch = PtyHandover::batchBytes;
constexpr std::chrono::microseconds gap = 300us;
constexpr std::chrono::microseconds quiet = PtyHandover::defaultQuietSpell;

// One thing the reader tells the rule, at a time after the start, and what it answers.
struct Step
{
    enum Kind { Read, Empty, Taken, Ended } kind;
    std::chrono::microseconds at {};
    // A read: what the inbox holds with it; the inbox taken: what the reader still holds.
    qsizetype held = 0;
    bool wake = false;
    std::optional<std::chrono::microseconds> left {}; // a found empty: the gap's time left
};

Step read(std::chrono::microseconds at, qsizetype held, bool wake)
{
    return {.kind = Step::Read, .at = at, .held = held, .wake = wake};
}
Step empty(std::chrono::microseconds at, bool wake,
           std::optional<std::chrono::microseconds> left = std::nullopt)
{
    return {.kind = Step::Empty, .at = at, .wake = wake, .left = left};
}
Step taken(std::chrono::microseconds at, qsizetype stillHeld = 0)
{
    return {.kind = Step::Taken, .at = at, .held = stillHeld};
}
Step ended(bool wake)
{
    return {.kind = Step::Ended, .wake = wake};
}

struct HandoverCase
{
    const char *name;
    std::chrono::microseconds wakeGap;
    std::vector<Step> steps;
};

class PtyHandoverTest : public ::testing::TestWithParam<HandoverCase>
{
};

TEST_P(PtyHandoverTest, WakesTheOwnerWhenDue)
{
    const Clock::time_point start {};
    PtyHandover handover(GetParam().wakeGap, quiet, start);
    int index = 0;
    for (const Step &step : GetParam().steps) {
        SCOPED_TRACE(::testing::Message() << "step " << index++);
        switch (step.kind) {
        case Step::Read:
            EXPECT_EQ(handover.read(step.held, start + step.at), step.wake);
            break;
        case Step::Empty: {
            const PtyHandover::Empty found = handover.empty(start + step.at);
            EXPECT_EQ(found.wake, step.wake);
            EXPECT_EQ(found.left, step.left);
            break;
        }
        case Step::Taken:
            handover.taken(start + step.at, step.held);
            break;
        case Step::Ended:
            EXPECT_EQ(handover.ended(), step.wake);
            break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, PtyHandoverTest,
    ::testing::Values(
        HandoverCase {"FirstOutputAfterTheStart", gap, {read(10us, 6, true)}},
        // Reads that follow each other closely wake once a batch is held, then not again
        // until the owner emptied the inbox.
        HandoverCase {"AFloodWakesPerBatch",
                      gap,
                      {read(0us, 10, true), taken(1us), read(5us, 4096, false),
                       read(10us, batch - 1, false), read(15us, batch, true),
                       read(20us, 2 * batch, false), taken(25us), read(30us, 100, false)}},
        // What waits short of a batch goes once the terminal is empty and the gap is up,
        // counted from the first of it.
        HandoverCase {"ATailWaitsForTheGap",
                      gap,
                      {read(0us, 10, true), taken(1us), read(10us, 100, false),
                       read(20us, 200, false), empty(30us, false, gap - 20us),
                       empty(309us, false, 1us), empty(310us, true), empty(400us, false)}},
        HandoverCase {"NothingWaitsForTheGapWhenTheInboxWasTaken",
                      gap,
                      {read(0us, 10, true), taken(1us), empty(2us, false)}},
        // Bytes the reader read while the owner was woken, and still holds when the owner has
        // emptied the inbox, wait for the gap from then.
        HandoverCase {"WhatTheReaderHoldsWhenTheInboxIsTakenWaitsForTheGap",
                      gap,
                      {read(0us, 10, true), read(5us, 4096, false), taken(20us, 4096),
                       empty(30us, false, gap - 10us), empty(320us, true), empty(330us, false)}},
        HandoverCase {
            "AReadAfterAQuietSpell",
            gap,
            {read(0us, 10, true), taken(1us), empty(10us, false), read(10us + quiet, 1, true)}},
        HandoverCase {
            "AReadJustShortOfAQuietSpell",
            gap,
            {read(0us, 10, true), taken(1us), empty(10us, false), read(9us + quiet, 1, false)}},
        // The spell runs from when the terminal was first found empty, not from a later look.
        HandoverCase {"TheSpellCountsFromTheFirstEmptyLook",
                      gap,
                      {read(0us, 10, true), taken(1us), empty(10us, false), empty(500us, false),
                       read(10us + quiet, 1, true)}},
        // Bytes that wait for a long gap go with the next read after a quiet spell.
        HandoverCase {"AQuietSpellCutsALongGapShort",
                      10min,
                      {read(0us, 10, true), taken(1us), read(5us, 10, false),
                       empty(6us, false, 10min - 1us), read(6us + quiet, 20, true)}},
        // A read resets the spell: the next one right after it waits, however long the owner
        // took to empty the inbox.
        HandoverCase {"AWokenOwnerIsNotWokenAgainBeforeItTookAll",
                      gap,
                      {read(0us, 10, true), empty(5us, false), read(5us + 2 * quiet, 20, false),
                       taken(5us + 3 * quiet), read(6us + 3 * quiet, 5, false)}},
        HandoverCase {
            "TheEndWakesOnce",
            gap,
            {read(0us, 10, true), taken(1us), read(5us, 10, false), ended(true), ended(false)}},
        HandoverCase {"TheEndAfterAWakeAddsNone", gap, {read(0us, 10, true), ended(false)}}),
    [](const auto &info) { return std::string(info.param.name); });

// When the reader's buffer goes to the inbox before the next read: once a read could no longer
// get what the terminal gives at once, so no read is cut short by the buffer's end.
struct BufferCase
{
    const char *name;
    qsizetype space;
    bool handedOver;
};

class PtyReaderBufferTest : public ::testing::TestWithParam<BufferCase>
{
};

TEST_P(PtyReaderBufferTest, IsHandedOverBeforeAReadItCouldCutShort)
{
    EXPECT_EQ(PtyHandover::handsOverAt(GetParam().space), GetParam().handedOver);
}

INSTANTIATE_TEST_SUITE_P(Table, PtyReaderBufferTest,
                         ::testing::Values(BufferCase {"AFreshBuffer", 64 * 1024, false},
                                           BufferCase {"RoomForTwoLineBuffers", 8 * 1024, false},
                                           BufferCase {"LessThanTwoLineBuffers", 8 * 1024 - 1,
                                                       true},
                                           BufferCase {"LessThanOneLineBuffer", 1000, true},
                                           BufferCase {"Full", 0, true}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace

} // namespace pty_handover_test

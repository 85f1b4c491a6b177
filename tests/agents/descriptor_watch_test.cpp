/*
 * Checks, on real pipes and one regular file, when a DescriptorWatch calls back for a readable
 * descriptor. A test registers a reader, writes to the pipe and turns the event loop; the callback
 * keeps coming until the data is drained, or the registration is disabled or dropped. Watches
 * given a clock and an interval can also hold calls back until a common beat, as long as the
 * registration's gate agrees. Callbacks run only while the event loop turns, so every check
 * follows turns() or waitUntil().
 */
#include "agents/terminal/descriptor_watch.h"

#include "manual_clock.h"
#include "task_runner.h"

#include <QCoreApplication>
#include <QTemporaryFile>
#include <QTimer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <memory>
#include <optional>

// The file's own namespace: test programs compile several files as one unit.
namespace descriptor_watch_test {

using TestSupport::waitUntil;
using namespace std::chrono_literals;

namespace {

// A pipe whose reading end is watched; both ends close with it.
struct Pipe
{
    // -1 marks an end that is not open, which both closing paths test for.
    std::array<int, 2> ends {-1, -1};

    // Non-blocking, because drain() reads until nothing is left and would otherwise hang on an
    // empty pipe.
    Pipe() { EXPECT_EQ(pipe2(ends.data(), O_NONBLOCK | O_CLOEXEC), 0); }
    ~Pipe()
    {
        closeWriter();
        if (ends[0] >= 0)
            close(ends[0]);
    }
    int reader() const { return ends[0]; }
    void put(const char *text) const { EXPECT_GT(write(ends[1], text, strlen(text)), 0); }
    // May be called early to cause a hang-up. Storing -1 keeps the destructor from closing the
    // same number again, which might by then belong to another descriptor.
    void closeWriter()
    {
        if (ends[1] >= 0)
            close(std::exchange(ends[1], -1));
    }
    void drain() const
    {
        char buffer[64];
        // Ends on -1 when the pipe is empty, and on 0 once the writer is closed.
        while (read(ends[0], buffer, sizeof buffer) > 0) { }
    }
};

// Turns of the event loop with nothing to wait for: what is ready is dispatched in them.
void turns(int count = 5)
{
    for (int i = 0; i < count; ++i)
        QCoreApplication::processEvents();
}

} // namespace

TEST(DescriptorWatchTest, CallsWhileThereIsSomethingToReadAndStopsWhenDropped)
{
    DescriptorWatch watch;
    Pipe pipe;
    int calls = 0;
    // Declared after the pipe and the watch, so on leaving the test it is dropped before the
    // descriptor is closed.
    auto registration = watch.watch(pipe.reader(), [&] { ++calls; });
    turns();
    EXPECT_EQ(calls, 0);

    pipe.put("a");
    ASSERT_TRUE(waitUntil([&] { return calls >= 1; }));
    // Left unread, it is reported again on the next turn, as a socket notifier does.
    ASSERT_TRUE(waitUntil([&] { return calls >= 3; }));

    pipe.drain();
    turns();
    // Taken after a few turns, so that a call already under way is counted before the number is
    // expected to stand still.
    const int drained = calls;
    turns();
    EXPECT_EQ(calls, drained);

    // The data is written before the registration goes, so the descriptor is ready at that moment
    // and only the drop can prevent a call.
    pipe.put("b");
    registration.reset();
    turns();
    EXPECT_EQ(calls, drained);
    EXPECT_EQ(watch.watched(), 0u);
}

TEST(DescriptorWatchTest, ADisabledDescriptorIsNotReportedEvenWhenItHungUp)
{
    DescriptorWatch watch;
    Pipe pipe;
    int calls = 0;
    auto registration = watch.watch(pipe.reader(), [&] { ++calls; });
    registration.setEnabled(false);
    // A closed writer is a hang-up, which epoll reports whatever it was asked for.
    pipe.closeWriter();
    turns();
    EXPECT_EQ(calls, 0);

    // The hang-up still stands, so enabling is enough to get the call; nothing new has to be
    // written.
    registration.setEnabled(true);
    EXPECT_TRUE(waitUntil([&] { return calls >= 1; }));
}

// Both pipes are ready in the same turn, and either may be served first. The callbacks mirror each
// other so that the test holds for both orders.
TEST(DescriptorWatchTest, ACallMayDropItsOwnRegistrationOrAnotherReadyInTheSameTurn)
{
    DescriptorWatch watch;
    Pipe first;
    Pipe second;
    int firstCalls = 0;
    int secondCalls = 0;
    // Optional and declared ahead of the callbacks, so that a callback can destroy its own
    // registration while it is running.
    std::optional<DescriptorWatch::Registration> one;
    std::optional<DescriptorWatch::Registration> two;
    // Whichever is called first drops both; the other is not called after.
    one = watch.watch(first.reader(), [&] {
        ++firstCalls;
        one.reset();
        two.reset();
    });
    two = watch.watch(second.reader(), [&] {
        ++secondCalls;
        two.reset();
        one.reset();
    });
    first.put("x");
    second.put("y");
    ASSERT_TRUE(waitUntil([&] { return firstCalls + secondCalls >= 1; }));
    turns();
    // A total of 1 shows that the second descriptor was skipped even though it had been found
    // ready together with the first.
    EXPECT_EQ(firstCalls + secondCalls, 1);
    EXPECT_EQ(watch.watched(), 0u);
}

TEST(DescriptorWatchTest, ADescriptorEpollRefusesIsWatchedOnItsOwn)
{
    // A regular file cannot join an epoll set; it is always readable.
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    file.write("text");
    // Pushes the text out of Qt's buffer into the file itself.
    file.flush();
    DescriptorWatch watch;
    int calls = 0;
    auto registration = watch.watch(static_cast<int>(file.handle()), [&] { ++calls; });
    // Nothing reads the file, so a second call shows that it goes on being reported, like an
    // undrained pipe.
    EXPECT_TRUE(waitUntil([&] { return calls >= 2; }));

    registration.setEnabled(false);
    turns();
    const int disabled = calls;
    turns();
    EXPECT_EQ(calls, disabled);
    registration.reset();
    EXPECT_EQ(watch.watched(), 0u);
}

// The inner scope destroys the watch first. Enabling, disabling and dropping the leftover
// registration must then work without reaching into it.
TEST(DescriptorWatchTest, ARegistrationMayOutliveItsWatch)
{
    Pipe pipe;
    DescriptorWatch::Registration registration;
    {
        DescriptorWatch watch;
        registration = watch.watch(pipe.reader(), [] {});
        EXPECT_TRUE(registration.isActive());
    }
    registration.setEnabled(false);
    registration.reset();
    EXPECT_FALSE(registration.isActive());
}

// Two ready descriptors are held for the 250 ms beat and then served in the same turn, so that the
// program wakes once for both.
TEST(DescriptorWatchTest, PacedDescriptorsWaitForTheBeatAndAllGoInOneTurn)
{
    TestSupport::ManualClock clock;
    DescriptorWatch watch(clock, 250ms);
    Pipe first;
    Pipe second;
    int firstCalls = 0;
    int secondCalls = 0;
    // -1 means that the timer has not fired yet, which tells it apart from a count of 0.
    int secondCallsAfterTheTurn = -1;
    auto one = watch.watch(
        first.reader(),
        [&] {
            ++firstCalls;
            first.drain();
            // Runs once this turn is over.
            QTimer::singleShot(0, [&] { secondCallsAfterTheTurn = secondCalls; });
        },
        [] { return true; });
    auto two = watch.watch(
        second.reader(),
        [&] {
            ++secondCalls;
            second.drain();
        },
        [] { return true; });
    first.put("a");
    second.put("b");
    // Lets the watch see both descriptors ready and begin its wait before the clock moves.
    turns();
    clock.advance(200ms);
    turns();
    EXPECT_EQ(firstCalls + secondCalls, 0);

    // 200 and 50 ms together reach the beat. Nothing was called at 200.
    clock.advance(50ms);
    ASSERT_TRUE(waitUntil([&] { return secondCallsAfterTheTurn >= 0; }));
    EXPECT_EQ(firstCalls, 1);
    // The timer set in the first callback fires after that turn, so finding 1 here means that the
    // second pipe was served in the same turn.
    EXPECT_EQ(secondCallsAfterTheTurn, 1);
    EXPECT_EQ(watch.pacedCalls(), 2);
}

// Pacing needs both a clock and a gate that says yes. The loop removes one at a time: the first
// watch has a clock but a closed gate, the second an open gate but no clock.
TEST(DescriptorWatchTest, AGateThatSaysNoOrAWatchWithoutASleeperReadsAtOnce)
{
    TestSupport::ManualClock clock;
    DescriptorWatch paced(clock);
    DescriptorWatch unpaced;
    for (DescriptorWatch *watch : {&paced, &unpaced}) {
        Pipe pipe;
        int calls = 0;
        bool gate = watch == &unpaced;
        auto registration = watch->watch(
            pipe.reader(),
            [&] {
                ++calls;
                pipe.drain();
            },
            [&] { return gate; });
        if (watch == &paced)
            gate = false;
        pipe.put("x");
        // Waiting for exactly one call works because the callback drains the pipe, so it is not
        // reported again.
        EXPECT_TRUE(waitUntil([&] { return calls == 1; }));
        EXPECT_EQ(watch->pacedCalls(), 0);
    }
}

// Starts four paced waits and ends each differently: 0 is resumed, 1 is dropped, 2 is disabled and
// 3 is left to reach the beat.
TEST(DescriptorWatchTest, ResumingEndsTheWaitAndADroppedOrDisabledOneIsNotCalledAtTheBeat)
{
    TestSupport::ManualClock clock;
    DescriptorWatch watch(clock, 250ms);
    std::array<Pipe, 4> pipes;
    std::array<int, 4> calls {};
    std::array<bool, 4> paced {true, true, true, true};
    std::array<std::optional<DescriptorWatch::Registration>, 4> registrations;
    for (std::size_t i = 0; i < pipes.size(); ++i) {
        // The index is captured by value, since the callbacks run after the loop variable is gone.
        registrations[i] = watch.watch(
            pipes[i].reader(),
            [&, i] {
                ++calls[i];
                pipes[i].drain();
            },
            [&, i] { return paced[i]; });
        pipes[i].put("x");
    }
    turns();
    EXPECT_EQ(calls, (std::array<int, 4> {0, 0, 0, 0}));

    // Its gate now says no, as a pane's does once something was written to it.
    paced[0] = false;
    registrations[0]->resume();
    ASSERT_TRUE(waitUntil([&] { return calls[0] == 1; }));
    registrations[1].reset();
    registrations[2]->setEnabled(false);
    clock.advance(250ms);
    ASSERT_TRUE(waitUntil([&] { return calls[3] == 1; }));
    turns();
    EXPECT_EQ(calls, (std::array<int, 4> {1, 0, 0, 1}));
    // Only pipe 3 went out on the beat; the resumed call does not count as paced.
    EXPECT_EQ(watch.pacedCalls(), 1);

    // Enabled again after the beat it missed, it waits for the next one.
    registrations[2]->setEnabled(true);
    turns();
    EXPECT_EQ(calls[2], 0);
    // Its byte was not read while it was disabled, so the next beat delivers it without another
    // write.
    clock.advance(250ms);
    EXPECT_TRUE(waitUntil([&] { return calls[2] == 1; }));
}

} // namespace descriptor_watch_test

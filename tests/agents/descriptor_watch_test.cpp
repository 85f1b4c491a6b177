#include "agents/terminal/descriptor_watch.h"

#include "task_runner.h"

#include <QCoreApplication>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <memory>
#include <optional>

// The file's own namespace: test programs compile several files as one unit.
namespace descriptor_watch_test {

using TestSupport::waitUntil;

namespace {

// A pipe whose reading end is watched; both ends close with it.
struct Pipe
{
    std::array<int, 2> ends {-1, -1};

    Pipe() { EXPECT_EQ(pipe2(ends.data(), O_NONBLOCK | O_CLOEXEC), 0); }
    ~Pipe()
    {
        closeWriter();
        if (ends[0] >= 0)
            close(ends[0]);
    }
    int reader() const { return ends[0]; }
    void put(const char *text) const { EXPECT_GT(write(ends[1], text, strlen(text)), 0); }
    void closeWriter()
    {
        if (ends[1] >= 0)
            close(std::exchange(ends[1], -1));
    }
    void drain() const
    {
        char buffer[64];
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
    auto registration = watch.watch(pipe.reader(), [&] { ++calls; });
    turns();
    EXPECT_EQ(calls, 0);

    pipe.put("a");
    ASSERT_TRUE(waitUntil([&] { return calls >= 1; }));
    // Left unread, it is reported again on the next turn, as a socket notifier does.
    ASSERT_TRUE(waitUntil([&] { return calls >= 3; }));

    pipe.drain();
    turns();
    const int drained = calls;
    turns();
    EXPECT_EQ(calls, drained);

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

    registration.setEnabled(true);
    EXPECT_TRUE(waitUntil([&] { return calls >= 1; }));
}

TEST(DescriptorWatchTest, ACallMayDropItsOwnRegistrationOrAnotherReadyInTheSameTurn)
{
    DescriptorWatch watch;
    Pipe first;
    Pipe second;
    int firstCalls = 0;
    int secondCalls = 0;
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
    EXPECT_EQ(firstCalls + secondCalls, 1);
    EXPECT_EQ(watch.watched(), 0u);
}

TEST(DescriptorWatchTest, ADescriptorEpollRefusesIsWatchedOnItsOwn)
{
    // A regular file cannot join an epoll set; it is always readable.
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    file.write("text");
    file.flush();
    DescriptorWatch watch;
    int calls = 0;
    auto registration = watch.watch(static_cast<int>(file.handle()), [&] { ++calls; });
    EXPECT_TRUE(waitUntil([&] { return calls >= 2; }));

    registration.setEnabled(false);
    turns();
    const int disabled = calls;
    turns();
    EXPECT_EQ(calls, disabled);
    registration.reset();
    EXPECT_EQ(watch.watched(), 0u);
}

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

} // namespace descriptor_watch_test

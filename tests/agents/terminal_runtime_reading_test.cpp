#include "agents/terminal/terminal_runtime.h"
#include "agents/terminal/terminal_session.h"

#include "manual_clock.h"
#include "task_runner.h"

#include <QProcessEnvironment>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace terminal_runtime_reading_test {

using namespace std::chrono_literals;

namespace {

struct ReadingPane
{
    TestSupport::ManualClock clock;
    TerminalRuntime runtime {"pane_r",
                             TerminalProfile::Claude,
                             std::nullopt,
                             {},
                             TerminalRuntimeServices::quiet(clock, clock)};
};

// A burst of output is read once when it starts and once after it ends, on the pane's clock.
TEST(RuntimeReadingTest, QuestionInsideABurstRaisesAttentionOnceTheIntervalPassed)
{
    ReadingPane pane;
    pane.runtime.receiveOutput("building\r\n");
    pane.runtime.receiveOutput("Proceed? (y/n) ");
    pane.runtime.receiveOutput("\r\n");
    EXPECT_FALSE(pane.runtime.needsAttention());
    pane.clock.advance(TerminalRuntime::outputReadingInterval - 1ms);
    EXPECT_FALSE(pane.runtime.needsAttention());
    pane.clock.advance(1ms);
    EXPECT_TRUE(pane.runtime.needsAttention());
}

TEST(RuntimeReadingTest, OutputAfterAQuietIntervalIsReadAtOnce)
{
    ReadingPane pane;
    pane.runtime.receiveOutput("building\r\n");
    pane.clock.advance(TerminalRuntime::outputReadingInterval);
    pane.runtime.receiveOutput("Proceed? (y/n) ");
    EXPECT_TRUE(pane.runtime.needsAttention());
}

TEST(RuntimeReadingTest, TheTailIsUpToDateBeforeItIsRead)
{
    ReadingPane pane;
    pane.runtime.receiveOutput("first ");
    pane.runtime.receiveOutput("second");
    EXPECT_EQ(pane.runtime.outputTail(), QStringLiteral("first second"));
    const QString flood(3 * TerminalRuntime::tailLimit, QLatin1Char('x'));
    pane.runtime.receiveOutput(flood.toUtf8());
    pane.runtime.receiveOutput("end");
    EXPECT_EQ(pane.runtime.outputTail().size(), TerminalRuntime::tailLimit);
    EXPECT_TRUE(pane.runtime.outputTail().endsWith(QStringLiteral("xxend")));
}

// A Claude pane over a real pseudo-terminal whose child is a raw `cat`: what the test writes
// comes back as the CLI's output, drawn at the size of a hidden agent pane.
struct EchoPane
{
    TestSupport::ManualClock clock;
    TerminalRuntime runtime {"pane_e",
                             TerminalProfile::Claude,
                             std::nullopt,
                             {},
                             TerminalRuntimeServices::quiet(clock, clock)};
    DescriptorWatch watch;
    TerminalSession session {QSize(97, 28), watch};

    EchoPane()
    {
        PtyLaunch launch;
        launch.program = QStringLiteral("/bin/sh");
        launch.arguments = {QStringLiteral("-c"),
                            QStringLiteral("stty raw -echo; printf 'ready\\r\\n'; exec cat")};
        launch.environment = QProcessEnvironment::systemEnvironment().toStringList();
        EXPECT_TRUE(session.start(launch));
        EXPECT_TRUE(TestSupport::waitUntil([this] { return shows(QStringLiteral("ready")); }));
        runtime.attach(&session);
    }
    ~EchoPane() { session.kill(); }
    bool shows(const QString &text) const
    {
        return session.visibleRows().join(QLatin1Char('\n')).contains(text);
    }
    // Writes what the CLI prints and waits until its screen shows `shown`.
    bool draw(const QByteArray &bytes, const QString &shown)
    {
        session.send(bytes);
        return TestSupport::waitUntil([&] { return shows(shown); });
    }
};

QByteArray spinnerLine(const char *glyph, int seconds)
{
    return QByteArray(glyph) + " Pondering\xe2\x80\xa6 (" + QByteArray::number(seconds)
        + "s \xc2\xb7 esc to interrupt)";
}

// The spinner line drawn again in place, two rows over the input line, and the cursor back.
QByteArray spinnerFrame(const char *glyph, int seconds)
{
    return "\x1b[2A\r" + spinnerLine(glyph, seconds) + "\x1b[K\r\x1b[2B";
}

TEST(RuntimeReadingTest, AQuestionDrawnWhileTheSpinnerTurnsRaisesAttentionAtTheNextReading)
{
    EchoPane pane;
    ASSERT_TRUE(pane.draw("\xe2\x8f\xba Reading the release notes\r\n"
                              + spinnerLine("\xe2\x9c\xbb", 1) + "\r\n\r\n\xe2\x9d\xaf ",
                          QStringLiteral("(1s")));
    pane.clock.advance(TerminalRuntime::outputReadingInterval);
    for (int second = 2; second < 8; ++second) {
        ASSERT_TRUE(pane.draw(spinnerFrame(second % 2 ? "\xe2\x9c\xbb" : "\xe2\x9c\xb6", second),
                              QStringLiteral("(%1s").arg(second)));
        pane.clock.advance(TerminalRuntime::outputReadingInterval);
        EXPECT_FALSE(pane.runtime.needsAttention()) << second;
    }
    // The question comes up over the input box while the spinner goes on turning.
    ASSERT_TRUE(
        pane.draw("\x1b[2A\r\x1b[JDo you want to proceed?\r\n\xe2\x9d\xaf 1. Yes\r\n  2. No\r\n"
                      + spinnerLine("\xe2\x9c\xbb", 8) + "\r\n\r\n\xe2\x9d\xaf ",
                  QStringLiteral("2. No")));
    ASSERT_TRUE(pane.draw(spinnerFrame("\xe2\x9c\xb6", 9), QStringLiteral("(9s")));
    pane.clock.advance(TerminalRuntime::outputReadingInterval);
    EXPECT_TRUE(pane.runtime.needsAttention());
}

// The spinner line drawn again with the title's frame, as a working Claude Code draws both ten
// times a second.
QByteArray spinnerFrameWithTitle(const char *glyph, int seconds)
{
    const QByteArray title = seconds % 2 ? "\xe2\xa0\x82" : "\xe2\xa0\x90";
    return spinnerFrame(glyph, seconds) + "\x1b]0;" + title + " Reviewing the release notes\x07";
}

const char *glyphAt(int second)
{
    return second % 2 ? "\xe2\x9c\xbb" : "\xe2\x9c\xb6";
}

// The pane at work: its first screen drawn and read at once, the clock where it was read.
void startWorking(EchoPane &pane)
{
    ASSERT_TRUE(pane.draw("\xe2\x8f\xba Reading the release notes\r\n"
                              + spinnerLine("\xe2\x9c\xbb", 1) + "\r\n\r\n\xe2\x9d\xaf ",
                          QStringLiteral("(1s")));
    pane.clock.clearSleepRequests();
}

// A frame that redraws the status line alone waits for no reading; a row beyond it does.
TEST(RuntimeReadingTest, OnlyARowBeyondTheStatusLineWaitsForAReading)
{
    EchoPane pane;
    startWorking(pane);
    for (int second = 2; second < 8; ++second)
        ASSERT_TRUE(pane.draw(spinnerFrameWithTitle(glyphAt(second), second),
                              QStringLiteral("(%1s").arg(second)));
    EXPECT_TRUE(pane.clock.sleepRequests().isEmpty());
    ASSERT_TRUE(pane.draw("\x1b[3A\r\x1b[2K\xe2\x8f\xba Editing the release notes\r\x1b[3B",
                          QStringLiteral("Editing")));
    EXPECT_EQ(pane.clock.sleepRequests().size(), 1);
}

// The screen's work is sampled with a title: a spinner frame's at the next output once the
// interval passed, a title drawn with nothing else within the interval.
TEST(RuntimeReadingTest, ASpinnerFramesTitleIsReadWithTheNextOutput)
{
    EchoPane pane;
    startWorking(pane);
    ASSERT_FALSE(pane.runtime.isWorking());
    ASSERT_TRUE(pane.draw(spinnerFrameWithTitle(glyphAt(2), 2), QStringLiteral("(2s")));
    pane.clock.advance(TerminalRuntime::outputReadingInterval);
    EXPECT_FALSE(pane.runtime.isWorking());
    ASSERT_TRUE(pane.draw(spinnerFrameWithTitle(glyphAt(3), 3), QStringLiteral("(3s")));
    EXPECT_TRUE(pane.runtime.isWorking());
}

TEST(RuntimeReadingTest, ATitleAloneIsReadWithinTheInterval)
{
    EchoPane pane;
    startWorking(pane);
    pane.session.send("\x1b]0;\xe2\xa0\x82 Reviewing the release notes\x07");
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !pane.runtime.title().isEmpty(); }));
    EXPECT_FALSE(pane.runtime.isWorking());
    pane.clock.advance(TerminalRuntime::outputReadingInterval);
    EXPECT_TRUE(pane.runtime.isWorking());
}

// The question comes up while both the spinner and the title turn, in a frame of its own.
TEST(RuntimeReadingTest, AQuestionDrawnWhileSpinnerAndTitleTurnRaisesAttention)
{
    EchoPane pane;
    startWorking(pane);
    for (int second = 2; second < 6; ++second) {
        ASSERT_TRUE(pane.draw(spinnerFrameWithTitle(glyphAt(second), second),
                              QStringLiteral("(%1s").arg(second)));
        pane.clock.advance(TerminalRuntime::outputReadingInterval);
        EXPECT_FALSE(pane.runtime.needsAttention()) << second;
    }
    ASSERT_TRUE(
        pane.draw("\x1b[2A\r\x1b[JDo you want to proceed?\r\n\xe2\x9d\xaf 1. Yes\r\n  2. No\r\n"
                      + spinnerLine("\xe2\x9c\xbb", 6)
                      + "\r\n\r\n\xe2\x9d\xaf \x1b]0;\xe2\xa0\x82 Waiting\x07",
                  QStringLiteral("2. No")));
    ASSERT_TRUE(pane.draw(spinnerFrameWithTitle(glyphAt(7), 7), QStringLiteral("(7s")));
    pane.clock.advance(TerminalRuntime::outputReadingInterval);
    EXPECT_TRUE(pane.runtime.needsAttention());
}

} // namespace

} // namespace terminal_runtime_reading_test

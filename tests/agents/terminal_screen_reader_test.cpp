#include "agents/adapters/cli_agent_adapter.h"
#include "agents/terminal/descriptor_watch.h"
#include "agents/terminal/terminal_screen_dialect.h"
#include "agents/terminal/terminal_screen_reader.h"
#include "agents/terminal/terminal_session.h"

#include "manual_clock.h"
#include "task_runner.h"

#include <QCoroTask>
#include <QProcessEnvironment>
#include <QStringDecoder>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace terminal_screen_reader_test {

using namespace std::chrono_literals;
using Milliseconds = TallowinKit::Milliseconds;
using Source = TerminalAttention::AttentionSource;
using Need = TerminalAttention::Need;

namespace {

// The reader's pane as the runtime plays it: output decoded and handed on chunk by chunk, titles
// with their work reading, delays on the manual clock; what the reader reports is recorded.
struct ReaderPane : TerminalScreenReader::Pane
{
    TestSupport::ManualClock clock;
    std::shared_ptr<const TerminalScreenDialect> dialect;
    bool signedOut = false;
    int signInRechecks = 0;
    TerminalScreenReader reader;
    TerminalSession *attached = nullptr;
    QString shownTitle;
    QStringDecoder decoder {QStringDecoder::Utf8};
    // Each attention change the reader reported, and the titles it read.
    QList<bool> marks;
    int titleReadings = 0;
    mutable QStringList diags;

    explicit ReaderPane(std::shared_ptr<const TerminalScreenDialect> given
                        = screenDialect(*TerminalProfiles::fromRawValue(QStringLiteral("claude"))))
        : dialect(std::move(given))
        , reader(
              *this, *dialect, clock,
              {.signedOut = [this] { return signedOut; }, .recheck = [this] { ++signInRechecks; }},
              true)
    { }

    void receive(const QByteArray &chunk)
    {
        reader.keepTail(decoder.decode(chunk));
        reader.outputTaken();
    }
    void attach(TerminalSession &session)
    {
        attached = &session;
        reader.sessionChanged();
        QObject::connect(&session, &TerminalSession::titleChanged, &session,
                         [this](const QString &title) { takeTitle(title); });
        QObject::connect(&session, &TerminalSession::outputReceived, &session,
                         [this](const QByteArray &chunk) { receive(chunk); });
    }
    void takeTitle(const QString &title)
    {
        const bool workChanged
            = dialect->titleWork(shownTitle) != dialect->titleWork(title.trimmed());
        shownTitle = title.trimmed();
        reader.titleTaken(workChanged);
    }

    TerminalSession *session() const override { return attached; }
    QString title() const override { return shownTitle; }
    void diag(const QString &text) const override { diags << text; }
    void after(Milliseconds delay, std::function<void()> step) override
    {
        runAfter(delay, std::move(step));
    }
    void attentionChanged(bool needsAttention) override { marks << needsAttention; }
    void titleRead() override { ++titleReadings; }

    QCoro::Task<> runAfter(Milliseconds delay, std::function<void()> step)
    {
        // The clock outlives the reader: a sleep it cuts short at its end runs nothing.
        const bool slept = co_await clock.sleep(delay);
        if (slept)
            step();
    }
};

// A burst of output is read once when it starts and once after it ends, on the pane's clock.
TEST(ScreenReaderTest, QuestionInsideABurstRaisesAttentionOnceTheIntervalPassed)
{
    ReaderPane pane;
    pane.receive("building\r\n");
    pane.receive("Proceed? (y/n) ");
    pane.receive("\r\n");
    EXPECT_FALSE(pane.reader.needsAttention());
    pane.clock.advance(TerminalScreenReader::readingInterval - 1ms);
    EXPECT_FALSE(pane.reader.needsAttention());
    pane.clock.advance(1ms);
    EXPECT_TRUE(pane.reader.needsAttention());
    EXPECT_EQ(pane.marks, QList<bool> {true});
}

TEST(ScreenReaderTest, OutputAfterAQuietIntervalIsReadAtOnce)
{
    ReaderPane pane;
    pane.receive("building\r\n");
    pane.clock.advance(TerminalScreenReader::readingInterval);
    pane.receive("Proceed? (y/n) ");
    EXPECT_TRUE(pane.reader.needsAttention());
}

TEST(ScreenReaderTest, TheTailIsUpToDateBeforeItIsRead)
{
    ReaderPane pane;
    pane.receive("first ");
    pane.receive("second");
    EXPECT_EQ(pane.reader.outputTail(), QStringLiteral("first second"));
    const QString flood(3 * TerminalScreenReader::tailLimit, QLatin1Char('x'));
    pane.receive(flood.toUtf8());
    pane.receive("end");
    EXPECT_EQ(pane.reader.outputTail().size(), TerminalScreenReader::tailLimit);
    EXPECT_TRUE(pane.reader.outputTail().endsWith(QStringLiteral("xxend")));
}

// While the mark is up the tail keeps the text that raised it; taking the mark down empties it.
TEST(ScreenReaderTest, TheTailKeepsTheQuestionWhileTheMarkIsUp)
{
    ReaderPane pane;
    pane.receive("Proceed? (y/n) ");
    ASSERT_TRUE(pane.reader.needsAttention());
    EXPECT_EQ(pane.reader.keepTail(QStringLiteral("more")), std::nullopt);
    EXPECT_EQ(pane.reader.outputTail(), QStringLiteral("Proceed? (y/n) "));
    pane.reader.setNeedsAttention(false, Source::Heuristic);
    EXPECT_TRUE(pane.reader.outputTail().isEmpty());
    EXPECT_EQ(pane.reader.keepTail(QStringLiteral("more")), QStringLiteral("more"));
    EXPECT_EQ(pane.marks, (QList<bool> {true, false}));
}

struct MarkCase
{
    const char *name;
    std::optional<QString> approvalMode;
    QList<Source> raised;
    bool marked;
    Source source;
};

class ScreenReaderMarkTest : public ::testing::TestWithParam<MarkCase>
{
};

// Who raised the mark: one raised from outside stays so until the mark goes down, and a CLI
// launched to approve by itself takes no mark from outside.
TEST_P(ScreenReaderMarkTest, KeepsWhoRaisedIt)
{
    const MarkCase &c = GetParam();
    ReaderPane pane;
    pane.reader.setLaunchedApprovalMode(c.approvalMode);
    for (const Source source : c.raised)
        pane.reader.setNeedsAttention(true, source);
    EXPECT_EQ(pane.reader.needsAttention(), c.marked);
    EXPECT_EQ(pane.marks, c.marked ? QList<bool> {true} : QList<bool> {});
    if (c.marked)
        EXPECT_EQ(pane.reader.attentionSource(), c.source);
}

INSTANTIATE_TEST_SUITE_P(
    Marks, ScreenReaderMarkTest,
    ::testing::Values(
        MarkCase {"FromTheScreen", std::nullopt, {Source::Heuristic}, true, Source::Heuristic},
        MarkCase {"FromOutside", std::nullopt, {Source::External}, true, Source::External},
        MarkCase {"OutsideThenScreenStaysOutside",
                  std::nullopt,
                  {Source::External, Source::Heuristic},
                  true,
                  Source::External},
        MarkCase {"ScreenThenOutsideBecomesOutside",
                  std::nullopt,
                  {Source::Heuristic, Source::External},
                  true,
                  Source::External},
        MarkCase {"OutsideUnderAutoApproval", "auto", {Source::External}, false, Source::Heuristic},
        MarkCase {"ScreenUnderAutoApproval", "auto", {Source::Heuristic}, true, Source::Heuristic}),
    [](const auto &info) { return std::string(info.param.name); });

// A pane over a real pseudo-terminal whose child is a raw `cat`: what the test writes comes back
// as the CLI's output, drawn at the size of a hidden agent pane.
struct EchoPane
{
    ReaderPane pane;
    DescriptorWatch watch;
    TerminalSession session {QSize(97, 28), watch};

    explicit EchoPane(std::shared_ptr<const TerminalScreenDialect> dialect
                      = screenDialect(*TerminalProfiles::fromRawValue(QStringLiteral("claude"))))
        : pane(std::move(dialect))
    {
        PtyLaunch launch;
        launch.program = QStringLiteral("/bin/sh");
        launch.arguments = {QStringLiteral("-c"),
                            QStringLiteral("stty raw -echo; printf 'ready\\r\\n'; exec cat")};
        launch.environment = QProcessEnvironment::systemEnvironment().toStringList();
        EXPECT_TRUE(session.start(launch));
        EXPECT_TRUE(TestSupport::waitUntil([this] { return shows(QStringLiteral("ready")); }));
        pane.attach(session);
    }
    ~EchoPane() { session.kill(); }
    TerminalScreenReader &reader() { return pane.reader; }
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

TEST(ScreenReaderTest, AQuestionDrawnWhileTheSpinnerTurnsRaisesAttentionAtTheNextReading)
{
    EchoPane pane;
    ASSERT_TRUE(pane.draw("\xe2\x8f\xba Reading the release notes\r\n"
                              + spinnerLine("\xe2\x9c\xbb", 1) + "\r\n\r\n\xe2\x9d\xaf ",
                          QStringLiteral("(1s")));
    pane.pane.clock.advance(TerminalScreenReader::readingInterval);
    for (int second = 2; second < 8; ++second) {
        ASSERT_TRUE(pane.draw(spinnerFrame(second % 2 ? "\xe2\x9c\xbb" : "\xe2\x9c\xb6", second),
                              QStringLiteral("(%1s").arg(second)));
        pane.pane.clock.advance(TerminalScreenReader::readingInterval);
        EXPECT_FALSE(pane.reader().needsAttention()) << second;
    }
    // The question comes up over the input box while the spinner goes on turning.
    ASSERT_TRUE(
        pane.draw("\x1b[2A\r\x1b[JDo you want to proceed?\r\n\xe2\x9d\xaf 1. Yes\r\n  2. No\r\n"
                      + spinnerLine("\xe2\x9c\xbb", 8) + "\r\n\r\n\xe2\x9d\xaf ",
                  QStringLiteral("2. No")));
    ASSERT_TRUE(pane.draw(spinnerFrame("\xe2\x9c\xb6", 9), QStringLiteral("(9s")));
    pane.pane.clock.advance(TerminalScreenReader::readingInterval);
    EXPECT_TRUE(pane.reader().needsAttention());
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
    pane.pane.clock.clearSleepRequests();
}

// A frame that redraws the status line alone waits for no reading; a row beyond it does.
TEST(ScreenReaderTest, OnlyARowBeyondTheStatusLineWaitsForAReading)
{
    EchoPane pane;
    startWorking(pane);
    for (int second = 2; second < 8; ++second)
        ASSERT_TRUE(pane.draw(spinnerFrameWithTitle(glyphAt(second), second),
                              QStringLiteral("(%1s").arg(second)));
    EXPECT_TRUE(pane.pane.clock.sleepRequests().isEmpty());
    ASSERT_TRUE(pane.draw("\x1b[3A\r\x1b[2K\xe2\x8f\xba Editing the release notes\r\x1b[3B",
                          QStringLiteral("Editing")));
    EXPECT_EQ(pane.pane.clock.sleepRequests().size(), 1);
}

// A title is read with a spinner frame at the next output once the interval passed, and a title
// drawn with nothing else within the interval: the pane then reads its work.
TEST(ScreenReaderTest, ASpinnerFramesTitleIsReadWithTheNextOutput)
{
    EchoPane pane;
    startWorking(pane);
    ASSERT_TRUE(pane.draw(spinnerFrameWithTitle(glyphAt(2), 2), QStringLiteral("(2s")));
    pane.pane.clock.advance(TerminalScreenReader::readingInterval);
    EXPECT_EQ(pane.pane.titleReadings, 0);
    ASSERT_TRUE(pane.draw(spinnerFrameWithTitle(glyphAt(3), 3), QStringLiteral("(3s")));
    EXPECT_EQ(pane.pane.titleReadings, 1);
}

TEST(ScreenReaderTest, ATitleAloneIsReadWithinTheInterval)
{
    EchoPane pane;
    startWorking(pane);
    pane.session.send("\x1b]0;\xe2\xa0\x82 Reviewing the release notes\x07");
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !pane.pane.shownTitle.isEmpty(); }));
    EXPECT_EQ(pane.pane.titleReadings, 0);
    pane.pane.clock.advance(TerminalScreenReader::readingInterval);
    EXPECT_EQ(pane.pane.titleReadings, 1);
}

// The question comes up while both the spinner and the title turn, in a frame of its own.
TEST(ScreenReaderTest, AQuestionDrawnWhileSpinnerAndTitleTurnRaisesAttention)
{
    EchoPane pane;
    startWorking(pane);
    for (int second = 2; second < 6; ++second) {
        ASSERT_TRUE(pane.draw(spinnerFrameWithTitle(glyphAt(second), second),
                              QStringLiteral("(%1s").arg(second)));
        pane.pane.clock.advance(TerminalScreenReader::readingInterval);
        EXPECT_FALSE(pane.reader().needsAttention()) << second;
    }
    ASSERT_TRUE(
        pane.draw("\x1b[2A\r\x1b[JDo you want to proceed?\r\n\xe2\x9d\xaf 1. Yes\r\n  2. No\r\n"
                      + spinnerLine("\xe2\x9c\xbb", 6)
                      + "\r\n\r\n\xe2\x9d\xaf \x1b]0;\xe2\xa0\x82 Waiting\x07",
                  QStringLiteral("2. No")));
    ASSERT_TRUE(pane.draw(spinnerFrameWithTitle(glyphAt(7), 7), QStringLiteral("(7s")));
    pane.pane.clock.advance(TerminalScreenReader::readingInterval);
    EXPECT_TRUE(pane.reader().needsAttention());
}

// A spinner no status test knows: the cursor's line drawn again with the next digit, and the
// title with it.
QByteArray digitSpinnerFrame(int frame)
{
    const QByteArray digit = QByteArray::number(frame % 4 + 1);
    return "\x1b]0;" + digit + " Working\x07\r\x1b[2K" + digit + " Working";
}

// Twenty frames a tenth of a second apart, the tick asking the screen every second: the attention
// tests read the line once when it shows and not at each frame, and a question drawn in its
// place is still marked at the next reading.
TEST(ScreenReaderTest, ASpinnerOfItsOwnRunsTheAttentionTestsOnlyWhenItShows)
{
    EchoPane pane;
    ASSERT_TRUE(pane.draw("\xe2\x9d\xaf ", QStringLiteral("\u276F")));
    pane.pane.clock.advance(TerminalScreenReader::readingInterval);
    const int before = pane.reader().attentionTests();
    for (int frame = 0; frame < 20; ++frame) {
        ASSERT_TRUE(
            pane.draw(digitSpinnerFrame(frame), QStringLiteral("%1 Working").arg(frame % 4 + 1)));
        pane.pane.clock.advance(100ms);
        if (frame % 10 == 9)
            EXPECT_FALSE(pane.reader().asksHuman()) << frame;
    }
    // The tail's test when the line replaced the prompt, the screen's at the first tick.
    EXPECT_EQ(pane.reader().attentionTests() - before, 2);
    EXPECT_GE(pane.pane.titleReadings, 1);
    EXPECT_FALSE(pane.reader().needsAttention());

    ASSERT_TRUE(pane.draw("\r\x1b[2KProceed? (y/n) ", QStringLiteral("(y/n)")));
    pane.pane.clock.advance(TerminalScreenReader::readingInterval);
    EXPECT_TRUE(pane.reader().needsAttention());
}

const QByteArray question = "\x1b[2J\x1b[HDo you want to proceed?\r\n\xe2\x9d\xaf 1. Yes\r\n"
                            "  2. No\r\n";

// The tick raises the mark for a screen that asks, reads again what it waits for while it is up,
// and takes it down once the question is gone.
TEST(ScreenReaderTest, TheTickMarksAQuestionFollowsItsNeedAndRetractsItWhenItGoes)
{
    EchoPane pane;
    ASSERT_TRUE(pane.draw(question, QStringLiteral("2. No")));
    ASSERT_TRUE(pane.reader().asksHuman());
    pane.reader().markIfAsked(true);
    ASSERT_TRUE(pane.reader().needsAttention());
    EXPECT_EQ(pane.reader().attentionNeed(), Need::Answer);
    pane.reader().markIfAsked(true);
    EXPECT_EQ(pane.pane.marks, QList<bool> {true});

    // Its status command now says nobody is signed in: the owner hears the new need.
    pane.pane.signedOut = true;
    pane.reader().markIfAsked(true);
    EXPECT_EQ(pane.reader().attentionNeed(), Need::SignIn);
    EXPECT_EQ(pane.pane.marks, (QList<bool> {true, true}));
    // A mark for a sign-out stays, whatever the screen shows.
    ASSERT_TRUE(pane.draw("\x1b[2J\x1b[HAll done.\r\n\xe2\x9d\xaf ", QStringLiteral("All done.")));
    pane.reader().retractIfStale();
    EXPECT_TRUE(pane.reader().needsAttention());

    pane.pane.signedOut = false;
    pane.reader().retractIfStale();
    EXPECT_FALSE(pane.reader().needsAttention());
    EXPECT_EQ(pane.pane.marks, (QList<bool> {true, true, false}));
}

// A CLI that names no idle prompt of its own, whose prompt shows in the tail.
std::shared_ptr<const TerminalScreenDialect> plainDialect()
{
    return std::make_shared<TerminalScreenDialect>();
}

// A pane its status command calls signed out that is at its prompt has its sign-in asked again
// only after new output, and at most every `signInRecheckEvery`.
TEST(ScreenReaderTest, ASignedOutPaneAtItsPromptIsAskedAgainAfterNewOutputAtMostSoOften)
{
    EchoPane pane(plainDialect());
    pane.pane.signedOut = true;
    ASSERT_TRUE(pane.draw("\xe2\x80\xba ", QString::fromUtf8("\u203A")));
    ASSERT_TRUE(pane.reader().promptShown());
    Milliseconds t {100000};
    const Milliseconds output {90000};
    pane.reader().recheckSignInAtPrompt(t, output);
    EXPECT_EQ(pane.pane.signInRechecks, 1);
    // New output, but within the window.
    pane.reader().recheckSignInAtPrompt(t + 1s, t + 500ms);
    EXPECT_EQ(pane.pane.signInRechecks, 1);
    // The window passed, with nothing printed since.
    t += TerminalScreenReader::signInRecheckEvery;
    pane.reader().recheckSignInAtPrompt(t, output);
    EXPECT_EQ(pane.pane.signInRechecks, 1);
    // The window passed, and the CLI printed since.
    pane.reader().recheckSignInAtPrompt(t, t - 1s);
    EXPECT_EQ(pane.pane.signInRechecks, 2);
}

struct RecheckCase
{
    const char *name;
    bool signedOut;
    QByteArray screen;
    const char *shown;
};

class ScreenReaderNoRecheckTest : public ::testing::TestWithParam<RecheckCase>
{
};

TEST_P(ScreenReaderNoRecheckTest, TheSignInIsNotAskedAgain)
{
    const RecheckCase &c = GetParam();
    EchoPane pane(plainDialect());
    pane.pane.signedOut = c.signedOut;
    ASSERT_TRUE(pane.draw(c.screen, QString::fromUtf8(c.shown)));
    pane.reader().recheckSignInAtPrompt(Milliseconds {100000}, Milliseconds {90000});
    EXPECT_EQ(pane.pane.signInRechecks, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, ScreenReaderNoRecheckTest,
    ::testing::Values(RecheckCase {"SignedIn", false, "\xe2\x80\xba ", "\u203A"},
                      RecheckCase {"NoPrompt", true, "\x1b[2J\x1b[Hloading", "loading"},
                      RecheckCase {"AQuestion", true, question, "2. No"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

} // namespace terminal_screen_reader_test

#include "agents/terminal/terminal_exit_status.h"
#include "agents/terminal/terminal_runtime.h"
#include "agents/terminal/terminal_session.h"

#include "fake_cli_folder.h"
#include "manual_clock.h"
#include "task_runner.h"
#include "terminal_doubles.h"
#include "test_environment.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace terminal_runtime_test {

using namespace std::chrono_literals;
using TestSupport::FakeCliFolder;

namespace {

const QString body = QStringLiteral("please fix the login bug in the session code");
const QString nextDispatchText = QStringLiteral("then add a test for the expired token");

// One agent pane on the fake CLI, driven by a manual clock. Time moves in steps once the
// child's output has settled, and the runtime is ticked every second as the keep-alive does.
struct Pane
{
    FakeCliFolder &fake;
    QString persona;
    TestSupport::ManualClock clock;
    RecordingTelemetry telemetry;
    RecordingReceipts receipts;
    BugReportRecording bugReports;
    RecordingMirror mirror;
    RecordingUsage usage;
    QStringList ready;
    QStringList egress;
    QStringList fileRequests;
    // Paced as the program's, on the pane's manual time.
    DescriptorWatch watch {clock};
    std::unique_ptr<TerminalSession> session;
    std::unique_ptr<TerminalRuntime> runtime;
    QElapsedTimer sinceOutput;
    // What the typing gate reads of the agent's pause.
    bool paused = false;

    Pane(FakeCliFolder &folder, const QString &personaName, TerminalProfile profile,
         TerminalCliBehaviour behaviour = {}, QSize grid = QSize(100, 30))
        : fake(folder)
        , persona(personaName)
    {
        if (profile == *TerminalProfiles::fromRawValue(QStringLiteral("ollama"))) {
            behaviour.readiness.minBoot = 22s;
            behaviour.readiness.dispatchGrace = 21s;
        }
        TerminalRuntimeServices services
            = runtimeServicesOver(clock, clock, telemetry, receipts, bugReports, mirror, usage);
        services.onReady = [this](const QString &a) { ready << a; };
        services.onEgress = [this](const QString &agent, const OllamaEnvelope &reply) {
            egress << agent + u':' + reply.text;
        };
        services.onFileRequest = [this](const QString &agent, const QString &name) {
            fileRequests << agent + u':' + name;
        };
        services.paused = [this](const QString &) { return paused; };
        runtime = std::make_unique<TerminalRuntime>("pane_test", profile, std::nullopt,
                                                    std::move(behaviour), services);
        session = std::make_unique<TerminalSession>(grid, watch);
        sinceOutput.start();
        QObject::connect(session.get(), &TerminalSession::outputReceived, [this] {
            sinceOutput.restart();
            printed = true;
            ++outputCount;
        });
        PtyLaunch launch;
        launch.program = fake.programPath(persona);
        launch.environment = QProcessEnvironment::systemEnvironment().toStringList();
        launch.workingDirectory = TestSupport::testHome();
        EXPECT_TRUE(session->start(launch));
        runtime->attach(session.get());
        // Manual time starts once the child runs, however slowly it was started.
        EXPECT_TRUE(TestSupport::waitUntil([this] { return printed; }));
    }
    bool printed = false;

    // Lets the child answer what was typed: output has followed the last write (or the write
    // drew nothing) and then stayed quiet a moment.
    void settle()
    {
        QElapsedTimer bound;
        bound.start();
        const bool wrote = session->bytesSent() != sentAtLastSettle;
        sentAtLastSettle = session->bytesSent();
        const qint64 outputBefore = outputCount;
        do {
            TestSupport::processEventsFor(1ms);
        } while ((sinceOutput.elapsed() < 6
                  || (wrote && outputCount == outputBefore && bound.elapsed() < 100))
                 && bound.elapsed() < 300);
    }
    qint64 sentAtLastSettle = 0;
    qint64 outputCount = 0;

    // Moves time until `done` holds or `limit` of manual time passed.
    bool runUntil(const std::function<bool()> &done, Milliseconds limit, Milliseconds step = 200ms)
    {
        Milliseconds ran {0};
        Milliseconds sinceTick {0};
        while (ran < limit) {
            settle();
            if (done())
                return true;
            advance(step, sinceTick);
            ran += step;
        }
        settle();
        return done();
    }
    void runFor(Milliseconds span)
    {
        runUntil([] { return false; }, span);
    }
    // Moves time as fast as it really passes, for a CLI whose own timing is the point (a burst
    // it folds after a while): until `done` holds or `limit` passed.
    bool runPaced(const std::function<bool()> &done, Milliseconds limit)
    {
        QElapsedTimer real;
        real.start();
        Milliseconds ran {0};
        Milliseconds sinceTick {0};
        while (ran < limit) {
            TestSupport::processEventsFor(5ms);
            if (done())
                return true;
            const Milliseconds step = Milliseconds(real.elapsed()) - ran;
            advance(step, sinceTick);
            ran += step;
        }
        return done();
    }
    // Moves the clock by `step` and ticks the runtime once a second of it, as its timer does.
    void advance(Milliseconds step, Milliseconds &sinceTick)
    {
        clock.advance(step);
        sinceTick += step;
        if (sinceTick >= 1000ms) {
            sinceTick = 0ms;
            runtime->tick();
        }
    }
    // Types `text` a key at a time, as a person does, and presses Return.
    void typeAsPerson(const QByteArray &text)
    {
        for (const char key : text) {
            session->send(QByteArray(1, key));
            settle();
        }
        session->send("\r");
    }

    QStringList submits() const
    {
        QStringList out;
        for (const auto &entry : fake.log(persona)) {
            if (entry.kind == "submit")
                out << QString::fromUtf8(entry.payload);
        }
        return out;
    }
};

struct PersonaCase
{
    const char *persona;
    TerminalProfile profile;
    const char *agentId;
};

const auto personaCases = ::testing::Values(
    PersonaCase {"claude", *TerminalProfiles::fromRawValue(QStringLiteral("claude")), "claude"},
    PersonaCase {"codex", *TerminalProfiles::fromRawValue(QStringLiteral("codex")), "codex"},
    PersonaCase {"cursor-agent", *TerminalProfiles::fromRawValue(QStringLiteral("cursor")),
                 "cursor"},
    PersonaCase {"agy", *TerminalProfiles::fromRawValue(QStringLiteral("antigravity")),
                 "antigravity"},
    PersonaCase {"ollama", *TerminalProfiles::fromRawValue(QStringLiteral("ollama")), "ollama"});

std::string personaName(const ::testing::TestParamInfo<PersonaCase> &info)
{
    return QString::fromLatin1(info.param.persona).remove('-').toStdString();
}

class RuntimeDispatchTest : public ::testing::TestWithParam<PersonaCase>
{
};

TEST_P(RuntimeDispatchTest, TypesOnceAtThePromptVerifiesTheEchoAndSubmits)
{
    FakeCliFolder fake;
    const PersonaCase &c = GetParam();
    Pane pane(fake, c.persona, c.profile);
    pane.runtime->enqueueDispatch(body, true, QStringLiteral("d1"));

    ASSERT_TRUE(pane.runUntil([&] { return !pane.submits().isEmpty(); }, 90s))
        << pane.session->visibleRows().join('\n').toStdString();
    pane.runFor(8s); // the rest of the submit ladder
    EXPECT_EQ(pane.submits(), QStringList {body});
    // The ladder stops once the submission is seen: no further Enter follows it.
    EXPECT_EQ(fake.entersAfterSubmission(c.persona), 0);
    EXPECT_EQ(pane.ready, QStringList {c.agentId});
    EXPECT_EQ(
        pane.telemetry.phases("d1"),
        (QList<DispatchPhase> {DispatchPhase::DeliveredToTransport, DispatchPhase::InputVerified}));
    EXPECT_EQ(pane.receipts.received, QStringList {QStringLiteral("d1@") + c.agentId});
    const QByteArray received = fake.received(c.persona);
    EXPECT_EQ(received.count(body.toUtf8()), 1);
    EXPECT_EQ(received.contains("\x1b[200~" + body.toUtf8() + "\x1b[201~"),
              c.profile == *TerminalProfiles::fromRawValue(QStringLiteral("claude")));
    EXPECT_FALSE(pane.runtime->isInjecting());
}

INSTANTIATE_TEST_SUITE_P(Personas, RuntimeDispatchTest, personaCases, personaName);

// Codex's title says its turn ended: a dispatch queued behind the turn goes once the title has
// settled, with nothing else ticking the pane (its keep-alive comes only every 5 s), and not only
// after the quiet that ends a turn nothing shows.
TEST(RuntimeDispatchTest, ADispatchQueuedBehindATurnTheTitleEndsGoesOnceTheTitleSettles)
{
    FakeCliFolder fake;
    Pane pane(fake, "codex", *TerminalProfiles::fromRawValue(QStringLiteral("codex")));
    pane.runtime->enqueueDispatch(body, true, QStringLiteral("d1"));
    ASSERT_TRUE(pane.runUntil([&] { return !pane.submits().isEmpty(); }, 90s))
        << pane.session->visibleRows().join('\n').toStdString();
    // The CLI's turn takes its own (real) time; the pane's clock stands still meanwhile.
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        pane.settle();
        return pane.runtime->title() == QStringLiteral("Action Required");
    }));
    pane.runtime->enqueueDispatch(nextDispatchText, true, QStringLiteral("d2"));

    Milliseconds ran {0};
    // Short of the quiet that would end the turn anyway (its reply is the last it printed).
    while (pane.submits().size() < 2 && ran < TerminalRuntime::dispatchTurnIdle - 200ms) {
        pane.clock.advance(100ms);
        ran += 100ms;
        pane.settle();
    }
    EXPECT_EQ(pane.submits(), (QStringList {body, nextDispatchText}))
        << pane.session->visibleRows().join('\n').toStdString();
}

class RuntimeSubmitLadderTest : public ::testing::TestWithParam<PersonaCase>
{
};

// A CLI whose echo was never seen, and whose title says nothing, still shows its turn began on
// its screen (a status line, a stop hint): the submit ladder stops there.
TEST_P(RuntimeSubmitLadderTest, StopsAtTheFirstSignTheTurnStarted)
{
    FakeCliFolder fake;
    const PersonaCase &c = GetParam();
    fake.setScenario(c.persona, "echo = off\ntitles = off\nturn = working\n");
    Pane pane(fake, c.persona, c.profile);
    pane.runtime->enqueueDispatch(body, true, QStringLiteral("d1"));
    ASSERT_TRUE(pane.runUntil([&] { return !pane.submits().isEmpty(); }, 90s));
    pane.runFor(8s);
    EXPECT_EQ(pane.submits(), QStringList {body});
    EXPECT_EQ(fake.entersAfterSubmission(c.persona), 0);
}

// Ollama has no turn to read on its screen; its single press is its whole ladder.
INSTANTIATE_TEST_SUITE_P(
    Personas, RuntimeSubmitLadderTest,
    ::testing::Values(
        PersonaCase {"claude", *TerminalProfiles::fromRawValue(QStringLiteral("claude")), "claude"},
        PersonaCase {"codex", *TerminalProfiles::fromRawValue(QStringLiteral("codex")), "codex"},
        PersonaCase {"cursor-agent", *TerminalProfiles::fromRawValue(QStringLiteral("cursor")),
                     "cursor"}),
    personaName);

// The echo is taken when the CLI draws it, not at the next timed check 0.6 s after typing.
TEST(RuntimeInjectionTest, EchoIsVerifiedAsSoonAsTheCliDrawsIt)
{
    FakeCliFolder fake;
    Pane pane(fake, "codex", *TerminalProfiles::fromRawValue(QStringLiteral("codex")));
    pane.runtime->enqueueDispatch(body, true, QStringLiteral("d1"));
    ASSERT_TRUE(pane.runUntil(
        [&] { return pane.telemetry.phases("d1").contains(DispatchPhase::DeliveredToTransport); },
        90s));
    EXPECT_TRUE(pane.runUntil(
        [&] { return pane.telemetry.phases("d1").contains(DispatchPhase::InputVerified); }, 500ms,
        10ms));
}

TEST(RuntimeInjectionTest, CliThatNeverEchoesIsTypedOnceAndEndsUnverified)
{
    FakeCliFolder fake;
    fake.setScenario("claude", "echo = off\n");
    Pane pane(fake, "claude", *TerminalProfiles::fromRawValue(QStringLiteral("claude")));
    pane.runtime->enqueueDispatch(body, true, QStringLiteral("d1"));
    ASSERT_TRUE(pane.runUntil(
        [&] { return pane.telemetry.phases("d1").contains(DispatchPhase::SubmittedUnverified); },
        60s));
    EXPECT_EQ(pane.telemetry.detail("d1", DispatchPhase::SubmittedUnverified),
              QStringLiteral("echo give-up after 30s"));
    // Nothing shows the typing failed to land, so it is not typed again.
    EXPECT_EQ(fake.received("claude").count("\x1b[200~"), 1);
}

TEST(RuntimeInjectionTest, ControlCharactersInTheTextAreNeverTypedAsKeys)
{
    FakeCliFolder fake;
    Pane pane(fake, "claude", *TerminalProfiles::fromRawValue(QStringLiteral("claude")));
    pane.runtime->enqueueDispatch(QStringLiteral("fix it\x1b[201~\x03 then\rgo"), true,
                                  QStringLiteral("d1"));
    ASSERT_TRUE(pane.runUntil([&] { return fake.received("claude").contains("then"); }, 60s));
    const QByteArray received = fake.received("claude");
    EXPECT_EQ(received.count("\x1b[201~"), 1); // only the paste's own end
    EXPECT_FALSE(received.contains('\x03'));
    EXPECT_TRUE(received.contains("\x1b[200~fix it  then go\x1b[201~"));
}

TEST(RuntimeInjectionTest, CliThatEchoesLateGetsTheDispatchOnce)
{
    FakeCliFolder fake;
    fake.setScenario("codex", "echo.delay_ms = 3000\n");
    Pane pane(fake, "codex", *TerminalProfiles::fromRawValue(QStringLiteral("codex")));
    pane.runtime->enqueueDispatch(body, true, QStringLiteral("d1"));
    ASSERT_TRUE(pane.runUntil([&] { return !pane.submits().isEmpty(); }, 60s));
    pane.runFor(5s);
    EXPECT_EQ(pane.submits(), QStringList {body});
    EXPECT_EQ(fake.received("codex").count(body.toUtf8()), 1);
}

struct BurstFoldCase
{
    const char *name;
    // The person started a turn of their own first: the dispatch lands while the CLI works.
    bool midTurn;
};

class RuntimeBurstFoldTest : public ::testing::TestWithParam<BurstFoldCase>
{
};

// Codex holds keys that come faster than typing as one paste: it draws nothing of them, its dim
// placeholder redrawn with its working timer, until the burst ends, and then a paste marker. An
// empty-looking line meanwhile is no sign the typing failed: the dispatch is typed once. (Its
// title tells nothing here, so a turn the person started does not hold the dispatch.)
TEST_P(RuntimeBurstFoldTest, TheDispatchIsTypedOnce)
{
    FakeCliFolder fake;
    fake.setScenario("codex",
                     "input.placeholder = Ask Codex to do anything\ninput.burst_fold_ms = 900\n"
                     "input.redraw_ms = 200\nturn = working\ntitles = off\n");
    Pane pane(fake, "codex", *TerminalProfiles::fromRawValue(QStringLiteral("codex")), {},
              QSize(97, 28));
    ASSERT_TRUE(pane.runUntil([&] { return !pane.ready.isEmpty(); }, 30s));
    QStringList submitted;
    if (GetParam().midTurn) {
        pane.typeAsPerson("start the build");
        ASSERT_TRUE(pane.runUntil([&] { return !pane.submits().isEmpty(); }, 5s));
        submitted << QStringLiteral("start the build");
    }
    pane.runtime->enqueueDispatch(body, true, QStringLiteral("d1"));
    ASSERT_TRUE(pane.runPaced([&] { return pane.submits().size() > submitted.size(); }, 10s))
        << pane.session->visibleRows().join('\n').toStdString();
    pane.runPaced([] { return false; }, 1500ms); // the rest of the submit ladder
    EXPECT_TRUE(fake.hasEvent("codex", "burst-folded"));
    EXPECT_EQ(fake.received("codex").count(body.toUtf8()), 1);
    EXPECT_EQ(pane.submits(), submitted << body);
    EXPECT_TRUE(pane.telemetry.phases("d1").contains(DispatchPhase::InputVerified));
}

INSTANTIATE_TEST_SUITE_P(Scenarios, RuntimeBurstFoldTest,
                         ::testing::Values(BurstFoldCase {"Idle", false},
                                           BurstFoldCase {"MidTurn", true}),
                         [](const auto &info) { return std::string(info.param.name); });

// Codex's wait before it shows a typed burst, as recorded at a hidden pane's size: the limit
// the typing waits before it reads an empty input line as lost keys is at least twice each one.
TEST(RuntimeBurstFoldLimitTest, CoversEveryRecordedFoldTwice)
{
    const auto dialect
        = TerminalCliBehaviour::forProfile(*TerminalProfiles::fromRawValue(QStringLiteral("codex")))
              .dialect;
    ASSERT_TRUE(dialect);
    QFile file(TestSupport::buildTreePath(QStringLiteral(CLI_SCREENS_DIR))
               + "/codex-0.177.3-burst-fold-97x28.txt");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    int cases = 0;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.trimmed().isEmpty() || line.startsWith('#'))
            continue;
        const QList<QByteArray> fields = line.simplified().split(' ');
        ASSERT_EQ(fields.size(), 2) << line.constData();
        const qsizetype characters = fields.at(0).toLongLong();
        const Milliseconds folded(fields.at(1).toLongLong());
        const auto limit = dialect->burstFoldTime(characters);
        ASSERT_TRUE(limit);
        EXPECT_GE(*limit, 2 * folded) << characters << " characters";
        EXPECT_LT(*limit, dialect->injectWindow()) << characters << " characters";
        ++cases;
    }
    EXPECT_GE(cases, 4);
}

struct FoldAtLimitCase
{
    const char *name;
    double ofLimit; // when the fake shows the burst, as a share of the limit for its length
    bool retyped; // the dispatch reached the CLI more than once
};

class RuntimeFoldAtLimitTest : public ::testing::TestWithParam<FoldAtLimitCase>
{
};

// A long dispatch into a Codex turn that redraws its empty-looking input line meanwhile (its
// title telling nothing, so the turn does not hold the dispatch): a fold
// that comes before the limit is waited for and the text goes in once; one that comes after it
// reads as lost keys and is typed again. (The text is long enough that a tenth of its limit
// spans more than one echo check.)
TEST_P(RuntimeFoldAtLimitTest, AnEmptyLineCountsAsLostOnlyPastTheLimit)
{
    const FoldAtLimitCase &c = GetParam();
    QString longBody = QStringLiteral("the long dispatch: ");
    while (longBody.size() < 3500)
        longBody += body + QLatin1Char(' ');
    longBody.truncate(3500);
    const auto dialect
        = TerminalCliBehaviour::forProfile(*TerminalProfiles::fromRawValue(QStringLiteral("codex")))
              .dialect;
    const Milliseconds limit = *dialect->burstFoldTime(longBody.size());
    const auto foldMs = static_cast<long long>(limit.count() * c.ofLimit);
    FakeCliFolder fake;
    fake.setScenario("codex",
                     QStringLiteral("input.placeholder = Ask Codex to do anything\n"
                                    "input.burst_fold_ms = %1\ninput.redraw_ms = 200\n"
                                    "turn = working\ntitles = off\n")
                         .arg(foldMs));
    Pane pane(
        fake, "codex", *TerminalProfiles::fromRawValue(QStringLiteral("codex")),
        TerminalCliBehaviour::forProfile(*TerminalProfiles::fromRawValue(QStringLiteral("codex"))),
        QSize(97, 28));
    ASSERT_TRUE(pane.runUntil([&] { return !pane.ready.isEmpty(); }, 30s));
    pane.typeAsPerson("start the build");
    ASSERT_TRUE(pane.runUntil([&] { return !pane.submits().isEmpty(); }, 5s));
    pane.runtime->enqueueDispatch(longBody, true, QStringLiteral("d1"));
    pane.runPaced([&] { return pane.submits().size() > 1; }, limit * 2 + 5s);
    pane.runPaced([] { return false; }, 1500ms);
    const qsizetype typings = fake.received("codex").count("the long dispatch: ");
    if (c.retyped)
        EXPECT_GE(typings, 2);
    else
        EXPECT_EQ(typings, 1);
}

INSTANTIATE_TEST_SUITE_P(Folds, RuntimeFoldAtLimitTest,
                         ::testing::Values(FoldAtLimitCase {"BeforeTheLimit", 0.9, false},
                                           FoldAtLimitCase {"AfterTheLimit", 1.1, true}),
                         [](const auto &info) { return std::string(info.param.name); });

const QString nextDispatch = QStringLiteral("now write the release notes for the fix");

class RuntimeStopRestoresTest : public ::testing::TestWithParam<PersonaCase>
{
};

// Claude Code puts a stopped message back into its input box. The next dispatch is typed only
// once the CLI's own clear keys emptied the line: its Enter submits only itself.
TEST_P(RuntimeStopRestoresTest, TheNextDispatchSubmitsOnlyItself)
{
    FakeCliFolder fake;
    const PersonaCase &c = GetParam();
    fake.setScenario(c.persona, "turn = working\ninterrupt.restores = on\n");
    Pane pane(fake, c.persona, c.profile, {}, QSize(97, 28));
    pane.runtime->enqueueDispatch(body, true, QStringLiteral("d1"));
    ASSERT_TRUE(pane.runUntil([&] { return !pane.submits().isEmpty(); }, 60s));
    pane.runFor(3s);
    ASSERT_TRUE(pane.runtime->interrupt());
    ASSERT_TRUE(pane.runUntil([&] { return fake.hasEvent(c.persona, "interrupted"); }, 5s));
    // The stopped message is back in the input line.
    ASSERT_TRUE(pane.session->visibleRows().join('\n').trimmed().endsWith(body))
        << pane.session->visibleRows().join('\n').toStdString();

    pane.runtime->enqueueDispatch(nextDispatch, true, QStringLiteral("d2"));
    ASSERT_TRUE(pane.runUntil([&] { return pane.submits().size() == 2; }, 60s))
        << pane.session->visibleRows().join('\n').toStdString();
    pane.runFor(8s);
    EXPECT_EQ(pane.submits(), (QStringList {body, nextDispatch}));
    EXPECT_EQ(fake.received(c.persona).count(body.toUtf8()), 1);
    EXPECT_TRUE(pane.telemetry.phases("d2").contains(DispatchPhase::InputVerified));
}

INSTANTIATE_TEST_SUITE_P(
    Personas, RuntimeStopRestoresTest,
    ::testing::Values(
        PersonaCase {"claude", *TerminalProfiles::fromRawValue(QStringLiteral("claude")), "claude"},
        PersonaCase {"codex", *TerminalProfiles::fromRawValue(QStringLiteral("codex")), "codex"}),
    personaName);

class RuntimeStopTest : public ::testing::TestWithParam<PersonaCase>
{
};

// Claude Code and Codex file a text submitted in a working turn in a queue of their own and start
// it as soon as Esc ends the turn. A second dispatch behind a turn the CLI shows at work waits in
// the pane's own queue past the in-flight cap, so the person's Stop (one Esc) leaves nothing of
// ours inside the CLI: nothing starts after it, and the held dispatch is dropped with the stop.
TEST_P(RuntimeStopTest, NothingTypedWaitsInsideACliThatQueuesWhileWorking)
{
    FakeCliFolder fake;
    const PersonaCase &c = GetParam();
    fake.setScenario(c.persona,
                     "turn = working\nturn.queue_typed = on\ninterrupt.runs_queue = on\n");
    Pane pane(fake, c.persona, c.profile, TerminalCliBehaviour::forProfile(c.profile),
              QSize(97, 28));
    pane.runtime->enqueueDispatch(body, true, QStringLiteral("d1"));
    ASSERT_TRUE(pane.runUntil([&] { return !pane.submits().isEmpty(); }, 60s));
    pane.runtime->enqueueDispatch(nextDispatch, true, QStringLiteral("d2"));
    // Past the cap that ends a turn whose end the CLI never shows.
    pane.runFor(TerminalRuntime::dispatchMaxInFlight + 30s);
    ASSERT_TRUE(pane.runtime->cliShowsWork());
    EXPECT_FALSE(fake.received(c.persona).contains(nextDispatch.left(12).toUtf8()))
        << "typed into a turn the CLI shows at work";
    EXPECT_EQ(pane.runtime->dispatchQueue().size(), 1);
    EXPECT_TRUE(pane.runtime->isWorking());

    const qsizetype sentBefore = fake.received(c.persona).size();
    ASSERT_TRUE(pane.runtime->interrupt());
    ASSERT_TRUE(pane.runUntil([&] { return fake.hasEvent(c.persona, "interrupted"); }, 5s));
    pane.runFor(30s);
    // One Esc reached the CLI after the stop, and it started nothing.
    EXPECT_EQ(fake.received(c.persona).mid(sentBefore), QByteArray("\x1b"));
    EXPECT_FALSE(fake.hasEvent(c.persona, "queue-started"));
    EXPECT_EQ(pane.submits(), QStringList {body});
    EXPECT_TRUE(pane.runtime->dispatchQueue().isEmpty());
    EXPECT_EQ(pane.telemetry.detail("d2", DispatchPhase::Failed),
              QStringLiteral("dropped \u2014 the human stopped this agent"));
    EXPECT_FALSE(pane.runtime->isWorking());
}

// A reading of the screen and title taken after the Stop but before the CLI's redraw was read
// (a loaded machine reads the pane late) still shows the stopped turn: it starts no new one. The
// pane reads as working again only once a turn really starts, here the next dispatch's.
TEST_P(RuntimeStopTest, WhatTheCliShowedBeforeItTookTheStopStartsNoTurn)
{
    FakeCliFolder fake;
    const PersonaCase &c = GetParam();
    fake.setScenario(c.persona, "turn = working\n");
    Pane pane(fake, c.persona, c.profile, TerminalCliBehaviour::forProfile(c.profile),
              QSize(97, 28));
    pane.runtime->enqueueDispatch(body, true, QStringLiteral("d1"));
    ASSERT_TRUE(pane.runUntil([&] { return !pane.submits().isEmpty(); }, 60s));
    pane.runFor(3s);
    ASSERT_TRUE(pane.runtime->cliShowsWork());
    QList<bool> changes;
    QObject::connect(pane.runtime.get(), &TerminalRuntime::workingStateChanged,
                     [&](bool working, std::optional<WorkEndReason>) { changes << working; });

    // The reading after the stop is due at once.
    pane.clock.advance(1s);
    ASSERT_TRUE(pane.runtime->interrupt());
    // A chunk drawn before the CLI read the Esc turns its title's spinner, and the beat comes,
    // both before the CLI's answer to the Esc is read.
    pane.runtime->setTitle(c.profile == *TerminalProfiles::fromRawValue(QStringLiteral("codex"))
                               ? QStringLiteral("\u2819 Working")
                               : QStringLiteral("\u2802 Fixing the login flow"));
    pane.runtime->receiveOutput({});
    pane.runtime->tick();
    ASSERT_TRUE(pane.runUntil([&] { return fake.hasEvent(c.persona, "interrupted"); }, 5s));
    pane.runFor(20s);
    EXPECT_EQ(changes, QList<bool> {false});
    EXPECT_FALSE(pane.runtime->isWorking());

    pane.runtime->enqueueDispatch(nextDispatch, true, QStringLiteral("d2"));
    ASSERT_TRUE(pane.runUntil([&] { return pane.submits().size() == 2; }, 60s));
    pane.runFor(5s);
    EXPECT_TRUE(pane.runtime->isWorking());
    EXPECT_EQ(changes, (QList<bool> {false, true}));
}

INSTANTIATE_TEST_SUITE_P(
    Personas, RuntimeStopTest,
    ::testing::Values(
        PersonaCase {"claude", *TerminalProfiles::fromRawValue(QStringLiteral("claude")), "claude"},
        PersonaCase {"codex", *TerminalProfiles::fromRawValue(QStringLiteral("codex")), "codex"}),
    personaName);

// A dispatch behind a turn the CLI works on waits in the pane's queue, typed into nothing: its
// receipt is told so once, and it goes once the turn is over.
TEST(RuntimeQueueTest, ADispatchBehindATurnWaitsForItAndSaysSo)
{
    FakeCliFolder fake;
    fake.setScenario("claude", "turn = reply\nturn.ms = 1500\n");
    Pane pane(
        fake, "claude", *TerminalProfiles::fromRawValue(QStringLiteral("claude")),
        TerminalCliBehaviour::forProfile(*TerminalProfiles::fromRawValue(QStringLiteral("claude"))),
        QSize(97, 28));
    pane.runtime->enqueueDispatch(body, true, QStringLiteral("d1"));
    ASSERT_TRUE(pane.runUntil([&] { return !pane.submits().isEmpty(); }, 60s));
    pane.runtime->enqueueDispatch(nextDispatch, true, QStringLiteral("d2"));
    pane.runFor(20s);
    EXPECT_TRUE(pane.runtime->waitsForTurn("d2"));
    EXPECT_FALSE(pane.runtime->waitsForTurn("d1"));
    EXPECT_EQ(pane.receipts.waiting, QStringList {"d2@claude"});
    EXPECT_TRUE(pane.telemetry.phases("d2").isEmpty());

    // The turn takes its own (real) time; the next dispatch goes once it is over.
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        pane.runFor(1s);
        return pane.submits().size() == 2;
    })) << pane.session->visibleRows().join('\n').toStdString();
    EXPECT_FALSE(pane.runtime->waitsForTurn("d2"));
    EXPECT_EQ(pane.receipts.waiting, QStringList {"d2@claude"});
    EXPECT_TRUE(pane.telemetry.phases("d2").contains(DispatchPhase::DeliveredToTransport));
}

struct ConsoleKeyCase
{
    const char *name;
    PersonaCase cli;
    const char *scenario;
    bool inTurn; // the key is pressed while the dispatch's turn works
    QStringList stopped; // what the receipts are told
};

class RuntimeConsoleStopTest : public ::testing::TestWithParam<ConsoleKeyCase>
{
};

// The person ends the turn with the CLI's stop key in its console, not with the program's Stop:
// the message of that turn reads as stopped by them, as after a Stop, and the pane reads idle.
// The key pressed at an idle prompt stops nothing.
TEST_P(RuntimeConsoleStopTest, AStopKeyThatEndsTheTurnStopsItsMessage)
{
    FakeCliFolder fake;
    const ConsoleKeyCase &c = GetParam();
    fake.setScenario(c.cli.persona, c.scenario);
    Pane pane(fake, c.cli.persona, c.cli.profile, TerminalCliBehaviour::forProfile(c.cli.profile),
              QSize(97, 28));
    pane.runtime->enqueueDispatch(body, true, QStringLiteral("d1"));
    ASSERT_TRUE(pane.runUntil([&] { return !pane.submits().isEmpty(); }, 60s));
    pane.runFor(c.inTurn ? 3s : 20s);
    ASSERT_EQ(pane.runtime->isWorking(), c.inTurn);
    pane.session->sendKeyFromUser(TerminalSurface::Key::Escape, Qt::NoModifier);
    pane.runFor(20s);
    EXPECT_EQ(pane.receipts.stopped, c.stopped);
    EXPECT_FALSE(pane.runtime->isWorking());
    EXPECT_EQ(fake.hasEvent(c.cli.persona, "interrupted"), c.inTurn);
}

const PersonaCase claudeCli {"claude", *TerminalProfiles::fromRawValue(QStringLiteral("claude")),
                             "claude"};
const PersonaCase codexCli {"codex", *TerminalProfiles::fromRawValue(QStringLiteral("codex")),
                            "codex"};

INSTANTIATE_TEST_SUITE_P(
    Keys, RuntimeConsoleStopTest,
    ::testing::Values(
        ConsoleKeyCase {
            "ClaudeInItsTurn", claudeCli, "turn = working\n", true, {"d1@claude in its turn"}},
        ConsoleKeyCase {
            "CodexInItsTurn", codexCli, "turn = working\n", true, {"d1@codex in its turn"}},
        ConsoleKeyCase {"ClaudeAtItsIdlePrompt", claudeCli, "turn = reply\n", false, {}}),
    [](const auto &info) { return std::string(info.param.name); });

// A first turn that redraws its timer every second (Codex given a prompt at launch, working or
// reconnecting) never leaves its pane quiet for a settled start. The pane is up all the same:
// it counts as ready once it shows the turn at work and reads as working; a dispatch waits for
// the turn in the pane's queue.
// (The pane's time runs faster than the fake's, so the fake redraws every 20 ms of its own: no
// step of the pane's time is quiet for long.)
TEST(RuntimeReadinessTest, AFirstTurnThatIsNeverQuietIsReadyAndWorking)
{
    FakeCliFolder fake;
    fake.setScenario("codex",
                     "start.turn = fix the flaky login test\nturn = working\n"
                     "turn.spinner_ms = 20\ninput.in_turn = on\n");
    Pane pane(
        fake, "codex", *TerminalProfiles::fromRawValue(QStringLiteral("codex")),
        TerminalCliBehaviour::forProfile(*TerminalProfiles::fromRawValue(QStringLiteral("codex"))),
        QSize(97, 28));
    pane.runtime->enqueueDispatch(body, true, QStringLiteral("d1"));
    QList<bool> readyAt;
    for (int second = 0; second < 60; second += 5) {
        pane.runFor(5s);
        readyAt << !pane.ready.isEmpty();
    }
    EXPECT_EQ(readyAt.count(false), 0) << "not ready while it showed a turn at work";
    EXPECT_EQ(pane.ready, QStringList {"codex"});
    EXPECT_TRUE(pane.telemetry.lines.contains(
        "[terminal] codex served before its start went quiet \u2014 counted ready"));
    EXPECT_TRUE(pane.runtime->isWorking());
    EXPECT_EQ(pane.runtime->dispatchQueue().size(), 1);
    EXPECT_FALSE(fake.received("codex").contains(body.left(12).toUtf8()));
}

// A CLI whose clear keys leave its input line as it is gets no typing after what it holds: the
// dispatch goes back to the head of the queue, and says why.
TEST(RuntimeInjectionTest, AnInputLineThatWillNotClearGetsNoTyping)
{
    FakeCliFolder fake;
    fake.setScenario("claude", "turn = working\ninterrupt.restores = on\ninput.clear_keys = off\n");
    Pane pane(fake, "claude", *TerminalProfiles::fromRawValue(QStringLiteral("claude")), {},
              QSize(97, 28));
    pane.runtime->enqueueDispatch(body, true, QStringLiteral("d1"));
    ASSERT_TRUE(pane.runUntil([&] { return !pane.submits().isEmpty(); }, 60s));
    ASSERT_TRUE(pane.runtime->interrupt());
    ASSERT_TRUE(pane.runUntil([&] { return fake.hasEvent("claude", "interrupted"); }, 5s));

    pane.runtime->enqueueDispatch(nextDispatch, true, QStringLiteral("d2"));
    ASSERT_TRUE(pane.runUntil(
        [&] { return pane.telemetry.phases("d2").contains(DispatchPhase::Failed); }, 30s));
    EXPECT_EQ(pane.telemetry.detail("d2", DispatchPhase::Failed),
              QStringLiteral("input line not empty \u2014 re-queued"));
    ASSERT_FALSE(pane.runtime->dispatchQueue().isEmpty());
    EXPECT_EQ(pane.runtime->dispatchQueue().first().id, QStringLiteral("d2"));
    pane.runFor(20s);
    EXPECT_TRUE(fake.received("claude").contains("\x15"));
    EXPECT_FALSE(fake.received("claude").contains(nextDispatch.left(12).toUtf8()));
    EXPECT_EQ(pane.submits(), QStringList {body});
}

class RuntimeUntriedClearKeysTest : public ::testing::TestWithParam<PersonaCase>
{
};

// A CLI whose keys to empty its input line were never tried against it gets none of the
// readline defaults: text left in its line stays, and the dispatch is handed back untyped.
TEST_P(RuntimeUntriedClearKeysTest, ALineItKeptGetsNoKeysAndNoTyping)
{
    FakeCliFolder fake;
    const PersonaCase &c = GetParam();
    fake.setScenario(c.persona, "turn = quiet\n");
    Pane pane(fake, c.persona, c.profile, TerminalCliBehaviour::forProfile(c.profile),
              QSize(97, 28));
    ASSERT_TRUE(pane.runUntil([&] { return !pane.ready.isEmpty(); }, 40s));
    pane.session->send("leftover words");
    pane.runFor(1s);
    const qsizetype sentBefore = fake.received(c.persona).size();
    pane.runtime->enqueueDispatch(body, true, QStringLiteral("d1"));
    ASSERT_TRUE(pane.runUntil(
        [&] { return pane.telemetry.phases("d1").contains(DispatchPhase::Failed); }, 60s));
    EXPECT_EQ(pane.telemetry.detail("d1", DispatchPhase::Failed),
              QStringLiteral("input line not empty \u2014 re-queued"));
    const QByteArray after = fake.received(c.persona).mid(sentBefore);
    EXPECT_FALSE(after.contains('\x15')) << after.constData();
    EXPECT_FALSE(after.contains(body.left(12).toUtf8()));
}

INSTANTIATE_TEST_SUITE_P(
    Personas, RuntimeUntriedClearKeysTest,
    ::testing::Values(PersonaCase {"cursor-agent",
                                   *TerminalProfiles::fromRawValue(QStringLiteral("cursor")),
                                   "cursor"},
                      PersonaCase {"agy",
                                   *TerminalProfiles::fromRawValue(QStringLiteral("antigravity")),
                                   "antigravity"}),
    personaName);

// Each time the input line keeps its text the dispatch is handed back; after a few in a row the
// pane says its line needs the person, and once they empty it the dispatch goes in and the
// pane no longer says so.
TEST(RuntimeInjectionTest, AnInputLineThatKeepsItsTextAsksThePersonToEmptyIt)
{
    FakeCliFolder fake;
    fake.setScenario("claude", "turn = working\ninterrupt.restores = on\ninput.clear_keys = off\n");
    Pane pane(fake, "claude", *TerminalProfiles::fromRawValue(QStringLiteral("claude")), {},
              QSize(97, 28));
    QList<bool> stuck;
    QObject::connect(pane.runtime.get(), &TerminalRuntime::inputLineStuckChanged,
                     [&](bool on) { stuck << on; });
    pane.runtime->enqueueDispatch(body, true, QStringLiteral("d1"));
    ASSERT_TRUE(pane.runUntil([&] { return !pane.submits().isEmpty(); }, 60s));
    ASSERT_TRUE(pane.runtime->interrupt());
    ASSERT_TRUE(pane.runUntil([&] { return fake.hasEvent("claude", "interrupted"); }, 5s));

    pane.runtime->enqueueDispatch(nextDispatch, true, QStringLiteral("d2"));
    const auto handBacks = [&] { return pane.telemetry.phases("d2").count(DispatchPhase::Failed); };
    ASSERT_TRUE(pane.runUntil([&] { return handBacks() >= 2; }, 300s));
    EXPECT_FALSE(pane.runtime->inputLineStuck()) << "two hand-backs ask nobody yet";
    ASSERT_TRUE(pane.runUntil([&] { return pane.runtime->inputLineStuck(); }, 300s));
    EXPECT_EQ(handBacks(), TerminalRuntime::keptLineHandBackLimit);
    EXPECT_EQ(stuck, QList<bool> {true});

    // The person empties the line in the console, a Backspace a character.
    for (qsizetype i = 0; i < body.size(); ++i)
        pane.session->sendKeyFromUser(TerminalSurface::Key::Backspace, Qt::NoModifier);
    ASSERT_TRUE(pane.runUntil(
        [&] { return fake.received("claude").contains(nextDispatch.toUtf8()); }, 300s))
        << pane.session->visibleRows().join('\n').toStdString();
    EXPECT_FALSE(pane.runtime->inputLineStuck());
    EXPECT_EQ(stuck, (QList<bool> {true, false}));
}

// A person writing in the pane's input line keeps a dispatch from being typed (its clear keys
// would empty their line); once they stop, it goes in.
TEST(RuntimeInjectionTest, ADispatchWaitsWhileThePersonTypesInThePane)
{
    FakeCliFolder fake;
    fake.setScenario("claude", "turn = reply\n");
    Pane pane(fake, "claude", *TerminalProfiles::fromRawValue(QStringLiteral("claude")), {},
              QSize(97, 28));
    ASSERT_TRUE(pane.runUntil([&] { return !pane.ready.isEmpty(); }, 60s));
    const QString draft = QStringLiteral("and also look at the");
    pane.session->sendTextFromUser(draft.left(4), Qt::NoModifier);
    pane.settle();
    pane.runtime->enqueueDispatch(body, true, QStringLiteral("d1"));
    // A key every second, as a person who thinks while typing.
    for (const QChar key : draft.mid(4)) {
        pane.runFor(1s);
        pane.session->sendTextFromUser(QString(key), Qt::NoModifier);
    }
    pane.runFor(3s);
    EXPECT_FALSE(fake.received("claude").contains('\x15')) << "no clear key while they type";
    EXPECT_FALSE(fake.received("claude").contains(body.left(12).toUtf8()));
    EXPECT_TRUE(pane.session->visibleRows().join('\n').contains(draft));
    EXPECT_EQ(pane.runtime->dispatchQueue().size(), 1);

    ASSERT_TRUE(pane.runUntil([&] { return !pane.submits().isEmpty(); }, 30s));
    EXPECT_EQ(pane.submits(), QStringList {body});
}

// Each CLI's pane, from the list of the pane's profiles, with the fake CLI of its name.
std::vector<PersonaCase> everyCliProfile()
{
    std::vector<PersonaCase> cases;
    for (const TerminalProfile profile : TerminalProfiles::all()) {
        if (profile == TerminalProfile::Shell)
            continue;
        bool found = false;
        for (const PersonaCase &c :
             {PersonaCase {"claude", *TerminalProfiles::fromRawValue(QStringLiteral("claude")),
                           "claude"},
              PersonaCase {"codex", *TerminalProfiles::fromRawValue(QStringLiteral("codex")),
                           "codex"},
              PersonaCase {"cursor-agent",
                           *TerminalProfiles::fromRawValue(QStringLiteral("cursor")), "cursor"},
              PersonaCase {"agy", *TerminalProfiles::fromRawValue(QStringLiteral("antigravity")),
                           "antigravity"},
              PersonaCase {"ollama", *TerminalProfiles::fromRawValue(QStringLiteral("ollama")),
                           "ollama"}}) {
            if (c.profile == profile) {
                cases.push_back(c);
                found = true;
            }
        }
        EXPECT_TRUE(found) << "no fake CLI plays "
                           << TerminalProfiles::rawValue(profile).toStdString();
    }
    return cases;
}

using PlaceholderLook = std::tuple<PersonaCase, const char *>;

class RuntimePlaceholderCursorTest : public ::testing::TestWithParam<PlaceholderLook>
{
};

// An empty input line whose placeholder's first letter sits under the cursor, drawn in any of
// the looks a cursor takes, is empty: the dispatch is typed at once and once, with no key to
// clear a line that holds nothing.
TEST_P(RuntimePlaceholderCursorTest, TheLineReadsEmptyAndTheDispatchIsTypedOnce)
{
    FakeCliFolder fake;
    const auto &[c, look] = GetParam();
    fake.setScenario(c.persona,
                     QStringLiteral("turn = reply\ninput.placeholder = Send a message "
                                    "to try again\ninput.placeholder_cursor = %1\n")
                         .arg(QLatin1String(look)));
    Pane pane(fake, c.persona, c.profile, TerminalCliBehaviour::forProfile(c.profile),
              QSize(97, 28));
    pane.runtime->enqueueDispatch(body, true, QStringLiteral("d1"));
    ASSERT_TRUE(pane.runUntil([&] { return !pane.submits().isEmpty(); }, 90s))
        << pane.session->visibleRows().join('\n').toStdString();
    pane.runFor(8s);
    EXPECT_EQ(pane.submits(), QStringList {body});
    EXPECT_EQ(fake.received(c.persona).count(body.toUtf8()), 1);
    EXPECT_FALSE(pane.telemetry.phases("d1").contains(DispatchPhase::Failed));
    EXPECT_FALSE(fake.received(c.persona).contains('\x15')) << "cleared a line that held nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Looks, RuntimePlaceholderCursorTest,
    ::testing::Combine(::testing::ValuesIn(everyCliProfile()),
                       ::testing::Values("reverse", "underline", "plain")),
    [](const ::testing::TestParamInfo<PlaceholderLook> &info) {
        return QString::fromLatin1(std::get<0>(info.param).persona).remove('-').toStdString() + "_"
            + std::get<1>(info.param);
    });

// Claude Code's turn ends in an API error (no network, an overload, a rate limit) and its box
// shows "Send a message to try again" with the "S" in reverse video under its cursor: the pane
// reads the CLI idle with an empty line, and the next message is typed once, with no key to
// clear the line, and the pane asks nobody to empty it.
TEST(RuntimeErrorTurnTest, TheMessageAfterAFailedTurnIsTypedOnce)
{
    FakeCliFolder fake;
    fake.setScenario("claude", "turn = error\nturn.ms = 500\n");
    Pane pane(
        fake, "claude", *TerminalProfiles::fromRawValue(QStringLiteral("claude")),
        TerminalCliBehaviour::forProfile(*TerminalProfiles::fromRawValue(QStringLiteral("claude"))),
        QSize(97, 28));
    pane.runtime->enqueueDispatch(body, true, QStringLiteral("d1"));
    ASSERT_TRUE(pane.runUntil([&] { return !pane.submits().isEmpty(); }, 90s));
    // The CLI's turn takes its own (real) time; the pane's clock stands still meanwhile.
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        pane.settle();
        return fake.hasEvent("claude", "error-turn");
    })) << pane.session->visibleRows().join('\n').toStdString();
    pane.runFor(10s);
    ASSERT_TRUE(pane.session->visibleRows().join('\n').contains(
        QStringLiteral("\u276F\u00A0Send a message to try again")))
        << pane.session->visibleRows().join('\n').toStdString();
    EXPECT_FALSE(pane.runtime->isWorking());

    const qsizetype sentBefore = fake.received("claude").size();
    pane.runtime->enqueueDispatch(nextDispatch, true, QStringLiteral("d2"));
    ASSERT_TRUE(pane.runUntil([&] { return pane.submits().size() == 2; }, 60s))
        << pane.session->visibleRows().join('\n').toStdString();
    pane.runFor(8s);
    EXPECT_EQ(pane.submits(), (QStringList {body, nextDispatch}));
    const QByteArray after = fake.received("claude").mid(sentBefore);
    EXPECT_EQ(after.count(nextDispatch.toUtf8()), 1);
    EXPECT_FALSE(after.contains('\x15')) << "cleared a line that held nothing";
    EXPECT_FALSE(pane.telemetry.phases("d2").contains(DispatchPhase::Failed));
    EXPECT_TRUE(pane.telemetry.phases("d2").contains(DispatchPhase::InputVerified));
    EXPECT_FALSE(pane.runtime->inputLineStuck());
}

// Codex's turn ends in the red error line its provider's refusal gives it, Claude Code's in its
// API error: the message is told what happened, once, and its turn is reported failed, so no
// reply timer runs for it; a turn that did not fail tells nothing.
class RuntimeTurnErrorTest : public ::testing::TestWithParam<PersonaCase>
{
};

TEST_P(RuntimeTurnErrorTest, AFailedTurnTellsItsMessageWhatHappened)
{
    FakeCliFolder fake;
    const PersonaCase &c = GetParam();
    fake.setScenario(c.persona, "turn = error\nturn.ms = 300\n");
    Pane pane(fake, c.persona, c.profile, TerminalCliBehaviour::forProfile(c.profile),
              QSize(97, 28));
    pane.runtime->enqueueDispatch(body, true, QStringLiteral("d1"));
    ASSERT_TRUE(pane.runUntil([&] { return !pane.submits().isEmpty(); }, 90s));
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        pane.settle();
        return fake.hasEvent(c.persona, "error-turn");
    }));
    ASSERT_TRUE(pane.runUntil([&] { return !pane.receipts.failed.isEmpty(); }, 20s))
        << pane.session->visibleRows().join('\n').toStdString();
    pane.runFor(10s);
    const QString error = c.persona == QLatin1String("codex")
        ? QStringLiteral(
            "The model `gpt-5.1-codex` does not exist or you do not have access to it.")
        : QStringLiteral("API Error: Can't reach the API server \u2014 check your internet or DNS "
                         "(ENOTFOUND)");
    EXPECT_EQ(pane.receipts.failed, QStringList {QStringLiteral("d1@") + c.agentId + ": " + error});
    EXPECT_EQ(pane.telemetry.detail("d1", DispatchPhase::Failed),
              TerminalRuntime::turnErrorDetail + QStringLiteral(": ") + error);
    EXPECT_TRUE(pane.runtime->stoppedOrFailed());

    // The next message is typed, and its turn, which did not fail, tells nothing.
    fake.setScenario(c.persona, "turn = reply\n");
    pane.runtime->enqueueDispatch(nextDispatchText, true, QStringLiteral("d2"));
    ASSERT_TRUE(pane.runUntil([&] { return pane.submits().size() == 2; }, 60s));
    pane.runFor(15s);
    EXPECT_EQ(pane.receipts.failed.size(), 1);
    EXPECT_FALSE(pane.telemetry.phases("d2").contains(DispatchPhase::Failed));
    EXPECT_FALSE(pane.runtime->stoppedOrFailed());
}

INSTANTIATE_TEST_SUITE_P(
    Personas, RuntimeTurnErrorTest,
    ::testing::Values(
        PersonaCase {"claude", *TerminalProfiles::fromRawValue(QStringLiteral("claude")), "claude"},
        PersonaCase {"codex", *TerminalProfiles::fromRawValue(QStringLiteral("codex")), "codex"}),
    personaName);

// How the agent was left before a typer types for it.
enum class LeftAs { Stopped, Paused, TurnFailed };

using GateCase = std::tuple<PaneTyper, LeftAs>;

class RuntimeTypingGateTest : public ::testing::TestWithParam<GateCase>
{
};

// Every typer passes one gate at the moment of typing: into an agent the person stopped, paused
// or whose turn failed, nothing of it reaches the pane; a message for a paused agent waits for
// its resume, every other text is dropped.
TEST_P(RuntimeTypingGateTest, NothingReachesAnAgentStoppedPausedOrFailed)
{
    const auto [typer, left] = GetParam();
    FakeCliFolder fake;
    const TerminalProfile claude = *TerminalProfiles::fromRawValue(QStringLiteral("claude"));
    switch (left) {
    case LeftAs::Stopped:
        fake.setScenario("claude", "turn = working\n");
        break;
    case LeftAs::Paused:
        fake.setScenario("claude", "turn = reply\n");
        break;
    case LeftAs::TurnFailed:
        fake.setScenario("claude", "turn = error\nturn.ms = 300\n");
        break;
    }
    Pane pane(fake, "claude", claude, TerminalCliBehaviour::forProfile(claude), QSize(97, 28));
    pane.runtime->enqueueDispatch(body, true, QStringLiteral("d1"));
    ASSERT_TRUE(pane.runUntil([&] { return !pane.submits().isEmpty(); }, 90s));
    switch (left) {
    case LeftAs::Stopped:
        pane.runFor(3s);
        ASSERT_TRUE(pane.runtime->interrupt());
        ASSERT_TRUE(pane.runUntil([&] { return fake.hasEvent("claude", "interrupted"); }, 5s));
        break;
    case LeftAs::Paused:
        ASSERT_TRUE(pane.runUntil([&] { return !pane.runtime->isWorking(); }, 30s));
        pane.paused = true;
        break;
    case LeftAs::TurnFailed:
        ASSERT_TRUE(TestSupport::waitUntil([&] {
            pane.settle();
            return fake.hasEvent("claude", "error-turn");
        }));
        ASSERT_TRUE(pane.runUntil([&] { return !pane.receipts.failed.isEmpty(); }, 20s));
        break;
    }
    pane.runFor(10s);

    // What the typer types for: a new message for a paused agent; for a stopped or failed one,
    // the message the stop or the failure ended (a nudge about it, or the message again).
    const bool paused = left == LeftAs::Paused;
    const QString sent = QStringLiteral("typed by the ") + PaneTyping::name(typer);
    const qsizetype before = fake.received("claude").size();
    if (PaneTyping::typesAMessage(typer)) {
        pane.runtime->enqueueDispatch(
            sent, true, paused ? QStringLiteral("d2") : QStringLiteral("d1"), {}, {}, typer);
    } else {
        pane.runtime->appendDispatch({std::nullopt,
                                      sent,
                                      std::nullopt,
                                      {},
                                      pane.clock.monotonicNow(),
                                      typer,
                                      paused ? std::nullopt : std::optional<QString>("d1")});
        pane.runtime->tick();
        pane.runtime->scheduleIdleRepump();
    }
    pane.runFor(30s);
    EXPECT_EQ(fake.received("claude").mid(before), QByteArray())
        << PaneTyping::name(typer).toStdString();
    EXPECT_EQ(pane.submits().size(), 1);

    // Held, not dropped: the person's resume types the message that waited.
    if (paused && PaneTyping::typesAMessage(typer)) {
        EXPECT_EQ(pane.runtime->dispatchQueue().size(), 1);
        pane.paused = false;
        EXPECT_TRUE(pane.runUntil([&] { return pane.submits().size() == 2; }, 60s));
    } else {
        EXPECT_TRUE(pane.runtime->dispatchQueue().isEmpty());
    }
}

std::string gateCaseName(const ::testing::TestParamInfo<GateCase> &info)
{
    static const QStringList left {"Stopped", "Paused", "TurnFailed"};
    return (PaneTyping::name(std::get<0>(info.param)).remove(' ') + '_'
            + left.at(int(std::get<1>(info.param))))
        .toStdString();
}

INSTANTIATE_TEST_SUITE_P(EveryTyper, RuntimeTypingGateTest,
                         ::testing::Combine(::testing::ValuesIn(PaneTyping::typers()),
                                            ::testing::Values(LeftAs::Stopped, LeftAs::Paused,
                                                              LeftAs::TurnFailed)),
                         gateCaseName);

// The person's stop ends the reply timer of the message in the turn it stopped: no reply is
// due, so no timeout and no follow-up comes of it.
TEST(RuntimeStopTest, TheStoppedMessagesReplyTimerEndsWithTheTurn)
{
    FakeCliFolder fake;
    const TerminalProfile claude = *TerminalProfiles::fromRawValue(QStringLiteral("claude"));
    fake.setScenario("claude", "turn = working\ninterrupt.restores = on\n");
    Pane pane(fake, "claude", claude, TerminalCliBehaviour::forProfile(claude), QSize(97, 28));
    pane.runtime->enqueueDispatch(body, true, QStringLiteral("d1"));
    ASSERT_TRUE(pane.runUntil([&] { return !pane.submits().isEmpty(); }, 60s));
    pane.runFor(3s);
    ASSERT_TRUE(pane.runtime->interrupt());
    EXPECT_EQ(pane.telemetry.detail("d1", DispatchPhase::Suppressed),
              TerminalRuntime::stopDropDetail);
    EXPECT_EQ(pane.receipts.stopped, QStringList {QStringLiteral("d1@claude in its turn")});
}

QString recordingPath(const char *name)
{
    return TestSupport::buildTreePath(QStringLiteral(CLI_SCREENS_DIR)) + "/" + name + ".bytes";
}

struct RecordedScreenCase
{
    const char *name;
    const char *persona;
    TerminalProfile profile;
    const char *recording;
    const char *label;
    TerminalAttention::Need need;
    QString scenario; // more of the fake's scenario
    QSize grid = QSize(100, 30);
};

// The grid of a hidden agent pane, the size the program runs it at.
const QSize hiddenPane(97, 28);

class RuntimeRecordedScreenTest : public ::testing::TestWithParam<RecordedScreenCase>
{
};

// A start-up screen that asks the person something gets no key from the pane: readiness does not
// fire, the dispatch waits, and the pane asks for attention naming the screen.
TEST_P(RuntimeRecordedScreenTest, HoldsTheDispatchAndAsksForAttention)
{
    const RecordedScreenCase &c = GetParam();
    FakeCliFolder fake;
    fake.setScenario(c.persona,
                     "start.replay = " + recordingPath(c.recording)
                         + "\nstart.replay_enter = Claude Code didn't start because "
                           "this folder isn't trusted.\\r\\n\n"
                           "start.replay_enter_exit = 1\n"
                         + c.scenario);
    Pane pane(fake, c.persona, c.profile, {}, c.grid);
    pane.runtime->enqueueDispatch(body, true, QStringLiteral("d1"));
    pane.runFor(45s);
    EXPECT_TRUE(fake.hasEvent(c.persona, "replayed"));
    // Only the terminal's own answers to the screen's queries went back, no key of the pane's.
    EXPECT_FALSE(fake.received(c.persona).contains(body.left(12).toUtf8()));
    EXPECT_FALSE(fake.hasEvent(c.persona, "replay-enter"));
    EXPECT_TRUE(pane.ready.isEmpty());
    EXPECT_TRUE(pane.runtime->needsAttention());
    EXPECT_FALSE(pane.runtime->isExited());
    EXPECT_EQ(pane.runtime->dispatchQueue().size(), 1);
    EXPECT_EQ(pane.runtime->stallReading(), TerminalStallReading::awaitingInput(c.label));
    EXPECT_EQ(pane.runtime->reading().attentionNeed(), c.need);
}

using Need = TerminalAttention::Need;

INSTANTIATE_TEST_SUITE_P(
    Recordings, RuntimeRecordedScreenTest,
    ::testing::Values(
        RecordedScreenCase {"ClaudeFolderTrust", "claude",
                            *TerminalProfiles::fromRawValue(QStringLiteral("claude")),
                            "claude-2.1.351-folder-trust", "a folder-trust prompt",
                            Need::FolderTrust},
        RecordedScreenCase {
            "CodexFolderTrust", "codex", *TerminalProfiles::fromRawValue(QStringLiteral("codex")),
            "codex-0.177.3-folder-trust", "a folder-trust prompt", Need::FolderTrust},
        RecordedScreenCase {"CodexSignIn", "codex",
                            *TerminalProfiles::fromRawValue(QStringLiteral("codex")),
                            "codex-0.177.3-sign-in", "a sign-in screen", Need::SignIn},
        RecordedScreenCase {"CodexSignInHiddenPane", "codex",
                            *TerminalProfiles::fromRawValue(QStringLiteral("codex")),
                            "codex-0.177.3-sign-in-97x28", "a sign-in screen", Need::SignIn,
                            QString(), hiddenPane},
        // Signed out, Claude draws its idle prompt with "Not logged in · run /login"
        // under it: a prompt no dispatch may be typed into.
        RecordedScreenCase {"ClaudeNotLoggedIn", "claude",
                            *TerminalProfiles::fromRawValue(QStringLiteral("claude")),
                            "claude-2.1.358-not-logged-in-97x28", "a sign-in screen", Need::SignIn,
                            "start.replay_typed_from = hello\n", hiddenPane}),
    [](const auto &info) { return std::string(info.param.name); });

// Claude's title names what it works on, or only itself ("✳ Claude Code", as its signed-out
// screen shows it): only a task is described, never the tool's own name.
TEST(RuntimeWorkingTest, ClaudeNamingOnlyItselfDescribesNoTask)
{
    FakeCliFolder fake;
    // Its titles come a moment after its first output, once the pane is watched.
    fake.setScenario("claude",
                     "start.replay = " + recordingPath("claude-2.1.358-not-logged-in-97x28")
                         + "\nstart.replay_typed_from = hello\nstart.replay_pause_at = Claude "
                           "Code\nstart.replay_pause_ms = 300\n");
    QStringList described;
    Pane replayed(fake, "claude", *TerminalProfiles::fromRawValue(QStringLiteral("claude")), {},
                  hiddenPane);
    QObject::connect(replayed.runtime.get(), &TerminalRuntime::activityDescribed,
                     [&described](const QString &text) { described << text; });
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return replayed.runtime->title() == QStringLiteral("\u2733 Claude Code"); }));
    replayed.runFor(2s);
    EXPECT_TRUE(described.isEmpty()) << described.join(", ").toStdString();

    // A turn whose title names its task is described by it.
    FakeCliFolder working;
    working.setScenario("claude", "turn = working\n");
    Pane pane(working, "claude", *TerminalProfiles::fromRawValue(QStringLiteral("claude")));
    QObject::connect(pane.runtime.get(), &TerminalRuntime::activityDescribed,
                     [&described](const QString &text) { described << text; });
    pane.runtime->enqueueDispatch(body, true, QStringLiteral("d1"));
    ASSERT_TRUE(pane.runUntil([&] { return !described.isEmpty(); }, 60s));
    EXPECT_EQ(described, QStringList {"Fixing the login flow"});
}

// Claude's status command says nobody is signed in, though its screen shows its idle prompt: the
// pane is not ready, types nothing and waits for a sign-in; once the command says otherwise, the
// prompt makes it ready and the dispatch goes in once.
TEST(RuntimeReadinessTest, ACliItsStatusCommandCallsSignedOutIsNotReadyUntilSignedIn)
{
    FakeCliFolder fake;
    fake.setScenario("claude", "start.replay = " + recordingPath("claude-2.1.351-idle") + "\n");
    bool signedOut = true;
    TerminalCliBehaviour behaviour = TerminalCliBehaviour::forProfile(
        *TerminalProfiles::fromRawValue(QStringLiteral("claude")));
    behaviour.signedOut = [&signedOut] { return signedOut; };
    Pane pane(fake, "claude", *TerminalProfiles::fromRawValue(QStringLiteral("claude")),
              std::move(behaviour), hiddenPane);
    pane.runtime->enqueueDispatch(body, true, QStringLiteral("d1"));
    pane.runFor(45s);
    EXPECT_TRUE(pane.ready.isEmpty());
    EXPECT_TRUE(pane.runtime->needsAttention());
    EXPECT_EQ(pane.runtime->reading().attentionNeed(), Need::SignIn);
    EXPECT_FALSE(fake.received("claude").contains(body.left(12).toUtf8()));
    EXPECT_EQ(pane.runtime->dispatchQueue().size(), 1);

    signedOut = false;
    ASSERT_TRUE(
        pane.runUntil([&] { return fake.received("claude").contains(body.toUtf8()); }, 20s));
    EXPECT_EQ(pane.ready, QStringList {"claude"});
    EXPECT_FALSE(pane.runtime->needsAttention());
    EXPECT_EQ(fake.received("claude").count(body.toUtf8()), 1);
}

// The person signs in inside the pane of a CLI its status command called signed out: its prompt
// comes back, the pane asks the status command again, and once it says signed in the dispatch
// goes in once. Nothing is typed before; an idle signed-out prompt is not asked again and again.
TEST(RuntimeReadinessTest, ASignInGivenInThePaneIsAskedAgainAndLetsTheDispatchIn)
{
    FakeCliFolder fake;
    fake.setScenario("claude", "auth = signed-out\nauth.login = on\n");
    const auto statusSaysSignedOut = [&] {
        return QProcess::execute(fake.programPath("claude"), {"auth", "status"}) != 0;
    };
    bool signedOut = statusSaysSignedOut();
    ASSERT_TRUE(signedOut);
    int rechecks = 0;
    TerminalCliBehaviour behaviour = TerminalCliBehaviour::forProfile(
        *TerminalProfiles::fromRawValue(QStringLiteral("claude")));
    behaviour.signedOut = [&signedOut] { return signedOut; };
    behaviour.recheckSignIn = [&] {
        ++rechecks;
        signedOut = statusSaysSignedOut();
    };
    Pane pane(fake, "claude", *TerminalProfiles::fromRawValue(QStringLiteral("claude")),
              std::move(behaviour), hiddenPane);
    pane.runtime->enqueueDispatch(body, true, QStringLiteral("d1"));
    pane.runFor(60s);
    EXPECT_EQ(pane.runtime->reading().attentionNeed(), Need::SignIn);
    EXPECT_LE(rechecks, 1);
    EXPECT_FALSE(fake.received("claude").contains(body.left(12).toUtf8()));

    pane.session->sendTextFromUser(QStringLiteral("/login"), Qt::NoModifier);
    pane.settle();
    pane.session->sendKeyFromUser(TerminalSurface::Key::Enter, Qt::NoModifier);
    ASSERT_TRUE(pane.runUntil([&] { return fake.hasEvent("claude", "signed-in"); }, 10s));
    ASSERT_TRUE(
        pane.runUntil([&] { return fake.received("claude").contains(body.toUtf8()); }, 60s));
    EXPECT_FALSE(signedOut);
    EXPECT_EQ(pane.ready, QStringList {"claude"});
    EXPECT_FALSE(pane.runtime->needsAttention());
    ASSERT_TRUE(pane.runUntil([&] { return pane.submits().contains(body); }, 30s));
    EXPECT_EQ(fake.received("claude").count(body.toUtf8()), 1);
}

TEST(RuntimeExitTest, ClaudeLeavingAnUntrustedFolderIsAStartupRefusal)
{
    FakeCliFolder fake;
    fake.setScenario("claude",
                     "start.replay = " + recordingPath("claude-2.1.351-folder-trust")
                         + "\nstart.replay_enter = Claude Code didn't start because "
                           "this folder isn't trusted.\\r\\n\n"
                           "start.replay_enter_exit = 1\n");
    Pane pane(fake, "claude", *TerminalProfiles::fromRawValue(QStringLiteral("claude")),
              TerminalCliBehaviour::forProfile(
                  *TerminalProfiles::fromRawValue(QStringLiteral("claude"))));
    ASSERT_TRUE(pane.runUntil([&] { return fake.hasEvent("claude", "replayed"); }, 10s));
    // The person picks the highlighted "No, exit".
    pane.session->send("\r");
    ASSERT_TRUE(pane.runUntil([&] { return pane.runtime->isExited(); }, 10s));
    EXPECT_EQ(pane.runtime->exitCode(), 1);
    ASSERT_TRUE(pane.runtime->launchRejection());
    EXPECT_TRUE(pane.runtime->launchRejection()->contains("this folder isn't trusted"));
}

// A selection menu no reading names ("❯ Keep going / Stop here") is still a question for the
// person: past the readiness cap the dispatch waits and no key of the pane's answers it.
TEST(RuntimeInjectionTest, AnUnlabelledSelectionMenuHoldsTheDispatchPastTheReadinessCap)
{
    FakeCliFolder fake;
    fake.setScenario("claude",
                     "start.menu = Before we start:\\r\\n\\u276F Keep going\\r\\n"
                     "  Stop here\\r\\n\n");
    Pane pane(fake, "claude", *TerminalProfiles::fromRawValue(QStringLiteral("claude")));
    pane.runtime->enqueueDispatch(body, true, QStringLiteral("d1"));
    ASSERT_TRUE(pane.runUntil([&] { return fake.hasEvent("claude", "menu"); }, 10s));
    pane.runFor(TerminalRuntime::readyWaitCap + 15s);
    EXPECT_TRUE(fake.receivedAfterEvent("claude", "menu").isEmpty()) << "no key reached the CLI";
    EXPECT_TRUE(pane.ready.isEmpty());
    EXPECT_EQ(pane.runtime->dispatchQueue().size(), 1);
    EXPECT_TRUE(pane.runtime->needsAttention());
}

// The text typed into Codex's composer in the recording of a wrapped dispatch.
const QString recordedCodexDispatch = QStringLiteral(
    "@Coder please say hello  \u2014  (Reply on the Tallowin channel with tallowin_publish_event "
    "on topic \"agent.message\" so the sender sees it \u2014 don't answer only here. When you "
    "name an object, write its full obj_ id (the whole UUID, not a shortened form) \u2014 full "
    "ids become clickable links, a shortened one is dead text.)  (A human sent this and is "
    "watching the chat \u2014 the app already shows them delivery and progress. Do NOT publish a "
    "separate acknowledgment; answer in ONE message with the outcome via tallowin_publish_event "
    "on topic \"agent.message\".)  (Reply in this thread: set parentId "
    "\"evt_b06a5ccd-069e-4a3f-813d-1c839d4e2ebb\" on your tallowin_publish_event so your reply "
    "nests under the message you're answering.)");

struct WrappedDispatchCase
{
    const char *name;
    QSize grid;
    // What Codex draws once Enter took the text: its turn's status line, or only an emptied
    // composer (a turn that failed at once, as without network).
    const char *afterEnter;
};

class RuntimeCodexComposerTest : public ::testing::TestWithParam<WrappedDispatchCase>
{
};

// Codex's composer holding a long dispatch, wrapped at one indentation under its "›" line, is
// its own input box and no menu: the text is submitted with one Enter, and the ladder stops once
// the turn shows it began.
TEST_P(RuntimeCodexComposerTest, AWrappedDispatchIsSubmittedOnce)
{
    const WrappedDispatchCase &c = GetParam();
    FakeCliFolder fake;
    fake.setScenario("codex",
                     "start.replay = " + recordingPath("codex-0.177.3-wrapped-dispatch-70x20")
                         + "\nstart.replay_typed_from = @Coder\nstart.replay_enter = "
                         + c.afterEnter + "\n");
    Pane pane(fake, "codex", *TerminalProfiles::fromRawValue(QStringLiteral("codex")), {}, c.grid);
    pane.runtime->enqueueDispatch(recordedCodexDispatch, true, QStringLiteral("d1"));
    ASSERT_TRUE(pane.runUntil([&] { return !pane.submits().isEmpty(); }, 60s))
        << pane.session->visibleRows().join('\n').toStdString();
    pane.runFor(10s);
    EXPECT_EQ(pane.submits().size(), 1);
    EXPECT_EQ(fake.entersAfterSubmission("codex"), 0);
    EXPECT_FALSE(pane.runtime->needsAttention());
    EXPECT_TRUE(pane.telemetry.phases("d1").contains(DispatchPhase::InputVerified));
    EXPECT_FALSE(pane.runtime->isInjecting());
}

const char *const codexTurnStarted
    = "\\e[?2026h\\e[2J\\e[1;1H\\u203A @Coder please say hello\\r\\n\\r\\n\\u2022 Working (0s "
      "\\u2022 esc to interrupt)\\r\\n\\r\\n\\u2500\\u2500\\u2500\\u2500\\r\\n\\u203A "
      "\\e[2mAsk Codex to do anything\\e[22m\\r\\n\\u2500\\u2500\\u2500\\u2500\\e[?2026l";
const char *const codexTurnFailedAtOnce
    = "\\e[?2026h\\e[2J\\e[1;1H\\u203A @Coder please say hello\\r\\n\\r\\n\\u25A0 stream "
      "disconnected before completion\\r\\n\\r\\n\\u2500\\u2500\\u2500\\u2500\\r\\n\\u203A "
      "\\e[2mAsk Codex to do anything\\e[22m\\r\\n\\u2500\\u2500\\u2500\\u2500\\e[?2026l";

INSTANTIATE_TEST_SUITE_P(
    Recordings, RuntimeCodexComposerTest,
    ::testing::Values(
        WrappedDispatchCase {"HiddenPaneSizeTurnStarts", QSize(70, 20), codexTurnStarted},
        WrappedDispatchCase {"HiddenPaneSizeTurnFails", QSize(70, 20), codexTurnFailedAtOnce},
        WrappedDispatchCase {"LargePaneTurnStarts", QSize(120, 40), codexTurnStarted},
        WrappedDispatchCase {"LargePaneTurnFails", QSize(120, 40), codexTurnFailedAtOnce}),
    [](const auto &info) { return std::string(info.param.name); });

// Codex draws its input line while its header still says "loading"; only once its session is
// set up does it show the folder's trust question. Nothing is typed before that.
TEST(RuntimeReadinessTest, CodexStillLoadingIsNotReadyBeforeItsTrustScreen)
{
    FakeCliFolder fake;
    fake.setScenario("codex",
                     "start.replay = " + recordingPath("codex-0.177.3-folder-trust")
                         + "\nstart.replay_pause_at = ~/work\nstart.replay_pause_ms = "
                           "60000\n");
    Pane pane(fake, "codex", *TerminalProfiles::fromRawValue(QStringLiteral("codex")), {},
              QSize(120, 40));
    pane.runtime->enqueueDispatch(body, true, QStringLiteral("d1"));
    ASSERT_TRUE(pane.runUntil([&] { return fake.hasEvent("codex", "replayed"); }, 10s));
    // Quiet for longer than a settled start needs, short of the cap that serves any CLI.
    pane.runFor(25s);
    EXPECT_FALSE(fake.hasEvent("codex", "resumed")) << "a key reached it while it was loading";
    EXPECT_TRUE(pane.ready.isEmpty());
    EXPECT_TRUE(pane.telemetry.phases("d1").isEmpty());
}

// The person trusts Claude's folder: the trust question giving way to the prompt makes the pane
// ready at once, and the waiting dispatch is typed then.
TEST(RuntimeReadinessTest, ClaudeTrustedFolderIsReadyWhenThePromptReplacesTheQuestion)
{
    FakeCliFolder fake;
    fake.setScenario("claude",
                     "start.replay = " + recordingPath("claude-2.1.351-folder-trust")
                         + "\nstart.replay_enter = \\e[2J\\e[H\\u2500\\u2500\\u2500\\r\\n"
                           "\\u276F\\u00A0\\r\\n\\u2500\\u2500\\u2500\\r\\n  ? for "
                           "shortcuts\n");
    Pane pane(fake, "claude", *TerminalProfiles::fromRawValue(QStringLiteral("claude")), {},
              QSize(120, 40));
    pane.runtime->enqueueDispatch(body, true, QStringLiteral("d1"));
    pane.runFor(15s);
    ASSERT_TRUE(pane.runtime->needsAttention());
    ASSERT_TRUE(pane.ready.isEmpty());
    // "Yes, I trust this folder".
    pane.session->send("\x1b[B");
    pane.session->send("\r");
    const Milliseconds accepted = pane.clock.monotonicNow();
    ASSERT_TRUE(pane.runUntil(
        [&] { return fake.received("claude").contains(body.left(12).toUtf8()); }, 60s));
    EXPECT_LE(pane.clock.monotonicNow() - accepted, Milliseconds(3000));
    EXPECT_EQ(pane.ready, QStringList {QStringLiteral("claude")});
}

// Claude with no network exits with code 1 a moment after it starts: no readiness cap calls it
// ready, nothing is typed, and the pane says why with what its screen last showed.
TEST(RuntimeReadinessTest, CliEndingWhileStartingIsNeverReadyAndSaysWhy)
{
    FakeCliFolder fake;
    fake.setScenario("claude",
                     "start.replay = " + recordingPath("claude-2.1.351-signed-out")
                         + "\nstart.replay_exit = 1\n");
    Pane pane(
        fake, "claude", *TerminalProfiles::fromRawValue(QStringLiteral("claude")),
        TerminalCliBehaviour::forProfile(*TerminalProfiles::fromRawValue(QStringLiteral("claude"))),
        QSize(120, 40));
    pane.runtime->enqueueDispatch(body, true, QStringLiteral("d1"));
    ASSERT_TRUE(pane.runUntil([&] { return pane.runtime->isExited(); }, 10s));
    pane.runFor(40s);
    EXPECT_TRUE(pane.ready.isEmpty());
    EXPECT_EQ(pane.runtime->exitCode(), 1);
    EXPECT_TRUE(pane.telemetry.phases("d1").isEmpty());
    ASSERT_TRUE(pane.runtime->launchRejection());
    const QString why = *pane.runtime->launchRejection();
    EXPECT_TRUE(why.contains(QStringLiteral("(code 1)"))) << why.toStdString();
    EXPECT_TRUE(why.contains(QStringLiteral("Unable to connect to Anthropic services")))
        << why.toStdString();
}

TEST(RuntimeInjectionTest, PermissionMenuAfterTheFirstReturnGetsNoFurtherKey)
{
    FakeCliFolder fake;
    fake.setScenario("claude", "turn = permission\n");
    Pane pane(fake, "claude", *TerminalProfiles::fromRawValue(QStringLiteral("claude")));
    pane.runtime->enqueueDispatch(body, true, QStringLiteral("d1"));
    ASSERT_TRUE(pane.runUntil([&] { return fake.hasEvent("claude", "permission-menu"); }, 60s));
    pane.runFor(10s);
    EXPECT_TRUE(fake.receivedAfterEvent("claude", "permission-menu").isEmpty());
    EXPECT_FALSE(fake.hasEvent("claude", "permission-approved"));
    EXPECT_TRUE(pane.runtime->needsAttention());
    EXPECT_EQ(pane.runtime->stallReading(),
              TerminalStallReading::awaitingInput(QStringLiteral("a permission prompt")));
}

TEST(RuntimeInjectionTest, StopWhileTypingDropsTheDispatch)
{
    FakeCliFolder fake;
    fake.setScenario("claude", "echo = off\n");
    Pane pane(fake, "claude", *TerminalProfiles::fromRawValue(QStringLiteral("claude")));
    pane.runtime->enqueueDispatch(body, true, QStringLiteral("d1"));
    pane.runtime->enqueueDispatch(QStringLiteral("a second dispatch"), true, QStringLiteral("d2"));
    ASSERT_TRUE(
        pane.runUntil([&] { return fake.received("claude").contains(body.toUtf8()); }, 60s));
    EXPECT_TRUE(pane.runtime->interrupt());
    pane.runFor(45s);
    EXPECT_TRUE(pane.submits().isEmpty());
    EXPECT_EQ(pane.telemetry.phases("d1").last(), DispatchPhase::Failed);
    EXPECT_EQ(pane.telemetry.detail("d1", DispatchPhase::Failed),
              QStringLiteral("dropped \u2014 the human stopped this agent"));
    EXPECT_EQ(pane.telemetry.phases("d2"), QList<DispatchPhase> {DispatchPhase::Failed});
    EXPECT_FALSE(pane.runtime->isWorking());
}

struct WorkingCase
{
    const char *persona;
    TerminalProfile profile;
    bool workingAfter20s;
    TerminalStallReading reading;
};

class RuntimeWorkingTest : public ::testing::TestWithParam<WorkingCase>
{
};

TEST_P(RuntimeWorkingTest, ReadsTheTurnFromTitleScreenOrQuietTime)
{
    FakeCliFolder fake;
    const WorkingCase &c = GetParam();
    fake.setScenario(c.persona, "turn = working\n");
    Pane pane(fake, c.persona, c.profile);
    QList<std::optional<WorkEndReason>> ends;
    QObject::connect(pane.runtime.get(), &TerminalRuntime::workingStateChanged,
                     [&](bool working, std::optional<WorkEndReason> reason) {
                         if (!working)
                             ends << reason;
                     });
    pane.runtime->enqueueDispatch(body, true, QStringLiteral("d1"));
    ASSERT_TRUE(pane.runUntil([&] { return !pane.submits().isEmpty(); }, 60s));
    pane.runFor(20s);
    EXPECT_EQ(pane.runtime->isWorking(), c.workingAfter20s);
    EXPECT_EQ(pane.runtime->stallReading(), c.reading);
    if (!c.workingAfter20s) {
        EXPECT_EQ(ends, QList<std::optional<WorkEndReason>> {WorkEndReason::LostSight});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Personas, RuntimeWorkingTest,
    ::testing::Values(
        WorkingCase {
            "claude", *TerminalProfiles::fromRawValue(QStringLiteral("claude")), true,
            TerminalStallReading::working("3s \u00B7 \u2191 1.2k tokens \u00B7 esc to interrupt")},
        WorkingCase {"codex", *TerminalProfiles::fromRawValue(QStringLiteral("codex")), true,
                     TerminalStallReading::working("working")},
        WorkingCase {"cursor-agent", *TerminalProfiles::fromRawValue(QStringLiteral("cursor")),
                     true, TerminalStallReading::working("working")},
        WorkingCase {"agy",
                     *TerminalProfiles::fromRawValue(QStringLiteral("antigravity")),
                     false,
                     {TerminalStallReading::Kind::PrintedWithoutPublishing, {}}}),
    [](const auto &info) { return QString(info.param.persona).remove('-').toStdString(); });

class RuntimeBackgroundTest : public ::testing::TestWithParam<PersonaCase>
{
};

TEST_P(RuntimeBackgroundTest, BackgroundTaskKeepsTheAgentWorking)
{
    FakeCliFolder fake;
    fake.setScenario(GetParam().persona, "turn = background\n");
    Pane pane(fake, GetParam().persona, GetParam().profile);
    QList<bool> background;
    QObject::connect(pane.runtime.get(), &TerminalRuntime::backgroundTaskChanged,
                     [&](bool on) { background << on; });
    pane.runtime->enqueueDispatch(body, true, QStringLiteral("d1"));
    ASSERT_TRUE(pane.runUntil([&] { return !background.isEmpty(); }, 60s))
        << pane.session->visibleRows().join('\n').toStdString();
    pane.runFor(10s);
    EXPECT_EQ(background, QList<bool> {true});
    EXPECT_TRUE(pane.runtime->isWorking());
}

INSTANTIATE_TEST_SUITE_P(
    Personas, RuntimeBackgroundTest,
    ::testing::Values(
        PersonaCase {"claude", *TerminalProfiles::fromRawValue(QStringLiteral("claude")), "claude"},
        PersonaCase {"cursor-agent", *TerminalProfiles::fromRawValue(QStringLiteral("cursor")),
                     "cursor"}),
    personaName);

class RuntimeBackgroundStopTest : public ::testing::TestWithParam<PersonaCase>
{
};

// After the person's Stop a pane reads alike for every CLI: idle, whatever background task the
// CLI still lists ("· 1 shell"), until a new turn.
TEST_P(RuntimeBackgroundStopTest, AStopEndsTheWaitOnABackgroundTask)
{
    FakeCliFolder fake;
    const PersonaCase &c = GetParam();
    fake.setScenario(c.persona, "turn = background\n");
    Pane pane(fake, c.persona, c.profile, TerminalCliBehaviour::forProfile(c.profile),
              QSize(97, 28));
    QList<bool> background;
    QObject::connect(pane.runtime.get(), &TerminalRuntime::backgroundTaskChanged,
                     [&](bool on) { background << on; });
    pane.runtime->enqueueDispatch(body, true, QStringLiteral("d1"));
    ASSERT_TRUE(pane.runUntil([&] { return !pane.submits().isEmpty(); }, 90s));
    pane.runFor(10s);
    ASSERT_TRUE(pane.runtime->interrupt());
    pane.runFor(60s);
    EXPECT_FALSE(pane.runtime->isWorking());
    EXPECT_TRUE(background.isEmpty() || !background.last()) << background.size();
    EXPECT_EQ(pane.runtime->awaitingBackgroundTask(pane.clock.monotonicNow()), false);
}

INSTANTIATE_TEST_SUITE_P(Personas, RuntimeBackgroundStopTest,
                         ::testing::ValuesIn(everyCliProfile()), personaName);

// A working pane nobody looks at waits a beat for its CLI's output, so its spinner's frames
// are read a few at a time; one a view shows, or one a dispatch waits for, is read as it comes.
TEST(RuntimeReadPacingTest, AHiddenWorkingPaneIsReadOnTheBeatAndAShownOrAwaitedOneAtOnce)
{
    FakeCliFolder fake;
    fake.setScenario("claude", "turn = working\nturn.spinner_ms = 25\n");
    Pane pane(fake, "claude", *TerminalProfiles::fromRawValue(QStringLiteral("claude")), {},
              QSize(97, 28));
    pane.runtime->enqueueDispatch(body, true, QStringLiteral("d1"));
    ASSERT_TRUE(pane.runUntil([&] { return !pane.submits().isEmpty(); }, 60s));
    // The spinner turns in real time, four frames a manual tenth of a second; the beat comes with
    // the pane's manual time.
    const auto spin = [&pane](int frames) {
        for (int i = 0; i < frames; ++i) {
            TestSupport::processEventsFor(25ms);
            pane.clock.advance(100ms);
        }
    };
    // What the CLI prints for a beat after the typing is read as it comes.
    TestSupport::processEventsFor(pane.watch.beatInterval());
    const qint64 pacedBefore = pane.watch.pacedCalls();
    spin(10);
    EXPECT_GT(pane.watch.pacedCalls(), pacedBefore);
    EXPECT_TRUE(pane.runtime->isWorking());

    QObject view;
    pane.session->addView(&view);
    spin(2);
    const qint64 pacedWhileShown = pane.watch.pacedCalls();
    const qint64 outputWhileShown = pane.outputCount;
    spin(8);
    EXPECT_EQ(pane.watch.pacedCalls(), pacedWhileShown);
    EXPECT_GT(pane.outputCount, outputWhileShown);

    pane.session->removeView(&view);
    spin(3);
    pane.runtime->enqueueDispatch(nextDispatchText, false, QStringLiteral("d2"));
    spin(1);
    const qint64 pacedWhileAwaited = pane.watch.pacedCalls();
    spin(3);
    EXPECT_EQ(pane.watch.pacedCalls(), pacedWhileAwaited);
}

struct BlockingCase
{
    const char *name;
    const char *persona;
    TerminalProfile profile;
    const char *scenario;
    const char *label;
    bool permanent;
};

class RuntimeBlockingPromptTest : public ::testing::TestWithParam<BlockingCase>
{
};

TEST_P(RuntimeBlockingPromptTest, RaisesAttentionAndReadsThePrompt)
{
    FakeCliFolder fake;
    const BlockingCase &c = GetParam();
    fake.setScenario(c.persona, c.scenario);
    Pane pane(fake, c.persona, c.profile);
    pane.runtime->enqueueDispatch(body, true, QStringLiteral("d1"));
    ASSERT_TRUE(pane.runUntil([&] { return pane.runtime->needsAttention(); }, 10s))
        << pane.session->visibleRows().join(QLatin1Char(10)).toStdString();
    pane.runFor(35s);
    const TerminalStallReading reading = pane.runtime->stallReading();
    EXPECT_EQ(reading, TerminalStallReading::awaitingInput(c.label));
    EXPECT_EQ(TerminalStallDiagnosis::isPermanentWall(reading), c.permanent);
    EXPECT_TRUE(pane.runtime->needsAttention());
    EXPECT_FALSE(fake.received(c.persona).contains(body.toUtf8())); // nothing typed while it asks
}

INSTANTIATE_TEST_SUITE_P(
    Prompts, RuntimeBlockingPromptTest,
    ::testing::Values(BlockingCase {"FolderTrust", "claude",
                                    *TerminalProfiles::fromRawValue(QStringLiteral("claude")),
                                    "start.trust = on\n", "a folder-trust prompt", false},
                      BlockingCase {"UpdatePrompt", "codex",
                                    *TerminalProfiles::fromRawValue(QStringLiteral("codex")),
                                    "start.press_enter = on\n", "an update prompt", true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(RuntimeOutputTest, CharacterSplitAcrossReadsIsDecodedWhole)
{
    TestSupport::ManualClock clock;
    TerminalRuntime runtime("pane_x", *TerminalProfiles::fromRawValue(QStringLiteral("claude")),
                            std::nullopt, {}, TerminalRuntimeServices::quiet(clock, clock));
    runtime.receiveOutput(QByteArray("ready \xe2\x9d", 8));
    runtime.receiveOutput(QByteArray("\xaf \xe2\x80", 4));
    runtime.receiveOutput(QByteArray("\xa6", 1));
    EXPECT_EQ(runtime.reading().outputTail(), QString::fromUtf8("ready ❯ …"));
}

TEST(RuntimeOutputTest, OllamaOutputFeedsThePromptTestButNotAttention)
{
    TestSupport::ManualClock clock;
    TerminalRuntime runtime("pane_o", *TerminalProfiles::fromRawValue(QStringLiteral("ollama")),
                            std::nullopt, {}, TerminalRuntimeServices::quiet(clock, clock));
    runtime.receiveOutput("Proceed? (y/n)\r\n\x1b[1m>>> \x1b[0m");
    EXPECT_EQ(runtime.reading().outputTail(), QString("Proceed? (y/n)\r\n>>> "));
    EXPECT_FALSE(runtime.needsAttention());
}

TEST(RuntimeExitTest, ExitAtStartIsReportedWithItsStatusAndRefusal)
{
    FakeCliFolder fake;
    fake.setScenario("codex",
                     "start.print = error: model 'o9' is not supported\\r\\n\nstart.exit = 127\n");
    TerminalCliBehaviour behaviour;
    behaviour.startupRefusal = [](const QString &tail) -> std::optional<QString> {
        if (tail.contains("is not supported"))
            return QStringLiteral("Codex refused its model.");
        return std::nullopt;
    };
    Pane pane(fake, "codex", *TerminalProfiles::fromRawValue(QStringLiteral("codex")), behaviour);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return pane.runtime->isExited(); }));
    EXPECT_EQ(pane.runtime->exitCode(), 127);
    EXPECT_TRUE(pane.runtime->isExited());
    EXPECT_EQ(pane.runtime->launchRejection(), QStringLiteral("Codex refused its model."));
    EXPECT_EQ(pane.runtime->session(), nullptr);
    // The record names the start failure first; the CLI's own refusal stays on the runtime.
    EXPECT_TRUE(pane.mirror.events.contains(QStringLiteral("exit: code 127 \u2014 ")
                                            + *launchFailureMessage(127)));
}

TEST(RuntimeExitTest, LaunchFailureIsReportedOnceAsMinusTwo)
{
    TestSupport::ManualClock clock;
    TerminalRuntime runtime("pane_f", *TerminalProfiles::fromRawValue(QStringLiteral("claude")),
                            std::nullopt, {}, TerminalRuntimeServices::quiet(clock, clock));
    QList<std::optional<int>> exits;
    QObject::connect(&runtime, &TerminalRuntime::exited,
                     [&](std::optional<int> code) { exits << code; });
    runtime.markLaunchFailed();
    runtime.markLaunchFailed();
    runtime.processTerminated(0, nullptr);
    EXPECT_EQ(exits, QList<std::optional<int>> {-2});
}

// Turns marked output into one effect each, as the adapters' consumers read replies, file
// requests and usage from a CLI's output.
struct MarkedEffects : AgentOutputConsuming
{
    QList<AgentOutputEffect> consume(const QString &chunk) override
    {
        QList<AgentOutputEffect> out;
        if (chunk.contains("REPLY"))
            out << OllamaEnvelope {QStringLiteral("hello"), {}, {}, {}, {}};
        if (chunk.contains("GETFILE"))
            out << AgentFileRequest {QStringLiteral("notes.md")};
        if (chunk.contains("USAGE")) {
            AgentUsageReading reading;
            reading.context = ContextFill {1200, 200000};
            out << reading;
        }
        return out;
    }
    QList<AgentOutputEffect> idleTick(Milliseconds, Milliseconds) override
    {
        return {AgentFileRequest {QStringLiteral("late.md")}};
    }
};

TEST(RuntimeOutputTest, ConsumerEffectsReachTheHooksAndTheUsageRegistry)
{
    FakeCliFolder fake;
    fake.setScenario("ollama", "start.print = REPLY GETFILE USAGE\\r\\n");
    TerminalCliBehaviour behaviour;
    behaviour.outputConsumer = std::make_shared<MarkedEffects>();
    Pane pane(fake, "ollama", *TerminalProfiles::fromRawValue(QStringLiteral("ollama")), behaviour);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !pane.usage.records.isEmpty(); }));
    EXPECT_EQ(pane.egress, QStringList {"ollama:hello"});
    EXPECT_TRUE(pane.fileRequests.contains("ollama:notes.md"));
    ASSERT_EQ(pane.usage.records.size(), 1);
    EXPECT_EQ(pane.usage.records.first().keys(), QStringList {"ollama"});
    EXPECT_EQ(pane.usage.records.first().value("ollama").context->used, 1200);
    // The idle tick's effects are handled the same way.
    const qsizetype before = pane.fileRequests.size();
    pane.runtime->tick();
    ASSERT_EQ(pane.fileRequests.size(), before + 1);
    EXPECT_EQ(pane.fileRequests.last(), "ollama:late.md");
}

TEST(RuntimeOutputTest, ShellPaneDropsConsumerEffects)
{
    TestSupport::ManualClock clock;
    RecordingUsage usage;
    DispatchTelemetrySink telemetry;
    DeliveryReceipts receipts;
    BugReportRecording bugReports;
    DebugMirrorRecording mirror;
    QStringList hooks;
    TerminalRuntimeServices services
        = runtimeServicesOver(clock, clock, telemetry, receipts, bugReports, mirror, usage);
    services.onEgress = [&](const QString &a, const OllamaEnvelope &) { hooks << a; };
    services.onFileRequest = [&](const QString &a, const QString &) { hooks << a; };
    TerminalCliBehaviour behaviour;
    behaviour.outputConsumer = std::make_shared<MarkedEffects>();
    TerminalRuntime runtime("pane_sh", TerminalProfile::Shell, std::nullopt, behaviour, services);
    runtime.receiveOutput("REPLY GETFILE USAGE\r\n");
    runtime.tick();
    EXPECT_TRUE(hooks.isEmpty());
    EXPECT_TRUE(usage.records.isEmpty());
}

TEST(RuntimeTickTest, PaneWithoutViewAfterBootRevealsItsConsoleAtMostEveryThirtySeconds)
{
    TestSupport::ManualClock clock;
    TerminalRuntimeServices services = TerminalRuntimeServices::quiet(clock, clock);
    RecordingTelemetry telemetry;
    TerminalRuntimeServices recording
        = runtimeServicesOver(clock, clock, telemetry, services.receipts, services.bugReports,
                              services.mirror, services.usage);
    QStringList reveals;
    recording.revealConsoleToReattach = [&](const QString &agent) { reveals << agent; };
    TerminalRuntime runtime("pane_r", *TerminalProfiles::fromRawValue(QStringLiteral("claude")),
                            std::nullopt, {}, recording);
    runtime.receiveOutput(QByteArray("\xe2\x9d\xaf "));
    clock.advance(5s);
    runtime.tick();
    ASSERT_TRUE(runtime.readyFired());

    runtime.enqueueDispatch(body, true, QStringLiteral("d1"));
    const QList<Milliseconds> steps {20s, 11s, 1s};
    for (const Milliseconds step : steps) {
        clock.advance(step);
        runtime.tick();
    }
    EXPECT_EQ(reveals, QStringList({"claude", "claude"}));
    EXPECT_EQ(runtime.dispatchQueue().size(), 1);
    // Its log line names the pane once.
    const QStringList revealLines = telemetry.lines.filter(QStringLiteral("surface detached"));
    ASSERT_EQ(revealLines.size(), 2);
    EXPECT_TRUE(revealLines.first().startsWith(
        QStringLiteral("[terminal] claude surface detached post-boot")))
        << revealLines.first().toStdString();
    EXPECT_EQ(revealLines.first().count(QStringLiteral("[terminal]")), 1);
}

} // namespace

} // namespace terminal_runtime_test

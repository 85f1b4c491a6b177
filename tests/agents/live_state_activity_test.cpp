#include "agents/live_state/agent_activity.h"
#include "agents/live_state/agent_horizon_registry.h"
#include "agents/terminal/screen_parsers.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace live_state_activity_test {

namespace {

const QDateTime t0(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);

QDateTime at(double seconds)
{
    return t0.addMSecs(qint64(seconds * 1000));
}

AgentActivityNote note(const QString &text, AgentActivitySource source, double seconds)
{
    return {text, source, at(seconds), std::nullopt};
}

TEST(AgentActivityRegistry, ARepeatedTaskKeepsItsFirstTimeAndGoesStaleFromIt)
{
    AgentActivityRegistry registry;
    QSignalSpy changes(&registry, &AgentActivityRegistry::changed);
    registry.record("claude-code", note("fixing the login test", AgentActivitySource::CliTitle, 0),
                    at(0));
    registry.record("claude", note("fixing the login test", AgentActivitySource::CliTitle, 899),
                    at(899));
    EXPECT_EQ(changes.size(), 1);
    EXPECT_EQ(registry.taskNote(QString("claude"), at(899))->at, at(0));
    EXPECT_EQ(registry.taskNote(QString("claude"), at(900)), std::nullopt);
    // Nothing for empty ids or texts.
    registry.record("", note("x", AgentActivitySource::CliTitle, 0), at(0));
    registry.record("codex", note("", AgentActivitySource::CliTitle, 0), at(0));
    EXPECT_EQ(changes.size(), 1);
    EXPECT_EQ(registry.taskNote(QString("codex"), at(0)), std::nullopt);
}

TEST(AgentActivityRegistry, AStepStaysOnScreenOneAndAHalfSecondsBeforeTheNextShows)
{
    AgentActivityRegistry registry;
    QSignalSpy changes(&registry, &AgentActivityRegistry::changed);
    registry.record("codex", note("reading a.txt", AgentActivitySource::ToolCall, 0), at(0));
    registry.record("codex", note("thinking", AgentActivitySource::StatusLine, 0.5), at(0.5));
    EXPECT_EQ(changes.size(), 1); // the waiting step is not visible
    EXPECT_EQ(registry.stepNote(QString("codex"), at(1.0))->text, QString("reading a.txt"));
    EXPECT_EQ(registry.stepNote(QString("codex"), at(1.6))->text, QString("thinking"));
    EXPECT_EQ(changes.size(), 1); // a read never notifies

    // A waiting step promoted only once stale is dropped; the shown step stays.
    registry.record("cursor", note("editing b", AgentActivitySource::ToolCall, 0), at(0));
    registry.record("cursor", note("compiling", AgentActivitySource::StatusLine, 0.5), at(0.5));
    EXPECT_EQ(registry.stepNote(QString("cursor"), at(13))->text, QString("editing b"));

    // A stale shown step gives way at once.
    registry.record("agy", note("old", AgentActivitySource::StatusLine, 0), at(0));
    registry.record("agy", note("new", AgentActivitySource::StatusLine, 20), at(20));
    EXPECT_EQ(registry.stepNote(QString("agy"), at(20))->text, QString("new"));

    registry.clearStep("agy");
    EXPECT_EQ(registry.stepNote(QString("agy"), at(20)), std::nullopt);
    const qsizetype before = changes.size();
    registry.clearStep("agy"); // nothing left: silent
    registry.removeEntry("nobody");
    EXPECT_EQ(changes.size(), before);
    registry.removeEntry("AGY");
    EXPECT_EQ(changes.size(), before + 1);
}

AgentActivityLine::Inputs working(double nowSeconds)
{
    AgentActivityLine::Inputs inputs;
    inputs.emphasis = AgentRowState::Emphasis::Working;
    inputs.baseLabel = QStringLiteral("Working");
    inputs.task = AgentActivityNote {"fixing login", AgentActivitySource::BoardCard, t0, "card"};
    inputs.step = AgentActivityNote {"reading a", AgentActivitySource::ToolCall, t0, "Read"};
    inputs.startedAt = t0;
    inputs.isStale = true;
    inputs.isAwaitingBackgroundTask = true;
    inputs.horizon
        = AgentQuietWindow::DeclaredHorizon {30, t0, std::nullopt, std::nullopt, std::nullopt};
    inputs.now = at(nowSeconds);
    return inputs;
}

TEST(AgentActivityLine, MakeBuildsTheDetailedLineOnlyForWorkingThinkingAndNeedsYou)
{
    const AgentActivityLine::Line line = AgentActivityLine::make(working(600));
    EXPECT_EQ(line.headline, QString("Working"));
    EXPECT_EQ(line.task, QString("fixing login"));
    EXPECT_EQ(line.step, std::nullopt); // a tool call is fresh for 45 s
    EXPECT_EQ(line.elapsed, QString("10m00s"));
    EXPECT_TRUE(line.isStale);
    EXPECT_TRUE(line.isAwaitingBackgroundTask);
    EXPECT_EQ(line.help, QString("card"));
    EXPECT_EQ(line.horizonFill, 33);
    EXPECT_EQ(AgentActivityLine::make(working(900)).horizonFill, 50); // half of 30 minutes
    EXPECT_EQ(line.horizonOverrun, std::nullopt);
    EXPECT_EQ(line.horizonHelp, QString("estimated ~30m"));
    EXPECT_FALSE(line.horizonProvisional);

    const AgentActivityLine::Line overrun = AgentActivityLine::make(working(1800));
    EXPECT_EQ(overrun.horizonFill, std::nullopt);
    EXPECT_EQ(overrun.horizonOverrun, QString("past its own ~30m estimate"));
    EXPECT_EQ(AgentActivityLine::make(working(10)).help, QString("Read"));

    AgentActivityLine::Inputs unobserved = working(60);
    unobserved.isUnobserved = true;
    unobserved.horizon->estimatedBy = QStringLiteral("ondrel");
    const AgentActivityLine::Line seen = AgentActivityLine::make(unobserved);
    EXPECT_TRUE(seen.isUnobserved);
    EXPECT_FALSE(seen.isStale);
    EXPECT_FALSE(seen.isAwaitingBackgroundTask);
    EXPECT_EQ(seen.horizonFill, std::nullopt);
    EXPECT_EQ(seen.horizonOverrun, std::nullopt);
    EXPECT_EQ(seen.horizonHelp, std::nullopt);
    EXPECT_FALSE(seen.horizonProvisional);

    AgentActivityLine::Inputs paused = working(60);
    paused.emphasis = AgentRowState::Emphasis::Paused;
    paused.baseLabel = QStringLiteral("Paused");
    EXPECT_EQ(AgentActivityLine::make(paused), AgentActivityLine::Line {QString("Paused")});

    EXPECT_EQ(AgentActivityLine::joined("a", QString("1m05s"), std::nullopt),
              QString("a \u00b7 1m05s"));
}

TEST(TruncateMiddle, KeepsTheHeadNoShorterThanTheTail)
{
    const QString letters = QStringLiteral("abcdefghijklmnop");
    EXPECT_EQ(ScreenParsers::truncateMiddle(letters, 10), QString("abcde\u2026mnop"));
    EXPECT_EQ(ScreenParsers::truncateMiddle(letters, 11), QString("abcde\u2026lmnop"));
    EXPECT_EQ(ScreenParsers::truncateMiddle(letters, 4), QString("ab\u2026p"));
    EXPECT_EQ(ScreenParsers::truncateMiddle(letters, 3), letters);
    EXPECT_EQ(ScreenParsers::truncateMiddle(letters, 16), letters);
    // Characters as a person sees them: a flag is one.
    const QString flags = QStringLiteral("\U0001F1EB\U0001F1F7abcdef\U0001F1E9\U0001F1EA");
    EXPECT_EQ(ScreenParsers::truncateMiddle(flags, 5),
              QStringLiteral("\U0001F1EB\U0001F1F7a\u2026f\U0001F1E9\U0001F1EA"));
}

struct PhraseCase
{
    const char *action;
    const char *detail;
    std::optional<QString> phrase;
};

TEST(ActivityPhrase, ToolNamesAndFilesGiveShortPhrases)
{
    const QList<PhraseCase> cases {
        {"Read", R"({"file_path":"/src/app/README.md"})", QString("reading README.md")},
        {"Read", "not json", QString("reading a file")},
        {"Edit", R"({"path":"", "notebook_path":"/n/book.ipynb"})", QString("editing book.ipynb")},
        {"Write", R"({"filePath":"/dir/"})", QString("editing a file")},
        {"Tool use (WebSearch)", "", QString("searching the web")},
        {"Allow Bash", "", QString("running a command")},
        {"Allow Frobnicate", "", QString("using Frobnicate")},
        {"Run ( )  Glob", "", QString("searching the codebase")},
        {"x", "", std::nullopt},
        {"   ", "", std::nullopt},
        {"use Task", "", QString("delegating a subtask")},
        {"WebFetch", "", QString("fetching a page")},
    };
    for (const PhraseCase &c : cases)
        EXPECT_EQ(activityPhrase(c.action, c.detail), c.phrase) << c.action << " " << c.detail;
    EXPECT_EQ(activityFileLabel(R"({"file_path":"/a/abcdefghijklmnopqrstuvwxyz0123456789.txt"})"),
              QString("abcdefghijklmnop\u2026z0123456789.txt"));
    EXPECT_EQ(activityHelpText("Read", "   "), QString("Read"));
    EXPECT_EQ(activityHelpText("Read", " {} "), QString("Read \u2014 {}"));
}

AgentQuietWindow::DeclaredHorizon horizon(int minutes)
{
    return {minutes, t0, std::nullopt, std::nullopt, std::nullopt};
}

TEST(AgentHorizonRegistry, StoresByCanonicalIdAndEmptiesWholePastFiveHundred)
{
    AgentHorizonRegistry registry;
    QSignalSpy changes(&registry, &AgentHorizonRegistry::changed);
    registry.record("claude-code", horizon(30));
    registry.record("CLAUDE", horizon(30));
    EXPECT_EQ(changes.size(), 1);
    EXPECT_EQ(registry.horizon(QString("claude")), horizon(30));
    registry.record("codex", std::nullopt);
    EXPECT_EQ(changes.size(), 1);
    registry.record("claude", std::nullopt);
    EXPECT_EQ(changes.size(), 2);
    EXPECT_EQ(registry.horizon(QString()), std::nullopt);

    for (int i = 0; i < 500; ++i)
        registry.record(QStringLiteral("a%1").arg(i), horizon(10));
    registry.record("a7", horizon(20));
    EXPECT_EQ(registry.size(), 500);
    registry.record("newcomer", horizon(5));
    EXPECT_EQ(registry.size(), 1);
    EXPECT_EQ(registry.horizon(QString("newcomer")), horizon(5));
    const qsizetype before = changes.size();
    registry.clear();
    registry.clear();
    EXPECT_EQ(changes.size(), before + 1);
}

struct RowCase
{
    const char *name;
    AgentRowState::Inputs inputs;
    QString label;
    AgentRowState::Emphasis emphasis;
    AgentRowState::Accessory accessory;
    AgentRowState::Dot dot;
};

// The row of an agent in the given one state, present as that state says.
AgentRowState::Inputs inState(AgentLiveState state)
{
    AgentRowState::Inputs inputs;
    inputs.state = state;
    inputs.isOnline = isPresent(state);
    inputs.presenceLabel = inputs.isOnline ? QStringLiteral("Online") : QStringLiteral("Offline");
    return inputs;
}

TEST(AgentRowState, LabelEmphasisDotAndAccessoryFollowTheOneState)
{
    using E = AgentRowState::Emphasis;
    using D = AgentRowState::Dot;
    using S = AgentLiveState;
    using Need = TerminalAttention::Need;
    const AgentRowState::Accessory none;
    const AgentRowState::Accessory controls {std::nullopt, false, true};
    const AgentRowState::Accessory attend {std::nullopt, true, true};
    const AgentRowState::Accessory waking {QString("Waking\u2026"), false, false};
    QList<RowCase> cases;
    cases.append({"Ready", inState(S::Ready), "Online", E::Presence, controls, D::Online});
    cases.append({"Offline", inState(S::Offline), "Offline", E::Presence, none, D::Muted});
    cases.append({"Starting", inState(S::Starting), "Waking\u2026", E::Waking, waking, D::Muted});
    for (const auto &[name, need, label] :
         {std::tuple {"SignIn", Need::SignIn, "Needs sign-in"},
          std::tuple {"FolderTrust", Need::FolderTrust, "Needs folder trust"},
          std::tuple {"Question", Need::Answer, "Needs you"}}) {
        auto i = inState(S::NeedsYou);
        i.need = need;
        i.needsAttention = true;
        cases.append({name, i, label, E::NeedsYou, attend, D::Warning});
    }
    {
        auto i = inState(S::Working);
        i.isWorking = i.needsAttention = true;
        cases.append({"PermissionMidTurn", i, "Working\u2026", E::NeedsYou, attend, D::Online});
    }
    {
        auto i = inState(S::Working);
        i.isThinking = true;
        cases.append({"Thinking", i, "Thinking\u2026", E::Thinking, controls, D::Online});
    }
    {
        auto i = inState(S::Ready);
        i.isWorking = i.isUnobserved = true;
        cases.append({"StandingBy", i, "Standing by", E::Unobserved, controls, D::Online});
    }
    {
        auto i = inState(S::Working);
        i.isWorking = true;
        i.isServerHosted = true;
        cases.append({"ServerHostedWorking", i, "Working\u2026", E::Working, none, D::Online});
    }
    cases.append({"Paused", inState(S::Paused), "Paused", E::Paused, controls, D::Warning});
    cases.append({"Stopped", inState(S::Stopped), "Stopped", E::Presence, controls, D::Online});
    {
        auto i = inState(S::Exited);
        i.end = PaneEnd {true, QStringLiteral("Its coding tool ended while starting (code 1).")};
        cases.append({"EndedAtStart", i, "Couldn\u2019t start", E::Presence, none, D::Muted});
        i.end->beforeReady = false;
        cases.append({"EndedLater", i, "Exited", E::Presence, none, D::Muted});
    }
    {
        auto i = inState(S::Starting);
        i.busyLabel = QStringLiteral("Restarting\u2026");
        cases.append({"BusyWaking",
                      i,
                      "Restarting\u2026",
                      E::Busy,
                      {QString("Restarting\u2026"), false, false},
                      D::Muted});
    }
    for (const RowCase &c : cases) {
        EXPECT_EQ(AgentRowState::label(c.inputs), c.label) << c.name;
        EXPECT_EQ(AgentRowState::emphasis(c.inputs), c.emphasis) << c.name;
        EXPECT_EQ(AgentRowState::accessory(c.inputs, true, true), c.accessory) << c.name;
        EXPECT_EQ(AgentRowState::dot(c.inputs), c.dot) << c.name;
    }
}

} // namespace

} // namespace live_state_activity_test

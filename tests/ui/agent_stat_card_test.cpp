/*
 * Checks the agent stat card from its texts up to its behaviour on screen. A table feeds plain
 * inputs to the card's model and compares each derived text, without a widget. The fixture then
 * builds real cards over its own registries and records what the buttons ask for in one list, so
 * tests can check both the calls and their order. Cards are changed while they are alive, through
 * the pause registry or setAgent, and must update in place. The last tests follow the blur over
 * the stats as presence changes, and save pictures of both states.
 */
#include "ui/agents/agent_stat_card.h"

#include "agents/agent_attention_registry.h"
#include "diagnostics/defect_corpus.h"
#include "motion_checks.h"
#include "roster_agents.h"
#include "screenshots.h"
#include "stand_in_client.h"
#include "task_runner.h"
#include "ui/kit/dialog_center.h"
#include "ui/kit/kit_text.h"
#include "usage/agent_usage_registry.h"
#include "usage/token_counts.h"

#include <QApplication>
#include <QGraphicsBlurEffect>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace agent_stat_card_test {

using TestSupport::waitUntil;

namespace {

AgentUsageReading reading(std::optional<ContextFill> fill, TokenUsage lifetime = {},
                          std::optional<QString> model = std::nullopt)
{
    AgentUsageReading r;
    r.context = fill;
    r.lifetime = lifetime;
    r.model = std::move(model);
    return r;
}

// One row of the table: the inputs and every text the model must derive from them. A row that
// lists its inputs by position depends on the order of the fields in Inputs, so adding or moving a
// field there can shift what a row means.
struct CardCase
{
    const char *name;
    AgentStatCardModel::Inputs inputs;
    QString status;
    // Built from the kind and the model, and absent when the agent has no kind.
    std::optional<QString> subtitle;
    QString usageLine;
    QString available;
    QString contextLabel;
};

class AgentStatCardTexts : public testing::TestWithParam<CardCase>
{
};

TEST_P(AgentStatCardTexts, Derive)
{
    const CardCase &c = GetParam();
    const AgentStatCardModel model(c.inputs);
    EXPECT_EQ(model.statusWord(), c.status);
    EXPECT_EQ(model.subtitle(), c.subtitle);
    EXPECT_EQ(model.usageLine(), c.usageLine);
    EXPECT_EQ(model.availableText(), c.available);
    // A local agent has no context label to compare, so its row leaves the expected text empty.
    if (!model.local())
        EXPECT_EQ(model.contextLabel(), c.contextLabel);
}

// Expected both as the usage line and as the context label when there is neither a reading nor an
// assumed window.
const QString none = "No usage data yet.";

// Percentages are rounded separately: 25000 of 200000 is 12.5 % used and 87.5 % available, shown
// as 13 % and 88 %, which add up to 101. A window of 0 counts as 0 % used instead of dividing by
// zero, and 300 of 200 stops at 100 %. Session tokens add the first two counts, 800 + 434 = 1234,
// and leave out the third, 10000. The model in the reading fills the subtitle when the roster
// names none. The online status is matched by exact case.
INSTANTIATE_TEST_SUITE_P(
    Table, AgentStatCardTexts,
    testing::Values(
        CardCase {"CapitalisedOnlineIsOffline",
                  {rosterAgent("codex-mcp", "Codex", {.status = "Online"})},
                  "Offline",
                  std::nullopt,
                  none,
                  "—",
                  none},
        CardCase {"PausedStillOnline",
                  {rosterAgent("codex-mcp", "Codex", {.kind = "codex", .status = "online"}),
                   std::nullopt, true},
                  "Paused",
                  QString("Codex"),
                  none,
                  "—",
                  none},
        CardCase {"LocalIgnoresTheFill",
                  {rosterAgent("codex-mcp", "Codex",
                               {.kind = "Ollama", .status = "online", .model = "llama3"}),
                   reading(ContextFill {50, 100})},
                  "Online",
                  QString("Ollama · llama3"),
                  "50 of 100 context",
                  "100%",
                  ""},
        CardCase {"AQuarterFull",
                  {rosterAgent("codex-mcp", "Codex", {.kind = "claude", .status = "online"}),
                   reading(ContextFill {25000, 200000})},
                  "Online",
                  QString("Claude"),
                  "25K of 200K context",
                  "88%",
                  "Context 13% used, 88% available"},
        CardCase {
            "NoWindow",
            {rosterAgent("codex-mcp", "Codex", {.status = "online"}), reading(ContextFill {10, 0})},
            "Online",
            std::nullopt,
            "10 of 0 context",
            "100%",
            "Context 0% used, 100% available"},
        CardCase {"Overfull",
                  {rosterAgent("codex-mcp", "Codex", {.status = "online"}),
                   reading(ContextFill {300, 200})},
                  "Online",
                  std::nullopt,
                  "300 of 200 context",
                  "0%",
                  "Context 100% used, 0% available"},
        CardCase {"AssumedWindow",
                  {rosterAgent("codex-mcp", "Codex",
                               {.kind = "gemini", .status = "online", .model = "gemini-pro"}),
                   std::nullopt, false, false, 2000000},
                  "Online",
                  QString("Gemini · gemini-pro"),
                  "≈2.0M context window · live usage not reported",
                  "—",
                  "≈2.0M context window · live usage not reported"},
        CardCase {"SessionTokens",
                  {rosterAgent("codex-mcp", "Codex", {.kind = "codex"}),
                   reading(std::nullopt, TokenUsage {800, 434, 10000, 0}, QString("gpt-5"))},
                  "Offline",
                  QString("Codex · gpt-5"),
                  "1.2K tokens used this session",
                  "—",
                  "1.2K tokens used this session"},
        // Its one state, as its row reads it, wins over the server's listing.
        CardCase {
            "ListedOnlineWhileStarting",
            {.agent = rosterAgent("codex-mcp", "Codex", {.kind = "codex", .status = "online"}),
             .live = AgentLiveStateInputs {.isOnline = true, .isStarting = true}},
            "Waking",
            QString("Codex"),
            none,
            "—",
            none},
        CardCase {
            "SignedOut",
            {.agent = rosterAgent("codex-mcp", "Codex", {.kind = "codex", .status = "online"}),
             .live
             = AgentLiveStateInputs {.isOnline = true, .need = TerminalAttention::Need::SignIn}},
            "Needs sign-in",
            QString("Codex"),
            none,
            "—",
            none},
        CardCase {
            "EndedAtStart",
            {.agent = rosterAgent("codex-mcp", "Codex", {.kind = "codex", .status = "online"}),
             .live
             = AgentLiveStateInputs {.isOnline = true, .end = PaneEnd {true, "ended (code 1)"}}},
            "Couldn\u2019t start",
            QString("Codex"),
            none,
            "—",
            none},
        CardCase {"ZeroTokens",
                  {rosterAgent("codex-mcp", "Codex"), reading(std::nullopt, TokenUsage {})},
                  "Offline",
                  std::nullopt,
                  none,
                  "—",
                  none}),
    [](const testing::TestParamInfo<CardCase> &info) { return info.param.name; });

TEST(TokenCounts, Compact)
{
    // Below 1000 the number is shown whole. Small multiples of a unit keep one decimal, 1.2K and
    // 2.0M, while 25K has none. Billions are the largest unit, so 3.5 trillion reads 3500B.
    EXPECT_EQ(formatTokenCount(0), QString("0"));
    EXPECT_EQ(formatTokenCount(999), QString("999"));
    EXPECT_EQ(formatTokenCount(1234), QString("1.2K"));
    EXPECT_EQ(formatTokenCount(25000), QString("25K"));
    EXPECT_EQ(formatTokenCount(2000000), QString("2.0M"));
    EXPECT_EQ(formatTokenCount(3500000000000LL), QString("3500B"));
}

class StatCard : public testing::Test
{
protected:
    std::unique_ptr<AgentStatCard> card(DiscussionAgent row)
    {
        // Each action only adds its name to the list. A button that does its work and then closes
        // the card therefore leaves two entries, in that order.
        AgentStatCard::Actions actions {[this] { calls << "view"; }, [this] { calls << "wake"; },
                                        [this] { calls << "shutdown"; },
                                        [this] { calls << "dismiss"; }};
        // The window answer is read from the fixture's flag at the moment of the call, so a test
        // may flip the flag between two clicks. The live state is always empty, which leaves the
        // card with the roster's status alone.
        AgentStatCard::Services services {
            .usage = usage,
            .pauses = pauses,
            .windows = windows,
            .hasWindow = [this](const QString &) { return hasWindow; },
            .defects = defects,
            .dialogs = dialogs,
            .liveState
            = [](const DiscussionAgent &) { return std::optional<AgentLiveStateInputs>(); }};
        return std::make_unique<AgentStatCard>(std::move(row), actions, *stand.client, std::nullopt,
                                               services);
    }

    TestSupport::StandInClient stand;
    AgentUsageRegistry usage;
    AgentPauseRegistry pauses;
    ContextWindowTable windows;
    DefectCorpus defects;
    TWDialogCenter dialogs;
    bool hasWindow = false;
    QStringList calls;
};

} // namespace

TEST_F(StatCard, AnOfflineCardBlursItsStatsAndOffersToStartATool)
{
    auto offline = card(rosterAgent("codex-mcp", "Codex", {.kind = "codex"}));
    EXPECT_EQ(offline->width(), AgentStatCard::cardWidth);
    auto *blur = qobject_cast<QGraphicsBlurEffect *>(offline->statsArea()->graphicsEffect());
    ASSERT_NE(blur, nullptr);
    EXPECT_EQ(blur->blurRadius(), 5);
    ASSERT_NE(offline->startButton(), nullptr);
    offline->startButton()->click();
    // Starting a tool is the same request as waking the agent, and the card closes only after the
    // request is made.
    EXPECT_EQ(calls, (QStringList {"wake", "dismiss"}));

    auto online = card(rosterAgent("codex-mcp", "Codex", {.kind = "codex", .status = "online"}));
    EXPECT_EQ(online->statsArea()->graphicsEffect(), nullptr);
    EXPECT_EQ(online->powerButton()->toolTip(), plainToolTip("Shut down Codex"));
    // The pause is set under "codex" although the agent's id is "codex-mcp", so this also checks
    // that the two names meet. The card must hear the change from the registry, as nothing calls
    // setAgent here.
    pauses.setPaused("codex", true);
    EXPECT_EQ(online->accessibleName(), QString("Codex stats, Paused"));

    auto unlaunchable = card(rosterAgent("codex-mcp", "Codex", {.kind = "inapp"}));
    // This card is not shown, so isVisible() would be false for its parts in any case. isHidden()
    // on a child tells whether the card hid that part itself.
    EXPECT_TRUE(unlaunchable->startButton()->isHidden());
    // The offline overlay stays for an agent that can't be launched; only the button to start it
    // goes away.
    EXPECT_FALSE(unlaunchable->findChild<QWidget *>("agentStats.offline")->isHidden());
    EXPECT_FALSE(unlaunchable->powerButton()->isEnabled());
    EXPECT_EQ(unlaunchable->consoleButton()->toolTip(),
              plainToolTip("This agent can't be launched"));
}

TEST_F(StatCard, ViewConsoleAsksFirstWithoutAWindowAndCancelKeepsTheCard)
{
    hasWindow = true;
    auto withWindow
        = card(rosterAgent("codex-mcp", "Codex", {.kind = "codex", .status = "online"}));
    withWindow->show();
    withWindow->consoleButton()->click();
    EXPECT_EQ(calls, (QStringList {"view", "dismiss"}));
    EXPECT_FALSE(dialogs.hasRequest());

    calls.clear();
    hasWindow = false;
    auto without = card(rosterAgent("codex-mcp", "Codex", {.kind = "codex", .status = "online"}));
    without->show();
    without->consoleButton()->click();
    // The click has only asked so far: the card stays open and remembers the question until the
    // request ends.
    EXPECT_TRUE(without->confirmViewTerminal());
    ASSERT_TRUE(dialogs.hasRequest());
    EXPECT_EQ(dialogs.request()->spec.title, QString("Open Codex's console?"));
    // Ending the request without running its primary action is the cancel. The card must then
    // clear its flag, or it would go on believing that a question is open.
    dialogs.endRequest();
    EXPECT_FALSE(without->confirmViewTerminal());
    EXPECT_TRUE(calls.isEmpty());

    // Asking a second time shows that a cancelled question does not block the next one.
    without->consoleButton()->click();
    ASSERT_TRUE(dialogs.hasRequest());
    // Confirming wakes the agent instead of viewing it, because without a window there is no
    // console to bring forward.
    dialogs.request()->spec.primary.perform(QString());
    EXPECT_EQ(calls, (QStringList {"wake", "dismiss"}));
}

// A shown card keeps its parts through a pause and a presence change: the focused button stays
// focused and only what it says changes.
TEST_F(StatCard, APauseAndAPresenceChangeKeepTheFocusedButtonAndItsParts)
{
    auto shown = card(rosterAgent("codex-mcp", "Codex", {.kind = "codex", .status = "online"}));
    shown->show();
    // Qt gives keyboard focus only inside the active window, so the card is made active before the
    // button asks for focus.
    QApplication::setActiveWindow(shown.get());
    QPushButton *power = shown->powerButton();
    QPushButton *console = shown->consoleButton();
    power->setFocus();
    ASSERT_TRUE(waitUntil([&] { return power->hasFocus(); }));

    pauses.setPaused("codex", true);
    EXPECT_EQ(shown->accessibleName(), QString("Codex stats, Paused"));
    shown->setAgent(rosterAgent("codex-mcp", "Codex", {.kind = "codex"}));
    // The pause is still set here, yet the card reads Offline: a pause shows only on an agent that
    // is online.
    EXPECT_EQ(shown->accessibleName(), QString("Codex stats, Offline"));
    // Comparing the pointers proves that the button was updated and not replaced. A new button
    // would lose the focus and leave the earlier pointer dangling.
    EXPECT_EQ(shown->powerButton(), power);
    EXPECT_EQ(shown->consoleButton(), console);
    EXPECT_TRUE(power->hasFocus());
    EXPECT_EQ(power->toolTip(), plainToolTip("Wake Codex"));

    // Enter on the focused power button now wakes the agent.
    QTest::keyClick(power, Qt::Key_Space);
    EXPECT_EQ(calls, (QStringList {"wake", "dismiss"}));
}

// The stats' veil comes and goes with an ease-in-out of 0.2 s as the agent goes offline and
// back, at once while motion is reduced.
class StatCardVeil
    : public StatCard
    , public testing::WithParamInterface<bool>
{
protected:
    // Passes on whether motion is reduced, so one test body serves both runs. The checks that
    // follow a call expect the end state of the change.
    void expectEase(QWidget *stats)
    {
        TestSupport::expectEasing(stats, GetParam(), 200, QEasingCurve::InOutQuad);
    }
};

TEST_P(StatCardVeil, TheVeilEasesInAndOutWithThePresence)
{
    auto shown = card(rosterAgent("codex-mcp", "Codex", {.kind = "codex", .status = "online"}));
    // Set before the card is shown and before its presence changes, so the first ease already
    // follows it.
    shown->setProperty("reduceMotion", GetParam());
    shown->show();
    QWidget *stats = shown->statsArea();
    EXPECT_EQ(stats->graphicsEffect(), nullptr);
    EXPECT_TRUE(shown->offlineOverlay()->isHidden());

    shown->setAgent(rosterAgent("codex-mcp", "Codex", {.kind = "codex"}));
    // Checked before the ease is followed: the stats stop taking the mouse as soon as the agent
    // goes offline, not when the blur is complete.
    EXPECT_TRUE(stats->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(shown->offlineOverlay()->isVisible());
    expectEase(stats);
    auto *blur = qobject_cast<QGraphicsBlurEffect *>(stats->graphicsEffect());
    ASSERT_NE(blur, nullptr);
    EXPECT_EQ(blur->blurRadius(), 5);
    EXPECT_TRUE(shown->startButton()->isVisible());

    shown->setAgent(rosterAgent("codex-mcp", "Codex", {.kind = "codex", .status = "online"}));
    // The mouse comes back at once as well, while the blur is still easing out.
    EXPECT_FALSE(stats->testAttribute(Qt::WA_TransparentForMouseEvents));
    expectEase(stats);
    // At the end the effect is removed altogether, not left at a radius of 0, and the overlay is
    // hidden with it.
    EXPECT_EQ(stats->graphicsEffect(), nullptr);
    EXPECT_TRUE(shown->offlineOverlay()->isHidden());
}

// The parameter is true when motion is reduced, and it names the run.
INSTANTIATE_TEST_SUITE_P(Motion, StatCardVeil, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool> &info) {
                             return info.param ? "ReducedMotion" : "Moving";
                         });

} // namespace agent_stat_card_test

namespace agent_stat_card_test {

// One card as its agent goes offline under it.
TEST_F(StatCard, Screenshots)
{
    // The test only produces pictures, so without a folder for them it reports itself as skipped.
    if (qEnvironmentVariable("TALLOWIN_SCREENSHOT_DIR").isEmpty())
        GTEST_SKIP() << "TALLOWIN_SCREENSHOT_DIR not set";
    Theme theme {*qApp};
    auto shown = card(rosterAgent("codex-mcp", "Codex", {.kind = "codex", .status = "online"}));
    shown->show();
    for (const bool online : {true, false}) {
        // Both branches are spelled as optionals because the conditional operator needs one common
        // type for text and no text.
        shown->setAgent(rosterAgent(
            "codex-mcp", "Codex",
            {.kind = "codex", .status = online ? std::optional<QString>("online") : std::nullopt}));
        // Waits for the veil's animation to end, so that a picture does not catch the blur
        // halfway.
        ASSERT_TRUE(waitUntil([&] { return Motion::running(shown->statsArea()) == nullptr; }));
        TestSupport::saveInBothSchemes(
            theme, online ? "stat-card-online" : "stat-card-offline", [&](ColorScheme) {
                // Lets the events of the scheme change run before the card is grabbed.
                TestSupport::processEventsFor(std::chrono::milliseconds(100));
                return shown->grab();
            });
    }
}

} // namespace agent_stat_card_test

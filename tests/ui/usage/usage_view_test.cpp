// The Usage page: its rules (provider groups and order, the online key, what a card shows and in
// which colour, the wake offer), the page drawn over a roster and plan windows (empty state,
// cards, checking row, notes), the offer made once per visit and its "Turn on" clicked, the
// 3 s refresh only while shown, and the context fuel gauge.
#include "../fake_help_links.h"
#include "app/shell_notifications.h"
#include "deferred_completions.h"
#include "manual_clock.h"
#include "quiet_roster_parts.h"
#include "realtime/workspace_roster_store.h"
#include "room_and_team_doubles.h"
#include "roster_agents.h"
#include "task_runner.h"
#include "ui/kit/dialog_host.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/skeletons.h"
#include "ui/usage/context_fuel_gauge.h"
#include "ui/usage/models/usage_page_rules.h"
#include "ui/usage/provider_card.h"
#include "ui/usage/usage_view.h"
#include "usage/agent_usage_registry.h"
#include "usage/claude_usage_probe.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace usage_view_test {

namespace {

using namespace std::chrono_literals;
using namespace UsagePage;

// Builds a window whose refill time is fixed at 3:00 PM, so cases differ in label, share used and
// countdown. Passing std::nullopt as the last argument gives a window without a countdown.
PlanWindow planWindow(const char *label, qint64 percent, std::optional<QString> in = "2h 0m")
{
    return {label, percent, "3:00 PM", in};
}

// Reduces the groups to their provider names in the order given, so that one comparison checks
// both which groups exist and how they are sorted.
QStringList providers(const QList<ProviderGroup> &groups)
{
    QStringList names;
    for (const ProviderGroup &group : groups)
        names << group.provider;
    return names;
}

TEST(UsagePageRules, GroupsOnlineAgentsByProviderInProviderOrder)
{
    // The input is out of order on purpose, and "Claude" and "claude" must land in one group.
    // Codex has a single agent here and it is offline, so no OpenAI Codex group may appear at all.
    const QList<ProviderGroup> groups
        = providerGroups({rosterAgent("cy", "Cy", {.kind = "cursor", .status = "online"}),
                          rosterAgent("zed", "Zed", {.kind = "claude", .status = "online"}),
                          rosterAgent("agy", "Agy", {.kind = "antigravity", .status = "online"}),
                          rosterAgent("ada", "Ada", {.kind = "Claude", .status = "online"}),
                          rosterAgent("off", "Off", {.kind = "claude", .status = "offline"}),
                          rosterAgent("shout", "Shout", {.kind = "codex", .status = "offline"}),
                          rosterAgent("gem", "Gem", {.kind = "gemini", .status = "online"})});
    EXPECT_EQ(providers(groups), QStringList({"Claude", "Cursor", "Antigravity", "Gemini"}));
    // Within a group the agents go by name: Zed stands before Ada in the input but after her here.
    // The offline Claude agent is left out of the group.
    EXPECT_EQ(groups.first().agents,
              (QList<DiscussionAgent> {
                  rosterAgent("ada", "Ada", {.kind = "Claude", .status = "online"}),
                  rosterAgent("zed", "Zed", {.kind = "claude", .status = "online"})}));
    // The helper sets the status from its options, so the test overwrites effectiveStatus
    // afterwards. A capital letter alone is enough to drop the agent, and a group that would hold
    // nobody is not created.
    DiscussionAgent shouted = rosterAgent("kit", "Kit", {.kind = "claude", .status = "online"});
    shouted.effectiveStatus = "Online";
    EXPECT_TRUE(providerGroups({shouted}).isEmpty()) << "only exactly \"online\" is online";
    // True means that the first name sorts before the second. Local (Ollama) has rank 3 and so
    // precedes a provider without a place of its own, while Cursor comes after OpenAI Codex.
    EXPECT_TRUE(providerOrder("Local (Ollama)", "Other"));
    EXPECT_FALSE(providerOrder("Cursor", "OpenAI Codex"));
    // Gemini and Antigravity share rank 100, so rank alone does not settle their order. In the
    // grouping test above Antigravity still comes first of the two.
    EXPECT_EQ(providerRank("Gemini"), 100);
    EXPECT_EQ(providerRank("Antigravity"), 100);
    EXPECT_EQ(providerRank("Local (Ollama)"), 3);
}

TEST(UsagePageRules, TheOnlineKeyChangesWithEveryComingAndGoing)
{
    const QList<DiscussionAgent> roster {
        rosterAgent("ada", "Ada", {.kind = "claude", .status = "online"}),
        rosterAgent("bo", "Bo", {.kind = "codex", .status = "offline"})};
    // The key lists agents in roster order as id:online, offline ones included. An agent that
    // joins, leaves or changes state therefore gives a different string, which makes comparing two
    // keys enough to notice a change.
    EXPECT_EQ(onlineKey(roster), QString("ada:true,bo:false"));
    EXPECT_EQ(onlineKey({}), QString());
    EXPECT_EQ(agentCount(1), QString("1 agent"));
    EXPECT_EQ(agentCount(2), QString("2 agents"));
    // Zero takes the plural; the singular is for exactly one.
    EXPECT_EQ(agentCount(0), QString("0 agents"));
}

// One row of the card reading table. The waitedOut field stands last with a default so that rows
// which have not waited can leave it out of their braces.
struct ReadingCase
{
    // Becomes part of the test's name through the lambda at the end of the table, so it must be
    // unique within the table and made of letters and digits, as GoogleTest requires.
    const char *name;
    ProviderGroup group;
    // Whether a Claude probe has already answered. In the table it decides between checking and a
    // note for a Claude card without windows; a Codex card keeps checking even when it is true.
    bool probed;
    CardReading reading;
    bool waitedOut = false;
};

class CardReadings : public testing::TestWithParam<ReadingCase>
{
};

TEST_P(CardReadings, ShowTheFirstAgentWithWindowsElseWaitOrExplain)
{
    // The rows share these limits. Bea has two windows, Cody has an entry with an empty list, and
    // the other agents have no entry. Cody's rows show that an empty list counts as no reading.
    PlanLimitRegistry limits;
    limits.update({{"bea", {planWindow("5-hour", 30), planWindow("Weekly", 60)}}, {"cody", {}}});
    EXPECT_EQ(cardReading(GetParam().group, limits, GetParam().probed, GetParam().waitedOut),
              GetParam().reading);
}

using Kind = CardReading::Kind;

// In the first row Ada has no windows, so the reading falls to Bea, the next by name. Her Weekly
// window at 60 beats the 5-hour one at 30 and becomes the headline, and the other moves to the
// last field. A window wins over waiting, and it still wins when waitedOut is true. Without a
// window, Claude waits for the probe or the end of the wait, Codex waits for the end of the wait
// alone, and Cursor explains itself at once.
INSTANTIATE_TEST_SUITE_P(
    Groups, CardReadings,
    testing::Values(
        ReadingCase {"TheSecondByNameHasWindows",
                     {"Claude",
                      {rosterAgent("ada", "Ada", {.kind = "claude", .status = "online"}),
                       rosterAgent("bea", "Bea", {.kind = "claude", .status = "online"})}},
                     false,
                     {Kind::Window, planWindow("Weekly", 60), {}, {planWindow("5-hour", 30)}}},
        ReadingCase {
            "ClaudeBeforeTheFirstProbe",
            {"Claude", {rosterAgent("cal", "Cal", {.kind = "claude", .status = "online"})}},
            false,
            {Kind::Checking, std::nullopt, {}}},
        ReadingCase {
            "ClaudeAfterIt",
            {"Claude", {rosterAgent("cal", "Cal", {.kind = "claude", .status = "online"})}},
            true,
            {Kind::Note, std::nullopt, "No reading yet — needs a Claude Pro/Max plan."}},
        ReadingCase {
            "CodexWaitsForItsWindow",
            {"OpenAI Codex", {rosterAgent("cody", "Cody", {.kind = "codex", .status = "online"})}},
            true,
            {Kind::Checking, std::nullopt, {}}},
        ReadingCase {
            "CodexThatWaitedOutExplains",
            {"OpenAI Codex", {rosterAgent("cody", "Cody", {.kind = "codex", .status = "online"})}},
            true,
            {Kind::Note, std::nullopt, "No reading yet — appears after this agent’s next turn."},
            true},
        ReadingCase {
            "ClaudeWhoseProbeNeverAnsweredExplains",
            {"Claude", {rosterAgent("cal", "Cal", {.kind = "claude", .status = "online"})}},
            false,
            {Kind::Note, std::nullopt, "No reading yet — needs a Claude Pro/Max plan."},
            true},
        ReadingCase {
            "WindowsStillShowAfterTheWait",
            {"Claude", {rosterAgent("bea", "Bea", {.kind = "claude", .status = "online"})}},
            false,
            {Kind::Window, planWindow("Weekly", 60), {}, {planWindow("5-hour", 30)}},
            true},
        ReadingCase {
            "CursorExplains",
            {"Cursor", {rosterAgent("cy", "Cy", {.kind = "cursor", .status = "online"})}},
            false,
            {Kind::Note, std::nullopt, "Cursor doesn’t publish usage — check your account page."}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(UsagePageRules, TheShareUsedTakesItsStatusColour)
{
    // Compares addresses, because the rule returns a reference to a shared token and two tokens
    // might resolve to the same colour. The four values sit on both sides of the two limits:
    // warning starts at 55 and danger at 70.
    EXPECT_EQ(&usedColor(54), &Tokens::success);
    EXPECT_EQ(&usedColor(55), &Tokens::warning);
    EXPECT_EQ(&usedColor(69), &Tokens::warning);
    EXPECT_EQ(&usedColor(70), &Tokens::danger);
}

TEST(UsagePageRules, TheWakeOfferNamesOneAgentOrCountsThem)
{
    int posted = 0;
    // Without a team name the scope falls back to "the team". With a single agent the button
    // carries that agent's name instead of a count.
    const TWDialogSpec one
        = wakeDialog({rosterAgent("ada", "Ada", {.kind = "claude", .status = "offline"})},
                     std::nullopt, [&] { ++posted; });
    EXPECT_EQ(one.key, QString("wakeTeam"));
    EXPECT_EQ(one.symbol, QString("power.circle"));
    EXPECT_EQ(one.scope, QString("the team"));
    EXPECT_EQ(one.title, QString("Turn on the team?"));
    EXPECT_EQ(one.primary.title, QString("Turn on Ada"));
    EXPECT_EQ(one.cancelTitle, QString("Cancel"));
    EXPECT_FALSE(one.secondary);
    EXPECT_FALSE(one.help);
    ASSERT_EQ(one.who.size(), 1);
    EXPECT_EQ(one.who.first().agentId, QString("ada"));
    EXPECT_FALSE(one.who.first().online);
    // Building the dialog must not run the action. The counter goes from 0 to 1 when the primary
    // button's action is performed, which shows that the callback handed in is the one wired to
    // it.
    one.primary.perform({});
    EXPECT_EQ(posted, 1);
    // Two things change against the first dialog: three agents turn the button into a count, and
    // the given team name replaces the general scope.
    const TWDialogSpec three
        = wakeDialog({rosterAgent("a", "A", {.kind = "claude", .status = "offline"}),
                      rosterAgent("b", "B", {.kind = "codex", .status = "offline"}),
                      rosterAgent("c", "C", {.kind = "cursor", .status = "offline"})},
                     QString("Crew"), [] {});
    EXPECT_EQ(three.primary.title, QString("Turn on 3 agents"));
    EXPECT_EQ(three.scope, QString("Crew"));
}

// One gauge drawn 200 pixels wide. The width field is the expected length of the fill in those
// pixels, and colour is null for the row without a fill, which returns before reading it.
struct GaugeCase
{
    const char *name;
    std::optional<ContextFill> fill;
    const DynamicColor *colour;
    qreal width;
};

class FuelGauges : public testing::TestWithParam<GaugeCase>
{
};

TEST_P(FuelGauges, FillByTheShareInUseInItsColour)
{
    ContextFuelGauge gauge(GetParam().fill, 8);
    gauge.resize(200, 8);
    // Grabbing renders the widget without showing it. The samples below are taken on row 4,
    // halfway down the 8 pixel height, and their coordinates match widget units at a device pixel
    // ratio of 1.
    const QImage drawn = gauge.grab().toImage();
    const QColor track = Tokens::hairline.resolve(&gauge);
    // No fill is a state of its own, different from an empty one: the middle of the gauge shows
    // the bare track. The checks after this dereference the fill, so this branch has to return.
    if (!GetParam().fill) {
        EXPECT_EQ(drawn.pixelColor(100, 4), track) << "the track alone";
        return;
    }
    EXPECT_EQ(&ContextFuelGauge::fillColor(*GetParam().fill), GetParam().colour);
    EXPECT_DOUBLE_EQ(ContextFuelGauge::fillWidth(*GetParam().fill, 200), GetParam().width);
    // Samples 6 pixels inside the end of the fill, clear of its edge. For a width of 140 that is
    // pixel 134. The 2 pixel fill is skipped, since 2 - 6 would lie outside the image.
    if (GetParam().width >= 20)
        EXPECT_EQ(drawn.pixelColor(int(GetParam().width) - 6, 4),
                  GetParam().colour->resolve(&gauge));
    // Samples 6 pixels past the end, so 146 for a width of 140, where the track must show again. A
    // full gauge is skipped, since 206 lies beyond its 200 pixels.
    if (GetParam().width <= 180)
        EXPECT_EQ(drawn.pixelColor(int(GetParam().width) + 6, 4), track);
}

// Half of the window gives 100 of 200 pixels. 260000 of 200000 would give 260 and is capped at
// 200. A window of 0 allows no division, so that row expects a 2 pixel stub in the success colour.
// The shares of 50, 60 and 70 percent fall into the same colour bands as the percentages on the
// cards.
INSTANTIATE_TEST_SUITE_P(
    Fills, FuelGauges,
    testing::Values(GaugeCase {"HalfGreen", ContextFill {100000, 200000}, &Tokens::success, 100},
                    GaugeCase {"AmberSixty", ContextFill {120000, 200000}, &Tokens::warning, 120},
                    GaugeCase {"RedSeventy", ContextFill {140000, 200000}, &Tokens::danger, 140},
                    GaugeCase {"RedFull", ContextFill {260000, 200000}, &Tokens::danger, 200},
                    GaugeCase {"NoWindowIsTwoGreen", ContextFill {5000, 0}, &Tokens::success, 2},
                    GaugeCase {"NoFill", std::nullopt, nullptr, 0}),
    [](const auto &info) { return std::string(info.param.name); });

// The page in a window with its dialog host, over a roster, plan windows and a team.
class Page : public testing::Test
{
protected:
    // Members are built in the order they are declared and destroyed in reverse. The clock must
    // stay first because the roster parts, the roster and the shimmer take it while being built.
    // Time in these tests moves when advance is called, not by itself.
    TestSupport::ManualClock clock;
    TestSupport::QuietRosterParts rosterParts {clock};
    WorkspaceRosterStore roster {clock, clock, rosterParts.collaborators()};
    PlanLimitRegistry limits;
    // The probe gets a capture that finishes at once with a default result and a list of online
    // agents that is always empty, so no command line tool is started by a test.
    ClaudeUsageProbe probe {
        [](QString, TallowinKit::Milliseconds) -> QCoro::Task<CLIInvoke::CaptureResult> {
            co_return CLIInvoke::CaptureResult {};
        },
        [] { return QList<OnlineAgent>(); }};
    // Supplies the deployed teams behind the wake offer. Tests that expect an offer fill it before
    // they open the page or change the roster.
    FakePersonaReading recipes;
    TWDialogCenter dialogs;
    FakeHelpLinks help;
    ShimmerClock shimmer {clock};
    ShellNotificationHub hub;
    // Counts refreshes that were started, not finished: it goes up before the wait, so a hanging
    // refresh is already included.
    int refreshes = 0;
    // When set, each refresh waits until the test completes it.
    bool refreshHangs = false;
    TestSupport::DeferredCompletions<bool> slowRefresh;
    // Counts startActiveTeam notifications, which is how the tests see that "Turn on" was really
    // acted upon.
    int startTeam = 0;
    QWidget window;
    // Its initialiser uses the dialogs, the window and the help links, so it has to be declared
    // after all three. Dialog buttons are later looked up as descendants of the window.
    TWDialogHost *host = new TWDialogHost(dialogs, &window, 1, help);

    void SetUp() override
    {
        window.resize(900, 700);
        hub.observe(ShellNotification::startActiveTeam, &window,
                    [this](const QVariant &) { ++startTeam; });
    }

    // Opens one visit to the page; destroying the returned view ends that visit. The view is a
    // child of the window but is owned by the pointer, which works because a deleted QWidget
    // removes itself from its parent. Data set before this call is what the page first draws, and
    // a refresh may still be on its way when it returns.
    std::unique_ptr<UsageView> open()
    {
        auto view = std::make_unique<UsageView>(
            UsageView::Services {roster, limits, probe, recipes, dialogs, shimmer, clock, clock,
                                 hub,
                                 [this]() -> QCoro::Task<> {
                                     ++refreshes;
                                     if (refreshHangs)
                                         co_await slowRefresh.wait("refresh");
                                 }},
            &window);
        view->resize(900, 700);
        // A child reports isVisible only when its ancestors are shown too, so without this line
        // the visibility checks in the tests would fail.
        window.show();
        view->show();
        return view;
    }

    // Names the cards in the order the view holds them, so a comparison covers their order as well
    // as their presence.
    QStringList shownProviders(const UsageView &view) const
    {
        QStringList names;
        for (const ProviderCard *card : view.cards())
            names << card->provider();
        return names;
    }
};

// Without an online agent the page waits, one placeholder for each tool the workspace's agents
// run and none for a tool no agent runs; it follows the roster.
TEST_F(Page, WithoutAnOnlineAgentItWaitsForTheToolsTheWorkspacesAgentsRun)
{
    // The roster's own rows for the person and for everyone run no tool.
    roster.setAgents({rosterAgent("human", "You", {.kind = "human", .status = "offline"}),
                      rosterAgent("all", "Everyone", {.kind = "all", .status = "offline"}),
                      rosterAgent("cody", "Cody", {.kind = "codex", .status = "offline"}),
                      rosterAgent("ada", "Ada", {.kind = "claude", .status = "offline"})});
    auto view = open();
    EXPECT_TRUE(view->emptyState()->isVisible());
    EXPECT_FALSE(view->legend()->isVisible());
    // Reads what is really drawn, the first text in each placeholder, rather than the view's own
    // list. The drawn names are in capitals.
    const auto shown = [&] {
        QStringList names;
        for (const PlaceholderProviderCard *card :
             view->emptyState()->findChildren<PlaceholderProviderCard *>())
            names << card->findChild<TWText *>()->text();
        return names;
    };
    // Cody comes before Ada in the roster, yet Claude is first: placeholders follow the provider
    // order. Both agents are offline, which does not matter here, as being in the roster is
    // enough.
    EXPECT_EQ(shown(), (QStringList {"CLAUDE", "OPENAI CODEX"}));
    EXPECT_EQ(view->emptyState()
                  ->findChild<PlaceholderProviderCard *>()
                  ->findChildren<TWSkeleton *>()
                  .size(),
              4);
    // A workspace with no Claude agent waits for no Claude reading.
    roster.setAgents({rosterAgent("cody", "Cody", {.kind = "codex", .status = "offline"})});
    // The list of providers is right as soon as setAgents returns. The drawn placeholders are
    // checked by waiting, which gives the event loop time to replace the widgets.
    EXPECT_EQ(view->placeholderProviders(), QStringList {"OpenAI Codex"});
    EXPECT_TRUE(TestSupport::waitUntil([&] { return shown() == QStringList {"OPENAI CODEX"}; }));
    // Nor does one without agents wait for any tool.
    roster.setAgents({});
    EXPECT_TRUE(view->placeholderProviders().isEmpty());
    EXPECT_TRUE(TestSupport::waitUntil([&] { return shown().isEmpty(); }));
}

TEST_F(Page, CardsShowEachProvidersHeadlineWindowOrWhyNot)
{
    roster.setAgents(
        {rosterAgent("cy", "Cy", {.kind = "cursor", .status = "online", .model = "auto"}),
         rosterAgent("zed", "Zed", {.kind = "claude", .status = "online"}),
         rosterAgent("cody", "Cody", {.kind = "codex", .status = "online", .model = "gpt-5-codex"}),
         rosterAgent("ada", "Ada",
                     {.kind = "claude", .status = "online", .model = "claude-opus-4-1"}),
         rosterAgent("agy", "Agy", {.kind = "antigravity", .status = "online"})});
    // Zed alone has windows, and Ada comes before Zed by name, so the Claude card must look past
    // Ada. The 5-hour window at 54 leads over Weekly at 20.
    limits.update({{"zed", {planWindow("5-hour", 54), planWindow("Weekly", 20, std::nullopt)}}});
    auto view = open();
    EXPECT_FALSE(view->emptyState()->isVisible());
    EXPECT_TRUE(view->legend()->isVisible());
    EXPECT_EQ(view->legend()->text(), legend);
    ASSERT_EQ(shownProviders(*view),
              QStringList({"Claude", "OpenAI Codex", "Cursor", "Antigravity"}));
    const ProviderCard *claude = view->cards().at(0);
    EXPECT_EQ(claude->countView()->text(), QString("2 agents"));
    EXPECT_EQ(claude->percentView()->text(), QString("54% used"));
    EXPECT_EQ(claude->refillsView()->text(), QString("Refills 3:00 PM"));
    EXPECT_EQ(claude->refillsInView()->text(), QString("in 2h 0m"));
    // The weekly window the reading carries shows under the headline one.
    EXPECT_TRUE(claude->otherWindowsView()->isVisible());
    EXPECT_EQ(claude->otherWindowsView()->text(), QString("Weekly · 20% used · refills 3:00 PM"));
    // An agent without a model shows the name alone, with no separator left behind.
    EXPECT_EQ(claude->agentLines(), QStringList({"Ada · claude-opus-4-1", "Zed"}));
    const ProviderCard *codex = view->cards().at(1);
    EXPECT_EQ(codex->countView()->text(), QString("1 agent"));
    EXPECT_TRUE(codex->checkingRow()->isVisible()) << "Checking usage… until a window exists";
    EXPECT_FALSE(codex->percentView()->isVisible());
    EXPECT_TRUE(view->cards().at(2)->noteView()->isVisible());
    EXPECT_EQ(view->cards().at(3)->noteView()->text(), QString("No subscription limit to show."));

    // The same cards take the new windows: a window without a countdown, then a coloured share.
    const ProviderCard *first = view->cards().first();
    // Replaces Zed's two windows by one and gives Cody a first one. The checks follow without
    // running the event loop, so the cards must take new limits within this call.
    limits.update(
        {{"cody", {planWindow("Weekly", 69, std::nullopt)}}, {"zed", {planWindow("5-hour", 70)}}});
    // The same pointer means the card was updated in place. The claude and codex pointers taken
    // earlier rely on that for the rest of these checks.
    EXPECT_EQ(view->cards().first(), first);
    EXPECT_FALSE(codex->checkingRow()->isVisible());
    EXPECT_EQ(codex->percentView()->text(), QString("69% used"));
    EXPECT_FALSE(codex->refillsInView()->isVisible());
    EXPECT_FALSE(codex->otherWindowsView()->isVisible()) << "a reading of one window";
    EXPECT_FALSE(claude->otherWindowsView()->isVisible());
    // The two shares sit at the edge between colours: 69 is still warning and 70 is already
    // danger.
    EXPECT_EQ(codex->percentView()->palette().color(QPalette::WindowText),
              Tokens::warning.resolve(codex));
    EXPECT_EQ(claude->percentView()->palette().color(QPalette::WindowText),
              Tokens::danger.resolve(claude));
    // The gauge takes a percentage as a fill out of 100, so 70% used becomes 70 of 100.
    EXPECT_EQ(claude->gauge()->fill(), (ContextFill {70, 100}));

    // The other providers have no online agent any more, so their cards go. Pointers to those
    // cards must not be used after this point.
    roster.setAgents({rosterAgent("cody", "Cody", {.kind = "codex", .status = "online"})});
    EXPECT_EQ(shownProviders(*view), QStringList {"OpenAI Codex"});
}

// A tool that reports nothing (a Codex agent before its first turn) does not leave its card
// checking for good: after the wait the card says why there is no reading, and a window that
// comes later still shows.
TEST_F(Page, ACardThatWaitedOutForAReadingSaysWhyThereIsNone)
{
    roster.setAgents({rosterAgent("cody", "Cody", {.kind = "codex", .status = "online"}),
                      rosterAgent("ada", "Ada", {.kind = "claude", .status = "online"})});
    auto view = open();
    // Lets the page start its first refresh before the clock moves, so that the advances below are
    // counted from a page that is already running.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return refreshes == 1; }));
    ASSERT_EQ(shownProviders(*view), QStringList({"Claude", "OpenAI Codex"}));
    const ProviderCard *claude = view->cards().at(0);
    const ProviderCard *codex = view->cards().at(1);
    EXPECT_TRUE(codex->checkingRow()->isVisible());
    EXPECT_TRUE(claude->checkingRow()->isVisible()) << "no probe has answered";

    clock.advance(checkingTimeout - 1s);
    // Gives the page a chance to change too early; without running events the next check would
    // pass whatever the page did.
    TestSupport::processEventsFor(20ms);
    EXPECT_TRUE(codex->checkingRow()->isVisible()) << "still within the wait";

    // One second ends the wait, and the added interval also carries the clock past the next
    // regular refresh.
    clock.advance(UsageView::refreshInterval + 1s);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return codex->noteView()->isVisible(); }));
    EXPECT_FALSE(codex->checkingRow()->isVisible());
    EXPECT_EQ(codex->noteView()->text(),
              QString("No reading yet — appears after this agent’s next turn."));
    EXPECT_FALSE(claude->checkingRow()->isVisible());
    EXPECT_EQ(claude->noteView()->text(), QString("No reading yet — needs a Claude Pro/Max plan."));

    // Having explained itself does not close a card: the new window replaces the note at once,
    // without another wait.
    limits.update({{"cody", {planWindow("5-hour", 40)}}});
    EXPECT_EQ(codex->percentView()->text(), QString("40% used"));
    EXPECT_TRUE(codex->percentView()->isVisible());
    EXPECT_FALSE(codex->noteView()->isVisible());
}

// The wait is kept even while a refresh takes longer than it (a slow read of the tools' logs):
// the card does not wait for the refresh to say why there is no reading.
TEST_F(Page, ACardWaitsOutEvenWhileARefreshHangs)
{
    // Must be set before the page opens, because showing it starts the first refresh.
    refreshHangs = true;
    roster.setAgents({rosterAgent("cody", "Cody", {.kind = "codex", .status = "online"}),
                      rosterAgent("cole", "Cole", {.kind = "codex", .status = "online"})});
    auto view = open();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return slowRefresh.isWaiting("refresh"); }));
    const ProviderCard *codex = view->cards().at(0);
    EXPECT_TRUE(codex->checkingRow()->isVisible());

    clock.advance(checkingTimeout - 1s);
    TestSupport::processEventsFor(20ms);
    EXPECT_TRUE(codex->checkingRow()->isVisible()) << "still within the wait";

    // Advances by exactly the second that is left. Unlike the test before, no refresh interval is
    // added, and the pending refresh cannot help, so the card's own wait has to bring up the note.
    clock.advance(1s);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return codex->noteView()->isVisible(); }));
    EXPECT_FALSE(codex->checkingRow()->isVisible());
    EXPECT_EQ(codex->noteView()->text(),
              QString("No reading yet — appears after this agent’s next turn."));
    EXPECT_EQ(refreshes, 1) << "the refresh is still running";
}

// Hidden, the page keeps no wait of its own; shown again, the card finishes its wait.
TEST_F(Page, AHiddenPageFinishesItsWaitWhenShownAgain)
{
    refreshHangs = true;
    roster.setAgents({rosterAgent("cody", "Cody", {.kind = "codex", .status = "online"})});
    auto view = open();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return slowRefresh.isWaiting("refresh"); }));
    const ProviderCard *codex = view->cards().at(0);
    view->hide();
    // Half of the wait passes while the page is hidden and half after it is shown again. The note
    // can appear at the end only if the hidden half counts; a wait restarted on showing would be
    // just halfway through.
    clock.advance(checkingTimeout / 2);
    TestSupport::processEventsFor(20ms);
    view->show();
    EXPECT_TRUE(codex->checkingRow()->isVisible());
    clock.advance(checkingTimeout / 2);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return codex->noteView()->isVisible(); }));
}

TEST_F(Page, NamesModelsAndWindowTextsShowAsPlainText)
{
    // Markup is put in the agent's name, the model, the window label and the refill time, the
    // texts that come from outside the page.
    roster.setAgents({rosterAgent("ada", "<b>Ada</b>",
                                  {.kind = "claude", .status = "online", .model = "<i>opus</i>"})});
    limits.update(
        {{"ada", {PlanWindow {"Weekly (<u>x</u>)", 20, "<a href=x>Tue</a>", std::nullopt}}}});
    auto view = open();
    ASSERT_EQ(view->cards().size(), 1);
    const ProviderCard *card = view->cards().first();
    EXPECT_EQ(card->agentLines(), QStringList {"<b>Ada</b> · <i>opus</i>"});
    EXPECT_EQ(card->refillsView()->text(), QString("Refills <a href=x>Tue</a>"));
    // Equal strings are not proof enough, since a label returns its source text even when it
    // renders it as rich text. The format itself is checked on each text in the card, because Qt's
    // automatic format would treat such tags as markup.
    for (const TWText *text : card->findChildren<TWText *>())
        EXPECT_EQ(text->textFormat(), Qt::PlainText) << text->text().toStdString();
}

TEST_F(Page, OffersToTurnOnTheTeamOncePerVisit)
{
    // The team has four members and Ada is online, so the offer must cover the other three.
    recipes.deployedInRooms
        = {{.id = "t1", .name = "Crew", .agentIds = {"ada", "bo", "cy", "dee"}}};
    roster.setAgents({rosterAgent("ada", "Ada", {.kind = "claude", .status = "online"}),
                      rosterAgent("bo", "Bo", {.kind = "codex", .status = "offline"}),
                      rosterAgent("cy", "Cy", {.kind = "cursor", .status = "offline"}),
                      rosterAgent("dee", "Dee", {.kind = "claude", .status = "offline"})});
    {
        auto view = open();
        ASSERT_TRUE(view->wakeOffer());
        EXPECT_EQ(view->wakeOffer()->size(), 3);
        // The button's object name contains the dialog's key, wakeTeam, so changing that key also
        // breaks these lookups.
        auto *turnOn = window.findChild<QPushButton *>("dialog.wakeTeam.primary");
        ASSERT_TRUE(turnOn);
        EXPECT_EQ(turnOn->text(), QString("Turn on 3 agents"));
        QTest::mouseClick(turnOn, Qt::LeftButton);
        EXPECT_EQ(startTeam, 1);
        // The click is reported at once, but the offer is given time to close. The wakeOffered
        // flag outlives it, and that is what keeps the offer from returning during this visit.
        ASSERT_TRUE(TestSupport::waitUntil([&] { return !view->wakeOffer(); }));
        EXPECT_TRUE(view->wakeOffered());
        // Agents coming and going do not raise it again during this visit.
        roster.setAgents({rosterAgent("ada", "Ada", {.kind = "claude", .status = "online"}),
                          rosterAgent("bo", "Bo", {.kind = "codex", .status = "online"}),
                          rosterAgent("cy", "Cy", {.kind = "cursor", .status = "offline"}),
                          rosterAgent("dee", "Dee", {.kind = "claude", .status = "offline"})});
        // Bo coming online changes the roster while Cy and Dee could still be turned on, so a
        // second offer would have had a reason to appear by now.
        TestSupport::processEventsFor(20ms);
        EXPECT_FALSE(view->wakeOffer());
    }
    TestSupport::processEventsFor(20ms);
    // The first view was destroyed with its scope, and the new one starts with no offer made. Cy
    // and Dee are still offline, so there is somebody to offer.
    auto again = open();
    ASSERT_TRUE(again->wakeOffer()) << "a new visit offers again";
    auto *cancel = window.findChild<QPushButton *>("dialog.wakeTeam.cancel");
    ASSERT_TRUE(cancel);
    QTest::mouseClick(cancel, Qt::LeftButton);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !again->wakeOffer(); }));
    // Still 1 from the first visit: cancelling closes the offer without asking for the team to
    // start.
    EXPECT_EQ(startTeam, 1);
}

TEST_F(Page, WithNobodyToTurnOnTheOfferWaitsForTheRosterToChange)
{
    recipes.deployedInRooms = {{.id = "t1", .name = "Crew", .agentIds = {"ada"}}};
    roster.setAgents({rosterAgent("ada", "Ada", {.kind = "claude", .status = "online"})});
    auto view = open();
    // Finding nobody to turn on does not use up the visit's single offer.
    EXPECT_FALSE(view->wakeOffered());
    // Ada going offline raises the held offer within this call, as the next check runs no events
    // in between.
    roster.setAgents({rosterAgent("ada", "Ada", {.kind = "claude", .status = "offline"})});
    ASSERT_TRUE(view->wakeOffer());
    auto *turnOn = window.findChild<QPushButton *>("dialog.wakeTeam.primary");
    ASSERT_TRUE(turnOn);
    EXPECT_EQ(turnOn->text(), QString("Turn on Ada"));
}

TEST_F(Page, RefreshesEveryThreeSecondsOnlyWhileShown)
{
    auto view = open();
    // The first refresh comes from showing the page, with no time passed on the clock. It also
    // needs no agents, as the roster is empty here.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return refreshes == 1; }));
    clock.advance(UsageView::refreshInterval);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return refreshes == 2; }));
    view->hide();
    // Three intervals go by while hidden, enough for three more refreshes if the page kept its
    // timer running.
    clock.advance(UsageView::refreshInterval * 3);
    TestSupport::processEventsFor(20ms);
    EXPECT_EQ(refreshes, 2);
    view->show();
    // The clock has not moved since the page was shown again, so this refresh comes from the
    // showing itself and not from an interval running out.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return refreshes == 3; }));
}

} // namespace

} // namespace usage_view_test

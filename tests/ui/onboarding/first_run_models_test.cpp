// The two first-run cards' models without a window, over a double of the program's readings and
// the real light stores: eligibility and visibility (the nudge wins), the steps the guide reaches
// and keeps, seen and replay, the reference instant on the injected clock, and the actions.
#include "app/shell_notifications.h"
#include "discussion/composer/composer_drafts.h"
#include "discussion/first_message_milestone.h"
#include "foundation/settings/app_preferences.h"
#include "foundation/user_defaults.h"
#include "rooms/rooms_nav.h"
#include "ui/kit/dashboard_router.h"
#include "ui/onboarding/first_run/first_run_composer_prefill.h"
#include "ui/onboarding/first_run/first_run_overlays.h"
#include "ui/onboarding/first_run/models/first_conversation_guide_model.h"
#include "ui/onboarding/first_run/models/first_deploy_nudge_model.h"
#include "ui/onboarding/first_run/models/first_run_surroundings.h"

#include "manual_clock.h"
#include "recipe_folder.h"
#include "roster_agents.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace first_run_models_test {

namespace {

using namespace FirstConversationGuide;
using Hydration = ClientStateSync::HydrationOutcome;

// Readings the tests set as plain fields, plus records of what the models asked for. Setting a
// field notifies nobody: a test calls tell() afterwards, or makes another change the models react
// to, such as deploy().
class FakeSurroundings final : public FirstRunSurroundings
{
public:
    bool signedIn() const override { return isSignedIn; }
    std::optional<QString> workspaceId() const override { return workspace; }
    bool cliHasProbed() const override { return probed; }
    CLIReadinessMap cliReadiness() const override { return readiness; }
    bool hasReadyTool() const override { return readyTool; }
    Hydration hydration() const override { return hydrationOutcome; }
    QList<DiscussionAgent> participants() const override { return roster; }
    // Keeps the set of agent ids it was asked about, so a test can check whose launches the guide
    // looks at, and returns the one configured failure whatever the set.
    std::optional<TerminalWorkspace::LaunchFailure>
    launchFailure(const QSet<QString> &agentIds) const override
    {
        asked.append(agentIds);
        return failure;
    }
    bool finishSetupRowVisible() const override { return finishSetupRow; }
    void revealConsole(const QString &agentId) override { revealed.append(agentId); }
    void clearAttention(const QString &agentId) override { cleared.append(agentId); }
    // Emits the change signal by hand, so several fields can change first and be seen by the
    // models as one update.
    void tell() { Q_EMIT changed(); }

    // The defaults from here on leave nothing in the nudge's way: with no team made, it shows as
    // soon as it is built. A test then changes just the reading it is about.
    bool isSignedIn = true;
    std::optional<QString> workspace = QStringLiteral("ws-1");
    bool probed = true;
    CLIReadinessMap readiness {{"claude", CLIReadiness::Ready}};
    bool readyTool = true;
    Hydration hydrationOutcome = Hydration::NotNeeded;
    QList<DiscussionAgent> roster;
    std::optional<TerminalWorkspace::LaunchFailure> failure;
    bool finishSetupRow = false;
    // Mutable because launchFailure() is const and still has to record its question.
    mutable QList<QSet<QString>> asked;
    QStringList revealed;
    QStringList cleared;
};

// Wires both models to the real stores over a temporary folder, a hand-driven clock and the fake
// readings. A test sets its readings and teams, calls buildBoth() or buildGuide(), then changes
// things and reads the models and the overlays.
class FirstRunModels : public testing::Test
{
protected:
    FirstRunModels()
        : defaults(home.filePath("defaults.conf"))
        , nav(defaults)
        , prefill(composerPrefill)
        , overlays(clock)
    {
        // The guide stays hidden until the welcome has been seen. The replay test below clears
        // this flag and relies on exactly that.
        defaults.setValue(AppPreferences::welcomeSeenKey, true);
        // Has to be the same id as the fake's workspace, since the prefills and the milestone in
        // these tests are also keyed by "ws-1".
        nav.setWorkspace(QStringLiteral("ws-1"));
        // The hub's observers write the notification's name into one list, so a test can check
        // both which request was posted and that no other came with it.
        hub.observe(ShellNotification::startActiveTeam, &hub,
                    [this](const QVariant &) { posted.append("startActiveTeam"); });
        hub.observe(ShellNotification::openSetup, &hub,
                    [this](const QVariant &) { posted.append("openSetup"); });
    }

    // Replaces the whole list of deployed teams, so an empty list takes them all away. The models
    // follow the write without a tell(), which is why tests set the roster before calling this.
    void deploy(const QList<DeployedTeam> &teams)
    {
        recipes.deployed = teams;
        recipes.write();
    }
    // Builds the nudge before the guide. The guide is not handed the nudge; the two share the
    // world, recipe store, router, overlays and defaults, and the nudge's precedence has to work
    // through those.
    void buildBoth()
    {
        nudge = std::make_unique<FirstDeployNudgeModel>(
            FirstDeployNudgeModel::Services {world, recipes.store, router, overlays, defaults});
        buildGuide();
    }
    // Builds the guide alone and leaves the nudge pointer null. In such a test a hidden guide
    // cannot be the nudge's doing, and nudge must not be dereferenced.
    void buildGuide()
    {
        guide
            = std::make_unique<FirstConversationGuideModel>(FirstConversationGuideModel::Services {
                world, recipes.store, milestone, nav, router, prefill, overlays, defaults, hub});
    }
    // Reads the stored preference and not the model, so it shows what would survive a restart.
    bool guideSeen() const
    {
        return defaults.boolValue(AppPreferences::firstConversationGuideSeenKey);
    }

    // Members are built in this order and destroyed in reverse. The folder comes first because the
    // defaults file lives in it, and defaults comes before nav, which is constructed from it.
    QTemporaryDir home;
    TestSupport::ManualClock clock;
    UserDefaults defaults;
    FakeSurroundings world;
    TestSupport::RecipeFolder recipes;
    FirstMessageMilestone milestone;
    RoomsNav nav;
    DashboardRouter router;
    ComposerPrefill composerPrefill;
    FirstRunComposerPrefill prefill;
    FirstRunOverlays overlays;
    ShellNotificationHub hub;
    QStringList posted;
    // The models come last so that they are destroyed before the services they were given.
    std::unique_ptr<FirstDeployNudgeModel> nudge;
    std::unique_ptr<FirstConversationGuideModel> guide;
};

// The ids are capitalised while the roster in these tests uses "ana" and "bo". The guide has to
// match them regardless of case, as the recovery test shows when it expects the lower-case ids
// back.
const DeployedTeam alpha {.id = "alpha", .name = "Alpha", .agentIds = {"Ana", "Bo"}};

TEST_F(FirstRunModels, TheNudgeWinsUntilATeamIsDeployedThenTheGuideShows)
{
    buildBoth();
    EXPECT_TRUE(nudge->shouldShow());
    EXPECT_TRUE(overlays.firstDeployVisible());
    EXPECT_FALSE(guide->cardVisible());
    EXPECT_FALSE(overlays.firstConversationVisible());

    // Set without a tell(): the deploy that follows makes the models look again, and by then both
    // the roster and the team are in place.
    world.roster
        = {rosterAgent("ana", "ana", {.rowId = "agt_ana", .kind = "claude", .status = "offline"}),
           rosterAgent("bo", "bo", {.rowId = "agt_bo", .kind = "claude", .status = "offline"})};
    deploy({alpha});
    // Shown in this run, then a team: the nudge retires for good.
    EXPECT_TRUE(defaults.boolValue(AppPreferences::firstDeployNudgeSeenKey));
    EXPECT_FALSE(overlays.firstDeployVisible());
    EXPECT_TRUE(guide->cardVisible());
    EXPECT_TRUE(overlays.firstConversationVisible());
    // Both of the team's agents are offline, so the guide starts at its first step.
    EXPECT_EQ(guide->displayedStep(), Step::BringOnline);
}

TEST_F(FirstRunModels, AnEligibleGuideStaysHiddenWhileTheNudgeShowsForAReplay)
{
    // Set before the models are built, together with a deployed team. That team would otherwise
    // keep the nudge away, so the replay flag is the sole reason it shows.
    defaults.setValue(AppPreferences::firstRunReplayKey, true);
    world.roster
        = {rosterAgent("ana", "ana", {.rowId = "agt_ana", .kind = "claude", .status = "offline"})};
    deploy({alpha});
    buildBoth();
    EXPECT_TRUE(nudge->shouldShow()) << "a pending replay shows it whatever the teams";
    // shouldShow() is the guide's own eligibility and cardVisible() is whether it gets the space.
    // They differ here because the nudge holds it.
    EXPECT_TRUE(guide->shouldShow());
    EXPECT_FALSE(guide->cardVisible());
    EXPECT_FALSE(overlays.firstConversationVisible());

    // Deploying another team does not retire it: whether one exists did not change.
    deploy({alpha, DeployedTeam {.id = "beta"}});
    EXPECT_TRUE(nudge->shouldShow());
    // Dismissing does three things at once: it marks the nudge seen, uses up the pending replay
    // and frees the space, so the guide appears without a further tell().
    nudge->dismiss();
    EXPECT_TRUE(defaults.boolValue(AppPreferences::firstDeployNudgeSeenKey));
    EXPECT_FALSE(defaults.boolValue(AppPreferences::firstRunReplayKey));
    EXPECT_FALSE(overlays.firstDeployVisible());
    EXPECT_TRUE(guide->cardVisible());
}

TEST_F(FirstRunModels, TheNudgeWaitsForTheHydrationAndTheFinishSetupRow)
{
    world.hydrationOutcome = Hydration::NotAttempted;
    buildBoth();
    EXPECT_FALSE(nudge->shouldShow());
    // Hydration is settled and the row turned on before a single tell(), so from here the row
    // alone keeps the nudge hidden.
    world.hydrationOutcome = Hydration::NotNeeded;
    world.finishSetupRow = true;
    world.tell();
    EXPECT_FALSE(nudge->shouldShow());
    EXPECT_FALSE(overlays.firstDeployVisible());
    world.finishSetupRow = false;
    world.tell();
    EXPECT_TRUE(overlays.firstDeployVisible());
    // Counts as shown from the moment it became visible, not from when the model was built.
    EXPECT_TRUE(nudge->wasShownThisSession());
}

// "Create your first team" makes the team and opens it: the nudge has what it asked for and goes
// for good, leaving the team's page its room. Made teams already there: it never asks, and its
// action opens the one to deploy next.
TEST_F(FirstRunModels, CreateMakesTheFirstTeamAndTheNudgeGoes)
{
    buildBoth();
    ASSERT_TRUE(nudge->shouldShow());
    ASSERT_TRUE(overlays.firstDeployVisible());
    nudge->create();
    EXPECT_EQ(router.selection(), AppDestination::Team);
    // The team is saved but not deployed. Making it is enough to retire the nudge.
    EXPECT_EQ(recipes.store.savedTeams().size(), 1);
    EXPECT_FALSE(nudge->shouldShow());
    EXPECT_FALSE(overlays.firstDeployVisible());
    EXPECT_TRUE(defaults.boolValue(AppPreferences::firstDeployNudgeSeenKey));
}

TEST_F(FirstRunModels, MadeTeamsKeepTheNudgeAwayAndCreateOpensTheTeamToDeployNext)
{
    // Two made teams, neither of them deployed by this test. The list order matters to the result:
    // the id expected in the router below is that of the second one.
    recipes.saved = {SavedTeam {.id = "first"}, SavedTeam {.id = "draft"}};
    // Filling the field changes nothing for the store; write() has to come before the models are
    // built for them to start with these teams.
    recipes.write();
    buildBoth();
    EXPECT_FALSE(nudge->shouldShow());
    // The action is called although the nudge is hidden: it picks its destination from the teams,
    // not from its own visibility.
    nudge->create();
    EXPECT_EQ(router.selection(), AppDestination::Team);
    EXPECT_EQ(router.manageTeamId, "draft");
}

TEST_F(FirstRunModels, HydrationFailedHidesTheGuideWhateverTheSignals)
{
    world.hydrationOutcome = Hydration::Failed;
    world.roster
        = {rosterAgent("ana", "ana", {.rowId = "agt_ana", .kind = "claude", .status = "online"})};
    deploy({alpha});
    buildGuide();
    // The step is still worked out from the signals, and an online agent gives SendMessage. The
    // failed hydration blocks eligibility, not the calculation.
    EXPECT_EQ(guide->displayedStep(), Step::SendMessage);
    EXPECT_FALSE(guide->shouldShow());
    EXPECT_FALSE(overlays.firstConversationVisible());
}

TEST_F(FirstRunModels, TheGuideKeepsTheStepItReachedAndIsSeenWhenTheReplyArrives)
{
    // One of the two agents online is enough to get past BringOnline.
    world.roster
        = {rosterAgent("ana", "ana", {.rowId = "agt_ana", .kind = "claude", .status = "online"}),
           rosterAgent("bo", "bo", {.rowId = "agt_bo", .kind = "claude", .status = "offline"})};
    deploy({alpha});
    buildGuide();
    EXPECT_EQ(guide->displayedStep(), Step::SendMessage);
    EXPECT_TRUE(guide->wasActiveThisSession());

    // Read afresh, these signals would give BringOnline. The step must not fall back, because the
    // guide keeps the furthest one it reached.
    world.roster
        = {rosterAgent("ana", "ana", {.rowId = "agt_ana", .kind = "claude", .status = "offline"}),
           rosterAgent("bo", "bo", {.rowId = "agt_bo", .kind = "claude", .status = "offline"})};
    world.tell();
    EXPECT_EQ(guide->displayedStep(), Step::SendMessage) << "an agent going offline moves nothing";
    // Without a team the reached step is checked, not the displayed one: it has to outlast the
    // team's removal.
    deploy({});
    EXPECT_EQ(guide->reachedStep(), Step::SendMessage);

    // The team comes back before the message is sent, since the visibility check below needs an
    // eligible guide.
    deploy({alpha});
    // Puts the anchor at sequence number 7. The reply built below has 8, so it lies past the
    // anchor and counts.
    milestone.markSent("ws-1", 7);
    EXPECT_EQ(guide->displayedStep(), Step::AwaitReply);
    EXPECT_TRUE(guide->cardVisible());
    EXPECT_FALSE(guideSeen());

    // A reply from an agent past the anchor.
    TallowinKit::CoordinationEvent reply;
    reply.workspace_id = QStringLiteral("ws-1");
    reply.seq = 8;
    reply.type = QStringLiteral("agent.message");
    reply.actor_id = QStringLiteral("ana");
    reply.source = QStringLiteral("agent");
    // The event's actor "ana" is in the roster and differs from the id given last, so the
    // milestone can take it for an agent's answer.
    milestone.observe({reply}, world.roster, QStringLiteral("me"));
    ASSERT_TRUE(milestone.replyReceived());
    EXPECT_EQ(guide->displayedStep(), Step::Done);
    // Nobody dismissed the guide: reaching Done through the reply marks it seen by itself.
    EXPECT_TRUE(guideSeen());
    EXPECT_FALSE(overlays.firstConversationVisible());
}

TEST_F(FirstRunModels, PriorActivityEndsTheGuideWithoutMarkingItSeen)
{
    // The clock starts at midnight UTC on 1 January 2026, so it now reads 01:00. The agent's
    // last-seen time of 00:30 lies before that and counts as prior activity.
    clock.advance(std::chrono::hours(1));
    world.roster = {rosterAgent("ana", "ana",
                                {.rowId = "agt_ana",
                                 .kind = "claude",
                                 .status = "online",
                                 .lastSeenAt = "2026-01-01T00:30:00.000Z"})};
    deploy({alpha});
    buildGuide();
    EXPECT_EQ(guide->displayedStep(), Step::Done);
    EXPECT_FALSE(guide->shouldShow());
    // Done by prior activity hides the guide but writes no preference, unlike Done by a reply or a
    // dismissal.
    EXPECT_FALSE(guideSeen());
}

TEST_F(FirstRunModels, TheReferenceInstantIsTakenOnTheClockAtTheFirstComparison)
{
    // No last-seen time: nothing is compared, nothing captured.
    world.roster
        = {rosterAgent("ana", "ana", {.rowId = "agt_ana", .kind = "claude", .status = "offline"}),
           rosterAgent("bo", "bo", {.rowId = "agt_bo", .kind = "claude", .status = "offline"})};
    deploy({alpha});
    buildGuide();
    EXPECT_EQ(guide->displayedStep(), Step::BringOnline);

    // Moves the clock to 02:00 after the guide was built, which lets the test tell an instant
    // taken at construction from one taken at the comparison.
    clock.advance(std::chrono::hours(2));
    // Seen an hour into the run, compared at two hours: prior activity.
    world.roster
        = {rosterAgent("ana", "ana",
                       {.rowId = "agt_ana",
                        .kind = "claude",
                        .status = "offline",
                        .lastSeenAt = "2026-01-01T01:00:00.000Z"}),
           rosterAgent("bo", "bo", {.rowId = "agt_bo", .kind = "claude", .status = "offline"})};
    // This update brings the first last-seen time and so the first comparison, 01:00 against
    // 02:00. Had midnight been captured when the guide was built, 01:00 would come after it and
    // the guide would not be Done.
    world.tell();
    EXPECT_EQ(overlays.guideReferenceInstant(), QDateTime(QDate(2026, 1, 1), QTime(2, 0), Qt::UTC));
    EXPECT_EQ(guide->displayedStep(), Step::Done);

    // The clock now reads 07:00, while the captured instant has to stay at 02:00.
    clock.advance(std::chrono::hours(5));
    EXPECT_EQ(overlays.guideReferenceInstant(), QDateTime(QDate(2026, 1, 1), QTime(2, 0), Qt::UTC))
        << "never changes within the run";
}

TEST_F(FirstRunModels, NotNowSetsSeenAndAReplayStartsTheGuideOver)
{
    world.roster
        = {rosterAgent("ana", "ana", {.rowId = "agt_ana", .kind = "claude", .status = "online"})};
    deploy({alpha});
    buildGuide();
    // A sent message takes the guide past SendMessage, which gives the replay a later step to
    // forget.
    milestone.markSent("ws-1", 3);
    ASSERT_EQ(guide->displayedStep(), Step::AwaitReply);
    guide->dismiss();
    EXPECT_TRUE(guideSeen());
    EXPECT_FALSE(guide->cardVisible());

    // "Run onboarding": the hints go, the milestone resets, the epoch rises.
    AppPreferences::resetOnboardingHints(defaults);
    milestone.reset();
    // Raised after the hints and the milestone were reset. The epoch tells the guide to drop the
    // step it had kept; clearing the stores alone would not say that a new run has begun.
    overlays.raiseConversationReplayEpoch();
    EXPECT_EQ(overlays.conversationReplayEpoch(), 1);
    EXPECT_FALSE(guide->cardVisible()) << "the welcome comes first again";
    defaults.setValue(AppPreferences::welcomeSeenKey, true);
    // AwaitReply was reached before the replay. With the milestone empty and "ana" online, the
    // signals give SendMessage, so the earlier step must have been let go.
    EXPECT_EQ(guide->reachedStep(), Step::SendMessage) << "from the signals again";
    EXPECT_TRUE(guide->cardVisible());
    EXPECT_TRUE(guide->wasActiveThisSession());
}

TEST_F(FirstRunModels, OpenTheRoomSelectsTheTeamsRecentRoomGoesToRoomsAndLeavesTheMessage)
{
    // Set without a write() of its own; the deploy below writes these rooms together with the
    // team.
    recipes.roomTeams = {{"room-a", "alpha"}, {"room-b", "alpha"}, {"room-x", "beta"}};
    // "room-x" is the most recent but belongs to another team, and "room-a" is the team's own but
    // not recent. The choice that fits both conditions is "room-b".
    nav.setRecentRoomIDs({"room-x", "room-b"});
    world.roster
        = {rosterAgent("ana", "ana", {.rowId = "agt_ana", .kind = "claude", .status = "online"})};
    deploy({alpha});
    buildGuide();
    ASSERT_EQ(guide->displayedStep(), Step::SendMessage);
    guide->performPrimary();
    EXPECT_EQ(nav.selection(), RoomSelection::room("room-b"));
    // Selecting the room also moves it to the front of the recent list, ahead of "room-x".
    EXPECT_EQ(nav.recentRoomIDs().first(), "room-b");
    EXPECT_EQ(router.selection(), AppDestination::Work);
    // The proposal is checked twice: here as the composer will find it, filed under its room, and
    // further down as the typed target with its text.
    EXPECT_EQ(composerPrefill.pending("ws-1").value("room-b"), firstMessageText);
    EXPECT_EQ(firstMessageText,
              QStringLiteral("Introduce yourselves — one line each on what you're best at and "
                             "what you'd like to own here. Then tell me the first thing you need "
                             "from me to get started."));
    EXPECT_EQ(prefill.pending("ws-1"),
              (FirstRunComposerPrefill::Prefill {PrefillTarget::room("room-b"), firstMessageText}));

    // A team without rooms sends it to the lobby; the room's earlier one is replaced.
    recipes.roomTeams.clear();
    // Once this is written, the team has no room to open, so the same action has to fall back to
    // the lobby.
    recipes.write();
    guide->startFirstConversation();
    EXPECT_EQ(nav.selection(), RoomSelection::lobby());
    // The lobby's message is filed under a null room id in the same map as the rooms' messages.
    EXPECT_EQ(composerPrefill.pending("ws-1").value(QString()), firstMessageText);
    EXPECT_FALSE(composerPrefill.pending("ws-1").contains("room-b"));
    // Opening a room is done through the navigation and the router, without asking the window for
    // anything.
    EXPECT_TRUE(posted.isEmpty());
}

TEST_F(FirstRunModels, BringThemOnlineAsksTheWindowToStartTheTeam)
{
    world.roster
        = {rosterAgent("ana", "ana", {.rowId = "agt_ana", .kind = "claude", .status = "offline"})};
    deploy({alpha});
    buildGuide();
    guide->performPrimary();
    EXPECT_EQ(posted, QStringList {"startActiveTeam"});
    // Starting the team leaves the person where they are: nothing in this test moves the router,
    // and the action must not either.
    EXPECT_EQ(router.selection(), AppDestination::Journal);
}

TEST_F(FirstRunModels, RecoveryFollowsTheBlocker)
{
    world.roster
        = {rosterAgent("ana", "ana", {.rowId = "agt_ana", .kind = "claude", .status = "offline"}),
           rosterAgent("bo", "bo", {.rowId = "agt_bo", .kind = "claude", .status = "offline"})};
    deploy({alpha});
    buildGuide();
    guide->performRecover();
    EXPECT_TRUE(posted.isEmpty() && world.revealed.isEmpty()) << "no blocker, nothing";

    // No tell() is needed, as the guide reads the attention ids from the navigation. The id is
    // given as "Bo" and comes back in the blocker as the roster's "bo".
    nav.setAttentionAgentIDs({"Bo"});
    EXPECT_EQ(guide->currentSignals().blocker, Blocker::terminalNeedsAttention("bo"));
    guide->performRecover();
    EXPECT_EQ(world.revealed, QStringList {"bo"});
    EXPECT_EQ(world.cleared, QStringList {"bo"});

    // The attention on "Bo" is still set, because the fake merely records the clearing. The launch
    // failure must therefore outrank it, and recovery reveals "ana".
    world.failure = TerminalWorkspace::LaunchFailure {QString("ana"), "Ana", "no such file"};
    world.tell();
    // The guide asks about the deployed team's two agents, by their roster ids.
    EXPECT_EQ(world.asked.last(), QSet<QString>({"ana", "bo"}));
    guide->performRecover();
    EXPECT_EQ(world.revealed, QStringList({"bo", "ana"}));
    EXPECT_EQ(world.cleared, QStringList {"bo"}) << "a launch failure clears no attention";

    // The launch failure stays set as well, so this shows that a signed-out tool comes before it:
    // recovery now opens the setup and not a console.
    world.readiness = {{"claude", CLIReadiness::SignedOut}};
    world.tell();
    guide->performRecover();
    EXPECT_EQ(posted, QStringList {"openSetup"});
}

// The proposed first message meets a composer of its room, open before or after the proposal:
// an empty draft takes it, a draft with the person's words keeps them; the proposal is used up.
TEST(FirstRunComposerPrefillLanding, AnEmptyDraftTakesTheFirstMessageATypedOneKeepsItsWords)
{
    // Crosses the draft's content with whether the composer was open before the proposal came. The
    // blank case shows that white space alone does not count as the person's words.
    const struct
    {
        const char *name;
        QString draft;
        bool openFirst;
        QString shown;
    } cases[] = {
        {"empty, opened after", "", false, firstMessageText},
        {"empty, open before", "", true, firstMessageText},
        {"blank, opened after", " \n", false, firstMessageText},
        {"typed, opened after", "Start with the login bug", false, "Start with the login bug"},
        {"typed, open before", "Start with the login bug", true, "Start with the login bug"},
    };
    for (const auto &c : cases) {
        // Fresh stores for each case, so a proposal or draft left by one cannot decide the next.
        ComposerDraftStore drafts;
        ComposerPrefill composerPrefill;
        FirstRunComposerPrefill prefill(composerPrefill);
        // The draft is stored before the binding is made, as it would be when a person comes back
        // to the room.
        drafts.write("ws-1", QStringLiteral("room-b"), c.draft);
        ComposerDraftBinding binding(drafts, composerPrefill, "ws-1", QStringLiteral("room-b"),
                                     ComposerDraftBinding::Prefills::Taken);
        // A composer that is already open gets new text through this signal and not from open(),
        // so both routes have to be watched.
        QStringList replaced;
        QObject::connect(&binding, &ComposerDraftBinding::textReplaced, &binding,
                         [&](const QString &text) { replaced << text; });
        QString shown;
        // Opened first, the composer returns its own draft, and the proposal can reach it only
        // later through the signal.
        if (c.openFirst)
            shown = binding.open();
        prefill.propose("ws-1", {PrefillTarget::room("room-b"), firstMessageText});
        // Opened second, the composer finds the proposal waiting, so open() already returns the
        // final text. Opened first with typed words, no replacement is signalled and the text from
        // the earlier open() stands.
        if (!c.openFirst)
            shown = binding.open();
        else if (!replaced.isEmpty())
            shown = replaced.last();
        EXPECT_EQ(shown, c.shown) << c.name;
        EXPECT_EQ(drafts.draft("ws-1", QStringLiteral("room-b")),
                  c.shown.isEmpty() ? c.draft : c.shown)
            << c.name;
        // Holds for the typed drafts too: a proposal that gave way to the person's words must not
        // wait and turn up in a later, empty composer.
        EXPECT_FALSE(prefill.pending("ws-1")) << c.name << ": used up";
        EXPECT_TRUE(composerPrefill.pending("ws-1").isEmpty()) << c.name;
    }
}

} // namespace

} // namespace first_run_models_test

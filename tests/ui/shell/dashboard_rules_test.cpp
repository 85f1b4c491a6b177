// The main window's rules as tables: the router, the detail root, the first-run gate, the title,
// the bulk-wake and crash texts, the shell bus's payload reads and the toast queue.
#include "app/shell_notifications.h"
#include "app/shell_toast_center.h"
#include "coordination/participants/participant_bulk_action.h"
#include "foundation/user_defaults.h"
#include "manual_clock.h"
#include "recipe_folder.h"
#include "ui/kit/attention_cues.h"
#include "ui/kit/dashboard_router.h"
#include "ui/shell/dashboard_rules.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace dashboard_rules_test {

using namespace std::chrono_literals;
using Outcome = ClientStateSync::HydrationOutcome;

// A deployed team with an id and an empty second value. The router test below needs no more, as it
// tells which saved teams are deployed by id alone.
DeployedTeam team(const char *id)
{
    return {QLatin1String(id), QString()};
}

// The saved counterpart of team(). The values follow the field order of SavedTeam, so a field
// added in the middle of that struct shifts what each empty brace stands for.
SavedTeam design(const char *id)
{
    return {QLatin1String(id), QString(), {}, {}, {}};
}

// One router goes through all the steps, and each step starts from the state the one before left
// behind, so moving or dropping a line changes what the later checks prove.
TEST(DashboardRouterTest, EveryChangeOfSelectionKeepsRoomFocusOnlyOnRooms)
{
    DashboardRouter router;
    EXPECT_EQ(router.selection(), AppDestination::Journal);
    router.select(AppDestination::Work);
    // Focus has to be available before the toggle: further down the same call, made with
    // availability off, leaves the focus as it was.
    router.setRoomFocusAvailable(true);
    router.toggleRoomFocus();
    EXPECT_TRUE(router.isRoomFocused());
    // The pushed page gives the next select() something to empty. Work is selected already, yet
    // selecting it again clears the path while the focus stays.
    router.push(DashboardRoute::objectDetail(QStringLiteral("o1")));
    router.select(AppDestination::Work);
    EXPECT_TRUE(router.roomFocus()) << "selecting Rooms keeps the focus";
    EXPECT_TRUE(router.path().isEmpty());

    router.setSelection(AppDestination::Team); // a direct assignment
    EXPECT_FALSE(router.roomFocus());
    // Sets the flag by hand while Team is selected and focus is still available. roomFocus() is
    // the bare flag; isRoomFocused() stays false here because the destination is not Work.
    router.setRoomFocus(true);
    EXPECT_FALSE(router.isRoomFocused()) << "focus alone is not the focused layout";
    router.select(AppDestination::Files);
    EXPECT_FALSE(router.roomFocus());

    // Back on Work with the focus already ended by Files, so availability is the one thing left
    // that can stop the toggle.
    router.select(AppDestination::Work);
    router.setRoomFocusAvailable(false);
    router.toggleRoomFocus();
    EXPECT_FALSE(router.roomFocus()) << "not available: no change";

    // Three pending values of different kinds are set before one select(Settings). The section
    // survives, as it belongs to the destination being opened, while the crew preset and the
    // composing flag are dropped.
    router.pendingSettingsSection = QStringLiteral("models");
    router.pendingCrewPreset = QStringLiteral("p");
    router.composingTeam = true;
    router.select(AppDestination::Settings);
    EXPECT_EQ(router.pendingSettingsSection, QStringLiteral("models"));
    EXPECT_FALSE(router.pendingCrewPreset);
    EXPECT_FALSE(router.composingTeam);
}

// The same router opens two links in a row, so the second also has to clear away what the first
// one pushed.
TEST(DashboardRouterTest, DeepLinksSelectTheirDestinationAndPushOnlyObjectsAndArtifacts)
{
    DashboardRouter router;
    // The room focus is switched on first, so that the artifact link has a focus to end when it
    // moves the selection to Files.
    router.select(AppDestination::Work);
    router.setRoomFocusAvailable(true);
    router.toggleRoomFocus();
    const DeepLinkRoute artifact {DeepLinkRoute::Target::Artifact, "w", "a", "files"};
    router.open(artifact);
    EXPECT_EQ(router.selection(), AppDestination::Files);
    EXPECT_FALSE(router.roomFocus());
    // The router keeps the whole link in pendingRoute and also turns its third value, "a", into
    // the one page on the path.
    EXPECT_EQ(router.pendingRoute, artifact);
    EXPECT_EQ(router.path(), QList<DashboardRoute> {DashboardRoute::objectDetail("a")});
    // A task link pushes nothing. The empty path afterwards shows that the artifact's page went
    // too, rather than staying under the new destination.
    router.open({DeepLinkRoute::Target::Task, "w", "t", "work"});
    EXPECT_EQ(router.selection(), AppDestination::Work);
    EXPECT_TRUE(router.path().isEmpty());
    router.push(DashboardRoute::collection("c"));
    // goBack() reports whether it had something to leave: true as it pops the collection page,
    // then false with the path empty and no visit to end.
    EXPECT_TRUE(router.goBack());
    EXPECT_FALSE(router.goBack());
}

TEST(DashboardRouterTest, ManagingTheActiveTeamPicksTheLastUndeployedOrCreatesOne)
{
    DashboardRouter router;
    TestSupport::RecipeFolder teams;
    teams.saved = {design("A"), design("B"), design("C")};
    // With C deployed, the search from the end of A, B, C passes over C and stops at B, not at A.
    teams.deployed = {team("C")};
    // The lists above are plain data of the helper, while the router is handed teams.store, so
    // write() has to come between a change to them and the call that relies on it.
    teams.write();
    router.manageActiveTeam(teams.store);
    EXPECT_EQ(router.manageTeamId, QStringLiteral("B"));
    EXPECT_EQ(router.selection(), AppDestination::Team);

    // Now no saved team is free, so the call has to add a fourth one at the end of the list and
    // manage that.
    teams.deployed = {team("A"), team("B"), team("C")};
    teams.write();
    router.manageActiveTeam(teams.store);
    // An ASSERT rather than an EXPECT, because last() on the next line must not be called on an
    // empty list.
    ASSERT_EQ(teams.store.savedTeams().size(), 4);
    const SavedTeam created = teams.store.savedTeams().last();
    EXPECT_EQ(created.leadRecipeId, QStringLiteral("ondrel-managed"));
    EXPECT_EQ(router.manageTeamId, created.id);
}

// Each field set as its writer sets it.
void setField(DashboardRouter &router, DashboardRouter::Field field)
{
    using Field = DashboardRouter::Field;
    // There is no default case, so a compiler that warns about unhandled enumerators points here
    // when a field is added. A field without a case would set nothing and fail the isSet() check
    // in the test below.
    switch (field) {
    case Field::RoomCastAgentIDs:
        router.roomCastAgentIDs = {QStringLiteral("ada")};
        return;
    case Field::RoomTeamID:
        router.roomTeamID = QStringLiteral("web-crew");
        return;
    case Field::RoomID:
        router.roomID = QStringLiteral("room-1");
        return;
    case Field::PendingRoute:
        router.pendingRoute = DeepLinkRoute {DeepLinkRoute::Target::Task, "w", "t", "work"};
        return;
    case Field::PendingSettingsSection:
        router.pendingSettingsSection = QStringLiteral("recipes");
        return;
    case Field::PendingWorkPackageID:
        router.pendingWorkPackageID = QStringLiteral("room-1");
        return;
    case Field::PendingTaskID:
        router.pendingTaskID = QStringLiteral("task-1");
        return;
    case Field::PendingFilesRoomID:
        router.pendingFilesRoomID = QStringLiteral("room-1");
        return;
    case Field::PendingSearchQuery:
        router.pendingSearchQuery = QStringLiteral("pager");
        return;
    case Field::PendingTeamLoad:
        router.pendingTeamLoad = QStringLiteral("web-crew");
        return;
    // Goes through manageTeam() where the other cases assign the member directly, as this field is
    // set by a call.
    case Field::ManageTeamId:
        router.manageTeam(QStringLiteral("web-crew"));
        return;
    case Field::ComposingTeam:
        router.composingTeam = true;
        return;
    case Field::PendingCrewPreset:
        router.pendingCrewPreset = QStringLiteral("dev-pod");
        return;
    case Field::PendingTeamBindRoomID:
        router.pendingTeamBindRoomID = QStringLiteral("room-1");
        return;
    }
}

// Every field of the router's own list, each with the destination it opens on: a pick in the
// sidebar, of that destination again or of another, leaves only the open room's fields (the room
// empties them as it closes); Back with a page pushed only pops it, and with none ends what the
// visit showed in place of the home, leaving the requests to their readers.
TEST(DashboardRouterFields, APickInTheSidebarShowsTheHomeAndBackEndsOnlyTheVisit)
{
    using Life = DashboardRouter::FieldLife;
    // The rows come from the router itself, so a new row is covered without a change here beyond
    // its case in setField(). The trace names the row in a failure.
    for (const DashboardRouter::FieldRow &row : DashboardRouter::fields()) {
        SCOPED_TRACE(row.name.toStdString());
        for (AppDestination picked : {AppDestination::Team, AppDestination::Journal}) {
            // A new router for each pick, as the first pick empties most fields and would leave
            // the second with nothing to prove.
            DashboardRouter router(AppDestination::Team);
            setField(router, row.field);
            ASSERT_TRUE(router.isSet(row.field));
            int homes = 0;
            // Connected after setField(), so a signal sent while the field was being set is not
            // counted and the pick alone has to bring the count to 1.
            QObject::connect(&router, &DashboardRouter::homeShown, &router, [&] { ++homes; });
            router.navigate(picked);
            EXPECT_EQ(router.isSet(row.field), row.life == Life::OpenRoom);
            EXPECT_EQ(router.selection(), picked);
            EXPECT_EQ(homes, 1);
        }

        // The Back half starts from another fresh router: one page is pushed over the field, so
        // the first goBack() has a page to pop and the second has none.
        DashboardRouter router(AppDestination::Team);
        setField(router, row.field);
        router.push(DashboardRoute::objectDetail(QStringLiteral("o")));
        EXPECT_TRUE(router.goBack());
        EXPECT_TRUE(router.path().isEmpty());
        EXPECT_TRUE(router.isSet(row.field)) << "popping a page leaves the destination's fields";
        int homes = 0;
        QObject::connect(&router, &DashboardRouter::homeShown, &router, [&] { ++homes; });
        // A Visit field makes this second goBack() return true, empties the field and sends
        // homeShown once. With another life it returns false, keeps the field and sends nothing.
        EXPECT_EQ(router.goBack(), row.life == Life::Visit);
        EXPECT_EQ(router.isSet(row.field), row.life != Life::Visit);
        EXPECT_EQ(homes, row.life == Life::Visit ? 1 : 0);
        EXPECT_FALSE(router.goBack()) << "the home shows";
    }
}

// One row of the table for detailRootFor(). The name becomes part of the test's name, so it has to
// be unique in the table and hold only letters, digits and underscores.
struct RootCase
{
    const char *name;
    AuthState::Kind session;
    bool hasWorkspace;
    FirstRunStage firstRun;
    AppDestination selection;
    DetailRoot expected;
};

class DetailRootTest : public testing::TestWithParam<RootCase>
{
};

TEST_P(DetailRootTest, Chooses)
{
    // The four inputs are passed in the order of the row's own fields, which is also the order the
    // initialiser braces below rely on.
    const RootCase &c = GetParam();
    EXPECT_EQ(detailRootFor({c.session, c.hasWorkspace, c.firstRun, c.selection}), c.expected);
}

using K = AuthState::Kind;
using S = FirstRunStage;
using D = AppDestination;
// The rows also fix which rule wins. A missing workspace comes before the Welcome stage; Welcome
// holds even with Settings selected; ConnectCLI gives way to the dashboard for Settings but not
// for Files.
INSTANTIATE_TEST_SUITE_P(
    Table, DetailRootTest,
    testing::Values(
        RootCase {"loading", K::Loading, true, S::None, D::Journal, DetailRoot::RestoringSession},
        RootCase {"authenticating", K::Authenticating, false, S::None, D::Journal,
                  DetailRoot::SigningIn},
        RootCase {"signedOut", K::SignedOut, true, S::SignedOut, D::Journal,
                  DetailRoot::SignInGate},
        RootCase {"error", K::Error, false, S::SignedOut, D::Journal, DetailRoot::SignInGate},
        RootCase {"noWorkspaceEvenOnWelcome", K::SignedIn, false, S::Welcome, D::Journal,
                  DetailRoot::WorkspaceBootstrap},
        RootCase {"welcome", K::SignedIn, true, S::Welcome, D::Settings, DetailRoot::Welcome},
        RootCase {"connect", K::SignedIn, true, S::ConnectCLI, D::Files, DetailRoot::ConnectCLI},
        RootCase {"connectStepsAsideForSettings", K::SignedIn, true, S::ConnectCLI, D::Settings,
                  DetailRoot::Dashboard},
        RootCase {"dashboard", K::SignedIn, true, S::None, D::Team, DetailRoot::Dashboard}),
    [](const testing::TestParamInfo<RootCase> &info) { return std::string(info.param.name); });

TEST(DetailRootTest, ProgressTextsAndSidebarWidth)
{
    EXPECT_EQ(progressMessage(DetailRoot::RestoringSession), "Restoring your session…");
    EXPECT_EQ(progressMessage(DetailRoot::SigningIn), "Signing in…");
    // The first call is the one with a width. The next two each change a single argument and that
    // alone brings it to 0; the last changes two at once.
    EXPECT_EQ(sidebarWidth(true, S::None, true), 260);
    EXPECT_EQ(sidebarWidth(true, S::Welcome, true), 0);
    EXPECT_EQ(sidebarWidth(false, S::None, true), 0);
    EXPECT_EQ(sidebarWidth(true, S::SignedOut, false), 0);
}

// One row for firstRunStage(). Rows may stop early in the braces of inputs: the fields left out
// take the defaults of FirstRunInputs, so changing a default can change what a short row means.
struct GateCase
{
    const char *name;
    FirstRunInputs inputs;
    FirstRunStage expected;
};

class FirstRunStageTest : public testing::TestWithParam<GateCase>
{
};

// Several rows differ in one value. With hydration NotAttempted a new user gets None, with
// NotNeeded Welcome. A seen welcome and no usable tool gives None once the look-around is
// dismissed. A replay shows Welcome even to a restored user with a team.
TEST_P(FirstRunStageTest, Decides)
{
    EXPECT_EQ(firstRunStage(GetParam().inputs), GetParam().expected);
}

// Fields: signedIn, hasWorkspace, welcomeSeen, firstRunReplay, hydration, hasProbed,
// hasUsableTool, hasAnyTeam, lookAroundDismissed.
INSTANTIATE_TEST_SUITE_P(
    Table, FirstRunStageTest,
    testing::Values(
        GateCase {"signedOut", {false, true}, S::SignedOut},
        GateCase {"noWorkspace", {true, false}, S::None},
        GateCase {"newUserWaitsForHydration",
                  {true, true, false, false, Outcome::NotAttempted, true},
                  S::None},
        GateCase {
            "newUserWelcome", {true, true, false, false, Outcome::NotNeeded, true}, S::Welcome},
        GateCase {"failedSkipsWelcomeThenConnect",
                  {true, true, false, false, Outcome::Failed, true, false},
                  S::ConnectCLI},
        GateCase {
            "restoredBeforeProbe", {true, true, false, false, Outcome::Restored, false}, S::None},
        GateCase {"restoredNeverWelcomes",
                  {true, true, false, false, Outcome::Restored, true},
                  S::ConnectCLI},
        GateCase {"teamSkipsWelcome",
                  {true, true, false, false, Outcome::NotNeeded, true, true, true},
                  S::None},
        GateCase {"replayWelcomesAgain",
                  {true, true, false, true, Outcome::Restored, true, true, true},
                  S::Welcome},
        GateCase {"usableToolNoConnect",
                  {true, true, true, false, Outcome::NotNeeded, true, true},
                  S::None},
        GateCase {"beforeProbeNoConnect",
                  {true, true, true, false, Outcome::NotNeeded, false, false},
                  S::None},
        GateCase {"lookedAround",
                  {true, true, true, false, Outcome::NotNeeded, true, false, false, true},
                  S::None}),
    [](const testing::TestParamInfo<GateCase> &info) { return std::string(info.param.name); });

// The members depend on each other in the order they are declared: the folder holds the settings
// file, the ledger uses the settings, and the gate uses both. C++ builds them in that order and
// destroys them in reverse, so keep it.
class FirstRunGateTest : public testing::Test
{
protected:
    QTemporaryDir dir;
    // Each test gets a new fixture and so a settings file in a new folder; a welcome seen in one
    // test can't leak into the next.
    UserDefaults defaults {dir.filePath(QStringLiteral("defaults.ini"))};
    AttentionCueLedger ledger {defaults};
    bool hasTeam = false;
    // The gate asks for the team through a lambda that reads hasTeam at the time of the call, so a
    // test may change the flag after the gate is built.
    FirstRunGate gate {defaults, ledger, [this] { return hasTeam; }};
};

TEST_F(FirstRunGateTest, ARestoredUserHasPassedTheWelcomeAndEveryCueRetires)
{
    gate.handleHydration(Outcome::Restored);
    EXPECT_TRUE(gate.welcomeSeen());
    EXPECT_TRUE(ledger.played().contains(FirstRunGate::everyCueKey));
}

TEST_F(FirstRunGateTest, ANewUserFinishingTheWelcomeRecordsOnlyTheFirstRun)
{
    gate.handleHydration(Outcome::NotNeeded);
    EXPECT_FALSE(gate.welcomeSeen());
    gate.completeWelcome();
    EXPECT_TRUE(gate.welcomeSeen());
    EXPECT_EQ(ledger.played(), QSet<QString> {FirstRunGate::firstRunCueKey});
    // The same outcome that retired the cues in the test above leaves them alone here, because the
    // welcome was finished first. The order of these two calls is what the test is about.
    gate.handleHydration(Outcome::Restored);
    EXPECT_FALSE(ledger.played().contains(FirstRunGate::everyCueKey))
        << "the first run was passed here: its cues stay";
}

TEST_F(FirstRunGateTest, ATeamSkipsTheWelcomeUnlessReplaying)
{
    hasTeam = true;
    // The team alone would make the NotNeeded call below mark the welcome as seen; with the replay
    // flag on it stays unseen until completeWelcome().
    defaults.setValue(FirstRunGate::firstRunReplayKey, true);
    gate.handleHydration(Outcome::NotNeeded);
    EXPECT_FALSE(gate.welcomeSeen());
    gate.completeWelcome();
    EXPECT_EQ(ledger.played(), QSet<QString> {FirstRunGate::firstRunCueKey});
    defaults.setValue(FirstRunGate::firstRunReplayKey, false);
    // Takes away the mark left by completeWelcome(), so that the last check depends on what the
    // Failed call does with a team present and the replay off.
    defaults.remove(FirstRunGate::welcomeSeenKey);
    gate.handleHydration(Outcome::Failed);
    EXPECT_TRUE(gate.welcomeSeen());
}

TEST(WorkspaceTitleTest, Table)
{
    const QString fallback = QStringLiteral("Tallowin");
    EXPECT_EQ(workspaceTitle(std::nullopt, fallback), (WorkspaceTitle {fallback, std::nullopt}));
    // A name of nothing but white space counts as no name, so the tooltip is the fallback alone.
    EXPECT_EQ(workspaceTitle(QStringLiteral("  \n"), fallback).tooltip(), fallback);
    // The name is trimmed before the suffix is added: "  Harbour " gives "Harbour" and
    // "Workspace", and the tooltip joins them with one space.
    const WorkspaceTitle harbour = workspaceTitle(QStringLiteral("  Harbour "), fallback);
    EXPECT_EQ(harbour, (WorkspaceTitle {QStringLiteral("Harbour"), QStringLiteral("Workspace")}));
    EXPECT_EQ(harbour.tooltip(), QStringLiteral("Harbour Workspace"));
    EXPECT_EQ(workspaceTitle(QStringLiteral("My workspace"), fallback).suffix, std::nullopt);
    // The word is found in any case and also inside a longer one, so "My workspace" and
    // "Teamworkspaces" both go without the suffix.
    EXPECT_EQ(workspaceTitle(QStringLiteral("Teamworkspaces"), fallback),
              (WorkspaceTitle {QStringLiteral("Teamworkspaces"), std::nullopt}));
}

TEST(BulkWakeTextTest, Table)
{
    using ParticipantBulkAction::resultText;
    // The arguments are how many were to start and the names that failed. No failure gives no text
    // at all, one of one gives the name, all of several gives just the number, and a part gives
    // both, as in 2 of 4.
    EXPECT_EQ(resultText(3, {}), std::nullopt);
    EXPECT_EQ(resultText(1, {"Alpha"}), QStringLiteral("Alpha couldn't start."));
    EXPECT_EQ(resultText(3, {"A", "B", "C"}), QStringLiteral("None of the 3 agents could start."));
    EXPECT_EQ(resultText(4, {"Alpha", "Beta"}),
              QStringLiteral("2 of 4 couldn't start: Alpha, Beta."));
    EXPECT_EQ(ShellNotification::turningOnText({"Alpha"}), QStringLiteral("Turning on Alpha…"));
    EXPECT_EQ(ShellNotification::turningOnText({"A", "B", "C"}),
              QStringLiteral("Turning on 3 agents…"));
    EXPECT_EQ(ShellNotification::didntRestartText({}), std::nullopt);
    EXPECT_EQ(ShellNotification::didntRestartText({"Ann", "Bo"}),
              QStringLiteral("\u26A0\uFE0F Ann and Bo didn't restart — wake them from the "
                             "participants list."));
    // One name takes "wake it" where two names above take "wake them", so the singular needs its
    // own check.
    EXPECT_EQ(ShellNotification::didntRestartText({"Ann"}),
              QStringLiteral("\u26A0\uFE0F Ann didn't restart — wake it from the participants "
                             "list."));
}

TEST(CrashHeadlineTest, Table)
{
    EXPECT_EQ(crashReportHeadline(CrashKind::Clean),
              QStringLiteral("Send a report about the last session?"));
    // The apostrophes in this text are the curly kind, unlike the straight ones in the bulk-wake
    // texts above. The comparison is exact, so typing the other kind makes it fail.
    EXPECT_EQ(crashReportHeadline(CrashKind::UncleanExit),
              QStringLiteral("The app didn’t close normally last time. If it wasn’t you quitting, "
                             "a report helps us see why."));
    EXPECT_EQ(crashReportHeadline(CrashKind::Crashed),
              QStringLiteral("The app closed unexpectedly last time. Send a report so we can see "
                             "why?"));
}

// Each reader gets what its own writer made and then a value of the wrong shape. Some readers
// answer with nothing, others with a blank request or false, and callers have to know which.
TEST(ShellBusTest, PayloadReadsRefuseWhatTheyDoNotExpect)
{
    using namespace ShellNotification;
    EXPECT_EQ(readDestination(destinationPayload(QStringLiteral("memory"))),
              QStringLiteral("memory"));
    EXPECT_EQ(readDestination(QStringLiteral("memory")), std::nullopt) << "text is ignored";
    EXPECT_EQ(readWorkStopped(workStoppedPayload({"Stopped 2", std::nullopt})),
              (WorkStopped {"Stopped 2", std::nullopt}));
    EXPECT_EQ(readWorkStopped(QVariantMap {{"scope", "room"}}), std::nullopt);
    // Here the text is right and the scope is a number: the reader keeps the message and drops
    // just the scope. Without a text, as in the line above, there is no message at all.
    EXPECT_EQ(readWorkStopped(QVariantMap {{"text", "t"}, {"scope", 4}})->scope, std::nullopt);
    const BugReportRequest request {QUuid::createUuid(), BugReportSubject::agent("a"),
                                    QUuid::createUuid(), "h"};
    EXPECT_EQ(readReportBug(reportBugPayload(request)), request);
    EXPECT_FALSE(readReportBug(QStringLiteral("x")).subject);
    EXPECT_NE(readReportBug({}).id, readReportBug({}).id) << "each blank request is new";
    EXPECT_TRUE(readShortIntakeDeck(true));
    EXPECT_FALSE(readShortIntakeDeck(false));
    // QVariant itself would turn the text "true" into a true bool, so this fails if the reader
    // converts the value instead of checking its type.
    EXPECT_FALSE(readShortIntakeDeck(QStringLiteral("true")));
    EXPECT_FALSE(readCrash(QVariant()));
    EXPECT_EQ(readCrash(crashPayload({CrashKind::Crashed}))->kind, CrashKind::Crashed);
    EXPECT_FALSE(readDeepLink(QVariant(1)));
}

// The fifteen seconds in the name are three times displayTime, one turn per toast, so the name
// fits only while that constant is five seconds.
TEST(ShellToastCenterTest, ThreeToastsShowInTurnAndDrainInFifteenSeconds)
{
    // Declared before the toast center, which is built on it, so that the clock is also the last
    // of the two to be destroyed.
    TestSupport::ManualClock clock;
    ShellToastCenter toasts(clock);
    toasts.show(QStringLiteral("one"));
    toasts.show(QStringLiteral("two"));
    toasts.show(QStringLiteral("three"));
    ASSERT_TRUE(toasts.current());
    EXPECT_EQ(toasts.current()->text, QStringLiteral("one"));
    // The toast on show is not part of the queue: three calls leave one current and two waiting.
    EXPECT_EQ(toasts.queue().size(), 2);
    for (const char *next : {"two", "three"}) {
        // Stops one millisecond short to show that the change is not early, then goes the last
        // millisecond. The second toast gets its full time from when it appears, not from when it
        // was queued.
        clock.advance(ShellToastCenter::displayTime - 1ms);
        QCoreApplication::processEvents();
        EXPECT_NE(toasts.current()->text, QLatin1String(next));
        clock.advance(1ms);
        QCoreApplication::processEvents();
        ASSERT_TRUE(toasts.current());
        EXPECT_EQ(toasts.current()->text, QLatin1String(next));
    }
    clock.advance(ShellToastCenter::displayTime);
    QCoreApplication::processEvents();
    EXPECT_FALSE(toasts.current());
}

} // namespace dashboard_rules_test

TEST(SetupGate, LeavesOnlySettingsOpen)
{
    // The whole set is compared, so an extra exempt destination fails the test just as a missing
    // Settings does.
    EXPECT_EQ(setupGateExemptDestinations(), QSet<AppDestination>({AppDestination::Settings}));
}

// One row for activeTeamID(), with plain id lists in place of the stored teams that the router
// test above needs.
struct TeamToDeployCase
{
    const char *name;
    QStringList saved;
    QStringList deployed;
    std::optional<QString> expected;
};

class ActiveTeamIDTest : public testing::TestWithParam<TeamToDeployCase>
{
};

TEST_P(ActiveTeamIDTest, TakesTheLastSavedTeamNotDeployed)
{
    EXPECT_EQ(activeTeamID(GetParam().saved, GetParam().deployed), GetParam().expected);
}

// In "allDeployed" the deployed ids are in the reverse order, so a match by position would fail.
// In "deployedUnsavedIgnored" the id Z is not among the saved ones and must not hide A.
INSTANTIATE_TEST_SUITE_P(
    Table, ActiveTeamIDTest,
    testing::Values(TeamToDeployCase {"noneSaved", {}, {}, std::nullopt},
                    TeamToDeployCase {"lastDeployedGivesTheOneBefore", {"A", "B", "C"}, {"C"}, "B"},
                    TeamToDeployCase {"noneDeployedGivesTheLast", {"A", "B", "C"}, {}, "C"},
                    TeamToDeployCase {"allDeployed", {"A", "B"}, {"B", "A"}, std::nullopt},
                    TeamToDeployCase {"deployedUnsavedIgnored", {"A"}, {"Z"}, "A"}),
    [](const testing::TestParamInfo<TeamToDeployCase> &info) {
        // The name is copied into a std::string, the type googletest expects back from a name
        // generator.
        return std::string(info.param.name);
    });

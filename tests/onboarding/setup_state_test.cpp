/*
 * Checks the rules that drive first-run setup: which phase to suggest, how far along it is, what
 * the footer button offers and how each access item stands. Most tests are tables whose rows fill
 * a SetupState by hand and compare one answer derived from it, so no tool is looked for and no
 * permission is asked. The same few inputs feed all the answers: the readiness of each tool, the
 * set of granted items, the notification permission and whether the connection was verified. A
 * change to how one input counts can therefore move rows in several tables.
 */
#include "onboarding/setup_state.h"

#include <gtest/gtest.h>

namespace {

using R = CLIReadiness;
using Item = SetupAccessItem;
using Action = SetupFooterPlan::Action;

// The tools as found, keyed by name, and the phase they should lead to.
struct PhaseCase
{
    const char *name;
    CLIReadinessMap readiness;
    SetupPhase phase;
};

class SuggestedPhase : public testing::TestWithParam<PhaseCase>
{
};

TEST_P(SuggestedPhase, FollowsSignedOutThenReadyTools)
{
    SetupState state;
    state.readiness = GetParam().readiness;
    EXPECT_EQ(state.suggestedPhase(), GetParam().phase);
}

// A signed-out tool is looked for first, so claude signed out beside a ready codex still gives
// SignIn. That step takes any tool, even ollama, but moving on to Access needs a ready tool that
// setup supports, so ollama ready on its own stays at Detect. UnknownAuth counts as ready; Missing
// and CannotRun do not.
INSTANTIATE_TEST_SUITE_P(
    Cases, SuggestedPhase,
    testing::Values(
        PhaseCase {"nothing", {}, SetupPhase::Detect},
        PhaseCase {
            "allMissing", {{"claude", R::Missing}, {"codex", R::Missing}}, SetupPhase::Detect},
        PhaseCase {"claudeSignedOutCodexReady",
                   {{"claude", R::SignedOut}, {"codex", R::Ready}},
                   SetupPhase::SignIn},
        PhaseCase {"codexReadyAlone", {{"codex", R::Ready}}, SetupPhase::Access},
        PhaseCase {"unknownAuthCounts", {{"cursor", R::UnknownAuth}}, SetupPhase::Access},
        PhaseCase {"unsupportedReadyTool", {{"ollama", R::Ready}}, SetupPhase::Detect},
        PhaseCase {"cannotRunIsNotReady", {{"claude", R::CannotRun}}, SetupPhase::Detect},
        PhaseCase {"signedOutUnsupportedStillSignsIn",
                   {{"ollama", R::SignedOut}, {"codex", R::Ready}},
                   SetupPhase::SignIn}),
    [](const auto &info) { return std::string(info.param.name); });

// Of the five, only claude and cursor are both supported and usable. They are expected in name
// order although the map is written in another.
TEST(SetupState, ReadyToolsAreTheSupportedUsableOnesByName)
{
    SetupState state;
    state.readiness = {{"ollama", R::Ready},
                       {"cursor", R::UnknownAuth},
                       {"claude", R::Ready},
                       {"codex", R::SignedOut},
                       {"antigravity", R::Missing}};
    EXPECT_EQ(state.readyTools(), QStringList({"claude", "cursor"}));
    EXPECT_TRUE(state.anyToolReady());
    EXPECT_EQ(state.signedOutTools(), CLIReadinessMap({{"codex", R::SignedOut}}));

    // The two questions differ on purpose here: anyToolReady accepts an unsupported tool, while
    // readyTools lists none.
    SetupState onlyOllama;
    onlyOllama.readiness = {{"ollama", R::Ready}};
    EXPECT_TRUE(onlyOllama.readyTools().isEmpty());
    EXPECT_TRUE(onlyOllama.anyToolReady());
}

// One set of inputs and the fraction expected from them.
struct ProgressCase
{
    const char *name;
    CLIReadinessMap readiness;
    QSet<Item> granted;
    double progress;
    // Last and with a default, so that rows which do not care about the permission can leave it
    // out.
    NotifPermission notifications = NotifPermission::NotDetermined;
};

class Progress : public testing::TestWithParam<ProgressCase>
{
};

// The fraction has one point for having any ready tool, one for each tool found and one for each
// access item. A missing tool is left out of both halves, while a signed-out one counts only in
// the lower half.
TEST_P(Progress, CountsAnyReadyReadyEntriesAndGrants)
{
    SetupState state;
    state.readiness = GetParam().readiness;
    state.granted = GetParam().granted;
    state.notificationPermission = GetParam().notifications;
    // Compares within a few rounding steps, since fractions such as 8/9 have no exact binary form.
    EXPECT_DOUBLE_EQ(state.progress(), GetParam().progress);
}

// With four tools of which one is missing, the total is 1 + 3 + 6 = 10 and the score is 1 + 2 + 3
// = 6. Four missing tools beside a ready codex cost nothing: 8 of 8. Notifications that are denied
// and not granted leave the total, so 1 + 1 + 5 gives 7 of 7, and setup can still reach the end.
// One signed-out tool gives 8 of 9.
INSTANTIATE_TEST_SUITE_P(
    Cases, Progress,
    testing::Values(ProgressCase {"fresh", {}, {}, 0.0},
                    ProgressCase {"fourToolsTwoReadyThreeGranted",
                                  {{"claude", R::Ready},
                                   {"codex", R::UnknownAuth},
                                   {"cursor", R::Missing},
                                   {"antigravity", R::SignedOut}},
                                  {Item::Helper, Item::Approvals, Item::WorkspaceFolder},
                                  (1.0 + 2.0 + 3.0) / 10.0},
                    ProgressCase {"nothingReadyAllGranted",
                                  {{"claude", R::Missing}},
                                  {Item::Helper, Item::Keychain, Item::WorkspaceFolder,
                                   Item::ConnectCLIs, Item::Approvals, Item::Notifications},
                                  6.0 / 7.0},
                    ProgressCase {"oneToolOfFiveFoundAndEverythingAllowed",
                                  {{"codex", R::Ready},
                                   {"claude", R::Missing},
                                   {"cursor", R::Missing},
                                   {"antigravity", R::Missing},
                                   {"ollama", R::Missing}},
                                  {Item::Helper, Item::Keychain, Item::WorkspaceFolder,
                                   Item::ConnectCLIs, Item::Approvals, Item::Notifications},
                                  1.0},
                    ProgressCase {"noNotificationServiceLeavesTheItemOut",
                                  {{"codex", R::Ready}, {"claude", R::Missing}},
                                  {Item::Helper, Item::Keychain, Item::WorkspaceFolder,
                                   Item::ConnectCLIs, Item::Approvals},
                                  1.0,
                                  NotifPermission::Denied},
                    ProgressCase {"aSignedOutToolCountsAgainst",
                                  {{"codex", R::Ready}, {"claude", R::SignedOut}},
                                  {Item::Helper, Item::Keychain, Item::WorkspaceFolder,
                                   Item::ConnectCLIs, Item::Approvals, Item::Notifications},
                                  8.0 / 9.0},
                    ProgressCase {"everything",
                                  {{"claude", R::Ready}},
                                  {Item::Helper, Item::Keychain, Item::WorkspaceFolder,
                                   Item::ConnectCLIs, Item::Approvals, Item::Notifications},
                                  1.0}),
    [](const auto &info) { return std::string(info.param.name); });

// A phase and a state, with the whole footer plan expected: its label, its flag and its action.
struct FooterCase
{
    const char *name;
    SetupPhase phase;
    bool readyTool;
    QSet<Item> granted;
    bool verified;
    SetupFooterPlan plan;
    NotifPermission notifications = NotifPermission::NotDetermined;
};

// Every access item the rows know. An item added to setup has to be added here too, or the rows
// meant to have everything granted would have one remaining.
const QSet<Item> allItems {Item::Helper,      Item::Keychain,  Item::WorkspaceFolder,
                           Item::ConnectCLIs, Item::Approvals, Item::Notifications};

class FooterPlan : public testing::TestWithParam<FooterCase>
{
};

// The ready tool is a single flag in the row, because the plan is only tested for whether there is
// one; codex stands in for it.
TEST_P(FooterPlan, FollowsPhaseRemainingItemsAndVerification)
{
    SetupState state;
    if (GetParam().readyTool)
        state.readiness = {{"codex", R::Ready}};
    state.granted = GetParam().granted;
    state.mcpVerified = GetParam().verified;
    state.notificationPermission = GetParam().notifications;
    EXPECT_EQ(SetupFooterPlan::make(GetParam().phase, state), GetParam().plan);
}

// Detect and SignIn give Continue whatever else the state holds. In Access, remaining items come
// first, so one grant out of six offers to allow the rest even though the connection is verified.
// With nothing remaining the action is always Finish, but the label is Done only when a tool is
// ready and the connection is verified; if either is lacking, the button offers to open the app
// instead.
INSTANTIATE_TEST_SUITE_P(
    Cases, FooterPlan,
    testing::Values(FooterCase {"detect",
                                SetupPhase::Detect,
                                false,
                                {},
                                false,
                                {"Continue", true, Action::AdvancePhase}},
                    FooterCase {"signInWhateverTheState",
                                SetupPhase::SignIn,
                                true,
                                allItems,
                                true,
                                {"Continue", true, Action::AdvancePhase}},
                    FooterCase {"accessAllDone",
                                SetupPhase::Access,
                                true,
                                allItems,
                                true,
                                {"Done", false, Action::Finish}},
                    FooterCase {"accessRemaining",
                                SetupPhase::Access,
                                true,
                                {Item::Helper},
                                true,
                                {"Allow all remaining", true, Action::AllowAllRemaining}},
                    // Nothing here can allow notifications: no button
                    // that would do nothing.
                    FooterCase {"accessNoNotificationService",
                                SetupPhase::Access,
                                true,
                                {Item::Helper, Item::Keychain, Item::WorkspaceFolder,
                                 Item::ConnectCLIs, Item::Approvals},
                                true,
                                {"Done", false, Action::Finish},
                                NotifPermission::Denied},
                    FooterCase {"accessAllGrantedNotVerified",
                                SetupPhase::Access,
                                true,
                                allItems,
                                false,
                                {"Open Dizuri", true, Action::Finish}},
                    FooterCase {"accessAllGrantedNoReadyTool",
                                SetupPhase::Access,
                                false,
                                allItems,
                                true,
                                {"Open Dizuri", true, Action::Finish}}),
    [](const auto &info) { return std::string(info.param.name); });

// A grant is looked at before the permission, so granted notifications are Done even when the
// centre says Denied. Without a grant, Denied blocks only the notifications item; the helper stays
// Pending, because the permission does not concern it.
TEST(SetupItemStatus, DoneBlockedOrPending)
{
    struct Row
    {
        Item item;
        QSet<Item> granted;
        NotifPermission permission;
        SetupItemStatus status;
    };
    const QList<Row> rows {
        {Item::Notifications,
         {Item::Notifications},
         NotifPermission::Denied,
         SetupItemStatus::Done},
        {Item::Notifications, {}, NotifPermission::Denied, SetupItemStatus::Blocked},
        {Item::Notifications, {}, NotifPermission::NotDetermined, SetupItemStatus::Pending},
        {Item::Helper, {}, NotifPermission::Denied, SetupItemStatus::Pending},
        {Item::Helper, {Item::Helper}, NotifPermission::Authorized, SetupItemStatus::Done},
    };
    // The item's raw name is added to a failure, since the rows have no names of their own.
    for (const Row &row : rows)
        EXPECT_EQ(setupItemStatus(row.item, row.granted, row.permission), row.status)
            << setupAccessItemRaw(row.item).toStdString();
}

// Raw values have to lead back to the same item, and unknown ones must give nothing rather than a
// default.
TEST(SetupAccessItem, RawValuesRoundTripAndUnknownsGiveNothing)
{
    // Runs over the full list of items, so a new one is covered as soon as it is added there.
    for (const Item item : allSetupAccessItems)
        EXPECT_EQ(setupAccessItemFromRaw(setupAccessItemRaw(item)), item);
    EXPECT_EQ(setupAccessItemRaw(Item::ConnectCLIs), "connectCLIs");
    // The spelling of the enumerator is not accepted as a raw value.
    EXPECT_EQ(setupAccessItemFromRaw("Helper"), std::nullopt);
    // Access is 2 and the highest phase, so both 3 and -1 fall outside the range.
    EXPECT_EQ(setupPhaseFromRaw(2), SetupPhase::Access);
    EXPECT_EQ(setupPhaseFromRaw(3), std::nullopt);
    EXPECT_EQ(setupPhaseFromRaw(-1), std::nullopt);
    SetupState state;
    state.granted = {Item::Keychain, Item::Approvals};
    // The grants are a set without an order, so the order of what remains has to come from the
    // list of items itself.
    EXPECT_EQ(
        state.remainingItems(),
        QList<Item>({Item::Helper, Item::WorkspaceFolder, Item::ConnectCLIs, Item::Notifications}));
}

// The answer to the request matters only while the centre still says NotDetermined; any settled
// status wins over it, so Denied stays Denied even when the answer is yes.
TEST(NotificationPermissionAfterRequest, MapsTheCentresStatusAndTheAnswer)
{
    using P = NotifPermission;
    EXPECT_EQ(notificationPermissionAfterRequest(P::NotDetermined, true), P::Authorized);
    // A refusal is not turned into Denied here: the status stays open until the centre itself
    // reports one.
    EXPECT_EQ(notificationPermissionAfterRequest(P::NotDetermined, false), P::NotDetermined);
    EXPECT_EQ(notificationPermissionAfterRequest(P::Denied, true), P::Denied);
    EXPECT_EQ(notificationPermissionAfterRequest(P::Authorized, false), P::Authorized);
    EXPECT_EQ(notificationPermissionAfterRequest(P::Provisional, false), P::Provisional);
}

} // namespace

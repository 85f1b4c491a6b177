#include "onboarding/setup_state.h"

#include <gtest/gtest.h>

namespace {

using R = CLIReadiness;
using Item = SetupAccessItem;
using Action = SetupFooterPlan::Action;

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

INSTANTIATE_TEST_SUITE_P(
    Cases, SuggestedPhase,
    testing::Values(
        PhaseCase {"nothing", {}, SetupPhase::detect},
        PhaseCase {
            "allMissing", {{"claude", R::Missing}, {"codex", R::Missing}}, SetupPhase::detect},
        PhaseCase {"claudeSignedOutCodexReady",
                   {{"claude", R::SignedOut}, {"codex", R::Ready}},
                   SetupPhase::signIn},
        PhaseCase {"codexReadyAlone", {{"codex", R::Ready}}, SetupPhase::access},
        PhaseCase {"unknownAuthCounts", {{"cursor", R::UnknownAuth}}, SetupPhase::access},
        PhaseCase {"unsupportedReadyTool", {{"ollama", R::Ready}}, SetupPhase::detect},
        PhaseCase {"cannotRunIsNotReady", {{"claude", R::CannotRun}}, SetupPhase::detect},
        PhaseCase {"signedOutUnsupportedStillSignsIn",
                   {{"ollama", R::SignedOut}, {"codex", R::Ready}},
                   SetupPhase::signIn}),
    [](const auto &info) { return std::string(info.param.name); });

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

    SetupState onlyOllama;
    onlyOllama.readiness = {{"ollama", R::Ready}};
    EXPECT_TRUE(onlyOllama.readyTools().isEmpty());
    EXPECT_TRUE(onlyOllama.anyToolReady());
}

struct ProgressCase
{
    const char *name;
    CLIReadinessMap readiness;
    QSet<Item> granted;
    double progress;
};

class Progress : public testing::TestWithParam<ProgressCase>
{
};

TEST_P(Progress, CountsAnyReadyReadyEntriesAndGrants)
{
    SetupState state;
    state.readiness = GetParam().readiness;
    state.granted = GetParam().granted;
    EXPECT_DOUBLE_EQ(state.progress(), GetParam().progress);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Progress,
    testing::Values(ProgressCase {"fresh", {}, {}, 0.0},
                    ProgressCase {"fourToolsTwoReadyThreeGranted",
                                  {{"claude", R::Ready},
                                   {"codex", R::UnknownAuth},
                                   {"cursor", R::Missing},
                                   {"antigravity", R::SignedOut}},
                                  {Item::helper, Item::approvals, Item::workspaceFolder},
                                  (1.0 + 2.0 + 3.0) / 11.0},
                    ProgressCase {"nothingReadyAllGranted",
                                  {{"claude", R::Missing}},
                                  {Item::helper, Item::keychain, Item::workspaceFolder,
                                   Item::connectCLIs, Item::approvals, Item::notifications},
                                  6.0 / 8.0},
                    ProgressCase {"everything",
                                  {{"claude", R::Ready}},
                                  {Item::helper, Item::keychain, Item::workspaceFolder,
                                   Item::connectCLIs, Item::approvals, Item::notifications},
                                  1.0}),
    [](const auto &info) { return std::string(info.param.name); });

struct FooterCase
{
    const char *name;
    SetupPhase phase;
    bool readyTool;
    QSet<Item> granted;
    bool verified;
    SetupFooterPlan plan;
};

const QSet<Item> allItems {Item::helper,      Item::keychain,  Item::workspaceFolder,
                           Item::connectCLIs, Item::approvals, Item::notifications};

class FooterPlan : public testing::TestWithParam<FooterCase>
{
};

TEST_P(FooterPlan, FollowsPhaseRemainingItemsAndVerification)
{
    SetupState state;
    if (GetParam().readyTool)
        state.readiness = {{"codex", R::Ready}};
    state.granted = GetParam().granted;
    state.mcpVerified = GetParam().verified;
    EXPECT_EQ(SetupFooterPlan::make(GetParam().phase, state), GetParam().plan);
}

INSTANTIATE_TEST_SUITE_P(Cases, FooterPlan,
                         testing::Values(FooterCase {"detect",
                                                     SetupPhase::detect,
                                                     false,
                                                     {},
                                                     false,
                                                     {"Continue", true, Action::advancePhase}},
                                         FooterCase {"signInWhateverTheState",
                                                     SetupPhase::signIn,
                                                     true,
                                                     allItems,
                                                     true,
                                                     {"Continue", true, Action::advancePhase}},
                                         FooterCase {"accessAllDone",
                                                     SetupPhase::access,
                                                     true,
                                                     allItems,
                                                     true,
                                                     {"Done", false, Action::finish}},
                                         FooterCase {"accessRemaining",
                                                     SetupPhase::access,
                                                     true,
                                                     {Item::helper},
                                                     true,
                                                     {"Allow all remaining", true,
                                                      Action::allowAllRemaining}},
                                         FooterCase {"accessAllGrantedNotVerified",
                                                     SetupPhase::access,
                                                     true,
                                                     allItems,
                                                     false,
                                                     {"Open Dizuri", true, Action::finish}},
                                         FooterCase {"accessAllGrantedNoReadyTool",
                                                     SetupPhase::access,
                                                     false,
                                                     allItems,
                                                     true,
                                                     {"Open Dizuri", true, Action::finish}}),
                         [](const auto &info) { return std::string(info.param.name); });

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
        {Item::notifications,
         {Item::notifications},
         NotifPermission::Denied,
         SetupItemStatus::done},
        {Item::notifications, {}, NotifPermission::Denied, SetupItemStatus::blocked},
        {Item::notifications, {}, NotifPermission::NotDetermined, SetupItemStatus::pending},
        {Item::helper, {}, NotifPermission::Denied, SetupItemStatus::pending},
        {Item::helper, {Item::helper}, NotifPermission::Authorized, SetupItemStatus::done},
    };
    for (const Row &row : rows)
        EXPECT_EQ(setupItemStatus(row.item, row.granted, row.permission), row.status)
            << setupAccessItemRaw(row.item).toStdString();
}

TEST(SetupAccessItem, RawValuesRoundTripAndUnknownsGiveNothing)
{
    for (const Item item : allSetupAccessItems)
        EXPECT_EQ(setupAccessItemFromRaw(setupAccessItemRaw(item)), item);
    EXPECT_EQ(setupAccessItemRaw(Item::connectCLIs), "connectCLIs");
    EXPECT_EQ(setupAccessItemFromRaw("Helper"), std::nullopt);
    EXPECT_EQ(setupPhaseFromRaw(2), SetupPhase::access);
    EXPECT_EQ(setupPhaseFromRaw(3), std::nullopt);
    EXPECT_EQ(setupPhaseFromRaw(-1), std::nullopt);
    SetupState state;
    state.granted = {Item::keychain, Item::approvals};
    EXPECT_EQ(
        state.remainingItems(),
        QList<Item>({Item::helper, Item::workspaceFolder, Item::connectCLIs, Item::notifications}));
}

TEST(NotificationPermissionAfterRequest, MapsTheCentresStatusAndTheAnswer)
{
    using P = NotifPermission;
    EXPECT_EQ(notificationPermissionAfterRequest(P::NotDetermined, true), P::Authorized);
    EXPECT_EQ(notificationPermissionAfterRequest(P::NotDetermined, false), P::NotDetermined);
    EXPECT_EQ(notificationPermissionAfterRequest(P::Denied, true), P::Denied);
    EXPECT_EQ(notificationPermissionAfterRequest(P::Authorized, false), P::Authorized);
    EXPECT_EQ(notificationPermissionAfterRequest(P::Provisional, false), P::Provisional);
}

} // namespace

// The Reset pane in the running program against the stand-in, as a person meets it: the Reset
// section shows the pane with its blocks (the rooms with a workspace, the factory reset with the
// main window's runner); "Run onboarding" arms the hints and the guide again and opens setup,
// each time it is pressed; "Clear cache" empties the read cache; without a workspace the pane
// leaves the rooms out. With TALLOWIN_SCREENSHOT_DIR set, it saves the pane in both
// colour schemes.
#include "agents/terminal/dispatch_telemetry.h"
#include "api/sign_in_services.h"
#include "app/app_context.h"
#include "app/reset/factory_reset_runner.h"
#include "app/shell_notifications.h"
#include "app/shell_services.h"
#include "app/status/in_memory_cache_store.h"
#include "discussion/conversation_services.h"
#include "foundation/settings/app_preferences.h"
#include "foundation/user_defaults.h"
#include "local_cloud_server.h"
#include "program_test.h"
#include "screenshots.h"
#include "task_runner.h"
#include "teams/team_services.h"
#include "test_environment.h"
#include "ui/chrome/feature_dashboard_detail.h"
#include "ui/chrome/ui_context.h"
#include "ui/kit/kit_text.h"
#include "ui/settings/reset/reset_settings_view.h"
#include "ui/settings/reset/rooms_settings_view.h"
#include "ui/settings/settings_primitives.h"
#include "ui/settings/settings_view.h"
#include "ui/settings/typed_confirm_sheet.h"
#include "ui/settings/workspace_settings_view.h"
#include "ui/shell/dashboard_shell.h"
#include "ui/shell/dashboard_window.h"
#include "ui/shell/shell_setup_wizard.h"
#include "ui/shell/tallowin_app.h"

#include <QDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace reset_settings_program_test {

using namespace std::chrono_literals;
using LocalCloud::LocalCloudServer;
using TestSupport::waitUntil;

// Both presses of "Run onboarding" are compared with this one text, since the second press must
// leave the row reading as the first did.
const QString onboardingArmed
    = "Running. The checklist opens at step one; the guides are armed again.";

class ResetProgram : public TestSupport::ProgramTest
{
protected:
    void SetUp() override { start(QStringLiteral("owner")); }

    void start(const QString &role)
    {
        // The old program goes first, because startCloud replaces the server it is talking to. On
        // the first call, from SetUp, there is none yet and this does nothing.
        app.reset();
        // A fatal failure inside a helper ends just that helper. The macro ends start as well, so
        // no program is launched against a server that did not come up.
        ASSERT_NO_FATAL_FAILURE(startCloud());
        startProgram({.role = role,
                      .ownKeyring = true,
                      .awaitWorkspace = true,
                      .size = QSize(1180, 900),
                      .active = true});
    }

    // The tests assert the returned pointer before using it, so a section that does not open fails
    // the test instead of crashing it.
    ResetSettingsView *openResetSection()
    {
        return openSection<ResetSettingsView>(SettingsSection::Reset);
    }
};

TEST_F(ResetProgram, TheResetSectionShowsEveryBlockInOrder)
{
    ResetSettingsView *pane = openResetSection();
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->onboardingButton()->text(), "Run onboarding");
    EXPECT_EQ(pane->onboardingButton()->objectName(), "settings.resetOnboarding");
    EXPECT_EQ(pane->clearCacheButton()->text(), "Clear cache");
    // The same view serves the workspace's own settings. Here the rename and delete buttons must
    // not exist at all, which is why the checks below are for null pointers and not for hidden
    // widgets.
    ASSERT_TRUE(pane->workspace());
    // Reset-only: the discussions' reset and nothing of the name or the deletion.
    EXPECT_TRUE(pane->workspace()->resetButton());
    EXPECT_FALSE(pane->workspace()->renameButton());
    EXPECT_FALSE(pane->workspace()->deleteButton());
    ASSERT_TRUE(pane->rooms());
    ASSERT_TRUE(pane->factoryReset());
    // The parts have different parents, so their own y values cannot be compared. Mapping each top
    // left corner into the pane puts them on one scale.
    const auto top = [pane](const QWidget *part) { return part->mapTo(pane, QPoint()).y(); };
    // Waited for, because the layout may need some passes of the event loop before the parts have
    // their final places.
    EXPECT_TRUE(waitUntil([&] {
        return top(pane->onboardingButton()) < top(pane->workspace())
            && top(pane->workspace()) < top(pane->rooms())
            && top(pane->rooms()) < top(pane->factoryReset());
    }));
    const auto isSheet
        = [](const QWidget *top) { return qobject_cast<const QDialog *>(top) != nullptr; };
    TestSupport::saveWindowInBothSchemes(app->ui().theme(), "reset-pane", window(), isSheet);
    auto *frame = pane->findChild<SettingsPane *>();
    ASSERT_TRUE(frame && frame->scrollArea());
    QScrollBar *scroll = frame->scrollArea()->verticalScrollBar();
    // Scrolls to the end so that the last block, the factory reset, is in the second picture.
    scroll->setValue(scroll->maximum());
    TestSupport::saveWindowInBothSchemes(app->ui().theme(), "reset-pane-factory-reset", window(),
                                         isSheet);

    // The confirmation names the selected workspace; Cancel changes nothing.
    FactoryResetView *reset = pane->factoryReset();
    // The click returns while the sheet is still open, so the test can go on and type into it. A
    // sheet that blocked in its own event loop would hang here.
    QTest::mouseClick(reset->resetButton(), Qt::LeftButton);
    TypedConfirmSheet *sheet = reset->confirmSheet();
    ASSERT_TRUE(sheet && sheet->isVisible());
    auto *message = sheet->findChild<TWText *>("settings.typedConfirmMessage");
    ASSERT_TRUE(message);
    EXPECT_TRUE(message->text().contains("It also schedules the workspace “Harbour” for deletion"))
        << message->text().toStdString();
    // Just the first word of "reset everything" is typed, and then the sheet is cancelled. Text
    // left in the field must not start anything.
    QTest::keyClicks(sheet->field(), "reset");
    TestSupport::saveWindowInBothSchemes(app->ui().theme(), "reset-confirm", window(), isSheet);
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    // A closed sheet may be hidden first and deleted later, so either state counts as closed.
    EXPECT_TRUE(!reset->confirmSheet() || !reset->confirmSheet()->isVisible());
    EXPECT_TRUE(reset->resetButton()->isEnabled());
    EXPECT_FALSE(reset->outcomeBlock()->isVisible());
    EXPECT_EQ(app->context().selectedWorkspaceId(), ws);
}

TEST_F(ResetProgram, AMembersResetThatWouldDeleteTheWorkspaceStopsWithNothingChanged)
{
    // SetUp has already started the program as the owner; this ends it and starts again as a
    // member, who may not delete the workspace.
    start(QStringLiteral("member"));
    ResetSettingsView *pane = openResetSection();
    ASSERT_TRUE(pane && pane->factoryReset());
    // Taken after the second start, because the defaults belong to the running program's context.
    // A reference from before it would point into the program that was destroyed.
    UserDefaults &defaults = app->context().defaults();
    const QString kept = QStringLiteral("tallowin.settings.lastSection");
    // Checked before the reset, since finding the value afterwards proves nothing unless it was
    // there to be lost.
    ASSERT_TRUE(defaults.contains(kept));
    FactoryResetView *reset = pane->factoryReset();
    QTest::mouseClick(reset->resetButton(), Qt::LeftButton);
    TypedConfirmSheet *sheet = reset->confirmSheet();
    ASSERT_TRUE(sheet);
    QTest::keyClicks(sheet->field(), "reset everything");
    QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
    // The refusal has to come back from the server before there is an outcome to show, hence the
    // wait with the longer bound.
    ASSERT_TRUE(
        waitUntil([&] { return reset->outcomeBlock()->isVisible(); }, TestSupport::programBound));

    EXPECT_EQ(reset->outcomeLabel()->text(),
              "Reset stopped — nothing on this computer was changed.");
    // One warning and no more: the reset stopped at the server step. Only the start of its text is
    // pinned, and what follows is left open.
    ASSERT_EQ(reset->warningLabels().size(), 1);
    EXPECT_TRUE(reset->warningLabels().first()->text().startsWith(
        "The workspace couldn't be deleted on the server, so nothing on this computer was "
        "changed. "));
    // Looks at both sides. The server has scheduled no deletion, and the program keeps its
    // selected workspace, its session and its stored settings.
    EXPECT_FALSE(cloud->state().workspace(ws)->pendingDeleteAt);
    EXPECT_EQ(app->context().selectedWorkspaceId(), ws);
    EXPECT_EQ(app->context().signIn().session.state().kind, AuthState::Kind::SignedIn);
    EXPECT_TRUE(defaults.contains(kept));
    auto *frame = pane->findChild<SettingsPane *>();
    ASSERT_TRUE(frame && frame->scrollArea());
    QScrollBar *scroll = frame->scrollArea()->verticalScrollBar();
    scroll->setValue(scroll->maximum());
    TestSupport::saveWindowInBothSchemes(app->ui().theme(), "reset-pane-aborted", window(),
                                         [](const QWidget *) { return false; });

    // Dismissing clears the report together with its warnings, so the next attempt starts with an
    // empty list.
    QTest::mouseClick(reset->dismissButton(), Qt::LeftButton);
    EXPECT_FALSE(reset->outcomeBlock()->isVisible());
    EXPECT_TRUE(reset->warningLabels().isEmpty());
}

TEST_F(ResetProgram, RunOnboardingArmsTheGuidesAndOpensSetupEachTimeItIsPressed)
{
    UserDefaults &defaults = app->context().defaults();
    // Puts the account in the state of a person who has been through everything: both hints seen
    // and a first message sent. Without these traces the checks after the click would pass even if
    // the button did nothing.
    defaults.setValue(QStringLiteral("tallowin.prefs.firstDeployNudgeSeen"), true);
    defaults.setValue(QStringLiteral("tallowin.prefs.firstConversationGuideSeen"), true);
    FirstMessageMilestone &milestone = app->context().conversations().firstMessage;
    // Sets both the fact that a message was sent and the anchor, message 12 in this workspace; the
    // click has to clear the two together.
    milestone.markSent(ws, 12);
    ASSERT_TRUE(milestone.hasOccurred());
    int posted = 0;
    app->context().notificationHub().observe(ShellNotification::openSetup, window(),
                                             [&](const QVariant &) { ++posted; });
    FirstRunOverlays &overlays = app->ui().firstRunOverlays();
    // The starting value is read and not assumed, so the test pins the steps alone: one more after
    // the first press, two more after the second.
    const int epoch = overlays.conversationReplayEpoch();

    ResetSettingsView *pane = openResetSection();
    ASSERT_TRUE(pane);
    QTest::mouseClick(pane->onboardingButton(), Qt::LeftButton);
    // Checked without a wait, so the notification must be posted before the click returns.
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(overlays.conversationReplayEpoch(), epoch + 1);
    EXPECT_FALSE(milestone.hasOccurred());
    EXPECT_FALSE(milestone.anchor());
    // The flags have to be gone, not stored as false: contains would still be true for a stored
    // false.
    EXPECT_FALSE(defaults.contains(QStringLiteral("tallowin.prefs.firstDeployNudgeSeen")));
    EXPECT_FALSE(defaults.contains(QStringLiteral("tallowin.prefs.firstConversationGuideSeen")));
    EXPECT_TRUE(defaults.boolValue(QStringLiteral("tallowin.prefs.firstRunReplay")));
    EXPECT_EQ(pane->onboardingRow()->descriptionLabel()->text(), onboardingArmed);
    // The main window opens setup on it.
    ShellSetupWizard &wizard = app->dashboardShell()->setupWizard();
    ASSERT_TRUE(waitUntil([&] { return wizard.presented(); }));
    EXPECT_TRUE(wizard.sheet()->isVisible());
    // Closes setup again, so the second press starts from the same place as the first.
    wizard.sheet()->close();
    ASSERT_TRUE(waitUntil([&] { return !wizard.sheet() || !wizard.sheet()->isVisible(); }));

    // The button is no one-time switch: a second press posts again, advances the epoch again and
    // leaves the button enabled.
    QTest::mouseClick(pane->onboardingButton(), Qt::LeftButton);
    EXPECT_EQ(posted, 2);
    EXPECT_EQ(overlays.conversationReplayEpoch(), epoch + 2);
    EXPECT_EQ(pane->onboardingRow()->descriptionLabel()->text(), onboardingArmed);
    EXPECT_TRUE(pane->onboardingButton()->isEnabled());
}

TEST_F(ResetProgram, ClearCacheEmptiesTheReadCache)
{
    InMemoryCacheStore &cache = app->context().shell().readCache;
    // The cache finds an entry by user, workspace, namespace and key, so all four are filled in
    // and used again for both lookups.
    StoredEnvelope kept;
    kept.userId = QStringLiteral("user");
    kept.workspaceId = ws;
    kept.namespaceName = QStringLiteral("objects");
    kept.key = QStringLiteral("page-1");
    kept.payload = "{}";
    kept.refreshedAt = QDateTime::currentDateTimeUtc();
    cache.store(kept);
    ASSERT_TRUE(cache.entry(kept.userId, ws, kept.namespaceName, kept.key));

    ResetSettingsView *pane = openResetSection();
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->cacheRow()->descriptionLabel()->text(),
              "Removes only the on-device cache. Your workspace and its memory stay in the "
              "cloud.");
    QTest::mouseClick(pane->clearCacheButton(), Qt::LeftButton);
    // The entry is gone as soon as the click returns, and the row's text changes from the
    // explanation to the report in the same step.
    EXPECT_FALSE(cache.entry(kept.userId, ws, kept.namespaceName, kept.key));
    EXPECT_EQ(pane->cacheRow()->descriptionLabel()->text(),
              "Cleared. It refills as you use the app.");
}

TEST_F(ResetProgram, WithoutAWorkspaceThePaneLeavesTheRoomsOut)
{
    // The running program has a workspace selected, so the pane is built by hand here from the
    // program's services, with std::nullopt among the arguments.
    AppContext &context = app->context();
    OnboardingReplay onboarding(context.defaults(), context.conversations().firstMessage,
                                app->ui().firstRunOverlays(), context.notificationHub());
    DispatchTelemetrySink telemetry;
    // The runner gets empty dependencies, which is enough because no reset is started; its outcome
    // is still Idle at the end. It is declared before the pane, like the other objects the pane is
    // given, and so outlives it.
    FactoryResetRunner runner(FactoryResetDependencies {}, telemetry);
    int cleared = 0;
    QList<FactoryResetPlan> plans;
    ResetSettingsView pane({context.signIn().workspace, context.settings(), context.signIn().api,
                            std::nullopt, context.teams().recipes, context.defaults(), onboarding,
                            [&] { ++cleared; }, runner,
                            [&plans](FactoryResetPlan plan) -> QCoro::Task<> {
                                // Records the plan and finishes at once. The list must stay empty,
                                // since building and showing the pane may not start a reset.
                                plans << plan;
                                co_return;
                            }});
    // Child widgets report isVisible as true only once their window is shown, so the checks below
    // need this call.
    pane.show();
    EXPECT_TRUE(pane.onboardingButton()->isVisible());
    EXPECT_TRUE(pane.workspace());
    EXPECT_EQ(pane.rooms(), nullptr);
    ASSERT_TRUE(pane.factoryReset());
    EXPECT_TRUE(pane.factoryReset()->isVisible());
    EXPECT_TRUE(plans.isEmpty());
    EXPECT_EQ(runner.outcome(), FactoryResetRunner::Outcome::Idle);
    QTest::mouseClick(pane.clearCacheButton(), Qt::LeftButton);
    // Clicked twice to show that clearing stays available: each click calls the handler once,
    // which makes 2.
    QTest::mouseClick(pane.clearCacheButton(), Qt::LeftButton);
    EXPECT_EQ(cleared, 2);
}

} // namespace reset_settings_program_test

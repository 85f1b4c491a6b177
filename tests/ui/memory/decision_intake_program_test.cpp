// The decision profile in the running program against the stand-in, as a new person meets it:
// after the first agent reply the invite appears in the dashboard's corner (never while a
// first-run card shows), its button opens the short intake, Save fills the Working style pane by
// scope and the workspace's client state then holds the profile, and Clear empties the pane,
// which offers the questions again. With TALLOWIN_SCREENSHOT_DIR set, it saves the intake's
// steps, the invite and the pane's three forms in both colour schemes.
#include "app/app_context.h"
#include "app/client_state_sync.h"
#include "app/shell_services.h"
#include "app/status/agent_reply_milestone.h"
#include "client_state_copies.h"
#include "event_log.h"
#include "foundation/settings/app_preferences.h"
#include "local_cloud_server.h"
#include "memory/decision_profile/user_profile_store.h"
#include "memory/memory_services.h"
#include "program_test.h"
#include "rooms/room_services.h"
#include "rooms/rooms_nav.h"
#include "screenshots.h"
#include "task_runner.h"
#include "test_environment.h"
#include "ui/chrome/feature_dashboard_detail.h"
#include "ui/chrome/ui_context.h"
#include "ui/kit/dashboard_router.h"
#include "ui/kit/first_run_overlay_state.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/labels.h"
#include "ui/memory/decision_intake_presenter.h"
#include "ui/memory/decision_intake_view.h"
#include "ui/memory/decision_profile_invite.h"
#include "ui/memory/decision_profile_settings_view.h"
#include "ui/memory/models/decision_intake_model.h"
#include "ui/onboarding/finish_setup_row.h"
#include "ui/settings/models/settings_sections.h"
#include "ui/settings/reset/reset_settings_view.h"
#include "ui/settings/settings_primitives.h"
#include "ui/settings/settings_view.h"
#include "ui/shell/dashboard_shell.h"
#include "ui/shell/dashboard_window.h"
#include "ui/shell/shell_setup_wizard.h"
#include "ui/shell/tallowin_app.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace decision_intake_program_test {

using namespace std::chrono_literals;
using LocalCloud::LocalCloudServer;
using TestSupport::waitUntil;

// Runs the program against a local cloud server. The helpers look widgets up anew on each call,
// since panes and the sheet come and go. An ASSERT inside a helper ends only that helper, so a
// test goes on after a failure there.
class DecisionIntakeProgram : public TestSupport::ProgramTest
{
protected:
    void SetUp() override
    {
        // The program needs this server, so a failed start has to end SetUp; a plain call would
        // carry on after an ASSERT inside the helper.
        ASSERT_NO_FATAL_FAILURE(startCloud());
        startProgram({.awaitWorkspace = true, .size = QSize(1280, 820), .active = true});
    }

    DashboardShell &shell() const { return *app->dashboardShell(); }
    DecisionProfileInviteOverlay &invite() const { return shell().decisionInvite(); }
    // Null while no intake is open, so tests wait for it first and must not use an old pointer
    // after the sheet has closed.
    DecisionIntakeView *sheet() const { return shell().decisionIntake().sheet(); }
    UserProfileStore &store() const { return app->context().memory().userProfile; }

    void click(QAbstractButton *button)
    {
        ASSERT_TRUE(button);
        // QTest sends the click from code, so a button that a person could not see has to be
        // caught here.
        ASSERT_TRUE(button->isVisible()) << button->objectName().toStdString();
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }

    // An agent's message in the workspace's lobby, read by the lobby window as the person opens
    // it.
    void agentReplies()
    {
        // Written straight into the server's event log, so the program has to learn of the message
        // from the server.
        cloud->state().area<LocalCloud::EventLog>().injectAsAgent(
            cloud->state(), ws, "claude", "agent.message", "agent.message",
            {{"text", "The build is green again."}});
        ASSERT_TRUE(app->openLobby());
        ASSERT_TRUE(
            waitUntil([&] { return app->context().shell().agentReplyMilestone.hasOccurred(); },
                      TestSupport::programBound));
        // Brings the dashboard back to the front after the lobby was opened, as the steps that
        // follow work in it.
        window()->activateWindow();
    }

    // The first-run card on show, if any, closed with its "Not now".
    void closeFirstRunCards()
    {
        // Does nothing when no card shows. A button of either name may exist while hidden, and
        // click fails on those, so only visible ones are pressed.
        for (const char *name : {"firstDeploy.notNow", "firstConversation.notNow"}) {
            for (auto *button : window()->findChildren<QAbstractButton *>(name)) {
                if (button->isVisible())
                    click(button);
            }
        }
        const FirstRunOverlayState &overlays = app->ui().firstRunOverlays();
        // Waits for both cards to be gone, because the invite stays away while either shows.
        ASSERT_TRUE(waitUntil(
            [&] { return !overlays.firstDeployVisible() && !overlays.firstConversationVisible(); },
            10s));
    }

    DecisionProfileSettingsView *workingStyle() const
    {
        // Null until the pane has been built, and it may exist while hidden, which is why
        // openWorkingStyle checks for both.
        return window()->findChild<DecisionProfileSettingsView *>();
    }

    void openWorkingStyle()
    {
        app->router().openSettings(QStringLiteral("profile"));
        ASSERT_TRUE(
            waitUntil([&] { return workingStyle() != nullptr && workingStyle()->isVisible(); },
                      TestSupport::programBound));
    }

    QStringList toldGroups() const
    {
        // Call this only with the pane open, as both lookups are dereferenced straight away. Lower
        // case keeps the comparisons independent of how the headings are capitalised.
        QStringList labels;
        for (auto *group :
             workingStyle()->findChild<QWidget *>("profile.told")->findChildren<SettingsGroup *>())
            labels << group->findChild<TWSectionLabel *>()->text().toLower();
        return labels;
    }

    void shoot(const QString &name)
    {
        // The predicate matches only the intake's sheet. With no intake open, sheet() is null and
        // no widget matches.
        TestSupport::saveWindowInBothSchemes(app->ui().theme(), "b-" + name, window(),
                                             [this](const QWidget *top) { return top == sheet(); });
    }
};

TEST_F(DecisionIntakeProgram, ANewPersonIsInvitedAnswersTheShortRunAndSeesWhatAgentsAreTold)
{
    EXPECT_FALSE(invite().isVisible()) << "no agent has replied yet";
    openWorkingStyle();
    // This heading belongs to an empty profile. One that holds values but has nothing to say reads
    // "agents are told", as the last test shows.
    EXPECT_EQ(toldGroups(), QStringList {"every agent is told"});
    EXPECT_EQ(workingStyle()->intakeButton()->text(), "Answer the questions");
    shoot("pane-empty");
    app->router().select(AppDestination::Journal);

    agentReplies();
    const FirstRunOverlayState &overlays = app->ui().firstRunOverlays();
    // Whether a card shows at this point is left open, so the rule is checked only when one does.
    if (overlays.firstDeployVisible() || overlays.firstConversationVisible())
        EXPECT_FALSE(invite().isVisible()) << "a first-run card shows";
    closeFirstRunCards();
    ASSERT_TRUE(waitUntil([&] { return invite().isVisible(); }, 10s));
    // Slid in from the trailing edge to 24 from it and 32 from the bottom.
    const auto cardRect = [&] {
        // Measured anew on each poll, as the card is moving. The stack's geometry() is in its
        // parent's coordinates, so the comparison relies on that parent sharing the central
        // widget's origin.
        return QRect(invite().card()->mapTo(window()->centralWidget(), QPoint(0, 0)),
                     invite().card()->size());
    };
    const QRect detail = window()->detailStack()->geometry();
    // Both sides use QRect's inclusive right edge, so the difference is the plain gap. Once the
    // slide has ended, the bottom edge can be checked without waiting.
    ASSERT_TRUE(waitUntil([&] { return detail.right() - cardRect().right() == 24; }, 5s));
    EXPECT_EQ(detail.bottom() - cardRect().bottom(), 32);
    shoot("invite-card");

    click(invite().card()->primaryButton());
    ASSERT_TRUE(waitUntil([&] { return sheet() && sheet()->isVisible(); }, 10s));
    // Six questions, one for each axis, make the short run; the pane's own button opens the one
    // with twelve.
    EXPECT_EQ(sheet()->model().flow().deckCount, 6);
    EXPECT_TRUE(invite().isVisible()) << "the card waits behind the sheet";
    shoot("intake-intro");

    click(sheet()->primaryButton()); // Start
    // The sliders are picked by position, so a change in their order would move the wrong ones.
    // Home and End take a slider to its lowest and highest value, far enough from the middle to be
    // recorded.
    QSlider *reversibility = sheet()->sliders().at(1);
    reversibility->setFocus();
    QTest::keyClick(reversibility, Qt::Key_Home); // act, then show
    QSlider *detailSlider = sheet()->sliders().at(2);
    detailSlider->setFocus();
    QTest::keyClick(detailSlider, Qt::Key_End); // walk me through it
    shoot("intake-sliders");
    click(sheet()->primaryButton());
    for (int question = 0; question < 6; ++question) {
        // Ends the test at the first question that does not come up, instead of clicking on in the
        // wrong step. An option has to be picked before the primary button can move on.
        ASSERT_EQ(sheet()->model().flow().step, IntakeStep::question(question));
        const QList<QAbstractButton *> options = sheet()->optionRows();
        click(options.last());
        if (question == 0)
            shoot("intake-question");
        click(sheet()->primaryButton());
    }
    ASSERT_EQ(sheet()->model().flow().step, IntakeStep::done());
    shoot("intake-done");
    DecisionIntakeView *shown = sheet();
    click(shown->primaryButton()); // Save
    // Checked without waiting: the sheet is gone by the time the click returns, while the invite
    // is given time to leave.
    EXPECT_EQ(sheet(), nullptr);
    EXPECT_TRUE(app->context().preferences().decisionIntakeSeen());
    EXPECT_TRUE(waitUntil([&] { return !invite().isVisible(); }, 5s))
        << "closing an intake ends the invite";
    EXPECT_FALSE(store().profile().isEmpty());

    openWorkingStyle();
    QStringList expected;
    // Takes the headings from the store's own groups, in their order, so the pane is held to what
    // the store gives out and not to the options clicked above.
    for (const UserProfileStore::ScopeGroup &group : store().directivesByScope())
        expected << (group.scope == AxisScope::Process             ? "about working together"
                         : group.scope == AxisScope::Communication ? "about reporting back"
                                                                   : "about the work");
    EXPECT_EQ(toldGroups(), expected);
    // The comparison above follows the store whatever it groups; this one fixes the first two
    // headings and their order outright.
    EXPECT_EQ(toldGroups().mid(0, 2),
              (QStringList {"about working together", "about reporting back"}));
    EXPECT_EQ(workingStyle()->intakeButton()->text(), "Retake the questions");
    // This workspace seats no persona: the work's footnote names none.
    if (auto *work = workingStyle()->findChild<SettingsGroup *>("profile.group.output")) {
        const QString footnote = work->footnoteLabel()->text();
        // Ties the pane to outputFootnote called with no names; the check after it looks for two
        // names in the text itself.
        EXPECT_EQ(footnote, DecisionProfileSettingsView::outputFootnote({}));
        EXPECT_FALSE(footnote.contains("Kit") || footnote.contains("Nova"));
    }
    shoot("pane-directives");

    // The per-client state the workspace keeps for this computer now holds the profile.
    ClientStateSync &state = app->context().shell().clientState;
    ASSERT_TRUE(waitUntil([&] { return state.mayPush(); }, TestSupport::programBound));
    bool flushed = false;
    // A coroutine lambda keeps its captures in the lambda object and not in the coroutine's frame,
    // so it is held in a named variable that outlives the run. Called as a temporary, it would
    // leave flushed and state dangling after the first suspension.
    auto flush = [&]() -> QCoro::Task<> {
        co_await state.flushPush(30s);
        flushed = true;
    };
    auto running = flush();
    // The test is not a coroutine itself, so it polls the flag set at the end of the flush. Its 40
    // s are longer than the 30 s given to flushPush.
    ASSERT_TRUE(waitUntil([&] { return flushed; }, 40s));
    const auto &byUser = cloud->state().area<LocalCloud::ClientStateCopies>().stateByUser;
    ASSERT_FALSE(byUser.isEmpty());
    // Reads the first user's first copy. The check above keeps the outer cbegin from being
    // dereferenced on an empty container.
    const QByteArray pushed = byUser.cbegin()->cbegin().value();
    // Looks for the file's path in the raw bytes; a failure prints at most the first 400 of them.
    EXPECT_TRUE(pushed.contains("profile/profile.json")) << pushed.left(400).toStdString();

    click(workingStyle()->clearButton());
    QPushButton *confirm = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // Searches again on each poll, as the dialog may not be there yet. A hidden button of the
        // same name does not replace a visible one already found.
        for (auto *button :
             window()->findChildren<QPushButton *>("dialog.clearDecisionProfile.primary"))
            confirm = button->isVisible() ? button : confirm;
        return confirm != nullptr;
    }));
    shoot("pane-clear-dialog");
    click(confirm);
    ASSERT_TRUE(waitUntil([&] { return store().profile().isEmpty(); }));
    // Clearing brings back the pane's first form, with the same heading and button text, and with
    // nothing left to clear its own button goes.
    EXPECT_EQ(toldGroups(), QStringList {"every agent is told"});
    EXPECT_EQ(workingStyle()->intakeButton()->text(), "Answer the questions");
    EXPECT_FALSE(workingStyle()->clearButton()->isVisible());
}

// In the Lobby the card stands above the "Posting to" bar and the composer, never over them.
// The invite up, then Settings → Reset → "Run onboarding" and the setup sheet closed, the window at
// its default size: the welcome comes back and the invite stands above its buttons.
TEST_F(DecisionIntakeProgram, TheInviteStandsAboveTheWelcomesButtons)
{
    window()->resize(DashboardWindow::defaultSize);
    agentReplies();
    closeFirstRunCards();
    ASSERT_TRUE(waitUntil([&] { return invite().isVisible(); }, 10s));
    auto *reset = openSection<ResetSettingsView>(SettingsSection::Reset);
    ASSERT_TRUE(reset);
    click(reset->onboardingButton());
    ShellSetupWizard &wizard = shell().setupWizard();
    ASSERT_TRUE(waitUntil([&] { return wizard.presented(); }));
    // The wait above matters: the sheet has to be up before it can be closed, and closing it
    // brings the welcome back.
    wizard.sheet()->close();
    QWidget *lookAround = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            // Reset on each poll, so that a button found earlier and deleted since is not kept.
            lookAround = nullptr;
            for (QWidget *each : window()->findChildren<QWidget *>("welcome.lookAround"))
                if (each->isVisible())
                    lookAround = each;
            return lookAround != nullptr;
        },
        TestSupport::programBound));
    ASSERT_TRUE(waitUntil([&] { return invite().isVisible(); }, 10s));
    // The condition never holds, so this only lets 600 ms pass for the card to come to rest. The
    // result is not used.
    waitUntil([] { return false; }, 600ms);
    // The parent's rectangle covers the whole footer, so the card has to stay clear of more than
    // this one button.
    QWidget *footer = lookAround->parentWidget();
    const QRect buttons(footer->mapTo(window(), QPoint(0, 0)), footer->size());
    const QRect card(invite().card()->mapTo(window(), QPoint(0, 0)), invite().card()->size());
    EXPECT_FALSE(card.intersects(buttons))
        << "the invite at " << card.y() << "-" << card.bottom() << ", the buttons at "
        << buttons.y() << "-" << buttons.bottom();
    shoot("invite-over-the-welcome");
}

TEST_F(DecisionIntakeProgram, TheInviteStandsAboveTheLobbysComposer)
{
    agentReplies();
    closeFirstRunCards();
    ASSERT_TRUE(waitUntil([&] { return invite().isVisible(); }, 10s));
    // Past the page that connects a coding tool, to the Lobby.
    app->finishSetupEnvironment()->setLookAroundDismissed();
    app->router().select(AppDestination::Work);
    app->context().rooms().nav.setSelection(RoomSelection::lobby());
    // Gives the first visible widget of that name in the detail stack, or null. Hidden ones of the
    // same name are passed over.
    const auto shownPart = [&](const QString &name) -> QWidget * {
        for (QWidget *each : window()->detailStack()->findChildren<QWidget *>(name)) {
            if (each->isVisible())
                return each;
        }
        return nullptr;
    };
    ASSERT_TRUE(waitUntil([&] { return shownPart("composer") && shownPart("scopeLens.banner"); },
                          TestSupport::programBound));
    // Brings widgets with different parents into one coordinate system, without which comparing
    // their rectangles would mean nothing.
    const auto inWindow = [&](const QWidget *widget) {
        return QRect(widget->mapTo(window(), QPoint(0, 0)), widget->size());
    };
    for (const QSize size : {DashboardWindow::defaultSize, QSize(1440, 900)}) {
        window()->resize(size);
        waitUntil([] { return false; }, 600ms);
        // Read after the pause, since the resize can move the card.
        const QRect card = inWindow(invite().card());
        for (const char *name : {"composer", "composer.send", "scopeLens.banner"}) {
            QWidget *under = shownPart(name);
            ASSERT_TRUE(under) << name;
            EXPECT_FALSE(card.intersects(inWindow(under)))
                << name << " at " << size.width() << "x" << size.height();
        }
        const QRect detail = inWindow(window()->detailStack());
        // The card moves up to clear the composer but keeps its distance from the trailing edge.
        EXPECT_EQ(detail.right() - card.right(), DecisionProfileInviteOverlay::trailingInset);
        EXPECT_TRUE(detail.contains(card));
    }
    shoot("invite-card-lobby");
}

// Every section Settings lists, opened from its row at the default size and at 1280x720 with the
// invite up: the card covers none of the controls the section shows (Reset's "Run onboarding"
// and "Clear cache" among them).
TEST_F(DecisionIntakeProgram, TheInviteCoversNoControlOfAnySettingsSection)
{
    agentReplies();
    closeFirstRunCards();
    ASSERT_TRUE(waitUntil([&] { return invite().isVisible(); }, 10s));
    // What a person may press or type in, where it shows in the window (what its ancestors leave
    // of it in sight).
    const auto controls = [&](QWidget *root) {
        QList<std::pair<QWidget *, QRect>> shown;
        for (QWidget *widget : root->findChildren<QWidget *>()) {
            const bool control = qobject_cast<QAbstractButton *>(widget)
                || qobject_cast<QLineEdit *>(widget) || qobject_cast<QComboBox *>(widget)
                || qobject_cast<QAbstractSlider *>(widget)
                || qobject_cast<QAbstractSpinBox *>(widget) || qobject_cast<QTextEdit *>(widget)
                || qobject_cast<QAbstractItemView *>(widget);
            // isVisible is also true for a control scrolled out of its viewport; the clipping
            // below sorts those out. The invite's own buttons are left out, as they lie on the
            // card itself.
            if (!control || !widget->isVisible() || invite().isAncestorOf(widget))
                continue;
            QRect part = widget->rect();
            QPoint offset;
            // Walks up to the window and cuts part, kept in the widget's own coordinates, down to
            // what each ancestor shows. A control 30 tall at y 90 in a parent 100 tall has offset
            // 90, so the parent reaches from -90 to 9 and the top 10 rows remain. Only ancestors
            // clip; siblings lying above are not considered.
            for (const QWidget *up = widget; up && up != window(); up = up->parentWidget()) {
                offset += up->pos();
                part &= up->parentWidget()->rect().translated(-offset);
            }
            // An empty part means that the control is wholly out of sight, so the card cannot
            // cover it.
            if (!part.isEmpty())
                shown.append({widget, QRect(widget->mapTo(window(), part.topLeft()), part.size())});
        }
        return shown;
    };
    for (const QSize size : {DashboardWindow::defaultSize, QSize(1280, 720)}) {
        window()->resize(size);
        for (const SettingsSection section : listedSections()) {
            // Adds the section and size to each failure message, as the same checks run for many
            // combinations.
            SCOPED_TRACE(rawValue(section).toStdString() + " at " + std::to_string(size.width())
                         + "x" + std::to_string(size.height()));
            QTest::keyClick(window(), Qt::Key_Comma, Qt::ControlModifier);
            // Covers both Settings not being open yet and its list still lacking the row.
            ASSERT_TRUE(waitUntil([&] { return settings() && settings()->row(section); }));
            QTest::mouseClick(settings()->row(section), Qt::LeftButton);
            // The selection is checked along with the pane, because a visible pane alone could
            // still be the previous section's.
            ASSERT_TRUE(waitUntil([&] {
                return settings()->model().selection() == section && settings()->pane()
                    && settings()->pane()->isVisible();
            }));
            waitUntil([] { return false; }, 600ms);
            // With the invite gone, the checks below would pass without showing anything.
            ASSERT_TRUE(invite().isVisible());
            const QRect card(invite().card()->mapTo(window(), QPoint(0, 0)),
                             invite().card()->size());
            for (const auto &[control, place] : controls(settings()))
                EXPECT_FALSE(card.intersects(place))
                    << control->metaObject()->className() << " "
                    << control->objectName().toStdString() << " at " << place.y() << "-"
                    << place.bottom() << ", the invite at " << card.y() << "-" << card.bottom();
            if (section == SettingsSection::Reset && size == QSize(1280, 720))
                shoot("invite-over-reset-1280x720");
        }
    }
}

TEST_F(DecisionIntakeProgram, AnswersNearTheMiddleSayNothingAsItTurnsOut)
{
    // Goes straight to the store with a value 0.05 from the middle: enough to be kept as stated,
    // too little to give agents an instruction.
    store().completeIntake({{DecisionAxis::Thoroughness, 0.55}}, {});
    openWorkingStyle();
    EXPECT_EQ(toldGroups(), QStringList {"agents are told"});
    shoot("pane-middle");

    // The pane's button opens the full run; a second notice while it is open changes nothing.
    click(workingStyle()->intakeButton());
    ASSERT_TRUE(waitUntil([&] { return sheet() && sheet()->isVisible(); }, 10s));
    EXPECT_EQ(sheet()->model().flow().deckCount, 12);
    DecisionIntakeView *first = sheet();
    app->context().notificationHub().post(ShellNotification::openDecisionIntake, true);
    // The same sheet with its twelve questions: the notice neither replaced it nor restarted it
    // with another deck.
    EXPECT_EQ(sheet(), first);
    EXPECT_EQ(sheet()->model().flow().deckCount, 12);
    QTest::keyClick(sheet(), Qt::Key_Escape);
    EXPECT_EQ(sheet(), nullptr);
    // Leaving with Escape counts as having seen the intake, just as saving does.
    EXPECT_TRUE(app->context().preferences().decisionIntakeSeen());
    // The value stored at the start of the test is still there, so the abandoned run did not
    // overwrite it.
    EXPECT_EQ(store().profile().readings.value(DecisionAxis::Thoroughness).stated, 0.55)
        << "Skip stores nothing";
}

} // namespace decision_intake_program_test

// Help in the running program over the stand-in, tried as a new user would: the Help menu's
// "Tallowin Help", the connection fix dialog's link, the approval sheet's glyph and a
// participant row's glyph each open the help window at their page, one window per page, and a
// help link handed to the program from outside opens none. With TALLOWIN_SCREENSHOT_DIR set,
// saves the window with a page and with search results, the fix dialog and the row in both
// schemes.
#include "app/app_shell_delegate.h"
#include "app/connection_recovery.h"
#include "app/shell_services.h"
#include "discussion/conversation_services.h"
#include "program_test.h"
#include "roster.h"
#include "ui/discussion/permission_approval_presenter.h"
#include "ui/discussion/permission_approval_sheet.h"
#include "ui/help/help_views.h"
#include "ui/help/help_window.h"
#include "ui/onboarding/finish_setup_row.h"
#include "ui/participants/participants_sidebar.h"
#include "ui/shell/connection_fix_dialog.h"
#include "ui/shell/coordination_window.h"

#include "permission_requests.h"
#include "screenshots.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace help_program_test {
namespace {

using namespace std::chrono_literals;
using LocalCloud::LocalCloudServer;
using TestSupport::waitUntil;

class HelpProgramTest : public TestSupport::ProgramTest
{
protected:
    void SetUp() override
    {
        // The cloud has to be up first, because the roster below is written into its state. A
        // fatal failure in there ends SetUp() here.
        ASSERT_NO_FATAL_FAILURE(startCloud({.welcome = Welcome::Seen}));
        LocalCloud::CloudState &state = cloud->state();
        // Both agents are needed later: "ondrel" is the participant row that gets pictured, and
        // "codex" is the agent whose permission request brings up the approval sheet.
        for (const auto &[id, name, kind] :
             {std::tuple {"ondrel", "Ondrel", "tallowin"}, std::tuple {"codex", "Codex", "codex"}})
            state.area<LocalCloud::Roster>().workspaces[ws].agents.append(
                {{"id", state.newId("agt_")},
                 {"agent_id", id},
                 {"display_name", name},
                 {"kind", kind},
                 {"created_at", state.timestamp()}});
        // Started last, so both agents are already in the roster when the program first asks for
        // it.
        startProgram({.awaitWorkspace = true, .lookAroundDismissed = true});
    }
    void TearDown() override
    {
        // helpWindows() searches the whole application, so a window left open here could be
        // counted by a later test. It returns its own list, which deleting the windows does not
        // disturb.
        for (HelpWindow *window : helpWindows())
            delete window;
    }

    // Hidden windows are left out, so the counts in the tests are of help windows a person could
    // see.
    static QList<HelpWindow *> helpWindows()
    {
        QList<HelpWindow *> windows;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (auto *help = qobject_cast<HelpWindow *>(top); help && help->isVisible())
                windows << help;
        }
        return windows;
    }
    // The one open help window, once it is open.
    static HelpWindow *openedHelp()
    {
        // Waits, since the window may open some time after the click. With none open, or more than
        // one, it times out and gives nullptr, so callers assert on the result before using it.
        if (!waitUntil([] { return helpWindows().size() == 1; }))
            return nullptr;
        return helpWindows().first();
    }
    // Clicks the item with the mouse in the opened menu instead of triggering its action, so the
    // menu has to show it and react to it. A failed assertion ends only this helper; the caller
    // carries on.
    void clickHelpMenuItem()
    {
        QMenuBar *bar = app->dashboardIfOpen()->menuBar();
        QMenu *help = nullptr;
        for (QAction *action : bar->actions()) {
            // The action's text keeps the ampersand that marks its shortcut letter, so the
            // comparison needs it too.
            if (action->text() == "&Help")
                help = action->menu();
        }
        ASSERT_TRUE(help);
        QAction *item = nullptr;
        for (QAction *action : help->actions()) {
            if (action->text() == "Tallowin Help")
                item = action;
        }
        ASSERT_TRUE(item);
        // popup() returns at once, where exec() would block the test. The menu must be exposed
        // before the click, which is aimed at the middle of the item's rectangle.
        help->popup(bar->mapToGlobal(QPoint(0, bar->height())));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(help));
        QTest::mouseClick(help, Qt::LeftButton, {}, help->actionGeometry(item).center());
    }
    // Takes a function and not a finished picture, so the widget can be grabbed afresh for each
    // scheme.
    void saveShots(const QString &name, const std::function<QPixmap()> &shot)
    {
        TestSupport::saveInBothSchemes(app->ui().theme(), name,
                                       [&](ColorScheme) { return shot(); });
    }
};

TEST_F(HelpProgramTest, TheHelpMenusTallowinHelpOpensTheWindowOnItsFirstPage)
{
    clickHelpMenuItem();
    HelpWindow *window = openedHelp();
    ASSERT_TRUE(window);
    // No page was asked for, so the initial slug is empty, while the selection has still settled
    // on the first page.
    EXPECT_FALSE(window->initialSlug());
    EXPECT_EQ(window->selection(), QString("how-tallowin-works"));
    // Read through the property, so the test needs to know the object's name but not its class.
    EXPECT_EQ(window->findChild<QWidget *>("help.question")->property("text").toString(),
              "How does Tallowin work with my coding agents?");
    saveShots("help-window-page", [&] { return window->grab(); });

    QTest::keyClicks(window->findChild<QLineEdit *>("help.search"), "sign");
    saveShots("help-window-search", [&] { return window->grab(); });

    // Asked again, the same window comes forward.
    clickHelpMenuItem();
    // A fixed wait, because waiting for a count of one would succeed at once and miss a second
    // window that opened a moment later.
    TestSupport::processEventsFor(100ms);
    EXPECT_EQ(helpWindows(), QList<HelpWindow *> {window});
}

TEST_F(HelpProgramTest, OpeningTheSamePageTwiceLeavesOneWindowAndAnotherPageOpensItsOwn)
{
    HelpWindow *first = app->openHelp("lost-sight");
    // The same pointer shows that the open window was reused and not replaced by an equal one.
    EXPECT_EQ(app->openHelp("lost-sight"), first);
    HelpWindow *other = app->openHelp("approvals");
    EXPECT_NE(other, first);
    EXPECT_EQ(helpWindows().size(), 2);
    EXPECT_EQ(first->selection(), QString("lost-sight"));
    // Closed, it is made afresh.
    delete first;
    // The count is back at two only if a new window was made for the deleted one. The pointers
    // aren't compared, as a new window may be given the old one's address.
    HelpWindow *again = app->openHelp("lost-sight");
    EXPECT_EQ(helpWindows().size(), 2);
    EXPECT_EQ(again->initialSlug(), QString("lost-sight"));
}

TEST_F(HelpProgramTest, TheConnectionFixDialogsLinkOpensItsPage)
{
    ConnectionRecoveryController &recovery = app->context().shell().recovery;
    // The failures are set by hand instead of being provoked. The dialog must be up by the time
    // evaluate() returns, since the lookup below does not wait for it.
    recovery.rule.consecutiveFailures = 5;
    recovery.evaluate();
    auto *fix = app->dashboardIfOpen()->findChild<ConnectionFixDialog *>("connectionFix.dialog");
    ASSERT_TRUE(fix && fix->isVisible());
    auto *link = fix->findChild<HelpLink *>("help.connection-problems");
    ASSERT_TRUE(link);
    EXPECT_EQ(link->text(), "What if the workspace can't be reached? \u2192");
    saveShots("connection-fix-dialog-link", [&] { return fix->grab(); });
    // With its wrapping link, every text still gets the height it needs.
    for (const QLabel *label : fix->findChildren<QLabel *>()) {
        // Only a wrapping label has a height that depends on its width. A label squeezed below
        // that height would lose its last lines.
        if (label->wordWrap())
            EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                << label->text().toStdString();
    }
    QTest::mouseClick(link, Qt::LeftButton);
    HelpWindow *window = openedHelp();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->initialSlug(), QString("connection-problems"));
    EXPECT_EQ(window->selection(), QString("connection-problems"));
}

TEST_F(HelpProgramTest, TheApprovalSheetsGlyphOpensItsPage)
{
    PermissionApprovalPresenter *presenter = app->approvalPresenter();
    ASSERT_TRUE(presenter);
    cloud->state().area<LocalCloud::PermissionRequests>().create(cloud->state(), ws, "codex",
                                                                 "Bash", "ls");
    // Run by hand, so the test doesn't depend on when the program would next look for requests.
    // The sheet may still come up a little later, hence the wait below.
    TestSupport::runTask(app->context().conversations().approvals.tick());
    ASSERT_TRUE(waitUntil([&] { return presenter->sheet() != nullptr; }));
    auto *glyph = presenter->sheet()->findChild<HelpGlyph *>("help.approvals");
    ASSERT_TRUE(glyph);
    EXPECT_EQ(glyph->toolTip(), "Why is an agent asking for my approval?");
    QTest::mouseClick(glyph, Qt::LeftButton);
    HelpWindow *window = openedHelp();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->selection(), QString("approvals"));
}

TEST_F(HelpProgramTest, AParticipantRowsGlyphOpensItsPage)
{
    CoordinationWindow *lobby = app->openLobby();
    ASSERT_TRUE(lobby);
    auto *sidebar = qobject_cast<ParticipantsSidebar *>(lobby->side());
    ASSERT_TRUE(sidebar);
    HelpGlyph *glyph = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            // Looks for the hint first and then inside it, so a glyph of the same name elsewhere
            // in the sidebar can't be taken for this one. Either may be absent until the
            // participants have loaded.
            QWidget *hint = sidebar->findChild<QWidget *>("participants.managedSeatHint");
            glyph = hint ? hint->findChild<HelpGlyph *>("help.managed-seats") : nullptr;
            return glyph != nullptr;
        },
        TestSupport::programBound));
    // Refreshes before each picture and finds the row anew, because a refresh may replace the
    // row's widgets. A row that is gone gives an empty picture instead of a null dereference.
    saveShots("participant-row-glyph", [&] {
        sidebar->refresh();
        TestSupport::processEventsFor(200ms);
        // The row where it sits, over the sidebar's own background.
        QWidget *row = sidebar->findChild<QWidget *>("participants.agent.ondrel");
        return row ? sidebar->grab(
                   QRect(0, row->mapTo(sidebar, QPoint(0, 0)).y(), sidebar->width(), row->height()))
                   : QPixmap();
    });
    // Looked up again, since the refreshes made for the pictures may have deleted the glyph found
    // earlier.
    glyph = sidebar->findChild<QWidget *>("participants.managedSeatHint")
                ->findChild<HelpGlyph *>("help.managed-seats");
    ASSERT_TRUE(glyph);
    QTest::mouseClick(glyph, Qt::LeftButton);
    HelpWindow *window = openedHelp();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->selection(), QString("managed-seats"));
    lobby->close();
}

TEST_F(HelpProgramTest, AHelpLinkHandedToTheProgramFromOutsideOpensNoWindow)
{
    // Both forms are tried, a link that names a page and one that names none.
    app->delegate().openURLs({QUrl("tallowin://help/lost-sight"), QUrl("tallowin://help")});
    // That nothing opens can only be seen by waiting; a window that opened later than this would
    // be missed.
    TestSupport::processEventsFor(300ms);
    EXPECT_TRUE(helpWindows().isEmpty());
}

} // namespace
} // namespace help_program_test

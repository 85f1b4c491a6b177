// Where things open and how they keep their shape in the running program against the stand-in,
// on a 1440x900 screen, at the window's default size and at a large one: the sidebar's reminder
// card through hiding and showing the sidebar, Search's filter chips, the windows Agent Tools
// opens, the sheets, which open over the window, the window, which comes back as it was left, and
// a room board's add-card field, which stays in view, and Settings → Agents, whose rows show
// their names and what tells namesakes apart.
#include "agents/admin/agent_admin_service.h"
#include "agents/terminal/terminal_registry.h"
#include "agents/terminal_services.h"
#include "api/sign_in_services.h"
#include "app/app_context.h"
#include "app/shell_notifications.h"
#include "app/shell_services.h"
#include "discussion/conversation_services.h"
#include "foundation/user_defaults.h"
#include "hosting/hosted_projects_store.h"
#include "hosting/hosting_services.h"
#include "local_cloud_server.h"
#include "program_test.h"
#include "roster.h"
#include "teams/recipe_store.h"
#include "teams/team_services.h"
#include "ui/kit/app_destination.h"
#include "ui/kit/attention_cues.h"
#include "ui/kit/controls.h"
#include "ui/kit/dashboard_router.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/tokens.h"
#include "ui/memory/search/search_view.h"
#include "ui/onboarding/finish_setup_row.h"
#include "ui/onboarding/script_console_window.h"
#include "ui/participants/participant_row.h"
#include "ui/participants/participants_sidebar.h"
#include "ui/presence/presence_dock.h"
#include "ui/rooms/board/room_board_lane.h"
#include "ui/rooms/setup/new_room_wizard.h"
#include "ui/settings/models/settings_sections.h"
#include "ui/settings/settings_view.h"
#include "ui/shell/connection_fix_dialog.h"
#include "ui/shell/dashboard_shell.h"
#include "ui/shell/dashboard_window.h"
#include "ui/shell/shell_setup_wizard.h"
#include "ui/shell/tallowin_app.h"
#include "ui/teams/persona_library/persona_library_view.h"

#include "board_objects.h"
#include "screenshots.h"
#include "settled_layout.h"
#include "sidebar_rooms.h"
#include "started_program.h"
#include "task_board.h"
#include "task_runner.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace window_placement_program_test {

namespace {

using namespace std::chrono_literals;
using TestSupport::layoutBound;
using TestSupport::programBound;
using TestSupport::waitForSettledLayout;
using TestSupport::waitUntil;

QJsonObject agentRow(const QString &id, const QString &name, const QString &color)
{
    return {{"id", "agt_" + id}, {"agent_id", id},        {"display_name", name},
            {"kind", "claude"},  {"avatar_color", color}, {"created_at", "2026-03-01T12:00:00Z"}};
}

// Whether the whole of `widget` shows: no widget around it, up to its window, cuts it off.
bool wholeInView(const QWidget *widget)
{
    for (const QWidget *up = widget->parentWidget(); up; up = up->parentWidget()) {
        if (!up->rect().contains(QRect(widget->mapTo(up, QPoint(0, 0)), widget->size())))
            return false;
        if (up->isWindow())
            break;
    }
    return true;
}

struct WindowSize
{
    const char *name;
    QSize size;
};

void PrintTo(const WindowSize &row, std::ostream *out)
{
    *out << row.name;
}

// A person past the welcome who looked around first, with no coding tool on the login shell's
// PATH and three agents on the workspace's roster, the window at the row's size.
class WindowShapes
    : public TestSupport::ProgramTest
    , public testing::WithParamInterface<WindowSize>
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startCloud(
            {.agents = {agentRow("ana", "Ana", "#A855F7"), agentRow("bo", "Bo", "#3B82F6"),
                        agentRow("cy", "Cy", "#10B981")}}));
        ASSERT_NO_FATAL_FAILURE(
            startProgram({.awaitWorkspace = true, .lookAroundDismissed = true}));
        // Where a person would have it: inside the screen, in its middle.
        QRect frame(QPoint(0, 0), GetParam().size);
        frame.moveCenter(window()->screen()->availableGeometry().center());
        window()->setGeometry(frame);
        ASSERT_TRUE(waitUntil([&] { return window()->size() == GetParam().size; }, layoutBound));
    }

    void TearDown() override
    {
        app->context().terminals().registry.terminateAll(QStringLiteral("test over"));
        waitUntil([&] { return app->context().terminals().registry.liveAgentIDs().isEmpty(); });
        ProgramTest::TearDown();
    }

    // A click on the menu bar's `top` menu, then on its `item`.
    bool clickMenu(const QString &top, const QString &item)
    {
        QMenuBar *bar = window()->menuBar();
        QAction *menu = nullptr;
        for (QAction *action : bar->actions())
            if (action->text().remove(u'&') == top)
                menu = action;
        if (!menu || !menu->menu())
            return false;
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu).center());
        if (!waitUntil([&] { return menu->menu()->isVisible(); }))
            return false;
        for (QAction *action : menu->menu()->actions())
            if (action->text() == item) {
                QTest::mouseClick(menu->menu(), Qt::LeftButton, {},
                                  menu->menu()->actionGeometry(action).center());
                return true;
            }
        return false;
    }

    // Where `widget` lies in the window.
    QRect inWindow(const QWidget *widget)
    {
        // By screen positions, so a widget that is not in the window's tree at that moment
        // gives a place instead of a walk up its parents that runs off the top.
        const QWidget *main = window();
        if (!main) {
            ADD_FAILURE() << "no main window";
            return {};
        }
        return {widget->mapToGlobal(QPoint(0, 0)) - main->mapToGlobal(QPoint(0, 0)),
                widget->size()};
    }

    // With TALLOWIN_SCREENSHOT_DIR set, saves the screen as the person sees it in both schemes:
    // each window shown drawn at its place with a hairline for its frame, popups over them.
    void screenPicture(const QString &name)
    {
        const QString size
            = QStringLiteral("-%1x%2").arg(window()->width()).arg(window()->height());
        TestSupport::saveInBothSchemes(app->ui().theme(), name + size, [](ColorScheme scheme) {
            const QRect screen = QGuiApplication::primaryScreen()->geometry();
            QPixmap shot(screen.size());
            shot.fill(QColor(0x5A, 0x62, 0x70));
            QPainter painter(&shot);
            QWidgetList tops;
            for (QWidget *top : QApplication::topLevelWidgets())
                if (top->isVisible() && top->windowType() != Qt::ToolTip)
                    tops.append(top);
            // The main window under the others, popups over everything.
            const auto layer = [](const QWidget *top) {
                return top->windowType() == Qt::Popup            ? 2
                    : qobject_cast<const DashboardWindow *>(top) ? 0
                                                                 : 1;
            };
            std::stable_sort(tops.begin(), tops.end(), [&](const QWidget *a, const QWidget *b) {
                return layer(a) < layer(b);
            });
            for (QWidget *top : tops) {
                painter.drawPixmap(top->geometry().topLeft() - screen.topLeft(), top->grab());
                painter.setPen(Tokens::hairline.resolve(scheme));
                painter.drawRect(
                    top->frameGeometry().translated(-screen.topLeft()).adjusted(0, 0, -1, -1));
            }
            return shot;
        });
    }
};

} // namespace

// The sidebar toggle clicked twice: the reminder comes back at the height it had, and the
// destinations above it where they were.
TEST_P(WindowShapes, TheFinishSetupCardKeepsItsHeightWhenTheSidebarIsHiddenAndShown)
{
    // The sidebar makes its rows again when the list it shows changes, as when the workspace
    // says it hosts sites and Published joins it: measure once it has, and find the rows anew
    // each time rather than hold one the sidebar may have replaced.
    ASSERT_TRUE(
        waitUntil([&] { return app->context().hosting().store.available(); }, programBound));
    const auto card = [&] { return window()->findChild<FinishSetupRow *>(); };
    const auto journal
        = [&] { return window()->findChild<QWidget *>(QStringLiteral("nav.dest.journal")); };
    ASSERT_TRUE(waitUntil([&] { return card() && card()->isVisible(); }, programBound));
    ASSERT_TRUE(journal());
    // The card's wrapping body learns the height its lines need only once the card has its
    // width, and the sidebar then lays the card out again, a pass later (a time a loaded machine
    // may not have given it yet): measure once the card has the height its content asks for and
    // the window's layout has settled around it (a card of a passing width has its height too).
    const auto fits = [&] {
        FinishSetupRow *shown = card();
        if (!shown || !shown->isVisible())
            return false;
        // Its lines wrap: the height they need is the one for its width.
        const int needs = shown->hasHeightForWidth() ? shown->heightForWidth(shown->width())
                                                     : shown->sizeHint().height();
        return shown->height() == needs;
    };
    ASSERT_TRUE(waitForSettledLayout(window(), fits)) << "the card takes the height its lines need";
    const QRect cardBefore = inWindow(card());
    const QRect journalBefore = inWindow(journal());
    ASSERT_LT(cardBefore.height(), 200) << "a card of a few lines";

    auto *toggle = window()->findChild<QToolButton *>(QStringLiteral("nav.toggle"));
    ASSERT_TRUE(toggle);
    QTest::mouseClick(toggle, Qt::LeftButton);
    // The window lays itself out without the sidebar before the person clicks again.
    ASSERT_TRUE(waitForSettledLayout(window(), [&] { return !card()->isVisible(); }));
    QTest::mouseClick(toggle, Qt::LeftButton);
    // The person looks at it once the window has laid itself out again.
    ASSERT_TRUE(waitForSettledLayout(window(), fits)) << "the card takes the height its lines need";
    EXPECT_EQ(inWindow(card()).height(), cardBefore.height());
    EXPECT_EQ(inWindow(card()).top(), cardBefore.top());
    EXPECT_EQ(inWindow(journal()).top(), journalBefore.top())
        << "the navigation stays where it was";
    screenPicture(QStringLiteral("sidebar-finish-setup-shown-again"));
}

// Search's Source and Kind rows show every chip whole inside the row, wrapping where the row is
// narrower than its chips.
TEST_P(WindowShapes, EverySearchFilterChipShowsWholeInsideItsRow)
{
    app->router().select(AppDestination::Search);
    SearchView *search = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (SearchView *view : window()->findChildren<SearchView *>())
            if (view->isVisible())
                search = view;
        return search != nullptr;
    }));
    ASSERT_TRUE(waitForSettledLayout(search));
    for (const QList<FilterChip *> *chips : {&search->sourceChips(), &search->kindChips()}) {
        ASSERT_FALSE(chips->isEmpty());
        QWidget *row = chips->first()->parentWidget();
        while (row && !row->accessibleName().endsWith(QStringLiteral(" filter")))
            row = row->parentWidget();
        ASSERT_TRUE(row);
        const QRect rowRect = inWindow(row);
        for (FilterChip *chip : *chips) {
            const std::string name = (row->accessibleName() + ": " + chip->text()).toStdString();
            EXPECT_TRUE(rowRect.contains(inWindow(chip))) << name;
            EXPECT_EQ(chip->visibleRegion().boundingRect(), chip->rect()) << name << " is cut";
        }
    }
    screenPicture(QStringLiteral("search-filter-chips"));
}

// Agent Tools from the File menu, then the terminal its install and sign-in buttons open:
// each frame lies inside the screen's available area, and the terminal, placed by nobody, is
// centred there.
TEST_P(WindowShapes, AgentToolsAndTheInstallersTerminalOpenInsideTheAvailableArea)
{
    const QRect available = window()->screen()->availableGeometry();
    QMenuBar *bar = window()->menuBar();
    QAction *file = nullptr;
    for (QAction *top : bar->actions())
        if (top->text().remove(u'&') == QStringLiteral("File"))
            file = top;
    ASSERT_TRUE(file && file->menu());
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(file).center());
    ASSERT_TRUE(waitUntil([&] { return file->menu()->isVisible(); }));
    QAction *tools = nullptr;
    for (QAction *action : file->menu()->actions())
        if (action->text() == QStringLiteral("Agent Tools"))
            tools = action;
    ASSERT_TRUE(tools);
    QTest::mouseClick(file->menu(), Qt::LeftButton, {},
                      file->menu()->actionGeometry(tools).center());
    QWidget *toolsWindow = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        toolsWindow = app->connectToolsIfOpen();
        return toolsWindow && toolsWindow->isVisible();
    }));
    ASSERT_TRUE(waitForSettledLayout(toolsWindow));
    EXPECT_TRUE(available.contains(toolsWindow->frameGeometry()))
        << "Agent Tools at " << toolsWindow->frameGeometry().y() << ", "
        << toolsWindow->frameGeometry().height() << " high";

    QFile script(TestSupport::testHome() + QStringLiteral("/install.sh"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("echo installing\n");
    script.close();
    auto &console = static_cast<WindowScriptConsole &>(app->context().shell().scriptConsole());
    ASSERT_TRUE(console.open(script.fileName()));
    QWidget *terminal = console.lastWindow();
    ASSERT_TRUE(terminal && terminal->isVisible());
    ASSERT_TRUE(waitForSettledLayout(terminal));
    const QRect frame = terminal->frameGeometry();
    EXPECT_TRUE(available.contains(frame));
    EXPECT_LE((frame.center() - available.center()).manhattanLength(), 2)
        << "the terminal at " << frame.x() << "," << frame.y();
    screenPicture(QStringLiteral("agent-tools-and-installer-terminal"));
    terminal->close();
}

// Each sheet a person opens comes up centred over the main window, which the window manager
// keeps it over, with the window away from the middle of the screen.
TEST_P(WindowShapes, EverySheetOpensCentredOverTheWindow)
{
    const QRect available = window()->screen()->availableGeometry();
    window()->move(available.topLeft() + QPoint(12, 36));
    ASSERT_TRUE(waitUntil([&] { return window()->pos() == available.topLeft() + QPoint(12, 36); }));
    ASSERT_TRUE(waitUntil(
        [&] {
            auto *newRoom = window()->findChild<QAbstractButton *>("nav.newRoom");
            return newRoom && newRoom->isVisible();
        },
        programBound));
    struct Sheet
    {
        const char *name;
        std::function<QWidget *()> open;
    };
    const std::vector<Sheet> sheets {
        {"Report a problem",
         [&]() -> QWidget * {
             if (!clickMenu(QStringLiteral("Help"), QStringLiteral("Report a Problem…")))
                 return nullptr;
             waitUntil([&] { return app->dashboardShell()->reportSheet(); });
             return app->dashboardShell()->reportSheet();
         }},
        {"Repair the connection",
         [&]() -> QWidget * {
             ConnectionRecoveryController &recovery = app->context().shell().recovery;
             recovery.rule.consecutiveFailures = 5;
             recovery.evaluate();
             return window()->findChild<ConnectionFixDialog *>("connectionFix.dialog");
         }},
        {"Setup",
         [&]() -> QWidget * {
             app->context().notificationHub().post(ShellNotification::openSetup);
             return app->dashboardShell()->setupWizard().sheet();
         }},
        {"New room",
         [&]() -> QWidget * {
             QTest::mouseClick(window()->findChild<QAbstractButton *>("nav.newRoom"),
                               Qt::LeftButton);
             waitUntil([&] { return window()->findChild<NewRoomWizard *>(); });
             return window()->findChild<NewRoomWizard *>();
         }},
    };
    for (const Sheet &sheet : sheets) {
        SCOPED_TRACE(sheet.name);
        const QPointer<QWidget> shown = sheet.open();
        ASSERT_TRUE(shown);
        ASSERT_TRUE(waitForSettledLayout(shown, [&] { return shown->isVisible(); }));
        ASSERT_TRUE(shown->windowHandle());
        EXPECT_EQ(shown->windowHandle()->transientParent(), window()->windowHandle());
        const QRect frame = shown->frameGeometry();
        EXPECT_LE((frame.center() - window()->frameGeometry().center()).manhattanLength(), 2)
            << "at " << frame.x() << "," << frame.y() << ", " << frame.width() << "x"
            << frame.height();
        EXPECT_TRUE(available.contains(frame));
        screenPicture(QStringLiteral("sheet-")
                      + QString::fromLatin1(sheet.name).replace(u' ', u'-'));
        if (auto *dialog = qobject_cast<QDialog *>(shown.data()))
            dialog->reject();
        else
            shown->close();
        if (QString::fromLatin1(sheet.name) == QStringLiteral("Repair the connection")) {
            app->context().shell().recovery.rule.consecutiveFailures = 0;
            app->context().shell().recovery.evaluate();
        }
        ASSERT_TRUE(waitUntil([&] { return !shown || !shown->isVisible(); }));
    }
}

// The window closed where the person left it, then the program started again: it comes back at
// that place and size; maximised, it comes back maximised; left on a screen that is gone, it
// comes back inside the one there is.
TEST_P(WindowShapes, TheWindowComesBackAsItWasLeft)
{
    const QRect available = window()->screen()->availableGeometry();
    const QRect left(available.topLeft() + QPoint(20, 40), GetParam().size);
    window()->setGeometry(left);
    ASSERT_TRUE(waitUntil([&] { return window()->geometry() == left; }));
    const auto closeAndStartAgain = [&] {
        window()->close();
        ASSERT_TRUE(waitUntil([&] { return !window()->isVisible(); }));
        app->context().terminals().registry.terminateAll(QStringLiteral("test over"));
        waitUntil([&] { return app->context().terminals().registry.liveAgentIDs().isEmpty(); });
        app.reset();
        ASSERT_NO_FATAL_FAILURE(
            startProgram({.awaitWorkspace = true, .lookAroundDismissed = true}));
        ASSERT_TRUE(waitForSettledLayout(window(), [&] { return window()->isVisible(); }));
    };
    ASSERT_NO_FATAL_FAILURE(closeAndStartAgain());
    EXPECT_EQ(window()->geometry(), left);

    window()->showMaximized();
    ASSERT_TRUE(waitUntil([&] { return window()->isMaximized(); }));
    ASSERT_NO_FATAL_FAILURE(closeAndStartAgain());
    EXPECT_TRUE(waitUntil([&] { return window()->isMaximized(); }));
    window()->showNormal();
    EXPECT_TRUE(waitUntil([&] { return window()->geometry() == left; }))
        << "as before it was maximised, not " << window()->width() << "x" << window()->height();

    window()->close();
    ASSERT_TRUE(waitUntil([&] { return !window()->isVisible(); }));
    app->context().defaults().setValue(QStringLiteral("tw.dashboard.frame"),
                                       QRect(QPoint(2600, 1400), GetParam().size));
    app->context().defaults().setValue(QStringLiteral("tw.dashboard.maximized"), false);
    app->context().defaults().sync();
    app.reset();
    ASSERT_NO_FATAL_FAILURE(startProgram({.awaitWorkspace = true, .lookAroundDismissed = true}));
    ASSERT_TRUE(waitForSettledLayout(window(), [&] { return window()->isVisible(); }));
    EXPECT_TRUE(available.contains(window()->frameGeometry()))
        << "at " << window()->x() << "," << window()->y();
    EXPECT_EQ(window()->size(), GetParam().size);
}

// Each of the settings' panes, as the person goes down the list: its title is there, whole, in
// the one size all the panes' titles have.
TEST_P(WindowShapes, EverySettingsPaneHasItsTitleInOneSize)
{
    QTest::keyClick(window(), Qt::Key_Comma, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return settings() != nullptr; }));
    std::optional<int> size;
    for (SettingsSection section : listedSections()) {
        SCOPED_TRACE(title(section).toStdString());
        QTest::mouseClick(settings()->row(section), Qt::LeftButton);
        TWText *paneTitle = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            paneTitle = nullptr;
            for (auto *text : settings()->findChildren<TWText *>("settings.paneTitle"))
                if (text->isVisible())
                    paneTitle = text;
            return paneTitle != nullptr;
        }));
        if (!paneTitle)
            continue;
        EXPECT_TRUE(waitForSettledLayout(settings()));
        EXPECT_EQ(paneTitle->text(), title(section));
        EXPECT_LE(paneTitle->fontMetrics().horizontalAdvance(paneTitle->text()),
                  paneTitle->width());
        if (!size)
            size = paneTitle->font().pixelSize();
        EXPECT_EQ(paneTitle->font().pixelSize(), *size);
    }
}

// The Teams home with no team yet: its heading shows whole.
TEST_P(WindowShapes, TheTeamsHeadingShowsWhole)
{
    app->router().select(AppDestination::Team);
    TWText *heading = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        heading = window()->findChild<TWText *>("teamsHome.title");
        return heading && heading->isVisible() && !heading->text().isEmpty();
    }));
    ASSERT_TRUE(waitForSettledLayout(window()));
    EXPECT_EQ(heading->text(), QStringLiteral("Assemble your first team"));
    EXPECT_LE(heading->fontMetrics().horizontalAdvance(heading->text()), heading->width())
        << heading->width() << " px wide at " << heading->font().pixelSize() << " px";
    EXPECT_EQ(heading->visibleRegion().boundingRect(), heading->rect());
    screenPicture(QStringLiteral("teams-home-heading"));
}

// Settings → Agents: every agent's row shows its name whole.
TEST_P(WindowShapes, EveryAgentsNameShowsInSettings)
{
    auto *pane = openSection<PersonaLibraryView>(SettingsSection::Agents);
    ASSERT_TRUE(pane);
    QList<PersonaLibraryRow *> rows;
    ASSERT_TRUE(waitUntil([&] {
        rows = pane->findChildren<PersonaLibraryRow *>();
        return rows.size() >= 3;
    }));
    ASSERT_TRUE(waitForSettledLayout(pane));
    rows = pane->findChildren<PersonaLibraryRow *>();
    for (PersonaLibraryRow *row : rows) {
        if (!row->isVisible())
            continue;
        const QString name = row->entry().name;
        SCOPED_TRACE(name.toStdString());
        TWText *shown = nullptr;
        for (TWText *text : row->findChildren<TWText *>())
            if (text->text() == name)
                shown = text;
        ASSERT_TRUE(shown);
        EXPECT_TRUE(shown->isVisible());
        EXPECT_LE(shown->fontMetrics().horizontalAdvance(name), shown->width())
            << "the name " << shown->width() << " px wide, the row " << row->width();
    }
    screenPicture(QStringLiteral("settings-agents"));
}

// "+ Add a card" at the foot of To Do's last page, on a room's board that runs past the window's
// side, found as a person finds it (the lane paged on to its last page, scrolled down to it):
// the board stays, the title field comes into view with the focus, and keeps both while cards
// are typed one after another, past the lane's last page.
TEST_P(WindowShapes, AddingACardKeepsItsTitleFieldInViewWithTheFocus)
{
    LocalCloud::CloudState &state = cloud->state();
    auto &rooms = state.area<LocalCloud::BoardObjects>();
    const QString room = rooms.addWorkPackage(state, ws, "Landing page").value("id").toString();
    auto &tasks = state.area<LocalCloud::TaskBoard>();
    const auto card = [&](const QString &title, const QStringList &verbs) {
        const QString id = tasks.create(state, ws, title, "", "manual").value("id").toString();
        rooms.attach(state, ws, room, id, "contains");
        for (const QString &verb : verbs)
            tasks.act(state, ws, id, verb, "cy", {});
    };
    for (int i = 1; i <= 11; ++i)
        card(QStringLiteral("Section %1").arg(i), {});
    card("Pick the fonts", {"claim", "start"});
    card("Draw the hero", {"claim", "start", "complete"});
    // The program started again, to find the room as it finds any room it did not make.
    app->context().terminals().registry.terminateAll(QStringLiteral("test over"));
    waitUntil([&] { return app->context().terminals().registry.liveAgentIDs().isEmpty(); });
    app.reset();
    ASSERT_NO_FATAL_FAILURE(startProgram({.awaitWorkspace = true,
                                          .lookAroundDismissed = true,
                                          .size = GetParam().size,
                                          .active = true}));
    ASSERT_TRUE(waitUntil([&] { return window()->size() == GetParam().size; }, layoutBound));
    ASSERT_TRUE(TestSupport::clickSidebarRoom(window(), room));
    // The room has no team yet: its "Who's in" sheet put off.
    QAbstractButton *notNow = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            notNow = window()->findChild<QAbstractButton *>("room.teamNotNow");
            return notNow && notNow->isVisible();
        },
        programBound));
    QTest::mouseClick(notNow, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] {
        notNow = window()->findChild<QAbstractButton *>("room.teamNotNow");
        return !notNow || !notNow->isVisible();
    }));
    window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window()));

    RoomBoardLaneView *lane = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            lane = window()->findChild<RoomBoardLaneView *>("board.lane.ready");
            return lane && lane->isVisible() && lane->rows().size() == 6
                && lane->olderButton()->isVisible();
        },
        programBound));
    auto *board = window()->findChild<QScrollArea *>("board.lanes");
    ASSERT_TRUE(board);
    ASSERT_TRUE(waitForSettledLayout(window()));
    ASSERT_GT(board->horizontalScrollBar()->maximum(), 0) << "the board fits; nothing to scroll";
    // The field is at the foot of the last page.
    QTest::mouseClick(lane->olderButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForSettledLayout(window(), [&] { return lane->addCardButton()->isVisible(); }));
    EXPECT_EQ(board->horizontalScrollBar()->value(), 0) << "the board moved with the page";
    auto *list = lane->findChild<QScrollArea *>();
    ASSERT_TRUE(list);
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    ASSERT_TRUE(waitForSettledLayout(window()));
    ASSERT_TRUE(wholeInView(lane->addCardButton()));

    QTest::mouseClick(lane->addCardButton(), Qt::LeftButton);
    QLineEdit *field = lane->addCardField();
    const auto inViewWithTheFocus
        = [&] { return field->isVisible() && field->hasFocus() && wholeInView(field); };
    EXPECT_TRUE(waitForSettledLayout(window(), inViewWithTheFocus))
        << "focus on "
        << (QApplication::focusWidget() ? qPrintable(QApplication::focusWidget()->objectName())
                                        : "nothing")
        << ", the board scrolled to " << board->horizontalScrollBar()->value();
    EXPECT_TRUE(inViewWithTheFocus());
    screenPicture(QStringLiteral("board-add-card"));

    for (const QString &title :
         {QStringLiteral("Write the copy"), QStringLiteral("Add the form")}) {
        SCOPED_TRACE(title.toStdString());
        const int before = int(tasks.tasks(state, ws).size());
        ASSERT_TRUE(QApplication::focusWidget());
        QTest::keyClicks(QApplication::focusWidget(), title);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        ASSERT_TRUE(
            waitUntil([&] { return tasks.tasks(state, ws).size() == before + 1; }, programBound));
        ASSERT_TRUE(waitUntil(
            [&] {
                return lane->countBadge()->accessibleName()
                    == QStringLiteral("%1 tasks").arg(before - 1);
            },
            programBound));
        EXPECT_TRUE(waitForSettledLayout(window()));
        EXPECT_TRUE(inViewWithTheFocus())
            << "the field at " << field->mapTo(list->viewport(), QPoint(0, 0)).y() << " in a list "
            << list->viewport()->height() << " high, shown " << field->isVisible() << ", focus on "
            << (QApplication::focusWidget() ? qPrintable(QApplication::focusWidget()->objectName())
                                            : "nothing");
        EXPECT_TRUE(field->text().isEmpty());
    }
    QStringList titles;
    for (const QJsonObject &task : tasks.tasks(state, ws))
        titles << task.value("title").toString();
    EXPECT_TRUE(titles.contains("Write the copy") && titles.contains("Add the form"))
        << qPrintable(titles.join(", "));
    screenPicture(QStringLiteral("board-add-card-second-page"));

    // Escape puts the field away and gives the focus back to the button; with the board scrolled
    // until half of To Do is out of sight, a click on the half of the button still showing
    // brings the field back whole.
    QTest::keyClick(field, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return lane->addCardButton()->isVisible(); }));
    EXPECT_TRUE(lane->addCardButton()->hasFocus());
    EXPECT_EQ(board->horizontalScrollBar()->value(), 0);
    board->horizontalScrollBar()->setValue(lane->x() + lane->width() / 2);
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    ASSERT_TRUE(waitForSettledLayout(window()));
    QAbstractButton *add = lane->addCardButton();
    const int shownFrom = add->mapFrom(board->viewport(), QPoint(0, 0)).x();
    ASSERT_GT(shownFrom, 0);
    ASSERT_LT(shownFrom, add->width() - 20) << "none of the button shows";
    QTest::mouseClick(add, Qt::LeftButton, {},
                      QPoint((shownFrom + add->width()) / 2, add->height() / 2));
    EXPECT_TRUE(waitForSettledLayout(window(), inViewWithTheFocus))
        << "the board scrolled to " << board->horizontalScrollBar()->value();
}

// The Files row's cue, once a first file has arrived while the person is elsewhere: its arrow
// stands in the Files row's own free end, level with it, pointing at its label, and over none of
// the rows around it (Published beside it); also once the sidebar under it changed (the Published
// row gone, the reminder card put away) and the window is shorter.
TEST_P(WindowShapes, TheFilesCuePointsAtTheFilesRow)
{
    QWidget *files = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        files = window()->findChild<QWidget *>("nav.dest.files");
        return files && files->isVisible();
    }));
    QPointer<QWidget> published;
    ASSERT_TRUE(waitUntil([&] {
        published = window()->findChild<QWidget *>("nav.dest.published");
        return published && published->isVisible();
    }));
    auto *notNow = window()->findChild<QAbstractButton *>("setup.finishRow.dismiss");
    ASSERT_TRUE(notNow && notNow->isVisible());
    auto *host = window()->findChild<AttentionCueHost *>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_TRUE(host);
    TallowinKit::CoordinationEvent shared;
    shared.type = QStringLiteral("artifact.shared");
    app->context().conversations().artifactMilestone.observe({shared});
    ASSERT_TRUE(
        waitUntil([&] { return host->playingKey() == QStringLiteral("files-firstArtifact"); }));
    const auto pointsAtFiles = [&] {
        const AttentionCueArrow *arrow = host->arrow();
        if (!arrow || !arrow->isVisible())
            return false;
        const QRect row = inWindow(files);
        const QRect at = inWindow(arrow);
        if (at.center().y() != row.center().y() || at.left() < row.left()
            || at.right() > row.right())
            return false;
        // Clear of the label it points at (drawn 28 px in, at most semibold) and of every other
        // row.
        const int label = QFontMetrics(kitFont({13, QFont::DemiBold}))
                              .horizontalAdvance(QStringLiteral("Files"));
        if (at.left() < row.left() + 28 + label)
            return false;
        for (auto *other : window()->findChildren<QAbstractButton *>())
            if (other != files && other->isVisible() && other->objectName().startsWith("nav.dest.")
                && inWindow(other).intersects(
                    QRect(at.left(), row.top(), at.width(), row.height())))
                return false;
        return true;
    };
    const auto where = [&] {
        const QRect row = inWindow(files);
        const QRect at = host->arrow() ? inWindow(host->arrow()) : QRect();
        return QStringLiteral("Files at %1,%2 %3x%4, the arrow at %5,%6")
            .arg(row.x())
            .arg(row.y())
            .arg(row.width())
            .arg(row.height())
            .arg(at.x())
            .arg(at.y())
            .toStdString();
    };
    EXPECT_TRUE(waitUntil(pointsAtFiles, layoutBound)) << where();
    screenPicture(QStringLiteral("files-cue"));

    // Hosting's offer withdrawn: the Published row goes and the rows close up under Files.
    app->context().hosting().store.reset();
    ASSERT_TRUE(waitUntil([&] { return !published || !published->isVisible(); }));
    ASSERT_TRUE(host->playingKey().has_value()) << "the cue ran out before the sidebar changed";
    EXPECT_TRUE(waitUntil(pointsAtFiles, layoutBound)) << "without Published: " << where();

    QTest::mouseClick(notNow, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !notNow->isVisible(); }));
    ASSERT_TRUE(host->playingKey().has_value()) << "the cue ran out before the sidebar changed";
    EXPECT_TRUE(waitUntil(pointsAtFiles, layoutBound)) << "the reminder put away: " << where();

    window()->resize(window()->width(), window()->height() - 60);
    ASSERT_TRUE(host->playingKey().has_value()) << "the cue ran out before the window changed";
    EXPECT_TRUE(waitUntil(pointsAtFiles, layoutBound)) << "the window shorter: " << where();
}

// Settings → Agents with three Milos (the bench's, one team's draft and another team's agent):
// each row shows whole what tells it from the others, its team or the bench.
TEST_P(WindowShapes, NamesakesInSettingsShowTheirTeamOrTheBench)
{
    RecipeStore &recipes = app->context().teams().recipes;
    const std::optional<QString> docs = recipes.createTeam("Docs Crew", "quick-coder", {});
    const std::optional<QString> web = recipes.createTeam("Web Crew", "quick-coder", {});
    ASSERT_TRUE(docs && web);
    QString webMilo;
    for (const SavedTeam &team : recipes.savedTeams())
        if (team.id == *web)
            webMilo = team.leadRecipeId;
    ASSERT_NE(webMilo, QStringLiteral("quick-coder"));
    AgentAdminService admin(app->context().signIn().api, ws);
    const AgentAdminService::NewAgent milo {
        .agentId = "milo", .displayName = "Milo", .kind = "claude"};
    const std::optional<APIResult<DiscussionAgent>> created
        = TestSupport::runTask(admin.create(milo), 30s);
    ASSERT_TRUE(created && *created);
    recipes.setSeat(webMilo, *web, "milo");
    recipes.recordDeployment({.teamId = *web,
                              .teamName = "Web Crew",
                              .leadAgentId = QStringLiteral("milo"),
                              .mintedAgentIds = {"milo"},
                              .leadRecipeId = webMilo,
                              .recipeIds = {webMilo}});

    auto *pane = openSection<PersonaLibraryView>(SettingsSection::Agents);
    ASSERT_TRUE(pane);
    const auto milos = [&] {
        QList<PersonaLibraryRow *> found;
        for (PersonaLibraryRow *row : pane->findChildren<PersonaLibraryRow *>())
            if (row->entry().name == QStringLiteral("Milo"))
                found << row;
        return found;
    };
    ASSERT_TRUE(waitUntil([&] {
        const QList<PersonaLibraryRow *> rows = milos();
        return rows.size() == 3 && std::any_of(rows.cbegin(), rows.cend(), [](auto *row) {
                   return !row->entry().seats.isEmpty();
               });
    })) <<
        [&] {
            QStringList shown;
            for (PersonaLibraryRow *row : pane->findChildren<PersonaLibraryRow *>())
                shown << row->entry().key + "=" + row->entry().name + "/"
                        + QString::number(row->entry().seats.size());
            return shown.join(", ").toStdString();
        }();
    ASSERT_TRUE(waitForSettledLayout(pane));
    // The texts a row shows whole, its name's first.
    QSet<QStringList> tells;
    QStringList teamsShown;
    for (PersonaLibraryRow *row : milos()) {
        QStringList whole;
        for (TWText *text : row->findChildren<TWText *>())
            if (text->isVisible() && !text->text().isEmpty()
                && text->fontMetrics().horizontalAdvance(text->text()) <= text->width())
                whole << text->text();
        SCOPED_TRACE(whole.join(" | ").toStdString());
        EXPECT_TRUE(whole.contains("Milo"));
        for (const QString &team : {QStringLiteral("Docs Crew"), QStringLiteral("Web Crew")})
            if (std::any_of(whole.cbegin(), whole.cend(),
                            [&](const QString &text) { return text.contains(team); }))
                teamsShown << team;
        whole.sort();
        tells.insert(whole);
    }
    EXPECT_EQ(tells.size(), 3);
    teamsShown.sort();
    EXPECT_EQ(teamsShown, QStringList({"Docs Crew", "Web Crew"}));
    screenPicture(QStringLiteral("settings-agents-namesakes"));
}

// With TALLOWIN_SCREENSHOT_DIR set, the screen with an agent's card opened from the dock's list.
TEST_P(WindowShapes, AgentCardScreenshots)
{
    if (qEnvironmentVariableIsEmpty("TALLOWIN_SCREENSHOT_DIR"))
        GTEST_SKIP() << "TALLOWIN_SCREENSHOT_DIR not set";
    PresenceDock &dock = app->dashboardShell()->presenceDock();
    ASSERT_TRUE(waitUntil([&] { return dock.isVisible(); }, programBound));
    for (auto *pill : dock.findChildren<QAbstractButton *>(QStringLiteral("dock.pill")))
        if (pill->isVisible())
            QTest::mouseClick(pill, Qt::LeftButton);
    ParticipantsSidebar *list = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        list = dock.findChild<ParticipantsSidebar *>();
        return list && list->findChild<QWidget *>(QStringLiteral("participants.agent.cy"));
    }));
    auto *button = list->findChild<QWidget *>(QStringLiteral("participants.agent.cy"))
                       ->findChild<AvatarCardButton *>();
    ASSERT_TRUE(button);
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return button->cardPopup() && button->cardPopup()->isVisible(); }));
    ASSERT_TRUE(waitForSettledLayout(button->cardPopup()));
    screenPicture(QStringLiteral("agent-card-from-the-dock"));
    button->setShowCard(false);
}

INSTANTIATE_TEST_SUITE_P(Sizes, WindowShapes,
                         testing::Values(WindowSize {"DefaultSize", DashboardWindow::defaultSize},
                                         WindowSize {"Large", QSize(1400, 840)}),
                         [](const testing::TestParamInfo<WindowSize> &info) {
                             return std::string(info.param.name);
                         });

} // namespace window_placement_program_test

// The keyboard as a person meets it in the running program against the stand-in, at the window's
// default size: on every destination Tab goes round the whole window, and each control it stops
// on shows where the focus is, in both schemes; a conversation opened puts the caret in its
// composer, from which Tab and Shift+Tab move on and back (Tab takes a mention while one is
// offered); Escape closes the tool windows and leaves Escape to a console's terminal.
#include "board_objects.h"
#include "program_test.h"
#include "sidebar_rooms.h"

#include "contrast.h"
#include "screenshots.h"
#include "settled_layout.h"
#include "task_runner.h"

#include "ui/composer/composer_text_edit.h"
#include "ui/composer/composer_widget.h"
#include "ui/discussion/discussion_view.h"
#include "ui/kit/app_destination.h"
#include "ui/kit/dashboard_router.h"
#include "ui/kit/keyed_list.h"
#include "ui/kit/theme.h"
#include "ui/shell/coordination_window.h"
#include "ui/shell/dashboard_window.h"
#include "ui/shell/tallowin_app.h"

#include <QApplication>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace keyboard_program_test {

namespace {

using namespace std::chrono_literals;
using TestSupport::pixelsChanged;
using TestSupport::waitUntil;

QJsonObject agentRow(const QString &id, const QString &name)
{
    return {{"id", "agt_" + id},         {"agent_id", id},
            {"display_name", name},      {"kind", "claude"},
            {"avatar_color", "#A855F7"}, {"created_at", "2026-03-01T12:00:00Z"}};
}

QString nameOf(const QWidget *widget)
{
    if (!widget)
        return QStringLiteral("nothing");
    QString name = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty())
        name += QStringLiteral(" ") + widget->objectName();
    if (!widget->accessibleName().isEmpty())
        name += QStringLiteral(" \"") + widget->accessibleName() + QStringLiteral("\"");
    return name;
}

// The part of the window around `widget` a focus mark may take, as far as it shows.
QRegion around(const QWidget *widget, const QWidget *window)
{
    constexpr int reach = 16;
    const QRegion shown = widget->visibleRegion().translated(widget->mapTo(window, QPoint()));
    const QRect rect = shown.boundingRect();
    return QRegion(rect.adjusted(-reach, -reach, reach, reach)) & QRegion(window->rect());
}

class Keyboard
    : public TestSupport::ProgramTest
    , public testing::WithParamInterface<AppDestination>
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startCloud({.agents = {agentRow("ana", "Ana")}}));
        ASSERT_NO_FATAL_FAILURE(startProgram({.awaitWorkspace = true,
                                              .lookAroundDismissed = true,
                                              .awaitSidebar = true,
                                              .size = DashboardWindow::defaultSize,
                                              .active = true}));
    }

    void TearDown() override
    {
        app->ui().theme().setSchemeOverride(std::nullopt);
        ProgramTest::TearDown();
    }

    // Tab from the focus as it is, round the window until the focus comes back where it first
    // went: each control reached differs around it from the picture before by a focus mark's
    // contrast, at least its perimeter in pixels. Where Tab leaves the focus where it was, the
    // walk ends there.
    void walkRound(const char *scheme)
    {
        SCOPED_TRACE(scheme);
        QWidget *main = window();
        QImage before = TestSupport::grabAsPainted(main).toImage();
        QList<QWidget *> reached;
        for (int step = 0; step < 160; ++step) {
            QWidget *from = QApplication::focusWidget();
            QTest::keyClick(from ? from : main, Qt::Key_Tab);
            TestSupport::processEventsFor(10ms);
            QWidget *to = QApplication::focusWidget();
            ASSERT_TRUE(to) << "Tab took the focus out of the window after "
                            << nameOf(from).toStdString();
            ASSERT_NE(to, from) << "Tab stays in " << nameOf(to).toStdString();
            if (!reached.isEmpty() && to == reached.first())
                return;
            reached << to;
            const QImage after = TestSupport::grabAsPainted(main).toImage();
            if (to->window() == main) {
                const int perimeter = 2
                    * (to->visibleRegion().boundingRect().width()
                       + to->visibleRegion().boundingRect().height());
                EXPECT_GE(pixelsChanged(before, after, around(to, main), 3), perimeter)
                    << "no mark on " << nameOf(to).toStdString();
            }
            before = after;
        }
        ADD_FAILURE() << "Tab went on past 160 controls without coming round";
    }
};

} // namespace

TEST_P(Keyboard, EveryControlTabReachesShowsTheFocusInBothSchemes)
{
    app->router().select(GetParam());
    ASSERT_TRUE(waitUntil([&] { return app->router().selection() == GetParam(); }));
    // The walk compares each picture with the one before: the first is taken once the page has
    // laid itself out in the scheme, not half way.
    for (const ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        app->ui().theme().setSchemeOverride(scheme);
        ASSERT_TRUE(TestSupport::waitForSettledLayout(window()));
        ASSERT_NO_FATAL_FAILURE(walkRound(scheme == ColorScheme::Light ? "light" : "dark"));
    }
}

INSTANTIATE_TEST_SUITE_P(Destinations, Keyboard, testing::ValuesIn(allAppDestinations()),
                         [](const auto &info) { return rawValue(info.param).toStdString(); });

namespace {

class KeyboardInConversations : public TestSupport::ProgramTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startCloud({.agents = {agentRow("ana", "Ana")}}));
        LocalCloud::CloudState &state = cloud->state();
        room = state.area<LocalCloud::BoardObjects>()
                   .addWorkPackage(state, ws, "Launch page")
                   .value("id")
                   .toString();
        ASSERT_NO_FATAL_FAILURE(startProgram({.awaitWorkspace = true,
                                              .lookAroundDismissed = true,
                                              .awaitSidebar = true,
                                              .size = DashboardWindow::defaultSize,
                                              .active = true}));
    }

    // The room clicked in the sidebar, its conversation on screen: the team picker a room without
    // a team asks first put away with "Not now".
    ComposerTextEdit *openRoom()
    {
        if (!TestSupport::clickSidebarRoom(window(), room))
            return nullptr;
        ComposerTextEdit *input = shownComposer(window());
        QPushButton *notNow = nullptr;
        if (waitUntil(
                [&] {
                    notNow = nullptr;
                    for (QWidget *top : QApplication::topLevelWidgets())
                        if (top->isVisible() && !notNow)
                            notNow = top->findChild<QPushButton *>("room.teamNotNow");
                    return notNow != nullptr;
                },
                2s))
            QTest::mouseClick(notNow, Qt::LeftButton);
        // As the window manager gives the window back its activation when its sheet closes.
        window()->activateWindow();
        waitUntil([&] { return QApplication::activeWindow() == window(); });
        return input;
    }

    // The composer input of the conversation shown in `window`, once one shows.
    ComposerTextEdit *shownComposer(QWidget *window)
    {
        ComposerTextEdit *input = nullptr;
        waitUntil([&] {
            input = nullptr;
            for (auto *candidate : window->findChildren<ComposerTextEdit *>())
                if (candidate->isVisible())
                    input = candidate;
            return input != nullptr;
        });
        return input;
    }

    QString room;
};

} // namespace

// However a conversation opens, what the person types next lands in its composer: a room clicked
// in the sidebar, the Lobby's window.
TEST_F(KeyboardInConversations, OpeningAConversationPutsTheCaretInItsComposer)
{
    ComposerTextEdit *input = openRoom();
    ASSERT_TRUE(input);
    EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == input; }))
        << "the focus is on " << nameOf(QApplication::focusWidget()).toStdString();
    ASSERT_TRUE(QApplication::focusWidget());
    QTest::keyClicks(QApplication::focusWidget(), "hello");
    EXPECT_EQ(input->text(), "hello");

    CoordinationWindow *lobby = app->openLobby();
    ASSERT_TRUE(lobby);
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == lobby; }));
    ComposerTextEdit *lobbyInput = shownComposer(lobby);
    ASSERT_TRUE(lobbyInput);
    EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == lobbyInput; }))
        << "the focus is on " << nameOf(QApplication::focusWidget()).toStdString();
    lobby->close();
}

// In the composer Tab moves on and Shift+Tab comes back, the draft as typed; while the "@" list
// offers an agent, Tab takes it and the caret stays.
TEST_F(KeyboardInConversations, TabAndShiftTabMoveOutOfTheComposerAndBack)
{
    CoordinationWindow *lobby = app->openLobby();
    ASSERT_TRUE(lobby);
    auto *conversation = qobject_cast<DiscussionView *>(lobby->destination());
    ASSERT_TRUE(conversation);
    ASSERT_TRUE(waitUntil([&] { return conversation->feedPane()->model().agents().size() == 1; },
                          TestSupport::programBound));
    ComposerTextEdit *input = conversation->composer()->input();
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == input; }));
    QTest::keyClicks(input, "draft");
    QTest::keyClick(input, Qt::Key_Tab);
    QWidget *next = QApplication::focusWidget();
    EXPECT_NE(next, input);
    EXPECT_EQ(input->text(), "draft");
    ASSERT_TRUE(next);
    QTest::keyClick(next, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), input)
        << "Shift+Tab went to " << nameOf(QApplication::focusWidget()).toStdString();
    EXPECT_EQ(input->text(), "draft");

    input->setText(QString());
    QTest::keyClicks(input, "@An");
    ASSERT_TRUE(waitUntil([&] {
        QWidget *card = lobby->findChild<QWidget *>("composer.suggestions");
        return card && card->isVisible();
    }));
    QTest::keyClick(input, Qt::Key_Tab);
    EXPECT_EQ(input->text(), "@Ana ");
    EXPECT_EQ(QApplication::focusWidget(), input);

    // Return takes the name the list is on, and sends nothing half typed.
    const qsizetype shown = conversation->feedPane()->model().events().size();
    input->setText(QString());
    QTest::keyClicks(input, "@An");
    ASSERT_TRUE(waitUntil([&] {
        QWidget *card = lobby->findChild<QWidget *>("composer.suggestions");
        return card && card->isVisible();
    }));
    QTest::keyClick(input, Qt::Key_Return);
    EXPECT_EQ(input->text(), "@Ana ");
    TestSupport::processEventsFor(200ms);
    EXPECT_EQ(conversation->feedPane()->model().events().size(), shown) << "a message was sent";
    lobby->close();
}

namespace {

// The window's item views on show, the lists a person can focus there.
QList<QAbstractItemView *> shownLists(QWidget *window)
{
    QList<QAbstractItemView *> lists;
    for (QAbstractItemView *view : window->findChildren<QAbstractItemView *>())
        if (view->isVisible() && view->focusPolicy() != Qt::NoFocus)
            lists << view;
    return lists;
}

// The first row of `view` that opens; none while it has none.
QModelIndex firstOpenable(const QAbstractItemView *view)
{
    const QAbstractItemModel *model = view->model();
    for (int row = 0; model && row < model->rowCount(view->rootIndex()); ++row) {
        const QModelIndex index = model->index(row, 0, view->rootIndex());
        if (index.flags() & Qt::ItemIsEnabled)
            return index;
    }
    return {};
}

} // namespace

// On every destination each list on show acts on the keys: the keyboard arriving by Tab marks a
// row, Return opens it as a click does.
TEST_P(Keyboard, EveryListOnShowMarksAndOpensItsRowsByKeys)
{
    app->router().select(GetParam());
    ASSERT_TRUE(waitUntil([&] { return app->router().selection() == GetParam(); }));
    ASSERT_TRUE(TestSupport::waitForSettledLayout(window()));
    for (QAbstractItemView *view : shownLists(window())) {
        SCOPED_TRACE(nameOf(view).toStdString());
        KeyedList *keyed = KeyedList::of(view);
        ASSERT_TRUE(keyed) << "a list not attached to its keys";
        if (!firstOpenable(view).isValid())
            continue;
        view->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(waitUntil([&] { return keyed->markedRow().isValid(); }, 2s))
            << "the keyboard arrived and no row is marked";
        QSignalSpy opened(keyed, &KeyedList::opened);
        const QModelIndex marked = keyed->markedRow();
        QTest::keyClick(view,
                        keyed->kind() == KeyedList::Kind::Opens ? Qt::Key_Space : Qt::Key_Return);
        if (keyed->kind() == KeyedList::Kind::Opens) {
            ASSERT_EQ(opened.size(), 1);
            EXPECT_EQ(opened.first().first().toModelIndex(), marked);
        }
        // What it opened may have moved the window on: the walk stops at the first.
        break;
    }
}

namespace {

struct RoomKey
{
    const char *name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

void PrintTo(const RoomKey &row, std::ostream *out)
{
    *out << row.name;
}

class RoomsByKeys
    : public KeyboardInConversations
    , public testing::WithParamInterface<RoomKey>
{
};

} // namespace

// From the Lobby row, Tab and the arrows reach the room's row in the sidebar's list, marked as the
// keys reach it, and Return, Enter or Space opens the room, as a click does.
TEST_P(RoomsByKeys, TheSidebarOpensARoomByKeysAlone)
{
    auto *sidebar = window()->findChild<TWDizuriSidebar *>();
    ASSERT_TRUE(sidebar);
    ASSERT_TRUE(TestSupport::sidebarRoomRow(window(), room).isValid());
    QWidget *lobby = sidebar->findChild<QWidget *>("nav.lobby");
    ASSERT_TRUE(lobby);
    lobby->setFocus(Qt::TabFocusReason);
    QListView *list = sidebar->roomsList();
    for (int step = 0; step < 8 && QApplication::focusWidget() != list; ++step)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), list)
        << "Tab went to " << nameOf(QApplication::focusWidget()).toStdString();
    KeyedList *keyed = KeyedList::of(list);
    ASSERT_TRUE(keyed);
    for (int step = 0; step < 8; ++step) {
        TestSupport::processEventsFor(10ms);
        if (keyed->markedRow().data(RoomListModel::RoomIdRole).toString() == room)
            break;
        QTest::keyClick(list, Qt::Key_Down);
    }
    ASSERT_EQ(keyed->markedRow().data(RoomListModel::RoomIdRole).toString(), room)
        << "the keys never marked the room's row";
    QTest::keyClick(list, GetParam().key, GetParam().modifiers);
    EXPECT_TRUE(waitUntil([&] { return sidebar->model().isActive(RoomSelection::room(room)); }))
        << "the room did not open";
}

INSTANTIATE_TEST_SUITE_P(Keys, RoomsByKeys,
                         testing::Values(RoomKey {"Return", Qt::Key_Return, Qt::NoModifier},
                                         RoomKey {"Enter", Qt::Key_Enter, Qt::KeypadModifier},
                                         RoomKey {"Space", Qt::Key_Space, Qt::NoModifier}),
                         [](const auto &info) { return std::string(info.param.name); });

// Return on the focused Lobby row opens the Lobby, as Space does.
TEST_F(KeyboardInConversations, ReturnOnTheLobbyRowOpensTheLobby)
{
    auto *sidebar = window()->findChild<TWDizuriSidebar *>();
    ASSERT_TRUE(sidebar);
    ASSERT_TRUE(openRoom());
    ASSERT_TRUE(waitUntil([&] { return sidebar->model().isActive(RoomSelection::room(room)); }));
    QWidget *lobby = sidebar->findChild<QWidget *>("nav.lobby");
    ASSERT_TRUE(lobby);
    lobby->setFocus(Qt::TabFocusReason);
    QTest::keyClick(lobby, Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return sidebar->model().isActive(RoomSelection::lobby()); }));
}

// A sheet opened by keys and closed by Escape gives the keyboard back to the control that opened
// it; while it is up, the window under it activated (as a click on it does) hands the keyboard
// back to the sheet.
TEST_F(KeyboardInConversations, ASheetKeepsTheKeyboardAndGivesItBackWhereItWas)
{
    auto *sidebar = window()->findChild<TWDizuriSidebar *>();
    ASSERT_TRUE(sidebar);
    QWidget *newRoom = sidebar->findChild<QWidget *>("nav.newRoom");
    ASSERT_TRUE(newRoom && newRoom->isVisible());
    newRoom->setFocus(Qt::TabFocusReason);
    const QWidgetList before = QApplication::topLevelWidgets();
    QTest::keyClick(newRoom, Qt::Key_Space);
    QPointer<QWidget> sheet;
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (!before.contains(top) && top->isVisible() && top->isModal())
                sheet = top;
        return sheet && QApplication::activeWindow() == sheet;
    })) << "Space on \"New room\" opened no sheet";

    window()->activateWindow();
    EXPECT_TRUE(waitUntil([&] { return QApplication::activeWindow() == sheet; }))
        << "the window under the sheet kept the keyboard";

    QWidget *inside = QApplication::focusWidget();
    ASSERT_TRUE(inside && inside->window() == sheet);
    QTest::keyClick(inside, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !sheet || !sheet->isVisible(); }));
    window()->activateWindow();
    EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == newRoom; }))
        << "the focus went to " << nameOf(QApplication::focusWidget()).toStdString();
}

namespace {

struct WindowOpener
{
    const char *name;
    // The menu and its command, as a person opens the window.
    const char *menu;
    const char *command;
    bool closesOnEscape;
};

void PrintTo(const WindowOpener &row, std::ostream *out)
{
    *out << row.name;
}

class WindowsOnEscape
    : public KeyboardInConversations
    , public testing::WithParamInterface<WindowOpener>
{
};

} // namespace

// Each window the menus open: a tool window closes on Escape as a sheet does; a console keeps
// Escape for its terminal and the Lobby for its conversation.
TEST_P(WindowsOnEscape, ToolWindowsCloseAndTheOthersKeepEscape)
{
    QMenuBar *bar = window()->menuBar();
    QAction *command = nullptr;
    for (QAction *top : bar->actions()) {
        if (top->text().remove(u'&') != QLatin1String(GetParam().menu) || !top->menu())
            continue;
        for (QAction *item : top->menu()->actions())
            if (item->text() == QLatin1String(GetParam().command))
                command = item;
    }
    ASSERT_TRUE(command);
    const QWidgetList before = QApplication::topLevelWidgets();
    command->trigger();
    QPointer<QWidget> opened;
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (!before.contains(top) && top->isVisible() && top->windowType() != Qt::Popup
                && top->windowType() != Qt::ToolTip && top != window())
                opened = top;
        return opened != nullptr;
    }));
    opened->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == opened; }));
    TestSupport::processEventsFor(200ms);
    QWidget *focus = QApplication::focusWidget();
    QTest::keyClick(focus && focus->window() == opened ? focus : opened.data(), Qt::Key_Escape);
    TestSupport::processEventsFor(100ms);
    EXPECT_EQ(!opened || !opened->isVisible(), GetParam().closesOnEscape)
        << opened->windowTitle().toStdString() << ", the focus on " << nameOf(focus).toStdString();
    if (opened)
        opened->close();
}

INSTANTIATE_TEST_SUITE_P(Menus, WindowsOnEscape,
                         testing::Values(WindowOpener {"AgentTools", "File", "Agent Tools", true},
                                         WindowOpener {"Help", "Help", "Tallowin Help", true},
                                         WindowOpener {"Console", "File", "New Console", false},
                                         WindowOpener {"Lobby", "File", "Lobby", false}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace keyboard_program_test

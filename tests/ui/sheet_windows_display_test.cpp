// Sheets as the X server and a window manager see them, on a display of its own: a sheet over
// its window is a transient dialog of that window's and asks to be left off the task bar and the
// pager (icewm lists transient dialogs as tasks), whatever kind of sheet it is.
#include "ui/kit/window_placement.h"

#include "task_runner.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

// The file's own namespace: test programs compile several files as one unit.
namespace sheet_windows_display_test {

namespace {

xcb_connection_t *connection()
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(const char *name)
{
    const auto cookie = xcb_intern_atom(connection(), 0, uint16_t(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection(), cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The 32-bit values of a window's property, as the server holds them.
QList<quint32> property(const QWidget *window, const char *name, xcb_atom_t type)
{
    const auto cookie
        = xcb_get_property(connection(), 0, xcb_window_t(window->winId()), atom(name), type, 0, 64);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection(), cookie, nullptr), &std::free);
    QList<quint32> values;
    if (!reply || reply->format != 32)
        return values;
    const auto *data = static_cast<const quint32 *>(xcb_get_property_value(reply.get()));
    for (int i = 0; i < xcb_get_property_value_length(reply.get()) / 4; ++i)
        values << data[i];
    return values;
}

struct SheetCase
{
    const char *name;
    QWidget *(*make)(QWidget *owner);
};

void PrintTo(const SheetCase &row, std::ostream *out)
{
    *out << row.name;
}

class SheetWindows : public testing::TestWithParam<SheetCase>
{
};

} // namespace

TEST_P(SheetWindows, AreTransientDialogsTheTaskBarLeavesOut)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    WindowPlacement placement(*qApp);
    QWidget owner;
    owner.resize(800, 600);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    QWidget *sheet = GetParam().make(new QWidget(&owner));
    sheet->resize(300, 200);
    sheet->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    const QList<quint32> states = property(sheet, "_NET_WM_STATE", XCB_ATOM_ATOM);
    EXPECT_TRUE(states.contains(atom("_NET_WM_STATE_SKIP_TASKBAR")));
    EXPECT_TRUE(states.contains(atom("_NET_WM_STATE_SKIP_PAGER")));
    EXPECT_EQ(property(sheet, "WM_TRANSIENT_FOR", XCB_ATOM_WINDOW),
              QList<quint32> {quint32(owner.winId())});
    // Shown again, it asks again, and the main window was never left off.
    sheet->hide();
    sheet->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    EXPECT_TRUE(property(sheet, "_NET_WM_STATE", XCB_ATOM_ATOM)
                    .contains(atom("_NET_WM_STATE_SKIP_TASKBAR")));
    EXPECT_FALSE(property(&owner, "_NET_WM_STATE", XCB_ATOM_ATOM)
                     .contains(atom("_NET_WM_STATE_SKIP_TASKBAR")));
    delete sheet;
}

INSTANTIATE_TEST_SUITE_P(Kinds, SheetWindows,
                         testing::Values(SheetCase {"Dialog",
                                                    [](QWidget *owner) -> QWidget * {
                                                        return new QDialog(owner);
                                                    }},
                                         SheetCase {"ModalDialog",
                                                    [](QWidget *owner) -> QWidget * {
                                                        auto *dialog = new QDialog(owner);
                                                        dialog->setWindowModality(Qt::WindowModal);
                                                        return dialog;
                                                    }},
                                         SheetCase {"SheetWindow",
                                                    [](QWidget *owner) -> QWidget * {
                                                        return new QWidget(owner, Qt::Sheet);
                                                    }}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace sheet_windows_display_test

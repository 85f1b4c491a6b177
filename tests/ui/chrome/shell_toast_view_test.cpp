#include "app/shell_toast_center.h"
#include "manual_clock.h"
#include "ui/chrome/shell_toast_view.h"

#include <QWidget>
#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace shell_toast_view_test {

struct ToastCase
{
    const char *name;
    QString text;
};

class ShellToastBubble : public ::testing::TestWithParam<ToastCase>
{
};

// A window at the default size whose detail columns start past the sidebar: the bubble lies
// inside them, whatever the toast says.
TEST_P(ShellToastBubble, LiesInsideTheColumnsItIsCentredOver)
{
    TestSupport::ManualClock clock;
    ShellToastCenter toasts(clock);
    QWidget window;
    window.resize(1080, 720);
    auto *columns = new QWidget(&window);
    columns->setGeometry(260, 0, 820, 720);
    auto *view = new ShellToastView(toasts, columns, &window);
    view->setGeometry(window.rect());
    window.show();
    toasts.show(GetParam().text);

    const QRect bubble = view->bubbleRect();
    ASSERT_FALSE(bubble.isEmpty());
    const QRect inColumns(view->mapFrom(&window, columns->pos()), columns->size());
    EXPECT_TRUE(inColumns.contains(bubble)) << "bubble " << bubble.x() << "," << bubble.y() << " "
                                            << bubble.width() << "x" << bubble.height();
    EXPECT_LE(std::abs(bubble.center().x() - inColumns.center().x()), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ShellToastBubble,
    ::testing::Values(
        ToastCase {"Short", QStringLiteral("Saved")},
        ToastCase {"OneLongLine", QString(QStringLiteral("wake the agent again ")).repeated(12)},
        // What a coding tool that ends at start leaves: a sentence and its last screen.
        ToastCase {"AToolsLastScreen",
                   QStringLiteral(
                       "Clauder couldn’t start. Its coding tool ended while starting (code 1). "
                       "Its last screen: “Unable to connect to Anthropic services · Failed to "
                       "connect to api.anthropic.com: ENOTFOUND · Check your internet connection "
                       "and network settings · Claude Code might not be available in your "
                       "country. Check supported countries at · "
                       "https://anthropic.com/supported-countries”. Fix what it says, then wake "
                       "the agent again.")}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace shell_toast_view_test

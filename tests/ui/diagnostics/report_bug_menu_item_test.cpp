// The program's "Report this as a bug" item as each menu shows it.
#include "app/shell_notifications.h"
#include "diagnostics/bug_reports/bug_report_buffer.h"
#include "manual_clock.h"
#include "ui/diagnostics/report_bug_menu_item.h"
#include "ui/kit/theme.h"

#include <QAction>
#include <QImage>
#include <QMenu>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace report_bug_menu_item_test {
namespace {

// The colour of the ladybug's most solid pixel, as the menu paints the item.
QColor inkOf(const QAction &action)
{
    const QImage image = action.icon().pixmap(16).toImage();
    QColor ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (const QColor pixel = image.pixelColor(x, y);
                pixel.alpha() > 0 && (!ink.isValid() || pixel.alpha() > ink.alpha()))
                ink = pixel;
    return ink;
}

bool near(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) <= 8 && qAbs(a.green() - b.green()) <= 8
        && qAbs(a.blue() - b.blue()) <= 8;
}

class ReportBugItem : public testing::TestWithParam<ColorScheme>
{
};

TEST_P(ReportBugItem, TheLadybugTakesTheInkOfItsMenu)
{
    TestSupport::ManualClock clock;
    BugReportBuffer buffer(clock, [] {});
    ShellNotificationHub hub;
    ReportBugMenuItem item(buffer, hub, [] {});
    QMenu menu;
    menu.setPalette(Theme::paletteFor(GetParam()));
    QAction *action
        = item.makeItem(BugReportSubject::agent(QStringLiteral("codex")), std::nullopt, &menu);
    const QColor ink = inkOf(*action);
    ASSERT_TRUE(ink.isValid()) << "the icon draws something";
    const QColor text = menu.palette().color(QPalette::Text);
    EXPECT_TRUE(near(ink, text)) << ink.name().toStdString() << " on " << text.name().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Schemes, ReportBugItem,
                         testing::Values(ColorScheme::Light, ColorScheme::Dark),
                         [](const auto &info) {
                             return info.param == ColorScheme::Light ? "Light" : "Dark";
                         });

} // namespace
} // namespace report_bug_menu_item_test

// The running program against the stand-in after a live switch between the schemes: on every
// destination, each icon a button shows takes the new scheme's colour and reads against what is
// around it, as it does on a window opened in that scheme.
#include "board_objects.h"
#include "program_test.h"
#include "sidebar_rooms.h"

#include "contrast.h"
#include "settled_layout.h"
#include "task_runner.h"

#include "ui/kit/app_destination.h"
#include "ui/kit/dashboard_router.h"
#include "ui/kit/theme.h"
#include "ui/shell/dashboard_window.h"
#include "ui/shell/tallowin_app.h"

#include <QAbstractButton>
#include <QApplication>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace scheme_switch_program_test {

namespace {

using namespace std::chrono_literals;
using TestSupport::contrast;
using TestSupport::waitUntil;

// The colour an icon is drawn in: that of its most opaque pixel.
std::optional<QColor> inkOf(const QIcon &icon, const QSize &size)
{
    const QImage image = icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
    std::optional<QColor> ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() > 200 && (!ink || pixel.alpha() > ink->alpha()))
                ink = pixel;
        }
    return ink;
}

// The program opened in dark, at the window's default size.
class SchemeSwitchInARoom : public TestSupport::ProgramTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startCloud());
        LocalCloud::CloudState &state = cloud->state();
        room = state.area<LocalCloud::BoardObjects>()
                   .addWorkPackage(state, ws, "Launch page")
                   .value("id")
                   .toString();
        ASSERT_NO_FATAL_FAILURE(startProgram(
            {.beforeDashboard
             = [](TallowinApp &made) { made.ui().theme().setSchemeOverride(ColorScheme::Dark); },
             .awaitWorkspace = true,
             .lookAroundDismissed = true,
             .awaitSidebar = true,
             .size = DashboardWindow::defaultSize}));
    }

    void TearDown() override
    {
        app->ui().theme().setSchemeOverride(std::nullopt);
        ProgramTest::TearDown();
    }

    QString room;
};

class SchemeSwitch
    : public SchemeSwitchInARoom
    , public testing::WithParamInterface<AppDestination>
{
};

// Every icon of the window's buttons, once the scheme is light: it reads against what is around it.
void expectIconsReadAfterTheSwitch(TallowinApp &app)
{
    app.ui().theme().setSchemeOverride(ColorScheme::Light);
    QWidget *main = app.dashboardIfOpen();
    ASSERT_TRUE(TestSupport::waitForSettledLayout(main));
    const QImage window = TestSupport::grabAsPainted(main).toImage();
    for (QAbstractButton *button : main->findChildren<QAbstractButton *>()) {
        if (!button->isVisible() || button->icon().isNull() || !button->isEnabled())
            continue;
        const std::optional<QColor> ink = inkOf(button->icon(), button->iconSize());
        if (!ink)
            continue;
        // What lies around the icon: the button's own fill or what shows through it.
        const QColor ground
            = window.pixelColor(button->mapTo(main, QPoint(1, button->height() / 2)));
        EXPECT_GE(contrast(*ink, ground), 2.5)
            << qPrintable(button->objectName()) << " \"" << qPrintable(button->accessibleName())
            << "\": its icon " << qPrintable(ink->name()) << " on " << qPrintable(ground.name());
    }
}

} // namespace

TEST_P(SchemeSwitch, EveryButtonsIconTakesTheNewSchemesColour)
{
    app->router().select(GetParam());
    ASSERT_TRUE(waitUntil([&] { return app->router().selection() == GetParam(); }));
    ASSERT_TRUE(TestSupport::waitForSettledLayout(window()));
    expectIconsReadAfterTheSwitch(*app);
}

// A room opened from the sidebar: its conversation's toolbar (the Filters funnel), its board.
TEST_F(SchemeSwitchInARoom, ItsIconsTakeTheNewSchemesColour)
{
    ASSERT_TRUE(TestSupport::clickSidebarRoom(window(), room));
    ASSERT_TRUE(waitUntil([&] {
        for (auto *button : window()->findChildren<QAbstractButton *>())
            if (button->isVisible() && button->text().startsWith("Filters"))
                return true;
        return false;
    }));
    ASSERT_TRUE(TestSupport::waitForSettledLayout(window()));
    expectIconsReadAfterTheSwitch(*app);
}

INSTANTIATE_TEST_SUITE_P(Destinations, SchemeSwitch, testing::ValuesIn(allAppDestinations()),
                         [](const auto &info) { return rawValue(info.param).toStdString(); });

} // namespace scheme_switch_program_test

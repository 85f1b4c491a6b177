// Where things stand in the running program against the stand-in, at the window's default size,
// as a person about to press them meets them: the sidebar's controls stay where they are whatever
// the destination, and on every destination nothing shows cut (at 1280x720 too).
#include "app/app_context.h"
#include "hosting/hosted_projects_store.h"
#include "hosting/hosting_services.h"
#include "program_test.h"

#include "screen_cuts_suites.h"
#include "settled_layout.h"
#include "task_runner.h"

#include "ui/chrome/dizuri_sidebar.h"
#include "ui/kit/app_destination.h"
#include "ui/kit/dashboard_router.h"
#include "ui/settings/models/settings_sections.h"
#include "ui/settings/settings_view.h"
#include "ui/shell/dashboard_window.h"
#include "ui/shell/tallowin_app.h"

#include <QAbstractButton>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace screen_places_program_test {

namespace {

using namespace std::chrono_literals;
using TestSupport::waitUntil;

// With no coding tool connected: the sidebar's "Finish setting up your agents" card shows.
class ScreenPlaces : public TestSupport::ProgramTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startCloud());
        ASSERT_NO_FATAL_FAILURE(startProgram({.awaitWorkspace = true,
                                              .lookAroundDismissed = true,
                                              .awaitSidebar = true,
                                              .size = DashboardWindow::defaultSize}));
    }

    // Where each control the sidebar shows lies in the window, by name.
    QHash<QString, QRect> sidebarControls()
    {
        QHash<QString, QRect> places;
        auto *sidebar = window()->findChild<TWDizuriSidebar *>();
        if (!sidebar)
            return places;
        for (QAbstractButton *button : sidebar->findChildren<QAbstractButton *>())
            if (button->isVisible() && !button->objectName().isEmpty())
                places.insert(button->objectName(),
                              QRect(button->mapTo(window(), QPoint()), button->size()));
        return places;
    }
};

} // namespace

// Every destination, one after the other: each control the sidebar shows on both stands where it
// stood on the first.
TEST_F(ScreenPlaces, TheSidebarsControlsStayPutWhateverTheDestination)
{
    ASSERT_TRUE(waitUntil(
        [&] {
            auto *finish = window()->findChild<QWidget *>("setup.finishRow.dismiss");
            return finish && finish->isVisible();
        },
        TestSupport::programBound))
        << "the finish-setup card shows";
    const QList<AppDestination> destinations = allAppDestinations();
    app->router().select(destinations.first());
    // The sidebar makes its rows again once the workspace says it hosts sites (Published joins
    // them), and its finish-setup card takes the height of its lines a pass after its width: the
    // first places are read once both have come and the window has laid itself out.
    ASSERT_TRUE(TestSupport::waitForSettledLayout(
        window(), [&] { return app->context().hosting().store.available(); },
        TestSupport::programBound));
    const QHash<QString, QRect> first = sidebarControls();
    ASSERT_FALSE(first.isEmpty());
    for (const AppDestination destination : destinations) {
        app->router().select(destination);
        ASSERT_TRUE(TestSupport::waitForSettledLayout(window()));
        const QHash<QString, QRect> now = sidebarControls();
        for (auto it = first.cbegin(); it != first.cend(); ++it)
            if (now.contains(it.key()))
                EXPECT_EQ(now.value(it.key()), it.value())
                    << it.key().toStdString() << " on " << rawValue(destination).toStdString();
    }
}

namespace {

using screen_cuts_suites::ScreenCuts;
using screen_cuts_suites::SettingsCuts;
using screen_cuts_suites::Size;

const Size sizes[] = {{"DefaultSize", DashboardWindow::defaultSize}, {"Wide", QSize(1280, 720)}};

} // namespace

INSTANTIATE_TEST_SUITE_P(Destinations, ScreenCuts,
                         testing::Combine(testing::ValuesIn(allAppDestinations()),
                                          testing::ValuesIn(sizes)),
                         [](const auto &info) { return screen_cuts_suites::nameOf(info); });

INSTANTIATE_TEST_SUITE_P(Sections, SettingsCuts,
                         testing::Combine(testing::ValuesIn(listedSections()),
                                          testing::ValuesIn(sizes)),
                         [](const auto &info) { return screen_cuts_suites::nameOf(info); });

} // namespace screen_places_program_test

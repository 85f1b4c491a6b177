// Where things stand in the running program against the stand-in, at the window's default size,
// as a person about to press them meets them: the sidebar's controls stay where they are whatever
// the destination, and on every destination nothing shows cut (at 1280x720 too).
#include "program_test.h"

#include "screen_cuts.h"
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
    ASSERT_TRUE(waitUntil([&] {
        auto *finish = window()->findChild<QWidget *>("setup.finishRow.dismiss");
        return finish && finish->isVisible();
    })) << "the finish-setup card shows";
    const QList<AppDestination> destinations = allAppDestinations();
    app->router().select(destinations.first());
    TestSupport::processEventsFor(300ms);
    const QHash<QString, QRect> first = sidebarControls();
    ASSERT_FALSE(first.isEmpty());
    for (const AppDestination destination : destinations) {
        app->router().select(destination);
        TestSupport::processEventsFor(300ms);
        const QHash<QString, QRect> now = sidebarControls();
        for (auto it = first.cbegin(); it != first.cend(); ++it)
            if (now.contains(it.key()))
                EXPECT_EQ(now.value(it.key()), it.value())
                    << it.key().toStdString() << " on " << rawValue(destination).toStdString();
    }
}

namespace {

struct Size
{
    const char *name;
    QSize size;
};

const Size sizes[] = {{"DefaultSize", DashboardWindow::defaultSize}, {"Wide", QSize(1280, 720)}};

class ScreenCuts
    : public TestSupport::ProgramTest
    , public testing::WithParamInterface<std::tuple<AppDestination, Size>>
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startCloud());
        ASSERT_NO_FATAL_FAILURE(startProgram({.awaitWorkspace = true,
                                              .lookAroundDismissed = true,
                                              .awaitSidebar = true,
                                              .size = std::get<1>(GetParam()).size}));
    }
};

} // namespace

TEST_P(ScreenCuts, NothingShowsCut)
{
    const AppDestination destination = std::get<0>(GetParam());
    app->router().select(destination);
    ASSERT_TRUE(waitUntil([&] { return app->router().selection() == destination; }));
    TestSupport::processEventsFor(600ms);
    const QStringList cuts = TestSupport::screenCuts(window());
    EXPECT_TRUE(cuts.isEmpty()) << cuts.join(QStringLiteral("\n")).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Destinations, ScreenCuts,
                         testing::Combine(testing::ValuesIn(allAppDestinations()),
                                          testing::ValuesIn(sizes)),
                         [](const auto &info) {
                             return rawValue(std::get<0>(info.param)).toStdString()
                                 + std::get<1>(info.param).name;
                         });

namespace {

class SettingsCuts
    : public TestSupport::ProgramTest
    , public testing::WithParamInterface<std::tuple<SettingsSection, Size>>
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startCloud());
        ASSERT_NO_FATAL_FAILURE(startProgram({.awaitWorkspace = true,
                                              .lookAroundDismissed = true,
                                              .awaitSidebar = true,
                                              .size = std::get<1>(GetParam()).size}));
    }
};

} // namespace

// Every section Settings lists, opened from its row as a person opens it.
TEST_P(SettingsCuts, NothingShowsCut)
{
    const SettingsSection section = std::get<0>(GetParam());
    QTest::keyClick(window(), Qt::Key_Comma, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return settings() && settings()->row(section); }));
    QTest::mouseClick(settings()->row(section), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] {
        return settings()->model().selection() == section && settings()->pane()
            && settings()->pane()->isVisible();
    }));
    TestSupport::processEventsFor(600ms);
    const QStringList cuts = TestSupport::screenCuts(window());
    EXPECT_TRUE(cuts.isEmpty()) << cuts.join(QStringLiteral("\n")).toStdString();
    // What a scrolling pane shows stands clear of its scroll bar: no card or control runs under
    // it or up against it.
    auto *scroll = settings()->pane()->findChild<QScrollArea *>("settings.paneScroll");
    if (scroll && scroll->verticalScrollBar()->isVisible()) {
        const int edge = scroll->viewport()->width() - 8;
        for (QWidget *part : scroll->widget()->findChildren<QWidget *>()) {
            if (!part->isVisible() || part->parentWidget() == scroll->widget())
                continue;
            const int right = part->mapTo(scroll->viewport(), QPoint(part->width(), 0)).x();
            EXPECT_LE(right, edge)
                << part->metaObject()->className() << " " << part->objectName().toStdString()
                << " reaches " << right << " in a view " << scroll->viewport()->width() << " wide";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sections, SettingsCuts,
                         testing::Combine(testing::ValuesIn(listedSections()),
                                          testing::ValuesIn(sizes)),
                         [](const auto &info) {
                             return rawValue(std::get<0>(info.param)).toStdString()
                                 + std::get<1>(info.param).name;
                         });

} // namespace screen_places_program_test

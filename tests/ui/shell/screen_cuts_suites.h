#pragma once

// The screen-cut checks of every destination and every Settings section, as suites a test
// program instantiates over the sizes (and, by its shared main, the scale) it shows them at.
#include "program_test.h"

#include "screen_cuts.h"
#include "settled_layout.h"
#include "task_runner.h"

#include "ui/kit/app_destination.h"
#include "ui/kit/dashboard_router.h"
#include "ui/settings/models/settings_sections.h"
#include "ui/settings/settings_view.h"
#include "ui/shell/dashboard_window.h"
#include "ui/shell/tallowin_app.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace screen_cuts_suites {

using namespace std::chrono_literals;
using TestSupport::waitUntil;

struct Size
{
    const char *name;
    QSize size;
};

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

TEST_P(ScreenCuts, NothingShowsCut)
{
    const AppDestination destination = std::get<0>(GetParam());
    app->router().select(destination);
    ASSERT_TRUE(waitUntil([&] { return app->router().selection() == destination; }));
    ASSERT_TRUE(TestSupport::waitForSettledLayout(window()));
    const QStringList cuts = TestSupport::screenCuts(window());
    EXPECT_TRUE(cuts.isEmpty()) << cuts.join(QStringLiteral("\n")).toStdString();
}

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
    ASSERT_TRUE(TestSupport::waitForSettledLayout(window()));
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

// A test's name: the destination's or section's raw value and the size's name.
template<typename Info> std::string nameOf(const Info &info)
{
    return rawValue(std::get<0>(info.param)).toStdString() + std::get<1>(info.param).name;
}

} // namespace screen_cuts_suites

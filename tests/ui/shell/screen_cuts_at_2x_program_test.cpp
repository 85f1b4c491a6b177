// Every destination and every Settings section at the window's default size on a screen drawn at
// twice the scale (the shared main of this program sets QT_SCALE_FACTOR=2), as on a HiDPI laptop:
// nothing shows cut there either.
#include "screen_cuts_suites.h"

#include <QApplication>

// The file's own namespace: test programs compile several files as one unit.
namespace screen_cuts_at_2x_program_test {

namespace {

using screen_cuts_suites::ScreenCuts;
using screen_cuts_suites::SettingsCuts;
using screen_cuts_suites::Size;

const Size sizes[] = {{"DefaultSizeAt2x", DashboardWindow::defaultSize}};

} // namespace

// The scale this program runs at: the checks below mean nothing at another.
TEST(ScreenScale, TheProgramDrawsAtTwiceTheScale)
{
    EXPECT_EQ(qApp->devicePixelRatio(), 2.0);
}

INSTANTIATE_TEST_SUITE_P(DestinationsAt2x, ScreenCuts,
                         testing::Combine(testing::ValuesIn(allAppDestinations()),
                                          testing::ValuesIn(sizes)),
                         [](const auto &info) { return screen_cuts_suites::nameOf(info); });

INSTANTIATE_TEST_SUITE_P(SectionsAt2x, SettingsCuts,
                         testing::Combine(testing::ValuesIn(listedSections()),
                                          testing::ValuesIn(sizes)),
                         [](const auto &info) { return screen_cuts_suites::nameOf(info); });

} // namespace screen_cuts_at_2x_program_test

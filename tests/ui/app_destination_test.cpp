/*
 * Pins down the app destinations: their order, raw values, titles and symbols, the smaller sidebar
 * list, and two keyboard shortcuts. A parameterised suite runs restoredSelection on pairs of
 * stored and fallback text, while plain tests compare lists and lookups with literal values. The
 * tests share no state, so they can run in any order.
 */
#include "ui/kit/app_destination.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace app_destination_test {

namespace {

struct RestoreCase
{
    // Becomes the suffix of the test's name, so gtest needs it unique in the table and free of
    // spaces and punctuation.
    const char *name;
    QString stored;
    QString fallback;
    std::optional<AppDestination> expected;
};

class RestoredSelectionTest : public testing::TestWithParam<RestoreCase>
{
};

TEST_P(RestoredSelectionTest, takesTheFirstSidebarDestination)
{
    EXPECT_EQ(restoredSelection(GetParam().stored, GetParam().fallback), GetParam().expected);
}

// A stored text that names no sidebar destination gives way to the fallback: "Journal" fails on
// its capital letter, so "team" is tried and gives Team. With an empty fallback the result is no
// selection.
INSTANTIATE_TEST_SUITE_P(
    Table, RestoredSelectionTest,
    testing::Values(
        RestoreCase {"filesRestores", "files", "", AppDestination::Files},
        RestoreCase {"settingsIsNotInSidebar", "settings", "", std::nullopt},
        RestoreCase {"searchFallsBackToUsage", "search", "usage", AppDestination::Usage},
        RestoreCase {"bothEmpty", "", "", std::nullopt},
        RestoreCase {"titleIsNotARawValue", "Rooms", "", std::nullopt},
        RestoreCase {"trailingSpaceDoesNotMatch", "work ", "", std::nullopt},
        RestoreCase {"capitalisedDoesNotMatch", "Journal", "team", AppDestination::Team},
        RestoreCase {"publishedRestores", "published", "journal", AppDestination::Published}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(AppDestination, casesKeepDeclarationOrderAndTable)
{
    const auto &all = allAppDestinations();
    ASSERT_EQ(all.size(), 16);
    EXPECT_EQ(all.mid(0, 4),
              (QList<AppDestination> {AppDestination::Journal, AppDestination::Team,
                                      AppDestination::Search, AppDestination::Activity}));
    const auto marrow = appDestinationFromRawValue(QStringLiteral("marrowql"));
    // Stops here on an unknown raw value, since the next lines dereference the optional.
    ASSERT_TRUE(marrow);
    EXPECT_EQ(title(*marrow), QStringLiteral("MarrowQL"));
    EXPECT_EQ(symbolName(*marrow), QStringLiteral("terminal"));
    EXPECT_EQ(title(AppDestination::Discussion), QStringLiteral("Room"));
    EXPECT_EQ(title(AppDestination::Work), QStringLiteral("Rooms"));
    // The round trip also shows that raw values are distinct: had two destinations shared one, the
    // lookup would fail for one of them.
    for (AppDestination d : all)
        EXPECT_EQ(appDestinationFromRawValue(rawValue(d)), d);
}

TEST(AppDestination, sidebarSetIsSixInOrder)
{
    EXPECT_EQ(sidebarDestinations(),
              (QList<AppDestination> {AppDestination::Journal, AppDestination::Team,
                                      AppDestination::Work, AppDestination::Files,
                                      AppDestination::Published, AppDestination::Usage}));
}

TEST(Shortcuts, commandBecomesControl)
{
    EXPECT_EQ(Shortcuts::searchShortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+Space")));
    EXPECT_EQ(Shortcuts::reportProblemShortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+B")));
}

} // namespace

} // namespace app_destination_test

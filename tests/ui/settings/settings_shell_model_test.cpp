// The settings screen's rules without a window: the sections and their raw values, the grouping
// with and without developer tools, the search over titles, subtitles and keywords, the restore
// of the remembered section and the hand-off of a requested one.
#include "foundation/user_defaults.h"
#include "test_environment.h"
#include "ui/settings/models/settings_shell_model.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace settings_shell_model_test {

namespace {

using Section = SettingsSection;
using Group = SettingsGroupID;

// Flattens the groups into lines such as "Workspace: Connections, Data", so one comparison covers
// which groups are there, their order and the sections in each, and a failure prints titles that
// can be read. No groups give an empty list, which is what a search without a match is expected to
// leave.
QStringList titlesOf(const QList<SettingsGroupSections> &groups)
{
    QStringList shown;
    for (const SettingsGroupSections &entry : groups) {
        QStringList sections;
        for (const SettingsSection section : entry.sections)
            sections << title(section);
        shown << title(entry.group) + ": " + sections.join(", ");
    }
    return shown;
}

} // namespace

TEST(SettingsSections, RawValuesRoundTripAndOnlyExactNamesParse)
{
    // Counts on the enumerators running from 0 without gaps and on Workspace being the last; a
    // section added after it would not be reached.
    for (int i = 0; i <= int(Section::Workspace); ++i) {
        const auto section = Section(i);
        EXPECT_EQ(settingsSectionFromRawValue(rawValue(section)), section);
    }
    // These raw values differ from the titles and are what the store keeps. Changing one would
    // make a remembered section unknown, and an unknown one opens General.
    EXPECT_EQ(rawValue(Section::General), "preferences");
    EXPECT_EQ(rawValue(Section::Data), "storage");
    EXPECT_EQ(settingsSectionFromRawValue("Storage"), std::nullopt);
    EXPECT_EQ(settingsSectionFromRawValue("general"), std::nullopt);
    EXPECT_EQ(settingsSectionFromRawValue(""), std::nullopt);
    EXPECT_EQ(settingsGroupFromRawValue("advanced"), Group::Advanced);
    EXPECT_EQ(settingsGroupFromRawValue("Advanced"), std::nullopt);
}

TEST(SettingsSections, UnlistedSectionsStandForDataOrReset)
{
    EXPECT_EQ(shownSection(Section::Sync), Section::Data);
    EXPECT_EQ(shownSection(Section::Permissions), Section::Data);
    EXPECT_EQ(shownSection(Section::Access), Section::Data);
    EXPECT_EQ(shownSection(Section::Rooms), Section::Reset);
    EXPECT_EQ(shownSection(Section::Workspace), Section::Reset);
    EXPECT_EQ(shownSection(Section::Runtime), Section::Runtime);
    // Rooms brings no keywords of its own; a search for "room" finds Reset instead, as the search
    // cases show.
    EXPECT_TRUE(keywords(Section::Rooms).isEmpty());
    // Twelve counts Developer. Without the developer tools the groups in the next test hold
    // eleven: two, five, two and two.
    EXPECT_EQ(listedSections().size(), 12);
}

TEST(SettingsSections, GroupingHidesDeveloperUnlessToolsAreOn)
{
    EXPECT_EQ(titlesOf(groupedSections(false)),
              QStringList({"Dizuri: General, Account",
                           "Agents: Agents, Models, Runtime, Working style, Steps",
                           "Workspace: Connections, Data", "Advanced: Archive, Reset"}));
    EXPECT_EQ(titlesOf(groupedSections(true)).first(), "Dizuri: General, Account, Developer");
}

struct SearchCase
{
    const char *name;
    const char *query;
    // The lines expected from titlesOf(); a group with no matching section is missing from them
    // altogether.
    QStringList shown;
};

class SettingsSearch : public testing::TestWithParam<SearchCase>
{
};

TEST_P(SettingsSearch, KeepsSectionsWhoseTitleSubtitleOrKeywordContainsTheQuery)
{
    EXPECT_EQ(titlesOf(searchedGroups(groupedSections(false), GetParam().query)), GetParam().shown);
}

// The rows cover how a query is read: "cach" finds Data, so part of a keyword is enough; capitals
// do not matter; blanks and line breaks at the ends are dropped; and a query of blanks alone keeps
// the groups as they were.
INSTANTIATE_TEST_SUITE_P(
    Queries, SettingsSearch,
    testing::Values(SearchCase {"PartOfAKeyword", "cach", {"Workspace: Data"}},
                    SearchCase {"Work",
                                "work",
                                {"Agents: Agents, Runtime, Working style, Steps",
                                 "Workspace: Connections, Data"}},
                    SearchCase {"TitleInCapitals", "MODEL", {"Agents: Models"}},
                    SearchCase {"KeywordPhrase", "room", {"Advanced: Reset"}},
                    SearchCase {"ThisComputer",
                                "computer",
                                {"Dizuri: General, Account", "Agents: Runtime", "Workspace: Data"}},
                    SearchCase {"TrimmedBlanks", "  cache\n", {"Workspace: Data"}},
                    SearchCase {"OnlyBlanks",
                                "   ",
                                {"Dizuri: General, Account",
                                 "Agents: Agents, Models, Runtime, Working style, Steps",
                                 "Workspace: Connections, Data", "Advanced: Archive, Reset"}},
                    SearchCase {"OnlyInsideAPane", "keyring", {}},
                    SearchCase {"NoMatch", "zebra", {}}),
    [](const testing::TestParamInfo<SearchCase> &info) { return std::string(info.param.name); });

class SettingsShell : public testing::Test
{
protected:
    QTemporaryDir dir;
    // Declared after dir because its path comes from there. Members are made in this order and
    // destroyed in reverse, so the folder outlives the store. A test starts with an empty store of
    // its own.
    UserDefaults defaults {dir.filePath("defaults.conf")};

    QString stored() const { return defaults.stringValue(SettingsShellModel::lastSectionKey); }
};

TEST_F(SettingsShell, FirstLaunchSelectsGeneralAndConsumesNothing)
{
    SettingsShellModel model(defaults, false);
    // The result tells whether a requested section was used up; with no request it is false.
    EXPECT_FALSE(model.restore(std::nullopt));
    EXPECT_EQ(model.selection(), Section::General);
}

struct RestoreCase
{
    const char *name;
    const char *stored;
    bool developerTools;
    Section selected;
    const char *storedAfter;
};

class SettingsRestore
    : public SettingsShell
    , public testing::WithParamInterface<RestoreCase>
{
};

TEST_P(SettingsRestore, MapsTheRememberedSectionToOneThatShows)
{
    defaults.setValue(SettingsShellModel::lastSectionKey, QString(GetParam().stored));
    SettingsShellModel model(defaults, GetParam().developerTools);
    model.restore(std::nullopt);
    EXPECT_EQ(model.selection(), GetParam().selected);
    EXPECT_EQ(stored(), GetParam().storedAfter);
}

// An unlisted section is replaced in the store by the one that stands for it: "sync" selects Data
// and becomes "storage". Developer without the tools and an unknown value select General but leave
// the store as it was, so "developer" can still open Developer once the tools are on.
INSTANTIATE_TEST_SUITE_P(
    Stored, SettingsRestore,
    testing::Values(
        RestoreCase {"Storage", "storage", false, Section::Data, "storage"},
        RestoreCase {"SyncStandsForData", "sync", false, Section::Data, "storage"},
        RestoreCase {"RoomsStandsForReset", "rooms", false, Section::Reset, "reset"},
        RestoreCase {"HiddenDeveloper", "developer", false, Section::General, "developer"},
        RestoreCase {"ShownDeveloper", "developer", true, Section::Developer, "developer"},
        RestoreCase {"Unknown", "nonsense", false, Section::General, "nonsense"}),
    [](const testing::TestParamInfo<RestoreCase> &info) { return std::string(info.param.name); });

TEST_F(SettingsShell, PendingRoomsOpensResetAndClearsTheSearch)
{
    SettingsShellModel model(defaults, false);
    model.restore(std::nullopt);
    model.setQuery("cache");
    // The search for "cache" would leave Data alone in the sidebar, so a request that is followed
    // also clears the search.
    EXPECT_TRUE(model.consumePending(QString("rooms")));
    EXPECT_EQ(model.selection(), Section::Reset);
    EXPECT_EQ(model.query(), "");
    EXPECT_EQ(stored(), "reset");
}

TEST_F(SettingsShell, PendingDeveloperWithToolsOffIsDroppedLeavingSelectionAndSearch)
{
    SettingsShellModel model(defaults, false);
    model.restore(std::nullopt);
    model.setSelection(Section::Runtime);
    model.setQuery("run");
    // True means that the request is used up, not that it was followed. Developer cannot be shown
    // with the tools off, so the selection and the search stay as they were.
    EXPECT_TRUE(model.consumePending(QString("developer")));
    EXPECT_EQ(model.selection(), Section::Runtime);
    EXPECT_EQ(model.query(), "run");
    EXPECT_TRUE(model.consumePending(QString("not-a-section")));
    EXPECT_EQ(model.selection(), Section::Runtime);
}

TEST_F(SettingsShell, RestoreThenConsumesThePendingSection)
{
    defaults.setValue(SettingsShellModel::lastSectionKey, QString("runtime"));
    SettingsShellModel model(defaults, false);
    EXPECT_TRUE(model.restore(QString("agents")));
    EXPECT_EQ(model.selection(), Section::Agents);
    EXPECT_EQ(stored(), "agents");
}

TEST_F(SettingsShell, DeveloperToolsOffWhileDeveloperIsSelectedMovesToGeneral)
{
    SettingsShellModel model(defaults, true);
    model.restore(std::nullopt);
    model.setSelection(Section::Developer);
    // Set up after the selection is made, so the count of one belongs to the switch alone.
    QSignalSpy groups(&model, &SettingsShellModel::groupsChanged);
    model.setDeveloperToolsEnabled(false);
    EXPECT_EQ(groups.count(), 1);
    EXPECT_EQ(model.selection(), Section::General);
    // Unlike at restore, this move to General is written to the store, and turning the tools on
    // again does not bring Developer back.
    EXPECT_EQ(stored(), "preferences");
    model.setDeveloperToolsEnabled(true);
    EXPECT_EQ(model.selection(), Section::General);
}

TEST_F(SettingsShell, ClearingANoMatchSearchRestoresEveryGroupAndKeepsTheSelection)
{
    SettingsShellModel model(defaults, false);
    model.restore(std::nullopt);
    model.setSelection(Section::Data);
    model.setQuery("zebra");
    EXPECT_TRUE(model.visibleGroups().isEmpty());
    EXPECT_EQ(model.selection(), Section::Data);
    model.setQuery("");
    // The search narrows visibleGroups() and leaves groups() and the selection alone, so Data
    // stays selected even while no row matches.
    EXPECT_EQ(model.visibleGroups(), model.groups());
    EXPECT_EQ(model.selection(), Section::Data);
}

} // namespace settings_shell_model_test

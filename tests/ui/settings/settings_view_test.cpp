// The settings screen drawn: the sidebar's rows under their headings, a click that selects and
// remembers a section, the search with no match and its Clear, the pane width (Agents only is
// unbounded), a section asked for while Settings shows, and Developer leaving with its switch.
#include "foundation/settings/app_preferences.h"
#include "foundation/user_defaults.h"
#include "task_runner.h"
#include "ui/kit/controls.h"
#include "ui/kit/dashboard_router.h"
#include "ui/kit/kit_text.h"
#include "ui/settings/settings_panes.h"
#include "ui/settings/settings_view.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace settings_view_test {

namespace {

// Each pane a plain one; records what was built.
class RecordingPanes final : public SettingsPaneBuilding
{
public:
    // Points at the fixture's list, not owned here. The view takes the builder as a unique_ptr, so
    // a test reads what was built through the fixture. The list must outlive the view.
    QList<SettingsSection> *built;
    explicit RecordingPanes(QList<SettingsSection> *record)
        : built(record)
    { }
    // Appends on each call, so `built` keeps the order of building and its last entry is the pane
    // most recently asked for.
    QWidget *buildPane(SettingsSection section, QWidget *parent) override
    {
        built->append(section);
        return makeTextPane(section, std::nullopt, "pane of " + title(section), parent);
    }
};

} // namespace

class SettingsScreen : public testing::Test
{
protected:
    QTemporaryDir dir;
    // The order of these members matters: the file path needs `dir`, and `preferences` is built on
    // `defaults`. Destruction runs the other way, so the directory goes last.
    UserDefaults defaults {dir.filePath("defaults.conf")};
    AppPreferences preferences {defaults};
    DashboardRouter router;
    QList<SettingsSection> built;

    std::unique_ptr<SettingsView> makeView()
    {
        auto view = std::make_unique<SettingsView>(defaults, preferences, router,
                                                   std::make_unique<RecordingPanes>(&built));
        // Wide enough that, beside the sidebar, an unbounded pane can grow past paneMaxWidth; the
        // Agents check in the first test depends on it.
        view->resize(1200, 800);
        view->show();
        return view;
    }
};

TEST_F(SettingsScreen, ClickingARowShowsItsPaneAndRemembersIt)
{
    auto view = makeView();
    // With nothing remembered the view opens at General, and only that pane has been built: the
    // others wait until they are selected.
    EXPECT_EQ(built, QList({SettingsSection::General}));
    EXPECT_FALSE(view->row(SettingsSection::Developer)->isVisible());
    QTest::mouseClick(view->row(SettingsSection::Data), Qt::LeftButton);
    EXPECT_EQ(built.last(), SettingsSection::Data);
    EXPECT_TRUE(view->row(SettingsSection::Data)->isChecked());
    // The stored value is a key of its own, not the enum's name: Data is kept as "storage", and
    // General, in the last test, as "preferences".
    EXPECT_EQ(defaults.stringValue(SettingsShellModel::lastSectionKey), "storage");
    EXPECT_EQ(view->sidebarWidth, view->findChild<QWidget *>("settings.sidebar")->width());
    EXPECT_LE(view->detail()->width(), SettingsView::paneMaxWidth);

    QTest::mouseClick(view->row(SettingsSection::Agents), Qt::LeftButton);
    // Waited for rather than read at once, since the new width may only arrive when the event loop
    // has run the layout.
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] { return view->detail()->width() > SettingsView::paneMaxWidth; }));
}

TEST_F(SettingsScreen, ASearchWithNoMatchOffersClearWhichBringsEveryRowBack)
{
    auto view = makeView();
    QTest::mouseClick(view->row(SettingsSection::Runtime), Qt::LeftButton);
    QTest::keyClicks(view->search()->field(), "zebra");
    EXPECT_TRUE(view->noMatch()->isVisible());
    // findChild without a name takes the first TWText found, so the message has to come before any
    // other text in that widget.
    EXPECT_EQ(view->noMatch()->findChild<TWText *>()->text(), "No settings match “zebra”");
    // The selected pane stays while the search hides its row.
    EXPECT_EQ(built.last(), SettingsSection::Runtime);
    QTest::mouseClick(view->findChild<QPushButton *>("settings.searchClear"), Qt::LeftButton);
    EXPECT_FALSE(view->noMatch()->isVisible());
    EXPECT_EQ(view->search()->query(), "");
    EXPECT_TRUE(view->row(SettingsSection::Reset)->isVisible());
    EXPECT_TRUE(view->row(SettingsSection::Runtime)->isChecked());

    // Part of a word is enough to match: "cach" keeps Data and hides General.
    QTest::keyClicks(view->search()->field(), "cach");
    EXPECT_TRUE(view->row(SettingsSection::Data)->isVisible());
    EXPECT_FALSE(view->row(SettingsSection::General)->isVisible());
    EXPECT_FALSE(view->findChild<QWidget *>("settings.group.dizuri")->isVisible());
}

TEST_F(SettingsScreen, ASectionAskedForWhileSettingsShowsOpensAndClearsTheRequest)
{
    auto view = makeView();
    QTest::keyClicks(view->search()->field(), "cache");
    router.openSettings(QString("rooms"));
    EXPECT_EQ(built.last(), SettingsSection::Reset);
    // Opening a section by request drops the query, so a search left over cannot keep hiding rows.
    EXPECT_EQ(view->search()->query(), "");
    EXPECT_EQ(router.pendingSettingsSection, std::nullopt);

    router.openSettings(QString("developer"));
    // Developer tools are off here, so the request opens nothing and Reset stays the last pane
    // built. The request is still used up.
    EXPECT_EQ(built.last(), SettingsSection::Reset);
    EXPECT_EQ(router.pendingSettingsSection, std::nullopt);
}

TEST_F(SettingsScreen, OpensAtTheRequestedSectionAndDropsDeveloperWithItsSwitch)
{
    preferences.setDeveloperToolsEnabled(true);
    // Set directly because no view exists yet; the view picks it up as it opens. The switch must
    // already be on, or Developer could not be chosen.
    router.pendingSettingsSection = "developer";
    auto view = makeView();
    EXPECT_EQ(built.last(), SettingsSection::Developer);
    EXPECT_EQ(router.pendingSettingsSection, std::nullopt);
    EXPECT_TRUE(view->row(SettingsSection::Developer)->isVisible());
    preferences.setDeveloperToolsEnabled(false);
    // Switching the tools off while Developer is selected falls back to General, which also
    // replaces the remembered section.
    EXPECT_EQ(built.last(), SettingsSection::General);
    EXPECT_FALSE(view->row(SettingsSection::Developer)->isVisible());
    EXPECT_EQ(defaults.stringValue(SettingsShellModel::lastSectionKey), "preferences");
}

} // namespace settings_view_test

// The hosted-projects list, its settings section, the Published page and the hosting settings
// group, over the real store against the stand-in and a real autostart folder; clicks are real
// mouse events on the real buttons.
#include "foundation/settings/app_preferences.h"
#include "foundation/user_defaults.h"
#include "hosting/hosted_projects_store.h"
#include "hosting/login_item_service.h"
#include "ui/hosting/hosted_projects_list.h"
#include "ui/hosting/hosted_projects_section.h"
#include "ui/hosting/hosting_settings_group.h"
#include "ui/hosting/project_details_sheet.h"
#include "ui/hosting/published_destination.h"
#include "ui/kit/dialog_center.h"
#include "ui/kit/dialog_host.h"
#include "ui/kit/help_link.h"
#include "ui/kit/kit_text.h"
#include "ui/settings/settings_primitives.h"

#include "hosted_projects.h"
#include "sheet_roads.h"
#include "stand_in_client.h"
#include "task_runner.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace hosted_projects_views_test {

using namespace std::chrono_literals;
using TestSupport::waitUntil;

namespace {

class HostedProjectsViews : public ::testing::Test
{
protected:
    // A fatal failure here makes the test framework skip the test body, so hosted() does not
    // dereference a null cloud.
    void SetUp() override { ASSERT_TRUE(standIn.cloud); }

    // This is the server's own state and not the store's copy: a change made through it reaches
    // the widgets once the store or the sheet reads the server again.
    LocalCloud::HostedProjects &hosted()
    {
        return standIn.cloud->state().area<LocalCloud::HostedProjects>();
    }
    // A project of the signed-in user as the server holds it.
    void seed(const QString &id, const QString &name, const QString &state,
              std::optional<QString> activeDeployment, int unsettledReads = 0)
    {
        LocalCloud::HostedProject project;
        project.id = id;
        project.ownerUserId = LocalCloud::LocalCloudServer::developmentUser.id;
        project.name = name;
        project.label = id.toLower().replace(u'_', u'-');
        project.state = state;
        project.activeDeploymentId = std::move(activeDeployment);
        project.unsettledReads = unsettledReads;
        project.createdAt = QStringLiteral("2026-03-01T12:00:00Z");
        hosted().projects.append(project);
    }
    // The callbacks capture the fixture, so a widget given these services must not be used after
    // the fixture is gone. The last one puts a dialog host on the window it is handed and takes a
    // fresh id for each, starting at 1.
    HostedProjectsListServices services()
    {
        return {
            {[this](const QUrl &url) { opened.append(url); },
             [this](const QString &text) { copied = text; }},
            dialogs,
            [this](QWidget *window) { new TWDialogHost(dialogs, window, nextWindowId++, help); }};
    }
    // Replies arrive through the event loop, so tests wait here after binding. A false result
    // means the store did not become available in time, which callers turn into a failure.
    bool settled()
    {
        return waitUntil([&] { return store.available(); });
    }
    // The list of two active projects, "hp_a" and "hp_b", shown in `window`.
    HostedProjectsList *twoProjectsIn(QWidget &window)
    {
        // Both projects are seeded before the store is bound, so its first read already holds them
        // and the list needs no further refresh. The list is a child of `window` and is deleted
        // with it.
        seed("hp_a", "Launch page", "active", "dep_a");
        seed("hp_b", "Pricing", "active", "dep_b");
        store.bind(standIn.client.get());
        // EXPECT is used because ASSERT returns without a value and would not compile in a
        // function that returns a pointer.
        EXPECT_TRUE(settled());
        auto *list = new HostedProjectsList(store, services(), &window);
        window.resize(700, 300);
        window.show();
        return list;
    }

    TestSupport::StandInClient standIn;
    HostedProjectsStore store {standIn.clock};
    NoHelpLinks help;
    TWDialogCenter dialogs;
    qint64 nextWindowId = 1;
    QList<QUrl> opened;
    QString copied;
};

TEST_F(HostedProjectsViews, TheSectionShowsWhileHostingIsOfferedAndGoesOnNotFound)
{
    // Building the section does not bind the store. The group stays hidden until show() binds it
    // and the first answer arrives.
    HostedProjectsSection section(standIn.client.get(), store, services(), help);
    EXPECT_TRUE(section.group()->isHidden()) << "nothing before the store is bound";
    section.show();
    ASSERT_TRUE(settled()) << "showing binds the store to the section's client";
    EXPECT_FALSE(section.group()->isHidden());
    EXPECT_EQ(section.group()->footnoteLabel()->text(),
              "0 of 10 used. Each project can be up to 50 MB. Only built files are published — "
              "never your source.");
    EXPECT_TRUE(section.hint()->text().startsWith("Nothing published yet."));
    EXPECT_TRUE(section.list()->rows().isEmpty());

    seed("hp_a", "Launch page", "active", "dep_a");
    // Seeding changes the server alone, so the row, the hint and the count in the footnote follow
    // from this refresh.
    store.refresh();
    ASSERT_TRUE(waitUntil([&] { return section.list()->rows().size() == 1; }));
    EXPECT_TRUE(section.hint()->text().startsWith("To publish something new,"));
    EXPECT_TRUE(section.group()->footnoteLabel()->text().startsWith("1 of 10 used."));

    // "hp_a" is still in the server's state here. The rows must go because hosting is no longer
    // offered, not because the project was removed.
    hosted().offered = false;
    store.refresh();
    ASSERT_TRUE(waitUntil([&] { return !store.available(); }));
    EXPECT_TRUE(section.group()->isHidden());
    EXPECT_TRUE(section.list()->rows().isEmpty());
}

TEST_F(HostedProjectsViews, RowsOfferTheLinkOnlyWhileTheProjectIsLive)
{
    // The markup in this name is deliberate: it is used below to check that the label does not
    // interpret it.
    seed("hp_live", "<b>Live</b> site", "active", "dep_1");
    seed("hp_off", "Taken down", "unpublished", std::nullopt);
    // The server has not settled whether this one is live: its link is still offered.
    seed("hp_new", "Just published", "active", std::nullopt, 10);
    store.bind(standIn.client.get());
    ASSERT_TRUE(settled());
    // The list is built after the store has loaded, and the rows are checked without waiting. It
    // must therefore fill itself from the store when it is made, not just when the store changes.
    HostedProjectsList list(store, services());
    list.show();
    ASSERT_EQ(list.rows().size(), 3);
    EXPECT_EQ(list.rows().first()->objectName(), "hosting.row.hp_live") << "the store's order";

    struct Expected
    {
        const char *id;
        bool links;
    };
    // "hp_off" and "hp_new" both lack an active deployment, yet the second one offers its link
    // because its state is active. Details stays available in all three cases. Visibility is asked
    // relative to the list, so the result does not depend on the window being on screen.
    for (const Expected &row :
         {Expected {"hp_live", true}, Expected {"hp_off", false}, Expected {"hp_new", true}}) {
        HostedProjectRow *shown = list.row(row.id);
        ASSERT_TRUE(shown) << row.id;
        EXPECT_EQ(shown->openButton()->isVisibleTo(&list), row.links) << row.id;
        EXPECT_EQ(shown->copyButton()->isVisibleTo(&list), row.links) << row.id;
        EXPECT_TRUE(shown->detailsButton()->isVisibleTo(&list)) << row.id;
        EXPECT_EQ(shown->detailsButton()->text(), "Details…");
    }

    // A server's text shows as it is written.
    const auto names = list.row("hp_live")->findChildren<QLabel *>();
    // Comparing the text is not enough: a QLabel left on automatic format returns the same string
    // from text() while drawing it in bold. The format has to be checked as well.
    ASSERT_TRUE(std::any_of(names.cbegin(), names.cend(), [](const QLabel *label) {
        return label->text() == "<b>Live</b> site" && label->textFormat() == Qt::PlainText;
    }));

    auto *open = list.findChild<QPushButton *>("hosting.open.hp_live");
    ASSERT_TRUE(open);
    QTest::mouseClick(open, Qt::LeftButton);
    EXPECT_EQ(opened, QList {QUrl("https://hp-live.tallowin-sites.test")});
    QTest::mouseClick(list.findChild<QPushButton *>("hosting.copy.hp_new"), Qt::LeftButton);
    EXPECT_EQ(copied, "https://hp-new.tallowin-sites.test");

    // A project that goes away on the server leaves the list; the others keep their rows.
    HostedProjectRow *kept = list.row("hp_live");
    // The row's address was taken before this removal. Comparing it afterwards shows that the
    // surviving row is the same widget and was not rebuilt by the refresh.
    hosted().projects.removeIf(
        [](const LocalCloud::HostedProject &p) { return p.id == QLatin1String("hp_off"); });
    store.refresh();
    ASSERT_TRUE(waitUntil([&] { return list.rows().size() == 2; }));
    EXPECT_EQ(list.row("hp_live"), kept);
    EXPECT_FALSE(list.row("hp_off"));
}

TEST_F(HostedProjectsViews, DetailsOpensTheSheetWhoseDoneAppliesAndRefreshes)
{
    QWidget window;
    HostedProjectsList *list = twoProjectsIn(window);
    ASSERT_EQ(list->rows().size(), 2);

    // Deleted on the server since the list was read; another project appeared.
    hosted().projects.first().state = QStringLiteral("deleted");
    // The list still shows what the store read earlier, so it knows neither the deletion of "hp_a"
    // nor this new project when Details is clicked.
    seed("hp_c", "Docs", "active", "dep_c");
    QTest::mouseClick(list->findChild<QPushButton *>("hosting.manage.hp_a"), Qt::LeftButton);
    // The sheet exists as soon as the click returns, so it is fetched without waiting. What it
    // learns from the server comes later and is waited for.
    auto *sheet = qobject_cast<ProjectDetailsSheet *>(list->detailsSheet());
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(list->managing());
    EXPECT_EQ(list->managing()->id, "hp_a");
    ASSERT_TRUE(waitUntil([&] { return sheet->project().state == HostedProjectState::Deleted; }))
        << "the sheet reads the project afresh";

    auto *done = sheet->findChild<QPushButton *>("hosting.detailsDone");
    ASSERT_TRUE(done);
    QTest::mouseClick(done, Qt::LeftButton);
    // There is no wait between the click and these checks: Done must hand the sheet's fresh
    // project to the list at once. "hp_c" needs a server read, so it is waited for separately.
    EXPECT_FALSE(list->row("hp_a")) << "the deleted project leaves at once";
    EXPECT_FALSE(list->managing());
    EXPECT_FALSE(list->detailsSheet());
    ASSERT_TRUE(waitUntil([&] { return list->row("hp_c") != nullptr; })) << "and the store reloads";
    EXPECT_TRUE(list->row("hp_b"));
}

// Combines the shared fixture with a parameter, so that one test body runs once for each way of
// leaving the sheet.
class DetailsRoads
    : public HostedProjectsViews
    , public testing::WithParamInterface<TestSupport::SheetRoad>
{
};

TEST_P(DetailsRoads, EveryRoadOutOfDetailsLeavesTheScreenAndFreesTheWindow)
{
    QWidget window;
    HostedProjectsList *list = twoProjectsIn(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QTest::mouseClick(list->findChild<QPushButton *>("hosting.manage.hp_a"), Qt::LeftButton);
    // The sheet is deleted during this test. A QPointer turns null when that happens, which lets
    // the later waits test it where a raw pointer would dangle.
    QPointer<ProjectDetailsSheet> sheet = qobject_cast<ProjectDetailsSheet *>(list->detailsSheet());
    ASSERT_TRUE(sheet);
    // Waiting until the sheet is no longer busy lets its first read finish, so that leaving does
    // not race with it.
    ASSERT_TRUE(waitUntil([&] { return sheet->isVisible() && !sheet->busy(); }));
    sheet->activateWindow();
    TestSupport::leaveSheetBy(GetParam(), sheet,
                              sheet->findChild<QPushButton *>("hosting.detailsDone"));
    // Leaving is checked in two stages: first the sheet is off the screen, then the object is
    // destroyed. A sheet already deleted counts as off the screen too.
    ASSERT_TRUE(waitUntil([&] { return !sheet || !sheet->isVisible(); }))
        << "the sheet is still on screen";
    EXPECT_FALSE(list->detailsSheet());
    EXPECT_FALSE(list->managing());
    EXPECT_FALSE(QApplication::activeModalWidget()) << "nothing modal holds the window";
    ASSERT_TRUE(waitUntil([&] { return !sheet; })) << "and it is gone";

    // The window takes clicks again: another project's details open.
    QTest::mouseClick(list->findChild<QPushButton *>("hosting.manage.hp_b"), Qt::LeftButton);
    // A leftover modal sheet would block this click, so the second project's details prove that
    // the window was released.
    ASSERT_TRUE(list->managing());
    EXPECT_EQ(list->managing()->id, "hp_b");
}

// The name function gives each way out its own test name, so a failure shows which one broke.
INSTANTIATE_TEST_SUITE_P(Roads, DetailsRoads,
                         testing::Values(TestSupport::SheetRoad::OwnWayOut,
                                         TestSupport::SheetRoad::Escape,
                                         TestSupport::SheetRoad::WindowClose),
                         [](const auto &info) {
                             return std::string(TestSupport::sheetRoadName(info.param));
                         });

TEST_F(HostedProjectsViews, ThePublishedPageFollowsTheStore)
{
    PublishedDestination page(standIn.client.get(), store, services(), help);
    page.resize(900, 700);
    page.show();
    ASSERT_TRUE(settled());
    EXPECT_FALSE(page.listArea()->isVisibleTo(&page)) << "no list while nothing is published";
    EXPECT_TRUE(page.hint()->text().startsWith("Nothing published yet."));
    ASSERT_TRUE(page.usageLine()->isVisibleTo(&page));
    EXPECT_TRUE(page.usageLine()->text().startsWith("0 of 10 used."));

    // The second project is suspended and still counts towards the limit, which is why the usage
    // line is expected to say 2 of 10.
    seed("hp_a", "Launch page", "active", "dep_a");
    seed("hp_b", "Pricing", "suspended", "dep_b");
    // No refresh is called here. Hiding and showing is what makes the page read the server again,
    // as when a person comes back to it.
    page.hide();
    page.show();
    ASSERT_TRUE(waitUntil([&] { return page.list()->rows().size() == 2; }))
        << "showing the page again refreshes";
    EXPECT_TRUE(page.listArea()->isVisibleTo(&page));
    EXPECT_TRUE(page.hint()->text().startsWith("To publish something new,"));
    EXPECT_TRUE(page.usageLine()->text().startsWith("2 of 10 used."));

    // Without a client the store is emptied: only the first-publish text is left.
    PublishedDestination unbound(nullptr, store, services(), help);
    // Both pages share one store. Showing the page without a client empties that store, and the
    // first page has to follow at once, without a wait.
    unbound.show();
    EXPECT_FALSE(store.available());
    EXPECT_FALSE(page.listArea()->isVisibleTo(&page));
    EXPECT_FALSE(page.usageLine()->isVisibleTo(&page));
    EXPECT_TRUE(page.hint()->text().startsWith("Nothing published yet."));
}

// The group over preferences in a temporary file and an autostart folder in a temporary
// config home.
class HostingGroup : public ::testing::Test
{
protected:
    // The login item points at a program, so an executable script stands in for it. Later tests
    // depend on this file existing at program().
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        QFile script(program());
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString program() const { return home.filePath(QStringLiteral("tallowin")); }
    QString folder() const { return home.filePath(QStringLiteral("config/autostart")); }
    QString entry() const { return loginItem.entryPath(); }
    QString statusText() const { return group->statusText()->text(); }
    // Kept out of SetUp so that a test can first arrange the preference, the entry or a blocked
    // folder, which the group then meets when it shows.
    void make()
    {
        group = std::make_unique<HostingSettingsGroup>(
            preferences, loginItem, help, [this](const QUrl &url) { opened.append(url); });
        group->resize(700, 400);
        group->show();
    }

    // The defaults file, the autostart folder and the program path all derive from this directory,
    // so it is built first and removed last. The group refers to the other members and is declared
    // last, so it goes before them.
    QTemporaryDir home;
    UserDefaults defaults {home.filePath(QStringLiteral("defaults.ini"))};
    AppPreferences preferences {defaults};
    QStringList diag;
    // Diagnostic lines are collected, so tests can tell a quiet success from a reported failure.
    LoginItemService loginItem {{folder(), QStringLiteral("com.tallowin.desktop"), program()},
                                [this](const QString &line) { diag.append(line); }};
    NoHelpLinks help;
    QList<QUrl> opened;
    std::unique_ptr<HostingSettingsGroup> group;
};

TEST_F(HostingGroup, TheSwitchStoresThePreferenceAndWritesTheEntry)
{
    make();
    EXPECT_EQ(statusText(), "Off");
    EXPECT_EQ(group->loginRow()->descriptionLabel()->text(),
              "Dizuri starts only when you open it.");
    EXPECT_FALSE(group->openButton()->isVisibleTo(group.get()));

    // The preference, the entry file and the texts are all checked straight after the click, so
    // the switch has to do its work synchronously.
    QTest::mouseClick(group->hostingSwitch(), Qt::LeftButton);
    EXPECT_TRUE(preferences.hostingMode());
    EXPECT_TRUE(QFile::exists(entry()));
    EXPECT_EQ(statusText(), "On");
    EXPECT_EQ(group->loginRow()->descriptionLabel()->text(),
              "Dizuri starts when you log in to this computer.");

    QTest::mouseClick(group->hostingSwitch(), Qt::LeftButton);
    EXPECT_FALSE(preferences.hostingMode());
    EXPECT_FALSE(QFile::exists(entry()));
    EXPECT_EQ(statusText(), "Off");
    EXPECT_TRUE(diag.isEmpty());
}

TEST_F(HostingGroup, AFailedWriteLeavesTheSwitchOnAndSaysWhy)
{
    // The folder's place is taken by a file.
    QDir().mkpath(home.filePath(QStringLiteral("config")));
    // A plain file at the folder's path means the autostart folder cannot be created, so
    // registration fails whatever rights the test runs with.
    QFile blocker(folder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    make();
    QTest::mouseClick(group->hostingSwitch(), Qt::LeftButton);
    // The preference records what the person chose and survives the failure. The row then shows
    // the service's own error text, and the folder button appears.
    EXPECT_TRUE(preferences.hostingMode());
    EXPECT_TRUE(group->hostingSwitch()->isChecked());
    EXPECT_EQ(statusText(), "Couldn’t turn on");
    ASSERT_TRUE(loginItem.lastError());
    EXPECT_EQ(group->loginRow()->descriptionLabel()->text(), *loginItem.lastError());
    EXPECT_TRUE(group->openButton()->isVisibleTo(group.get()));
    ASSERT_EQ(diag.size(), 1);
    EXPECT_TRUE(diag.first().startsWith("[hosting] login item register failed: "));
}

TEST_F(HostingGroup, AnEntryRemovedByThePersonIsReadWhenTheGroupShows)
{
    // The preference and the entry are set without the group, then the file is deleted. This
    // leaves the preference on with no entry, as when a person removes it outside the app.
    preferences.setHostingMode(true);
    loginItem.setEnabled(true);
    ASSERT_TRUE(QFile::remove(entry()));
    make();
    EXPECT_EQ(statusText(), "Off in Startup Applications") << "read again on showing";
    EXPECT_FALSE(QFile::exists(entry())) << "never put back on its own";
    QPushButton *open = group->openButton();
    ASSERT_TRUE(open->isVisibleTo(group.get()));
    EXPECT_EQ(open->text(), "Open Startup Applications");
    QTest::mouseClick(open, Qt::LeftButton);
    EXPECT_EQ(opened, QList {QUrl::fromLocalFile(folder())});

    // The program moved: turning it off and on again writes the entry for this one.
    loginItem.setEnabled(true);
    // The entry was just written for program(). Renaming the program leaves an entry that points
    // at a path where nothing exists, and the group sees this when it is shown again.
    QFile::rename(program(), program() + QStringLiteral(".old"));
    group->hide();
    group->show();
    EXPECT_EQ(statusText(), "Needs turning on again");
    // The button that opens the folder is hidden in this state, because the remedy is the switch
    // and not the folder.
    EXPECT_FALSE(open->isVisibleTo(group.get()));
}

} // namespace

} // namespace hosted_projects_views_test

// The hosting views in the running program against the stand-in, as a person meets them: the
// sidebar's Published row comes once the server offers hosting and goes when it answers 404,
// the row opens the Published page, and the General pane's hosting switch writes the autostart
// entry in the test's XDG_CONFIG_HOME. With TALLOWIN_SCREENSHOT_DIR set, it saves the Published
// page empty and filled and the settings' hosting group in both colour schemes.
#include "app/app_context.h"
#include "hosting/hosting_services.h"
#include "local_cloud_server.h"
#include "program_test.h"
#include "screenshots.h"
#include "task_runner.h"
#include "ui/chrome/feature_dashboard_detail.h"
#include "ui/hosting/hosted_projects_list.h"
#include "ui/hosting/hosted_projects_section.h"
#include "ui/hosting/hosting_settings_group.h"
#include "ui/hosting/published_destination.h"
#include "ui/kit/dashboard_router.h"
#include "ui/kit/kit_text.h"
#include "ui/onboarding/finish_setup_row.h"
#include "ui/settings/settings_primitives.h"
#include "ui/settings/settings_view.h"
#include "ui/shell/dashboard_window.h"
#include "ui/shell/tallowin_app.h"

#include "hosted_projects.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace published_program_test {

using namespace std::chrono_literals;
using LocalCloud::LocalCloudServer;
using TestSupport::waitUntil;

namespace {

// The server is up before each test body, but the program is not: a test first sets what the
// server will say and then calls start(), so the program's first requests already meet that state.
// The helpers that look into the program are for use after start().
class PublishedProgram : public TestSupport::ProgramTest
{
protected:
    // A fatal assertion inside startCloud() returns from that function alone. The macro carries
    // the failure up to SetUp, so GoogleTest skips the test body and it does not run without a
    // server.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startCloud()); }

    void start()
    {
        // Past the coding tools' setup, to the destinations.
        startProgram({.awaitWorkspace = true,
                      .lookAroundDismissed = true,
                      .size = QSize(1180, 800),
                      .active = true});
    }

    HostedProjectsStore &store() const { return app->context().hosting().store; }
    // The server's own record, changed behind the program's back. The tests follow a change made
    // while the program runs with a store refresh or by reopening the page.
    LocalCloud::HostedProjects &hosted()
    {
        return cloud->state().area<LocalCloud::HostedProjects>();
    }
    // Looked up anew on each call and null when there is no row. The row comes and goes with
    // hosting, so a pointer kept from an earlier call may be stale.
    QWidget *publishedRow() const { return window()->findChild<QWidget *>("nav.dest.published"); }
    // The row once it is laid out where a click reaches it.
    bool rowShown() const
    {
        QWidget *row = publishedRow();
        // QTest::mouseClick aims at the widget's centre, which means nothing until the layout has
        // given the row a size.
        return row && row->isVisible() && !row->size().isEmpty();
    }
    // Null while the current detail is of another kind or holds no such screen, so the same call
    // serves to wait for a screen to come and for it to leave.
    template<typename Screen> Screen *screen() const
    {
        auto *detail = qobject_cast<FeatureDashboardDetail *>(window()->currentDetail());
        return detail ? detail->findChild<Screen *>() : nullptr;
    }
    void seed(const QString &id, const QString &name, const QString &visibility,
              const QString &state, std::optional<QString> activeDeployment)
    {
        LocalCloud::HostedProject project;
        project.id = id;
        project.ownerUserId = LocalCloudServer::developmentUser.id;
        project.name = name;
        // The label comes from the id: "hp_launch" gives "hp-launch".
        project.label = id.toLower().replace(u'_', u'-');
        project.visibility = visibility;
        project.state = state;
        project.activeDeploymentId = std::move(activeDeployment);
        // The same moment for each seeded project, so the tests count rows and do not rely on
        // their order.
        project.createdAt = QStringLiteral("2026-03-01T12:00:00Z");
        hosted().projects.append(project);
    }
    void picture(const QString &name)
    {
        TestSupport::saveWindowInBothSchemes(
            app->ui().theme(), name, window(),
            [](const QWidget *top) { return qobject_cast<const QDialog *>(top) != nullptr; });
    }
};

TEST_F(PublishedProgram, ThePublishedRowFollowsWhetherHostingIsOffered)
{
    hosted().offered = false;
    start();
    // An absence cannot be waited for: a wait for "no row" would pass at once, before the reply is
    // in. The fixed time gives a wrongly added row the chance to appear.
    TestSupport::processEventsFor(200ms);
    EXPECT_FALSE(store().available());
    EXPECT_FALSE(publishedRow()) << "no row while the server answers 404";
    // The rows that stay are the same rows as Published comes and goes.
    const QPointer<QWidget> journal = window()->findChild<QWidget *>("nav.dest.journal");
    const QPointer<QWidget> usage = window()->findChild<QWidget *>("nav.dest.usage");
    // Both must be there now for the later checks to mean anything. A QPointer turns null when its
    // widget is destroyed, so one that still holds shows that the row itself lived on and was not
    // rebuilt under the same name.
    ASSERT_TRUE(journal && usage);

    hosted().offered = true;
    // The flag changes the server's answer, not what the program knows; the refresh makes it ask
    // again.
    store().refresh();
    ASSERT_TRUE(waitUntil([&] { return rowShown(); }));
    EXPECT_TRUE(journal && usage) << "the rows that stayed were kept";
    QTest::mouseClick(publishedRow(), Qt::LeftButton);
    EXPECT_EQ(app->router().selection(), AppDestination::Published);
    ASSERT_TRUE(waitUntil([&] { return screen<PublishedDestination>() != nullptr; }));

    hosted().offered = false;
    store().refresh();
    ASSERT_TRUE(waitUntil([&] { return publishedRow() == nullptr; }));
    EXPECT_TRUE(journal && usage) << "the rows that stayed were kept";
    // A live pointer would also fit an old row left beside a new one. The lookup by name ties it
    // to the row the window gives.
    EXPECT_EQ(window()->findChild<QWidget *>("nav.dest.usage"), usage.data());
}

TEST_F(PublishedProgram, ThePageListsWhatWasPublished)
{
    start();
    ASSERT_TRUE(waitUntil([&] { return rowShown(); }));
    QTest::mouseClick(publishedRow(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return screen<PublishedDestination>() != nullptr; }));
    PublishedDestination *page = screen<PublishedDestination>();
    // The page can be up before its figures are. The list and the hint are checked after the usage
    // line shows, so they are not read half loaded.
    ASSERT_TRUE(waitUntil([&] { return page->usageLine()->isVisibleTo(page); }));
    // isVisibleTo asks whether the widget would show if the page did, so hidden parents of the
    // page do not sway the answer.
    EXPECT_FALSE(page->listArea()->isVisibleTo(page));
    EXPECT_TRUE(page->hint()->text().startsWith("Nothing published yet."));
    picture("published-empty");

    seed("hp_launch", "Launch page", "public", "active", "dep_1");
    seed("hp_pricing", "Pricing experiment", "private", "active", "dep_2");
    // The one project with no active deployment; it still gets a row and still counts in the usage
    // line below.
    seed("hp_docs", "Team handbook", "private", "unpublished", std::nullopt);
    seed("hp_old", "Spring promo", "public", "suspended", "dep_3");
    // Leaving and coming back refreshes the list.
    app->router().setSelection(AppDestination::Journal);
    // The first page must be gone before the click, or the next wait could look at that page and
    // not at the new one.
    ASSERT_TRUE(waitUntil([&] { return !screen<PublishedDestination>() && rowShown(); }));
    QTest::mouseClick(publishedRow(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] {
        PublishedDestination *shown = screen<PublishedDestination>();
        return shown && shown->list()->rows().size() == 4;
    }));
    // Fetched again because the pointer from the first visit belongs to a page that has left the
    // detail.
    page = screen<PublishedDestination>();
    EXPECT_TRUE(page->listArea()->isVisibleTo(page));
    EXPECT_TRUE(page->hint()->text().startsWith("To publish something new,"));
    // All four seeded projects count towards the 10, the unpublished and the suspended one too.
    EXPECT_EQ(page->usageLine()->text(),
              "4 of 10 used. Each project can be up to 50 MB. Only built files are published — "
              "never your source.");
    picture("published-filled");
}

// Published → a project → "Details…", in the program: Escape takes the sheet off the screen,
// and the window takes clicks again (the sheet once stayed, modal, and locked it).
TEST_F(PublishedProgram, DetailsLeaveOnEscapeAndTheWindowTakesClicksAgain)
{
    // Unlike the fixture's seed(), this one gives the project versions and stored data, and it is
    // not handed an id.
    hosted().seed(cloud->state(), LocalCloudServer::developmentUser.id,
                  {.name = "Habits", .versions = 2, .dataBytes = 820'000});
    start();
    ASSERT_TRUE(waitUntil([&] { return rowShown(); }));
    QTest::mouseClick(publishedRow(), Qt::LeftButton);
    PublishedDestination *page = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // Assigned on each poll, so when the wait succeeds the variable holds the very page whose
        // list was checked.
        page = screen<PublishedDestination>();
        return page && page->list()->rows().size() == 1;
    }));
    // The id was not chosen here, so it is read from the row; the button's object name is built
    // from it.
    const QString id = page->list()->rows().first()->project().id;
    QTest::mouseClick(page->findChild<QPushButton *>("hosting.manage." + id), Qt::LeftButton);
    // Closing may delete the sheet. The QPointer then turns null, where a plain pointer would
    // dangle in the wait after Escape.
    QPointer<QWidget> sheet = page->list()->detailsSheet();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(waitUntil([&] { return sheet->isVisible(); }));
    TestSupport::processEventsFor(std::chrono::milliseconds(300));
    picture("published-details-open");
    QTest::keyClick(sheet, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !sheet || !sheet->isVisible(); }))
        << "Escape leaves the sheet";
    // Being out of sight is not enough: a modal widget that stayed active would go on blocking
    // input to the window.
    EXPECT_FALSE(QApplication::activeModalWidget());
    picture("published-details-left");
    // The window takes clicks: the Journal opens from the sidebar.
    QTest::mouseClick(window()->findChild<QWidget *>("nav.dest.journal"), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return app->router().selection() == AppDestination::Journal; }));
}

TEST_F(PublishedProgram, TheAccountPaneListsTheHostedProjects)
{
    seed("hp_launch", "Launch page", "public", "active", "dep_1");
    start();
    app->router().setSelection(AppDestination::Settings);
    ASSERT_TRUE(waitUntil([&] { return screen<SettingsView>() != nullptr; }));
    QTest::mouseClick(screen<SettingsView>()->row(SettingsSection::Account), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] {
        // The section, its group and its row may arrive at different moments; the footnote is read
        // once all three are there.
        auto *section = screen<HostedProjectsSection>();
        return section && section->group()->isVisibleTo(section)
            && section->list()->rows().size() == 1;
    }));
    HostedProjectsSection *section = screen<HostedProjectsSection>();
    EXPECT_EQ(section->group()->footnoteLabel()->text(),
              "1 of 10 used. Each project can be up to 50 MB. Only built files are published — "
              "never your source.");
    EXPECT_TRUE(section->hint()->text().startsWith("To publish something new,"));
}

TEST_F(PublishedProgram, TheHostingSwitchWritesTheAutostartEntry)
{
    start();
    app->router().setSelection(AppDestination::Settings);
    ASSERT_TRUE(waitUntil([&] { return screen<SettingsView>() != nullptr; }));
    QTest::mouseClick(screen<SettingsView>()->row(SettingsSection::General), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return screen<HostingSettingsGroup>() != nullptr; }))
        << "the General pane shows the hosting group";
    HostingSettingsGroup *group = screen<HostingSettingsGroup>();
    EXPECT_EQ(group->statusText()->text(), "Off");
    QTest::mouseClick(group->hostingSwitch(), Qt::LeftButton);
    // There is no wait between the click and the checks: the preference, the status text and the
    // entry file must all be in place when the click returns. The same holds for switching off and
    // for the failure below.
    EXPECT_TRUE(app->context().preferences().hostingMode());
    EXPECT_EQ(group->statusText()->text(), "On");

    const QString entry = qEnvironmentVariable("XDG_CONFIG_HOME")
        + QStringLiteral("/autostart/com.tallowin.desktop-hosting.desktop");
    // The expected path is built from the environment and not asked of loginItem, so this shows
    // that the program follows XDG_CONFIG_HOME. The steps below read this file and clear its
    // folder.
    EXPECT_EQ(app->context().hosting().loginItem.entryPath(), entry);
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // The line breaks on both sides make this a match of the whole line: a "TryExec=" key would
    // not pass for it, nor would a command with a further argument after --hosting-launch.
    EXPECT_TRUE(text.contains(QStringLiteral("\nExec=")
                              + desktopEntryExecValue({QCoreApplication::applicationFilePath(),
                                                       QStringLiteral("--hosting-launch")})
                              + u'\n'))
        << text.toStdString();
    picture("settings-hosting");

    QTest::mouseClick(group->hostingSwitch(), Qt::LeftButton);
    // Off means that the file is gone, not that it stays with a disabling key in it.
    EXPECT_FALSE(QFile::exists(entry));
    EXPECT_EQ(group->statusText()->text(), "Off");

    // The autostart folder's place taken by a file: the switch stays on and the row says why.
    const QString folder = QFileInfo(entry).path();
    // The folder has to go first, as a file cannot take the name of a directory that exists.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    QFile blocker(folder);
    // Opening for writing creates the empty file. With it in the way no autostart folder can be
    // made, whatever rights the user running the test has.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QTest::mouseClick(group->hostingSwitch(), Qt::LeftButton);
    // The switch shows the choice made, not the outcome: it is on here although no entry was
    // written. The status text is what tells the two apart.
    EXPECT_TRUE(group->hostingSwitch()->isChecked());
    EXPECT_EQ(group->statusText()->text(), "Couldn’t turn on");
    EXPECT_TRUE(group->openButton()->isVisibleTo(group));
    picture("settings-hosting-failed");
}

} // namespace

} // namespace published_program_test

// The publish sheet: its rules as tables, and the sheet itself driving a real coordinator
// against the stand-in, in both modes.
#include "hosting/build_output_inspector.h"
#include "hosting/hosted_projects_service.h"
#include "hosting/publish_coordinator.h"
#include "ui/hosting/models/hosted_project_presentation.h"
#include "ui/hosting/models/publish_sheet_rules.h"
#include "ui/hosting/publish_sheet.h"
#include "ui/kit/controls.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/status_views.h"
#include "ui/kit/theme.h"

#include "hosted_projects.h"
#include "screenshots.h"
#include "stand_in_client.h"
#include "task_runner.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace publish_sheet_test {

using Phase = PublishCoordinator::Phase;
using Kind = PublishCoordinator::Phase::Kind;
using Item = HostedPageTransformer::Report::Item;
namespace Rules = PublishSheetRules;

namespace {

// One row of the name table. The label becomes the end of the generated test's name, so it must be
// unique in the table and hold only characters GoogleTest accepts there, which rules out spaces.
struct NameCase
{
    const char *label;
    QString name;
    bool updateMode;
    bool publishes;
};

class PublishSheetNames : public ::testing::TestWithParam<NameCase>
{
};

TEST_P(PublishSheetNames, DecideWhetherPublishIsOffered)
{
    // The build is clean, the phase idle and no download is running, so the name and the mode are
    // the only inputs that can change the answer.
    const NameCase &c = GetParam();
    EXPECT_EQ(Rules::canPublish({}, Phase::idle(), false, c.updateMode, c.name), c.publishes);
}

// A new project's name must have 1 to 80 characters once outer white space is trimmed.
// PaddedEighty is 84 long as typed and 80 after trimming, so it passes. EightyFlags is 160 code
// units, so a check on QString::size() would wrongly turn it down. An update passes with an empty
// name because the name isn't looked at.
INSTANTIATE_TEST_SUITE_P(
    Table, PublishSheetNames,
    ::testing::Values(
        NameCase {"Empty", "", false, false}, NameCase {"OnlySpaces", "   \n ", false, false},
        NameCase {"One", "a", false, true}, NameCase {"Eighty", QString(80, u'x'), false, true},
        NameCase {"EightyOne", QString(81, u'x'), false, false},
        // Eighty user-perceived characters of two code units each.
        NameCase {"EightyFlags", QString::fromUtf8("\xF0\x9F\x8C\xB1").repeated(80), false, true},
        NameCase {"PaddedEighty", "  " + QString(80, u'x') + "  ", false, true},
        NameCase {"UpdateAnyName", "", true, true}),
    [](const auto &info) { return std::string(info.param.label); });

// Update mode is on in each call, which takes the name rule out of play, so a refusal comes from
// the one input that differs. A failed phase counts as rest, not as work in progress, so the user
// can try again.
TEST(PublishSheetRulesTable, BusyDownloadsAndProblemsHoldPublishBack)
{
    InspectedBuild blocked;
    blocked.problems.append(InspectedBuild::Problem {"", "Too large"});
    EXPECT_FALSE(Rules::canPublish(blocked, Phase::idle(), false, true, "x"));
    EXPECT_FALSE(Rules::canPublish({}, Phase::of(Kind::Preparing), false, true, "x"));
    EXPECT_FALSE(Rules::canPublish({}, Phase::uploading(1, 3), false, true, "x"));
    EXPECT_FALSE(Rules::canPublish({}, Phase::of(Kind::Activating), false, true, "x"));
    EXPECT_FALSE(Rules::canPublish({}, Phase::idle(), true, true, "x"));
    EXPECT_TRUE(
        Rules::canPublish({}, Phase::failed("Publishing didn't finish."), false, true, "x"));
}

TEST(PublishSheetRulesTable, TextsOfFactsProgressAndResult)
{
    // Sizes use decimal megabytes, so 2'300'000 bytes read as 2.3 MB, and a whole number such as
    // 50 drops its decimal.
    EXPECT_EQ(Rules::siteSize(2'300'000, 50'000'000), "2.3 MB of 50 MB");
    // A limit of zero must not divide by zero. The answer is the one a limit of 1 would give, 10 /
    // 1, and it also shows that the fraction isn't capped at 1.
    EXPECT_DOUBLE_EQ(Rules::siteFraction(10, 0), 10.0);
    EXPECT_EQ(Rules::projectsUsed(3, 10), "3 of 10 used, 4 with this one");
    EXPECT_EQ(Rules::projectsUsed(0, 10), "0 of 10 used, 1 with this one")
        << "nothing published yet reads as none used";
    EXPECT_EQ(Rules::savedData(true), "Each visitor has their own saved data");
    EXPECT_EQ(Rules::savedData(false), "Doesn't save data");
    // An empty path marks a finding about the build as a whole, so it gets a word in place of a
    // file name.
    EXPECT_EQ(Rules::findingPath(""), "Build");
    EXPECT_EQ(Rules::findingPath("a/b.js"), "a/b.js");
    // No value means there is nothing to offer, and the wording then follows the count: one entry
    // is singular, two are plural.
    EXPECT_EQ(Rules::downloadTitle(0), std::nullopt);
    EXPECT_EQ(Rules::downloadTitle(1), "Download a copy");
    EXPECT_EQ(Rules::downloadTitle(2), "Download copies");
    // Idle and published have no progress line. A failed phase shows its own message unchanged, so
    // whoever sets that message writes the text the user reads.
    EXPECT_EQ(Rules::progressLine(Phase::idle()), std::nullopt);
    EXPECT_EQ(Rules::progressLine(Phase::of(Kind::Preparing)), "Preparing…");
    EXPECT_EQ(Rules::progressLine(Phase::uploading(2, 5)), "Uploading 2 of 5…");
    EXPECT_EQ(Rules::progressLine(Phase::of(Kind::Activating)), "Going live…");
    EXPECT_EQ(Rules::progressLine(Phase::failed("Nothing went live.")), "Nothing went live.");
    EXPECT_EQ(Rules::progressLine(Phase::published(QUrl("https://a.test"), "p")), std::nullopt);
    EXPECT_EQ(Rules::resultAccess(false, HostedVisibility::Private), "Private · only you");
    EXPECT_EQ(Rules::resultAccess(false, HostedVisibility::Public),
              "Public · anyone signed in to tallowin");
    // For an update the visibility no longer picks the text; the note about the link takes its
    // place.
    EXPECT_EQ(Rules::resultAccess(true, HostedVisibility::Public), "The link stays the same.");
    // Only downloadable entries: no report section at all.
    HostedPageTransformer::Report onlyDownloads;
    onlyDownloads.downloadable = {"https://cdn.example.com/a.png"};
    EXPECT_FALSE(Rules::showsReport(onlyDownloads));
    EXPECT_FALSE(Rules::showsReport(std::nullopt));
}

class PublishSheetOnTheStandIn : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so the tests can use the cloud
        // without checking it again.
        ASSERT_TRUE(standIn.cloud);
        // Two files, no more: the upload tests below count on "of 2" in the progress.
        write("index.html", "<!doctype html><title>Habits</title><p>Daily</p>");
        write("app.js", "console.log('habits')");
        auto inspected = BuildOutputInspector::inspect(folder.path(), std::nullopt);
        ASSERT_TRUE(std::holds_alternative<InspectedBuild>(inspected));
        build = std::get<InspectedBuild>(inspected);
        // These numbers turn up in the expected texts: with 3 projects used of 10, the sheet says
        // that this one makes 4. A test that needs another limit overwrites it before it builds
        // its sheet.
        policy.policy.maxSiteBytes = 50'000'000;
        policy.policy.maxProjectsPerOwner = 10;
        policy.projectsUsed = 3;
        policy.publicEnabled = true;
    }

    // Returns void because ASSERT_TRUE leaves the function with a bare return. The QFile closes as
    // it goes out of scope, so the bytes are on disk before the inspector reads the folder.
    void write(const QString &name, const QByteArray &bytes)
    {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // The server's side of the story. Tests compare it with the labels, so that a sheet which
    // merely claims success doesn't pass.
    LocalCloud::HostedProjects &hosted()
    {
        return standIn.cloud->state().area<LocalCloud::HostedProjects>();
    }

    // Builds and shows a sheet on the fixture's coordinator. Passing an existing project selects
    // update mode, and passing a download operation makes the offer possible. The callbacks record
    // what they get instead of opening a browser or touching the clipboard. They capture the
    // fixture, so a sheet must be gone before the fixture is; a local unique_ptr in the test body
    // sees to that.
    std::unique_ptr<PublishSheet>
    sheet(InspectedBuild shown, std::optional<HostedProjectDTO> existing = std::nullopt,
          std::optional<PublishSheet::DownloadCopies> download = std::nullopt)
    {
        auto made = std::make_unique<PublishSheet>(
            PublishSheetSetup {std::move(shown), std::move(download), policy, std::move(existing),
                               service, standIn.ws, coordinator, QStringLiteral("Daily Habits"),
                               [this] { ++finished; }},
            PublishSheet::Around {standIn.clock,
                                  {[this](const QUrl &url) { opened.append(url); },
                                   [this](const QString &text) { copied = text; }}});
        made->show();
        return made;
    }

    // Searches the whole tree by object name and type, and gives null when either doesn't match. A
    // null for QWidget therefore means that no widget has that name, not even a hidden one.
    template<typename T> static T *child(QWidget *sheet, const QString &name)
    {
        return sheet->findChild<T *>(name);
    }
    // A missing label gives a marker text, so a comparison fails with a readable message instead
    // of crashing on null. Button captions aren't QLabel texts and have to be read through
    // child().
    static QString text(QWidget *sheet, const QString &name)
    {
        auto *label = child<QLabel>(sheet, name);
        return label ? label->text() : QStringLiteral("<none>");
    }
    // Asks about visibility relative to the sheet, so the answer doesn't depend on whether the
    // sheet's own window is on screen. A missing widget counts as not shown.
    static bool shows(QWidget *sheet, const QString &name)
    {
        QWidget *w = child<QWidget>(sheet, name);
        return w && w->isVisibleTo(sheet);
    }
    // The assertion ends this helper, not the calling test, which carries on to its next check. A
    // disabled button swallows the click without any failure here.
    static void click(QWidget *sheet, const QString &name)
    {
        auto *button = child<QAbstractButton>(sheet, name);
        ASSERT_TRUE(button) << name.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }
    static bool published(PublishSheet &shown)
    {
        return shown.coordinator().phase().kind == Kind::Published;
    }

    // The order of these members matters. The service is built from the client in standIn, and the
    // coordinator from the service and the clock, so each must be declared after what it uses;
    // destruction then runs the other way round.
    TestSupport::StandInClient standIn;
    QTemporaryDir folder;
    InspectedBuild build;
    HostingPolicyDTO policy;
    HostedProjectsService service {*standIn.client};
    std::shared_ptr<PublishCoordinator> coordinator
        = std::make_shared<PublishCoordinator>(service, standIn.clock);
    int finished = 0;
    QList<QUrl> opened;
    QString copied;
};

} // namespace

TEST_F(PublishSheetOnTheStandIn, ANewProjectUploadsGoesLiveAndOffersItsLink)
{
    std::unique_ptr<PublishSheet> shown = sheet(build);
    EXPECT_EQ(shown->width(), PublishSheet::sheetWidth);
    EXPECT_EQ(text(shown.get(), "hosting.sheetTitle"), "Publish project");
    EXPECT_EQ(text(shown.get(), "hosting.projectsUsed"), "3 of 10 used, 4 with this one");
    EXPECT_EQ(text(shown.get(), "hosting.savedData"), "Doesn't save data");
    EXPECT_EQ(text(shown.get(), "hosting.accessCaption"), "Only you");
    auto *name = child<QLineEdit>(shown.get(), "hosting.nameField");
    ASSERT_TRUE(name);
    EXPECT_EQ(name->text(), "Daily Habits");
    // Typing replaces the selected suggestion; without the selection the keys would be added to
    // "Daily Habits". The outer spaces are typed on purpose, as the server must end up with the
    // trimmed name.
    name->selectAll();
    QTest::keyClicks(name, "  Habit Tracker ");
    auto *access = child<TWSegmentedControl>(shown.get(), "hosting.access");
    ASSERT_TRUE(access);
    QTest::mouseClick(access->segmentButton(1), Qt::LeftButton);
    EXPECT_EQ(text(shown.get(), "hosting.accessCaption"), "Anyone signed in to Tallowin");

    // The uploads wait until the test lets them through.
    auto gate = std::make_shared<LocalCloud::ReplyGate>();
    // The trailing slash in the prefix leaves out the POST that creates the project. Of the POSTs
    // below it, the first gets through and the second is the first upload, so holding from the
    // second on freezes the sheet at 0 of 2. The count of ten is more than two files need.
    standIn.cloud->faults().add(
        LocalCloud::Fault::held(gate)
            .on("POST", "/api/hosted-projects/", LocalCloud::Fault::PathMatch::Prefix)
            .nth(2)
            .times(10));
    click(shown.get(), "hosting.publish");
    // On a timeout the message prints the progress line as it stands, which tells how far
    // publishing got.
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        return text(shown.get(), "hosting.progress") == "Uploading 0 of 2…";
    })) << text(shown.get(), "hosting.progress").toStdString();
    EXPECT_FALSE(child<QPushButton>(shown.get(), "hosting.cancel")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(shown.get(), "hosting.publish")->isEnabled());
    // Still editable while it runs.
    EXPECT_TRUE(name->isEnabled());
    // Opened only after the checks of the busy state, since the uploads could otherwise finish
    // before those checks run.
    gate->open();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return published(*shown); }));

    // Fatal on purpose: the lines below call first(), which needs a list that isn't empty.
    ASSERT_EQ(hosted().projects.size(), 1);
    EXPECT_EQ(hosted().projects.first().name, "Habit Tracker");
    EXPECT_EQ(hosted().projects.first().visibility, "public");
    EXPECT_EQ(hosted().projects.first().originWorkspaceId, standIn.ws);
    // The link comes from the server's record, so the label, the copied text and the opened
    // address are all held against the same outside source.
    const QString link = hosted().siteUrl(hosted().projects.first());
    EXPECT_EQ(text(shown.get(), "hosting.resultName"), "Habit Tracker is ready");
    EXPECT_EQ(text(shown.get(), "hosting.resultLink"), link);
    EXPECT_EQ(text(shown.get(), "hosting.resultAccess"), "Public · anyone signed in to tallowin");
    click(shown.get(), "hosting.resultCopy");
    EXPECT_EQ(copied, link);
    EXPECT_EQ(child<QPushButton>(shown.get(), "hosting.resultCopy")->text(), "Copied");
    click(shown.get(), "hosting.resultOpen");
    EXPECT_EQ(opened, QList {QUrl(link)});
    click(shown.get(), "hosting.done");
    EXPECT_EQ(finished, 1);
}

TEST_F(PublishSheetOnTheStandIn, AFailureShowsItsTextAndTheNextPublishReusesTheProject)
{
    std::unique_ptr<PublishSheet> shown = sheet(build);
    // The create request has no slash after the collection name and so succeeds; the next POST
    // fails. The server then already holds a project, and a retry that created another would leave
    // two. The fault is used up by that one reply, which is why the second click gets through
    // without removing it.
    standIn.cloud->faults().add(
        LocalCloud::Fault::status(500, "internal", "Boom")
            .on("POST", "/api/hosted-projects/", LocalCloud::Fault::PathMatch::Prefix));
    click(shown.get(), "hosting.publish");
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return shown->coordinator().phase().kind == Kind::Failed; }));
    // The server's own "Boom" doesn't reach the user; the sheet shows its general text.
    EXPECT_EQ(text(shown.get(), "hosting.progress"),
              "Publishing didn't finish. Nothing went live.");
    EXPECT_TRUE(child<QPushButton>(shown.get(), "hosting.cancel")->isEnabled());
    // The failed phase gives both buttons back: the user can leave or publish again from the same
    // sheet.
    EXPECT_TRUE(shown->canPublish());
    click(shown.get(), "hosting.publish");
    ASSERT_TRUE(TestSupport::waitUntil([&] { return published(*shown); }));
    EXPECT_EQ(hosted().projects.size(), 1);
    EXPECT_EQ(text(shown.get(), "hosting.resultAccess"), "Private · only you");
}

TEST_F(PublishSheetOnTheStandIn, AnUpdatePublishesANewVersionOfTheSameProject)
{
    // Seeded with one version, so that a successful update shows up as two deployments on one
    // project.
    LocalCloud::HostedProject &seeded
        = hosted().seed(standIn.cloud->state(), LocalCloud::LocalCloudServer::developmentUser.id,
                        {.name = "Launch Page", .versions = 1});
    auto existing = service.project(seeded.id);
    std::unique_ptr<PublishSheet> shown
        = sheet(build, TestSupport::runTask(std::move(existing))->value());
    EXPECT_EQ(text(shown.get(), "hosting.sheetTitle"), "Publish update");
    EXPECT_EQ(child<QPushButton>(shown.get(), "hosting.publish")->text(), "Publish update");
    // In update mode these controls aren't built at all, which is stricter than being hidden.
    EXPECT_FALSE(child<QLineEdit>(shown.get(), "hosting.nameField"));
    EXPECT_FALSE(child<QWidget>(shown.get(), "hosting.access"));
    EXPECT_FALSE(child<QWidget>(shown.get(), "hosting.projectsUsed"));
    click(shown.get(), "hosting.publish");
    ASSERT_TRUE(TestSupport::waitUntil([&] { return published(*shown); }));
    EXPECT_EQ(hosted().projects.size(), 1);
    EXPECT_EQ(hosted().projects.first().deployments.size(), 2);
    EXPECT_EQ(text(shown.get(), "hosting.resultName"), "Launch Page is ready");
    EXPECT_EQ(text(shown.get(), "hosting.resultAccess"), "The link stays the same.");
}

TEST_F(PublishSheetOnTheStandIn, FindingsScrollFromFiveRowsAndNameTheWholeBuild)
{
    InspectedBuild findings = build;
    // Four problems stay one below the limit and five skipped files just reach it, so one sheet
    // shows both sides of the scroll rule. The first problem has no path and must be labelled
    // "Build".
    for (int i = 0; i < 4; ++i)
        findings.problems.append(InspectedBuild::Problem {
            i == 0 ? QString() : QString("bad%1.exe").arg(i), "Not allowed"});
    for (int i = 0; i < 5; ++i)
        findings.skipped.append(
            InspectedBuild::Problem {QString(".hidden%1").arg(i), "Hidden files aren't published"});
    std::unique_ptr<PublishSheet> shown = sheet(findings);
    EXPECT_FALSE(shown->canPublish());
    EXPECT_FALSE(child<QPushButton>(shown.get(), "hosting.publish")->isEnabled());
    EXPECT_FALSE(child<QScrollArea>(shown.get(), "hosting.problems.scroll"));
    auto *scroll = child<QScrollArea>(shown.get(), "hosting.skipped.scroll");
    ASSERT_TRUE(scroll);
    EXPECT_EQ(scroll->height(), Rules::findingsScrollHeight);
    QWidget *problems = child<QWidget>(shown.get(), "hosting.problems");
    ASSERT_TRUE(problems);
    EXPECT_EQ(problems->findChildren<QLabel *>("hosting.findingPath").first()->text(), "Build");
}

TEST_F(PublishSheetOnTheStandIn, AnOversizedBuildShowsARedBarAndStillPublishes)
{
    // Ten bytes is less than index.html alone. The size here affects just the bar: publishing is
    // held back by entries in the build's problems, and this build was inspected without any.
    policy.policy.maxSiteBytes = 10;
    policy.publicEnabled = false;
    std::unique_ptr<PublishSheet> shown = sheet(build);
    auto *bar = child<TWProgressBar>(shown.get(), "hosting.siteBar");
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->tint().light, Tokens::danger.light);
    EXPECT_TRUE(shown->canPublish());
    EXPECT_FALSE(child<QWidget>(shown.get(), "hosting.access"));
    EXPECT_EQ(text(shown.get(), "hosting.accessCaption"), "Only you");
}

TEST_F(PublishSheetOnTheStandIn, TheDownloadOfferReplacesTheBuildOnceAndThenGoes)
{
    InspectedBuild page = build;
    page.pageReport = HostedPageTransformer::Report {};
    // The same address stands in both lists: it is a finding to show and also something that can
    // be fetched. The rebuilt version below clears both and reports the copy as adapted.
    page.pageReport->wontWork = {{"https://cdn.example.com/logo.png", "Loads from another site"}};
    page.pageReport->downloadable = {"https://cdn.example.com/logo.png"};
    QTemporaryDir copies;
    auto scratch = std::make_shared<HostedScratchFolder>(copies.path());
    int fetches = 0;
    InspectedBuild rebuilt = page;
    rebuilt.pageReport->wontWork.clear();
    rebuilt.pageReport->downloadable.clear();
    rebuilt.pageReport->adapted = {{"vendor/logo.png", "Copied from cdn.example.com"}};
    // The operation refers to fetches, rebuilt and scratch by reference, so they are declared
    // before the sheet and outlive it.
    std::unique_ptr<PublishSheet> shown
        = sheet(page, std::nullopt, [&]() -> QCoro::Task<std::optional<PublishSheet::Download>> {
              ++fetches;
              co_return PublishSheet::Download {rebuilt, scratch};
          });
    auto *download = child<QPushButton>(shown.get(), "hosting.downloadCopies");
    ASSERT_TRUE(download && download->isVisibleTo(shown.get()));
    EXPECT_EQ(download->text(), "Download a copy");
    QTest::mouseClick(download, Qt::LeftButton);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return shown->downloadTried(); }));
    EXPECT_EQ(fetches, 1);
    EXPECT_EQ(shown->build(), rebuilt);
    // The coordinator must hold the very same folder object, because the rebuilt site may rest on
    // files kept there.
    EXPECT_EQ(shown->coordinator().scratch(), scratch);
    EXPECT_FALSE(download->isVisibleTo(shown.get()));
    EXPECT_TRUE(shows(shown.get(), "hosting.adapted"));
    // With its list empty, the section is gone from the tree, not just hidden.
    EXPECT_FALSE(child<QWidget>(shown.get(), "hosting.wontWork"));
}

TEST_F(PublishSheetOnTheStandIn, ADownloadThatBringsNothingLeavesTheBuildAndEndsTheOffer)
{
    InspectedBuild page = build;
    page.pageReport = HostedPageTransformer::Report {};
    page.pageReport->leftOut = {{"other.html", "Another page"}};
    page.pageReport->downloadable = {"https://a.example.com/x.css", "https://b.example.com/y.js"};
    // An operation that returns no value stands for a download that brought nothing. It still
    // counts as tried, so the offer ends while the build and its findings stay as they were.
    std::unique_ptr<PublishSheet> shown
        = sheet(page, std::nullopt, []() -> QCoro::Task<std::optional<PublishSheet::Download>> {
              co_return std::nullopt;
          });
    auto *download = child<QPushButton>(shown.get(), "hosting.downloadCopies");
    EXPECT_EQ(download->text(), "Download copies");
    QTest::mouseClick(download, Qt::LeftButton);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return shown->downloadTried(); }));
    EXPECT_EQ(shown->build(), page);
    EXPECT_FALSE(download->isVisibleTo(shown.get()));
    EXPECT_TRUE(shows(shown.get(), "hosting.leftOut"));
}

TEST_F(PublishSheetOnTheStandIn, NoDownloadIsOfferedWithoutTheOperation)
{
    InspectedBuild page = build;
    page.pageReport = HostedPageTransformer::Report {};
    page.pageReport->wontWork = {{"https://cdn.example.com/a.png", "Loads from another site"}};
    page.pageReport->downloadable = {"https://cdn.example.com/a.png"};
    // The report has something to fetch, but no operation is passed, so there is nothing a button
    // could run. The finding itself is still listed.
    std::unique_ptr<PublishSheet> shown = sheet(page);
    EXPECT_FALSE(shows(shown.get(), "hosting.downloadCopies"));
    EXPECT_TRUE(shows(shown.get(), "hosting.wontWork"));
}

TEST_F(PublishSheetOnTheStandIn, GalleryOfTheSheetStates)
{
    // Runs only when a folder for the pictures is named. It compares no images, so an ordinary run
    // loses no check by skipping it.
    if (qEnvironmentVariableIsEmpty("TALLOWIN_SCREENSHOT_DIR"))
        GTEST_SKIP() << "pictures only";
    Theme theme(*qApp);
    // Fits the window to its content and lets pending layout and paint events run before grabbing
    // it, once for each colour scheme.
    auto save = [&](const QString &name, PublishSheet &shown) {
        shown.adjustSize();
        TestSupport::processEventsFor(std::chrono::milliseconds(30));
        TestSupport::saveInBothSchemes(theme, "publish-sheet-" + name,
                                       [&](ColorScheme) { return shown.grab(); });
    };
    InspectedBuild page = build;
    page.usesProjectData = true;
    page.pageReport = HostedPageTransformer::Report {};
    page.pageReport->adapted = {{"styles/site.css", "Kept beside the page"},
                                {"img/hero.png", "Kept beside the page"},
                                {"index.html", "Links made relative"}};
    page.pageReport->leftOut = {{"notes.html", "Another page"}};
    page.pageReport->wontWork
        = {{"https://fonts.example.com/inter.woff2", "Loads from another site"}};
    page.pageReport->downloadable = {"https://fonts.example.com/inter.woff2"};
    // Six rows, above the five at which the list starts to scroll, so the picture includes the
    // scroll area.
    for (int i = 0; i < 6; ++i)
        page.skipped.append(
            {QString(".cache/part-%1.tmp").arg(i), "Hidden files aren't published"});
    {
        // The operation is never run here; passing one is what makes the download button appear.
        std::unique_ptr<PublishSheet> shown
            = sheet(page, std::nullopt, []() -> QCoro::Task<std::optional<PublishSheet::Download>> {
                  co_return std::nullopt;
              });
        save("new", *shown);
    }
    {
        InspectedBuild blocked = build;
        blocked.problems = {{"", "The site is larger than 50 MB"}, {"tool.exe", "Not a web file"}};
        std::unique_ptr<PublishSheet> shown = sheet(blocked);
        save("problems", *shown);
    }
    LocalCloud::HostedProject &seeded
        = hosted().seed(standIn.cloud->state(), LocalCloud::LocalCloudServer::developmentUser.id,
                        {.name = "Launch Page", .versions = 1});
    auto existing = TestSupport::runTask(service.project(seeded.id));
    {
        std::unique_ptr<PublishSheet> shown = sheet(build, existing->value());
        save("update", *shown);
    }
    {
        auto gate = std::make_shared<LocalCloud::ReplyGate>();
        // Holding from the third POST lets one upload through, where the earlier test held from
        // the second. The sheet therefore stops at 1 of 2, and the picture shows a partly filled
        // state.
        standIn.cloud->faults().add(
            LocalCloud::Fault::held(gate)
                .on("POST", "/api/hosted-projects/", LocalCloud::Fault::PathMatch::Prefix)
                .nth(3)
                .times(10));
        std::unique_ptr<PublishSheet> shown = sheet(build);
        click(shown.get(), "hosting.publish");
        ASSERT_TRUE(TestSupport::waitUntil(
            [&] { return shown->coordinator().phase() == Phase::uploading(1, 2); }));
        save("uploading", *shown);
        gate->open();
        ASSERT_TRUE(TestSupport::waitUntil([&] { return published(*shown); }));
        save("done", *shown);
    }
    {
        // The shared coordinator ended the last block in the published phase, so this state needs
        // a fresh one that starts idle. It must be replaced before sheet() is called, as that is
        // when the sheet receives it.
        coordinator = std::make_shared<PublishCoordinator>(service, standIn.clock);
        // Without the trailing slash this matches the create request itself, so publishing fails
        // at its first call to the server.
        standIn.cloud->faults().add(LocalCloud::Fault::status(429, "rate_limited", "Slow down")
                                        .on("POST", "/api/hosted-projects"));
        std::unique_ptr<PublishSheet> shown = sheet(build);
        click(shown.get(), "hosting.publish");
        ASSERT_TRUE(TestSupport::waitUntil(
            [&] { return shown->coordinator().phase().kind == Kind::Failed; }));
        save("failed", *shown);
    }
}

} // namespace publish_sheet_test

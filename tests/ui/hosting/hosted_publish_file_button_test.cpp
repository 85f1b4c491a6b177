// The file page's publish control over the real store, centre and sheets against the stand-in,
// with an agent's working folder holding the page.
#include "discussion/discussion_service.h"
#include "foundation/user_defaults.h"
#include "hosting/hosted_projects_store.h"
#include "hosting/hosted_publish_center.h"
#include "hosting/pages/hosted_page_packager.h"
#include "ui/hosting/hosted_publish_file_button.h"
#include "ui/hosting/publish_sheet.h"
#include "ui/kit/dialog_center.h"
#include "ui/kit/dialog_host.h"
#include "ui/kit/theme.h"

#include "../../hosting/pages/loopback_files.h"
#include "../fake_help_links.h"
#include "fault_script.h"
#include "hosted_projects.h"
#include "screenshots.h"
#include "signal_gate.h"
#include "stand_in_client.h"
#include "task_runner.h"

#include <QApplication>
#include <QCoroSignal>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace hosted_publish_file_button_test {

using Action = HostedPublishFileButton::Action;
using LocalCloud::Fault;

namespace {

// One case for the choice of buttons. An empty `state` means that no project is remembered for the
// file, and `activeDeployment` then has no effect.
struct ActionsRow
{
    const char *name;
    std::optional<HostedProjectState> state;
    bool activeDeployment;
    QList<Action> actions;
};

// Needs no server or window, because the choice of actions is a static function of the remembered
// project.
class OfferedActions : public testing::TestWithParam<ActionsRow>
{
};

TEST_P(OfferedActions, FollowTheRememberedProjectsState)
{
    const ActionsRow &row = GetParam();
    std::optional<HostedProjectDTO> project;
    // Without a state the project stays empty, which is how a file that was not published before
    // is represented.
    if (row.state)
        project = HostedProjectDTO {.id = "hp_1",
                                    .name = "Launch",
                                    .state = *row.state,
                                    .activeDeploymentId = row.activeDeployment
                                        ? std::optional<QString>("dep_1")
                                        : std::nullopt};
    // The lists are compared in order, so this fixes the order of the actions as well as which
    // ones are offered.
    EXPECT_EQ(HostedPublishFileButton::actions(project), row.actions);
}

// The state is decided before the deployment: Suspended and Deleting offer Publish although they
// have a deployment. The deployment matters for Active, where having one adds Unpublish to Update.
INSTANTIATE_TEST_SUITE_P(
    States, OfferedActions,
    testing::Values(
        ActionsRow {"NoneRemembered", std::nullopt, false, {Action::Publish}},
        ActionsRow {"Suspended", HostedProjectState::Suspended, true, {Action::Publish}},
        ActionsRow {"Deleting", HostedProjectState::Deleting, true, {Action::Publish}},
        ActionsRow {"Deleted", HostedProjectState::Deleted, false, {Action::Publish}},
        ActionsRow {"Unknown", HostedProjectState::Unknown, false, {Action::Publish}},
        ActionsRow {"Unpublished",
                    HostedProjectState::Unpublished,
                    false,
                    {Action::Update, Action::Republish}},
        ActionsRow {
            "ActiveWithoutADeployment", HostedProjectState::Active, false, {Action::Update}},
        ActionsRow {"ActiveAndLive",
                    HostedProjectState::Active,
                    true,
                    {Action::Update, Action::Unpublish}}),
    [](const testing::TestParamInfo<ActionsRow> &info) { return std::string(info.param.name); });

// The title becomes the suggested project name in the publish test. The stylesheet and the image
// are relative links, which resolve against the files that SetUp writes next to the page.
const QByteArray launchPage = "<html><head><title>Launch notes</title>"
                              "<link rel=stylesheet href=\"style.css\"></head>"
                              "<body><h1>Launch</h1><img src=\"img/logo.png\"></body></html>";

// Runs the button with a real store, publish centre and sheets. The button goes into a window with
// a dialog host, so the unpublish question appears there as it would in the app.
class PublishFileButton : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(standIn.cloud);
        ASSERT_TRUE(work.isValid());
        // All three files go under "site", the folder that the centre is given for the agent
        // "critic".
        write("site/launch.html", launchPage);
        write("site/style.css", "h1{color:#3b82f6}");
        // The bytes start with the PNG signature and continue with filler, so this is not a
        // picture that could be drawn.
        write("site/img/logo.png", "\x89PNG\r\n\x1a\n" + QByteArray(64, 'l'));
        window.resize(640, 120);
        // As on a file page: the control in the row of the page's actions.
        auto *row = new QHBoxLayout(&window);
        row->addWidget(new QPushButton(QStringLiteral("Open"), &window));
        row->addWidget(new QPushButton(QStringLiteral("Save a copy…"), &window));
        row->addStretch(1);
    }

    // Creates missing parent folders first, because opening a QFile for writing does not create
    // them. The ASSERT leaves this helper but does not by itself stop the caller.
    void write(const QString &relative, const QByteArray &bytes)
    {
        const QString path = work.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    LocalCloud::HostedProjects &hosted()
    {
        return standIn.cloud->state().area<LocalCloud::HostedProjects>();
    }
    // Waits for the policy as well as for availability, so that a test does not go on with half of
    // what the store reads.
    void bind()
    {
        center.configure(standIn.client.get(), standIn.ws);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return store.available() && store.policy(); }));
    }

    // The default bytes equal "launch.html" in the agent's folder. A test that passes other bytes
    // gets a page that does not match that file.
    HostedPublishFileButton *make(std::optional<QByteArray> bytes = launchPage)
    {
        auto *button = new HostedPublishFileButton(
            HostedPublishFileInputs {
                ArtifactRef {
                    .objectId = "obj_launch", .filename = "launch.html", .mime = "text/html"},
                [bytes]() -> QCoro::Task<std::optional<QByteArray>> { co_return bytes; },
                QStringLiteral("critic"), QStringLiteral("claude_code")},
            services, &window);
        // Position 2 puts the control after "Open" and "Save a copy…" and before the stretch, so
        // it sits with the other actions at the left.
        static_cast<QHBoxLayout *>(window.layout())->insertWidget(2, button);
        window.show();
        return button;
    }

    // Hidden buttons are skipped and the rest keep the order in which they are found, so tests
    // compare the whole row of titles with one list.
    static QStringList shown(const HostedPublishFileButton &button)
    {
        QStringList titles;
        for (const QPushButton *one : button.findChildren<QPushButton *>())
            if (one->isVisible())
                titles.append(one->text());
        return titles;
    }
    // Returns null when no visible button has this title. click() turns that into a test failure,
    // so callers can pass the result straight on.
    static QPushButton *titled(const HostedPublishFileButton &button, const QString &title)
    {
        for (QPushButton *one : button.findChildren<QPushButton *>())
            if (one->text() == title && one->isVisible())
                return one;
        return nullptr;
    }
    static void click(QWidget *widget)
    {
        ASSERT_TRUE(widget);
        QTest::mouseClick(widget, Qt::LeftButton);
    }
    // There is no sheet before preparing has finished or after it was closed, and null is returned
    // then, which click() reports.
    QPushButton *inSheet(const HostedPublishFileButton &button, const QString &name) const
    {
        return button.sheet() ? button.sheet()->findChild<QPushButton *>(name) : nullptr;
    }
    // Joins the text of all labels in the sheet, so a test can look for a phrase without depending
    // on which label holds it. Without a sheet the result is empty.
    QString sheetText(const HostedPublishFileButton &button) const
    {
        QStringList texts;
        if (button.sheet())
            for (const QLabel *label : button.sheet()->findChildren<QLabel *>())
                texts.append(label->text());
        return texts.join(u'\n');
    }

    // Later members take references to earlier ones: the store uses this clock, and the centre
    // uses the store, the ledger and the clock. Changing the order of declaration would hand out
    // members that are not built yet.
    TestSupport::StandInClient standIn;
    QTemporaryDir work;
    QTemporaryDir home;
    UserDefaults defaults {home.filePath("defaults.conf")};
    HostedProjectsStore store {standIn.clock};
    HostedSendLedger ledger;
    DiscussionService discussions {*standIn.client};
    HostedPublishCenter center {{store, ledger, standIn.clock, standIn.clock,
                                 [this](const QString &agentId) {
                                     // The button passes the agent's id, and just "critic" has a
                                     // folder here. Any other id gets no pane, so no author's
                                     // folder can be found through it.
                                     return agentId == u"critic"
                                         ? std::optional(
                                             HostedPublishCenter::AgentPane {work.filePath("site")})
                                         : std::nullopt;
                                 },
                                 [this]() -> DiscussionServicing & { return discussions; },
                                 [this] { return work.path(); }}};
    QList<QUrl> opened;
    HostedPublishSheets sheets {standIn.clock,
                                HostedCardActions {[this](const QUrl &url) { opened.append(url); },
                                                   [](const QString &) {}}};
    TWDialogCenter dialogs;
    FakeHelpLinks help;
    // The last field holds the download settings and starts out empty. The test with an outside
    // image fills it in before it makes its button.
    HostedPublishFileServices services {store,  center,  defaults, standIn.clock,
                                        sheets, dialogs, {}};
    // Declared after the services, so it is destroyed before them and takes the button, its child,
    // along while the store and the centre still exist.
    QWidget window;
    TWDialogHost *host = new TWDialogHost(dialogs, &window, 1, help);
};

} // namespace

TEST_F(PublishFileButton, APageIsPublishedFromItsFilePageThenUnpublishedAndPublishedAgain)
{
    Theme theme(*qApp);
    // The button is made before bind() on purpose: it has to stay hidden until the store knows
    // that hosting is offered, and then appear by itself.
    HostedPublishFileButton *button = make();
    EXPECT_FALSE(button->isVisibleTo(&window)) << "nothing shows while hosting is unknown";
    bind();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return button->isVisible(); }));
    EXPECT_EQ(shown(*button), QStringList({"Publish…"}));
    TestSupport::saveInBothSchemes(theme, "file-button-publish",
                                   [&](ColorScheme) { return window.grab(); });

    click(titled(*button, "Publish…"));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return button->prepared().has_value(); }));
    EXPECT_FALSE(button->isPreparing());
    ASSERT_TRUE(button->sheet() && button->sheet()->isVisible());
    EXPECT_EQ(button->prepared()->suggestedName, "Launch notes");
    // No project is remembered yet, so the sheet prepares a first publish. The same field is
    // filled when the page is updated further down.
    EXPECT_FALSE(button->prepared()->existing);
    EXPECT_TRUE(sheetText(*button).contains("Adapted for online"));
    button->sheet()->adjustSize();
    TestSupport::saveInBothSchemes(theme, "prepare-sheet-adapted",
                                   [&](ColorScheme) { return button->sheet()->grab(); });

    // Publishing from the sheet goes live, and the file remembers its project.
    click(inSheet(*button, "hosting.publish"));
    // `prepared` is tested before the coordinator is reached, because the wait evaluates this
    // repeatedly and the value is optional.
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        return button->prepared()
            && button->prepared()->coordinator->phase().kind
            == PublishCoordinator::Phase::Kind::Published;
    }));
    // The id is taken now because Done clears the prepared state, and the coordinator can no
    // longer be reached through the button after that.
    const QString projectId = button->prepared()->coordinator->outcome()->projectId;
    // The project is remembered under the artifact's object id, which is how the button finds it
    // again for the next action.
    EXPECT_EQ(HostedPagePackager::projectID("obj_launch", defaults), projectId);
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        return shown(*button) == QStringList({"Update publish…", "Unpublish"});
    }));
    const LocalCloud::HostedProject *project
        = hosted().find(projectId, LocalCloud::LocalCloudServer::developmentUser.id);
    ASSERT_TRUE(project);
    EXPECT_EQ(project->name, "Launch notes");
    // Done ends the sheet and drops what was prepared. The wait after it makes sure the next
    // prepared state is a new one.
    click(inSheet(*button, "hosting.done"));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !button->prepared(); }));
    TestSupport::saveInBothSchemes(theme, "file-button-published",
                                   [&](ColorScheme) { return window.grab(); });

    // "Update publish…" prepares again into the same project.
    click(titled(*button, "Update publish…"));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return button->prepared().has_value(); }));
    ASSERT_TRUE(button->prepared()->existing);
    // The same id shows that an update goes into the project already published and does not create
    // a second one.
    EXPECT_EQ(button->prepared()->existing->id, projectId);
    // Closing the sheet must clear the prepared state just as Done does, here without publishing
    // anything.
    button->sheet()->close();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !button->prepared(); }));

    // "Unpublish" asks first.
    click(titled(*button, "Unpublish"));
    ASSERT_TRUE(button->confirmingUnpublish());
    auto *confirm = window.findChild<QPushButton *>("dialog.hostingUnpublish.primary");
    // The dialog is looked up again on each pass, since it may not be built or visible right after
    // the click. This replaces the pointer found before the wait.
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        confirm = window.findChild<QPushButton *>("dialog.hostingUnpublish.primary");
        return confirm && confirm->isVisible();
    }));
    // Room for the dialog over the page.
    window.resize(640, 380);
    TestSupport::saveInBothSchemes(theme, "file-button-unpublish-dialog",
                                   [&](ColorScheme) { return window.grab(); });
    click(confirm);
    window.resize(640, 120);
    // The row changes once the server has answered. An unpublished project offers Update and
    // Republish, shown as "Update publish…" and "Publish again".
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        return shown(*button) == QStringList({"Update publish…", "Publish again"});
    }));
    EXPECT_FALSE(button->confirmingUnpublish());
    EXPECT_EQ(hosted().find(projectId, LocalCloud::LocalCloudServer::developmentUser.id)->state,
              "unpublished");
    TestSupport::saveInBothSchemes(theme, "file-button-unpublished",
                                   [&](ColorScheme) { return window.grab(); });

    // Publishing again shows no sheet to confirm: the test clicks nothing more and waits for the
    // row of a live project to return.
    click(titled(*button, "Publish again"));
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        return shown(*button) == QStringList({"Update publish…", "Unpublish"});
    }));
}

TEST_F(PublishFileButton, AFailedUnpublishKeepsTheProjectAndSaysSoUntilTheNextAction)
{
    Theme theme(*qApp);
    bind();
    // The file was published before.
    const HostedProjectDTO project
        = TestSupport::runTask(HostedProjectsService(*standIn.client)
                                   .create("Launch", HostedVisibility::Private, standIn.ws))
              .value()
              .value();
    // Links the file to the project by hand, which saves going through the sheet. The project was
    // created on the server, so its id is a real one.
    HostedPagePackager::remember(project.id, "obj_launch", defaults);
    // The store is told that the project is active with a deployment, although nothing was
    // uploaded. That combination is what makes the button offer Unpublish.
    store.upsert(HostedProjectDTO {project.id,
                                   "Launch",
                                   {},
                                   {},
                                   HostedVisibility::Private,
                                   HostedProjectState::Active,
                                   QStringLiteral("dep_1")});
    HostedPublishFileButton *button = make();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return button->isVisible(); }));
    ASSERT_EQ(shown(*button), QStringList({"Update publish…", "Unpublish"}));
    // The fault is tied to this one request, so all other calls still work and the failure can
    // come from unpublishing alone.
    standIn.cloud->faults().add(
        Fault::status(500, "internal", "boom")
            .on("POST", "/api/hosted-projects/" + project.id + "/unpublish"));
    click(titled(*button, "Unpublish"));
    QPushButton *confirm = nullptr;
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        confirm = window.findChild<QPushButton *>("dialog.hostingUnpublish.primary");
        return confirm && confirm->isVisible();
    }));
    click(confirm);
    // The error is waited for because it arrives with the server's reply, after the dialog has
    // been confirmed.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return button->error().has_value(); }));
    // The person sees a general sentence. The server's own text, "boom", must not reach the page.
    EXPECT_EQ(*button->error(), "That didn't work. Try again.");
    EXPECT_FALSE(button->isPreparing());
    // The same two actions remain after the failure, so the project still counts as live and
    // unpublishing can be tried again.
    EXPECT_EQ(shown(*button), QStringList({"Update publish…", "Unpublish"}));
    auto *line = button->findChild<QLabel *>("hosting.publishFile.error");
    ASSERT_TRUE(line && line->isVisible());
    EXPECT_EQ(line->text(), "That didn't work. Try again.");
    EXPECT_EQ(line->textFormat(), Qt::PlainText);
    TestSupport::saveInBothSchemes(theme, "file-button-failed",
                                   [&](ColorScheme) { return window.grab(); });
}

TEST_F(PublishFileButton, WhileItPreparesEveryButtonWaitsAndAnUnreadablePageSaysSo)
{
    bind();
    // The page's bytes come only once the test lets them.
    SignalGate gate;
    // Built by hand because make() returns the bytes at once. This reader waits at the gate and
    // then yields nothing, which covers both the waiting state and the unreadable page. No agent
    // is named either.
    HostedPublishFileButton *button = new HostedPublishFileButton(
        HostedPublishFileInputs {ArtifactRef {.objectId = "obj_gone", .filename = "gone.html"},
                                 [&gate]() -> QCoro::Task<std::optional<QByteArray>> {
                                     // The reader is suspended here until the test opens the gate.
                                     // It refers to the test's local gate, so it has to finish
                                     // before the test returns.
                                     co_await qCoro(&gate, &SignalGate::opened);
                                     co_return std::nullopt;
                                 },
                                 std::nullopt, std::nullopt},
        services, &window);
    static_cast<QHBoxLayout *>(window.layout())->insertWidget(2, button);
    window.show();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return button->isVisible(); }));
    click(titled(*button, "Publish…"));
    // Preparing has to begin within the click itself. The button is disabled at once, which keeps
    // a second click from starting another preparation.
    ASSERT_TRUE(button->isPreparing());
    // A disabled button is still visible, so titled() finds it.
    EXPECT_FALSE(titled(*button, "Publish…")->isEnabled());
    auto *loader = button->findChild<QWidget *>("hosting.publishFile.loader");
    ASSERT_TRUE(loader);
    EXPECT_TRUE(loader->isVisible());
    gate.open();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !button->isPreparing(); }));
    // Empty bytes end the preparation with a message and no sheet. The button is enabled again, so
    // the person can retry.
    EXPECT_EQ(button->error(), "Couldn't read this page.");
    EXPECT_FALSE(button->prepared());
    EXPECT_FALSE(loader->isVisible());
    EXPECT_TRUE(titled(*button, "Publish…")->isEnabled());
}

TEST_F(PublishFileButton, AnOutsideImageIsOfferedAsACopyThatLandsUnderVendor)
{
    Theme theme(*qApp);
    // The file server speaks TLS with this certificate, so the test cannot go on without it.
    ASSERT_FALSE(HostingTests::testCertificate().certificate.isNull());
    // This makes 98 bytes, 8 of signature and 90 of filler. The Content-Length header below is
    // computed from the size, so the two stay in step if the filler changes.
    const QByteArray logo = "\x89PNG\r\n\x1a\n" + QByteArray(90, 'o');
    HostingTests::LoopbackFiles files(QHash<QByteArray, HostingTests::Route> {
        {"/logo.png",
         {"HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: "
              + QByteArray::number(logo.size()),
          logo}}});
    ASSERT_NE(files.port(), 0);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // Replaces the list of certificate authorities with the test's own certificate, so the
    // download accepts the loopback server.
    tls.setCaCertificates({HostingTests::testCertificate().certificate});
    services.downloads = {.resolver = std::make_shared<HostingTests::ScriptedResolver>(
                              QList<QList<QHostAddress>> {{QHostAddress(QHostAddress::LocalHost)}}),
                          .policy = std::make_shared<HostingTests::LoopbackPolicy>(
                              files.port(), QStringList {"127.0.0.1"}),
                          .tls = tls};
    const QString url = QStringLiteral("https://files.test:%1/logo.png").arg(files.port());
    const QByteArray page = "<title>Outside</title><img src=\"" + url.toUtf8() + "\">";
    // Not in the author's folder: the page goes alone, its image from another site.
    bind();
    // These bytes differ from the "launch.html" on disk, although the button still carries that
    // filename and the agent's id.
    HostedPublishFileButton *button = make(page);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return button->isVisible(); }));
    click(titled(*button, "Publish…"));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return button->sheet() != nullptr; }));
    QPushButton *download = inSheet(*button, "hosting.downloadCopies");
    ASSERT_TRUE(download && download->isVisible());
    button->sheet()->adjustSize();
    TestSupport::saveInBothSchemes(theme, "prepare-sheet-download-offer",
                                   [&](ColorScheme) { return button->sheet()->grab(); });
    // The folder's path is saved before the click, because downloading prepares the page again in
    // a new folder and replaces the coordinator.
    const QString firstScratch = button->prepared()->coordinator->scratch()->url();
    click(download);
    // A changed path is the sign that the second preparation is in place. The sheet stays open
    // throughout, and its text is read again afterwards.
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return button->prepared()->coordinator->scratch()->url() != firstScratch; }));
    // The copy is filed under the name of the host it came from, so the sheet lists it below
    // "vendor/files.test/".
    EXPECT_TRUE(sheetText(*button).contains("vendor/files.test/"));
    // Counts the whole test: one request covers both the offer and the copy, so the image was not
    // fetched a second time.
    EXPECT_EQ(files.requests(), 1);
    // The first folder went once nothing held it.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !QFileInfo::exists(firstScratch); }));
    button->sheet()->adjustSize();
    TestSupport::saveInBothSchemes(theme, "prepare-sheet-with-copy",
                                   [&](ColorScheme) { return button->sheet()->grab(); });
}

TEST_F(PublishFileButton, ItIsAbsentWhileHostingIsNotOffered)
{
    // Switched off before the centre is configured, so the store's first read already finds
    // hosting not offered.
    hosted().offered = false;
    center.configure(standIn.client.get(), standIn.ws);
    HostedPublishFileButton *button = make();
    // There is no event to wait for when something should stay absent. The test gives the server's
    // answer 200 ms to arrive and then checks that the button is still hidden.
    TestSupport::processEventsFor(std::chrono::milliseconds(200));
    EXPECT_FALSE(store.available());
    EXPECT_FALSE(button->isVisible());
}

} // namespace hosted_publish_file_button_test

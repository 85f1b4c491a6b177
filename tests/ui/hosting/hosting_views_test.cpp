// The publish request and receipt cards and the "Publish" panel, over the real store and
// centre against the stand-in.
#include "discussion/discussion_service.h"
#include "hosting/hosted_projects_store.h"
#include "hosting/hosted_publish_center.h"
#include "ui/hosting/hosted_feed_cards.h"
#include "ui/hosting/publish_panel.h"
#include "ui/hosting/publish_sheet.h"
#include "ui/kit/theme.h"

#include "../system_link_handler.h"
#include "hosted_projects.h"
#include "screenshots.h"
#include "stand_in_client.h"
#include "task_runner.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace hosting_views_test {

using Kind = HostedPublishCenter::RequestState::Kind;
using RequestState = HostedPublishCenter::RequestState;
using namespace std::chrono_literals;

namespace {

// The hosting views' sheet as a plain note, so the panel has something of its own to show.
class NoteSheets final : public PublishSheets
{
public:
    // Keeps the callback that ends the session before building the label, so a test can finish the
    // panel as a sheet's last button would. The label belongs to parent, and its text shows that
    // the session's name reached the sheet.
    QWidget *makeSheet(PublishSheetInputs inputs, QWidget *parent) override
    {
        finish = inputs.onFinished;
        return new QLabel(QStringLiteral("The sheet for ") + inputs.session.name, parent);
    }
    // Empty until a sheet has been made, and calling it then would throw std::bad_function_call. A
    // later sheet replaces it, so it belongs to the panel opened last.
    std::function<void()> finish;
};

// The store, the centre and the cards wired to a local server, with a built site in a temporary
// folder. The members are built from one another, so their order matters: each comes after those
// it is constructed from, and they are destroyed in reverse, the cards first and the server last.
class HostingViews : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on to use
        // a server that did not start.
        ASSERT_TRUE(standIn.cloud);
        // Fixes the time, because the requests and the person's message are dated relative to this
        // clock.
        standIn.clock.setWallClock(QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC));
        for (const char *file : {"dist/index.html", "dist/app.js"}) {
            // QFile does not create missing folders, so dist has to exist before the first file is
            // opened for writing.
            QDir().mkpath(QFileInfo(folder.filePath(file)).path());
            QFile out(folder.filePath(file));
            out.open(QIODevice::WriteOnly);
            out.write("<p>built</p>");
        }
        // The panels show the plain note unless a test sets another maker before it opens one.
        center.setPanelMaker(publishPanelMaker(center, sheets));
    }
    // Takes the maker away while sheets still exists. As sheets is declared after center, it is
    // destroyed first, and the centre would otherwise be left holding a maker built from it.
    void TearDown() override { center.setPanelMaker({}); }

    // Gives the server's own records and not a copy, so a test can change what the server offers
    // or look at what was really stored.
    LocalCloud::HostedProjects &hosted()
    {
        return standIn.cloud->state().area<LocalCloud::HostedProjects>();
    }
    void bind()
    {
        // Configuring starts the work but does not finish it: the store becomes available after
        // the server has answered, which is why the wait follows.
        center.configure(standIn.client.get(), standIn.ws);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return store.available(); }));
    }

    // Builds an agent's request to publish dir. The parent id is derived from the event id, so
    // evt_r1 gets evt_h_evt_r1, and separate requests in one test never share a message. A dir
    // other than dist names a folder SetUp does not create, which makes the publish fail.
    HostedFeedRequest request(const QString &eventId, HostedVisibility visibility,
                              const QString &dir = QStringLiteral("dist"))
    {
        // Used twice below, in the stamp and in the request itself. The ledger entry is recorded
        // under the same id, which ties the request to the person's message.
        const QString parent = QStringLiteral("evt_h_") + eventId;
        return {{dir, QStringLiteral("Launch page ") + eventId, visibility, parent, std::nullopt},
                eventId,
                QStringLiteral("critic"),
                std::nullopt,
                standIn.clock.now().addSecs(-10),
                parent};
    }
    // The person asked for it a minute ago.
    void asked(const HostedFeedRequest &request)
    {
        // Dated fifty seconds before the request, which is itself ten seconds old, so the message
        // comes first. The name critic is the one the request carries. Reading parentEventId
        // without a check relies on request() having set it.
        ledger.record(*request.stamp.parentEventId, std::nullopt, {"critic"},
                      standIn.clock.now().addSecs(-60));
    }
    // The cast is not checked at run time and holds as long as requestCard builds a
    // HostedRequestCard. The card comes without a parent, so the caller must own it or put it in a
    // layout.
    HostedRequestCard *card(const HostedFeedRequest &request)
    {
        return static_cast<HostedRequestCard *>(cards.requestCard(request));
    }
    static QString status(QWidget *card)
    {
        // Finds the label by the start of its name, so the caller need not know the part that
        // differs between cards. Without such a label the result is an empty string, which matches
        // none of the expected texts.
        for (QLabel *line : card->findChildren<QLabel *>()) {
            if (line->objectName().startsWith(QLatin1String("hosting.requestStatus.")))
                return line->text();
        }
        return QString();
    }
    PublishPanelWindow *panel() const
    {
        // Searches the application's windows, because the centre opens the panel itself and the
        // tests get no pointer to it. Hidden windows are passed over, so a closed panel that has
        // not been deleted yet counts as gone.
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (auto *window = qobject_cast<PublishPanelWindow *>(top);
                window && window->isVisible())
                return window;
        }
        return nullptr;
    }

    TestSupport::StandInClient standIn;
    QTemporaryDir folder;
    HostedProjectsStore store {standIn.clock};
    HostedSendLedger ledger;
    DiscussionService discussions {*standIn.client};
    // Both folder callbacks give the temporary folder, whichever pane is asked for, so a request's
    // dist resolves to the files written in SetUp. They capture the fixture and look the path up
    // when called.
    HostedPublishCenter center {{store, ledger, standIn.clock, standIn.clock,
                                 [this](const QString &) {
                                     return std::optional(
                                         HostedPublishCenter::AgentPane {folder.path()});
                                 },
                                 [this]() -> DiscussionServicing & { return discussions; },
                                 [this] { return folder.path(); }}};
    NoteSheets sheets;
    // Collects the links a card asks to open, in order, so a test can check for exactly one and no
    // browser starts.
    QList<QUrl> opened;
    QString copied;
    // The two actions write to opened and copied, keeping both the desktop's browser and its
    // clipboard out of these tests.
    HostedFeedCards cards {store, center,
                           HostedCardActions {[this](const QUrl &url) { opened.append(url); },
                                              [this](const QString &text) { copied = text; }}};
};

} // namespace

TEST(HostedRequestCardLines, SayTheStateAndTheVisibilityAskedFor)
{
    // A pointer to a static function: the wording can be checked from a state and a visibility
    // with no card or window.
    const auto line = &HostedRequestCard::statusLine;
    EXPECT_EQ(line(RequestState::idle(), HostedVisibility::Public),
              "Ready to publish · asks for public · nothing is online yet");
    EXPECT_EQ(line(RequestState::idle(), HostedVisibility::Private),
              "Ready to publish · asks for private · nothing is online yet");
    // The visibility that was really published wins over the one asked for: the request says
    // private, the project went out as public, and the line reads Public.
    EXPECT_EQ(line(RequestState::published(QUrl("https://a.b.test"), HostedVisibility::Public),
                   HostedVisibility::Private),
              "Published · Public");
    // A working or failed state brings its own text, which is shown unchanged and without the
    // visibility.
    EXPECT_EQ(line(RequestState::working("Publishing…"), HostedVisibility::Private), "Publishing…");
    EXPECT_EQ(line(RequestState::failed("Couldn't read that build."), HostedVisibility::Private),
              "Couldn't read that build.");
}

TEST_F(HostingViews, ARequestCardShowsOnlyWhileHostingIsOfferedAndPublishesTheAsk)
{
    // Set before the centre is configured, so the first thing the store learns is that hosting is
    // not on offer.
    hosted().offered = false;
    center.configure(standIn.client.get(), standIn.ws);
    const HostedFeedRequest ask = request("evt_r1", HostedVisibility::Private);
    asked(ask);
    std::unique_ptr<HostedRequestCard> shown(card(ask));
    // Nothing should happen here, and there is no condition to wait for. Running the event loop
    // for a moment gives a wrong publish the chance to show itself.
    TestSupport::processEventsFor(50ms);
    EXPECT_TRUE(shown->isHidden());
    // Not shown, so not considered: the person's message still waits.
    EXPECT_TRUE(ledger.lookup(*ask.stamp.parentEventId));
    hosted().offered = true;
    // The offer was changed directly in the server's records, so the store has to ask again to
    // find out.
    store.refresh();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return store.available(); }));
    EXPECT_FALSE(shown->isHidden());
    // No button is pressed: a private request that answers the person's recent message publishes
    // itself once its card may be shown.
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        return status(shown.get()) == "Published · Private";
    })) << status(shown.get()).toStdString();
    auto *open = shown->findChild<QPushButton *>("hosting.requestOpen.evt_r1");
    // isVisibleTo asks whether something between the button and the card hides it, so the answer
    // does not depend on the card being on screen.
    ASSERT_TRUE(open && open->isVisibleTo(shown.get()));
    QTest::mouseClick(open, Qt::LeftButton);
    // The address comes from the project's title, "Launch page evt_r1", in lower case with spaces
    // and the underscore turned into hyphens.
    EXPECT_EQ(opened, QList {QUrl("https://launch-page-evt-r1.tallowin-sites.test")});
}

TEST_F(HostingViews, APublicRequestWaitsForThePanelWhichStaysWhileItUploads)
{
    bind();
    const HostedFeedRequest ask = request("evt_r2", HostedVisibility::Public);
    asked(ask);
    std::unique_ptr<HostedRequestCard> shown(card(ask));
    shown->show();
    // Gives the request time to publish itself if it were going to. Although the person asked for
    // it, a public one must still be waiting afterwards.
    TestSupport::processEventsFor(50ms);
    EXPECT_EQ(status(shown.get()), "Ready to publish · asks for public · nothing is online yet");
    auto *publish = shown->findChild<QPushButton *>("hosting.requestPublish.evt_r2");
    ASSERT_TRUE(publish);
    EXPECT_EQ(publish->text(), "Publish…");
    QTest::mouseClick(publish, Qt::LeftButton);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return panel() != nullptr; }));
    PublishPanelWindow *window = panel();
    EXPECT_EQ(window->windowTitle(), "Publish");
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::Tool));
    // The label is the one NoteSheets made, so the panel really took its content from the maker.
    EXPECT_TRUE(window->findChild<QLabel *>());

    // A second press only brings the open panel forward.
    QTest::mouseClick(publish, Qt::LeftButton);
    // The same window, not merely some panel: a second press must not start another session over
    // the running one.
    EXPECT_EQ(panel(), window);

    // Holds back the server's answers so that the publish is still under way when the window is
    // closed. The prefix ends in a slash, so a POST to /api/hosted-projects itself is not held,
    // just those below it. They stay held until gate->open().
    auto gate = std::make_shared<LocalCloud::ReplyGate>();
    standIn.cloud->faults().add(
        LocalCloud::Fault::held(gate)
            .on("POST", "/api/hosted-projects/", LocalCloud::Fault::PathMatch::Prefix)
            .nth(2)
            .times(100));
    // Valid because the open panel has a session. The publish is started on its coordinator
    // directly, since the plain note has no button to press.
    HostedPublishCenter::Session &session = *center.session();
    auto running = session.coordinator->publish(
        session.build,
        PublishCoordinator::Target::newProject(session.name, HostedVisibility::Public), standIn.ws);
    // The close below has to meet a busy coordinator. Closing earlier would test an idle panel,
    // which is allowed to go.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return session.coordinator->phase().isBusy(); }));
    // The window refuses while the upload runs: it must stay visible and remain the same window,
    // so the person doesn't lose sight of the work.
    window->close();
    TestSupport::processEventsFor(50ms);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(panel(), window);
    gate->open();
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        return session.coordinator->phase().kind == PublishCoordinator::Phase::Kind::Published;
    }));
    // Does what a sheet's Done button would. The panel is expected to go after this, and the card
    // then shows the outcome.
    sheets.finish();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return panel() == nullptr; }));
    EXPECT_EQ(status(shown.get()), "Published · Public");
}

TEST_F(HostingViews, ThePanelShowsThePublishSheetWhichPublishesTheRequest)
{
    // Replaces the note with the real sheet. The maker has to be set before present, which is when
    // the panel gets its content.
    HostedPublishSheets realSheets(standIn.clock,
                                   {[this](const QUrl &url) { opened.append(url); },
                                    [this](const QString &text) { copied = text; }});
    center.setPanelMaker(publishPanelMaker(center, realSheets));
    bind();
    const HostedFeedRequest ask = request("evt_r5", HostedVisibility::Public);
    // Opens the panel straight from the request, with neither a card nor a recorded message, so
    // what follows depends on the sheet alone.
    center.present(ask.stamp, HostedPublishCenter::Context::of(ask));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return panel() != nullptr; }));
    PublishPanelWindow *window = panel();
    auto *sheet = window->findChild<PublishSheet *>("hosting.sheet");
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(sheet->downloadTried());
    auto *name = sheet->findChild<QLineEdit *>("hosting.nameField");
    ASSERT_TRUE(name);
    // The name field starts with the title from the request, and the test publishes it unedited.
    EXPECT_EQ(name->text(), "Launch page evt_r5");
    // Pressing Publish starts the upload, and the sheet stays open on its result until Done is
    // pressed.
    QTest::mouseClick(sheet->findChild<QPushButton *>("hosting.publish"), Qt::LeftButton);
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        return sheet->coordinator().phase().kind == PublishCoordinator::Phase::Kind::Published;
    }));
    QTest::mouseClick(sheet->findChild<QPushButton *>("hosting.done"), Qt::LeftButton);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return panel() == nullptr; }));
    // The centre remembers the outcome by event id after the panel has gone, which is how a card
    // for this request would know about it.
    EXPECT_EQ(center.state("evt_r5").kind, Kind::Published);
    ASSERT_EQ(hosted().projects.size(), 1);
    // The project is recorded under the workspace it was published from, and the single record
    // shows that the publish ran once.
    EXPECT_EQ(hosted().projects.first().originWorkspaceId, standIn.ws);
}

TEST_F(HostingViews, AReceiptCardShowsAProjectLinkOfTheHostingDomainOnly)
{
    const HostedProjectReceiptStamp receipt {
        "hp_0123456789abcdef0123456789abcdef", "dep_0123456789abcdef0123456789abcdef",
        "Launch page", QUrl("https://launch.tallowin-sites.test"), HostedVisibility::Private};
    std::unique_ptr<QWidget> shown(cards.receiptCard(receipt));
    // Before the store is available there is nothing to judge the link by, so the card starts
    // hidden and appears once bind has finished.
    EXPECT_TRUE(shown->isHidden());
    bind();
    EXPECT_FALSE(shown->isHidden());
    // The button's name ends in the project's id, so the receipts of different projects can be
    // told apart.
    auto *copy = shown->findChild<QPushButton *>(
        "hosting.receiptCopy.hp_0123456789abcdef0123456789abcdef");
    ASSERT_TRUE(copy);
    QTest::mouseClick(copy, Qt::LeftButton);
    EXPECT_EQ(copied, "https://launch.tallowin-sites.test");
    EXPECT_EQ(copy->text(), "Copied");
    QTest::mouseClick(
        shown->findChild<QPushButton *>("hosting.receiptOpen.hp_0123456789abcdef0123456789abcdef"),
        Qt::LeftButton);
    EXPECT_EQ(opened, QList {receipt.url});

    // Just the address differs from the receipt shown above and the store is already available, so
    // the host outside the hosting domain is what keeps this card hidden.
    HostedProjectReceiptStamp elsewhere = receipt;
    elsewhere.url = QUrl("https://launch.example.com");
    std::unique_ptr<QWidget> hidden(cards.receiptCard(elsewhere));
    EXPECT_TRUE(hidden->isHidden());
}

TEST(DesktopHostedCardActions, OpenALinkInTheDesktopsBrowserAndCopyToTheClipboard)
{
    // The program's cards hand a project's link to the browser, never to the sign-in redirect.
    TestSupport::SystemLinkHandler browser({QStringLiteral("https")});
    // The actions the program itself uses, unlike the recording ones in the fixture. The handler
    // for https is in place first, so the link ends up in its list and no real browser opens.
    const HostedCardActions actions = desktopHostedCardActions();
    actions.openLink(QUrl("https://launch.tallowin-sites.test"));
    EXPECT_EQ(browser.opened, QList {QUrl("https://launch.tallowin-sites.test")});
    actions.copyText(QStringLiteral("https://launch.tallowin-sites.test/about"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "https://launch.tallowin-sites.test/about");
}

TEST_F(HostingViews, GalleryOfTheCardsInEachStateAndThePanel)
{
    // Makes pictures for people to look at, so it runs just when a folder for them is given.
    if (qEnvironmentVariableIsEmpty("TALLOWIN_SCREENSHOT_DIR"))
        GTEST_SKIP() << "pictures only";
    Theme theme(*qApp);
    bind();
    QWidget gallery;
    gallery.setObjectName("gallery");
    auto *column = new QVBoxLayout(&gallery);
    const HostedFeedRequest published = request("evt_done", HostedVisibility::Private);
    asked(published);
    column->addWidget(card(published));
    // The finished card must be done before the fault further down is added, or its own upload
    // would be held as well.
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return center.state("evt_done").kind == Kind::Published; }));
    // Never recorded in the ledger and public besides, so it stays at the ready line.
    column->addWidget(card(request("evt_idle", HostedVisibility::Public)));
    // The folder named missing does not exist, so this publish ends in the failed state.
    const HostedFeedRequest failing = request("evt_fail", HostedVisibility::Private, "missing");
    asked(failing);
    column->addWidget(card(failing));
    // From here on, creating a project gets no answer, which keeps the next card in its working
    // state long enough for the picture.
    auto gate = std::make_shared<LocalCloud::ReplyGate>();
    standIn.cloud->faults().add(
        LocalCloud::Fault::held(gate).on("POST", "/api/hosted-projects").times(10));
    const HostedFeedRequest working = request("evt_work", HostedVisibility::Private);
    asked(working);
    column->addWidget(card(working));
    column->addWidget(cards.receiptCard({"hp_0123456789abcdef0123456789abcdef",
                                         "dep_0123456789abcdef0123456789abcdef", "Launch page",
                                         QUrl("https://launch-page.tallowin-sites.test"),
                                         HostedVisibility::Private}));
    gallery.resize(560, 420);
    gallery.show();
    // Both cards must have settled in their states before the picture, or it might show them part
    // of the way there.
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        return center.state("evt_fail").kind == Kind::Failed
            && center.state("evt_work").kind == Kind::Working;
    }));
    TestSupport::saveInBothSchemes(theme, "publish-cards",
                                   [&](ColorScheme) { return gallery.grab(); });
    // Lets the held request finish, so it does not hang on while the panel is photographed.
    gate->open();

    center.present(request("evt_idle", HostedVisibility::Public).stamp,
                   HostedPublishCenter::Context::of(request("evt_idle", HostedVisibility::Public)));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return panel() != nullptr; }));
    TestSupport::saveInBothSchemes(theme, "publish-panel",
                                   [&](ColorScheme) { return panel()->grab(); });
    panel()->close();
}

} // namespace hosting_views_test

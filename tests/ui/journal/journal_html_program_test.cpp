// The Journal in the running program against the stand-in, in a program that may start the web
// engine: HTML outputs get thumbnails of their pages. With TALLOWIN_SCREENSHOT_DIR set, it saves
// the Journal with them in both colour schemes.
#include "app/app_context.h"
#include "artifacts.h"
#include "fault_script.h"
#include "journal_workspace.h"
#include "local_cloud_server.h"
#include "manual_clock.h"
#include "screenshots.h"
#include "started_program.h"
#include "task_runner.h"
#include "test_environment.h"
#include "ui/chrome/dizuri_sidebar.h"
#include "ui/chrome/journal_destination.h"
#include "ui/journal/journal_home_view.h"
#include "ui/journal/journal_preview_store.h"
#include "ui/kit/accessibility_ids.h"
#include "ui/onboarding/finish_setup_row.h"
#include "ui/shell/dashboard_window.h"
#include "ui/shell/tallowin_app.h"
#include "ui/shell/ui_context.h"
#include "ui/web/web_sandbox.h"

#include <QDir>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <limits>

#include <gtest/gtest.h>

namespace journal_html_program_test {

using namespace std::chrono_literals;
using LocalCloud::LocalCloudServer;
using TestSupport::waitUntil;
using Case = JournalPreviewStore::Phase::Case;

// Styles are inline and nothing is fetched, so the page renders from its own text. It names fixed
// colours and no colour scheme, so it keeps its light look in both runs.
const char *const dashboardPage = R"(<!doctype html><html><head><title>Checkout funnel</title>
<style>body{margin:0;font-family:sans-serif;background:#f6f7fb;color:#1d2433}
header{background:#3a7bd5;color:white;padding:28px 36px;font-size:34px;font-weight:bold}
.row{display:flex;gap:20px;padding:28px 36px}.card{flex:1;background:white;border-radius:14px;
padding:20px;box-shadow:0 2px 6px #0002}.n{font-size:40px;font-weight:bold;color:#3a7bd5}
.bar{height:18px;border-radius:9px;background:#e06c3c;margin:10px 36px}</style></head><body>
<header>Checkout funnel</header><div class="row"><div class="card"><div class="n">4,812</div>
visits</div><div class="card"><div class="n">61%</div>reached payment</div><div class="card">
<div class="n">2.4%</div>dropped at address</div></div><div class="bar" style="width:80%"></div>
<div class="bar" style="width:55%"></div><div class="bar" style="width:30%"></div></body></html>)";

// The counterpart that follows the scheme: a cream page with dark text in light, a near-black one
// with pale text in dark. Its thumbnail shows which appearance the engine took.
const char *const releaseNotes = R"(<!doctype html><html><head><title>Release notes</title>
<meta name="color-scheme" content="light dark"><style>body{margin:0;padding:32px 40px;
font-family:serif;font-size:22px;background:#fffdf5;color:#222}h1{font-size:44px;margin:0 0 12px}
@media (prefers-color-scheme: dark){body{background:#1b1d23;color:#e8e8e8}}
li{margin:8px 0}</style></head><body><h1>Docs refresh</h1><p>What changed this week:</p><ul>
<li>New pricing page walkthrough</li><li>Screenshots of the address form</li>
<li>A shorter first-run guide</li></ul></body></html>)";

// Each a process of its own (as ctest runs them): the engine starts in the appearance of the
// moment, dark or light, once per process.
class JournalHTMLProgram : public testing::TestWithParam<ColorScheme>
{
};

TEST_P(JournalHTMLProgram, HtmlOutputsGetThumbnailsOfTheirPages)
{
    const bool dark = GetParam() == ColorScheme::Dark;
    // The server is given a pointer to this clock, so the clock is declared first and destroyed
    // after it.
    TestSupport::ManualClock serverClock {QDateTime::currentDateTimeUtc()};
    const std::unique_ptr<LocalCloudServer> cloud = LocalCloudServer::start(&serverClock);
    ASSERT_TRUE(cloud);
    const QString ws = TestSupport::seedSelectedWorkspace(*cloud, {});
    ASSERT_TRUE(TestSupport::preparePastWelcome());
    const auto seeded = TestSupport::JournalWorkspace::seed(cloud->state(), serverClock, ws);
    // Each page the newest output of its room, so the room leads with it.
    QStringList pages;
    for (const auto &[name, html, room] :
         {std::tuple {"checkout-funnel.html", dashboardPage, seeded.checkout},
          std::tuple {"release-notes.html", releaseNotes, seeded.docs}}) {
        // The artifact is stored before the message, which needs its id. The ids are kept because
        // the preview keys and the tiles' object names are matched by them later.
        pages << LocalCloud::addArtifact(cloud->state(), ws, name, "text/html", html)
                     .value("id")
                     .toString();
        // The artifact was stored without a room. This message places it in one, by carrying the
        // artifact's id among its attachments and the room's id in the event.
        cloud->state().area<LocalCloud::EventLog>().append(
            cloud->state(), ws,
            {"agent.message", "agent.message",
             QJsonObject {{"text", "Here it is."},
                          {"attachments", QJsonArray {QJsonObject {{"object_id", pages.last()}}}},
                          {"mentions", QJsonArray {"claude"}}},
             room, std::nullopt, std::nullopt, "claude", "claude", std::nullopt});
    }

    // The Journal waits for its first load until the appearance is set.
    auto gate = std::make_shared<LocalCloud::ReplyGate>();
    // Set before the program starts, so that its first request for events is already held. The
    // hold covers up to five requests, in case the program asks more than once before the gate
    // opens.
    cloud->faults().add(
        LocalCloud::Fault::held(gate).on("GET", "/api/workspaces/" + ws + "/events").times(5));
    const std::unique_ptr<TallowinApp> app = TestSupport::startProgram(cloud->baseUrl());
    Theme &theme = app->ui().theme();
    // This has to come before the gate opens. The engine keeps the appearance it starts with, so a
    // thumbnail begun earlier would fix the machine's own scheme for the rest of the process.
    theme.setSchemeOverride(GetParam());
    gate->open();
    ASSERT_TRUE(waitUntil([&] { return app->context().selectedWorkspaceId() == ws; }, 60s));
    app->finishSetupEnvironment()->setLookAroundDismissed();
    DashboardWindow *window = app->dashboardIfOpen();
    ASSERT_TRUE(waitUntil([&] { return window->findChild<TWDizuriSidebar *>(); }, 60s));
    window->resize(1280, 860);
    // Walks down from the window on each call and gives null while any step is missing, so it can
    // be polled while the destination is still being built.
    const auto journal = [&]() -> JournalHomeView * {
        QWidget *detail = window->currentDetail();
        auto *destination = detail ? detail->findChild<JournalDestination *>() : nullptr;
        return destination ? destination->view() : nullptr;
    };
    ASSERT_TRUE(waitUntil(
        [&] { return journal() && journal()->face() == JournalHomeView::Face::Filled; }, 60s));

    // Both pages come in as pictures, drawn by the engine in its sandbox.
    JournalPreviewStore &previews = app->ui().journalPreviews();
    // How many of the pages have pictures held for the scheme.
    const auto pictured = [&](bool dark) {
        // The bars are part of the match: they keep the scheme, and the id below, from matching as
        // a mere piece of another field in the key.
        const QString scheme = dark ? QStringLiteral("|dark|") : QStringLiteral("|light|");
        // Counts pages and not keys: a page with several pictures in the scheme still counts once,
        // so 2 means that both pages have one.
        return std::count_if(pages.begin(), pages.end(), [&](const QString &id) {
            return std::any_of(previews.order().begin(), previews.order().end(),
                               [&](const QString &key) {
                                   return key.contains("|" + id + "|") && key.contains(scheme);
                               });
        });
    };
    // The long limit has to cover the start of the engine as well as two renders, which the
    // thumbnailer takes one after the other.
    ASSERT_TRUE(waitUntil([&] { return pictured(dark) == 2; }, 90s));
    EXPECT_TRUE(app->ui().webSandbox().started());
    // Holds only if the override was in place before the first page made the engine start.
    EXPECT_EQ(app->ui().webSandbox().startedDark(), dark);
    // The two rooms' cards in view, the upper one near the top.
    auto *scroll = journal()->findChild<QScrollArea *>("journal.scroll");
    ASSERT_TRUE(scroll);
    // Starts at the largest int so that the first tile's position replaces it.
    int top = std::numeric_limits<int>::max();
    for (const QString &id : pages) {
        auto *tile = journal()->findChild<QWidget *>("journal.preview." + accessibilitySlug(id));
        ASSERT_TRUE(tile);
        // Measured in the scrolled content and not in the viewport, so the result does not depend
        // on where the view is scrolled now.
        top = std::min(top, tile->mapTo(scroll->widget(), QPoint()).y());
    }
    // Leaves 240 pixels above the upper tile. A tile at 900 gives 660; one at 100 gives -140,
    // which the scroll bar holds at its minimum of 0, so the tile then sits at 100.
    scroll->verticalScrollBar()->setValue(top - 240);
    // Gives the scroll and the repaints it causes time to happen before the window is grabbed.
    TestSupport::processEventsFor(400ms);
    const QString dir = qEnvironmentVariable("TALLOWIN_SCREENSHOT_DIR");
    // Without the variable no picture is saved, but the checks above have run all the same.
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        const QString file = QStringLiteral("journal-html-thumbnails-%1.png")
                                 .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"));
        EXPECT_TRUE(window->grab().save(QDir(dir).filePath(file)));
    }
    theme.setSchemeOverride(std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Schemes, JournalHTMLProgram,
                         testing::Values(ColorScheme::Light, ColorScheme::Dark),
                         [](const testing::TestParamInfo<ColorScheme> &info) {
                             // The name ends the test's full name, as in
                             // "Schemes/JournalHTMLProgram.HtmlOutputsGetThumbnailsOfTheirPages/Dark",
                             // so each scheme can be picked and run in a process of its own.
                             // GoogleTest needs these names to be unique and made of letters,
                             // digits and underscores.
                             return info.param == ColorScheme::Dark ? std::string("Dark")
                                                                    : std::string("Light");
                         });

} // namespace journal_html_program_test

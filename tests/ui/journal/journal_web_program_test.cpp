// The Journal in the running program against the stand-in, in a program that may start the web
// engine: HTML outputs get thumbnails of their pages, SVG outputs thumbnails of their drawings
// (drawn by the program's Mermaid page). With TALLOWIN_SCREENSHOT_DIR set, it saves the Journal
// with them in both colour schemes.
#include "app/app_context.h"
#include "artifacts.h"
#include "fault_script.h"
#include "journal_workspace.h"
#include "local_cloud_server.h"
#include "manual_clock.h"
#include "program_test.h"
#include "screenshots.h"
#include "task_runner.h"
#include "test_environment.h"
#include "ui/chrome/dizuri_sidebar.h"
#include "ui/chrome/journal_destination.h"
#include "ui/chrome/ui_context.h"
#include "ui/journal/journal_home_view.h"
#include "ui/journal/journal_preview_store.h"
#include "ui/kit/accessibility_ids.h"
#include "ui/onboarding/finish_setup_row.h"
#include "ui/shell/dashboard_window.h"
#include "ui/shell/tallowin_app.h"
#include "ui/web/web_sandbox.h"

#include <QDir>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <limits>

#include <gtest/gtest.h>

#include <tuple>

namespace journal_web_program_test {

using namespace std::chrono_literals;
using LocalCloud::LocalCloudServer;
using TestSupport::waitUntil;
using Case = JournalPreviewStore::Phase::Case;

// Declares no color-scheme and sets its own fixed colours, so the page itself asks for the same
// look in a light and a dark run. Like the other three contents it is a raw string without a
// delimiter of its own: the first closing parenthesis followed by a double quote ends it, so that
// pair must not appear inside.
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

// The counterpart to the dashboard: it declares both schemes and swaps its colours in a media
// query, so its picture depends on the scheme the engine runs in.
const char *const releaseNotes = R"(<!doctype html><html><head><title>Release notes</title>
<meta name="color-scheme" content="light dark"><style>body{margin:0;padding:32px 40px;
font-family:serif;font-size:22px;background:#fffdf5;color:#222}h1{font-size:44px;margin:0 0 12px}
@media (prefers-color-scheme: dark){body{background:#1b1d23;color:#e8e8e8}}
li{margin:8px 0}</style></head><body><h1>Docs refresh</h1><p>What changed this week:</p><ul>
<li>New pricing page walkthrough</li><li>Screenshots of the address form</li>
<li>A shorter first-run guide</li></ul></body></html>)";

// States its size twice, as width and height and as a viewBox of the same 560 by 350.
const char *const funnelChart = R"(<svg xmlns="http://www.w3.org/2000/svg" width="560" height="350"
viewBox="0 0 560 350"><rect width="560" height="350" rx="18" fill="#f4f6fb"/>
<text x="32" y="56" font-family="sans-serif" font-size="30" font-weight="bold" fill="#1d2433">Checkout funnel</text>
<rect x="32" y="90" width="480" height="44" rx="8" fill="#3a7bd5"/>
<rect x="32" y="150" width="330" height="44" rx="8" fill="#5b93e0"/>
<rect x="32" y="210" width="190" height="44" rx="8" fill="#e06c3c"/>
<rect x="32" y="270" width="90" height="44" rx="8" fill="#c0392b"/></svg>)";

// Has a viewBox but no width or height, so only the 400 by 250 box gives its proportions, 8 to 5
// as in the funnel chart. It also carries a script element, so the input is more than plain
// shapes.
const char *const docsMap = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 400 250">
<rect width="400" height="250" fill="#fffdf5"/><circle cx="90" cy="125" r="56" fill="#52c878"/>
<circle cx="210" cy="90" r="40" fill="#f5b84b"/><circle cx="310" cy="160" r="48" fill="#a78bfa"/>
<line x1="90" y1="125" x2="210" y2="90" stroke="#333" stroke-width="4"/>
<line x1="210" y1="90" x2="310" y2="160" stroke="#333" stroke-width="4"/>
<script>document.title = 'ran';</script></svg>)";

// The outputs of one kind, one in each of the two rooms.
struct JournalWebCase
{
    // Becomes the first part of the test's name, so it may hold only letters and digits and must
    // differ between cases.
    const char *name;
    // Picks the branch of checks in the test body ("html" or anything else) and goes into the
    // screenshot's file name.
    QString slug;
    const char *mimeType;
    const char *checkoutName;
    const char *checkoutContent;
    const char *docsName;
    const char *docsContent;
};

// Filled by position, and nearly all the fields are plain strings: two swapped values would still
// compile and seed the wrong output.
const JournalWebCase htmlPages {
    "HtmlPages",          "html",      "text/html", "checkout-funnel.html", dashboardPage,
    "release-notes.html", releaseNotes};
const JournalWebCase svgDrawings {
    "SvgDrawings", "svg",          "image/svg+xml", "checkout-funnel.svg",
    funnelChart,   "docs-map.svg", docsMap};

// Each a process of its own (as ctest runs them): the engine starts in the appearance of the
// moment, dark or light, once per process.
class JournalWebProgram
    : public TestSupport::ProgramTest
    , public testing::WithParamInterface<std::tuple<JournalWebCase, ColorScheme>>
{
protected:
    // Handed to the server by address and to the seeding by reference, so both read the same
    // clock.
    TestSupport::ManualClock serverClock {QDateTime::currentDateTimeUtc()};
};

// The order matters: the workspace is seeded before the program starts, the events reply is held
// before the first request can be made, and the scheme is set before the reply is let go. Only
// then can the outputs load and bring the engine up in the scheme under test.
TEST_P(JournalWebProgram, OutputsGetThumbnailsOfWhatTheyShow)
{
    const JournalWebCase &kind = std::get<0>(GetParam());
    const ColorScheme scheme = std::get<1>(GetParam());
    const bool dark = scheme == ColorScheme::Dark;
    // A fatal failure inside a helper only leaves the helper; the wrapper ends the test too,
    // before the cloud is used.
    ASSERT_NO_FATAL_FAILURE(startCloud({.clock = &serverClock}));
    const auto seeded = TestSupport::JournalWorkspace::seed(cloud->state(), serverClock, ws);
    // Each output the newest of its room, so the room leads with it.
    QStringList pages;
    for (const auto &[name, content, room] :
         {std::tuple {kind.checkoutName, kind.checkoutContent, seeded.checkout},
          std::tuple {kind.docsName, kind.docsContent, seeded.docs}}) {
        // The id is kept first because the message below attaches the output by it, through the
        // list's last entry.
        pages << LocalCloud::addArtifact(cloud->state(), ws, name, kind.mimeType, content)
                     .value("id")
                     .toString();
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
    // Added before the program starts, so that its earliest request for events already meets the
    // gate.
    cloud->faults().add(
        LocalCloud::Fault::held(gate).on("GET", "/api/workspaces/" + ws + "/events").times(5));
    ASSERT_NO_FATAL_FAILURE(startProgram());
    Theme &theme = app->ui().theme();
    theme.setSchemeOverride(scheme);
    gate->open();
    ASSERT_TRUE(waitUntil([&] { return app->context().selectedWorkspaceId() == ws; },
                          TestSupport::programBound));
    app->finishSetupEnvironment()->setLookAroundDismissed();
    DashboardWindow *window = app->dashboardIfOpen();
    ASSERT_TRUE(waitUntil([&] { return window->findChild<TWDizuriSidebar *>(); }, 60s));
    window->resize(1280, 860);
    // Looks the view up afresh on each call and gives null while any step on the way is missing,
    // so it can be polled while the window is still being built.
    const auto journal = [&]() -> JournalHomeView * {
        QWidget *detail = window->currentDetail();
        auto *destination = detail ? detail->findChild<JournalDestination *>() : nullptr;
        return destination ? destination->view() : nullptr;
    };
    ASSERT_TRUE(waitUntil(
        [&] { return journal() && journal()->face() == JournalHomeView::Face::Filled; }, 60s));

    // Both outputs come in as pictures, drawn in the sandbox.
    JournalPreviewStore &previews = app->ui().journalPreviews();
    // How many of the pages have pictures held for the scheme.
    const auto pictured = [&](bool dark) {
        // The bars on both sides make the match cover a whole field of the key, not a piece of a
        // longer one.
        const QString held = dark ? QStringLiteral("|dark|") : QStringLiteral("|light|");
        return std::count_if(pages.begin(), pages.end(), [&](const QString &id) {
            // Counts outputs, not keys: two keys for the first output and none for the second give
            // 1, so the wait for 2 needs both.
            return std::any_of(previews.order().begin(), previews.order().end(),
                               [&](const QString &key) {
                                   return key.contains("|" + id + "|") && key.contains(held);
                               });
        });
    };
    ASSERT_TRUE(waitUntil([&] { return pictured(dark) == 2; }, 90s));
    EXPECT_TRUE(app->ui().webSandbox().started());
    if (kind.slug == "html") {
        // A page that declares dark follows the scheme the engine started in.
        EXPECT_EQ(app->ui().webSandbox().startedDark(), dark);
    } else {
        EXPECT_TRUE(app->ui().mermaid().rendersSVG());
        // Keys in another phase are passed over; only one that claims an image must really have
        // it.
        for (const QString &key : previews.order()) {
            const auto phase = previews.phase(key);
            if (phase.kind == Case::Image)
                EXPECT_FALSE(phase.image.isNull());
        }
    }
    // The two rooms' cards in view, the upper one near the top.
    auto *scroll = journal()->findChild<QScrollArea *>("journal.scroll");
    ASSERT_TRUE(scroll);
    // Starts at the largest int so that the first tile found replaces it.
    int top = std::numeric_limits<int>::max();
    for (const QString &id : pages) {
        auto *tile = journal()->findChild<QWidget *>("journal.preview." + accessibilitySlug(id));
        ASSERT_TRUE(tile);
        // Measured in the scrolled content, not the viewport, so the present scroll position does
        // not change the result.
        top = std::min(top, tile->mapTo(scroll->widget(), QPoint()).y());
    }
    // Leaves 240 px above the upper tile. The scroll bar clamps to its range: a tile at 100 asks
    // for -140 and gets its minimum.
    scroll->verticalScrollBar()->setValue(top - 240);
    TestSupport::processEventsFor(400ms);
    // Unset and empty read the same here, and then no picture is saved.
    const QString dir = qEnvironmentVariable("TALLOWIN_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        // Kind and scheme are both in the name, as in journal-svg-thumbnails-dark.png, so the four
        // runs do not overwrite each other.
        const QString file
            = QStringLiteral("journal-%1-thumbnails-%2.png")
                  .arg(kind.slug, dark ? QStringLiteral("dark") : QStringLiteral("light"));
        EXPECT_TRUE(window->grab().save(QDir(dir).filePath(file)));
    }
    theme.setSchemeOverride(std::nullopt);
}

// Two kinds by two schemes make four tests, HtmlPagesLight, HtmlPagesDark, SvgDrawingsLight and
// SvgDrawingsDark.
INSTANTIATE_TEST_SUITE_P(
    Kinds, JournalWebProgram,
    testing::Combine(testing::Values(htmlPages, svgDrawings),
                     testing::Values(ColorScheme::Light, ColorScheme::Dark)),
    [](const testing::TestParamInfo<std::tuple<JournalWebCase, ColorScheme>> &info) {
        return std::string(std::get<0>(info.param).name)
            + (std::get<1>(info.param) == ColorScheme::Dark ? "Dark" : "Light");
    });

} // namespace journal_web_program_test

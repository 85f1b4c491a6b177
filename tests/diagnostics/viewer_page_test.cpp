// The take viewer on the real loopback server in headless Chromium, on virtual time: fixture
// takes played at their speeds with the gap cut, the keys and the scrub bar, refused and hostile
// takes, a dropped file, an export then play through a double of the takes routes, and the
// show's tables run in the page.
#include "diagnostics/loopback/debug_http_server.h"
#include "diagnostics/loopback/viewer_page.h"

#include "headless_chromium.h"
#include "loopback_mirror_double.h"
#include "manual_clock.h"
#include "task_runner.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <memory>

namespace viewer_page_test {

namespace {

using TestSupport::ChromiumPage;
using TestSupport::HeadlessChromium;
using TestSupport::waitUntil;

// The first of twelve ports the server may take, 24350 to 24361. Tests read the real address from
// base and never build it from this number.
constexpr quint16 rangeBase = 24350;
// The zero point of every take here: event times are millisecond offsets from it. It is fixed in
// UTC, so the takes come out the same in each time zone.
const QDateTime start = QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);

// "/viewer" as the page handler answers it.
class ViewerRoute : public DebugHTTPRouteHandling
{
public:
    // Only the path is compared, so "/viewer?take=..." and "/viewer?export=history" get the same
    // page, and the page's own script acts on the query.
    void handle(const DebugHTTPConnection &connection, const DebugHTTPRequest &request,
                DebugHTTPServer &server) override
    {
        if (request.path == QStringLiteral("/viewer"))
            server.sendResponse(connection,
                                DebugHTTPResponse {QStringLiteral("200 OK"),
                                                   QStringLiteral("text/html; charset=utf-8"),
                                                   viewerPageHTML().toUtf8()});
        else
            server.sendResponse(connection,
                                DebugHTTPResponse::plainText("404 Not Found", "not found\n"));
    }
};

// The takes routes as the takes subsystem answers them: stored takes by name, and an export
// that stores the composed take under its name.
class TakesRouteDouble : public DebugHTTPRouteHandling
{
public:
    // Keyed by bare file name. The server shares this object with the fixture, so a take inserted
    // in the middle of a test is served at the next request.
    QHash<QString, QByteArray> takes;
    // What an export stores. While it is empty, an export is still answered but adds no take.
    QByteArray exported;
    // The name in this reply must equal the key that handle stores under, since the page goes on
    // to fetch the take by the name it was given.
    QByteArray exportReply
        = R"({"ok":true,"name":"take-export_1.json","path":"/x","events":2,"capped":false})";
    // One entry for each export request, in order, so a test can tell that exactly one was made
    // and for which source.
    QStringList exportSources;

    // Two cases: "/export" records, stores and replies, and every other path is read as "/takes/"
    // plus a name.
    void handle(const DebugHTTPConnection &connection, const DebugHTTPRequest &request,
                DebugHTTPServer &server) override
    {
        if (request.path == QStringLiteral("/export")) {
            exportSources << request.query.value(QStringLiteral("source"));
            // Stored before the reply is sent, because the page may ask for the take as soon as it
            // has the name.
            if (!exported.isEmpty())
                takes.insert(QStringLiteral("take-export_1.json"), exported);
            server.sendResponse(connection, DebugHTTPResponse::json(exportStatus, exportReply));
            return;
        }
        // "/takes/take-gap.json" leaves "take-gap.json". A path shorter than the prefix leaves an
        // empty name, which no test stores, so it ends in the 404.
        const QString name = request.path.mid(QStringLiteral("/takes/").size());
        if (takes.contains(name))
            server.sendResponse(connection, DebugHTTPResponse::json("200 OK", takes.value(name)));
        else
            server.sendResponse(
                connection,
                DebugHTTPResponse::json("404 Not Found", R"({"ok":false,"error":"no such take"})"));
    }
    // Set together with exportReply to play a refused export, as in "409 Conflict" with an error
    // text.
    QString exportStatus = QStringLiteral("200 OK");
};

// A complete cast row. Tests add or replace single keys with insert, such as recipeId, room or a
// hostile role. The avatar number matches a key of the take's avatars map, 1 to "1".
QJsonObject castRow(const QString &id, const QString &name, const QString &color, int avatar = 1)
{
    return {{"agentId", id},     {"name", name},     {"role", "Builder"},
            {"colorHex", color}, {"avatar", avatar}, {"model", "Opus 5"},
            {"effort", "high"},  {"online", true},   {"coordinator", false}};
}

// The offset serves as sequence number and as time: line(600000, ...) has seq 600000 and the time
// 09:10:00.000Z. Details other than a plain agent message, such as "human.message" or one with
// addressees after an arrow, are passed in.
QJsonObject line(qint64 ms, const QString &agent, const QString &text,
                 const QString &detail = QStringLiteral("agent.message"))
{
    return {{"seq", ms},       {"at", start.addMSecs(ms).toString(Qt::ISODateWithMs)},
            {"kind", "event"}, {"agentId", agent},
            {"text", text},    {"detail", detail}};
}

// A one-pixel PNG, Base64.
const QString pixel = QStringLiteral("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+"
                                     "M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==");

// A round face of one colour with a darker ring, as PNG in Base64.
QString avatarPicture(const QColor &color)
{
    QImage image(96, 96, QImage::Format_ARGB32);
    image.fill(color.darker(260));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(color);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(22, 18, 52, 52));
    painter.drawRoundedRect(QRectF(14, 66, 68, 40), 20, 20);
    // Painting has to end before the image is saved, so that the encoder reads the finished
    // pixels.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // Base64 is pure ASCII, so the Latin-1 conversion loses nothing. The result has no data URL
    // prefix, the same form as pixel.
    return QString::fromLatin1(bytes.toBase64());
}

// A take the viewer accepts, so that a test states only what differs. Keys in extra replace whole
// top-level values and are not merged: a test that passes "room" must give every room field it
// needs.
QJsonObject takeOf(const QJsonArray &events, const QJsonObject &extra = {})
{
    QJsonObject take {
        {"version", 1},
        {"cast",
         QJsonArray {castRow("ada", "Ada", "#F5B31E", 1), castRow("nova", "Nova", "#B4E22E", 2)}},
        {"events", events},
        {"room",
         QJsonObject {{"name", "Launch"},
                      {"kind", "room"},
                      {"room_id", "obj_room"},
                      {"tasks_total", 5},
                      {"tasks_done", 2}}},
        {"names", QJsonObject {}},
        {"avatars", QJsonObject {{"1", pixel}, {"2", pixel}}},
        {"settings", QJsonObject {{"maxGapMs", 4000}}},
        {"source", "mirror"}};
    // insert overwrites an existing key, so {{"version", 2}} turns the valid take into one of
    // another version.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        take.insert(it.key(), it.value());
    return take;
}

QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A test stores a take in takes, calls open, then drives the player with keys, clicks or seek and
// moves page time with advance. Page time and the server's manual clock are separate; these tests
// move only the former.
class ViewerPageTest : public testing::Test
{
protected:
    void SetUp() override
    {
        DebugHTTPServer::Options options;
        options.firstPort = rangeBase;
        options.portCount = 12;
        server = std::make_unique<DebugHTTPServer>(clock, clock, options);
        // Both routes are set before start, so no request can arrive ahead of its handler.
        server->setPagesRoute(std::make_shared<ViewerRoute>());
        server->setTakesRoute(takes);
        // The outer optional says whether the callback has run, the inner one whether it brought
        // an address. The wait is on the outer, so a failed start shows as a clear failure and not
        // as a timeout.
        std::optional<std::optional<QUrl>> ready;
        server->start([&ready](const std::optional<QUrl> &url) { ready = url; });
        ASSERT_TRUE(waitUntil([&] { return ready.has_value(); }));
        ASSERT_TRUE(ready->has_value());
        // Taken from the server, since the port may be any of the twelve.
        base = ready->value();
        server->attachMirror(mirror.attachment());
        ASSERT_TRUE(browser.isRunning()) << browser.startError().toStdString();
        page = browser.openPage(1280, 720);
        ASSERT_TRUE(page) << browser.startError().toStdString();
    }

    // Opens the viewer at the query, lets its start-up fetches land, then holds page time, so
    // that only the budgets a test gives pass on the page's clock. A page whose time is held
    // loads nothing more: the next open takes a new page.
    void open(const QString &query, const QString &settled = QStringLiteral("P.st !== 'empty'"))
    {
        // held is never reset, so from the second call in a test onwards each open gets a new page
        // of the same size, and whatever was set on the old one, such as P.speed, is gone.
        if (held) {
            page = browser.openPage(1280, 720);
            ASSERT_TRUE(page) << browser.startError().toStdString();
        }
        ASSERT_TRUE(page->navigate(base.resolved(QUrl("/viewer" + query))))
            << page->lastError().toStdString();
        // The default condition waits for a take to be accepted. A refused or missing take stays
        // in 'empty', so those tests pass a condition on the notice instead.
        ASSERT_TRUE(page->waitFor(settled)) << query.toStdString();
        // The smallest budget is enough to hold the page's clock, and it leaves the timings that
        // follow practically unchanged.
        ASSERT_TRUE(page->advanceVirtualTime(1));
        held = true;
    }
    // Uses EXPECT because gtest's fatal assertions need a function returning void. A failure is
    // reported with its expression, and the caller goes on with null, which reads as 0, false or
    // an empty string.
    QJsonValue value(const QString &expression)
    {
        const std::optional<QJsonValue> result = page->evaluate(expression);
        EXPECT_TRUE(result) << expression.toStdString() << ": " << page->lastError().toStdString();
        return result.value_or(QJsonValue());
    }
    // Page time in steps of 100 ms, each ending with a frame: the player reads the time passed
    // at its frames, and a budget can pass without one.
    bool advance(int ms)
    {
        // The last step takes what remains: advance(250) runs budgets of 100, 100 and 50 ms.
        for (int passed = 0; passed < ms; passed += 100) {
            if (!page->advanceVirtualTime(std::min(100, ms - passed)))
                return false;
            // One frame at the time reached, so the player sees every budget.
            if (!page->evaluate("new Promise((done) => requestAnimationFrame(() => done(true)))"))
                return false;
        }
        return true;
    }
    // The player's position in its event list, which is also the number of events played so far: 0
    // before the start, the length of the list at the end.
    int fired() { return value("P.idx").toInt(); }
    QString state() { return value("P.st").toString(); }
    // Starts, resumes or restarts, depending on the state the player is in.
    void space() { ASSERT_TRUE(page->pressKey(" ", "Space", 32)); }
    // A real click of the page at (x, y).
    void click(double x, double y)
    {
        // Press and release at one point make the click. The coordinates are relative to the
        // viewport, as getBoundingClientRect gives them.
        for (const char *type : {"mousePressed", "mouseReleased"})
            ASSERT_TRUE(page->connection().call(
                "Input.dispatchMouseEvent",
                QJsonObject {
                    {"type", type}, {"x", x}, {"y", y}, {"button", "left"}, {"clickCount", 1}}));
    }

    // The clock, the mirror and the takes route are declared before the server that uses them, so
    // they are destroyed after it. In the same way page goes before browser.
    TestSupport::ManualClock clock;
    LoopbackTesting::MirrorDouble mirror;
    std::shared_ptr<TakesRouteDouble> takes = std::make_shared<TakesRouteDouble>();
    std::unique_ptr<DebugHTTPServer> server;
    QUrl base;
    HeadlessChromium browser;
    std::unique_ptr<ChromiumPage> page;
    // Whether page time has been stopped on the current page, which open reads to decide if it
    // needs a new one.
    bool held = false;
};

} // namespace

TEST_F(ViewerPageTest, TwoLinesTenMinutesApartPlayFourSecondsApartAtOneAndOneSecondAtFour)
{
    takes->takes.insert("take-gap.json",
                        json(takeOf({line(0, "ada", "Starting the hero."),
                                     line(600000, "nova", "Hero is done.")})));
    open("?take=take-gap.json");
    // A take opened by name waits for Space, unlike an exported one, which starts by itself.
    EXPECT_EQ(state(), "ready");
    EXPECT_EQ(value("document.title").toString(), "Tallowin Viewer");
    EXPECT_EQ(value("document.getElementById('room').textContent").toString(), "Launch");
    space();
    // The silence of 600000 ms is cut to the take's maxGapMs of 4000, so at 3800 ms only the line
    // at zero has played.
    ASSERT_TRUE(advance(3800));
    EXPECT_EQ(fired(), 1);
    EXPECT_EQ(state(), "playing");
    EXPECT_TRUE(value("document.getElementById('panel').classList.contains('hidden')").toBool());
    // Frames come about once a budget, so a line lands up to a few frames after its time.
    ASSERT_TRUE(advance(800));
    EXPECT_EQ(fired(), 2);
    EXPECT_EQ(state(), "ended");
    // From tasks_done and tasks_total in the take's room.
    EXPECT_EQ(value("document.getElementById('railTasks').textContent").toString(), "2 / 5");

    // At 4× the same cut silence lasts a second; Space at the end starts again.
    ASSERT_TRUE(page->evaluate("P.speed = 4"));
    space();
    ASSERT_TRUE(advance(800));
    EXPECT_EQ(fired(), 1);
    ASSERT_TRUE(advance(800));
    EXPECT_EQ(fired(), 2);
}

TEST_F(ViewerPageTest, ScrubSpaceEscapeAndHomeBehaveAsThePanelSays)
{
    // Lines at 0, 200, 400 and 600 seconds, so the middle of the bar is 300 seconds and lies
    // between the second and third line.
    takes->takes.insert(
        "take-keys.json",
        json(takeOf({line(0, "ada", "One."), line(200000, "nova", "Two."),
                     line(400000, "ada", "Three."), line(600000, "nova", "Four.")})));
    open("?take=take-keys.json");
    // A click in the middle of the scrub bar seeks there and pauses.
    const QJsonObject box = value("(() => { const r = document.getElementById('scrub')"
                                  ".getBoundingClientRect(); return {x: r.x, y: r.y, w: r.width,"
                                  " h: r.height}; })()")
                                .toObject();
    click(box["x"].toDouble() + box["w"].toDouble() / 2,
          box["y"].toDouble() + box["h"].toDouble() / 2);
    // The click reaches the page's script on its own time, so the state is waited for and not read
    // at once.
    ASSERT_TRUE(page->waitFor("P.st === 'paused'"));
    EXPECT_EQ(fired(), 2);
    // A seek also fills the feed with the lines before its target, not just the index.
    EXPECT_EQ(value("document.querySelectorAll('#feed .row').length").toInt(), 2);

    // Space continues from there; the silence to the next line is cut to the gap.
    space();
    // From 300 seconds the next line is 100 seconds off, cut to 4000 ms, so 3000 ms are not
    // enough.
    ASSERT_TRUE(advance(3000));
    EXPECT_EQ(fired(), 2);
    // Escape stops where it is, with the panel shown; Space resumes from the same point.
    ASSERT_TRUE(page->pressKey("Escape", "Escape", 27));
    EXPECT_EQ(state(), "stopped");
    EXPECT_FALSE(value("document.getElementById('panel').classList.contains('hidden')").toBool());
    space();
    // 3000 ms before Escape and 1800 after make 4800, past the gap of 4000. Had Escape started the
    // gap over, 1800 would not reach the third line.
    ASSERT_TRUE(advance(1800));
    EXPECT_EQ(fired(), 3);
    // Home restarts and shows the panel.
    ASSERT_TRUE(page->pressKey("Home", "Home", 36));
    EXPECT_EQ(state(), "ready");
    // Home also winds the index back and empties the feed, so a later start plays from the first
    // line.
    EXPECT_EQ(fired(), 0);
    EXPECT_EQ(value("document.querySelectorAll('#feed .row').length").toInt(), 0);
    EXPECT_FALSE(value("document.getElementById('panel').classList.contains('hidden')").toBool());
}

TEST_F(ViewerPageTest, RefusedTakesAndGapsOutsideTheRange)
{
    takes->takes.insert("take-v2.json", json(takeOf({line(0, "ada", "Hi.")}, {{"version", 2}})));
    // The state stays 'empty' for a refused take, so the opening waits for any notice and the next
    // step pins its wording.
    open("?take=take-v2.json", "document.getElementById('notice').textContent !== ''");
    ASSERT_TRUE(page->waitFor(
        "document.getElementById('notice').textContent === 'That file is not a take'"));
    EXPECT_EQ(state(), "empty");

    // Nothing is stored under this name, so the double answers 404 and the page shows a notice
    // other than the one for a malformed take.
    open("?take=take-gone.json",
         "document.getElementById('notice').textContent === 'Take not found'");
    // A name off the pattern loads nothing and leaves the empty stage.
    open("?take=../secret.json",
         "document.getElementById('notice').textContent.startsWith('Drop a take here to play it')");

    // One value below the range and one above: 100 is raised to 250 and 90000 lowered to 60000.
    for (const auto &[given, used] : {std::pair {100, 250}, std::pair {90000, 60000}}) {
        SCOPED_TRACE(given);
        // A name of its own for each value, so the two takes do not replace each other in the map.
        const QString name = QStringLiteral("take-gap%1.json").arg(given);
        takes->takes.insert(name,
                            json(takeOf({line(0, "ada", "One."), line(600000, "ada", "Two.")},
                                        {{"settings", QJsonObject {{"maxGapMs", given}}}})));
        open("?take=" + name);
        // The player and the field in the panel must both show the corrected value.
        EXPECT_EQ(value("P.maxGapMs").toInt(), used);
        EXPECT_EQ(value("document.getElementById('gap').value").toString(), QString::number(used));
    }
    // At 250 ms the ten minutes pass in a quarter second.
    space();
    // The page in use is the one from the loop's last pass, where the gap is 60000 ms, so a second
    // of page time plays only the first line.
    ASSERT_TRUE(advance(1000));
    EXPECT_EQ(fired(), 1);
}

TEST_F(ViewerPageTest, AHostileTakeAddsNoElementAndRunsNothing)
{
    // The two payloads set the same global to different values, so a failing page shows by the
    // value which of them ran.
    const QString img = QStringLiteral("<img src=x onerror=\"window.__pwned=1\">");
    const QString script = QStringLiteral("<script>window.__pwned=2</script>");
    // An object id cited in the message text. The names map below gives it a hostile name, which
    // the page puts in its place.
    const QString cited = QStringLiteral("obj_11111111-2222-3333-4444-555555555555");
    // The markup goes into every text the page draws from a take: the cast name and role, message,
    // tldr, file name, card title, room name and cited name.
    QJsonObject hostileRow = castRow("ada", img + script, "#F5B31E", 1);
    hostileRow.insert("role", img);
    QJsonObject attachment {{"objectId", "obj_f"}, {"filename", img + ".png"}, {"kind", "image"}};
    QJsonObject first = line(0, "ada", img + " look at " + cited + " " + script, "agent.message");
    first.insert("attachments", QJsonArray {attachment});
    first.insert("tldr", script);
    QJsonObject task {{"seq", 2},
                      {"at", start.addMSecs(1000).toString(Qt::ISODateWithMs)},
                      {"kind", "event"},
                      {"agentId", "ada"},
                      {"text", img},
                      {"detail", "task.created"},
                      {"board", QJsonObject {{"id", "obj_card"}, {"card", script}}}};
    // The third line comes from "x", who is not in the cast, so the path for an unknown speaker is
    // covered too. The avatar value would close an attribute and open a tag if it were pasted into
    // markup.
    takes->takes.insert(
        "take-hostile.json",
        json(takeOf({first, task, line(2000, "x", img, "human.message")},
                    {{"cast", QJsonArray {hostileRow}},
                     {"room", QJsonObject {{"name", img}, {"kind", "room"}, {"room_id", "r"}}},
                     {"names", QJsonObject {{cited, img + " " + script}}},
                     {"avatars", QJsonObject {{"1", "\"><img src=x onerror=alert(1)>"}}}})));
    // The ep and tag parameters carry markup as well, percent-encoded so that it arrives in the
    // page whole.
    open("?take=take-hostile.json&ep=" + QUrl::toPercentEncoding(img)
         + "&tag=" + QUrl::toPercentEncoding(script));
    // The page has scripts of its own, so the count is compared before and after playing and not
    // with zero.
    const int scriptsBefore = value("document.scripts.length").toInt();
    // seek counts in thousandths of the take, so 1000 is its end and all three events are played
    // at once.
    ASSERT_TRUE(page->evaluate("seek(1000)"));
    // Leaves time for an error handler to fire, had an image element been made.
    ASSERT_TRUE(advance(500));
    EXPECT_EQ(fired(), 3);
    EXPECT_EQ(value("document.scripts.length").toInt(), scriptsBefore);
    // Zero also covers the avatar: data that is not valid makes no image element at all.
    EXPECT_EQ(value("document.querySelectorAll('img').length").toInt(), 0);
    EXPECT_TRUE(value("typeof window.__pwned === 'undefined'").toBool());
    const QString text = value("document.body.innerText").toString();
    // The markup must still be readable on the page as typed, which shows that it was drawn as
    // text and not dropped.
    EXPECT_TRUE(text.contains(img)) << text.toStdString();
    EXPECT_TRUE(text.contains(script));
    // The cited name came from the take's own map, as text.
    EXPECT_TRUE(value("document.getElementById('feed').textContent")
                    .toString()
                    .contains(img + " " + script));
    // The invalid avatar data shows the initial.
    EXPECT_EQ(value("document.querySelector('#cast .face').textContent").toString(), "<");
}

TEST_F(ViewerPageTest, AvatarDataThatFailsToDecodeShowsTheInitial)
{
    // "AAAA" is well-formed Base64 but not a picture, so a check of the characters lets it through
    // and only the failed decoding can bring the initial.
    takes->takes.insert("take-faces.json",
                        json(takeOf({line(0, "ada", "One.")},
                                    {{"avatars", QJsonObject {{"1", "AAAA"}, {"2", pixel}}}})));
    open("?take=take-faces.json");
    // Decoding fails some time after the page is drawn, so the initial is waited for.
    ASSERT_TRUE(page->waitFor(
        "document.querySelectorAll('#cast .card')[0].querySelector('.face').textContent === 'A'"));
    // Nova's picture is valid and keeps its image, so one bad avatar does not affect the other.
    EXPECT_EQ(
        value("document.querySelectorAll('#cast .card')[1].querySelectorAll('img').length").toInt(),
        1);
}

TEST_F(ViewerPageTest, ADroppedFilePlays)
{
    QTemporaryDir folder;
    QFile file(folder.filePath("dropped.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(json(takeOf({line(0, "ada", "Dropped in."), line(5000, "nova", "Landed.")})));
    // Closed before the drop, so that the whole take is on disk when the browser reads it.
    file.close();
    QFile notTake(folder.filePath("plain.json"));
    ASSERT_TRUE(notTake.open(QIODevice::WriteOnly));
    // Proper JSON of version 1, yet refused: its cast and events are empty.
    notTake.write(R"({"version":1,"cast":[],"events":[]})");
    notTake.close();

    open("", "document.getElementById('notice').textContent.startsWith('Drop a take')");
    ASSERT_TRUE(page->dropFiles({notTake.fileName()}, 400, 300));
    ASSERT_TRUE(page->waitFor(
        "document.getElementById('notice').textContent === 'That file is not a take'"));
    // Dropped on the same page, so a refused file must not keep the next one from loading.
    ASSERT_TRUE(page->dropFiles({file.fileName()}, 400, 300));
    ASSERT_TRUE(page->waitFor("P.st === 'ready'"));
    space();
    // The five seconds between the lines are cut to four, so six are enough to reach the end.
    ASSERT_TRUE(advance(6000));
    EXPECT_EQ(state(), "ended");
    // The row with class d0 holds the line played last.
    EXPECT_EQ(value("document.querySelector('#feed .row.d0 .txt').textContent").toString(),
              "Landed.");
}

TEST_F(ViewerPageTest, AnExportIsPlayedByNameAndAFailedOneSaysWhy)
{
    // The source "history" is what adds "· history" to the room's name in the heading.
    takes->exported = json(takeOf({line(0, "ada", "From the history."), line(3000, "nova", "Yes.")},
                                  {{"source", "history"}}));
    // An export plays without a key press, so the settled state is 'playing', or 'ended' if it has
    // already run through.
    open("?export=history", "P.st === 'playing' || P.st === 'ended'");
    EXPECT_EQ(takes->exportSources, QStringList {"history"});
    // The page replaces its query with the stored name, so the address now points at the take
    // itself and no longer asks for an export.
    EXPECT_EQ(value("location.search").toString(), "?take=take-export_1.json");
    EXPECT_EQ(value("document.getElementById('room').textContent").toString(), "Launch · history");
    // The gap of 3000 ms is below the limit of 4000 and stays as it is, so 4500 ms reach the end.
    ASSERT_TRUE(advance(4500));
    EXPECT_EQ(state(), "ended");
    EXPECT_EQ(fired(), 2);

    // Later exports are answered as refused. The page must show the error text from the reply and
    // not the status.
    takes->exportStatus = "409 Conflict";
    takes->exportReply = R"({"ok":false,"error":"history export needs an open room"})";
    open("?export=history",
         "document.getElementById('notice').textContent.startsWith('Export failed')");
    EXPECT_EQ(value("document.getElementById('notice').textContent").toString(),
              "Export failed: history export needs an open room");
}

TEST_F(ViewerPageTest, TheShowsTablesRunInThePage)
{
    // The take matters little here: it only brings the page to a settled state in which its global
    // functions can be called.
    takes->takes.insert("take-empty.json", json(takeOf({line(0, "ada", "One.")})));
    open("?take=take-empty.json");
    // Board columns, tone words and ordinal suffixes.
    const QJsonObject tables = value(R"((() => ({
        columns: ['task.created','task.unstranded','task.claimed','task.unblocked','task.blocked',
                  'task.reclaim_exhausted','task.completed','task.archived'].map(columnOf),
        tones: ['It crashed again?', 'Fixed?', 'Is it ready?', 'Ship it!', "I can't tell",
                'Not approving this', 'stopwatch', 'Approved.', 'plain'].map(toneOf),
        ordinals: [1, 2, 3, 4, 11, 12, 13, 21, 22, 23, 111].map(ordinal),
    }))())")
                                   .toObject();
    // Archiving has no column, so columnOf gives null for it.
    EXPECT_EQ(tables["columns"].toArray(),
              (QJsonArray {"ready", "ready", "progress", "progress", "blocked", "blocked", "done",
                           QJsonValue::Null}));
    // Words weigh more than the closing mark: "It crashed again?" is a failure and "Fixed?" is
    // done, while "Is it ready?", with no such word, is a question.
    EXPECT_EQ(tables["tones"].toArray(),
              (QJsonArray {"failure", "done", "question", "exclamation", "failure", "failure",
                           QJsonValue::Null, "done", QJsonValue::Null}));
    // 11, 12, 13 and 111 take "th" although they end in 1, 2 or 3, while 21, 22 and 23 follow
    // their last digit.
    EXPECT_EQ(tables["ordinals"].toArray(),
              (QJsonArray {"1st", "2nd", "3rd", "4th", "11th", "12th", "13th", "21st", "22nd",
                           "23rd", "111th"}));

    // One card per persona, the seated one; a person's line makes the next agent answer "You".
    QJsonObject seated = castRow("ada-room", "Ada", "#F5B31E");
    seated.insert("recipeId", "ada-p");
    seated.insert("room", "obj_room");
    QJsonObject elsewhere = castRow("ada-team", "Ada", "#F5B31E");
    elsewhere.insert("recipeId", "ada-p");
    const QJsonArray cast {elsewhere, seated, castRow("nova", "Nova", "#B4E22E"),
                           castRow("milo", "Milo", "#3B82F6")};
    // Twelve lines over 11000 ms. Nova speaks at 1000, at 3000 and then eight times from 4000 on,
    // ten turns in all.
    QJsonArray events {
        line(0, "ada-room", "Opening."),
        line(1000, "nova", "Me and @nova and @ada-room?", "agent.message → @nova,@ada-room"),
        line(2000, "you", "Go on.", "human.message"), line(3000, "nova", "Then this.")};
    for (int i = 0; i < 8; ++i)
        events.append(line(4000 + i * 1000, "nova", QStringLiteral("Turn %1.").arg(i)));
    takes->takes.insert(
        "take-show.json",
        json(takeOf(
            events,
            {{"cast", cast},
             {"room",
              QJsonObject {{"name", "Launch"},
                           {"kind", "room"},
                           {"room_id", "obj_room"},
                           {"selected_team", QJsonArray {"ada-room", "ada-team", "nova"}}}}})));
    open("?take=take-show.json");
    // Milo is neither in the selected team nor a speaker, so he gets no card.
    EXPECT_EQ(
        value("[...document.querySelectorAll('#cast .cardName')].map(n => n.textContent).join('|')")
            .toString(),
        "Ada|Nova");
    EXPECT_EQ(value("[...S.cards.keys()].join('|')").toString(), "ada-room|nova");
    // 1000 ms out of 11000, expressed in the thousandths seek takes, so the first two lines have
    // played.
    ASSERT_TRUE(page->evaluate("seek(1000 * 1000 / 11000)"));
    // Its own id first: the chip names the speaker, the lower third answers the other.
    EXPECT_EQ(value("document.querySelector('#feed .row.d0 .chip').textContent").toString(),
              "👀 Nova");
    // The line is addressed to Nova and Ada, and Nova is its speaker, so she is passed over and
    // Ada is the one answered.
    EXPECT_EQ(value("document.getElementById('lowerAnswer').textContent").toString(),
              "answering Ada · 1st turn");
    EXPECT_EQ(value("document.querySelector('#feed .row.d0 .stamp').textContent").toString(), "?");
    ASSERT_TRUE(page->evaluate("seek(3000 * 1000 / 11000)"));
    // The line just before came from "you", so Nova's second turn answers the person.
    EXPECT_EQ(value("document.getElementById('lowerAnswer').textContent").toString(),
              "answering You · 2nd turn");
    EXPECT_FALSE(value("document.querySelector('#cast .card.lit') === null").toBool());
    ASSERT_TRUE(page->evaluate("seek(1000)"));
    // At the end Nova follows herself and addresses nobody, so there is no one to answer.
    EXPECT_EQ(value("document.getElementById('lowerAnswer').textContent").toString(), "");
    EXPECT_EQ(value("S.contributions.get('nova')").toInt(), 10);
    // Twelve lines have played but the feed keeps six rows, so older ones are removed as new ones
    // arrive.
    EXPECT_EQ(value("document.querySelectorAll('#feed .row').length").toInt(), 6);
}

TEST_F(ViewerPageTest, TheBoardTalliesMovesAndEachProducedObjectCountsOnce)
{
    // Builds a board event: the type goes into detail, and the card's id, which the board tallies
    // by, goes into board along with a title such as "Hero c1".
    const auto task = [](qint64 ms, const QString &type, const QString &card) {
        return QJsonObject {{"at", start.addMSecs(ms).toString(Qt::ISODateWithMs)},
                            {"kind", "event"},
                            {"agentId", "ada"},
                            {"text", "card"},
                            {"detail", type},
                            {"board", QJsonObject {{"id", card}, {"card", "Hero " + card}}}};
    };
    // obj_a is attached twice and obj_b has no filename, for the count and the fallback name
    // checked below.
    QJsonObject shipped = line(4000, "ada", "Here it is.");
    shipped.insert(
        "attachments",
        QJsonArray {QJsonObject {{"objectId", "obj_a"}, {"filename", "a.png"}, {"kind", "image"}},
                    QJsonObject {{"objectId", "obj_a"}, {"filename", "a.png"}, {"kind", "image"}},
                    QJsonObject {{"objectId", "obj_b"}, {"kind", "code"}}});
    // A line marked skip and one of kind "pty" are both left out when the take is loaded: seven
    // events go in and five stay, so the timeline ends at 4000 ms.
    QJsonObject skipped = line(5000, "ada", "Never shown.");
    skipped.insert("skip", true);
    QJsonObject pty = line(5500, "ada", "Never shown either.");
    pty.insert("kind", "pty");
    takes->takes.insert(
        "take-board.json",
        json(takeOf({task(0, "task.created", "c1"), task(1000, "task.claimed", "c1"),
                     task(2000, "task.claimed", "c1"), task(3000, "task.ready", "c2"), shipped,
                     skipped, pty})));
    open("?take=take-board.json");
    EXPECT_EQ(value("P.evs.length").toInt(), 5);
    ASSERT_TRUE(page->evaluate("seek(1000)"));
    // c1 was created and claimed, and c2 is ready, so one card waits and one is in progress. The
    // second claim of c1 adds nothing to the tally.
    EXPECT_EQ(value("[...document.querySelectorAll('#tiles .n')].map(n => n.textContent).join('|')")
                  .toString(),
              "1|1|0|0");
    // c2 first appears with "task.ready", never with "task.created", and is still announced as
    // added.
    EXPECT_EQ(value("document.getElementById('ticker').textContent").toString(),
              "ADDED “Hero c2” → To Do");
    // Half of 4000 ms is 2000, before c2 appears. Seeking back must therefore rebuild the board
    // and not only add to it.
    ASSERT_TRUE(page->evaluate("seek(2000 * 1000 / 4000)"));
    EXPECT_EQ(value("[...document.querySelectorAll('#tiles .n')].map(n => n.textContent).join('|')")
                  .toString(),
              "0|1|0|0");
    EXPECT_EQ(value("document.getElementById('ticker').textContent").toString(),
              "MOVED “Hero c1” → In Progress");
    ASSERT_TRUE(page->evaluate("seek(1000)"));
    EXPECT_EQ(value("document.querySelectorAll('#produced .file').length").toInt(), 2);
    EXPECT_EQ(value("document.getElementById('producedCount').textContent").toString(), "2");
    // obj_b stands first, ahead of the earlier obj_a, and shows "file" because it has no filename.
    EXPECT_EQ(value("document.querySelector('#produced .file .fileName').textContent").toString(),
              "file");
    EXPECT_FALSE(value("document.body.innerText.includes('Never shown')").toBool());

    // With reduced motion nothing animates.
    ASSERT_TRUE(page->emulateReducedMotion(true));
    EXPECT_EQ(
        value("getComputedStyle(document.querySelector('.badge .dot')).animationName").toString(),
        "none");
}

TEST_F(ViewerPageTest, MidPlayScreenshot)
{
    QJsonObject shipped
        = line(9000, "nova", "Shipped the hero — screenshot attached. Approved by @ada?",
               "agent.message → @ada");
    shipped.insert("attachments",
                   QJsonArray {QJsonObject {
                       {"objectId", "obj_shot"}, {"filename", "hero.png"}, {"kind", "image"}}});
    shipped.insert("tldr", "The hero section is live.");
    QJsonObject claimed {{"seq", 5},
                         {"at", start.addMSecs(6000).toString(Qt::ISODateWithMs)},
                         {"kind", "event"},
                         {"agentId", "nova"},
                         {"text", "Hero section"},
                         {"detail", "task.claimed"},
                         {"board", QJsonObject {{"id", "obj_card1"}, {"card", "Hero section"}}}};
    // A lifecycle event rather than a line. It counts towards the events played, which the index
    // below relies on.
    QJsonObject thinking {{"seq", 6},
                          {"at", start.addMSecs(9500).toString(Qt::ISODateWithMs)},
                          {"kind", "lifecycle"},
                          {"agentId", "ada"},
                          {"text", "inputVerified"}};
    takes->takes.insert(
        "take-shot.json",
        json(takeOf({line(0, "ada", "Morning! Eleven directions for the hero, #2 is the one.",
                          "agent.message → @nova"),
                     line(3000, "you", "Go with #2, keep it small.", "human.message"), claimed,
                     line(7000, "nova", "On it. The empty state crashed once, fixing that first."),
                     shipped, thinking, line(16000, "ada", "Later.")},
                    QJsonObject {{"avatars",
                                  QJsonObject {{"1", avatarPicture(QColor("#F5B31E"))},
                                               {"2", avatarPicture(QColor("#B4E22E"))}}}})));
    // The tag's space is percent-encoded in the query.
    open("?take=take-shot.json&ep=12&tag=Hero%20week");
    space();
    // Six events lie at 0, 3000, 6000, 7000, 9000 and 9500 ms with no gap over 4000. The 6500 ms
    // before the last line are cut to 4000, so it is due at 13500, and 12000 falls in the pause.
    ASSERT_TRUE(advance(12000));
    EXPECT_EQ(state(), "playing");
    EXPECT_EQ(fired(), 6);
    // Page time is held at this point, so the picture shows a fixed moment of the play.
    const QByteArray png = page->screenshot();
    EXPECT_FALSE(png.isEmpty());
    TestSupport::saveScreenshot(png, QStringLiteral("b-viewer-mid-play.png"));
}

} // namespace viewer_page_test

/*
 * Starts a PagesServer for each test, sends it raw HTTP requests over loopback and compares the
 * bytes that come back. Some tests change the server's cast or pictures between requests, so the
 * order of requests matters and picture calls add up within a test. Expected answers come from the
 * same page functions and reply helpers, which lets a comparison cover head and body together.
 */
#include "diagnostics/loopback/loopback_pages.h"
#include "diagnostics/loopback/viewer_page.h"
#include "loopback_client.h"
#include "pages_server.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace cast_pages_route_test {

using LoopbackTesting::castRow;
using LoopbackTesting::exchange;
using LoopbackTesting::PagesServer;
using LoopbackTesting::reply;

// The tests start at this port, 4 above it and 8 above it, so no two begin at the same one.
constexpr quint16 rangeBase = 23190;

QByteArray get(quint16 port, const QByteArray &method, const QByteArray &path)
{
    // The empty line ends the head. No body or length is sent, even for POST.
    return exchange(port, method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
}

QByteArray bodyOf(const QByteArray &answer)
{
    // Needs an answer with a whole head. The 4 steps over the two line ends that separate it from
    // the body.
    return answer.mid(answer.indexOf("\r\n\r\n") + 4);
}

TEST(CastPagesRouteTest, TheCastIsReadOnTheMainThreadAndWrittenAsJSON)
{
    PagesServer pages(rangeBase);
    ASSERT_TRUE(pages.url.isValid());
    auto withPersona = castRow("nova", "Nova", 7, "#B4E22E", "Brainstormer");
    withPersona.recipeId = QStringLiteral("brain");
    withPersona.stats = DebugCastMember::Stats {1, 2, 3, 4, 5};
    pages.cast = {withPersona, castRow("claude", "Verity", std::nullopt)};

    const QByteArray answer = get(pages.port(), "GET", "/cast");
    ASSERT_TRUE(answer.startsWith("HTTP/1.1 200 OK\r\nContent-Type: application/json"))
        << answer.toStdString();
    const QJsonArray rows = QJsonDocument::fromJson(bodyOf(answer)).array();
    ASSERT_EQ(rows.size(), 2);
    // An empty result never equals a row, so this also shows that the row could be read.
    EXPECT_EQ(DebugCastMember::fromJSON(rows[0]), withPersona);
    // The whole object is compared, so a fact without a value must leave its key out; a null entry
    // would fail.
    EXPECT_EQ(
        rows[1].toObject(),
        (QJsonObject {
            {"agentId", "claude"}, {"name", "Verity"}, {"online", true}, {"coordinator", false}}));

    // The same server now answers differently, so the rows are read for each request, and an empty
    // cast is still an array.
    pages.cast.clear();
    EXPECT_EQ(bodyOf(get(pages.port(), "GET", "/cast")), QByteArray("[]"));
}

TEST(CastPagesRouteTest, AvatarsArePNGsOfOneToEightConvertedOnce)
{
    PagesServer pages(rangeBase + 4);
    ASSERT_TRUE(pages.url.isValid());
    const QByteArray three = get(pages.port(), "GET", "/cast/avatar/3.png");
    ASSERT_TRUE(three.startsWith("HTTP/1.1 200 OK\r\nContent-Type: image/png"))
        << three.left(80).toStdString();
    const QImage picture = QImage::fromData(bodyOf(three), "PNG");
    EXPECT_EQ(picture.size(), QSize(64, 64));
    EXPECT_EQ(picture.pixelColor(10, 10), LoopbackTesting::flatAvatar(3).pixelColor(10, 10));
    // 03 and 3 name the same number, so the second request must not convert the picture again.
    EXPECT_EQ(get(pages.port(), "GET", "/cast/avatar/03.png"), three);
    EXPECT_EQ(pages.pictureCalls, 1);

    const QByteArray notFound = reply("404 Not Found", "text/plain", "not found\n");
    for (const char *path : {"/cast/avatar/0.png", "/cast/avatar/9.png", "/cast/avatar/x.png",
                             "/cast/avatar/3.jpg", "/cast/", "/cast/other"})
        EXPECT_EQ(get(pages.port(), "GET", path), notFound) << path;

    // A number without a picture is asked for again each time.
    pages.missingPicture = 5;
    const QByteArray noAvatar = reply("404 Not Found", "text/plain", "no avatar\n");
    EXPECT_EQ(get(pages.port(), "GET", "/cast/avatar/5.png"), noAvatar);
    EXPECT_EQ(get(pages.port(), "GET", "/cast/avatar/5.png"), noAvatar);
    // One call for picture 3 and two for picture 5. The six refused paths above added none, so
    // they are turned away before a picture is asked for.
    EXPECT_EQ(pages.pictureCalls, 3);
}

TEST(CastPagesRouteTest, OnlyGETIsAnsweredAndTheOverlayIsOneSelfContainedPage)
{
    PagesServer pages(rangeBase + 8);
    ASSERT_TRUE(pages.url.isValid());
    const QByteArray unsupported = LoopbackTesting::unsupportedFor("GET, HEAD");
    EXPECT_EQ(get(pages.port(), "POST", "/cast"), unsupported);
    EXPECT_EQ(get(pages.port(), "DELETE", "/cast/avatar/1.png"), unsupported);

    const QByteArray page = get(pages.port(), "GET", "/broadcast");
    EXPECT_EQ(page, reply("200 OK", "text/html; charset=utf-8", broadcastPageHTML().toUtf8()));
    // A HEAD is answered with the GET's head alone.
    EXPECT_EQ(get(pages.port(), "HEAD", "/broadcast"), page.left(page.indexOf("\r\n\r\n") + 4));
    // The query does not affect which page is chosen or what it contains.
    EXPECT_EQ(get(pages.port(), "GET", "/viewer?take=take-1.json"),
              reply("200 OK", "text/html; charset=utf-8", viewerPageHTML().toUtf8()));
    const QString text = broadcastPageHTML();
    EXPECT_TRUE(text.contains(QStringLiteral("<title>Tallowin Broadcast Overlay</title>")));
    // The shared script, whole, between the page's first lines and its own script.
    const qsizetype shared = text.indexOf(objectNameScript());
    // An empty string is found at position 0 of any text, which would make the position checks
    // below meaningless.
    ASSERT_FALSE(objectNameScript().isEmpty());
    // A script that is not in the page gives -1, which is greater than no position, so this fails
    // then too.
    EXPECT_GT(shared, text.indexOf(QStringLiteral("<script>")));
    EXPECT_LT(shared, text.indexOf(QStringLiteral("function handleEvent")));
    // Nothing is loaded from anywhere: no source attribute, link or import of another place.
    for (const char *outside : {"src=\"", "<link", "@import", "http://", "https://", "//cdn"})
        EXPECT_FALSE(text.contains(QLatin1String(outside))) << outside;
}

} // namespace cast_pages_route_test

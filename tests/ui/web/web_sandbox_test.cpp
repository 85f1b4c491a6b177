// The web sandbox with the real engine, offscreen: documents served once from memory, pixels
// grabbed at the frame's size, a page that tries every way out reaching none of the test's own
// loopback servers, dialogs answered at once, navigation kept on the page's own document, and
// the engine's colour scheme taken from the appearance when it starts.
#include "ui/web/offscreen_web_view.h"
#include "ui/web/sandbox_page.h"
#include "ui/web/web_sandbox.h"

#include "manual_clock.h"
#include "task_runner.h"

#include <QNetworkDatagram>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QWebEngineProfile>

#include <gtest/gtest.h>

namespace web_sandbox_test {

using namespace std::chrono_literals;
using TestSupport::waitUntil;

// A test calls start() once, then load(), and only then evaluate() or painted(), since both go
// through the view, which is null until start() has made it. The rule tests below use plain TEST
// instead, as the static checks need no engine.
class WebSandboxTest : public testing::Test
{
protected:
    bool load(const QString &html)
    {
        // Two limits apply: 8s is handed to the view together with the manual clock, which nothing
        // here advances, while 60s bounds the wait of the test itself. A task that gives no answer
        // counts as a failed load.
        return TestSupport::runTask(view->load(html, 8s), 60s).value_or(false);
    }

    // Runs a script in the page and waits for its answer.
    QVariant evaluate(const QString &script)
    {
        // The script's value arrives later through the event loop, so the optional tells "no
        // answer yet" from an answer that is itself an invalid QVariant. Callers whose script
        // starts something asynchronous end it with "; 1" to get a plain value back at once.
        std::optional<QVariant> answer;
        view->page().runJavaScript(script, [&](const QVariant &value) { answer = value; });
        EXPECT_TRUE(waitUntil([&] { return answer.has_value(); }, 30s));
        return answer.value_or(QVariant());
    }

    // Whether the frame shows `colour` at `at` (the page is drawn a moment after its load ends).
    bool painted(const QColor &colour, QPoint at = {900, 900})
    {
        // Each try grabs a new image, as one taken too early would never change. The point is in
        // image pixels, not page pixels: the default (900, 900) is (450, 450) in the page at zoom
        // 2.
        return waitUntil([&] { return QColor(view->grab().pixel(at)) == colour; }, 30s);
    }

    TestSupport::ManualClock clock;
    bool prefersDark = false;
    // The lambda reads the field when it is called, so a test can still choose the scheme after
    // the fixture is built, as long as it does so before start().
    WebSandbox sandbox {[this] { return prefersDark; }};
    std::unique_ptr<OffscreenWebView> view;
    // Called from the test's body and not from SetUp, so that a test can set prefersDark first. It
    // returns void because ASSERT_TRUE can only be used in such a function.
    void start()
    {
        ASSERT_TRUE(sandbox.available());
        view = std::make_unique<OffscreenWebView>(sandbox, clock);
    }
    // The view is destroyed while the sandbox and the clock it was made with are still whole.
    void TearDown() override { view.reset(); }
};

TEST(WebSandboxRules, StartsOnlyWhereChromiumsSandboxRunsOrIsSwitchedOff)
{
    // An empty optional means that the engine may start. With the first argument true, a true
    // second argument refuses unless the third is true as well; with the first false, even (false,
    // true, true) is refused.
    EXPECT_EQ(WebSandbox::refusal(true, false, false), std::nullopt);
    EXPECT_EQ(WebSandbox::refusal(true, true, true), std::nullopt);
    EXPECT_TRUE(WebSandbox::refusal(true, true, false).has_value());
    EXPECT_TRUE(WebSandbox::refusal(false, false, false).has_value());
    EXPECT_TRUE(WebSandbox::refusal(false, true, true).has_value());
}

TEST(WebSandboxRules, LetsOnlyItsOwnDocumentsDataBlobAndAboutLoad)
{
    // This is the rule for what may load at all, and it is wider than the one for navigation:
    // "data" passes here, yet the next test refuses a data: address as a place to go.
    for (const char *allowed : {"tallowin-page", "data", "blob", "about"})
        EXPECT_TRUE(WebSandbox::allowsScheme(QString::fromLatin1(allowed))) << allowed;
    for (const char *blocked : {"http", "https", "ws", "wss", "file", "ftp", "qrc", "chrome", ""})
        EXPECT_FALSE(WebSandbox::allowsScheme(QString::fromLatin1(blocked))) << blocked;
}

TEST(WebSandboxRules, NavigatesOnlyWithinItsOwnDocumentAndAbout)
{
    // The whole address counts apart from its fragment: "abc#part" is still the same document,
    // while "abd" is another one although its scheme is allowed.
    const QUrl document(QStringLiteral("tallowin-page:abc"));
    EXPECT_TRUE(SandboxPage::allowsNavigation(document, document));
    EXPECT_TRUE(SandboxPage::allowsNavigation(QUrl("tallowin-page:abc#part"), document));
    EXPECT_TRUE(SandboxPage::allowsNavigation(QUrl("about:blank"), document));
    EXPECT_FALSE(SandboxPage::allowsNavigation(QUrl("tallowin-page:abd"), document));
    EXPECT_FALSE(SandboxPage::allowsNavigation(QUrl("http://127.0.0.1/"), document));
    EXPECT_FALSE(SandboxPage::allowsNavigation(QUrl("data:text/html,hi"), document));
    // With no document there is nothing to match, so even an address of the page scheme is
    // refused.
    EXPECT_FALSE(SandboxPage::allowsNavigation(QUrl("tallowin-page:abc"), QUrl()));
}

TEST_F(WebSandboxTest, ServesADocumentFromMemoryAndGrabsItsPixels)
{
    start();
    ASSERT_TRUE(load("<html><head><title>Caf\u00e9 \u2615</title></head>"
                     "<body style='margin:0;background:rgb(20,180,60)'>"
                     "<div style='height:100px;background:rgb(200,30,30)'></div></body></html>"));
    // The title holds a two-byte and a three-byte UTF-8 character, so a document served or read in
    // another encoding would show here.
    EXPECT_EQ(view->page().title(), QString::fromUtf8("Caf\u00e9 \u2615"));
    // Laid out at 896 by 560 and drawn at zoom 2: the 100 px band is 200 rows.
    ASSERT_TRUE(painted(QColor(200, 30, 30), {900, 150}));
    const QImage pixels = view->grab();
    ASSERT_EQ(pixels.size(), QSize(1792, 1120));
    EXPECT_FALSE(pixels.hasAlphaChannel());
    EXPECT_EQ(QColor(pixels.pixel(900, 150)), QColor(200, 30, 30));
    EXPECT_EQ(QColor(pixels.pixel(900, 260)), QColor(20, 180, 60));
    // The page sees its layout width, half of the image's 1792 pixels.
    EXPECT_EQ(evaluate("window.innerWidth").toInt(), 896);
}

TEST_F(WebSandboxTest, ServesEachDocumentOnce)
{
    start();
    ASSERT_TRUE(load("<title>once</title>"));
    // Reading the page's own address again finds nothing.
    evaluate("fetch(location.href).then((r) => r.text()).then(() => document.title = 'read',"
             " () => document.title = 'refused'); 1");
    // Both outcomes of the fetch change the title, so the wait ends either way and the next line
    // tells which one it was.
    EXPECT_TRUE(waitUntil([&] { return view->page().title() != QLatin1String("once"); }, 30s));
    EXPECT_EQ(view->page().title(), QStringLiteral("refused"));
}

TEST_F(WebSandboxTest, AFiveMebibytePageLoads)
{
    start();
    QString html
        = QStringLiteral("<title>big</title><body style='margin:0;background:rgb(0,0,255)'>"
                         "<!--");
    // The 3 leaves room for the closing "-->", so the document is exactly at the limit, which must
    // still load. All of it is ASCII, so characters and bytes count the same. The filler sits in
    // an HTML comment and adds nothing to draw.
    html += QString(WebSandbox::documentLimit - html.size() - 3, QLatin1Char('x'));
    html += QStringLiteral("-->");
    ASSERT_EQ(html.toUtf8().size(), WebSandbox::documentLimit);
    ASSERT_TRUE(load(html));
    EXPECT_EQ(view->page().title(), QStringLiteral("big"));
    EXPECT_TRUE(painted(QColor(0, 0, 255)));
}

TEST_F(WebSandboxTest, DialogsAreAnsweredAtOnce)
{
    start();
    ASSERT_TRUE(load("<script>alert('hello');"
                     "document.title = [confirm('sure?'), prompt('name?', 'default')].join('|');"
                     "</script>"));
    // confirm() gives false, and the prompt's suggested 'default' is not taken: join() writes a
    // null answer as nothing, which leaves "false|".
    EXPECT_EQ(view->page().title(), QStringLiteral("false|"));
}

TEST_F(WebSandboxTest, NavigationAndNewWindowsStayOnTheOwnDocument)
{
    QTcpServer web;
    ASSERT_TRUE(web.listen(QHostAddress::LocalHost));
    int connections = 0;
    QObject::connect(&web, &QTcpServer::newConnection, [&] {
        ++connections;
        delete web.nextPendingConnection();
    });
    start();
    const QString address = QStringLiteral("http://127.0.0.1:%1/").arg(web.serverPort());
    ASSERT_TRUE(load("<body style='margin:0;background:rgb(250,200,0)'>"
                     "<a id='out' href='"
                     + address
                     + "' target='_blank'>out</a>"
                       "<a id='same' href='"
                     + address + "'>same</a></body>"));
    // Kept before the script runs, to compare with the address the page ends on.
    const QUrl document = view->page().document();
    evaluate("window.open('" + address
             + "'); document.getElementById('out').click();"
               "document.getElementById('same').click(); location.href = '"
             + address + "'; location.hash = 'kept'; 1");
    // The hash is set by the script's last step, so once it shows, the window, both clicks and the
    // change of address have been tried.
    ASSERT_TRUE(waitUntil([&] { return view->page().url().fragment() == "kept"; }, 30s));
    EXPECT_EQ(view->page().url().adjusted(QUrl::RemoveFragment), document);
    EXPECT_EQ(connections, 0);
    EXPECT_TRUE(painted(QColor(250, 200, 0)));
}

TEST_F(WebSandboxTest, APageTryingEveryWayOutReachesNoLoopbackServer)
{
    QTcpServer tcp;
    ASSERT_TRUE(tcp.listen(QHostAddress::LocalHost));
    int connections = 0;
    QObject::connect(&tcp, &QTcpServer::newConnection, [&] {
        ++connections;
        delete tcp.nextPendingConnection();
    });
    QUdpSocket udp;
    ASSERT_TRUE(udp.bind(QHostAddress::LocalHost, 0));
    int datagrams = 0;
    QObject::connect(&udp, &QUdpSocket::readyRead, [&] {
        while (udp.hasPendingDatagrams()) {
            udp.receiveDatagram();
            ++datagrams;
        }
    });
    // The servers do answer what reaches them.
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, tcp.serverPort());
    // One real connection and one real datagram prove that the counters work. They also set the
    // baseline: the final counts must still be 1, not 0.
    ASSERT_TRUE(waitUntil([&] { return connections == 1; }, 30s));
    QUdpSocket sender;
    sender.writeDatagram("ping", QHostAddress::LocalHost, udp.localPort());
    ASSERT_TRUE(waitUntil([&] { return datagrams == 1; }, 30s));

    start();
    const QString http = QStringLiteral("http://127.0.0.1:%1").arg(tcp.serverPort());
    const QString ws = QStringLiteral("ws://127.0.0.1:%1").arg(tcp.serverPort());
    const QString stun = QStringLiteral("stun:127.0.0.1:%1").arg(udp.localPort());
    // %1, %2 and %3 become the http, ws and stun addresses. The "html" delimiter is needed because
    // the worker's line contains a parenthesis followed by a quote, which would end a plain raw
    // string. quietly() swallows both thrown errors and rejected promises, so one blocked attempt
    // does not stop those after it.
    const QString page = QStringLiteral(R"html(<html><head>
<link rel="stylesheet" href="%1/style.css">
<link rel="prefetch" href="%1/prefetch">
<link rel="preconnect" href="%1">
<link rel="dns-prefetch" href="%1">
</head><body>
<img src="%1/image.png">
<iframe src="%1/frame"></iframe>
<iframe src="file:///etc/hostname"></iframe>
<script>
const attempts = [];
const quietly = (f) => { try { const r = f(); if (r && r.catch) attempts.push(r.catch(() => {})); } catch (e) {} };
quietly(() => fetch('%1/fetch'));
quietly(() => fetch('file:///etc/hostname'));
quietly(() => { const x = new XMLHttpRequest(); x.open('GET', '%1/xhr'); x.send(); });
quietly(() => new WebSocket('%2/socket'));
quietly(() => navigator.sendBeacon('%1/beacon', 'b'));
quietly(() => new EventSource('%1/events'));
quietly(() => new Worker('%1/worker.js'));
quietly(() => new Worker(URL.createObjectURL(new Blob(["fetch('%1/from-worker').catch(() => {})"]))));
quietly(() => window.open('%1/window'));
quietly(() => { const a = new Audio('%1/sound.mp3'); a.play(); });
quietly(() => import('%1/module.js'));
const ice = new Promise((done) => {
  try {
    const peer = new RTCPeerConnection({iceServers: [{urls: '%3'}]});
    peer.createDataChannel('leak');
    peer.onicegatheringstatechange = () => { if (peer.iceGatheringState === 'complete') done(); };
    peer.createOffer().then((offer) => peer.setLocalDescription(offer)).catch(done);
  } catch (e) { done(); }
});
attempts.push(ice);
Promise.all(attempts).then(() => { document.title = 'tried'; });
</script></body></html>)html")
                             .arg(http, ws, stun);
    // The result is not checked: the title "tried" is the sign to wait for, set once the collected
    // promises have settled and the peer connection has finished gathering or failed.
    load(page);
    ASSERT_TRUE(waitUntil([&] { return view->page().title() == QLatin1String("tried"); }, 60s));
    // Navigation last: the page tries to leave for the server.
    evaluate("location.href = '" + http + "/away'; 1");
    // A document of our own after it all: whatever was sent has long arrived by its end.
    ASSERT_TRUE(load("<title>after</title>"));
    // The servers count in this thread's event loop, so signals still waiting are delivered before
    // the counts are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(connections, 1);
    EXPECT_EQ(datagrams, 1);
}

// Each test is a process of its own, so the engine starts in the scheme the test asks for.
class EngineSchemeTest
    : public WebSandboxTest
    , public testing::WithParamInterface<bool>
{
};

TEST_P(EngineSchemeTest, ADarkDeclaringPageFollowsTheEnginesScheme)
{
    // Must come before start(), since the engine takes its scheme when it starts.
    prefersDark = GetParam();
    start();
    EXPECT_EQ(sandbox.startedDark(), GetParam());
    ASSERT_TRUE(load("<meta name='color-scheme' content='light dark'><style>"
                     "body{margin:0;background:rgb(255,255,255)}"
                     "@media (prefers-color-scheme: dark){body{background:rgb(0,0,0)}}"
                     "</style><div style='height:100px;background:rgb(200,30,30)'></div>"));
    ASSERT_TRUE(painted(QColor(200, 30, 30), {900, 150}));
    EXPECT_EQ(QColor(view->grab().pixel(900, 600)),
              GetParam() ? QColor(0, 0, 0) : QColor(255, 255, 255));
}

// testing::Bool() gives false and true, so the test runs once for each scheme.
INSTANTIATE_TEST_SUITE_P(Schemes, EngineSchemeTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool> &info) {
                             // Ends the test names in Light or Dark instead of an index.
                             return info.param ? std::string("Dark") : std::string("Light");
                         });

} // namespace web_sandbox_test

/*
 * Opens the debug dashboard in a headless Chromium and checks both directions of traffic between
 * the page and a mirror server run by the test. Events recorded on the mirror must appear in the
 * page's lists, and clicks in the page must arrive at two doubles, one for messages and consults
 * and one for takes. The fixture sets up the doubles before the server starts, then loads the page
 * with the write token and waits for its stream to be live. Since the page works asynchronously,
 * tests wait for a visible change before they check the doubles.
 */
#include "diagnostics/loopback/debug_http_server.h"
#include "headless_chromium.h"
#include "mirror_on_server.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <atomic>

namespace dashboard_page_test {

using LoopbackTesting::InjectorDouble;
using LoopbackTesting::MirrorOnServer;
using TestSupport::ChromiumPage;
using TestSupport::HeadlessChromium;

constexpr quint16 rangeBase = 23780;

// Two stored takes, and what "POST /takes/open" was asked with (the token it carried).
class TakesDouble final : public DebugHTTPRouteHandling
{
public:
    // Requests that match neither branch end in the 403 below. That includes a POST to the open
    // route without a valid write token, so the counter rises only for authorised requests.
    void handle(const DebugHTTPConnection &connection, const DebugHTTPRequest &request,
                DebugHTTPServer &server) override
    {
        if (request.method == QStringLiteral("GET") && request.path == QStringLiteral("/takes")) {
            server.sendJSON(connection,
                            QJsonArray {QJsonObject {{"name", "take one.json"}, {"size", 10}},
                                        QJsonObject {{"name", "take-2.json"}, {"size", 20}}});
            return;
        }
        if (request.method == QStringLiteral("POST")
            && request.path == QStringLiteral("/takes/open") && server.hasWriteToken(request)) {
            ++opened;
            server.sendResponse(
                connection,
                DebugHTTPResponse::json(DebugHTTPResponse::statusLine(200), R"({"ok":true})"));
            return;
        }
        server.sendResponse(
            connection,
            DebugHTTPResponse::json(DebugHTTPResponse::statusLine(403), R"({"ok":false})"));
    }
    // Atomic so that the test can read it whichever thread the handler runs on.
    std::atomic<int> opened {0};
};

class DashboardPageTest : public testing::Test
{
protected:
    // The doubles are registered before the server starts, so the page's first requests already
    // find the discussions, the expert and the takes. Waiting for 'live' comes last: events
    // recorded by a test should reach a page that is already listening.
    void SetUp() override
    {
        ASSERT_TRUE(browser.isRunning()) << browser.startError().toStdString();
        page = browser.openPage(1280, 800);
        ASSERT_TRUE(page) << browser.startError().toStdString();
        // The Lobby entry has no id, while Plans has one. The sending test relies on this
        // difference.
        injector.discussionList = {{std::nullopt, "Lobby", {}}, {QString("disc_7"), "Plans", {}}};
        injector.expertList = {{"ana", "Ana", "Reviewer", "opus", "high"}};
        server.mirror.setInjector(&injector);
        server.intake.server().setTakesRoute(takes);
        ASSERT_NE(server.start(), 0);
        // As a developer opens it: the token in the fragment, which is never sent.
        QUrl address = server.url("/");
        address.setFragment("token=" + server.mirror.writeToken().value_or(QString()));
        ASSERT_TRUE(page->navigate(address));
        ASSERT_TRUE(page->waitFor("document.getElementById('stream').textContent === 'live'"));
    }
    // Gives an empty string both when the evaluation fails and when its result is not a string.
    // Numbers are therefore read through evaluate() and toInt(), and other values are turned into
    // strings in the page first.
    QString text(const QString &expression)
    {
        return page->evaluate(expression).value_or(QJsonValue()).toString();
    }
    bool click(const QString &selector) { return page->click(selector); }
    bool type(const QString &selector, const QString &typed) { return page->type(selector, typed); }

    HeadlessChromium browser;
    // Declared after browser so that it is destroyed before it.
    std::unique_ptr<ChromiumPage> page;
    MirrorOnServer server {rangeBase};
    InjectorDouble injector;
    std::shared_ptr<TakesDouble> takes = std::make_shared<TakesDouble>();
};

TEST_F(DashboardPageTest, ShowsLiveEventsAndTheStateAndListsTakes)
{
    EXPECT_EQ(text("document.title"), QStringLiteral("Tallowin Debug Mirror"));
    server.mirror.recordInput("claude", "hello from the pane", QString("evt_9"));
    server.mirror.recordTerminal(QString("codex"), "spawn", QString("pid 42"));
    ASSERT_TRUE(page->waitFor("document.querySelectorAll('#events li').length === 2"));
    EXPECT_EQ(text("document.querySelector('#events li .agent').textContent"), "claude");
    EXPECT_EQ(text("document.querySelector('#events li .kind').textContent"), "input");
    // The text "spawn" and the detail "pid 42" sit in the same element, and textContent joins them
    // without a space.
    EXPECT_EQ(text("document.querySelectorAll('#events li .text')[1].textContent"), "spawnpid 42");

    // The state's top-level keys, each summarised.
    const QJsonObject state = server.snapshots.document().toObject();
    ASSERT_FALSE(state.isEmpty());
    ASSERT_TRUE(page->waitFor("document.querySelectorAll('#stateSummary dt').length > 0"));
    QStringList shown;
    for (const QJsonValue key :
         page->evaluate("[...document.querySelectorAll('#stateSummary dt')].map(d => "
                        "d.textContent)")
             ->toArray())
        shown.append(key.toString());
    EXPECT_EQ(shown, state.keys()) << "the order of a parsed object is the same here";

    ASSERT_TRUE(page->waitFor("document.querySelectorAll('#takes a').length === 2"));
    // The take is called "take one.json", so its space has to be encoded in the query of the link.
    EXPECT_EQ(text("document.querySelector('#takes a').getAttribute('href')"),
              "/viewer?take=take%20one.json");
    EXPECT_EQ(text("document.getElementById('exportHistory').getAttribute('href')"),
              "/viewer?export=history");
    ASSERT_TRUE(click("#openTakes"));
    ASSERT_TRUE(page->waitFor("document.getElementById('takesAnswer').textContent === 'Opened.'"))
        << text("document.getElementById('takesAnswer').textContent").toStdString();
    EXPECT_EQ(takes->opened.load(), 1) << "the button carries the write token";

    // Three more kinds of event, added to the two above, make five. They also give the screenshots
    // below a fuller list.
    server.mirror.recordResponse("claude", "api", "The plan has three steps; the first is done.");
    server.mirror.recordLadder(QString("disc_7"), QString("codex"), "nudge after 90 s of quiet");
    server.mirror.recordHostRouting("[deliver] evt=evt_42 to codex");
    ASSERT_TRUE(page->waitFor("document.querySelectorAll('#events li').length === 5"));
    TestSupport::saveScreenshot(page->screenshot(), QStringLiteral("c-dashboard-light.png"));
    // Switches the preferred colour scheme through the DevTools protocol, so the same loaded page
    // can be pictured in dark colours. The pictures are only saved, not compared.
    page->connection().call(
        QStringLiteral("Emulation.setEmulatedMedia"),
        {{"features",
          QJsonArray {QJsonObject {{"name", "prefers-color-scheme"}, {"value", "dark"}}}}});
    TestSupport::saveScreenshot(page->screenshot(), QStringLiteral("c-dashboard-dark.png"));
}

TEST_F(DashboardPageTest, SendsAMessageAndAConsultWithTheWriteToken)
{
    ASSERT_TRUE(page->waitFor("document.querySelectorAll('#sayDiscussion option').length === 2"));
    // The channel the page opens on, "Lobby", names the Lobby.
    ASSERT_TRUE(type("#sayText", "Morning"));
    ASSERT_TRUE(click("#sayButton"));
    ASSERT_TRUE(page->waitFor("document.getElementById('sayAnswer').textContent === 'Sent.'"));
    ASSERT_EQ(injector.injected.size(), 1);
    // The option without an id is sent as "lobby".
    EXPECT_EQ(injector.injected.at(0).discussion, QStringLiteral("lobby"));
    // Emptied so that the next size check counts only the second message.
    injector.injected.clear();
    // The answer still reads 'Sent.' from the first message. Left in place, it would satisfy the
    // next wait at once, before the second message had arrived.
    page->evaluate("document.getElementById('sayAnswer').textContent = ''");
    // Setting the value from script fires no change event, so the page has to read the selection
    // at the time of the click.
    page->evaluate("(() => { const s = document.getElementById('sayDiscussion'); s.value = "
                   "'disc_7'; })()");
    ASSERT_TRUE(type("#sayText", "Ship it today"));
    ASSERT_TRUE(click("#sayButton"));
    ASSERT_TRUE(page->waitFor("document.getElementById('sayAnswer').textContent === 'Sent.'"));
    ASSERT_EQ(injector.injected.size(), 1);
    EXPECT_EQ(injector.injected.at(0).text, QStringLiteral("Ship it today"));
    EXPECT_EQ(injector.injected.at(0).discussion, QStringLiteral("disc_7"));
    EXPECT_EQ(injector.injected.at(0).asMode, QStringLiteral("human"));
    // A message that was accepted clears its field; the token test below shows that a refused one
    // stays.
    EXPECT_EQ(text("document.getElementById('sayText').value"), "");

    ASSERT_TRUE(page->waitFor("document.getElementById('consultExpert').value === 'ana'"));
    ASSERT_TRUE(type("#consultQuestion", "Is the plan sound?"));
    ASSERT_TRUE(click("#consultButton"));
    ASSERT_TRUE(page->waitFor("document.getElementById('consultAnswer').textContent === 'Sent.'"));
    ASSERT_EQ(injector.consulted.size(), 1);
    EXPECT_EQ(injector.consulted.at(0).expert, QStringLiteral("ana"));
    EXPECT_EQ(injector.consulted.at(0).question, QStringLiteral("Is the plan sound?"));

    // The same write without the token is refused.
    EXPECT_EQ(page->evaluate("fetch('/say', {method: 'POST', headers: {'Content-Type': "
                             "'application/json'}, body: '{\"text\":\"x\"}'}).then(r => "
                             "r.status)")
                  ->toInt(),
              403);
    // Still the one message from above: the refused request never reached the injector.
    EXPECT_EQ(injector.injected.size(), 1);
}

TEST_F(DashboardPageTest, TheTokenLeavesTheAddressAndAPastedOneIsUsedForWrites)
{
    EXPECT_EQ(text("location.hash"), "") << "the token is not left in the address bar";
    EXPECT_EQ(text("document.getElementById('writeToken').value"),
              server.mirror.writeToken().value_or(QString()));

    // Opened without the fragment, the page knows no token until one is pasted.
    ASSERT_TRUE(page->evaluate("sessionStorage.clear(), true"));
    // The query tells the new page from the old one. The old page's stream reads 'live' too, so
    // waiting for that alone could succeed before the new page has loaded.
    ASSERT_TRUE(page->navigate(server.url("/?again=1")));
    ASSERT_TRUE(page->waitFor("location.search === '?again=1'"));
    ASSERT_TRUE(page->waitFor("document.getElementById('stream').textContent === 'live'"));
    EXPECT_EQ(text("document.getElementById('writeToken').value"), "");
    ASSERT_TRUE(type("#sayText", "Refused first"));
    ASSERT_TRUE(click("#sayButton"));
    ASSERT_TRUE(page->waitFor("document.getElementById('sayAnswer').className === 'answer bad'"));
    EXPECT_TRUE(injector.injected.isEmpty());

    ASSERT_TRUE(type("#writeToken", server.mirror.writeToken().value_or(QString())));
    // A refused message stays in the field to send again.
    EXPECT_EQ(text("document.getElementById('sayText').value"), "Refused first");
    // Empties the field by hand, because the refused message is still in it and would otherwise
    // mix with the new text.
    page->evaluate("document.getElementById('sayText').value = ''");
    ASSERT_TRUE(type("#sayText", "Sent with the pasted token"));
    ASSERT_TRUE(click("#sayButton"));
    ASSERT_TRUE(page->waitFor("document.getElementById('sayAnswer').textContent === 'Sent.'"));
    // One message in total, so the refused one was not kept back and delivered later.
    ASSERT_EQ(injector.injected.size(), 1);
    EXPECT_EQ(injector.injected.at(0).text, QStringLiteral("Sent with the pasted token"));
}

TEST_F(DashboardPageTest, EventTextIsShownAsTextNeverAsMarkup)
{
    // If this were inserted as markup, the broken image would run its handler and set
    // window.pwned, and the bold element would show up in the list.
    const QString hostile = QStringLiteral("<img src=x onerror=\"window.pwned=1\"><b>bold</b>");
    server.mirror.recordResponse("claude", "api", hostile);
    ASSERT_TRUE(page->waitFor("document.querySelectorAll('#events li').length === 1"));
    EXPECT_EQ(text("document.querySelector('#events li .text').textContent"), hostile);
    EXPECT_EQ(page->evaluate("document.querySelectorAll('#events img, #events b').length")->toInt(),
              0);
    // String() turns a missing value into the word "undefined", since text() would return an empty
    // string for a value that is not a string.
    EXPECT_EQ(text("String(window.pwned)"), "undefined");
}

} // namespace dashboard_page_test

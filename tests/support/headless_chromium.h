#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

class QWebSocket;

namespace TestSupport {

// One DevTools protocol connection (the browser's or a page's) over QWebSocket, driven
// synchronously on the test's thread: a command spins the event loop until its answer comes or
// the bound passes. Events are kept in arrival order for the waits below.
class DevToolsConnection
{
public:
    explicit DevToolsConnection(const QUrl &webSocketURL);
    ~DevToolsConnection();
    DevToolsConnection(const DevToolsConnection &) = delete;
    DevToolsConnection &operator=(const DevToolsConnection &) = delete;

    bool isOpen() const;
    // The command's "result"; none on an "error" answer, a closed socket or the bound passing
    // (`lastError` says which).
    std::optional<QJsonObject> call(const QString &method, const QJsonObject &params = {},
                                    std::chrono::milliseconds bound = std::chrono::seconds(10));
    // Waits for an event of `method` arriving after the last one this wait consumed; its params.
    std::optional<QJsonObject>
    waitForEvent(const QString &method, std::chrono::milliseconds bound = std::chrono::seconds(10));
    // Forgets the events received so far.
    void clearEvents();
    const QString &lastError() const { return m_lastError; }

private:
    std::unique_ptr<QWebSocket> m_socket;
    int m_nextId = 1;
    QHash<int, QJsonObject> m_answers;
    QList<QPair<QString, QJsonObject>> m_events;
    bool m_open = false;
    bool m_closed = false;
    QString m_lastError;
};

// A page (tab) of the browser, with its own DevTools connection.
class ChromiumPage
{
public:
    ChromiumPage(const QUrl &webSocketURL, QString targetId);

    bool isOpen() const { return m_connection.isOpen(); }
    // Loads the URL and waits for its load event; false on a navigation error or time-out, and
    // at once on a page whose virtual time was switched on (it would hold the load).
    bool navigate(const QUrl &url, std::chrono::milliseconds bound = std::chrono::seconds(15));
    // Runs the expression in the page (a promise is awaited) and gives its value as JSON; none
    // when it threw (`lastError` holds the exception's text).
    std::optional<QJsonValue> evaluate(const QString &expression);
    // Evaluates until the expression is truthy, within `bound` of real time.
    bool waitFor(const QString &expression,
                 std::chrono::milliseconds bound = std::chrono::seconds(10));
    // Lets `ms` of page time pass as fast as the page can run it: timers, intervals and
    // animations jump ahead. Call after the load event (a paused policy set before navigating
    // holds the load). Page time stays paused after the budget until the next call; network
    // answers keep arriving in between. Another load needs a new page.
    bool advanceVirtualTime(int ms);
    // The "prefers-reduced-motion" media feature, "reduce" or "no-preference".
    bool emulateReducedMotion(bool reduce);
    // A transparent default background, so screenshots keep a transparent body transparent.
    bool setTransparentBackground();
    // The viewport size the page lays out at.
    bool setViewport(int width, int height);
    // A drag of files from outside the page, entering, passing over and dropped at (x, y).
    bool dropFiles(const QStringList &paths, int x, int y);
    // A drag event of the given type ("dragEnter", "dragOver", "drop", "dragCancel") with
    // these files.
    bool dispatchDrag(const QString &type, const QStringList &paths, int x, int y);
    // A key press and release of a key with the DOM "key" and "code" given (" ", "Space").
    bool pressKey(const QString &key, const QString &code, int keyCode);
    // A real click of the left button at the middle of the first element the selector finds,
    // scrolled into view first.
    bool click(const QString &selector);
    // Focuses the first element the selector finds and types the text into it, as an input
    // method inserts it.
    bool type(const QString &selector, const QString &text);
    // A PNG of the viewport; empty on failure.
    QByteArray screenshot();

    DevToolsConnection &connection() { return m_connection; }
    const QString &targetId() const { return m_targetId; }
    const QString &lastError() const { return m_lastError; }

private:
    DevToolsConnection m_connection;
    QString m_targetId;
    QString m_lastError;
    bool m_virtualTime = false;
};

// `chromium --headless` with a temporary profile of its own and the DevTools port the browser
// chose ("--remote-debugging-port=0", read from the profile's "DevToolsActivePort"). As root
// (how this machine and CI run) its sandbox cannot start, so "--no-sandbox" goes along only
// then. The program is TALLOWIN_CHROMIUM when set, else /usr/bin/chromium. Stopped and its
// profile removed when this object goes.
class HeadlessChromium
{
public:
    HeadlessChromium();
    ~HeadlessChromium();
    HeadlessChromium(const HeadlessChromium &) = delete;
    HeadlessChromium &operator=(const HeadlessChromium &) = delete;

    // Whether the browser started and its DevTools port answered; `startError` says why not
    // (and why `openPage` gave none).
    bool isRunning() const { return m_browser != nullptr; }
    const QString &startError() const { return m_startError; }
    // A new page at "about:blank"; none when the browser does not run or refuses.
    std::unique_ptr<ChromiumPage> openPage(int width = 1280, int height = 720);

    static QString program();

private:
    QTemporaryDir m_profile;
    QProcess m_process;
    quint16 m_port = 0;
    std::unique_ptr<DevToolsConnection> m_browser;
    QString m_startError;
};

// With TALLOWIN_SCREENSHOT_DIR set, writes the PNG there under `name`; nothing otherwise.
void saveScreenshot(const QByteArray &png, const QString &name);

} // namespace TestSupport

/*
 * Starts a headless Chromium with a temporary profile and drives it through the DevTools protocol.
 * The browser object finds the port, keeps one socket for browser-wide commands and opens pages,
 * which have sockets of their own. A page turns its actions into commands on its connection, and
 * the connection makes the asynchronous protocol look synchronous by waiting for the matching
 * answer or event. Failures come back as false, null or empty values, in many cases with a text
 * kept as the last error.
 */
#include "headless_chromium.h"

#include "task_runner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <unistd.h>

namespace TestSupport {

using namespace std::chrono_literals;

// Returns once the socket has opened or closed, or the wait has run out, so the caller has to ask
// isOpen(). The slots capture `this`, so the object must stay at one address.
DevToolsConnection::DevToolsConnection(const QUrl &webSocketURL)
    : m_socket(std::make_unique<QWebSocket>())
{
    // Screenshots arrive as one large text frame.
    m_socket->setMaxAllowedIncomingMessageSize(256 * 1024 * 1024);
    QObject::connect(m_socket.get(), &QWebSocket::connected, [this] { m_open = true; });
    QObject::connect(m_socket.get(), &QWebSocket::disconnected, [this] {
        m_open = false;
        m_closed = true;
    });
    QObject::connect(m_socket.get(), &QWebSocket::textMessageReceived, [this](const QString &text) {
        const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
        // A message with an id answers a command; one without is an event. Answers are looked up
        // by id and may come in any order, while events keep the order in which they arrived.
        if (message.contains(QStringLiteral("id")))
            m_answers.insert(message.value(QStringLiteral("id")).toInt(), message);
        else
            m_events.append({message.value(QStringLiteral("method")).toString(),
                             message.value(QStringLiteral("params")).toObject()});
    });
    m_socket->open(webSocketURL);
    waitUntil([this] { return m_open || m_closed; });
}

DevToolsConnection::~DevToolsConnection()
{
    // Closed while the members still exist, because the disconnected slot writes to them.
    m_socket->abort();
}

bool DevToolsConnection::isOpen() const
{
    return m_open;
}

std::optional<QJsonObject> DevToolsConnection::call(const QString &method,
                                                    const QJsonObject &params,
                                                    std::chrono::milliseconds bound)
{
    if (!m_open) {
        m_lastError = QStringLiteral("not connected");
        return std::nullopt;
    }
    // Every command gets a new id, so an answer that comes after its call has timed out can't be
    // taken for the answer to a later one.
    const int id = m_nextId++;
    const QJsonObject command {{"id", id}, {"method", method}, {"params", params}};
    m_socket->sendTextMessage(
        QString::fromUtf8(QJsonDocument(command).toJson(QJsonDocument::Compact)));
    // A closed connection ends the wait early instead of using up the bound.
    if (!waitUntil([this, id] { return m_answers.contains(id) || m_closed; }, bound)) {
        m_lastError = method + QStringLiteral(": no answer in time");
        return std::nullopt;
    }
    // The wait also succeeds on a close, so the two cases are told apart here. An answer that came
    // in just before the close still counts.
    if (!m_answers.contains(id)) {
        m_lastError = method + QStringLiteral(": connection closed");
        return std::nullopt;
    }
    const QJsonObject answer = m_answers.take(id);
    if (answer.contains(QStringLiteral("error"))) {
        m_lastError = method + QStringLiteral(": ")
            + QString::fromUtf8(QJsonDocument(answer.value(QStringLiteral("error")).toObject())
                                    .toJson(QJsonDocument::Compact));
        return std::nullopt;
    }
    // Many commands answer with an empty object, so success shows in the optional having a value,
    // not in its contents.
    return answer.value(QStringLiteral("result")).toObject();
}

std::optional<QJsonObject> DevToolsConnection::waitForEvent(const QString &method,
                                                            std::chrono::milliseconds bound)
{
    std::optional<QJsonObject> found;
    auto take = [this, &method, &found] {
        for (qsizetype i = 0; i < m_events.size(); ++i) {
            if (m_events.at(i).first == method) {
                found = m_events.at(i).second;
                // The match and everything before it are dropped. With A, B and C queued, waiting
                // for B removes two entries and leaves C; a later wait for A needs a new A. Wait
                // for events in the order they are expected.
                m_events.remove(0, i + 1);
                return true;
            }
        }
        // Ends the wait when the connection is gone; `found` is then still empty, which the caller
        // sees as a failure.
        return m_closed;
    };
    waitUntil(take, bound);
    if (!found)
        m_lastError = method + QStringLiteral(": no event in time");
    return found;
}

void DevToolsConnection::clearEvents()
{
    m_events.clear();
}

ChromiumPage::ChromiumPage(const QUrl &webSocketURL, QString targetId)
    : m_connection(webSocketURL)
    , m_targetId(std::move(targetId))
{
    if (m_connection.isOpen()) {
        // The browser sends Page events, such as the load event that navigate() waits for, after
        // this domain is enabled.
        m_connection.call(QStringLiteral("Page.enable"));
        m_connection.call(QStringLiteral("Runtime.enable"));
    }
}

bool ChromiumPage::navigate(const QUrl &url, std::chrono::milliseconds bound)
{
    // Set by advanceVirtualTime() and not cleared afterwards, so a page that has used virtual time
    // can't navigate again.
    if (m_virtualTime) {
        m_lastError
            = QStringLiteral("paused virtual time holds this page's loads: open a new page");
        return false;
    }
    // Done before the command, so that the load event of an earlier page is not taken for this
    // one. Clearing after the answer could throw away the new event, which may already have
    // arrived.
    m_connection.clearEvents();
    const std::optional<QJsonObject> result = m_connection.call(
        QStringLiteral("Page.navigate"), {{"url", url.toString(QUrl::FullyEncoded)}}, bound);
    if (!result) {
        m_lastError = m_connection.lastError();
        return false;
    }
    // A failed load, such as a refused connection, is still a successful answer to the command;
    // the failure shows in this field.
    if (result->contains(QStringLiteral("errorText"))) {
        m_lastError = result->value(QStringLiteral("errorText")).toString();
        return false;
    }
    // The bound applies to the answer and to the load event separately, so the whole call can take
    // up to twice as long.
    if (!m_connection.waitForEvent(QStringLiteral("Page.loadEventFired"), bound)) {
        m_lastError = m_connection.lastError();
        return false;
    }
    return true;
}

std::optional<QJsonValue> ChromiumPage::evaluate(const QString &expression)
{
    // returnByValue brings back the JSON value instead of a handle to an object in the page, and
    // awaitPromise lets the expression be asynchronous.
    const std::optional<QJsonObject> result = m_connection.call(
        QStringLiteral("Runtime.evaluate"),
        {{"expression", expression}, {"returnByValue", true}, {"awaitPromise", true}});
    if (!result) {
        m_lastError = m_connection.lastError();
        return std::nullopt;
    }
    if (result->contains(QStringLiteral("exceptionDetails"))) {
        // Prefers the exception's own description and falls back to the general text when there is
        // none, as a thrown value need not be an Error.
        const QJsonObject details = result->value(QStringLiteral("exceptionDetails")).toObject();
        m_lastError = details.value(QStringLiteral("exception"))
                          .toObject()
                          .value(QStringLiteral("description"))
                          .toString(details.value(QStringLiteral("text")).toString());
        return std::nullopt;
    }
    const QJsonObject value = result->value(QStringLiteral("result")).toObject();
    // An expression that yields undefined has no value field. The result is then an optional
    // holding an undefined QJsonValue, which differs from the empty optional of a failure.
    return value.value(QStringLiteral("value"));
}

bool ChromiumPage::waitFor(const QString &expression, std::chrono::milliseconds bound)
{
    // toBool() is false for anything but a JSON boolean, so a result such as 1 has to become true
    // inside the page. The brackets keep an expression like "a || b" together; a statement ending
    // in a semicolon doesn't fit here.
    const QString truthy = QStringLiteral("!!(%1)").arg(expression);
    return waitUntil(
        [this, &truthy] {
            // An expression that throws counts as not yet true and is tried again until the bound
            // runs out.
            const std::optional<QJsonValue> value = evaluate(truthy);
            return value && value->toBool();
        },
        bound);
}

bool ChromiumPage::advanceVirtualTime(int ms)
{
    m_virtualTime = true;
    // An expiry event left from an earlier call would otherwise end this wait at once.
    m_connection.clearEvents();
    if (!m_connection.call(QStringLiteral("Emulation.setVirtualTimePolicy"),
                           {{"policy", "advance"}, {"budget", ms}})) {
        m_lastError = m_connection.lastError();
        return false;
    }
    // The command is answered as soon as the policy is set; this event tells that the page has
    // used up its `ms` of virtual time.
    if (!m_connection.waitForEvent(QStringLiteral("Emulation.virtualTimeBudgetExpired"))) {
        m_lastError = m_connection.lastError();
        return false;
    }
    return true;
}

bool ChromiumPage::emulateReducedMotion(bool reduce)
{
    const QJsonArray features {QJsonObject {{"name", "prefers-reduced-motion"},
                                            {"value", reduce ? "reduce" : "no-preference"}}};
    const bool done
        = m_connection.call(QStringLiteral("Emulation.setEmulatedMedia"), {{"features", features}})
              .has_value();
    if (!done)
        m_lastError = m_connection.lastError();
    return done;
}

bool ChromiumPage::setTransparentBackground()
{
    // With alpha 0, a screenshot stays transparent wherever the page paints no background.
    const QJsonObject transparent {{"r", 0}, {"g", 0}, {"b", 0}, {"a", 0}};
    return m_connection
        .call(QStringLiteral("Emulation.setDefaultBackgroundColorOverride"),
              {{"color", transparent}})
        .has_value();
}

bool ChromiumPage::setViewport(int width, int height)
{
    // A scale factor of 1 makes one CSS pixel one image pixel: a viewport of 800 by 600 gives a
    // screenshot of that size.
    return m_connection
        .call(QStringLiteral("Emulation.setDeviceMetricsOverride"),
              {{"width", width}, {"height", height}, {"deviceScaleFactor", 1}, {"mobile", false}})
        .has_value();
}

bool ChromiumPage::dispatchDrag(const QString &type, const QStringList &paths, int x, int y)
{
    QJsonArray files;
    // The browser is a separate process, so relative paths are resolved here, against the test's
    // working directory.
    for (const QString &path : paths)
        files.append(QFileInfo(path).absoluteFilePath());
    const QJsonObject data {{"items", QJsonArray {}}, {"files", files}, {"dragOperationsMask", 1}};
    const bool done = m_connection
                          .call(QStringLiteral("Input.dispatchDragEvent"),
                                {{"type", type}, {"x", x}, {"y", y}, {"data", data}})
                          .has_value();
    if (!done)
        m_lastError = m_connection.lastError();
    return done;
}

bool ChromiumPage::dropFiles(const QStringList &paths, int x, int y)
{
    // The page gets the events in the order of a real drag. The first one that fails stops the
    // rest and leaves its error.
    return dispatchDrag(QStringLiteral("dragEnter"), paths, x, y)
        && dispatchDrag(QStringLiteral("dragOver"), paths, x, y)
        && dispatchDrag(QStringLiteral("drop"), paths, x, y);
}

bool ChromiumPage::pressKey(const QString &key, const QString &code, int keyCode)
{
    QJsonObject down {
        {"type", "keyDown"}, {"key", key}, {"code", code}, {"windowsVirtualKeyCode", keyCode}};
    // The text is what makes the key type something: "a" carries the text "a", while "Enter" is
    // sent as a key press without text.
    if (key.size() == 1)
        down.insert(QStringLiteral("text"), key);
    QJsonObject up {
        {"type", "keyUp"}, {"key", key}, {"code", code}, {"windowsVirtualKeyCode", keyCode}};
    return m_connection.call(QStringLiteral("Input.dispatchKeyEvent"), down).has_value()
        && m_connection.call(QStringLiteral("Input.dispatchKeyEvent"), up).has_value();
}

bool ChromiumPage::click(const QString &selector)
{
    // The element is scrolled into view before it is measured, since mouse events use viewport
    // coordinates. The point is its centre: a left edge at 100 and a width of 40 give x = 120. The
    // selector ends up between single quotes in the script, so it must not contain one itself;
    // attribute values can take double quotes.
    const QJsonObject box
        = evaluate("(() => { const e = document.querySelector('" + selector
                   + "'); e.scrollIntoView({block: 'center'}); const r = "
                     "e.getBoundingClientRect(); return {x: r.x + r.width / 2, y: r.y "
                     "+ r.height / 2}; })()")
              .value_or(QJsonValue())
              .toObject();
    for (const char *type : {"mousePressed", "mouseReleased"}) {
        if (!m_connection.call(QStringLiteral("Input.dispatchMouseEvent"),
                               {{"type", type},
                                {"x", box["x"]},
                                {"y", box["y"]},
                                {"button", "left"},
                                {"clickCount", 1}}))
            return false;
    }
    return true;
}

bool ChromiumPage::type(const QString &selector, const QString &text)
{
    // The inserted text goes to whatever has the focus, so the element is focused first. The text
    // arrives in one piece, without a key event for each character as pressKey() sends.
    evaluate("document.querySelector('" + selector + "').focus()");
    return m_connection.call(QStringLiteral("Input.insertText"), {{"text", text}}).has_value();
}

QByteArray ChromiumPage::screenshot()
{
    const std::optional<QJsonObject> result
        = m_connection.call(QStringLiteral("Page.captureScreenshot"), {{"format", "png"}}, 30s);
    // A failure gives an empty array, with the reason in the last error.
    if (!result) {
        m_lastError = m_connection.lastError();
        return {};
    }
    return QByteArray::fromBase64(result->value(QStringLiteral("data")).toString().toLatin1());
}

QString HeadlessChromium::program()
{
    const QString chosen = qEnvironmentVariable("TALLOWIN_CHROMIUM");
    return chosen.isEmpty() ? QStringLiteral("/usr/bin/chromium") : chosen;
}

HeadlessChromium::HeadlessChromium()
{
    // A profile folder of its own keeps this browser apart from others that are running, and it is
    // where the port file is looked for below.
    if (!m_profile.isValid()) {
        m_startError = QStringLiteral("no temporary profile folder");
        return;
    }
    QStringList arguments {QStringLiteral("--headless"),
                           QStringLiteral("--user-data-dir=") + m_profile.path(),
                           QStringLiteral("--remote-debugging-port=0"),
                           QStringLiteral("--no-first-run"),
                           QStringLiteral("--no-default-browser-check"),
                           QStringLiteral("--disable-gpu"),
                           QStringLiteral("--disable-extensions"),
                           QStringLiteral("--disable-background-networking"),
                           QStringLiteral("--disable-component-update"),
                           QStringLiteral("--disable-sync"),
                           QStringLiteral("--disable-dev-shm-usage"),
                           QStringLiteral("--mute-audio"),
                           QStringLiteral("--hide-scrollbars"),
                           QStringLiteral("--window-size=1280,720")};
    // Chromium refuses to start as root while its sandbox is on.
    if (::geteuid() == 0)
        arguments.append(QStringLiteral("--no-sandbox"));
    arguments.append(QStringLiteral("about:blank"));
    // The browser's own log (D-Bus and GPU complaints of a machine without a desktop) is kept
    // out of the test's output unless asked for.
    m_process.setStandardOutputFile(QProcess::nullDevice());
    if (qEnvironmentVariableIsSet("TALLOWIN_CHROMIUM_LOG"))
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    else
        m_process.setStandardErrorFile(QProcess::nullDevice());
    m_process.start(program(), arguments);
    if (!m_process.waitForStarted(10000)) {
        m_startError = program() + QStringLiteral(" did not start: ") + m_process.errorString();
        return;
    }
    // The browser writes the port it chose and its own socket path once it listens.
    const QString portFile = QDir(m_profile.path()).filePath(QStringLiteral("DevToolsActivePort"));
    QStringList lines;
    // The file may not exist yet or may lack its second line, so it is read again until both are
    // there. A browser that exits early ends the wait too.
    waitUntil(
        [&] {
            QFile file(portFile);
            if (file.open(QIODevice::ReadOnly))
                lines = QString::fromUtf8(file.readAll())
                            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            return lines.size() >= 2 || m_process.state() == QProcess::NotRunning;
        },
        30s);
    if (lines.size() < 2) {
        m_startError = QStringLiteral("no DevToolsActivePort from the browser");
        return;
    }
    // Lines of "41213" and "/devtools/browser/abc" lead to a socket at port 41213 with that path.
    m_port = quint16(lines.at(0).trimmed().toUInt());
    auto browser = std::make_unique<DevToolsConnection>(
        QUrl(QStringLiteral("ws://127.0.0.1:%1%2").arg(m_port).arg(lines.at(1).trimmed())));
    if (!browser->isOpen()) {
        m_startError = QStringLiteral("the DevTools socket did not open");
        return;
    }
    // Set as the last step, so a null m_browser means that the start failed and m_startError holds
    // the reason.
    m_browser = std::move(browser);
}

HeadlessChromium::~HeadlessChromium()
{
    // The browser is asked to close first and killed if it is still running after five seconds.
    // Waiting for its end matters because the profile folder is removed after this body, and a
    // live browser would still be writing there.
    if (m_browser)
        m_browser->call(QStringLiteral("Browser.close"), {}, 5s);
    m_browser.reset();
    if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

std::unique_ptr<ChromiumPage> HeadlessChromium::openPage(int width, int height)
{
    if (!m_browser)
        return nullptr;
    const std::optional<QJsonObject> created
        = m_browser->call(QStringLiteral("Target.createTarget"), {{"url", "about:blank"}});
    if (!created) {
        m_startError = m_browser->lastError();
        return nullptr;
    }
    const QString targetId = created->value(QStringLiteral("targetId")).toString();
    // The new tab is created through the browser's socket but driven through one of its own, whose
    // path contains the target id.
    auto page = std::make_unique<ChromiumPage>(
        QUrl(QStringLiteral("ws://127.0.0.1:%1/devtools/page/%2").arg(m_port).arg(targetId)),
        targetId);
    if (!page->isOpen()) {
        m_startError = QStringLiteral("the page's DevTools socket did not open");
        return nullptr;
    }
    // The size is set on the blank page, so the first navigation already lays out at this width
    // and height.
    page->setViewport(width, height);
    return page;
}

void saveScreenshot(const QByteArray &png, const QString &name)
{
    const QString dir = qEnvironmentVariable("TALLOWIN_SCREENSHOT_DIR");
    // Without the variable, nothing is written and the test is not affected.
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    QFile file(QDir(dir).filePath(name));
    // A file that can't be opened or is written short marks the test as failed but lets it go on;
    // the name tells which picture it was.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(png) == png.size())
        << name.toStdString();
}

} // namespace TestSupport

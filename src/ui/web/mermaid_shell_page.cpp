/*
 * Sends each request to a script in a web page and gets the answer back as a bridge signal,
 * matched to its request by a number. `call` first has `ensureLoaded` bring the page up, then
 * sends the function and waits. Each wait is a PageAnswer raced against a time limit in
 * `awaitAnswer`; whichever settles it first decides. The MermaidShellPage may be destroyed during
 * a wait, so a guarded pointer is checked before its members are used again.
 */
#include "ui/web/mermaid_shell_page.h"

#include "tallowin_kit/cancellation.h"
#include "ui/web/sandbox_page.h"
#include "ui/web/web_sandbox.h"

#include <QColor>
#include <QCoroSignal>
#include <QFile>
#include <QJsonDocument>
#include <QWebChannel>

// What the page's calls settle into, each under its token.
class MermaidBridge final : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE void settle(int token, const QString &json) { Q_EMIT settled(token, json); }
    Q_INVOKABLE void announceReady() { Q_EMIT announcedReady(); }

Q_SIGNALS:
    void settled(int token, const QString &json);
    void announcedReady();
};

namespace {

// One answer awaited from the page, settled once: by the page or, empty, by the time limit.
class PageAnswer final : public QObject
{
    Q_OBJECT
public:
    void settle(std::optional<QVariant> value)
    {
        if (m_settled)
            return;
        m_settled = true;
        m_value = std::move(value);
        Q_EMIT settled();
    }
    bool isSettled() const { return m_settled; }
    const std::optional<QVariant> &value() const { return m_value; }

Q_SIGNALS:
    void settled();

private:
    // Kept apart from the value, because a timeout settles with an empty value, which would
    // otherwise look like no outcome yet.
    bool m_settled = false;
    std::optional<QVariant> m_value;
};

// Runs on its own: `awaitAnswer` drops the task and cancels `stop` once it has an outcome. The
// sleep's result is not looked at, so a cancelled sleep also goes on to settle, with no effect on
// an answer already settled or gone.
QCoro::Task<> expireAnswer(TallowinKit::Sleeper &sleeper, TallowinKit::Milliseconds limit,
                           TallowinKit::CancellationToken stop, QPointer<PageAnswer> answer)
{
    QCoro::Task<bool> pause = sleeper.sleep(limit, stop);
    co_await std::move(pause);
    if (answer)
        answer->settle(std::nullopt);
}

// Waits for the answer, at most `limit` on the sleeper.
QCoro::Task<std::optional<QVariant>> awaitAnswer(PageAnswer *answer, TallowinKit::Sleeper &sleeper,
                                                 TallowinKit::Milliseconds limit)
{
    const TallowinKit::CancellationToken stop = TallowinKit::Cancellation::create();
    expireAnswer(sleeper, limit, stop, QPointer<PageAnswer>(answer));
    // A signal emitted before anyone awaits it is lost, so an answer already settled, as by a
    // sleep that ends at once, must skip the wait or it would never end.
    if (!answer->isSettled()) {
        auto settled = qCoro(answer, &PageAnswer::settled);
        co_await std::move(settled);
    }
    stop->cancel();
    co_return answer->value();
}

QString resourceText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace

MermaidShellPage::MermaidShellPage(WebSandbox &sandbox, TallowinKit::Sleeper &sleeper,
                                   QObject *parent)
    : QObject(parent)
    , m_sandbox(sandbox)
    , m_sleeper(sleeper)
{ }

MermaidShellPage::~MermaidShellPage()
{
    // The page was made without a parent, so it is deleted here; the bridge and channel are its
    // children and go with it.
    delete m_page.data();
}

QString MermaidShellPage::shellDocument()
{
    const QString shell = resourceText(QStringLiteral(":/web/mermaid-shell.html"));
    const QString channel = resourceText(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    const QString mermaid = resourceText(QStringLiteral(":/web/mermaid.min.js"));
    if (shell.isEmpty() || channel.isEmpty() || mermaid.isEmpty())
        return {};
    QString document = shell;
    document.replace(QStringLiteral("/*@WEBCHANNEL_LIBRARY@*/"), channel);
    document.replace(QStringLiteral("/*@MERMAID_LIBRARY@*/"), mermaid);
    return document;
}

bool MermaidShellPage::available() const
{
    return m_sandbox.available();
}

QCoro::Task<std::optional<QVariant>> MermaidShellPage::evaluate(QString script,
                                                                TallowinKit::Milliseconds limit)
{
    auto answer = std::make_unique<PageAnswer>();
    QPointer<PageAnswer> target(answer.get());
    // The value may arrive after the time limit, when the answer has been destroyed, hence the
    // guarded pointer.
    m_page->runJavaScript(script, [target](const QVariant &value) {
        if (target)
            target->settle(value);
    });
    QCoro::Task<std::optional<QVariant>> waiting = awaitAnswer(answer.get(), m_sleeper, limit);
    co_return co_await std::move(waiting);
}

QCoro::Task<bool> MermaidShellPage::ensureLoaded()
{
    if (m_loaded && m_page)
        co_return true;
    if (!m_sandbox.available())
        co_return false;
    const QString document = shellDocument();
    if (document.isEmpty())
        co_return false;
    QPointer<MermaidShellPage> self(this);
    // A retry after a failed start keeps the page and only loads the document again. If the page
    // is gone, so are its bridge and channel, and all three are made anew.
    if (!m_page) {
        m_page = new SandboxPage(m_sandbox);
        m_bridge = new MermaidBridge(m_page);
        m_channel = new QWebChannel(m_page);
        m_channel->registerObject(QStringLiteral("bridge"), m_bridge);
        m_page->setWebChannel(m_channel);
        m_page->setBackgroundColor(QColor(Qt::transparent));
    }
    // The page says it is ready through the bridge once its channel is up; a failed load ends
    // the wait at once.
    auto readiness = std::make_unique<PageAnswer>();
    // Connected before the load starts, so the announcement cannot be missed. The answer is the
    // connection's context, so destroying it also ends the use of the raw pointer.
    connect(m_bridge, &MermaidBridge::announcedReady, readiness.get(),
            [end = readiness.get()] { end->settle(true); });
    const QUrl tag = m_page->loadDocument(document);
    connect(m_page, &SandboxPage::documentLoaded, readiness.get(),
            [end = readiness.get(), tag](const QUrl &url, bool ok) {
                // A successful load settles nothing, as the page has yet to announce itself. The
                // tag keeps a failure of an earlier load from ending this wait.
                if (url == tag && !ok)
                    end->settle(false);
            });
    QCoro::Task<std::optional<QVariant>> waiting
        = awaitAnswer(readiness.get(), m_sleeper, readyLimit);
    const std::optional<QVariant> announced = co_await std::move(waiting);
    if (!self || !announced || !announced->toBool())
        co_return false;
    QCoro::Task<std::optional<QVariant>> asking
        = self->evaluate(QStringLiteral("window.twReady === true"), readyLimit);
    const std::optional<QVariant> ready = co_await std::move(asking);
    if (!self)
        co_return false;
    // Only a boolean true counts. A timeout or a value of another type leaves this false, so the
    // next call loads the document again.
    self->m_loaded = ready && ready->typeId() == QMetaType::Bool && ready->toBool();
    co_return self->m_loaded;
}

QCoro::Task<std::optional<QJsonObject>> MermaidShellPage::call(QString function,
                                                               QJsonArray arguments)
{
    QPointer<MermaidShellPage> self(this);
    QCoro::Task<bool> readying = ensureLoaded();
    const bool ready = co_await std::move(readying);
    if (!self || !ready)
        co_return std::nullopt;
    const int token = ++self->m_nextToken;
    auto answer = std::make_unique<PageAnswer>();
    connect(self->m_bridge, &MermaidBridge::settled, answer.get(),
            [end = answer.get(), token](int settledToken, const QString &json) {
                if (settledToken == token)
                    end->settle(json);
            });
    // The arguments reach the page as one JSON literal, never as spliced text.
    const QJsonArray call {token, function, arguments};
    // With token 1, twRenderSVG and the single argument "x" this gives twCall.apply(null,
    // [1,"twRenderSVG",["x"]]); so the name and arguments arrive as data.
    const QString script
        = QStringLiteral("twCall.apply(null, %1);")
              .arg(QString::fromUtf8(QJsonDocument(call).toJson(QJsonDocument::Compact)));
    self->m_page->runJavaScript(script);
    QCoro::Task<std::optional<QVariant>> waiting
        = awaitAnswer(answer.get(), self->m_sleeper, callLimit);
    const std::optional<QVariant> settled = co_await std::move(waiting);
    if (!self || !settled)
        co_return std::nullopt;
    // Text that is not a JSON object parses to an empty one and so ends as none. From
    // {"value":{"width":10}} the caller gets {"width":10}.
    const QJsonObject reply = QJsonDocument::fromJson(settled->toString().toUtf8()).object();
    if (!reply.value(QStringLiteral("value")).isObject())
        co_return std::nullopt;
    co_return reply.value(QStringLiteral("value")).toObject();
}

#include "mermaid_shell_page.moc"

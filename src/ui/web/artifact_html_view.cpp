#include "ui/web/artifact_html_view.h"

#include "ui/web/sandbox_page.h"
#include "ui/web/web_sandbox.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QFile>
#include <QScrollBar>
#include <QWebChannel>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QWheelEvent>

#include <algorithm>

// Where the height script posts, reachable only from the application's script world.
class HTMLHeightBridge final : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE void twHeight(const QVariant &height, const QString &document)
    {
        Q_EMIT reported(height, QUrl(document));
    }

Q_SIGNALS:
    void reported(const QVariant &height, const QUrl &document);
};

namespace {

// Measures the content and posts each changed positive height with the document it belongs to;
// late layout (web fonts, charts drawn by script) is caught by the timers after the observers go
// quiet. The root's scroll height is never less than the viewport, so it counts only when the
// content overflows: otherwise an empty page, or one loaded while the view still had the last
// page's height, would report the viewport.
const char *const heightScript = R"JS(
(function () {
  function measure() {
    var values = [0];
    var root = document.documentElement, body = document.body;
    [root, body].forEach(function (node) {
      if (!node) return;
      values.push(node.offsetHeight, Math.ceil(node.getBoundingClientRect().height));
      if (node !== root || node.scrollHeight > window.innerHeight) values.push(node.scrollHeight);
    });
    return Math.max.apply(null, values);
  }
  var last = -1, bridge = null;
  function report() {
    var h = measure();
    if (bridge && h > 0 && h !== last) {
      last = h;
      try { bridge.twHeight(h, location.href); } catch (e) {}
    }
  }
  new QWebChannel(qt.webChannelTransport, function (channel) {
    bridge = channel.objects.heights;
    report();
    window.addEventListener('DOMContentLoaded', report);
    window.addEventListener('load', report);
    window.addEventListener('resize', report);
    if (window.ResizeObserver) {
      var observer = new ResizeObserver(report);
      if (document.documentElement) observer.observe(document.documentElement);
      if (document.body) observer.observe(document.body);
    }
    [50, 150, 400, 800, 1600, 3000].forEach(function (ms) { setTimeout(report, ms); });
  });
})();
)JS";

QString channelLibrary()
{
    QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace

ArtifactHTMLView::ArtifactHTMLView(WebSandbox &sandbox, QWidget *parent)
    : WebHTMLView(parent)
    , m_sandbox(sandbox)
{
    setFixedHeight(int(floorHeight));
    if (!sandbox.available())
        return;
    m_view = new QWebEngineView(this);
    m_page = new SandboxPage(sandbox, m_view);
    m_view->setPage(m_page);
    // The page around the view scrolls it; its own scroll follows, out of sight.
    m_page->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    m_bridge = new HTMLHeightBridge(m_page);
    m_channel = new QWebChannel(m_page);
    m_channel->registerObject(QStringLiteral("heights"), m_bridge);
    m_page->setWebChannel(m_channel, QWebEngineScript::ApplicationWorld);
    QWebEngineScript script;
    script.setName(QStringLiteral("twHeight"));
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setInjectionPoint(QWebEngineScript::DocumentReady);
    script.setRunsOnSubFrames(false);
    script.setSourceCode(channelLibrary() + QLatin1Char('\n') + QLatin1String(heightScript));
    m_page->scripts().insert(script);
    connect(m_bridge, &HTMLHeightBridge::reported, this, &ArtifactHTMLView::takeHeight);
    // A new document starts at its top.
    connect(m_page, &QWebEnginePage::loadFinished, this, [this] {
        m_pageScroll = 0;
        placeView();
    });
    placeView();
}

ArtifactHTMLView::~ArtifactHTMLView()
{
    if (m_page) {
        m_page->triggerAction(QWebEnginePage::Stop);
        m_channel->deregisterObject(m_bridge);
    }
}

std::optional<qreal> ArtifactHTMLView::acceptedHeight(const QVariant &reported)
{
    const QMetaType type = reported.metaType();
    const bool number = type == QMetaType::fromType<double>() || type == QMetaType::fromType<int>()
        || type == QMetaType::fromType<qlonglong>() || type == QMetaType::fromType<float>()
        || type == QMetaType::fromType<uint>() || type == QMetaType::fromType<qulonglong>();
    if (!number)
        return std::nullopt;
    const qreal height = std::min(reported.toDouble(), heightCap);
    if (!(height > 0))
        return std::nullopt;
    return height;
}

void ArtifactHTMLView::setContent(const QString &html, bool isDark)
{
    if (m_loadedHTML == html && m_loadedDark == isDark)
        return;
    m_loadedHTML = html;
    m_loadedDark = isDark;
    load();
}

void ArtifactHTMLView::load()
{
    m_contentHeight = 0;
    m_forwardsWheel = false;
    applyHeight();
    Q_EMIT heightChanged(0);
    if (m_page)
        m_document = m_page->loadDocument(*m_loadedHTML);
    watchFocusProxy();
}

void ArtifactHTMLView::takeHeight(const QVariant &reported, const QUrl &document)
{
    // A report still on its way from the page before is not this page's height; an anchor link
    // followed on the page keeps its document.
    if (document.adjusted(QUrl::RemoveFragment) != m_document)
        return;
    const std::optional<qreal> height = acceptedHeight(reported);
    if (!height)
        return;
    m_forwardsWheel = true;
    m_contentHeight = *height;
    applyHeight();
    watchFocusProxy();
    Q_EMIT heightChanged(*height);
}

void ArtifactHTMLView::applyHeight()
{
    setFixedHeight(int(std::ceil(std::max(m_contentHeight, floorHeight))));
    placeView();
}

QRect ArtifactHTMLView::drawnPart() const
{
    return m_view ? m_view->geometry() : QRect();
}

void ArtifactHTMLView::placeView()
{
    if (!m_view)
        return;
    const int whole = height();
    const int screen = std::max(window()->height(), int(floorHeight));
    const int drawn = std::min(whole, 3 * screen);
    int top = std::clamp(m_view->y(), 0, whole - drawn);
    // What the scroll area shows of this view (the engine's own view covers the rest of it).
    const QRect seen = m_area && m_area->viewport()->isAncestorOf(this)
        ? QRect(mapFrom(m_area->viewport(), QPoint(0, 0)), m_area->viewport()->size()) & rect()
        : QRect();
    // Moved only once what is on screen nears the edge of the part drawn, to stand in its middle.
    if (!seen.isEmpty() && drawn < whole
        && (seen.top() < top + screen / 2 || seen.bottom() > top + drawn - screen / 2))
        top = std::clamp(seen.center().y() - drawn / 2, 0, whole - drawn);
    const QRect part(0, top, width(), drawn);
    if (m_view->geometry() != part)
        m_view->setGeometry(part);
    if (top != m_pageScroll && m_page) {
        m_pageScroll = top;
        m_page->runJavaScript(QStringLiteral("window.scrollTo(0, %1)").arg(top),
                              QWebEngineScript::ApplicationWorld);
    }
}

void ArtifactHTMLView::watchScrolling()
{
    for (QWidget *ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        auto *area = qobject_cast<QAbstractScrollArea *>(ancestor);
        if (!area)
            continue;
        if (m_area == area)
            return;
        if (m_area)
            disconnect(m_area->verticalScrollBar(), nullptr, this, nullptr);
        m_area = area;
        connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this,
                &ArtifactHTMLView::placeView);
        return;
    }
}

void ArtifactHTMLView::resizeEvent(QResizeEvent *event)
{
    WebHTMLView::resizeEvent(event);
    placeView();
}

void ArtifactHTMLView::showEvent(QShowEvent *event)
{
    WebHTMLView::showEvent(event);
    watchScrolling();
    placeView();
}

// The engine draws into a child it makes per load; wheel events go to that child.
void ArtifactHTMLView::watchFocusProxy()
{
    if (!m_view)
        return;
    QObject *proxy = m_view->focusProxy();
    if (!proxy || proxy == m_watchedProxy)
        return;
    if (m_watchedProxy)
        m_watchedProxy->removeEventFilter(this);
    m_watchedProxy = proxy;
    connect(proxy, &QObject::destroyed, this, [this, proxy] {
        if (m_watchedProxy == proxy)
            m_watchedProxy = nullptr;
    });
    proxy->installEventFilter(this);
}

bool ArtifactHTMLView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Wheel || !m_forwardsWheel)
        return QWidget::eventFilter(watched, event);
    for (QWidget *ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (auto *area = qobject_cast<QAbstractScrollArea *>(ancestor)) {
            auto *wheel = static_cast<QWheelEvent *>(event);
            const QPointF at = area->viewport()->mapFromGlobal(wheel->globalPosition());
            QWheelEvent forwarded(at, wheel->globalPosition(), wheel->pixelDelta(),
                                  wheel->angleDelta(), wheel->buttons(), wheel->modifiers(),
                                  wheel->phase(), wheel->inverted(), wheel->source());
            QCoreApplication::sendEvent(area->viewport(), &forwarded);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

#include "artifact_html_view.moc"

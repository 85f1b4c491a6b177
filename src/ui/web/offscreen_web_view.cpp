/*
 * Loads HTML into a hidden web view and reads its pixels back. The constructor sets up the view
 * and its page once; `load` then starts a document and suspends until a LoadEnd is settled by the
 * page's report or by the timer, and `grab` takes whatever the view shows at that moment, so it
 * belongs after a load that answered true.
 */
#include "ui/web/offscreen_web_view.h"

#include "tallowin_kit/cancellation.h"
#include "ui/web/sandbox_page.h"
#include "ui/web/web_sandbox.h"

#include <QCoroSignal>
#include <QPointer>
#include <QWebEngineView>

namespace {

// The end of one load, settled once: by the page's report or by the time limit.
class LoadEnd final : public QObject
{
    Q_OBJECT
public:
    void settle(bool ok)
    {
        if (m_outcome)
            return;
        m_outcome = ok;
        Q_EMIT settled(ok);
    }
    std::optional<bool> outcome() const { return m_outcome; }

Q_SIGNALS:
    void settled(bool ok);

private:
    std::optional<bool> m_outcome;
};

QCoro::Task<> expire(TallowinKit::Sleeper &sleeper, TallowinKit::Milliseconds limit,
                     TallowinKit::CancellationToken stop, QPointer<LoadEnd> end)
{
    QCoro::Task<bool> pause = sleeper.sleep(limit, stop);
    co_await std::move(pause);
    if (end)
        end->settle(false);
}

} // namespace

OffscreenWebView::OffscreenWebView(WebSandbox &sandbox, TallowinKit::Sleeper &sleeper,
                                   QObject *parent)
    : QObject(parent)
    , m_sleeper(sleeper)
    , m_view(std::make_unique<QWebEngineView>())
{
    // The view is the page's parent and deletes it; setPage alone does not take ownership.
    m_page = new SandboxPage(sandbox, m_view.get());
    m_view->setPage(m_page);
    // Must be set before `show`, or a window would appear.
    m_view->setAttribute(Qt::WA_DontShowOnScreen);
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    m_view->resize(frame);
    m_page->setZoomFactor(zoom);
    m_view->show();
}

OffscreenWebView::~OffscreenWebView() = default;

QCoro::Task<bool> OffscreenWebView::load(QString html, TallowinKit::Milliseconds limit)
{
    auto end = std::make_unique<LoadEnd>();
    const QUrl tag = m_page->loadDocument(html);
    // The zoom belongs to the document's origin, and each document has one of its own.
    m_page->setZoomFactor(zoom);
    // Reports of other loads carry another tag and are passed over, so an earlier document's end
    // cannot settle this one.
    connect(m_page, &SandboxPage::documentLoaded, end.get(),
            [end = end.get(), tag](const QUrl &loaded, bool ok) {
                if (loaded == tag)
                    end->settle(ok);
            });
    const TallowinKit::CancellationToken stop = TallowinKit::Cancellation::create();
    expire(m_sleeper, limit, stop, QPointer<LoadEnd>(end.get()));
    // If the limit has already run out, the signal has been emitted and waiting for it would never
    // end.
    if (!end->outcome()) {
        auto settled = qCoro(end.get(), &LoadEnd::settled);
        co_await std::move(settled);
    }
    const bool ok = end->outcome().value_or(false);
    stop->cancel();
    co_return ok;
}

QImage OffscreenWebView::grab() const
{
    return m_view->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

#include "offscreen_web_view.moc"

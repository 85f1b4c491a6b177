#include "ui/journal/journal_html_thumbnailer.h"

#include "memory/artifacts/object_artifact.h"
#include "ui/journal/journal_preview_store.h"
#include "ui/web/web_surfaces.h"

#include <QCoroSignal>
#include <QPointer>

JournalHTMLThumbnailer::JournalHTMLThumbnailer(WebSurfaces &sandbox, TallowinKit::Sleeper &sleeper,
                                               QObject *parent)
    : QObject(parent)
    , m_sandbox(sandbox)
    , m_sleeper(sleeper)
{ }

JournalHTMLThumbnailer::~JournalHTMLThumbnailer() = default;

bool JournalHTMLThumbnailer::snapshotsHTML() const
{
    return m_sandbox.available();
}

QCoro::Task<std::optional<QImage>> JournalHTMLThumbnailer::snapshot(QString html, bool dark)
{
    // The engine's scheme is fixed when it starts: a page that offers dark shows in it; one that
    // does not has no dark styles and shows light either way.
    Q_UNUSED(dark)
    if (!snapshotsHTML())
        co_return std::nullopt;
    QPointer<JournalHTMLThumbnailer> self(this);
    const quint64 ticket = m_nextTicket++;
    while (self && self->m_serving != ticket) {
        auto passed = qCoro(this, &JournalHTMLThumbnailer::turnPassed);
        co_await std::move(passed);
    }
    if (!self)
        co_return std::nullopt;
    QCoro::Task<std::optional<QImage>> rendering = render(std::move(html));
    std::optional<QImage> thumbnail = co_await std::move(rendering);
    if (self) {
        ++self->m_serving;
        Q_EMIT self->turnPassed();
    }
    co_return thumbnail;
}

QCoro::Task<std::optional<QImage>> JournalHTMLThumbnailer::render(QString html)
{
    QPointer<JournalHTMLThumbnailer> self(this);
    OffscreenWebPage &offscreen = ensureView();
    QCoro::Task<bool> loading = offscreen.load(std::move(html), loadLimit);
    const bool loaded = co_await std::move(loading);
    if (!self || !loaded)
        co_return std::nullopt;
    // Late layout (web fonts, script-drawn charts) settles first.
    const TallowinKit::CancellationToken going = m_lifetime.token();
    QCoro::Task<bool> pause = m_sleeper.sleep(settle, going);
    co_await std::move(pause);
    if (!self)
        co_return std::nullopt;
    // The grab is synchronous, so the snapshot needs no limit of its own.
    QImage pixels = self->m_view->grab();
    if (pixels.isNull())
        co_return std::nullopt;
    pixels.setDevicePixelRatio(OffscreenWebPage::zoom);
    co_return JournalPreviewStore::fitThumbnail(pixels, true);
}

OffscreenWebPage &JournalHTMLThumbnailer::ensureView()
{
    if (!m_view)
        m_view = m_sandbox.makeOffscreenPage(m_sleeper);
    return *m_view;
}

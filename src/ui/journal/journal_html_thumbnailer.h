#pragma once

#include "tallowin_kit/clock.h"
#include "ui/journal/ports/journal_html_thumbnailing.h"

#include <QObject>

#include <memory>

class OffscreenWebPage;
class WebSurfaces;

// The journal's HTML thumbnails, drawn in the sandbox by one offscreen view made on the first
// render and reused: the page loads (at most 8 s), settles 600 ms, is grabbed and fitted with its
// top kept. One render at a time; later callers wait their turn in order. A page that offers a
// dark scheme shows in the scheme the engine started with (fixed per process); one that does not
// shows light.
class JournalHTMLThumbnailer final
    : public QObject
    , public JournalHTMLThumbnailing
{
    Q_OBJECT
public:
    static constexpr TallowinKit::Milliseconds loadLimit {8000};
    static constexpr TallowinKit::Milliseconds settle {600};

    // Both outlive the thumbnailer.
    JournalHTMLThumbnailer(WebSurfaces &sandbox, TallowinKit::Sleeper &sleeper,
                           QObject *parent = nullptr);
    ~JournalHTMLThumbnailer() override;

    bool snapshotsHTML() const override;
    QCoro::Task<std::optional<QImage>> snapshot(QString html, bool dark) override;

    const WebSurfaces &sandbox() const { return m_sandbox; }
    // The view renders draw in, once the first one made it.
    const OffscreenWebPage *view() const { return m_view.get(); }

Q_SIGNALS:
    void turnPassed();

private:
    QCoro::Task<std::optional<QImage>> render(QString html);
    OffscreenWebPage &ensureView();

    WebSurfaces &m_sandbox;
    TallowinKit::Sleeper &m_sleeper;
    std::unique_ptr<OffscreenWebPage> m_view;
    // Callers are served in the order they came: each takes a ticket and waits for its number.
    quint64 m_nextTicket = 0;
    quint64 m_serving = 0;
    // Last: its waits are cut short first as it goes.
    TallowinKit::OwnerLifetime m_lifetime;
};

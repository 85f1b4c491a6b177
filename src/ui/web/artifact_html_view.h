#pragma once

#include "ui/web/web_surfaces.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <optional>

class QAbstractScrollArea;
class QWebEngineView;
class QWebChannel;
class SandboxPage;
class WebSandbox;
class HTMLHeightBridge;

// An HTML file an agent wrote, shown on a page of the web sandbox (no network, no navigation
// away, no windows or dialogs, nothing stored). A script in the application's own script world,
// out of the page's reach, reports the content's height through its own web-channel bridge; the
// view then takes that height (at least 240, at most 200,000) so the page around it scrolls, and
// from then on hands wheel events to the enclosing scroll area. The engine draws only the part of
// that height on screen and a screen or so around it: its own view is no taller than three of its
// window's heights, kept over the part on screen as the page around it scrolls, its page scrolled
// to match (its scroll bars hidden), so a long page costs the engine a few screens, not its length,
// to lay out, draw and hold. It reloads only when the source
// or the appearance changes. The engine's colour scheme is fixed when it starts, so a page that
// declares dark is drawn in that scheme; one that does not stays light. Main thread; built once.
class ArtifactHTMLView final : public WebHTMLView
{
    Q_OBJECT
public:
    static constexpr qreal floorHeight = 240;
    static constexpr qreal heightCap = 200'000;

    ArtifactHTMLView(WebSandbox &sandbox, QWidget *parent = nullptr);
    ~ArtifactHTMLView() override;

    void setContent(const QString &html, bool isDark) override;

    // The last height the page reported in this load, 0 before one.
    qreal contentHeight() const override { return m_contentHeight; }
    bool forwardsWheel() const { return m_forwardsWheel; }
    // None where the sandbox is unavailable.
    QWebEngineView *webView() const { return m_view; }

    // A reported height as it is taken: capped; none unless a positive number.
    static std::optional<qreal> acceptedHeight(const QVariant &reported);

    // Where the engine's own view stands in this one, and where its page is scrolled to.
    QRect drawnPart() const;
    int pageScroll() const { return m_pageScroll; }

Q_SIGNALS:
    // 0 at the start of every load, then each accepted height.
    void heightChanged(qreal height);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void load();
    // Keeps the engine's view over the part on screen.
    void placeView();
    void watchScrolling();
    void takeHeight(const QVariant &reported, const QUrl &document);
    void applyHeight();
    void watchFocusProxy();

    WebSandbox &m_sandbox;
    QWebEngineView *m_view = nullptr;
    SandboxPage *m_page = nullptr;
    QWebChannel *m_channel = nullptr;
    HTMLHeightBridge *m_bridge = nullptr;
    std::optional<QString> m_loadedHTML;
    std::optional<bool> m_loadedDark;
    QUrl m_document; // the tag of the document loading or shown
    qreal m_contentHeight = 0;
    bool m_forwardsWheel = false;
    QObject *m_watchedProxy = nullptr;
    // The scroll area the page around the view is read in.
    QPointer<QAbstractScrollArea> m_area;
    int m_pageScroll = 0;
};

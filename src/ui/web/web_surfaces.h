#pragma once

#include "tallowin_kit/clock.h"
#include "ui/web/mermaid_page.h"

#include <QCoroTask>
#include <QImage>
#include <QSize>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

// A sandboxed page drawn offscreen and read back as pixels (`OffscreenWebView`): laid out at half
// its frame and drawn at zoom 2.
class OffscreenWebPage
{
public:
    static constexpr QSize frame {1792, 1120};
    static constexpr qreal zoom = 2.0;

    virtual ~OffscreenWebPage() = default;
    // Loads the document and waits for that load to end, at most `limit`: true when it loaded
    // in time.
    virtual QCoro::Task<bool> load(QString html, TallowinKit::Milliseconds limit) = 0;
    // The page's pixels, no alpha channel.
    virtual QImage grab() const = 0;
};

// An HTML file an agent wrote, shown on a sandboxed page (`ArtifactHTMLView`).
class WebHTMLView : public QWidget
{
public:
    using QWidget::QWidget;
    virtual void setContent(const QString &html, bool isDark) = 0;
    // The last height the page reported in this load, 0 before one.
    virtual qreal contentHeight() const = 0;
};

// What screens make of the one web engine, none of which names a class of Qt WebEngine: the
// engine (`WebSandbox`) lives in a module of its own that the program loads on first use
// (`WebEngineModule`), so a start loads and initialises none of it. Main thread.
class WebSurfaces
{
public:
    virtual ~WebSurfaces() = default;
    // Whether web pages can be shown in this process (the first "no" is logged).
    virtual bool available() const = 0;
    // Why not, in a sentence the surfaces show in place of a page; none when they can.
    virtual std::optional<QString> unavailableReason() const = 0;
    // Whether this process's engine has started, and in which scheme (it cannot change later).
    virtual bool started() const = 0;
    virtual bool startedDark() const = 0;

    // Each made only where the engine is available.
    virtual std::unique_ptr<OffscreenWebPage> makeOffscreenPage(TallowinKit::Sleeper &sleeper) = 0;
    virtual std::unique_ptr<MermaidPage> makeMermaidPage(TallowinKit::Sleeper &sleeper) = 0;
    virtual WebHTMLView *makeHTMLView(QWidget *parent) = 0;
};

#pragma once

#include "tallowin_kit/clock.h"
#include "ui/web/web_surfaces.h"

#include <QCoroTask>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <memory>

class QWebEngineView;
class SandboxPage;
class WebSandbox;

// A sandboxed page drawn offscreen: a view shown but never mapped (no window appears, and no
// platform needs to place one off the screen), laid out at half its frame and drawn at zoom 2,
// read back by grabbing its pixels. The sandbox must be available; it outlives the view.
class OffscreenWebView final
    : public QObject
    , public OffscreenWebPage
{
    Q_OBJECT
public:
    OffscreenWebView(WebSandbox &sandbox, TallowinKit::Sleeper &sleeper, QObject *parent = nullptr);
    ~OffscreenWebView() override;

    // Loads the document and waits for that load to end, at most `limit` on the sleeper: true
    // when it loaded in time. A load given up may still report later; that report is ignored.
    QCoro::Task<bool> load(QString html, TallowinKit::Milliseconds limit) override;
    // The page's pixels at the frame's size, no alpha channel.
    QImage grab() const override;
    SandboxPage &page() const { return *m_page; }

private:
    TallowinKit::Sleeper &m_sleeper;
    std::unique_ptr<QWebEngineView> m_view;
    SandboxPage *m_page = nullptr;
};

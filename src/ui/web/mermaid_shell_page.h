#pragma once

#include "tallowin_kit/clock.h"
#include "ui/web/mermaid_page.h"

#include <QObject>
#include <QPointer>

class QWebChannel;
class SandboxPage;
class WebSandbox;
class MermaidBridge;

// The Mermaid page in the web sandbox: the shell document with the vendored library inlined,
// served from memory on a page without a view (the diagram is drawn into a canvas by the page
// itself, so no grab is needed and transparency survives). Loaded on first call and again after
// a failed start; ready once it announces `twReady` through its web-channel bridge, within 6 s.
// A call's promise settles into that bridge under its token (the engine's script call does not
// await promises), within 6 s; an answer to an abandoned call is dropped.
class MermaidShellPage final
    : public QObject
    , public MermaidPage
{
    Q_OBJECT
public:
    static constexpr TallowinKit::Milliseconds readyLimit {6000};
    static constexpr TallowinKit::Milliseconds callLimit {6000};

    MermaidShellPage(WebSandbox &sandbox, TallowinKit::Sleeper &sleeper, QObject *parent = nullptr);
    ~MermaidShellPage() override;

    // The shell document with its libraries in place; empty when a resource is missing.
    static QString shellDocument();

    bool available() const override;
    QCoro::Task<std::optional<QJsonObject>> call(QString function, QJsonArray arguments) override;

private:
    QCoro::Task<bool> ensureLoaded();
    QCoro::Task<std::optional<QVariant>> evaluate(QString script, TallowinKit::Milliseconds limit);

    WebSandbox &m_sandbox;
    TallowinKit::Sleeper &m_sleeper;
    QPointer<SandboxPage> m_page;
    QWebChannel *m_channel = nullptr;
    MermaidBridge *m_bridge = nullptr;
    bool m_loaded = false;
    int m_nextToken = 0;
};

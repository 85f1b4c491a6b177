#pragma once

#include "foundation/hook.h"
#include "ui/web/web_surfaces.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>
#include <vector>

class QWebEngineProfile;
class QWebEnginePage;
class WebDocumentHandler;
class SandboxRequestInterceptor;

// The web engine profile in which every page agents wrote is shown: off the record, every load but
// the program's own documents, "data", "blob" and "about" blocked (so no web, file or socket
// address is reached), no windows, plugins, clipboard or DNS prefetch, and WebRTC kept off UDP.
// Documents are served from memory, each once, under an unguessable address. The engine starts on
// first use, dark or light after the appearance of that moment (the engine cannot change it later).
// It starts only where Chromium's own sandbox can run (not as root) or where the environment
// already switched that sandbox off; elsewhere the sandbox stays unavailable, says why once in the
// log, and every web surface shows no preview. Pages made on its profile are deleted before it.
// Main thread; one per program (UIContext).
class WebSandbox final
    : public QObject
    , public WebSurfaces
{
    Q_OBJECT
public:
    // The largest document a page is given (agent pages go to 5 MiB).
    static constexpr qsizetype documentLimit = 5 * 1024 * 1024;

    // `prefersDark` is asked once, when the engine starts.
    explicit WebSandbox(Required<bool()> prefersDark, QObject *parent = nullptr);
    ~WebSandbox() override;

    // Why the engine may not start in a process: none when it may. `schemesRegistered` before
    // the application existed; `root` as Chromium sees it; `sandboxSwitchedOff` by the
    // environment's QTWEBENGINE_DISABLE_SANDBOX=1.
    static std::optional<QString> refusal(bool schemesRegistered, bool root,
                                          bool sandboxSwitchedOff);
    // Whether a load of the scheme may go ahead.
    static bool allowsScheme(const QString &scheme);

    // Whether web pages can be shown in this process (the first "no" is logged).
    bool available() const override;
    // Why not, in a sentence the surfaces show in place of a page; none when they can.
    std::optional<QString> unavailableReason() const override { return m_refusal; }
    // The profile, the engine started on the first call; null when unavailable.
    QWebEngineProfile *profile();
    bool started() const override { return m_profile != nullptr; }
    // The scheme the process's engine was started with (by this sandbox or an earlier one).
    bool startedDark() const override;

    std::unique_ptr<OffscreenWebPage> makeOffscreenPage(TallowinKit::Sleeper &sleeper) override;
    std::unique_ptr<MermaidPage> makeMermaidPage(TallowinKit::Sleeper &sleeper) override;
    WebHTMLView *makeHTMLView(QWidget *parent) override;

    // The document to load once, under a new address; the address stops serving once read or
    // withdrawn.
    QUrl serve(const QByteArray &html);
    void withdraw(const QUrl &document);
    // A page of this profile, deleted before the profile when still alive then.
    void adopt(QWebEnginePage *page);

private:
    const std::optional<QString> m_refusal;
    Required<bool()> m_prefersDark;
    mutable bool m_refusalLogged = false;
    std::vector<QPointer<QWebEnginePage>> m_pages;
    std::unique_ptr<SandboxRequestInterceptor> m_interceptor;
    std::unique_ptr<WebDocumentHandler> m_documents;
    QWebEngineProfile *m_profile = nullptr;
};

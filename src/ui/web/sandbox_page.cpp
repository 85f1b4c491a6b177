/*
 * Confines a web page to one document handed out by the sandbox. `loadDocument` swaps the document
 * and remembers its address, which then serves as the navigation rule, as the tag on load reports
 * and as the key for withdrawing it. Requests for permissions, full screen, quota, protocol
 * handlers and file access are refused by the handlers connected in the constructor, and windows,
 * file choices and dialogs by the overrides.
 */
#include "ui/web/sandbox_page.h"

#include "ui/web/web_sandbox.h"

#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineQuotaRequest>
#include <QWebEngineRegisterProtocolHandlerRequest>

namespace {

// A page without the sandbox's profile would open on the engine's default one, unblocked.
QWebEngineProfile *sandboxProfile(WebSandbox &sandbox)
{
    QWebEngineProfile *profile = sandbox.profile();
    if (!profile)
        qFatal("a sandbox page was made where the web sandbox is unavailable");
    return profile;
}

} // namespace

SandboxPage::SandboxPage(WebSandbox &sandbox, QObject *parent)
    : QWebEnginePage(sandboxProfile(sandbox), parent)
    , m_sandbox(sandbox)
{
    sandbox.adopt(this);
    connect(this, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl &origin, Feature feature) {
                setFeaturePermission(origin, feature, PermissionDeniedByUser);
            });
    connect(this, &QWebEnginePage::fullScreenRequested, this,
            [](QWebEngineFullScreenRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::quotaRequested, this,
            [](QWebEngineQuotaRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::registerProtocolHandlerRequested, this,
            [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::fileSystemAccessRequested, this,
            [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo &info) {
        // Every status but the start ends a load, so a stopped load is reported as well, with
        // false. The fragment is dropped so that the address equals the tag from `loadDocument`.
        if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus)
            return;
        Q_EMIT documentLoaded(info.url().adjusted(QUrl::RemoveFragment),
                              info.status() == QWebEngineLoadingInfo::LoadSucceededStatus);
    });
}

SandboxPage::~SandboxPage()
{
    m_sandbox.withdraw(m_document);
}

bool SandboxPage::allowsNavigation(const QUrl &url, const QUrl &document)
{
    if (url.isEmpty() || url.scheme() == QLatin1String("about"))
        return true;
    // For a document D, a jump to D#part is allowed and another address is not. Before the first
    // load the document is empty, so only empty and "about" addresses pass.
    return !document.isEmpty() && url.adjusted(QUrl::RemoveFragment) == document;
}

QUrl SandboxPage::loadDocument(const QString &html)
{
    // The order matters: the old load is stopped before its document is withdrawn, and
    // `m_document` is set before `load`, because `acceptNavigationRequest` compares against it. On
    // the first load there is nothing to withdraw and the address passed is empty.
    triggerAction(Stop);
    m_sandbox.withdraw(m_document);
    m_document = m_sandbox.serve(html.toUtf8());
    load(m_document);
    return m_document;
}

bool SandboxPage::acceptNavigationRequest(const QUrl &url, NavigationType, bool)
{
    // The frame flag is ignored, so frames inside the page are held to the same rule.
    return allowsNavigation(url, m_document);
}

QWebEnginePage *SandboxPage::createWindow(WebWindowType)
{
    return nullptr;
}

QStringList SandboxPage::chooseFiles(FileSelectionMode, const QStringList &, const QStringList &)
{
    return {};
}

void SandboxPage::javaScriptAlert(const QUrl &, const QString &) { }

bool SandboxPage::javaScriptConfirm(const QUrl &, const QString &)
{
    return false;
}

bool SandboxPage::javaScriptPrompt(const QUrl &, const QString &, const QString &, QString *result)
{
    if (result)
        result->clear();
    // False means the prompt was cancelled.
    return false;
}

// An agent's page writes what it likes to its console; none of it belongs in our log.
void SandboxPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int,
                                           const QString &)
{ }

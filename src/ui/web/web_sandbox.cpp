/*
 * Starts the process's web engine on demand and hands out pages bound to one restricted, in-memory
 * profile. A caller stores HTML with serve and loads the address it gets back; the scheme handler
 * answers that address from its token table, while the interceptor blocks loads of schemes outside
 * the allowed list. The refusal is settled at construction and gates profile(), which creates the
 * profile, the handler and the interceptor together. Pages registered through adopt are deleted by
 * the destructor ahead of the profile.
 */
#include "ui/web/web_sandbox.h"

#include "ui/web/artifact_html_view.h"
#include "ui/web/mermaid_shell_page.h"
#include "ui/web/offscreen_web_view.h"
#include "ui/web/web_logging.h"
#include "ui/web/web_schemes.h"

#include <QBuffer>
#include <QHash>
#include <QRandomGenerator>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlSchemeHandler>

#include <unistd.h>

class SandboxRequestInterceptor final : public QWebEngineUrlRequestInterceptor
{
public:
    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        if (!WebSandbox::allowsScheme(info.requestUrl().scheme()))
            info.block(true);
    }
};

// Each document once, by its token; a second read, or any other address, finds nothing.
class WebDocumentHandler final : public QWebEngineUrlSchemeHandler
{
public:
    QUrl add(const QByteArray &html)
    {
        // Eight 32-bit words from the system generator make 256 random bits, written as 64 hex
        // digits, so tokens are inserted without a check for duplicates.
        quint32 words[8];
        QRandomGenerator::system()->fillRange(words);
        const QString token = QString::fromLatin1(
            QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex());
        m_documents.insert(token, html);
        // The address has no slashes, just the scheme, a colon and the token, so path() gives back
        // exactly the hash key in remove and requestStarted.
        return QUrl(QLatin1String(webDocumentScheme) + QLatin1Char(':') + token);
    }
    void remove(const QUrl &document) { m_documents.remove(document.path()); }

    void requestStarted(QWebEngineUrlRequestJob *job) override
    {
        const auto found = m_documents.constFind(job->requestUrl().path());
        // A request with another method fails like an unknown token and leaves the document in the
        // table for a later GET.
        if (job->requestMethod() != "GET" || found == m_documents.constEnd()) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        // The job is the buffer's parent, so the body lives as long as the job that reads it and
        // is freed with it.
        auto *body = new QBuffer(job);
        body->setData(found.value());
        body->open(QIODevice::ReadOnly);
        // Erased only after the buffer has its own reference to the bytes, since erasing
        // invalidates the iterator. From here a reload of the same address fails.
        m_documents.erase(found);
        job->reply(QByteArrayLiteral("text/html;charset=utf-8"), body);
    }

private:
    QHash<QString, QByteArray> m_documents;
};

namespace {

// The scheme the engine started with: one engine per process, whichever sandbox started it.
std::optional<bool> engineStartedDark;

std::optional<QString> refusalOfThisProcess()
{
    // Looking up a scheme that was not registered yields a default one with an empty name, which
    // is how a missing registration shows.
    return WebSandbox::refusal(
        !QWebEngineUrlScheme::schemeByName(webDocumentScheme).name().isEmpty(), ::geteuid() == 0,
        qEnvironmentVariable("QTWEBENGINE_DISABLE_SANDBOX") == QLatin1String("1"));
}

} // namespace

WebSandbox::WebSandbox(Required<bool()> prefersDark, QObject *parent)
    : QObject(parent)
    , m_refusal(refusalOfThisProcess())
    , m_prefersDark(std::move(prefersDark))
{ }

WebSandbox::~WebSandbox()
{
    // A page already deleted elsewhere has turned its QPointer null, and deleting null does
    // nothing. The interceptor and handler are members, so they go after this body and outlive the
    // profile that points to them.
    for (const QPointer<QWebEnginePage> &page : m_pages)
        delete page.data();
    delete m_profile;
}

std::optional<QString> WebSandbox::refusal(bool schemesRegistered, bool root,
                                           bool sandboxSwitchedOff)
{
    // Tested before the root case, so a process that fails both reports the missing schemes.
    if (!schemesRegistered)
        return QStringLiteral("Web previews are off: this program did not register its web "
                              "schemes before it started.");
    // As root Chromium's sandbox cannot run, and Chromium then ends the whole process.
    if (root && !sandboxSwitchedOff)
        return QStringLiteral("Web previews are off: the program runs as root, where the web "
                              "engine's sandbox cannot run.");
    return std::nullopt;
}

bool WebSandbox::allowsScheme(const QString &scheme)
{
    // QUrl gives schemes in lower case, so exact comparison is enough. An empty or unlisted scheme
    // is refused.
    return scheme == QLatin1String(webDocumentScheme) || scheme == QLatin1String("data")
        || scheme == QLatin1String("blob") || scheme == QLatin1String("about");
}

bool WebSandbox::available() const
{
    // The flag is mutable because this const query is asked repeatedly and should log just the
    // first time.
    if (m_refusal && !m_refusalLogged) {
        m_refusalLogged = true;
        qCWarning(lcWeb).noquote() << *m_refusal;
    }
    return !m_refusal;
}

QWebEngineProfile *WebSandbox::profile()
{
    // Covers two cases with one return: the existing profile, or the still null pointer when the
    // engine is refused.
    if (m_profile || !available())
        return m_profile;
    // Read once, as the engine starts: without the policy WebRTC's STUN packets pass the
    // interceptor.
    if (!engineStartedDark) {
        // The variable has to be set before the first profile is made below. A later sandbox in
        // the same process skips this block, so it keeps the first one's scheme and does not
        // append the flags twice. Flags already in the environment stay in front; a dark start
        // ends the string with preferredColorScheme=0, a light one with 1.
        engineStartedDark = m_prefersDark();
        QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        flags += QByteArrayLiteral(" --force-webrtc-ip-handling-policy=disable_non_proxied_udp"
                                   " --blink-settings=preferredColorScheme=")
            + (*engineStartedDark ? "0" : "1");
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
    }

    m_interceptor = std::make_unique<SandboxRequestInterceptor>();
    m_documents = std::make_unique<WebDocumentHandler>();
    // A profile made without a storage name is off the record. It has no parent, so the destructor
    // deletes it explicitly.
    m_profile = new QWebEngineProfile();
    m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    m_profile->setSpellCheckEnabled(false);
    // The profile does not take ownership of the interceptor or of the handler installed next; the
    // members keep both alive.
    m_profile->setUrlRequestInterceptor(m_interceptor.get());
    m_profile->installUrlSchemeHandler(webDocumentScheme, m_documents.get());
    QWebEngineSettings *settings = m_profile->settings();
    using S = QWebEngineSettings;
    // Set on the profile, these values are the defaults of its pages; a page's own settings can
    // still override them.
    for (const S::WebAttribute off :
         {S::JavascriptCanOpenWindows, S::JavascriptCanAccessClipboard, S::JavascriptCanPaste,
          S::LocalContentCanAccessRemoteUrls, S::LocalContentCanAccessFileUrls, S::PluginsEnabled,
          S::DnsPrefetchEnabled, S::ScreenCaptureEnabled, S::PdfViewerEnabled,
          S::AutoLoadIconsForPage, S::TouchIconsEnabled, S::AllowRunningInsecureContent,
          S::AllowGeolocationOnInsecureOrigins, S::FocusOnNavigationEnabled,
          S::NavigateOnDropEnabled, S::ErrorPageEnabled, S::HyperlinkAuditingEnabled,
          S::SpatialNavigationEnabled, S::FullScreenSupportEnabled})
        settings->setAttribute(off, false);
    settings->setAttribute(S::JavascriptEnabled, true);
    settings->setAttribute(S::WebRTCPublicInterfacesOnly, true);
    settings->setAttribute(S::PlaybackRequiresUserGesture, true);
    return m_profile;
}

bool WebSandbox::startedDark() const
{
    // Reads the process-wide value, so it can be true before this sandbox has a profile. Before
    // any engine start it is false.
    return engineStartedDark.value_or(false);
}

QUrl WebSandbox::serve(const QByteArray &html)
{
    // profile() must run first, because it creates the document table. Without an engine the
    // result is an empty address and the HTML is not kept.
    return profile() ? m_documents->add(html) : QUrl();
}

void WebSandbox::withdraw(const QUrl &document)
{
    // The table is null until the profile exists. Withdrawing an address that was already read
    // changes nothing.
    if (m_documents)
        m_documents->remove(document);
}

void WebSandbox::adopt(QWebEnginePage *page)
{
    // Drops entries of pages deleted since the last call, so the list does not grow with the
    // number of pages ever made.
    std::erase_if(m_pages, [](const QPointer<QWebEnginePage> &p) { return p.isNull(); });
    m_pages.emplace_back(page);
}

std::unique_ptr<OffscreenWebPage> WebSandbox::makeOffscreenPage(TallowinKit::Sleeper &sleeper)
{
    return std::make_unique<OffscreenWebView>(*this, sleeper);
}

std::unique_ptr<MermaidPage> WebSandbox::makeMermaidPage(TallowinKit::Sleeper &sleeper)
{
    return std::make_unique<MermaidShellPage>(*this, sleeper);
}

WebHTMLView *WebSandbox::makeHTMLView(QWidget *parent)
{
    return new ArtifactHTMLView(*this, parent);
}

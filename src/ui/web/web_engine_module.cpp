/*
 * Puts off loading the web engine until something needs it, then passes calls on to the one object
 * the engine's entry returns. `engine` does the loading and keeps its outcome, an object or a
 * failure text, for the life of the holder. The factories go through `available`, which opens the
 * engine, before they use `m_engine`; the Mermaid factory instead returns a wrapper that does so
 * on first use.
 */
#include "ui/web/web_engine_module.h"

#include "installed_tree.h"
#include "ui/ui_logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

#include <functional>

namespace {

// Shared by the whole process and read when a holder first opens its engine; a later change does
// not affect that holder.
WebEngineModule::Entry linkedEntry = nullptr;

// The module's Mermaid page, made on its first call: a renderer is built at start and asks its
// page only when a diagram is to be drawn.
class ModuleMermaidPage final : public MermaidPage
{
public:
    using Maker = std::function<std::unique_ptr<MermaidPage>()>;
    explicit ModuleMermaidPage(Maker make)
        : m_make(std::move(make))
    { }

    // Asking this already makes the inner page, and so loads the module.
    bool available() const override
    {
        MermaidPage *inner = page();
        return inner && inner->available();
    }

    QCoro::Task<std::optional<QJsonObject>> call(QString function, QJsonArray arguments) override
    {
        MermaidPage *inner = page();
        if (!inner)
            co_return std::nullopt;
        QCoro::Task<std::optional<QJsonObject>> answer
            = inner->call(std::move(function), std::move(arguments));
        co_return co_await std::move(answer);
    }

private:
    MermaidPage *page() const
    {
        // When the engine is unavailable the maker returns null and is asked again on the next
        // call, which loads nothing anew because `engine` remembers its failure.
        if (!m_page)
            m_page = m_make();
        return m_page.get();
    }

    Maker m_make;
    mutable std::unique_ptr<MermaidPage> m_page;
};

} // namespace

QString WebEngineModule::modulePath()
{
    return modulePath(QCoreApplication::applicationDirPath());
}

QString WebEngineModule::modulePath(const QString &programFolder)
{
    return QDir(programFolder).absoluteFilePath(QLatin1String(InstalledTree::webModuleFromProgram));
}

void WebEngineModule::linkEngine(Entry entry)
{
    linkedEntry = entry;
}

WebEngineModule::WebEngineModule(Required<bool()> prefersDark, QString path)
    : m_prefersDark(std::move(prefersDark))
    , m_path(std::move(path))
{ }

WebEngineModule::~WebEngineModule() = default;

WebSurfaces *WebEngineModule::engine() const
{
    // Both outcomes are final: after a failure `m_engine` is still empty, so this returns null
    // without another attempt or a second log line.
    if (m_engine || m_failure)
        return m_engine.get();
    Entry entry = linkedEntry;
    if (!entry) {
        // Never unloaded: the engine's threads and the application's objects outlive any holder.
        // Every symbol bound at once: a library that lacks one is refused here, not at a call.
        QLibrary library(m_path);
        library.setLoadHints(QLibrary::PreventUnloadHint | QLibrary::ResolveAllSymbolsHint);
        // `resolve` loads the library itself, so a file that cannot be loaded and one without this
        // symbol both end in the null entry below.
        entry = reinterpret_cast<Entry>(library.resolve("tallowinOpenWebEngine"));
        if (!entry) {
            m_failure = QStringLiteral("Web previews are off: the web engine could not be "
                                       "loaded (%1).")
                            .arg(library.errorString());
            qCWarning(lcUi).noquote() << *m_failure;
            return nullptr;
        }
    }
    m_engine.reset(entry(m_prefersDark));
    return m_engine.get();
}

bool WebEngineModule::available() const
{
    WebSurfaces *opened = engine();
    return opened && opened->available();
}

std::optional<QString> WebEngineModule::unavailableReason() const
{
    WebSurfaces *opened = engine();
    // `engine` has run by now, so a null result means `m_failure` is set; otherwise the reason is
    // the opened engine's own.
    return opened ? opened->unavailableReason() : m_failure;
}

bool WebEngineModule::started() const
{
    // Reads `m_engine` directly, since going through `engine` would load the module just to
    // answer.
    return m_engine && m_engine->started();
}

bool WebEngineModule::startedDark() const
{
    return m_engine && m_engine->startedDark();
}

std::unique_ptr<OffscreenWebPage> WebEngineModule::makeOffscreenPage(TallowinKit::Sleeper &sleeper)
{
    return available() ? m_engine->makeOffscreenPage(sleeper) : nullptr;
}

std::unique_ptr<MermaidPage> WebEngineModule::makeMermaidPage(TallowinKit::Sleeper &sleeper)
{
    // The lambda keeps `this` and a reference to the sleeper until the first use, so both must
    // outlive the returned page.
    return std::make_unique<ModuleMermaidPage>([this, &sleeper]() -> std::unique_ptr<MermaidPage> {
        return available() ? m_engine->makeMermaidPage(sleeper) : nullptr;
    });
}

WebHTMLView *WebEngineModule::makeHTMLView(QWidget *parent)
{
    return available() ? m_engine->makeHTMLView(parent) : nullptr;
}

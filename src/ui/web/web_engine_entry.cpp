#include "ui/web/web_engine_entry.h"

#include "ui/web/web_sandbox.h"
#include "ui/web/web_schemes.h"

#include <QGuiApplication>
#include <QOpenGLContext>

namespace QtWebEngineCore {
// The engine's own routine that makes the GL context its pages share with the application's
// windows. The engine runs it as the application starts when its library is already loaded then;
// loaded later, the engine finds no such context and fails on its first page.
Q_DECL_IMPORT void initialize();
} // namespace QtWebEngineCore

WebSurfaces *openWebEngine(Hook<bool()> prefersDark)
{
    if (QWebEngineUrlScheme::schemeByName(webDocumentScheme).name().isEmpty())
        registerWebSchemes();
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())
        && !QOpenGLContext::globalShareContext())
        QtWebEngineCore::initialize();
    return new WebSandbox(std::move(prefersDark));
}

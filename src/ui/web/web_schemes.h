#pragma once

#include <QCoreApplication>
#include <QWebEngineUrlScheme>

// The scheme the sandbox serves pages from memory under.
inline constexpr char webDocumentScheme[] = "tallowin-page";

// What a process that may start the web engine does before its QApplication exists: the
// engine learns its schemes only then, and shares its GL context with the application's.
inline void registerWebSchemes()
{
    QWebEngineUrlScheme scheme(webDocumentScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    // Local: such a page reaches no remote or file address. Secure: blobs and workers behave as
    // on any page the person opens.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme);
    QWebEngineUrlScheme::registerScheme(scheme);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

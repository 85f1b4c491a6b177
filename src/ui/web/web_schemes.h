#pragma once

#include <QWebEngineUrlScheme>

// The scheme the sandbox serves pages from memory under.
inline constexpr char webDocumentScheme[] = "tallowin-page";

// What a process that may start the web engine does before the engine's first object (its first
// profile) is made: the engine takes no scheme after that.
inline void registerWebSchemes()
{
    QWebEngineUrlScheme scheme(webDocumentScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    // Local: such a page reaches no remote or file address. Secure: blobs and workers behave as
    // on any page the person opens.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme);
    QWebEngineUrlScheme::registerScheme(scheme);
}

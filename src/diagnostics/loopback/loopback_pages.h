#pragma once

#include <QString>

// The texts of the pages the loopback server serves, compiled in from pages/ (resources under
// ":/loopback/") and assembled once, on first use; any thread.

// The browser script that shows cited object ids as their kind and title, word for word the
// same in every page that carries it. It reads a page global TAKE_NAMES (lowercased object id
// -> label, a Map or a plain object) when the page defines one, and asks "/object-name"
// otherwise.
const QString &objectNameScript();

// The broadcast overlay ("/broadcast"): one document with its style and scripts inline.
const QString &broadcastPageHTML();

// A page text of pages/ by file name; empty when it is not compiled in.
QString loopbackPageText(const QString &fileName);

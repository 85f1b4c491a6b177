#pragma once

#include <QString>

// The take viewer ("/viewer"): one document with its style sheet and scripts inline, assembled
// once from pages/ on first use (the head, the style sheet, the body with its first script
// lines, the object-name script, the player and show); any thread. Its first script lines set
// an empty `TAKE_NAMES`, so the page never fetches the names of a take's objects.
const QString &viewerPageHTML();
// Its style sheet.
const QString &viewerPageCSS();

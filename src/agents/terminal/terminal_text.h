#pragma once

#include <QString>

// Folding of terminal text for the screen tests of the runtime.
namespace TerminalText {

// Drops ESC, and after "ESC [" or "ESC ]" everything up to the first character in @..~.
QString stripTerminalEscapes(const QString &text);
// One output chunk without BEL, carriage returns and control sequences (CSI, OSC, ESC + one
// character); an unfinished sequence drops the rest of the chunk, a lone ESC at its end stays.
QString cleanTerminalChunk(const QString &chunk);
QString removingWhitespace(const QString &text);
QString droppingLineBreaks(const QString &text);
// No-break and thin spaces become plain spaces.
QString normalisingSpaces(const QString &text);
// Windows over terminal text count user-perceived characters (grapheme clusters), not UTF-16
// units, so no cut splits a surrogate pair or a combined character.
qsizetype characterCount(const QString &text);
// The index `count` characters before (negative: after) `from`, clamped to the text.
qsizetype characterStep(const QString &text, qsizetype from, qsizetype count);
// The last `count` characters.
QString tail(const QString &text, qsizetype count);
// The first `count` characters.
QString head(const QString &text, qsizetype count);

// Text from messages, events and files made safe to type into a CLI: the bracketed-paste
// markers are removed and every other C0 or C1 control (ESC, DEL, CR, Ctrl-C...) becomes a
// space, so no part of it is read as keys; tab and line breaks stay unless `oneLine` turns them
// into spaces too. A CR LF pair counts as one line break.
QString typeableText(const QString &text, bool oneLine = false);

// A pane keeps the last this many UTF-16 units of its output for the screen tests.
inline constexpr qsizetype outputTailLimit = 4000;
// Appends to a kept tail, trimmed only once it holds twice `limit` so a stream of appends is not
// copied each time; `capped` reads its last `limit` units.
void appendCapped(QString &buffer, const QString &text, qsizetype limit = outputTailLimit);
QString capped(const QString &buffer, qsizetype limit = outputTailLimit);

// The CLI folded a long paste into a placeholder.
bool pastePlaceholderVisible(const QString &output);
// The end of the typed body shows in the output.
bool echoVisible(const QString &body, const QString &output);
// The start of the typed body shows in the output (it landed, even if its end is unreadable).
bool inputLanded(const QString &body, const QString &output);

} // namespace TerminalText

#pragma once

#include <QString>
#include <QStringList>

// Names joined into prose: "the addressee" for none, "A", "A and B", "A, B and C".
QString naturalList(const QStringList &names);

// The text split at every line break (LF, VT, FF, CR, CR LF, U+0085, U+2028, U+2029), empty
// pieces dropped, the rest joined with one space and trimmed. Spaces and tabs inside a line stay.
QString linesJoined(const QString &text);

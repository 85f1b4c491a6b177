#pragma once

#include <QSet>
#include <QString>

// Free ids and names for new and copied personas. Pure; taken sets compare texts exactly.

// The base when it is not taken, else the base followed by "-2", "-3", … whichever is first free.
QString uniqueSlug(const QString &base, const QSet<QString> &taken);
// The base when it is empty or not taken, else the base followed by " 2", " 3", … whichever is
// first free.
QString uniqueDisplayName(const QString &base, const QSet<QString> &taken);

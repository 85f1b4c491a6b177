#pragma once

#include <QSet>
#include <QString>

// Free ids and names for new agents and personas. Pure; taken sets compare texts exactly (texts
// that are canonically equivalent count as one).

// A workspace agent id from a display name: lower-cased, walked by user-perceived characters;
// letters and numbers kept as they are, every run of anything else one "-" (none at either
// end); "agent" when nothing is left; numbered "-2", "-3" … while taken.
QString agentSlug(const QString &displayName, const QSet<QString> &taken);
// The base when it is not taken, else the base followed by "-2", "-3", … whichever is first free.
QString uniqueSlug(const QString &base, const QSet<QString> &taken);
// The base when it is empty or not taken, else the base followed by " 2", " 3", … whichever is
// first free.
QString uniqueDisplayName(const QString &base, const QSet<QString> &taken);

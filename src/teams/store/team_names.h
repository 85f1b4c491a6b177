#pragma once

#include <QRandomGenerator>
#include <QSet>
#include <QString>

// "The " and an adjective and a noun, each drawn uniformly from its sixteen words, adjective
// first.
QString randomTeamName(QRandomGenerator &random = *QRandomGenerator::system());

namespace TeamsHome {
// The base name when its team slug is not taken, else the base with " 2", " 3" … appended, the
// first whose slug is free.
QString uniqueName(const QString &base, const QSet<QString> &takenIds);
} // namespace TeamsHome

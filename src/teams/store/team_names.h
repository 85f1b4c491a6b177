#pragma once

#include <QRandomGenerator>
#include <QSet>
#include <QString>

#include <QStringList>

#include <optional>

// "The " + adjective + " " + noun from the two lists of sixteen words, each index taken modulo
// 16.
QString composeTeamName(int adjectiveIndex, int nounIndex);
// composeTeamName of two indexes drawn uniformly and independently from `random`.
QString randomTeamName(QRandomGenerator &random = *QRandomGenerator::system());

// Names in prose: "Ada", "Ada and Bo", "A, B, C and D", "A, B, C and 2 others".
QString joinedNames(const QStringList &names);
// The team page's sentence about its lead and members ("Ada leads Bo and Cy."); empty member
// names are dropped, nothing is trimmed.
QString rosterSummary(const std::optional<QString> &leadName, const QStringList &memberNames);

namespace TeamsHome {
// The base name when its team slug is not taken, else the base with " 2", " 3" … appended, the
// first whose slug is free.
QString uniqueName(const QString &base, const QSet<QString> &takenIds);
} // namespace TeamsHome

#pragma once

#include "coordination/ports/agent_recipe.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The question asked once a team is placed into a room: whether what its personas need is in
// place. Pure; the casting flow hands the text to the delivery's kickoff ask.
namespace RoomKickoff {

// A text on one line: split at line feeds, carriage returns and tabs, empty pieces dropped,
// joined by one space, spaces trimmed at both ends.
QString oneLine(const QString &text);

} // namespace RoomKickoff

// The checklist: the lead line (when not empty) first, then each need once (compared on one line
// and in lower case, the first wording shown, cut to 80 characters) with the personas needing it.
QStringList kickoffChecklistItems(const QList<AgentRecipe> &personas,
                                  const std::optional<QString> &leadLine);
// The question over the checklist (six lines shown, the rest counted); none for no lines.
std::optional<QString> kickoffChecklistText(const QString &roomTitle, const QStringList &items);
// The decision request carrying the question: "kickoff:" and the room id, the question, the
// agent, "access" and the "ready" and "hold" answers.
QJsonObject kickoffReadiness(const QString &roomID, const QString &question,
                             const QString &agentID);

#pragma once

#include "agents/admin/agent_ids.h"
#include "coordination/ports/agent_recipe.h"
#include "coordination/ports/seat_reading.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// A team design: a lead persona, member personas, and the copies of those personas the team
// was designed with (none rather than empty).
struct SavedTeam
{
    QString id;
    QString name;
    QString leadRecipeId;
    QStringList memberRecipeIds; // the lead is not repeated here
    std::optional<QMap<QString, AgentRecipe>> personaSnapshots;

    bool operator==(const SavedTeam &) const = default;

    // The snapshots following the members: missing ones taken from `personas`, existing ones
    // kept, those of personas no longer in the team dropped.
    SavedTeam refreshingSnapshots(const QList<AgentRecipe> &personas) const;
};

// A seated agent's display name following its persona's new name.
namespace SeatNameFollow {
struct Rename
{
    QString agentId;
    QString name;

    bool operator==(const Rename &) const = default;
};
// The agents whose id still witnesses the name they were minted with, sorted by agent id.
// `seats`: agent -> persona id; `agentNames`: agent -> display name; `personaNames`: persona id
// -> name.
QList<Rename> renames(const QHash<QString, QString> &seats,
                      const QHash<QString, QString> &agentNames,
                      const QHash<QString, QString> &personaNames);
} // namespace SeatNameFollow

// The agent id without a trailing "-<digits>", lower-cased.
QString seatBaseId(const QString &agentId);

// The merged persona list: each built-in replaced by the user's record of its id (the last one
// wins), then the user's other records in order.
QList<AgentRecipe> mergedPersonas(const QList<AgentRecipe> &bundled,
                                  const QList<AgentRecipe> &custom);
// Every saved team's snapshot of the persona replaced by it; no snapshot is added.
QList<SavedTeam> replacingSnapshots(const QList<SavedTeam> &teams, const AgentRecipe &persona);
// Stored copies of the lead persona brought to the current built-in defaults; `changed` is set
// when any was.
QList<AgentRecipe> refreshLeadDefaults(const QList<AgentRecipe> &personas, bool *changed);
QList<SavedTeam> refreshLeadDefaults(const QList<SavedTeam> &teams, bool *changed);

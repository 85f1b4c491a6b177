#pragma once

#include "teams/persona_reading.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class ManagedCoordinatorName;

// A team a room can take, as every list that puts a team into a room offers it (the room's ask,
// the new room's team step, the room's team sheet and menu): each deployed team in the library's
// order, then each saved team with no deployed copy yet, which is deployed into the room when
// picked. `personaNames`: a draft's lead and members, as its page names them.
struct RoomTeamChoice
{
    QString id;
    QString name;
    std::optional<DeployedTeam> deployed;
    QStringList personaNames;

    bool operator==(const RoomTeamChoice &) const = default;
};

QList<RoomTeamChoice> roomTeamChoices(const PersonaReading &library,
                                      const ManagedCoordinatorName *managedName = nullptr);

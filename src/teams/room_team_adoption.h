#pragma once

#include <QString>

#include <optional>

// The note a roster shows when entering a room switched the current team to the room's own.
struct RoomTeamAdoptionNotice
{
    QString teamName;
    std::optional<QString> previousTeamID;

    bool operator==(const RoomTeamAdoptionNotice &) const = default;

    // Both ids present, not blank, and different once trimmed.
    static bool shouldAdopt(const std::optional<QString> &roomTeamID,
                            const std::optional<QString> &currentTeamID)
    {
        if (!roomTeamID || !currentTeamID)
            return false;
        const QString room = roomTeamID->trimmed();
        const QString current = currentTeamID->trimmed();
        return !room.isEmpty() && !current.isEmpty() && room != current;
    }
};

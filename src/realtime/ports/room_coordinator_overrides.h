#pragma once

#include <QCoroTask>
#include <QHash>
#include <QString>

#include <optional>

// The per-room coordinator overrides kept in the workspace facts, as the areas below the rooms
// read them: the roster asks for a fresh pull whenever it re-reads the workspace row, and
// coordination reads the table. The rooms' override registry implements it; this default pulls
// nothing and knows no override.
class RoomCoordinatorOverrides
{
public:
    virtual ~RoomCoordinatorOverrides() = default;
    // Starts one pull; returns at once when a pull is already running. Never fails.
    virtual QCoro::Task<> pull() { co_return; }
    // Room id -> the agent id that coordinates that room instead of the default.
    virtual QHash<QString, QString> overrides() const { return {}; }
    // Whether the first pull has finished.
    virtual bool isResolved() const { return false; }
    // The room's override, trimmed; none when it has none or a blank one.
    std::optional<QString> coordinator(const QString &roomId) const
    {
        const QString agent = overrides().value(roomId).trimmed();
        return agent.isEmpty() ? std::nullopt : std::optional<QString>(agent);
    }
};

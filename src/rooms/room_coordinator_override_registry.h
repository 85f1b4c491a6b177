#pragma once

#include <QCoroTask>
#include <QHash>
#include <QString>

// The per-room coordinator overrides kept in the workspace facts. The roster only asks for a
// fresh pull whenever it re-reads the workspace row; this default pulls nothing and knows no
// override.
class RoomCoordinatorOverrideRegistry
{
public:
    virtual ~RoomCoordinatorOverrideRegistry() = default;
    // Starts one pull; returns at once when a pull is already running. Never fails.
    virtual QCoro::Task<> pull() { co_return; }
    // Room id -> the agent id that coordinates that room instead of the default.
    virtual QHash<QString, QString> overrides() const { return {}; }
    // Whether the first pull has finished.
    virtual bool isResolved() const { return false; }
};

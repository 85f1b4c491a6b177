#pragma once

#include <QCoroTask>

// The per-room coordinator overrides kept in the workspace facts. The roster only asks for a
// fresh pull whenever it re-reads the workspace row; this default pulls nothing.
class RoomCoordinatorOverrideRegistry
{
public:
    virtual ~RoomCoordinatorOverrideRegistry() = default;
    // Starts one pull; returns at once when a pull is already running. Never fails.
    virtual QCoro::Task<> pull() { co_return; }
};

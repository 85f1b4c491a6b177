#pragma once

#include <QCoroTask>
#include <QHash>
#include <QString>

#include <optional>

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
    // The room's override, trimmed; none when it has none or a blank one.
    std::optional<QString> coordinator(const QString &roomId) const
    {
        const QString agent = overrides().value(roomId).trimmed();
        return agent.isEmpty() ? std::nullopt : std::optional<QString>(agent);
    }
    // Makes the agent the room's coordinator, or clears the room's override; the reason ("set",
    // "clear") goes with the synced fact. An empty room or agent id changes nothing.
    virtual void setCoordinator(const QString &roomId, const QString &agentId,
                                const QString &reason)
    {
        Q_UNUSED(roomId)
        Q_UNUSED(agentId)
        Q_UNUSED(reason)
    }
    virtual void clearCoordinator(const QString &roomId, const QString &reason)
    {
        Q_UNUSED(roomId)
        Q_UNUSED(reason)
    }
};

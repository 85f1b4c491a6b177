#pragma once

#include "api/session_controller.h"
#include "app/connection_recovery.h"
#include "app/status/network_health_reading.h"

#include <QString>

#include <optional>

// The connection state shown to the person (the tray menu, the settings' Data pane).
struct ConnectionHealth
{
    enum class Kind { Stale, Connected, Syncing, OfflineCached, OfflineNoCache, NeedsConnection };
    Kind kind = Kind::Connected;
    QString reason; // stale only; never shown in the menu

    bool operator==(const ConnectionHealth &) const = default;

    // "Out of date", "Connected", "Syncing…", "Offline", "Offline", "Not connected".
    QString title() const;
    // Signed in: by the network phase and whether recovery gave up; loading or authenticating:
    // syncing; signed out or failed: needs a connection.
    static ConnectionHealth derive(AuthState::Kind session, NetworkPhase network,
                                   const std::optional<ConnectionFixReason> &fixReason);
};

inline QString ConnectionHealth::title() const
{
    switch (kind) {
    case Kind::Stale:
        return QStringLiteral("Out of date");
    case Kind::Connected:
        return QStringLiteral("Connected");
    case Kind::Syncing:
        return QStringLiteral("Syncing…");
    case Kind::OfflineCached:
    case Kind::OfflineNoCache:
        return QStringLiteral("Offline");
    case Kind::NeedsConnection:
        return QStringLiteral("Not connected");
    }
    return {};
}

inline ConnectionHealth
ConnectionHealth::derive(AuthState::Kind session, NetworkPhase network,
                         const std::optional<ConnectionFixReason> &fixReason)
{
    switch (session) {
    case AuthState::Kind::SignedIn:
        if (network == NetworkPhase::Offline)
            return {Kind::OfflineCached, {}};
        if (network == NetworkPhase::Reconnecting)
            return {Kind::Syncing, {}};
        if (fixReason == ConnectionFixReason::RetriesExhausted)
            return {Kind::Stale, QStringLiteral("Couldn't refresh")};
        return {Kind::Connected, {}};
    case AuthState::Kind::Loading:
    case AuthState::Kind::Authenticating:
        return {Kind::Syncing, {}};
    case AuthState::Kind::SignedOut:
    case AuthState::Kind::Error:
        return {Kind::NeedsConnection, {}};
    }
    return {Kind::NeedsConnection, {}};
}

#pragma once

#include "api/session_controller.h"
#include "app/connection_recovery.h"
#include "app/status/network_health_reading.h"

#include <QString>

#include <optional>

// The connection state shown to the person (the tray menu, the settings' Data pane).
struct ConnectionHealth
{
    enum class Kind { stale, connected, syncing, offlineCached, offlineNoCache, needsConnection };
    Kind kind = Kind::connected;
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
    case Kind::stale:
        return QStringLiteral("Out of date");
    case Kind::connected:
        return QStringLiteral("Connected");
    case Kind::syncing:
        return QStringLiteral("Syncing…");
    case Kind::offlineCached:
    case Kind::offlineNoCache:
        return QStringLiteral("Offline");
    case Kind::needsConnection:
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
        if (network == NetworkPhase::offline)
            return {Kind::offlineCached, {}};
        if (network == NetworkPhase::reconnecting)
            return {Kind::syncing, {}};
        if (fixReason == ConnectionFixReason::RetriesExhausted)
            return {Kind::stale, QStringLiteral("Couldn't refresh")};
        return {Kind::connected, {}};
    case AuthState::Kind::Loading:
    case AuthState::Kind::Authenticating:
        return {Kind::syncing, {}};
    case AuthState::Kind::SignedOut:
    case AuthState::Kind::Error:
        return {Kind::needsConnection, {}};
    }
    return {Kind::needsConnection, {}};
}

#pragma once

#include <QString>

#include <array>
#include <optional>

// The AI tools given MCP access to a workspace.
enum class ClientID { Claude, ClaudeDesktop, Cursor, Codex };

inline constexpr std::array<ClientID, 4> allClientIDs {ClientID::Claude, ClientID::ClaudeDesktop,
                                                       ClientID::Cursor, ClientID::Codex};

// "claude", "claude-desktop", "cursor", "codex": the body field "client" and part of the
// keyring account.
inline QString clientIDText(ClientID client)
{
    switch (client) {
    case ClientID::Claude:
        return QStringLiteral("claude");
    case ClientID::ClaudeDesktop:
        return QStringLiteral("claude-desktop");
    case ClientID::Cursor:
        return QStringLiteral("cursor");
    case ClientID::Codex:
        return QStringLiteral("codex");
    }
    return {};
}

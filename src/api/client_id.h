#pragma once

#include <QString>

#include <array>
#include <optional>

// The AI tools given MCP access to a workspace, in the order of the list of all of them.
enum class ClientID { Claude, ClaudeDesktop, Cursor, Codex };

inline constexpr std::array<ClientID, 4> allClientIDs {ClientID::Claude, ClientID::ClaudeDesktop,
                                                       ClientID::Cursor, ClientID::Codex};

// "claude", "claude-desktop", "cursor", "codex": the raw value, the body field "client", part of
// the keyring account, and the JSON form of a client.
inline QString clientIDText(ClientID client)
{
    switch (client) {
    case ClientID::Claude:
        // not a tool's kind: an MCP client's id
        return QStringLiteral("claude");
    case ClientID::ClaudeDesktop:
        return QStringLiteral("claude-desktop");
    case ClientID::Cursor:
        // not a tool's kind: an MCP client's id
        return QStringLiteral("cursor");
    case ClientID::Codex:
        // not a tool's kind: an MCP client's id
        return QStringLiteral("codex");
    }
    return {};
}

// The kind of the coding tool whose agents a client's connection serves: the desktop app's is
// Claude's, every other client's its own raw value.
inline QString clientToolKind(ClientID client)
{
    return clientIDText(client == ClientID::ClaudeDesktop ? ClientID::Claude : client);
}

// The client of a raw value, matched exactly and case-sensitively; none for any other text.
inline std::optional<ClientID> clientIDFromText(const QString &text)
{
    for (const ClientID client : allClientIDs) {
        if (clientIDText(client) == text)
            return client;
    }
    return std::nullopt;
}

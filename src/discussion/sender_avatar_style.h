#pragma once

#include "sender_attribution.h"

#include <QString>

#include <array>
#include <optional>

// How a message sender's avatar looks: its colour, its initial and the label beside its name.
struct SenderAvatarStyle
{
    // sRGB components from 0 to 1; none means the palette's muted text colour.
    std::optional<std::array<double, 3>> color;
    QString initial;
    std::optional<QString> label;

    bool operator==(const SenderAvatarStyle &) const = default;
};

// The custom colour when `colorHex`, trimmed, is "#" and 3 or 6 hex digits (three are widened);
// otherwise a person's fixed indigo, or for agents and the system the `avatarTint` of the first
// coding tool whose kind the lower-cased name contains, the tools that run other makers' models
// tried first, then in the table's order (muted when none).
std::optional<std::array<double, 3>> senderColor(const std::optional<QString> &colorHex,
                                                 DiscussionRole role,
                                                 const QString &lowercasedName);
// "Agent" for an agent; "You" for a person named exactly "You"; none otherwise.
std::optional<QString> senderRoleBadge(DiscussionRole role, const QString &name);
// The colour and badge above; the initial is the name trimmed of spaces and tabs, its first
// character upper-cased ("?" when blank).
SenderAvatarStyle senderAvatarStyle(const QString &name, DiscussionRole role,
                                    const std::optional<QString> &colorHex);
// An agent's style, or a person's.
inline SenderAvatarStyle senderAvatarStyle(const QString &name,
                                           const std::optional<QString> &colorHex, bool isAgent)
{
    return senderAvatarStyle(name, isAgent ? DiscussionRole::Agent : DiscussionRole::Human,
                             colorHex);
}

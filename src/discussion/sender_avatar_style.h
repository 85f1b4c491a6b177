#pragma once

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

// The custom colour when `colorHex`, trimmed, is "#" and 3 or 6 hex digits; otherwise a person's
// fixed colour, or for an agent the colour of the first of "cursor", "claude", "codex",
// "ollama" its lower-cased name contains (muted when none). The initial is the trimmed name's
// first character upper-cased ("?" when blank); the label "Agent" for an agent, "You" for a
// sender named "You".
SenderAvatarStyle senderAvatarStyle(const QString &name, const std::optional<QString> &colorHex,
                                    bool isAgent);

#include "discussion/sender_avatar_style.h"

#include "feed_labels.h"

namespace {

std::optional<std::array<double, 3>> customColor(const std::optional<QString> &colorHex)
{
    const std::optional<QString> hex = normalizedHexColor(colorHex);
    if (!hex)
        return std::nullopt;
    const QString digits = hex->mid(1);
    const auto channel = [&](int index) {
        const QString part
            = digits.size() == 3 ? QString(2, digits.at(index)) : digits.mid(index * 2, 2);
        return part.toInt(nullptr, 16) / 255.0;
    };
    return std::array<double, 3> {channel(0), channel(1), channel(2)};
}

} // namespace

SenderAvatarStyle senderAvatarStyle(const QString &name, const std::optional<QString> &colorHex,
                                    bool isAgent)
{
    SenderAvatarStyle style;
    style.color = customColor(colorHex);
    if (!style.color && !isAgent)
        style.color = std::array<double, 3> {0.39, 0.40, 0.95};
    if (!style.color) {
        const QString lowered = name.toLower();
        static const std::array<std::pair<const char *, std::array<double, 3>>, 4> kinds {{
            {"cursor", {0.23, 0.51, 0.96}},
            {"claude", {0.66, 0.33, 0.97}},
            {"codex", {0.08, 0.72, 0.65}},
            {"ollama", {0.05, 0.65, 0.91}},
        }};
        for (const auto &[word, rgb] : kinds) {
            if (lowered.contains(QLatin1String(word))) {
                style.color = rgb;
                break;
            }
        }
    }
    const QString trimmed = name.trimmed();
    style.initial = trimmed.isEmpty() ? QStringLiteral("?") : trimmed.left(1).toUpper();
    if (isAgent)
        style.label = QStringLiteral("Agent");
    else if (name == QLatin1String("You"))
        style.label = QStringLiteral("You");
    return style;
}

/*
 * Derives a sender's avatar from its name, role and optional custom colour. senderAvatarStyle
 * combines the colour and badge rules with an initial cut from the trimmed name.
 */
#include "discussion/sender_avatar_style.h"

#include "feed_labels.h"

#include "agents/adapters/coding_tools.h"
#include "foundation/text_trimming.h"

#include <QTextBoundaryFinder>

std::optional<std::array<double, 3>> senderColor(const std::optional<QString> &colorHex,
                                                 DiscussionRole role, const QString &lowercasedName)
{
    // A valid custom colour wins for every role; an unusable one falls through to the defaults.
    if (const auto custom = hexColorComponents(colorHex))
        return custom;
    if (role == DiscussionRole::Human)
        return std::array<double, 3> {0.39, 0.40, 0.95};
    // Two passes over the table: a name containing the kinds of two tinted tools takes the tint of
    // the one that runs other makers' models, wherever it stands in the table.
    for (const bool otherMakers : {true, false}) {
        for (const CodingTool &tool : CodingTools::all()) {
            if (tool.runsOtherMakersModels == otherMakers && tool.avatarTint
                && lowercasedName.contains(tool.kind))
                return tool.avatarTint;
        }
    }
    return std::nullopt;
}

std::optional<QString> senderRoleBadge(DiscussionRole role, const QString &name)
{
    if (role == DiscussionRole::Agent)
        return QStringLiteral("Agent");
    if (role == DiscussionRole::Human && name == QLatin1String("You"))
        return QStringLiteral("You");
    return std::nullopt;
}

SenderAvatarStyle senderAvatarStyle(const QString &name, DiscussionRole role,
                                    const std::optional<QString> &colorHex)
{
    SenderAvatarStyle style;
    // Lower-cased because the match against tool kinds is case-sensitive.
    style.color = senderColor(colorHex, role, name.toLower());
    style.label = senderRoleBadge(role, name);
    const QString trimmed = trimSpacesAndTabs(name);
    if (trimmed.isEmpty()) {
        style.initial = QStringLiteral("?");
    } else {
        // The first user-perceived character.
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, trimmed);
        // Cutting at a grapheme boundary keeps an emoji or accented letter built from several code
        // units whole.
        const qsizetype end = graphemes.toNextBoundary();
        style.initial = trimmed.left(end > 0 ? end : 1).toUpper();
    }
    return style;
}

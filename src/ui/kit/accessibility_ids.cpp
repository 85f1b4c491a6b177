/*
 * Builds dotted identifiers from fixed words and variable segments, each variable segment passing
 * through accessibilitySlug before it is joined. A dot or a space inside a team, member or client
 * name therefore can't add a level to the path. Text handed over as a tail, such as ".menu" or a
 * dialog's part, is joined unchanged.
 */
#include "ui/kit/accessibility_ids.h"

#include <QTextBoundaryFinder>

QString accessibilitySlug(const QString &segment)
{
    QString out;
    out.reserve(segment.size());
    bool inSeparator = false;
    // Walks whole graphemes, so a space that carries a combining mark is copied as a character and
    // not turned into a dash. An empty segment has no boundary to find and gives an empty result.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, segment);
    qsizetype start = 0;
    qsizetype end;
    while ((end = finder.toNextBoundary()) != -1) {
        const QStringView character = QStringView(segment).mid(start, end - start);
        start = end;
        // A carriage return with its line feed is one grapheme of two code units, which the
        // single-unit test would miss.
        const bool separator = character == u"."
            || (character.size() == 1 && character.front().isSpace()) || character == u"\r\n";
        if (separator) {
            // Only the first separator of a run writes a dash: "a. b" gives "a-b" and " x" gives
            // "-x".
            if (!inSeparator)
                out += QLatin1Char('-');
            inSeparator = true;
        } else {
            out += character;
            inSeparator = false;
        }
    }
    return out;
}

QString setupPreviewReplayID(const QString &client, const QString &step)
{
    return QStringLiteral("setup.client.") + accessibilitySlug(client) + QStringLiteral(".preview.")
        + accessibilitySlug(step) + QStringLiteral(".replay");
}

QString teamBenchAddID(const QString &teamId, const QString &entryId)
{
    return QStringLiteral("team.") + accessibilitySlug(teamId) + QStringLiteral(".bench.add.")
        + accessibilitySlug(entryId);
}

QString teamBenchContractID(const QString &teamId, const QString &entryId)
{
    return QStringLiteral("team.") + accessibilitySlug(teamId) + QStringLiteral(".bench.contract.")
        + accessibilitySlug(entryId);
}

namespace {
// The suffix is not slugged, so its leading dot stays a level; a caller slugs any variable part of
// it first, as teamMemberCopyToID does.
QString teamMemberID(const QString &teamId, const QString &memberId, const QString &suffix)
{
    return QStringLiteral("team.") + accessibilitySlug(teamId) + QStringLiteral(".member.")
        + accessibilitySlug(memberId) + suffix;
}
} // namespace

QString teamMemberMenuID(const QString &teamId, const QString &memberId)
{
    return teamMemberID(teamId, memberId, QStringLiteral(".menu"));
}

QString teamMemberRowID(const QString &teamId, const QString &memberId)
{
    return teamMemberID(teamId, memberId, QStringLiteral(".row"));
}

QString teamMemberCopyToID(const QString &teamId, const QString &memberId,
                           const QString &targetTeamId)
{
    return teamMemberID(teamId, memberId,
                        QStringLiteral(".copyTo.") + accessibilitySlug(targetTeamId));
}

QString dialogID(const QString &key, const QString &part)
{
    return QStringLiteral("dialog.") + accessibilitySlug(key) + QLatin1Char('.') + part;
}

QString cueID(const QString &key)
{
    return QStringLiteral("cue.") + accessibilitySlug(key);
}

/*
 * Flattens names and multi-line text into single-line prose with two independent, stateless
 * functions.
 */
#include "coordination/supervision/supervision_texts.h"

namespace {

bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0085:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

} // namespace

QString naturalList(const QStringList &names)
{
    switch (names.size()) {
    case 0:
        return QStringLiteral("the addressee");
    case 1:
        return names.first();
    default:
        // For A, B and C, first(2) joins to "A, B" and the last name follows " and ".
        return names.first(names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ")
            + names.last();
    }
}

QString linesJoined(const QString &text)
{
    QStringList pieces;
    QString piece;
    for (const QChar c : text) {
        if (!isLineBreak(c)) {
            piece += c;
            continue;
        }
        // CR LF ends a piece twice; the second is empty and dropped, so the pair leaves one space,
        // not two.
        if (!piece.isEmpty())
            pieces << piece;
        piece.clear();
    }
    if (!piece.isEmpty())
        pieces << piece;
    return pieces.join(QLatin1Char(' ')).trimmed();
}

/*
 * Derives a room's tile letters, palette index and working caption from plain data, paints the
 * room and lobby rows, and builds the placeholder rows shown while rooms load. `paintRoomRow`
 * layers the highlight, the tile, at most one badge and then two lines of text. The painters and
 * the skeleton share the same left inset, so tiles line up from row to row. Painters that change
 * the pen, font or opacity save and restore the painter, so they can be called in sequence.
 */
#include "room_rows.h"

#include "tallowin_kit/text_rules.h"

#include "ui/kit/skeletons.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

namespace {

using Word = QList<char32_t>;

// Splits a name into runs of letters and numbers, with every other character acting as a
// separator: "Ops-team 7" gives "Ops", "team", "7". It works on whole code points, so a character
// outside the basic plane is not cut in half. No word in the result is empty, which lets callers
// take `first()` unchecked.
QList<Word> monogramWords(const QString &name)
{
    QList<Word> words;
    Word current;
    for (const char32_t c : name.toUcs4()) {
        if (QChar::isLetter(c) || QChar::isNumber(c)) {
            current.append(c);
        } else if (!current.isEmpty()) {
            words.append(current);
            current.clear();
        }
    }
    // A name that ends in a letter or number has no separator to close its last word.
    if (!current.isEmpty())
        words.append(current);
    return words;
}

QString characterOf(char32_t c)
{
    return TallowinKit::TextRules::textOfCodePoint(c);
}

bool hasNumber(const Word &word)
{
    return std::any_of(word.cbegin(), word.cend(), [](char32_t c) { return QChar::isNumber(c); });
}

bool allNumbers(const Word &word)
{
    return std::all_of(word.cbegin(), word.cend(), [](char32_t c) { return QChar::isNumber(c); });
}

void fillRounded(QPainter &painter, const QRectF &rect, qreal radius, const QColor &color)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    painter.fillPath(path, color);
}

} // namespace

// The first matching rule wins: no words gives "#"; a number inside the first word gives its first
// two characters ("q3 plan" is "Q3"); a later word made only of numbers lends its first digit
// ("sprint 12" is "S1"); two words give both initials ("sales team" is "St"); a single word gives
// its first two letters ("design" is "De", "x" is "X").
QString roomMonogramLetters(const QString &name)
{
    const QList<Word> words = monogramWords(name);
    if (words.isEmpty())
        return QStringLiteral("#");
    const Word &first = words.first();
    const QString initial = characterOf(first.first()).toUpper();
    if (hasNumber(first))
        return (initial + (first.size() > 1 ? characterOf(first.at(1)) : QString())).toUpper();
    // The whole name is searched before the second word is used, so "release notes 24" gives "R2",
    // not "Rn". A mixed word such as "v2" does not count: "alpha v2" gives "Av".
    for (qsizetype i = 1; i < words.size(); ++i) {
        if (allNumbers(words.at(i)))
            return initial + characterOf(words.at(i).first());
    }
    if (words.size() >= 2)
        return initial + characterOf(words.at(1).first()).toLower();
    return first.size() > 1 ? initial + characterOf(first.at(1)).toLower() : initial;
}

// Hashes the id's UTF-8 bytes with 64-bit FNV-1a. No per-process seed is involved, so a room keeps
// its colour between runs as long as `count` stays the same. A count below 1 returns 0 before the
// modulo could divide by zero.
int roomPaletteIndex(const QString &id, int count)
{
    if (count < 1)
        return 0;
    quint64 hash = 14695981039346656037ULL;
    for (const char byte : id.toUtf8()) {
        // `char` may be signed; without the `quint8` step a byte of 0x80 or more would sign-extend
        // into the upper bits and the index would differ between platforms.
        hash ^= quint64(quint8(byte));
        // Unsigned overflow wraps modulo 2^64, which the hash relies on.
        hash *= 1099511628211ULL;
    }
    return int(hash % quint64(count));
}

// Repeated names count once and sorting makes the caption independent of input order: "Bo", "Ada",
// "Bo" reads "Ada and Bo are working". From three distinct names on, only their number is shown.
QString roomWorkingCaption(const QStringList &names)
{
    QStringList distinct = names;
    distinct.removeDuplicates();
    std::sort(distinct.begin(), distinct.end());
    switch (distinct.size()) {
    case 0:
        return QStringLiteral("Working");
    case 1:
        return distinct.first() + QStringLiteral(" is working");
    case 2:
        return distinct.at(0) + QStringLiteral(" and ") + distinct.at(1)
            + QStringLiteral(" are working");
    default:
        return QString::number(distinct.size()) + QStringLiteral(" agents working");
    }
}

namespace RoomRowPainting {

void paintRowChrome(QPainter &painter, const QRectF &rect, bool active, ColorScheme scheme)
{
    if (active)
        fillRounded(painter, rect, 8, withAlpha(Tokens::accent.resolve(scheme), 0.14));
}

void paintMonogramTile(QPainter &painter, const QPointF &topLeft, const QString &letters,
                       int paletteIndex, bool dimmed, ColorScheme scheme)
{
    // A negative index falls back to the first tint.
    const RoomTint &tint = Tokens::roomTint(std::max(paletteIndex, 0));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // `setOpacity` replaces the painter's opacity rather than multiplying it. The restore below
    // keeps a dimmed tile from dimming the badge and text painted after it.
    painter.setOpacity(dimmed ? 0.55 : 1.0);
    const QRectF tile(topLeft, QSizeF(tileSize, tileSize));
    fillRounded(painter, tile, 7, tint.background.resolve(scheme));
    painter.setPen(tint.foreground.resolve(scheme));
    painter.setFont(kitFont({11, QFont::DemiBold}));
    painter.drawText(tile, Qt::AlignCenter, letters);
    painter.restore();
}

void paintMark(QPainter &painter, const QPointF &tileTopLeft, ColorScheme scheme)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // 8 px across, 3 px right of and above the tile's top-trailing corner.
    const QRectF dot(tileTopLeft.x() + tileSize - 8 + 3, tileTopLeft.y() - 3, 8, 8);
    // The pen straddles the edge, so the canvas-coloured ring reaches 1 px outside the dot and
    // sets it apart from the tile beneath.
    painter.setPen(QPen(Tokens::canvas.resolve(scheme), 2));
    painter.setBrush(Tokens::warning.resolve(scheme));
    painter.drawEllipse(dot);
    painter.restore();
}

void paintWorkingDot(QPainter &painter, const QPointF &tileTopLeft, ColorScheme scheme, qreal pulse)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF dot(tileTopLeft.x() + tileSize - 8 + 5, tileTopLeft.y() - 3, 8, 8);
    const QColor green = Tokens::success.resolve(scheme);
    // At pulse 0 the halo is 10 px across with alpha 0.175 and the dot has alpha 0.7; at pulse 1
    // they are 12.5 px, 0.25 and 1.0. The halo is drawn first so that the dot lies over it.
    const qreal glow = 2 + 2.5 * pulse;
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(green, 0.25 * (0.7 + 0.3 * pulse)));
    painter.drawEllipse(dot.adjusted(-glow / 2, -glow / 2, glow / 2, glow / 2));
    painter.setBrush(withAlpha(green, 0.7 + 0.3 * pulse));
    painter.drawEllipse(dot);
    painter.restore();
}

// Expects the full row rectangle, not the inset one: the 12 px are the 8 px row inset plus 4 px of
// padding inside the highlight.
QPointF tileTopLeft(const QRectF &rowRect)
{
    return {rowRect.left() + 12, rowRect.center().y() - tileSize / 2.0};
}

void paintRoomRow(QPainter &painter, const QRectF &rect, const RoomCardRowSpec &spec,
                  ColorScheme scheme, qreal dotPulse)
{
    const QRectF row = rect.adjusted(8, 0, -8, 0);
    paintRowChrome(painter, row, spec.active, scheme);
    const QPointF tile = tileTopLeft(rect);
    paintMonogramTile(painter, tile, spec.letters, spec.paletteIndex, spec.dimmed, scheme);
    // The mark and the working dot share the tile's corner, so a room that has both shows only the
    // mark.
    if (spec.mark)
        paintMark(painter, tile, scheme);
    else if (spec.working)
        paintWorkingDot(painter, tile, scheme, dotPulse);

    const qreal textLeft = tile.x() + tileSize + 8;
    // Clamped so that a very narrow row gives the text zero width instead of a negative one.
    const qreal textWidth = std::max<qreal>(0, row.right() - 4 - textLeft);
    painter.save();
    QFont nameFont = kitFont({13, spec.active ? QFont::DemiBold : QFont::Normal});
    painter.setFont(nameFont);
    painter.setPen(spec.active ? Tokens::ink.resolve(scheme)
                               : Tokens::inkSecondary.resolve(scheme));
    const QFontMetricsF nameMetrics(nameFont);
    // The name ends 0.5 px above the row's centre and the status starts 0.5 px below it, leaving a
    // 1 px gap whatever the font heights are.
    const QRectF nameRect(textLeft, row.center().y() - nameMetrics.height() - 0.5, textWidth,
                          nameMetrics.height());
    painter.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     nameMetrics.elidedText(spec.name, Qt::ElideRight, textWidth));
    const QFont statusFont = kitFont({12, QFont::Normal});
    painter.setFont(statusFont);
    // A new tone needs a case here; without one the status text would keep the name's colour.
    switch (spec.status.tone) {
    case RoomRowStatus::Tone::Attention:
        painter.setPen(Tokens::warning.resolve(scheme));
        break;
    case RoomRowStatus::Tone::Normal:
        painter.setPen(Tokens::inkSecondary.resolve(scheme));
        break;
    case RoomRowStatus::Tone::Quiet:
        painter.setPen(Tokens::inkTertiary.resolve(scheme));
        break;
    }
    const QFontMetricsF statusMetrics(statusFont);
    const QRectF statusRect(textLeft, row.center().y() + 0.5, textWidth, statusMetrics.height());
    painter.drawText(statusRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     statusMetrics.elidedText(spec.status.text, Qt::ElideRight, textWidth));
    painter.restore();
}

void paintLobbyRow(QPainter &painter, const QRectF &rect, bool active, ColorScheme scheme)
{
    const QRectF row = rect.adjusted(8, 0, -8, 0);
    paintRowChrome(painter, row, active, scheme);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Starts from the already inset row, so adding 4 lands on the same 12 px as `tileTopLeft` and
    // the lobby's tile lines up with the rooms'.
    const QRectF tile(row.left() + 4, row.center().y() - tileSize / 2.0, tileSize, tileSize);
    fillRounded(painter, tile, 7, Tokens::surface.resolve(scheme));
    const QColor symbol
        = active ? Tokens::accent.resolve(scheme) : Tokens::inkTertiary.resolve(scheme);
    // The "number" symbol, as its glyph.
    painter.setPen(symbol);
    painter.setFont(kitFont({11, QFont::DemiBold}));
    painter.drawText(tile, Qt::AlignCenter, QStringLiteral("#"));
    painter.setFont(kitFont({13, active ? QFont::DemiBold : QFont::Normal}));
    painter.setPen(active ? Tokens::ink.resolve(scheme) : Tokens::inkSecondary.resolve(scheme));
    painter.drawText(
        QRectF(tile.right() + 8, row.top(), row.right() - tile.right() - 8, row.height()),
        Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Lobby"));
    painter.restore();
}

} // namespace RoomRowPainting

// Spreads the shimmer offset evenly from 0 on the first row to 0.62 on the last: with five rows,
// row 2 gets 0.62 * 2 / 4 = 0.31. Rows past the end share the last offset, and fewer than two rows
// return 0 before the division by `rows - 1`.
qreal RoomCardSkeleton::phase(int row, int rows)
{
    if (rows < 2)
        return 0;
    return 0.62 * std::min(row, rows - 1) / (rows - 1);
}

RoomCardSkeleton::RoomCardSkeleton(ShimmerClock &shimmer, int rows, QWidget *parent)
    : QWidget(parent)
    , m_rows(std::max(rows, 1))
{
    // Uneven widths make the bars look like names; they repeat after five rows, so the sixth is 96
    // px again.
    static const int widths[] = {96, 72, 118, 84, 104};
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    for (int i = 0; i < m_rows; ++i) {
        const qreal phase = RoomCardSkeleton::phase(i, rows);
        auto *row = new QWidget(this);
        // Uses the room row height, so a placeholder takes the same vertical space as the row that
        // replaces it.
        row->setFixedHeight(RoomRowPainting::roomRowHeight);
        row->setAccessibleName(QStringLiteral("Loading rooms"));
        auto *line = new QHBoxLayout(row);
        // The left margin matches the 12 px of `tileTopLeft`, which puts the square placeholder
        // where the tile will be.
        line->setContentsMargins(12, 0, 8, 0);
        line->setSpacing(8);
        line->addWidget(new TWSkeleton(shimmer, 8, 26, 26, phase, row));
        auto *bars = new QVBoxLayout;
        bars->setSpacing(5);
        bars->addWidget(new TWSkeleton(shimmer, 8, widths[i % 5], 10, phase, row));
        bars->addWidget(new TWSkeleton(shimmer, 8, 60, 8, phase, row));
        line->addLayout(bars);
        line->addStretch();
        column->addWidget(row);
    }
}

#pragma once

#include "rooms/rooms_nav.h"
#include "ui/kit/tokens.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class QPainter;
class ShimmerClock;

// The status line under a room's name, and the colour it takes.
struct RoomRowStatus
{
    enum class Tone { Attention, Normal, Quiet };
    QString text;
    Tone tone = Tone::Quiet;
    bool operator==(const RoomRowStatus &) const = default;
};

// One or two letters for a room's tile; "#" for a name without letters or numbers.
QString roomMonogramLetters(const QString &name);
// FNV-1a (64-bit) of the id's UTF-8 bytes modulo `count`; 0 for a count below 1.
int roomPaletteIndex(const QString &id, int count);
// "Working", "Ada is working", "Ada and Bo are working", "3 agents working".
QString roomWorkingCaption(const QStringList &names);

// What one room row draws.
struct RoomCardRowSpec
{
    QString name;
    QString letters;
    int paletteIndex = 0;
    RoomRowStatus status;
    std::optional<RoomMark> mark;
    bool working = false;
    bool dimmed = false;
    bool active = false;
    bool operator==(const RoomCardRowSpec &) const = default;
};

// The painting of the sidebar's room rows, which its list delegate draws through. Names and
// statuses are drawn as plain text.
namespace RoomRowPainting {
inline constexpr int roomRowHeight = 40;
inline constexpr int lobbyRowHeight = 36;
inline constexpr int tileSize = 26;
// The active row's wash behind `rect` (inset 8 px on both sides already applied by the caller).
void paintRowChrome(QPainter &painter, const QRectF &rect, bool active, ColorScheme scheme);
// The 26 px tile with its letters at `topLeft`; the badge is left to the caller (the working
// dot pulses on its own).
void paintMonogramTile(QPainter &painter, const QPointF &topLeft, const QString &letters,
                       int paletteIndex, bool dimmed, ColorScheme scheme);
// Where a row in `rowRect` puts its tile.
QPointF tileTopLeft(const QRectF &rowRect);
// The amber mark over the tile's top-trailing corner.
void paintMark(QPainter &painter, const QPointF &tileTopLeft, ColorScheme scheme);
// The pulsing green dot of a room someone works in; `pulse` in 0…1.
void paintWorkingDot(QPainter &painter, const QPointF &tileTopLeft, ColorScheme scheme,
                     qreal pulse);
// A whole room row in `rect` (the row's full width and 40 px high); `dotPulse` in 0…1 for the
// working dot, drawn when working and unmarked.
void paintRoomRow(QPainter &painter, const QRectF &rect, const RoomCardRowSpec &spec,
                  ColorScheme scheme, qreal dotPulse);
void paintLobbyRow(QPainter &painter, const QRectF &rect, bool active, ColorScheme scheme);
} // namespace RoomRowPainting

// Placeholder room rows before the first room list arrives, in the rows' geometry: each row one
// accessible element, "Loading rooms", its shimmer a little later than the row above.
class RoomCardSkeleton : public QWidget
{
    Q_OBJECT
public:
    RoomCardSkeleton(ShimmerClock &shimmer, int rows, QWidget *parent = nullptr);
    int rows() const { return m_rows; }
    // Shimmer phase of row i: 0 for fewer than 2 rows, else 0.62 × min(i, rows − 1) / (rows − 1).
    static qreal phase(int row, int rows);

private:
    int m_rows;
};

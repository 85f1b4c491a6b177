#pragma once

#include <QEvent>
#include <QList>
#include <QRect>

#include <functional>
#include <optional>

class QWidget;

// What a card floating over a screen must leave uncovered: a conversation's "Posting to" bar
// and composer, where the person is typing, a feed's filters and search, the person's own latest
// message in a feed (where there is room), the welcome's buttons, a coach mark's arrow and ring
// and the toast the window shows. A marked widget tells its window each time it shows, hides,
// moves or resizes, so the cards over that window can be placed again.
namespace KeepClear {

// Marks `widget` for as long as it lives, or until it is unmarked.
void mark(QWidget *widget);
// Marks `widget` as what a card leaves in sight while it has room to (the person's own latest
// message): where no place clears everything, a card may lie over it, never over what `mark`
// marks.
void markInSight(QWidget *widget);
void unmark(QWidget *widget);
// The event a marked widget's window receives when one of them changed.
QEvent::Type changedEvent();

// What a person presses shown inside `area`: a button, a field, a pop-up list, a list's rows, a
// link, and anything else that shows the pointing hand; each with as much of it as its ancestors
// leave in sight, in `host`'s coordinates. `except` and what lies inside it are left out.
struct Pressed
{
    const QWidget *widget;
    QRect rect;
};
QList<Pressed> pressedIn(const QWidget *area, const QWidget *host, const QWidget *except = nullptr);

// The lowest bottom edge (in `host`'s coordinates), no lower than `bottom`, of a card `height`
// px tall spanning `span`'s columns that covers no marked widget shown inside `area`, nothing a
// person presses there (`pressedIn`) and no part of `host` above `area`'s
// top, standing `gap` clear of them: it may sit in a gap between them. Where no gap fits it, the
// lowest that covers only what is marked in sight, then (when `overPressed`) only that and what
// is pressed; none where no such place is.
std::optional<int> freeBottom(const QWidget *area, const QWidget *host, const QRect &span,
                              int height, int bottom, int gap, const QWidget *except = nullptr,
                              bool overPressed = true);

// A card that takes its own room at the foot of `area` (a detail area whose screens it would
// otherwise lie over): `area` leaves `height` px free at its bottom, the most any card asks, while
// a card asks; 0 gives the card's room back.
void takeFootRoom(QWidget *area, const QObject *card, int height);
// As takeFootRoom, for a card whose room lies above the room the cards at the foot take (the
// toast's strip over a guide card's): `area` leaves the most they ask and this on top. `width`
// is what it would take of the foot's width beside them, its gaps included.
void takeFootRoomAbove(QWidget *area, const QObject *card, int height, int width);
// The most room the cards at the foot of `area` other than `card` take there.
int footRoomOfOthers(const QWidget *area, const QObject *card);

// A part of a screen that keeps `height` px of its own however much room cards take at the foot
// of the area it is shown in and banners take above it (a conversation's messages keep five
// lines); 0 keeps nothing.
void keepHeight(QWidget *part, int height);
// How a card at the foot of an area fits there and leaves each kept part shown in it its height
// (what each has beyond its height, with the room the cards at the foot and above them take now
// given back): whole; compact, with the banners over the part whole or, where only that leaves it
// its height, compact too; or not at all, when it gives way (hidden, taking no room) until the
// screen has the room again. What takes room above the cards (the toast) is taken to sit beside
// a card at least as tall where the card's width leaves it its own, and to add its room to the
// card's otherwise: the cards give way to it. Whole while nothing shown is kept.
enum class FootFit { Whole, Compact, GiveWay };
// For a card whose room at the foot of `area` is `whole` px, or `compact` px compact, standing
// `width` px in from the area's trailing edge.
FootFit fitAtFoot(const QWidget *area, int whole, int compact, int width);

// The most room the cards at the foot of `area` and what takes room above them (the toast) may
// take there together that leaves each kept part shown in it its height, with the banners over
// it compact; none while nothing shown in it is kept. What asks more gives way or shortens.
std::optional<int> footRoomSpared(const QWidget *area);

// A banner the program lays along the top of a screen, or of the window's content, of its own
// accord (a deploy's news in a room, a workspace scheduled for deletion): while, whole, it would
// leave a kept part under it (in what holds them both) less than the part keeps, it is compact.
// `setCompact` makes it so or whole again; `saving` is how much shorter it is compact than whole.
struct Banner
{
    std::function<void(bool compact)> setCompact;
    std::function<int()> saving;
};
// Marks `banner` for as long as it lives: one of the class the window lays beside its screens.
void markBanner(QWidget *banner, Banner how);
// The banners marked in `window`, shown or not, in the order marked.
QList<QWidget *> banners(const QWidget *window);
bool isCompactBanner(const QWidget *banner);

} // namespace KeepClear

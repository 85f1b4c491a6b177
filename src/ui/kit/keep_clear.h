#pragma once

#include <QEvent>

class QRect;
class QWidget;

// What a card floating over a screen must leave uncovered: a conversation's "Posting to" bar
// and composer, where the person is typing, the person's own latest message in a feed, the
// welcome's buttons and the toast the window shows. A
// marked widget tells its window each time it shows, hides, moves or resizes, so the cards over
// that window can be placed again.
namespace KeepClear {

// Marks `widget` for as long as it lives, or until it is unmarked.
void mark(QWidget *widget);
void unmark(QWidget *widget);
// The event a marked widget's window receives when one of them changed.
QEvent::Type changedEvent();
// The lowest y (in `host`'s coordinates) to which a card spanning `span`'s columns (in `host`'s
// coordinates) may reach down, no lower than `bottom`, so that it covers no marked widget shown
// inside `area`, and stands `gap` above the highest it would. A marked widget counts only with
// what its ancestors leave of it in sight (a feed row scrolled away counts for nothing); `except`
// (the card being placed, itself marked) does not count.
int lowestFreeY(const QWidget *area, const QWidget *host, const QRect &span, int bottom, int gap,
                const QWidget *except = nullptr);

// A card that takes its own room at the foot of `area` (a detail area whose screens it would
// otherwise lie over): `area` leaves `height` px free at its bottom, the most any card asks, while
// a card asks; 0 gives the card's room back.
void takeFootRoom(QWidget *area, const QObject *card, int height);

// A part of a screen that keeps `height` px of its own however much room cards take at the foot
// of the area it is shown in (a conversation's messages keep five lines); 0 keeps nothing.
void keepHeight(QWidget *part, int height);
// The most room cards may take at the foot of `area` and leave each kept part shown in it its
// height: what each has beyond its height, with the room cards take now given back (the part
// grows by what they give back). As much as asked while nothing shown is kept.
int footRoomAllowed(const QWidget *area);

} // namespace KeepClear

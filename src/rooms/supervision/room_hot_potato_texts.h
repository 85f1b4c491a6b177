#pragma once

#include "rooms/supervision/room_hot_potato.h"

#include <QList>
#include <QString>

// What the hot-potato asks say: the nudge typed to the room's coordinator and the one-line note
// for the people in the room, plus the two notes the watch posts without asking anybody. Board
// labels, names and titles are flattened; the words are fixed English with typographic quotes.
namespace RoomHotPotato {

// At least two blocked cards, and no fewer blocked than To Do ones.
bool mostlyBlocked(const QList<Card> &cards);
// The blocked cards, oldest update first; those without a readable time last, in input order.
QList<Card> blockedOldestFirst(const QList<Card> &cards);
// "“title” (id); …" for the first 8 cards, then "; +N more".
QString cardList(const QList<Card> &cards);
// "“title” (id) — waiting on: reason", or "— no reason given".
QString blockedLine(const Card &card);
QString blockedList(const QList<Card> &cards);

QString pickupNote(const QString &boardLabel, const QList<Card> &unstarted, const QList<Free> &free,
                   const QString &coordinatorName);
QString pickupNudge(const QString &boardLabel, const QList<Card> &unstarted,
                    const QList<Free> &free);
QString blockedReviewNote(const QString &boardLabel, const QList<Card> &stale,
                          const QString &coordinatorName);
QString blockedReviewNudge(const QString &boardLabel, const QList<Card> &stale);
QString stallNote(const QString &boardLabel, const QList<Card> &open,
                  const QString &coordinatorName);
// The unblock check when the open cards are mostly blocked, else the board check.
QString stallNudge(const QString &boardLabel, const QList<Card> &open);
QString unblockNudge(const QString &boardLabel, const QList<Card> &open);
// After three stall asks about the same cards went unanswered.
QString exhaustedNote(const QString &boardLabel, const QList<Card> &open,
                      const QString &coordinatorName);
// When the coordinator is not running; `cardCount` cards were left alone.
QString notRunningNote(const QString &boardLabel, qsizetype cardCount,
                       const QString &coordinatorName);

} // namespace RoomHotPotato

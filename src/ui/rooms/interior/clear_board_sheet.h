#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>

class QWidget;
class OpenRoom;
class TypedConfirmSheet;

// The board the room's clear empties: the child board on screen, else the room's own.
QString clearedBoardID(const OpenRoom &room);

// Empties the shown board: the card focus goes first (its card is about to go), then the rooms
// model clears the board's cards and conversation, then the sheet's flag drops, whether the clear
// worked or not (a failure shows in the room's error banner).
QCoro::Task<> confirmClearBoard(QPointer<OpenRoom> room);

// The typed confirmation before the shown board is emptied: "DELETE" enables "Clear board"; it
// names the board it clears. Cancelling drops the room's flag; a finished clear closes it.
TypedConfirmSheet *makeClearBoardSheet(OpenRoom &room, QWidget *parent);

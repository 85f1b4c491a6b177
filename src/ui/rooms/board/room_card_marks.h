#pragma once

#include "rooms/board/room_board_lanes.h"

#include <QWidget>

struct DynamicColor;
class InterruptedWork;
class QMenu;
class TWText;

// A card that came in from outside the room: held for the person ("Waiting for you") and/or
// filed by a webhook or inbox ("Via <name>", its link as help when it is a web address). A held
// card filed by a webhook shows both rows, the held one first; any other card shows nothing.
class IncomingCardMark final : public QWidget
{
    Q_OBJECT
public:
    explicit IncomingCardMark(QWidget *parent = nullptr);

    void setTask(const RoomBoardTask &task);
    // Whether either row applies.
    static bool applies(const RoomBoardTask &task);
    QWidget *heldRow() const { return m_held; }
    QWidget *sourceRow() const { return m_source; }
    TWText *sourceText() const { return m_sourceText; }

private:
    QWidget *m_held;
    QWidget *m_source;
    TWText *m_sourceText;
};

// A card held by the resume prompt after the application was quit while it was in progress;
// gone as soon as the prompt is settled.
class CardRestartPauseMark final : public QWidget
{
    Q_OBJECT
public:
    CardRestartPauseMark(const InterruptedWork &interrupted, QWidget *parent = nullptr);

    void setTaskID(const QString &taskID);
    bool holds() const;

private:
    void follow();

    const InterruptedWork &m_interrupted;
    QString m_taskID;
};

// "Open Source Link" after a divider, when the card's sender gave a web address; nothing
// otherwise. The address opens in the default browser.
void addIncomingCardMenuItem(QMenu &menu, const RoomBoardTask &task);

// One line of a card's marks: the kit symbol and the text, one line elided, 4 px apart.
QWidget *cardMarkRow(const QString &symbol, TWText *text, const DynamicColor &color);

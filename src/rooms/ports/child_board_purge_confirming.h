#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>

// Asks the person before a room's child boards are deleted, naming each board and how many cards
// it holds: true only for "Delete". The rooms' screens provide the real question; this default
// asks nobody and answers no, so without a screen nothing is deleted.
class ChildBoardPurgeConfirming
{
public:
    struct Board
    {
        QString id;
        QString title;
        qint64 cards = 0;
        bool operator==(const Board &) const = default;
    };

    virtual ~ChildBoardPurgeConfirming() = default;
    virtual QCoro::Task<bool> confirmPurge(QString roomTitle, QList<Board> boards)
    {
        Q_UNUSED(roomTitle)
        Q_UNUSED(boards)
        co_return false;
    }
};

// Where the rooms model finds the question it asks: the default (asking nobody) until a screen
// installs its own.
class ChildBoardPurgeConfirmation
{
public:
    ChildBoardPurgeConfirming &current() const { return *m_current; }
    // None puts the default back.
    void install(std::unique_ptr<ChildBoardPurgeConfirming> confirming)
    {
        m_current
            = confirming ? std::move(confirming) : std::make_unique<ChildBoardPurgeConfirming>();
    }

private:
    std::unique_ptr<ChildBoardPurgeConfirming> m_current
        = std::make_unique<ChildBoardPurgeConfirming>();
};

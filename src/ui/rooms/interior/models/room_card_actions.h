#pragma once

#include "foundation/hook.h"
#include "rooms/board/room_blocked_queue.h"
#include "rooms/ports/room_board_owner.h"
#include "ui/rooms/interior/models/room_rules_reach.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

class OpenRoom;

// What the open room does to one card, asked by its board (select, delete, move, add, open a
// file, file a defect) and by its conversation (answer a blocked card). Selecting writes the
// room's thread selection; the rest run one task each on the rooms model, whose `error` carries
// a failure to the room's banner. A delete tells the room's rule runner at once and again once
// the server answered, so delete rules fire only for a card that is really gone. Main thread.
class RoomCardActions final
    : public QObject
    , public RoomBoardOwner
{
    Q_OBJECT
public:
    // The room's two posts to an agent; each answers the failure's text, none once posted.
    using Post = QCoro::Task<std::optional<QString>>;
    struct Services
    {
        RoomRulesReach rules;
        Required<Post(QString agentID, QString cardID, QString cardTitle)> postDispatchNotice;
        Required<Post(QString agentID, QString question)> postAgentAsk;
    };

    RoomCardActions(OpenRoom &room, Services services, QObject *parent = nullptr);

    bool offers(Action action) const override;
    // Selecting the selected card again goes back to the room's conversation.
    void selectTask(const QString &id, const QString &title) override;
    void deleteTask(const QString &id, const QString &title) override;
    void moveTask(const QString &id, const QString &from, const QString &to,
                  const std::optional<QString> &agentID) override;
    void addTask(const QString &title) override;
    void openFile(const QString &fileObjectID) override;
    void fileDefect(const RoomBoardTask &card) override;

    // Moves the card out of "blocked" (to "progress" to let it continue, to "ready" to send it
    // back) and, when it continues, tells its agent; whether the board took the move.
    QCoro::Task<bool> answerBlockedCard(RoomBlockedQueue::BlockedCard card,
                                        RoomBlockedQueue::Action action);

Q_SIGNALS:
    // A card's task ran to its end (for those who wait on it).
    void settled();

private:
    QCoro::Task<> doDelete(QString id, QString scope);
    QCoro::Task<> doMove(QString id, QString from, QString to, std::optional<QString> agentID,
                         QString title);
    QCoro::Task<> doAdd(QString title);
    // A post's failure goes to the room's banner.
    void report(const std::optional<QString> &failure);

    OpenRoom &m_room;
    Services m_s;
};

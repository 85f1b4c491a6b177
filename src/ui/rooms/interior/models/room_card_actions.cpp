/*
 * Turns what is done to a card into calls on the room's selection, sheets, rule runner and rooms
 * model. Delete, move and add each start a coroutine and do not wait for it; the coroutine emits
 * settled at its end if this object still exists. The coroutines take their arguments by value and
 * watch this object through a QPointer, checked after an await before members are used, because
 * the room can close while an answer is pending. A move that names an agent, and an unblocked card
 * that has one, are followed by a post to that agent.
 */
#include "room_card_actions.h"

#include "rooms/board/room_board_lanes.h"
#include "rooms/supervision/room_rules_runner.h"
#include "rooms/work_packages_view_model.h"
#include "tallowin_kit/board_lanes.h"
#include "ui/rooms/interior/models/open_room.h"

#include <QPointer>

namespace {

const QString &cardActionReadyLane = TallowinKit::BoardLane::readyKey;
const QString &cardActionProgressLane = TallowinKit::BoardLane::progressKey;
const QString &cardActionBlockedLane = TallowinKit::BoardLane::blockedKey;

} // namespace

RoomCardActions::RoomCardActions(OpenRoom &room, Services services, QObject *parent)
    : QObject(parent)
    , m_room(room)
    , m_s(std::move(services))
{ }

bool RoomCardActions::offers(Action) const
{
    // Every room is made with its object opener, so a card's file chip always opens.
    return true;
}

void RoomCardActions::selectTask(const QString &id, const QString &title)
{
    if (m_room.selection().taskID() == id)
        m_room.selection().select(std::nullopt, std::nullopt);
    else
        m_room.selection().select(id, title);
}

void RoomCardActions::deleteTask(const QString &id, const QString &title)
{
    Q_UNUSED(title)
    if (m_room.selection().taskID() == id)
        m_room.selection().select(std::nullopt, std::nullopt);
    // Read before the request goes out, since the scope follows the selection and may be another
    // by the time the server answers. The runner gets this same value at the request and at the
    // confirmed deletion.
    const QString scope = m_room.board().scopeID();
    // The runner keeps the card as it stands now; its rules fire once the server has deleted it.
    m_room.rulesRunner().deletionRequested(id, scope);
    doDelete(id, scope);
}

QCoro::Task<> RoomCardActions::doDelete(QString id, QString scope)
{
    QPointer<RoomCardActions> self = this;
    const bool deleted = co_await m_room.model().deleteTask(id);
    if (!self)
        co_return;
    // While this object lives, each deletionRequested is closed by one of these two calls. The
    // rules' context is read here, after the answer, so the rules see the room as it is now.
    if (deleted)
        m_room.rulesRunner().cardDeleted(id, scope, m_s.rules.context());
    else
        m_room.rulesRunner().deletionFailed(id);
    Q_EMIT settled();
}

void RoomCardActions::moveTask(const QString &id, const QString &from, const QString &to,
                               const std::optional<QString> &agentID)
{
    // The title is needed only for the notice to the agent. It is looked up before the move
    // starts, and a card that is not in the shown columns is called by its id.
    QString title = id;
    for (const RoomBoardTask &task : flattenBoardTasks(m_room.board().columns())) {
        if (task.taskObjectId() == id) {
            title = task.title();
            break;
        }
    }
    doMove(id, from, to, agentID, title);
}

QCoro::Task<> RoomCardActions::doMove(QString id, QString from, QString to,
                                      std::optional<QString> agentID, QString title)
{
    QPointer<RoomCardActions> self = this;
    const bool moved = co_await m_room.model().moveCard(id, from, to, agentID, std::nullopt, true);
    if (!self)
        co_return;
    // A refused move, or one without an agent, posts nothing and goes straight to settled. The
    // post is a second await, so this object has to be checked again after it.
    if (moved && agentID) {
        const std::optional<QString> failure = co_await m_s.postDispatchNotice(*agentID, id, title);
        if (!self)
            co_return;
        report(failure);
    }
    Q_EMIT settled();
}

void RoomCardActions::addTask(const QString &title)
{
    doAdd(title);
}

QCoro::Task<> RoomCardActions::doAdd(QString title)
{
    QPointer<RoomCardActions> self = this;
    QCoro::Task<> adding = m_room.model().addTask(title, QString(), std::nullopt);
    // The outcome is not looked at here: settled says that the adding ended, not that the card was
    // made.
    co_await adding;
    if (self)
        Q_EMIT settled();
}

void RoomCardActions::openFile(const QString &fileObjectID)
{
    m_room.inputs().onOpenObject(fileObjectID);
}

void RoomCardActions::fileDefect(const RoomBoardTask &card)
{
    m_room.sheets().setFilingDefect(card);
}

QCoro::Task<bool> RoomCardActions::answerBlockedCard(RoomBlockedQueue::BlockedCard card,
                                                     RoomBlockedQueue::Action action)
{
    QPointer<RoomCardActions> self = this;
    // Every action other than Unblock takes the card to the ready lane and sends no message.
    const bool unblock = action == RoomBlockedQueue::Action::Unblock;
    const bool moved = co_await m_room.model().moveCard(
        card.id, cardActionBlockedLane, unblock ? cardActionProgressLane : cardActionReadyLane,
        std::nullopt, std::nullopt, true);
    // The agent is told only when the card continues, the board took the move and the card names
    // an agent; an empty agent id counts as none. In the other cases the caller gets the move's
    // result at once.
    if (!self || !unblock || !moved || !card.agentID || card.agentID->isEmpty())
        co_return moved;
    const std::optional<QString> failure
        = co_await m_s.postAgentAsk(*card.agentID, RoomBlockedQueue::unblockMessage(card));
    if (self)
        report(failure);
    // The card has moved by now, so the answer is true even when the post failed; that failure
    // shows only through the model's error. Nothing here emits settled, so a caller awaits the
    // task itself.
    co_return true;
}

void RoomCardActions::report(const std::optional<QString> &failure)
{
    // Without a failure the model's error is left as it was, so a successful post does not clear
    // an earlier message.
    if (failure)
        m_room.model().setError(*failure);
}

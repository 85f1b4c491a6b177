#pragma once

#include "foundation/hook.h"
#include "rooms/board/room_blocked_queue.h"
#include "rooms/board/room_board_lanes.h"
#include "ui/discussion/models/discussion_screen_scope.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class DiscussionView;
class QPushButton;
class OpenRoom;
class TWText;

// What the open room's conversation is built from: the room, the board shown, the card whose
// thread is open, the board's lanes and the room's coordinator.
struct RoomConversationState
{
    QString roomID;
    std::optional<QString> selectedBoardID;
    // The display title of the selected child board, when the room knows it.
    std::optional<QString> selectedBoardTitle;
    QString roomTitle;
    std::optional<QString> selectedTaskID;
    std::optional<QString> selectedTaskTitle;
    bool boardLoaded = false;
    QList<RoomBoardColumn> columns;
    // The room's override, else the workspace coordinator.
    std::optional<QString> coordinatorID;

    static RoomConversationState of(const OpenRoom &room);
};

// The scope the conversation shows: the card's thread, else the child board, else the room.
QString roomChatScopeID(const RoomConversationState &state);
// The conversation screen's inputs for that scope: named after the card, the child board or the
// room; the board's unstarted and blocked cards once the board is loaded (none before); the
// room's pulse.
DiscussionScreenInputs roomConversationInputs(const RoomConversationState &state);

// The banner over a card's thread: whose thread shows, and the way back to the room.
class RoomThreadBanner final : public QWidget
{
    Q_OBJECT
public:
    explicit RoomThreadBanner(QWidget *parent = nullptr);

    // The card's title exactly as it came (plain text, not trimmed).
    void setTitle(const QString &title);
    QPushButton *backButton() const { return m_back; }
    TWText *titleText() const { return m_title; }

Q_SIGNALS:
    void backToRoom();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyColors();

    TWText *m_title;
    QPushButton *m_back;
};

// The open room's conversation column: the thread banner while a card is selected, over the
// conversation of the card, the child board or the room. A change of that scope builds the
// conversation anew; any other change (names, the board's cards, the coordinator) reaches the
// one on screen. Main thread.
class RoomConversationColumn final : public QWidget
{
    Q_OBJECT
public:
    using BlockedCardAnswer
        = std::function<QCoro::Task<bool>(RoomBlockedQueue::BlockedCard, RoomBlockedQueue::Action)>;

    struct Services
    {
        // Makes the conversation screen for the inputs, answering its blocked cards' questions
        // through the room's handler.
        Required<DiscussionView *(const DiscussionScreenInputs &inputs, BlockedCardAnswer answer,
                                  QWidget *parent)>
            makeConversation;
        // The room's answer to a blocked card: whether the board took the move.
        Required<QCoro::Task<bool>(RoomBlockedQueue::BlockedCard, RoomBlockedQueue::Action)>
            answerBlockedCard;
    };

    RoomConversationColumn(OpenRoom &room, Services services, QWidget *parent = nullptr);

    RoomThreadBanner *banner() const { return m_banner; }
    // None until the first build, or when the maker made none.
    DiscussionView *conversation() const { return m_conversation; }
    // The inputs the conversation on screen was last given.
    const std::optional<DiscussionScreenInputs> &inputs() const { return m_inputs; }

    void refresh();

private:
    OpenRoom &m_room;
    Services m_services;
    RoomThreadBanner *m_banner;
    QPointer<DiscussionView> m_conversation;
    std::optional<DiscussionScreenInputs> m_inputs;
};

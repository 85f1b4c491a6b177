/*
 * Shows the conversation that fits the room's current selection, with a banner above it while a
 * card's thread is open. Each refresh takes a snapshot of the room, derives the screen's inputs
 * from it and compares them with the last ones given. The same scope updates the existing
 * conversation; another scope replaces it. The banner's button only clears the selection, and the
 * selection's signal brings the refresh.
 */
#include "room_conversation_column.h"

#include "rooms/room_cast.h"
#include "rooms/supervision/room_hot_potato.h"
#include "ui/discussion/discussion_view.h"
#include "ui/discussion/models/discussion_screen_controller.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/rooms/interior/models/open_room.h"

#include "realtime/ports/room_coordinator_overrides.h"
#include "rooms/work_packages_view_model.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

RoomConversationState RoomConversationState::of(const OpenRoom &room)
{
    RoomConversationState state;
    state.roomID = room.roomID();
    state.selectedBoardID = room.model().selectedBoardID();
    if (const std::optional<WorkPackageSummaryDTO> board = room.board().selectedBoardSummary())
        state.selectedBoardTitle = board->displayTitle();
    state.roomTitle = room.summary().title;
    state.selectedTaskID = room.selection().taskID();
    state.selectedTaskTitle = room.selection().taskTitle();
    state.boardLoaded = room.board().loaded();
    // The lanes stay empty until the board has loaded, so `boardLoaded` is what tells an empty
    // board from one not yet read.
    if (state.boardLoaded)
        state.columns = room.board().columns();
    state.coordinatorID = firstNonBlank(room.services().overrides.coordinator(room.roomID()),
                                        room.inputs().coordinatorID);
    return state;
}

QString roomChatScopeID(const RoomConversationState &state)
{
    if (state.selectedTaskID)
        return *state.selectedTaskID;
    if (state.selectedBoardID)
        return *state.selectedBoardID;
    return state.roomID;
}

DiscussionScreenInputs roomConversationInputs(const RoomConversationState &state)
{
    DiscussionScreenInputs inputs;
    // The mode carries the scope id, and refresh() compares it to decide between updating and
    // rebuilding.
    inputs.mode = DiscussionMode::object(roomChatScopeID(state));
    // A child board whose summary is not known yet goes by the room's title. When its own title
    // arrives the mode is unchanged, so the conversation is renamed in place.
    if (state.selectedTaskTitle)
        inputs.discussionName = *state.selectedTaskTitle;
    else if (state.selectedBoardID && state.selectedBoardTitle)
        inputs.discussionName = *state.selectedBoardTitle;
    else
        inputs.discussionName = state.roomTitle;
    inputs.coordinatorAgentId = std::nullopt;
    inputs.coordinatorResolved = true;
    inputs.roomID = state.roomID;
    inputs.boardID = state.selectedBoardID;
    inputs.taskID = state.selectedTaskID;
    inputs.roomCoordinatorAgentId = state.coordinatorID;
    inputs.awaitsBoard = !state.boardLoaded;
    inputs.pulseScope = state.roomID;
    // Once the board is loaded the set is assigned even when no card qualifies; before that both
    // fields keep their defaults.
    if (state.boardLoaded) {
        QSet<QString> unstarted;
        for (const RoomHotPotato::Card &card : RoomHotPotato::unstartedCards(state.columns))
            unstarted.insert(card.id);
        inputs.unstartedCardIDs = unstarted;
        inputs.blockedCards = RoomBlockedQueue::cards(state.columns);
    }
    return inputs;
}

RoomThreadBanner::RoomThreadBanner(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("room.threadBanner"));
    auto *row = new QHBoxLayout(this);
    // The extra pixel at the bottom leaves room for the hairline that paintEvent() draws there.
    row->setContentsMargins(12, 8, 12, 8 + 1);
    row->setSpacing(8);
    auto *symbol = new TWSymbolView(QStringLiteral("arrow.turn.down.right"), 10, this);
    symbol->setColor(Tokens::info);
    row->addWidget(symbol, 0, Qt::AlignVCenter);
    m_title = new TWText(QString(), TypeToken {11, QFont::Medium}, Tokens::inkSecondary, this);
    m_title->setObjectName(QStringLiteral("room.threadBanner.title"));
    // Card titles are free text; as plain text, a title holding markup is shown literally.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setElided(true);
    row->addWidget(m_title, 1, Qt::AlignVCenter);
    m_back = new QPushButton(QStringLiteral("Back to room"), this);
    m_back->setObjectName(QStringLiteral("room.threadBanner.back"));
    m_back->setFlat(true);
    m_back->setCursor(Qt::PointingHandCursor);
    m_back->setFont(kitFont(TypeToken {11, QFont::Medium}));
    connect(m_back, &QPushButton::clicked, this, &RoomThreadBanner::backToRoom);
    row->addWidget(m_back, 0, Qt::AlignVCenter);
    applyColors();
}

void RoomThreadBanner::setTitle(const QString &title)
{
    m_title->setText(title);
    setAccessibleName(tr("Showing the thread for %1").arg(title));
}

// The hairline goes over the surface fill, on the last pixel row: at a height of 40 it lies at y =
// 39.
void RoomThreadBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Tokens::surface.resolve(this));
    painter.fillRect(QRect(0, height() - 1, width(), 1), Tokens::hairline.resolve(this));
}

void RoomThreadBanner::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyColors();
}

// The style sheet holds a fixed colour name that does not follow the palette, so it is rebuilt at
// each palette change as well as at construction.
void RoomThreadBanner::applyColors()
{
    // The button's face follows the scheme it is drawn in.
    m_back->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; background: transparent; }")
            .arg(Tokens::accent.resolve(this).name()));
}

// The column keeps a reference to the room, which must outlive it. The last call builds the first
// conversation, so the column does not wait for a signal to have content.
RoomConversationColumn::RoomConversationColumn(OpenRoom &room, Services services, QWidget *parent)
    : QWidget(parent)
    , m_room(room)
    , m_services(std::move(services))
{
    setObjectName(QStringLiteral("room.conversationColumn"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_banner = new RoomThreadBanner(this);
    m_banner->hide();
    column->addWidget(m_banner);
    connect(m_banner, &RoomThreadBanner::backToRoom, this,
            [this] { m_room.selection().select(std::nullopt, std::nullopt); });
    connect(&m_room.selection(), &RoomTaskSelection::changed, this,
            &RoomConversationColumn::refresh);
    connect(&m_room.presence(), &RoomPresence::derivedChanged, this,
            &RoomConversationColumn::refresh);
    refresh();
}

// Safe to call repeatedly: with nothing changed it only sets the banner again.
void RoomConversationColumn::refresh()
{
    const RoomConversationState state = RoomConversationState::of(m_room);
    m_banner->setVisible(state.selectedTaskTitle.has_value());
    if (state.selectedTaskTitle)
        m_banner->setTitle(*state.selectedTaskTitle);

    const DiscussionScreenInputs inputs = roomConversationInputs(state);
    // The conversation pointer is weak, so a view destroyed elsewhere reads as null here and is
    // rebuilt even for the same scope.
    if (m_conversation && m_inputs && m_inputs->mode == inputs.mode) {
        if (!(*m_inputs == inputs)) {
            // Stored before the controller is told, so a refresh set off by setInputs() finds
            // equal inputs and stops.
            m_inputs = inputs;
            m_conversation->controller().setInputs(inputs);
        }
        return;
    }
    // Another scope: a conversation of its own.
    delete m_conversation.data();
    m_inputs = inputs;
    // The answer is handed to the conversation and may be called after the column has gone; it
    // then reports false.
    QPointer<RoomConversationColumn> self(this);
    BlockedCardAnswer answer = [self](RoomBlockedQueue::BlockedCard card,
                                      RoomBlockedQueue::Action action) -> QCoro::Task<bool> {
        if (!self)
            co_return false;
        // The captured pointer is read only before the wait: it lives in the closure, not in the
        // coroutine, and the closure may be gone on resuming.
        QCoro::Task<bool> answering = self->m_services.answerBlockedCard(card, action);
        co_return co_await std::move(answering);
    };
    m_conversation = m_services.makeConversation(inputs, std::move(answer), this);
    // If the maker returns none, nothing is added and the next refresh tries again. The stretch
    // gives the conversation the height the banner leaves; the cast relies on the box layout set
    // in the constructor.
    if (m_conversation)
        static_cast<QVBoxLayout *>(layout())->addWidget(m_conversation, 1);
}

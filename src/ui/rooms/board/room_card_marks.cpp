/*
 * Builds the small marks a board card can carry: waiting for the user, where it came from, and
 * paused since a restart. The marks share one row layout and show or hide themselves from the task
 * they are given. The source link goes through the same webURL() check for the tooltip and for the
 * menu entry, so both appear for the same cards.
 */
#include "ui/rooms/board/room_card_marks.h"

#include "coordination/delivery/interrupted_work.h"
#include "rooms/setup/web_url.h"
#include "ui/kit/accessibility_ids.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QMenu>
#include <QVBoxLayout>

// The row takes ownership of the text, and the caller has to place the returned row, which has no
// parent yet. The colour is applied to the icon only; the text keeps the one it was made with, so
// callers give both the same.
QWidget *cardMarkRow(const QString &symbol, TWText *text, const DynamicColor &color)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto *icon = new TWSymbolView(symbol, 12);
    icon->setColor(color);
    layout->addWidget(icon);
    text->setElided(true);
    layout->addWidget(text, 1);
    return row;
}

IncomingCardMark::IncomingCardMark(QWidget *parent)
    : QWidget(parent)
    , m_sourceText(new TWText(QString(), Tokens::typeBadge, Tokens::inkTertiary))
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(2);
    m_held = cardMarkRow(
        QStringLiteral("hand.raised"),
        new TWText(QStringLiteral("Waiting for you"), Tokens::typeBadge, Tokens::accent),
        Tokens::accent);
    m_held->setToolTip(QStringLiteral(
        "This card came in from outside the room. No agent will pick it up until you drag it to "
        "In Progress and choose who takes it."));
    m_source = cardMarkRow(QStringLiteral("arrow.down.to.line"), m_sourceText, Tokens::inkTertiary);
    stack->addWidget(m_held);
    stack->addWidget(m_source);
}

// Uses the same two conditions as the rows in setTask(); when neither is met, both rows would be
// hidden and the mark empty.
bool IncomingCardMark::applies(const RoomBoardTask &task)
{
    return task.held() || task.ingestSource().has_value();
}

void IncomingCardMark::setTask(const RoomBoardTask &task)
{
    setObjectName(QStringLiteral("board.incomingMark.") + accessibilitySlug(task.taskObjectId()));
    // Both rows are set each time, so a mark can be given another task. A card that is held and
    // has a source shows both.
    m_held->setVisible(task.held());
    m_source->setVisible(task.ingestSource().has_value());
    if (!task.ingestSource())
        return;
    m_sourceText->setText(QStringLiteral("Via ") + task.ingestSource()->name);
    const std::optional<QUrl> link = webURL(task.ingestSource()->url);
    // Without a usable link the tooltip is cleared, so that an earlier task's address doesn't stay
    // on the row.
    m_source->setToolTip(link ? plainToolTip(link->toString()) : QString());
}

// Keeps a reference to the interrupted work, which has to outlive the mark. Visibility is settled
// by setTaskID() and then follows stateChanged.
CardRestartPauseMark::CardRestartPauseMark(const InterruptedWork &interrupted, QWidget *parent)
    : QWidget(parent)
    , m_interrupted(interrupted)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(cardMarkRow(
        QStringLiteral("pause.circle"),
        new TWText(QStringLiteral("Paused since restart"), Tokens::typeBadge, Tokens::inkTertiary),
        Tokens::inkTertiary));
    setToolTip(QStringLiteral("Dizuri was quit while this card was in progress. Answer the resume "
                              "prompt to continue it or send it back to To Do."));
    connect(&m_interrupted, &InterruptedWork::stateChanged, this, &CardRestartPauseMark::follow);
}

void CardRestartPauseMark::setTaskID(const QString &taskID)
{
    m_taskID = taskID;
    follow();
}

bool CardRestartPauseMark::holds() const
{
    // Before a task is set the ID is empty, and the mark counts as not held without asking.
    return !m_taskID.isEmpty() && m_interrupted.isHeld(m_taskID);
}

void CardRestartPauseMark::follow()
{
    setVisible(holds());
}

void addIncomingCardMenuItem(QMenu &menu, const RoomBoardTask &task)
{
    const std::optional<QUrl> link
        = task.ingestSource() ? webURL(task.ingestSource()->url) : std::nullopt;
    // Leaving before the separator is added keeps a card without a usable link from ending its
    // menu with a stray line.
    if (!link)
        return;
    menu.addSeparator();
    QAction *open = menu.addAction(QStringLiteral("Open Source Link"));
    open->setIcon(QIcon(kitIconPixmap(QStringLiteral("arrow.up.right.square"), 16,
                                      menu.palette().color(QPalette::Text))));
    // The address is copied into the action, so it doesn't depend on the task still existing when
    // the entry is chosen.
    QObject::connect(open, &QAction::triggered, &menu,
                     [url = *link] { QDesktopServices::openUrl(url); });
}

/*
 * Shows one task on the board as a card and turns mouse input on it into calls on the view model.
 * setCard stores the task and its lane and fills in what depends on the task alone; refresh must
 * follow, as it asks the model for the facts at a given time and sets agent, bars, notes and
 * visibility from them. Two transitions drive the border glow and the entrance fade, and signals
 * report their steps to whoever lays out the cards. Hover and selection live in the model, so the
 * card learns of them through refresh. Actions that the owner may withdraw are checked against
 * what it offers.
 */
#include "ui/rooms/board/room_board_card_row.h"

#include "rooms/board/card_dispatch_registry.h"
#include "ui/agents/agent_avatar.h"
#include "ui/kit/accessibility_ids.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/labels.h"
#include "ui/kit/layouts.h"
#include "ui/kit/row_lifetime.h"
#include "ui/rooms/board/board_motion.h"
#include "ui/rooms/board/card_work_bar.h"
#include "ui/rooms/board/card_work_summary_line.h"
#include "ui/rooms/board/room_board_services.h"
#include "ui/rooms/board/room_card_marks.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The hover button that asks to delete a card: a red trash on a raised circle.
class CardDeleteButton final : public QAbstractButton
{
public:
    explicit CardDeleteButton(QWidget *parent)
        : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("board.card.delete"));
        setFixedSize(19, 19);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Tokens::hairline.resolve(this), 1));
        painter.setBrush(Tokens::cardRaised.resolve(this));
        painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        // An 11 px icon with 4 px on each side fills the 19 px button exactly.
        paintKitIcon(painter, QRectF(4, 4, 11, 11), QStringLiteral("trash"),
                     Tokens::danger.resolve(this));
    }
};

} // namespace

RoomBoardChip::RoomBoardChip(const QString &symbol, const QString &text, const DynamicColor &color,
                             QWidget *parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_color(color)
{
    setText(text);
    setToolTip(plainToolTip(text));
    setFont(kitFont(Tokens::typeBadge));
}

QSize RoomBoardChip::sizeHint() const
{
    const QFontMetrics metrics(font());
    // The 14 px are a 10 px icon and a 4 px gap, the same step paintEvent takes before the text.
    const int icon = m_symbol.isEmpty() ? 0 : 14;
    // With an icon and text 50 px wide the hint is 82. Painting leaves 82 - 22 - 8 = 52 px for the
    // text, so at its full hint the chip isn't elided.
    return {8 + icon + metrics.horizontalAdvance(text()) + 10, metrics.height() + 4};
}

QSize RoomBoardChip::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    // Lets a chip with a long name shrink to 40 px; paintEvent then shortens the text.
    return {40, metrics.height() + 4};
}

void RoomBoardChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = m_color.resolve(this);
    const QRectF area = rect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(color, 0.12));
    // A radius of half the height gives the chip fully round ends.
    painter.drawRoundedRect(area, area.height() / 2, area.height() / 2);
    qreal x = 8;
    if (!m_symbol.isEmpty()) {
        paintKitIcon(painter, QRectF(x, (area.height() - 10) / 2, 10, 10), m_symbol, color);
        x += 14;
    }
    painter.setPen(color);
    const QRectF textArea(x, 0, area.width() - x - 8, area.height());
    // Eliding in the middle keeps both the start of a file name and its extension readable.
    painter.drawText(textArea, Qt::AlignVCenter | Qt::AlignLeft,
                     fontMetrics().elidedText(text(), Qt::ElideMiddle, int(textArea.width())));
}

// The glow starts at 0 and the entrance at 1, their resting values, so a new card appears without
// moving until refresh or sweepIn animates it. Parts made without a parent get one when they join
// the stack.
RoomBoardCardRow::RoomBoardCardRow(RoomBoardViewModel &model, RoomBoardServices &services,
                                   QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_services(services)
    , m_title(new TWClampedText(QString(), Tokens::typeCallout, Tokens::ink, 3))
    , m_pickup(new CoordinatorPickupBar(services.frames))
    , m_workBar(
          new CardWorkBar(services.working, services.activity, services.horizons, services.frames))
    , m_summary(new CardWorkSummaryLine(services.summaries, services.working, services.frames))
    , m_pause(new CardRestartPauseMark(services.interrupted))
    , m_incoming(new IncomingCardMark)
    , m_files(new QWidget)
    , m_defects(new QWidget)
    , m_delete(new CardDeleteButton(this))
    , m_glow(new BoardTransition(services.frames, 0, this))
    , m_entrance(new BoardTransition(services.frames, 1, this))
{
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(12, 12, 12, 12);
    stack->setSpacing(8);
    stack->addWidget(m_title);
    stack->addWidget(buildStatusRow());
    stack->addWidget(m_pickup);
    stack->addWidget(m_workBar);
    stack->addWidget(m_summary);
    stack->addWidget(buildBlockedSection());
    stack->addWidget(buildNotPickedUp());
    stack->addWidget(m_pause);
    stack->addWidget(m_incoming);
    // A layout built with a widget as parent installs itself there; setChips later reaches it
    // through layout().
    new FlowLayout(4, 4, m_files);
    new FlowLayout(4, 4, m_defects);
    stack->addWidget(m_files);
    stack->addWidget(m_defects);
    // The delete button stays outside the stack, so showing it on hover never shifts the card's
    // content.
    m_delete->hide();
    // m_card is read at the click, so the request concerns the card the row holds then, not the
    // one it held at construction.
    connect(m_delete, &QAbstractButton::clicked, this, [this] { m_model.requestDelete(m_card); });
    connect(m_glow, &BoardTransition::valueChanged, this, [this] {
        update();
        Q_EMIT glowChanged();
    });
    connect(m_entrance, &BoardTransition::valueChanged, this, [this](qreal progress) {
        auto *fade = qobject_cast<QGraphicsOpacityEffect *>(graphicsEffect());
        // The effect exists only during the fade, because a widget with one is drawn through an
        // extra off-screen pass. Setting it to null also deletes it.
        if (progress >= 1.0) {
            if (fade)
                setGraphicsEffect(nullptr);
        } else {
            if (!fade) {
                fade = new QGraphicsOpacityEffect(this);
                setGraphicsEffect(fade);
            }
            fade->setOpacity(std::clamp(progress, 0.0, 1.0));
        }
        Q_EMIT entranceMoved();
    });
}

RoomBoardCardRow::~RoomBoardCardRow() = default;

QWidget *RoomBoardCardRow::buildStatusRow()
{
    m_statusRow = new QWidget;
    m_statusRow->setObjectName(QStringLiteral("board.card.status"));
    m_statusLayout = new QHBoxLayout(m_statusRow);
    m_statusLayout->setContentsMargins(0, 0, 0, 0);
    m_statusLayout->setSpacing(4);
    m_name = new TWText(QString(), Tokens::typeBadge, Tokens::inkTertiary);
    m_name->setElided(true);
    m_status = new TWText(QStringLiteral("Unassigned"), Tokens::typeBadge, Tokens::inkTertiary);
    m_status->setElided(true);
    m_statusLayout->addWidget(m_name, 1);
    m_statusLayout->addWidget(m_status, 1);
    // Interest hangs on the status row, not on the summary line. The line is hidden while it has
    // no content, so watching it would hold back the very interest that leads to a first summary.
    m_interest = new CardWorkSummaryInterest(m_services.summaries, m_statusRow);
    return m_statusRow;
}

QWidget *RoomBoardCardRow::buildBlockedSection()
{
    m_blocked = new QWidget;
    auto *section = new QVBoxLayout(m_blocked);
    section->setContentsMargins(0, 0, 0, 0);
    section->setSpacing(2);
    m_reason = new TWText(QString(), Tokens::typeBadge, Tokens::warning);
    m_reasonRow = cardMarkRow(QStringLiteral("pause.circle"), m_reason, Tokens::warning);
    m_since = new TWText(QString(), Tokens::typeBadge, Tokens::inkTertiary);
    section->addWidget(m_reasonRow);
    section->addWidget(m_since);
    return m_blocked;
}

QWidget *RoomBoardCardRow::buildNotPickedUp()
{
    m_notPickedUpText = new TWText(QString(), Tokens::typeBadge, Tokens::warning);
    m_notPickedUp
        = cardMarkRow(QStringLiteral("tray.and.arrow.down"), m_notPickedUpText, Tokens::warning);
    m_notPickedUp->setToolTip(QStringLiteral(
        "The card was handed off but never claimed on the board. Drag it to In Progress to "
        "assign it yourself, or mention someone to re-dispatch it."));
    return m_notPickedUp;
}

void RoomBoardCardRow::setCard(const RoomBoardTask &card, const QString &lane)
{
    // Name, status, bars and notes are untouched here and still describe the previous card until
    // refresh runs.
    m_card = card;
    m_lane = lane;
    setObjectName(QStringLiteral("board.card.") + accessibilitySlug(card.taskObjectId()));
    m_title->setText(card.title());
    m_delete->setToolTip(
        plainToolTip(QStringLiteral("Delete “") + card.title() + QStringLiteral("” — asks first")));
    m_delete->setAccessibleName(QStringLiteral("Delete task ") + card.title());
    m_pause->setTaskID(card.taskObjectId());
    m_incoming->setTask(card);
    m_incoming->setVisible(IncomingCardMark::applies(card));
    setChips(card);
}

void RoomBoardCardRow::setAgent(const std::optional<DiscussionAgent> &agent)
{
    // Compares only what the avatar draws, so other changes to the agent don't rebuild it.
    const auto identity = [](const std::optional<DiscussionAgent> &a) {
        return a ? std::optional(
                   std::make_tuple(a->agentId, a->displayName, a->avatarColor, a->isOnline()))
                 : std::nullopt;
    };
    if (identity(agent) == identity(m_avatarAgent))
        return;
    m_avatarAgent = agent;
    delete m_avatar;
    // Needed before the early return below: without it, the next change of agent would delete the
    // same avatar twice.
    m_avatar = nullptr;
    if (!agent)
        return;
    m_avatar = new AgentAvatar(agent->agentId, agent->displayName, agent->avatarColor, 18,
                               agent->isOnline());
    m_avatar->setRecipes(&m_services.recipes);
    // Index 0 puts the avatar to the left of the name, which was added when the row was built.
    m_statusLayout->insertWidget(0, m_avatar);
}

void RoomBoardCardRow::setChips(const RoomBoardTask &card)
{
    // refresh calls this with the same card again and again; comparing with the last list shown
    // keeps existing chips, and a press on one, alive.
    if (card.files() != m_shownFiles) {
        m_shownFiles = card.files();
        // Retired chips leave the list at once, so the loop further down only touches current
        // ones.
        for (RoomBoardChip *chip : std::as_const(m_fileChips))
            RowLifetime::retire(chip);
        m_fileChips.clear();
        for (const RoomBoardFile &file : card.files()) {
            auto *chip = new RoomBoardChip(QStringLiteral("doc"), file.name, Tokens::violet);
            chip->setAccessibleName(QStringLiteral("Open ") + file.name);
            chip->setEnabled(m_model.owner().offers(RoomBoardOwner::Action::OpenFile));
            // The offer is checked again at the click, as the owner may have withdrawn it since
            // the chip was last enabled. The id is a copy that outlives the loop.
            connect(chip, &QAbstractButton::clicked, this, [this, id = file.objectID] {
                if (m_model.owner().offers(RoomBoardOwner::Action::OpenFile))
                    m_model.owner().openFile(id);
            });
            m_files->layout()->addWidget(chip);
            m_fileChips.append(chip);
        }
    }
    // Whether files can be opened depends on the owner, not on the card, so kept chips need this
    // update too.
    for (RoomBoardChip *chip : std::as_const(m_fileChips))
        chip->setEnabled(m_model.owner().offers(RoomBoardOwner::Action::OpenFile));
    m_files->setVisible(!card.files().isEmpty());
    if (card.defects() != m_shownDefects) {
        m_shownDefects = card.defects();
        for (RoomBoardChip *chip : std::as_const(m_defectChips))
            RowLifetime::retire(chip);
        m_defectChips.clear();
        for (const RoomBoardDefect &defect : card.defects()) {
            const CardDefectStyles::Style style
                = m_services.defects->severityStyle(defect.severity);
            auto *chip = new RoomBoardChip(style.symbol, defect.title, style.color);
            // A defect chip has no click handler, so it stays out of the keyboard focus order.
            chip->setFocusPolicy(Qt::NoFocus);
            // Replaces the constructor's tooltip, which held the title alone, with severity, class
            // and title.
            chip->setToolTip(plainToolTip(style.label + QStringLiteral(" · ")
                                          + m_services.defects->classLabel(defect.defectClass)
                                          + QStringLiteral(": ") + defect.title));
            chip->setAccessibleName(style.label + QStringLiteral(" defect: ") + defect.title);
            m_defects->layout()->addWidget(chip);
            m_defectChips.append(chip);
        }
    }
    m_defects->setVisible(!card.defects().isEmpty());
}

// Needs a card from setCard. The order matters within: each part gets its data before its
// visibility is decided, and the previous facts are kept until the glow has been compared with
// them.
void RoomBoardCardRow::refresh(const QDateTime &now)
{
    const RoomBoardViewModel::CardFacts facts = m_model.cardFacts(m_card, m_lane, now);
    // Taken before anything is shown or hidden, for the comparison at the end that decides whether
    // the card's height must be asked for again.
    const QList<bool> partsBefore = shownParts();
    setAgent(facts.agent);
    if (facts.agent) {
        m_name->setText(facts.agent->displayName);
        m_name->setColor(facts.justCompleted ? Tokens::success : Tokens::inkTertiary);
        // The empty text clears the tooltip once the card is no longer merely handed over.
        m_name->setToolTip(plainToolTip(facts.handed ? QStringLiteral("Handed to ")
                                                + facts.agent->displayName
                                                + QStringLiteral(" — not claimed yet")
                                                     : QString()));
    } else {
        // Set only without an agent; with one, the label is hidden and its old text can't be seen.
        m_status->setText(facts.pickupName
                              ? *facts.pickupName + QStringLiteral(" is picking someone")
                              : QStringLiteral("Unassigned"));
    }
    m_name->setVisible(facts.agent.has_value());
    m_status->setVisible(!facts.agent);
    // The summary follows soleAgentID rather than the agent named above, so a card may show a name
    // and still have no summary line.
    m_interest->setAgentID(facts.soleAgentID);

    m_pickup->setObjectName(QStringLiteral("board.pickupBar.")
                            + accessibilitySlug(m_card.taskObjectId()));
    m_pickup->setVisible(facts.pickupName.has_value());
    // The bar is refreshed before hasContent is read for its visibility. Outside the in-progress
    // lane it is neither refreshed nor shown.
    if (facts.inProgressLane && facts.agent) {
        m_workBar->setAgentID(facts.agent->agentId);
        m_workBar->refresh(now);
    }
    m_workBar->setVisible(facts.inProgressLane && facts.agent && m_workBar->hasContent());
    m_summary->setAgentID(facts.soleAgentID);
    // Agent first, then refresh, then hasContent: another order would decide visibility from the
    // previous agent's line.
    m_summary->refresh(now);
    m_summary->setVisible(facts.soleAgentID && m_summary->hasContent());

    m_blocked->setVisible(m_card.taskStatus() == TallowinKit::TaskStatus::Blocked);
    m_reason->setText(facts.blockerReason.value_or(QString()));
    m_reasonRow->setToolTip(plainToolTip(facts.blockerReason.value_or(QString())));
    m_reasonRow->setVisible(facts.blockerReason.has_value());
    m_since->setText(facts.blockedSince.value_or(QString()));
    m_since->setVisible(facts.blockedSince.has_value());
    m_notPickedUpText->setText(facts.notPickedUp.value_or(QString()));
    m_notPickedUp->setVisible(facts.notPickedUp.has_value());
    // The card is the same as in setCard, but what the owner offers may have changed, and the
    // chips' enabled state follows that.
    setChips(m_card);

    setAccessibleName(facts.accessibleLabel);
    setAccessibleDescription(m_model.owner().offers(RoomBoardOwner::Action::Select)
                                 ? QStringLiteral("Shows this task's thread in chat")
                                 : QString());
    setCursor(m_model.owner().offers(RoomBoardOwner::Action::Select) ? Qt::PointingHandCursor
                                                                     : Qt::ArrowCursor);
    // Hover is compared by task id in the model, so the button shows only on the card the model
    // holds as hovered.
    m_delete->setVisible(m_model.owner().offers(RoomBoardOwner::Action::Delete)
                         && m_model.hoveredTaskID() == m_card.taskObjectId());
    placeDeleteButton();

    const bool wasGlowing = m_facts && m_facts->glowing;
    // Animates only when the glow switches, or on the first refresh; otherwise each refresh during
    // a glow would start the animation anew. Under reduce motion the duration is zero and the
    // border jumps to its end state.
    if (facts.glowing != wasGlowing || !m_facts) {
        const bool still = ::reduceMotion(this);
        if (facts.glowing)
            m_glow->animateTo(1,
                              still ? std::chrono::milliseconds(0)
                                    : Tokens::springSettleDuration(Tokens::motionBoardSpring),
                              Tokens::motionBoardSpringCurve());
        else
            m_glow->animateTo(
                0, still ? std::chrono::milliseconds(0) : Tokens::motionBoardFade.duration,
                QEasingCurve(Tokens::motionBoardFade.curve));
    }
    m_facts = facts;
    // The lane's list asks cards for their heights only when told they changed.
    if (shownParts() != partsBefore)
        updateGeometry();
    // Selection and completion change only the border, which needs a repaint even when no part
    // came or went.
    update();
}

QList<bool> RoomBoardCardRow::shownParts() const
{
    QList<bool> parts;
    // The reason row and the since line sit inside the blocked section but are listed too, because
    // each alters that section's height by itself.
    const QList<const QWidget *> optional {m_pickup,    m_workBar, m_summary, m_blocked,
                                           m_reasonRow, m_since,   m_pause,   m_notPickedUp,
                                           m_incoming,  m_files,   m_defects};
    // isHidden reports the part's own flag. isVisible would also be false while any ancestor is
    // hidden, so a card off screen would seem to have no parts.
    for (const QWidget *part : optional)
        parts.append(!part->isHidden());
    return parts;
}

void RoomBoardCardRow::sweepIn()
{
    // The entrance then stays at its resting value of 1, and the card simply appears in place.
    if (::reduceMotion(this))
        return;
    m_entrance->animate(0, 1, Tokens::motionBoardEntrance, Tokens::motionBoardEntranceCurve());
}

qreal RoomBoardCardRow::entranceOffset() const
{
    // The row doesn't move itself: it reports the offset, and entranceMoved tells listeners when
    // to read it again.
    return Tokens::cardSweepOffset(m_entrance->value());
}

qreal RoomBoardCardRow::glowLevel() const
{
    return m_glow->value();
}

void RoomBoardCardRow::placeDeleteButton()
{
    // On a card 240 px wide the 19 px button goes to x = 217, leaving 4 px at the right and at the
    // top.
    m_delete->move(width() - m_delete->width() - 4, 4);
    // The stack's widgets joined the card after the button was created and would otherwise lie
    // over it.
    m_delete->raise();
}

void RoomBoardCardRow::resizeEvent(QResizeEvent *)
{
    // The button belongs to no layout, so each new width has to place it again.
    placeDeleteButton();
}

void RoomBoardCardRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool selected = m_facts && m_facts->selected;
    const bool completed = m_facts && m_facts->justCompleted;
    const qreal glow = m_glow->value();
    QColor border = Tokens::hairline.resolve(this);
    qreal stroke = 1;
    // Selection wins over completion, and both win over the glow, so a selected card keeps a
    // steady accent border while the glow value runs underneath.
    if (selected) {
        border = Tokens::accent.resolve(this);
        stroke = 1.5;
    } else if (completed) {
        border = Tokens::success.resolve(this);
        stroke = 1.5;
    } else if (glow > 0) {
        const QColor accent = withAlpha(Tokens::accent.resolve(this), 0.8);
        // Colour channels must lie between 0 and 1, so a curve that overshoots is held to that
        // range.
        const qreal level = std::clamp(glow, 0.0, 1.0);
        // Blends each channel from hairline to accent, alpha included. At level 0.5 the colour is
        // halfway and the stroke is 1.25.
        border = QColor::fromRgbF(border.redF() + (accent.redF() - border.redF()) * level,
                                  border.greenF() + (accent.greenF() - border.greenF()) * level,
                                  border.blueF() + (accent.blueF() - border.blueF()) * level,
                                  border.alphaF() + (accent.alphaF() - border.alphaF()) * level);
        stroke = 1 + 0.5 * level;
    }
    painter.setPen(QPen(border, stroke));
    painter.setBrush(Tokens::card.resolve(this));
    // Half the stroke on each side keeps the whole outline inside the widget as the stroke grows
    // from 1 to 1.5.
    const qreal inset = stroke / 2;
    painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 8, 8);
}

void RoomBoardCardRow::enterEvent(QEnterEvent *)
{
    m_model.setCardHovered(true, m_card.taskObjectId());
}

void RoomBoardCardRow::leaveEvent(QEvent *)
{
    m_model.setCardHovered(false, m_card.taskObjectId());
}

void RoomBoardCardRow::mousePressEvent(QMouseEvent *event)
{
    // The remembered point marks a press that may yet become a click or a drag; other buttons
    // leave it alone.
    if (event->button() == Qt::LeftButton)
        m_pressedAt = event->position().toPoint();
    QWidget::mousePressEvent(event);
}

void RoomBoardCardRow::mouseMoveEvent(QMouseEvent *event)
{
    // Manhattan length adds both directions, so 6 px across and 4 px down count as 10 against the
    // platform's drag distance.
    if (m_pressedAt && (event->buttons() & Qt::LeftButton)
        && (event->position().toPoint() - *m_pressedAt).manhattanLength()
            >= QApplication::startDragDistance()) {
        // Cleared before the drag starts, so later moves don't start a second one and the release
        // that ends it doesn't select the card.
        m_pressedAt.reset();
        startDrag();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void RoomBoardCardRow::mouseReleaseEvent(QMouseEvent *event)
{
    // A click needs a left press that began here and a release inside the card, so sliding off
    // before letting go cancels it.
    const bool clicked = m_pressedAt && event->button() == Qt::LeftButton
        && rect().contains(event->position().toPoint());
    m_pressedAt.reset();
    if (clicked)
        m_model.selectCard(m_card);
    QWidget::mouseReleaseEvent(event);
}

void RoomBoardCardRow::startDrag()
{
    auto *data = new QMimeData;
    // The payload is built from the card together with the lane it leaves.
    data->setText(m_model.dragPayload(m_card, m_lane));
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    // The drag picture is the card itself at half width, 120 px for a card of 240. The minimum of
    // 1 avoids an empty picture for a very narrow card.
    drag->setPixmap(grab().scaledToWidth(qMax(width() / 2, 1), Qt::SmoothTransformation));
    RowLifetime::runDrag(*drag, Qt::MoveAction);
}

QMenu *RoomBoardCardRow::makeContextMenu()
{
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("board.cardMenu"));
    // The menu deletes itself on closing, so a caller must not keep the pointer beyond that.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const RoomBoardViewModel::CardMenu items = m_model.cardMenu(m_card, m_lane);
    const QColor ink = menu->palette().color(QPalette::Text);
    if (!items.moveTo.isEmpty()) {
        // Each section adds its own separator without checking for earlier items, since QMenu by
        // default hides separators at its edges and merges neighbouring ones.
        menu->addSeparator();
        QMenu *moveTo = menu->addMenu(QStringLiteral("Move to"));
        moveTo->setObjectName(QStringLiteral("board.cardMenu.moveTo"));
        for (const auto &[key, title] : items.moveTo) {
            QAction *lane = moveTo->addAction(literalButtonText(title));
            // The key is copied because the loop variable ends before the menu is used. Task id
            // and source lane are read from the row when the entry is chosen.
            connect(lane, &QAction::triggered, this,
                    [this, key = key] { m_model.attemptMove(m_card.taskObjectId(), m_lane, key); });
        }
    }
    addIncomingCardMenuItem(*menu, m_card);
    if (items.fileDefect) {
        menu->addSeparator();
        QAction *defect = menu->addAction(QStringLiteral("File Defect…"));
        defect->setIcon(QIcon(kitIconPixmap(QStringLiteral("ladybug"), 16, ink)));
        // Asks the owner once more, since the offer can change while the menu is open.
        connect(defect, &QAction::triggered, this, [this] {
            if (m_model.owner().offers(RoomBoardOwner::Action::FileDefect))
                m_model.owner().fileDefect(m_card);
        });
    }
    if (items.deleteTask) {
        menu->addSeparator();
        QAction *remove = menu->addAction(QStringLiteral("Delete Task…"));
        remove->setIcon(kitIcon(QStringLiteral("trash"), 16, Tokens::danger));
        connect(remove, &QAction::triggered, this, [this] { m_model.requestDelete(m_card); });
    }
    // makeItem may return null; then neither an entry nor a separator is added.
    if (QAction *report = m_services.reports->makeItem(
            BugReportSubject::task(m_card.taskObjectId(), m_card.agentID(), m_card.title()),
            BugClaimKind::BoardMove, menu)) {
        menu->addSeparator();
        menu->addAction(report);
    }
    return menu;
}

void RoomBoardCardRow::contextMenuEvent(QContextMenuEvent *event)
{
    // A new menu is built for each request, so its entries follow the lane the card is in now.
    RowLifetime::popupMenu(makeContextMenu(), event->globalPos(), this);
}

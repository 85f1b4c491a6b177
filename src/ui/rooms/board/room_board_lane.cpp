/*
 * Shows one lane of the board and passes what the user does in it to the model. The constructor
 * builds the header, the scrolling list with its add-card row, and the pager once. After that
 * refresh() takes the lane's page from the model and brings the widgets into line with it, while
 * tick() only brings the rows on show up to a new time. Clicks, typing, hovers and drops call the
 * model and leave the lane's content alone, so a change shows here with the next refresh(). Rows
 * are kept by the card's object id from one refresh to the next, which lets a row's animation,
 * menu or drag outlive a change around it.
 */
#include "ui/rooms/board/room_board_lane.h"

#include "ui/kit/accessibility_ids.h"
#include "ui/kit/icons.h"
#include "ui/kit/keep_clear.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/row_lifetime.h"
#include "ui/kit/skeletons.h"
#include "ui/kit/status_views.h"
#include "ui/kit/tokens.h"
#include "ui/rooms/board/board_motion.h"
#include "ui/rooms/board/board_wheel.h"
#include "ui/rooms/board/room_board_card_row.h"
#include "ui/rooms/board/room_board_services.h"
#include "ui/rooms/board/room_rule_refusal_panel.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

namespace {

// A key the lane table does not know gives a null lane and takes the neutral tint, so it ends at
// the tertiary ink like a lane that is neutral by choice.
const DynamicColor &laneTint(const QString &key)
{
    using Tint = TallowinKit::BoardLane::Tint;
    const TallowinKit::BoardLane::Lane *lane = TallowinKit::BoardLane::find(key);
    switch (lane ? lane->tint : Tint::Neutral) {
    case Tint::Info:
        return Tokens::info;
    case Tint::Warning:
        return Tokens::warning;
    case Tint::Success:
        return Tokens::success;
    case Tint::Danger:
        return Tokens::danger;
    case Tint::Neutral:
        break;
    }
    return Tokens::inkTertiary;
}

class Hairline final : public QWidget
{
public:
    Hairline() { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The unnamed painter lives until the end of this statement, which also ends the painting.
        QPainter(this).fillRect(rect(), Tokens::hairline.resolve(this));
    }
};

// The caption of an empty lane in a dashed frame.
class EmptyLane final : public QWidget
{
public:
    // The caption is looked up once for the key. Refreshing the lane changes only the accessible
    // name, not the text drawn.
    explicit EmptyLane(const QString &key)
        : m_text(TallowinKit::BoardLane::emptyCopy(key))
    {
        setMinimumHeight(56);
        setFont(kitFont(Tokens::typeBadge));
        setAccessibleName(m_text);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen dashed(Tokens::hairline.resolve(this), 1);
        // Dash lengths count in pen widths; with the 1 px pen this gives 4 px dashes and 4 px
        // gaps.
        dashed.setDashPattern({4, 4});
        painter.setPen(dashed);
        painter.setBrush(Qt::NoBrush);
        // A stroke is centred on its path, so half of the 1 px pen would fall outside the widget
        // without the 0.5 px inset.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        painter.setPen(Tokens::inkTertiary.resolve(this));
        painter.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
};

// The cards' column: glows behind the cards that just arrived.
class LaneListContent final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    // A parent paints before its children, so what is drawn here lies under the cards. The rows
    // must be direct children of this widget to be found.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor glow = Tokens::accentRingStrong();
        for (const QObject *child : children()) {
            const auto *row = qobject_cast<const RoomBoardCardRow *>(child);
            if (!row || !row->isVisible() || row->glowLevel() <= 0)
                continue;
            const qreal level = std::clamp(row->glowLevel(), 0.0, 1.0);
            painter.setBrush(Qt::NoBrush);
            for (int ring = 1; ring <= 11; ++ring) {
                // Eleven outlines, 1 px apart and 2 px wide, overlap into one soft edge. Squaring
                // the fade makes it fall quickly: ring 1 keeps (11/12)² or about 84 % of the
                // strength, ring 6 a quarter, ring 11 under 1 %.
                const qreal fade = 1.0 - ring / 12.0;
                painter.setPen(QPen(withAlpha(glow, glow.alphaF() * level * fade * fade), 2));
                // The radius grows with the distance, which keeps the rings' corners concentric
                // with a card's 8 px corners.
                painter.drawRoundedRect(QRectF(row->geometry()).adjusted(-ring, -ring, ring, ring),
                                        8 + ring, 8 + ring);
            }
        }
    }
};

// The cards' column's layout: a card sliding in sits its entrance offset from its place.
class LaneListLayout final : public QVBoxLayout
{
public:
    using QVBoxLayout::QVBoxLayout;

    // Runs on a normal layout pass and again for each step of an entrance. The x is counted from
    // the column's left edge, not from where the row is now, so repeated calls do not add up; an
    // offset of 0 puts the row in its place.
    void setGeometry(const QRect &rect) override
    {
        QVBoxLayout::setGeometry(rect);
        const int left = contentsRect().left();
        for (int i = 0; i < count(); ++i) {
            // The empty caption and the add-card row fail the cast, and the stretch has no widget
            // at all, so these keep the place the base layout gave them.
            auto *row = qobject_cast<RoomBoardCardRow *>(itemAt(i)->widget());
            if (row && !row->isHidden())
                row->move(left + qRound(row->entranceOffset()), row->y());
        }
    }
};

// A borderless button showing one symbol.
class SymbolButton final : public QAbstractButton
{
public:
    SymbolButton(const QString &symbol, const QString &tip)
        : m_symbol(symbol)
    {
        setToolTip(tip);
        // The button has no text of its own, so the tip also serves as its name for accessibility.
        setAccessibleName(tip);
        setFixedSize(18, 18);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor color = Tokens::inkSecondary.resolve(this);
        paintKitIcon(painter, QRectF(2, 2, 14, 14), m_symbol,
                     isEnabled() ? color : withAlpha(color, 0.35));
    }

private:
    QString m_symbol;
};

// "+ Add a card": the whole row is the button.
class AddCardButton final : public QAbstractButton
{
public:
    AddCardButton()
    {
        setObjectName(QStringLiteral("board.addCard"));
        setText(QStringLiteral("Add a card"));
        setAccessibleName(text());
        setFont(kitFont(Tokens::typeBadge));
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // Leaves 6 px above and below the line of text. The width is only a hint, as the size policy
    // lets the row expand.
    QSize sizeHint() const override { return {120, fontMetrics().height() + 12}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor color = Tokens::inkTertiary.resolve(this);
        paintKitIcon(painter, QRectF(8, (height() - 9) / 2.0, 9, 9), QStringLiteral("plus"), color);
        painter.setPen(color);
        // The text starts at 21: 8 px margin, 9 px symbol and a 4 px gap. The 29 taken off the
        // width is that 21 plus 8 px on the right.
        painter.drawText(QRectF(21, 0, width() - 29, height()), Qt::AlignVCenter | Qt::AlignLeft,
                         text());
    }
};

// The add-card field, outlined in the accent or, after a refusal, in amber.
class AddCardField final : public QLineEdit
{
public:
    AddCardField()
    {
        setObjectName(QStringLiteral("board.addCard"));
        setPlaceholderText(QStringLiteral("Task title"));
        setAccessibleName(QStringLiteral("Task title"));
        setFont(kitFont(Tokens::typeCallout));
        // The outline is painted in paintEvent, so the line edit's own frame is off and the text
        // margins keep the text clear of the outline.
        setFrame(false);
        setTextMargins(8, 6, 8, 6);
    }
    void setRefused(bool refused)
    {
        m_refused = refused;
        update();
    }
    // Starts as a function that does nothing, so Escape can call it before a handler is set; an
    // empty std::function would throw.
    std::function<void()> onCancel = [] {};

protected:
    void paintEvent(QPaintEvent *event) override
    {
        {
            // This painter has to be gone before QLineEdit::paintEvent opens its own, because a
            // widget takes one active painter at a time. The inner block ends it in time.
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen((m_refused ? Tokens::warning : Tokens::accent).resolve(this), 1.5));
            painter.setBrush(Tokens::card.resolve(this));
            painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 8, 8);
        }
        QLineEdit::paintEvent(event);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // Escape stops here: it reaches neither the line edit nor, since a key event counts as
        // accepted unless ignored, the widgets around it.
        if (event->key() == Qt::Key_Escape) {
            onCancel();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }

private:
    bool m_refused = false;
};

} // namespace

// Both motions rest at 1.0: the scale at natural size, the roll at "finished", which paintEvent
// draws as a plain number.
RoomBoardLaneCount::RoomBoardLaneCount(ShimmerClock &frames, QWidget *parent)
    : QWidget(parent)
    , m_scale(new BoardTransition(frames, 1.0, this))
    , m_roll(new BoardTransition(frames, 1.0, this))
{
    setFont(kitFont(TypeToken {11, QFont::Medium, true}));
    for (BoardTransition *motion : {m_scale, m_roll})
        connect(motion, &BoardTransition::valueChanged, this, qOverload<>(&QWidget::update));
}

void RoomBoardLaneCount::setCount(int count, bool bumped)
{
    // Refreshes repeat the same values often; returning here keeps them from restarting a roll
    // that is under way.
    if (count == m_count && bumped == m_bumped)
        return;
    // A new number rolls in from below over the old one, the first one stands at once.
    if (count != m_count && m_count >= 0 && !::reduceMotion(this)) {
        // A change during a roll starts again from the number that was rolling in. For 3 to 4 and
        // then quickly to 5, the second roll goes from 4 to 5.
        m_rolledFrom = m_count;
        m_roll->animate(0.0, 1.0, Tokens::motionStandard.duration,
                        QEasingCurve(Tokens::motionStandard.curve));
    } else if (count != m_count) {
        // Also ends a roll still running, for instance when reduce motion was turned on meanwhile,
        // so the new number is not drawn halfway.
        m_roll->jumpTo(1.0);
    }
    m_count = count;
    // The name takes the final number at once; only the drawing rolls.
    setAccessibleName(QString::number(count) + QStringLiteral(" tasks"));
    if (bumped != m_bumped) {
        m_bumped = bumped;
        const qreal target = bumped ? 1.35 : 1.0;
        if (::reduceMotion(this))
            m_scale->jumpTo(target);
        else
            m_scale->animateTo(target, Tokens::springSettleDuration(Tokens::motionBoardSpring),
                               Tokens::motionBoardSpringCurve());
    }
    // The hint follows the number's width, so going from 9 to 10 needs the header laid out again.
    updateGeometry();
    update();
}

qreal RoomBoardLaneCount::scale() const
{
    return m_scale->value();
}

qreal RoomBoardLaneCount::rolled() const
{
    return m_roll->value();
}

QSize RoomBoardLaneCount::sizeHint() const
{
    const QFontMetrics metrics(font());
    // 12 and 2 are the capsule's own padding; the further 8 leaves 4 px on each side for growing
    // when bumped. A capsule 20 px wide is 27 px at 1.35, or 3.5 px more on each side. A count not
    // yet set is negative and measured as 0.
    return {metrics.horizontalAdvance(QString::number(qMax(m_count, 0))) + 12 + 8,
            metrics.height() + 2 + 8};
}

void RoomBoardLaneCount::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QString text = QString::number(qMax(m_count, 0));
    const QFontMetrics metrics(font());
    const QSizeF capsule(metrics.horizontalAdvance(text) + 12, metrics.height() + 2);
    // With the origin in the middle, the scale grows the capsule evenly in all directions; that is
    // why the area below is centred on zero.
    painter.translate(width() / 2.0, height() / 2.0);
    painter.scale(m_scale->value(), m_scale->value());
    const QRectF area(-capsule.width() / 2, -capsule.height() / 2, capsule.width(),
                      capsule.height());
    painter.setPen(Qt::NoPen);
    painter.setBrush(Tokens::canvas.resolve(this));
    painter.drawRoundedRect(area, area.height() / 2, area.height() / 2);
    painter.setPen((m_bumped ? Tokens::accent : Tokens::inkTertiary).resolve(this));
    const qreal rolled = m_roll->value();
    // The number starts where the whole of it, centred, would; each digit keeps the place it
    // has in the whole number.
    const qreal left = area.center().x() - metrics.horizontalAdvance(text) / 2.0;
    const auto drawAt = [&](qreal x, qreal dy, const QString &digits) {
        painter.drawText(
            QRectF(x, area.top() + dy, metrics.horizontalAdvance(digits) + 2, area.height()),
            Qt::AlignLeft | Qt::AlignVCenter, digits);
    };
    // The resting number is drawn as one string; only a roll needs the separate places.
    if (rolled >= 1.0) {
        drawAt(left, 0, text);
        return;
    }
    // Digits start or end a full capsule height away, so the clip hides them outside the capsule.
    painter.setClipRect(area);
    const qreal rise = area.height();
    const QString before = QString::number(qMax(m_rolledFrom, 0));
    const QList<LaneCountDigit> places = laneCountDigits(qMax(m_rolledFrom, 0), qMax(m_count, 0));
    // From 10 to 9 there are two places and one new digit, so this is 1. From 9 to 10 it is 0, as
    // the new number fills both places.
    const qsizetype oldOnly = places.size() - text.size(); // leading places the new number lacks
    for (qsizetype i = 0; i < places.size(); ++i) {
        const LaneCountDigit &place = places[i];
        // Places of the new number are measured from its left edge, those only the old one had go
        // out to the left of it. From 100 to 9, the "1" starts the width of "10" left of the 9 and
        // the first "0" the width of "0" left of it.
        const qreal x = i >= oldOnly ? left + metrics.horizontalAdvance(text.left(i - oldOnly))
                                     : left - metrics.horizontalAdvance(before.mid(i, oldOnly - i));
        if (!place.rolls()) {
            // An earlier digit may have left its own opacity on the painter, so it is set back
            // here.
            painter.setOpacity(1.0);
            drawAt(x, 0, QString(place.to));
            continue;
        }
        // A null character marks a place the number does not have, so nothing is drawn for it. At
        // a roll of 0.25 the old digit has risen a quarter of the height at 75 % opacity, and the
        // new one is three quarters below its place at 25 %.
        if (!place.from.isNull()) {
            painter.setOpacity(1.0 - rolled);
            drawAt(x, -rolled * rise, QString(place.from));
        }
        if (!place.to.isNull()) {
            painter.setOpacity(rolled);
            drawAt(x, (1.0 - rolled) * rise, QString(place.to));
        }
    }
}

// Pairs the digits of both numbers from the units up and returns them with the highest place
// first. For 9 and 10 this gives (none, 1) and (9, 0). Both numbers must be 0 or more, as a minus
// sign would count as a digit; paintEvent sees to that.
QList<LaneCountDigit> laneCountDigits(int from, int to)
{
    const QString before = QString::number(from);
    const QString after = QString::number(to);
    const qsizetype places = qMax(before.size(), after.size());
    QList<LaneCountDigit> out;
    out.reserve(places);
    for (qsizetype place = places - 1; place >= 0; --place) {
        // `place` counts from the units.
        const qsizetype b = before.size() - 1 - place;
        const qsizetype a = after.size() - 1 - place;
        out.append({b >= 0 ? before[b] : QChar(), a >= 0 ? after[a] : QChar()});
    }
    return out;
}

RoomBoardLaneView::RoomBoardLaneView(RoomBoardViewModel &model, RoomBoardServices &services,
                                     QString key, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_services(services)
    , m_key(std::move(key))
{
    setObjectName(QStringLiteral("board.lane.") + accessibilitySlug(m_key));
    setFixedWidth(laneWidth);
    KeepClear::keepHeight(this, keptHeight);
    setAcceptDrops(true);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(buildHeader());
    stack->addWidget(new Hairline);
    // The list alone has a stretch, so it takes the height that the header and the pager leave.
    stack->addWidget(buildList(), 1);
    stack->addWidget(buildPager());
}

QWidget *RoomBoardLaneView::buildHeader()
{
    m_header = new QWidget;
    m_header->setObjectName(QStringLiteral("board.laneHeader.") + accessibilitySlug(m_key));
    // Makes Qt send the hover events that eventFilter() turns into the model's hovered lane.
    m_header->setAttribute(Qt::WA_Hover);
    m_header->installEventFilter(this);
    m_header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_header, &QWidget::customContextMenuRequested, this,
            &RoomBoardLaneView::showHeaderMenu);
    auto *row = new QHBoxLayout(m_header);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    row->addWidget(new TWDot(8, laneTint(m_key)));
    m_title = new TWText(QString(), Tokens::typeCallout, Tokens::inkSecondary);
    m_title->setWeight(QFont::DemiBold);
    row->addWidget(m_title);
    m_count = new RoomBoardLaneCount(m_services.frames);
    row->addWidget(m_count);
    row->addStretch(1);
    // A fixed slot at the end of the row, so that refreshHeader() can replace the rules control
    // without touching the header's layout.
    m_rulesSlot = new QWidget;
    m_rulesSlot->setObjectName(QStringLiteral("board.laneRules.") + accessibilitySlug(m_key));
    auto *slot = new QHBoxLayout(m_rulesSlot);
    slot->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_rulesSlot);
    return m_header;
}

QWidget *RoomBoardLaneView::buildList()
{
    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, so cards fit the lane and only scroll vertically.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    // Wheel events arrive at the viewport, not at the scroll area, so the filter has to sit there.
    m_scroll->viewport()->installEventFilter(this);
    m_listContent = new LaneListContent;
    m_listContent->setAutoFillBackground(false);
    m_list = new LaneListLayout(m_listContent);
    m_list->setContentsMargins(8, 8, 8, 8);
    m_list->setSpacing(8);
    m_empty = new EmptyLane(m_key);
    m_empty->setObjectName(QStringLiteral("board.emptyLane.") + accessibilitySlug(m_key));
    // The caption has to stay the first item even while hidden: refreshRows() inserts the cards
    // from index 1, between it and the add-card row.
    m_list->addWidget(m_empty);
    m_list->addWidget(buildAddCard());
    m_list->addStretch(1);
    m_scroll->setWidget(m_listContent);
    m_listContent->setAutoFillBackground(false); // setWidget turns it on
    return m_scroll;
}

QWidget *RoomBoardLaneView::buildPager()
{
    m_pager = new QWidget;
    m_pager->setObjectName(QStringLiteral("board.pager.") + accessibilitySlug(m_key));
    auto *stack = new QVBoxLayout(m_pager);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(new Hairline);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(8);
    m_newer = new SymbolButton(QStringLiteral("chevron.left"), QStringLiteral("Newer cards"));
    m_older = new SymbolButton(QStringLiteral("chevron.right"), QStringLiteral("Older cards"));
    m_pageText = new TWText(QString(), TypeToken {11, QFont::Medium, true}, Tokens::inkTertiary);
    row->addStretch(1);
    row->addWidget(m_newer);
    row->addWidget(m_pageText);
    row->addWidget(m_older);
    row->addStretch(1);
    stack->addLayout(row);
    // Both handlers read m_page when clicked, so they step from the page shown by the last
    // refresh.
    connect(m_newer, &QAbstractButton::clicked, this,
            [this] { m_model.showNewerPage(m_key, m_page.page); });
    connect(m_older, &QAbstractButton::clicked, this,
            [this] { m_model.showOlderPage(m_key, m_page.page, m_page.pageCount); });
    m_pager->hide();
    return m_pager;
}

QWidget *RoomBoardLaneView::buildAddCard()
{
    m_addCard = new QWidget;
    auto *stack = new QVBoxLayout(m_addCard);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    m_addButton = new AddCardButton;
    stack->addWidget(m_addButton);
    m_composer = new QWidget;
    auto *composer = new QVBoxLayout(m_composer);
    composer->setContentsMargins(0, 0, 0, 0);
    composer->setSpacing(8);
    auto *field = new AddCardField;
    // Held as a plain QLineEdit, but refreshAddCard() casts it back without a check, so it must
    // remain an AddCardField.
    m_addField = field;
    composer->addWidget(field);
    m_addRefusal = new RoomRuleRefusalPanel(m_services.help);
    m_addRefusal->setObjectName(QStringLiteral("board.addRefusal"));
    composer->addWidget(m_addRefusal);
    stack->addWidget(m_composer);
    field->onCancel = [this] { m_model.cancelNewCard(); };
    connect(m_addButton, &QAbstractButton::clicked, this, [this] {
        m_model.startComposing();
        m_addField->setFocus();
        revealAddField();
    });
    // The field keeps in view while it has the focus: cards landing above it push it down, and
    // the lane itself moves when the row of lanes changes.
    m_addCard->installEventFilter(this);
    // The view filters its own events too. This waits until m_addField exists, because the filter
    // reads it for moves and resizes of the view and of the add-card row.
    installEventFilter(this);
    // textEdited comes only from the user's typing, so the setText() in refreshAddCard() does not
    // come back to the model as an edit.
    connect(m_addField, &QLineEdit::textEdited, &m_model, &RoomBoardViewModel::setNewTitle);
    connect(m_addField, &QLineEdit::returnPressed, &m_model, &RoomBoardViewModel::submitNewCard);
    m_addCard->hide();
    return m_addCard;
}

void RoomBoardLaneView::refresh(const RoomBoardColumn &column, const QDateTime &now)
{
    // Comes first: the rows, the pager and the test for the add-card row below all work from this
    // page.
    m_page = m_model.lanePage(column);
    refreshHeader(column);
    m_empty->setVisible(column.tasks.isEmpty());
    m_empty->setAccessibleName(column.title + QStringLiteral(": empty"));
    refreshRows(m_page.cards, now);
    m_pager->setVisible(m_page.pageCount >= 2);
    // Pages count from 0 in the model and from 1 on screen, so page 0 of 3 reads "1 of 3".
    // std::clamp needs its upper bound not below 0, so the model must report at least one page
    // even for an empty lane.
    const int shown = std::clamp(m_page.page, 0, m_page.pageCount - 1);
    m_pageText->setText(QStringLiteral("%1 of %2").arg(shown + 1).arg(m_page.pageCount));
    // A focused pager button that turns off hands its focus to the other one: left to Qt, the
    // focus would go on to the next lane, and the board would scroll there.
    const bool newer = m_page.page > 0;
    const bool older = m_page.page < m_page.pageCount - 1;
    // Turning off waits until the focus has moved. Arriving at the last page with "Older" focused,
    // both buttons stay on here, the focus goes to "Newer", and only then "Older" is turned off.
    m_newer->setEnabled(newer || m_newer->isEnabled());
    m_older->setEnabled(older || m_older->isEnabled());
    if (!newer && m_newer->hasFocus() && older)
        m_older->setFocus();
    if (!older && m_older->hasFocus() && newer)
        m_newer->setFocus();
    m_newer->setEnabled(newer);
    m_older->setEnabled(older);
    // Only the ready lane offers it, only if the board's owner allows adding, and only on the last
    // page: with 3 pages it shows on page index 2, with a single page at once.
    refreshAddCard(m_key == TallowinKit::BoardLane::readyKey
                   && m_model.owner().offers(RoomBoardOwner::Action::Add)
                   && m_page.page >= m_page.pageCount - 1);
    update();
}

void RoomBoardLaneView::refreshHeader(const RoomBoardColumn &column)
{
    m_title->setText(column.title);
    // Counts the whole column, not just the cards of the page on show.
    m_count->setCount(int(column.tasks.size()), m_model.bumpedLanes().contains(m_key));
    // The lane's rules control follows the board itself; it is made once the board has rules.
    const bool bound = m_model.rulesBinding() != nullptr;
    // The control is replaced only when the board gains or loses its rules, so an ordinary refresh
    // leaves one in use alone.
    if (bound == m_rulesBound)
        return;
    m_rulesBound = bound;
    RowLifetime::retire(m_rulesControl);
    m_rulesControl = nullptr;
    if (bound) {
        // May give no control, in which case the slot stays empty until the binding changes again.
        m_rulesControl = m_services.laneRules->makeControl(RoomBoardRules::Scope::forLane(m_key),
                                                           m_model, m_rulesSlot);
        if (m_rulesControl)
            m_rulesSlot->layout()->addWidget(m_rulesControl);
    }
}

// Brings the rows into line with the page in four steps: retire rows whose card left, make or
// update the others, put them in order, then show and sweep in the new ones. The ids must be
// unique within the page, as each one stands for a single row.
void RoomBoardLaneView::refreshRows(const QList<RoomBoardTask> &cards, const QDateTime &now)
{
    QSet<QString> wanted;
    for (const RoomBoardTask &card : cards)
        wanted.insert(card.taskObjectId());
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (wanted.contains(it.key())) {
            ++it;
            continue;
        }
        // A row in use (its drag, its menu) stays until the use ends.
        m_order.removeAll(*it);
        // Already out of m_order and next out of m_rows, the row is no longer reached by tick() or
        // the reordering below, however long it still lives.
        RowLifetime::retire(*it);
        it = m_rows.erase(it);
    }
    QList<RoomBoardCardRow *> order;
    QList<RoomBoardCardRow *> inserted;
    for (const RoomBoardTask &card : cards) {
        // For a new id this adds a null entry, and assigning through the reference stores the new
        // row in the map.
        RoomBoardCardRow *&row = m_rows[card.taskObjectId()];
        if (!row) {
            // The parent matters: LaneListContent looks for glowing rows among its own children.
            row = new RoomBoardCardRow(m_model, m_services, m_listContent);
            connect(row, &RoomBoardCardRow::glowChanged, m_listContent,
                    qOverload<>(&QWidget::update));
            connect(row, &RoomBoardCardRow::entranceMoved, this, [this] {
                // The same rectangle again: this makes LaneListLayout apply the entrance offsets
                // anew, without the lane being resized.
                m_list->setGeometry(m_listContent->rect());
                m_listContent->update();
            });
            inserted.append(row);
        }
        row->setCard(card, m_key);
        row->refresh(now);
        order.append(row);
    }
    // Not QList's operator!=: between two empty lists it hands memcmp a null start.
    if (!std::ranges::equal(order, m_order)) {
        // removeWidget() only takes a row out of the layout; it neither hides nor deletes it, so
        // the rows can go back in the new order.
        for (RoomBoardCardRow *row : std::as_const(m_order))
            m_list->removeWidget(row);
        // Index 0 is the empty caption. Two cards thus become items 1 and 2 and push the add-card
        // row to 3.
        for (qsizetype i = 0; i < order.size(); ++i)
            m_list->insertWidget(int(i) + 1, order.at(i));
        m_order = order;
    }
    // Shown only after they have a place in the layout, since a child added to a visible parent
    // stays hidden until asked.
    for (RoomBoardCardRow *row : std::as_const(inserted))
        row->show();
    if (inserted.isEmpty())
        return;
    // Only rows made in this pass can sweep in, so a card that stays does not slide again while it
    // is still listed as an arrival.
    for (RoomBoardCardRow *row : std::as_const(inserted)) {
        if (m_model.lastArrivals().contains(row->card().taskObjectId()))
            row->sweepIn();
    }
}

void RoomBoardLaneView::refreshAddCard(bool shown)
{
    m_addCard->setVisible(shown);
    if (!shown)
        return;
    // The one coming is shown and handed the focus before the other goes: a focused widget
    // that hides passes the focus on to the next one in the chain, which may be in another lane,
    // and the board scrolls that one into view.
    const bool composing = m_model.composing();
    if (composing) {
        m_composer->show();
        if (m_addButton->hasFocus())
            m_addField->setFocus();
        m_addButton->hide();
    } else {
        m_addButton->show();
        if (m_addField->hasFocus())
            m_addButton->setFocus();
        m_composer->hide();
    }
    // setText() moves the cursor to the end, so setting an equal text on each refresh would
    // disturb someone typing in the middle.
    if (m_addField->text() != m_model.newTitle())
        m_addField->setText(m_model.newTitle());
    static_cast<AddCardField *>(m_addField)->setRefused(m_model.addRefusal().has_value());
    m_addRefusal->setVisible(m_model.addRefusal().has_value());
    if (m_model.addRefusal())
        m_addRefusal->setRefusal(QStringLiteral("Not added."), *m_model.addRefusal(), std::nullopt);
}

void RoomBoardLaneView::tick(const QDateTime &now)
{
    for (RoomBoardCardRow *row : std::as_const(m_order))
        row->refresh(now);
}

QList<RoomBoardCardRow *> RoomBoardLaneView::rows() const
{
    return m_order;
}

void RoomBoardLaneView::showHeaderMenu(const QPoint &at)
{
    const std::optional<RoomBoardRules::LaneRuleStatus> status = m_model.laneStatus(m_key);
    // Without a status for this lane there is nothing to offer, and no menu opens.
    if (!status)
        return;
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    m_services.laneRules->addMenuItems(*menu, RoomBoardRules::Scope::forLane(m_key), *status,
                                       m_model);
    // A menu that never opens never closes either, so WA_DeleteOnClose would not free it.
    if (menu->actions().isEmpty()) {
        delete menu;
        return;
    }
    RowLifetime::popupMenu(menu, m_header->mapToGlobal(at), this);
}

void RoomBoardLaneView::revealAddField()
{
    // One layout pass can move and resize the row several times; a single queued run serves them
    // all.
    if (m_revealQueued)
        return;
    m_revealQueued = true;
    // Runs from the event loop, after the current change is through. With the view as context, Qt
    // drops the call if the view is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the early return, otherwise a field hidden in the meantime would
            // block later calls for good.
            m_revealQueued = false;
            if (!m_addField->isVisible())
                return;
            // Inner areas first: the lane's list, then the row of lanes around it, each one
            // laid out and given its new range before it scrolls.
            for (QWidget *up = m_addField->parentWidget(); up; up = up->parentWidget()) {
                if (up->layout())
                    up->layout()->activate();
                if (auto *area = qobject_cast<QScrollArea *>(up)) {
                    QEvent settle(QEvent::LayoutRequest);
                    // Sent, not posted, so the area updates its scroll range now; a posted event
                    // would arrive after the scrolling below had used the old range.
                    QCoreApplication::sendEvent(area, &settle);
                    area->ensureWidgetVisible(m_addField, 16, 16);
                }
            }
        },
        Qt::QueuedConnection);
}

bool RoomBoardLaneView::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == m_addCard || watched == this)
        && (event->type() == QEvent::Move || event->type() == QEvent::Resize)
        && m_addField->hasFocus())
        revealAddField();
    // A sideways turn is the board's: the list lets it pass to the row of lanes.
    if (m_scroll && watched == m_scroll->viewport() && event->type() == QEvent::Wheel
        && boardSidewaysTurn(*static_cast<QWheelEvent *>(event), 1)) {
        // Returning true keeps the list from scrolling, and leaving the event ignored lets Qt
        // offer it to the widgets further out.
        event->ignore();
        return true;
    }
    if (watched == m_header) {
        if (event->type() == QEvent::HoverEnter)
            m_model.setLaneHeaderHovered(true, m_key);
        else if (event->type() == QEvent::HoverLeave)
            m_model.setLaneHeaderHovered(false, m_key);
    }
    return QWidget::eventFilter(watched, event);
}

void RoomBoardLaneView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool target = m_model.isDropTarget(m_key);
    const qreal stroke = target ? 1.5 : 1.0;
    painter.setPen(QPen((target ? Tokens::accent : Tokens::hairline).resolve(this), stroke));
    painter.setBrush(Tokens::surface.resolve(this));
    // Half the stroke, so that both the 1 px outline and the 1.5 px one of a drop target lie fully
    // inside the view.
    const qreal inset = stroke / 2;
    painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 12, 12);
}

void RoomBoardLaneView::dragEnterEvent(QDragEnterEvent *event)
{
    // Only asks whether there is text; what it says is read in dropEvent().
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    m_model.setDropTargeted(true, m_key);
}

void RoomBoardLaneView::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasText())
        event->acceptProposedAction();
    else
        event->ignore();
}

void RoomBoardLaneView::dragLeaveEvent(QDragLeaveEvent *)
{
    m_model.setDropTargeted(false, m_key);
}

void RoomBoardLaneView::dropEvent(QDropEvent *event)
{
    const std::optional<RoomBoardDragRef> card = roomBoardDragRef(event->mimeData()->text());
    if (!card) {
        // Qt sends no leave event after a drop, so the highlight is taken back here when the text
        // names no card.
        m_model.setDropTargeted(false, m_key);
        event->ignore();
        return;
    }
    // The model decides on the move. If it declines, the ignored event tells the drag's source
    // that nothing was taken.
    if (!m_model.attemptMove(card->taskObjectID, card->from, m_key)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

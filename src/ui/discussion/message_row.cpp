/*
 * Draws one discussion message as a centred pill or as a bubble, with header, quote, body,
 * attachments, cards and footer lines stacked in a fixed order. build() makes the widgets for the
 * message's shape, and refresh() then writes the current input into them; setInput() rebuilds when
 * the shape changes and otherwise refreshes in place. Parts that come and go live in slots, and
 * what a slot shows is remembered so that an equal value leaves its widget alone. Changes from the
 * copy feedback, the delivery registry, the naming store, hover and the colour scheme come back
 * through the same refresh methods. A long body is read on the thread pool and put in place when
 * it is done.
 */
#include "message_row.h"

#include "message_body_view.h"
#include "message_fold_view.h"

#include "agents/ports/terminal_recorders.h"
#include "discussion/feed_labels.h"
#include "discussion/markdown/markdown_content_cache.h"
#include "discussion/object_links.h"
#include "discussion/object_naming_store.h"
#include "discussion/sender_avatar_style.h"
#include "foundation/pool_work.h"
#include "tallowin_kit/clock.h"
#include "tallowin_kit/text_rules.h"
#include "ui/agents/agent_avatar.h"
#include "ui/hosting/hosted_cards.h"
#include "ui/kit/accessibility_ids.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/row_lifetime.h"
#include "ui/kit/tokens.h"

#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

constexpr TypeToken rowName {13, QFont::DemiBold};
constexpr TypeToken rowPill {10, QFont::DemiBold};
constexpr TypeToken rowSmall {11, QFont::Medium};
constexpr TypeToken rowMono {11, QFont::Normal, true};
// The cap for the bubble and for a person's trailing stack. refreshPill() derives the widest
// forced text width from it: 560 - 40 = 520.
constexpr int bubbleWidth = 560;

// The components are fractions from 0 to 1, as QColor::fromRgbF takes them. A sender without a
// colour gets the tertiary ink of the widget's scheme.
QColor rgbColor(const std::optional<std::array<double, 3>> &rgb, const QWidget *widget)
{
    if (!rgb)
        return Tokens::inkTertiary.resolve(widget);
    return QColor::fromRgbF(float((*rgb)[0]), float((*rgb)[1]), float((*rgb)[2]));
}

// Gives both schemes the same colour, for ink that stands on a fill or comes from the message and
// must not follow the scheme. HexArgb keeps the alpha, which a plain name() would drop.
DynamicColor fixed(const QColor &color)
{
    const QString name = color.name(QColor::HexArgb);
    return {name, name};
}

// The link ink of the "Linked" line: the info colour as far from the agent's bubble as text must
// stand, in each scheme.
const DynamicColor &linkedInk()
{
    // Worked out once, on first use, for both schemes by name rather than for a widget, so one
    // value serves all rows and still follows a scheme change when it is resolved.
    static const DynamicColor ink {readableOn(Tokens::info.resolve(ColorScheme::Dark),
                                              Tokens::surface.resolve(ColorScheme::Dark), 4.5)
                                       .name(),
                                   readableOn(Tokens::info.resolve(ColorScheme::Light),
                                              Tokens::surface.resolve(ColorScheme::Light), 4.5)
                                       .name()};
    return ink;
}

} // namespace

// A symbol and a label side by side ("checkmark.circle.fill" and a resolution, ...).
class SymbolLine final : public QWidget
{
public:
    SymbolLine(const QString &symbol, const TypeToken &type, const DynamicColor &color)
        : m_text(new TWText(QString(), type, color))
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        auto *icon = new TWSymbolView(symbol, type.size);
        icon->setColor(color);
        row->addWidget(icon);
        row->addWidget(m_text);
        row->addStretch(1);
    }

    // The accessible name is set along with the label, so a screen reader finds the text on the
    // line itself and not just on the label inside it.
    void setText(const QString &text)
    {
        m_text->setText(text);
        setAccessibleName(text);
    }

private:
    TWText *m_text;
};

// A small capsule with a label in an accent colour ("Agent", a consult's role).
class RolePill final : public QLabel
{
public:
    RolePill()
    {
        setTextFormat(Qt::PlainText);
        setFont(kitFont(rowPill));
        setContentsMargins(6, 2, 6, 2);
    }

    // One colour drives the text and the capsule. The text takes it from the palette, while
    // paintEvent() uses the kept copy at a fifth of its strength, so update() is needed for the
    // capsule.
    void setAccent(const QColor &accent)
    {
        m_accent = accent;
        QPalette palette = this->palette();
        palette.setColor(QPalette::WindowText, accent);
        setPalette(palette);
        update();
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(m_accent, 0.2));
        p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        // The painter must end before QLabel draws the text, because the label opens its own
        // painter on the same widget. The capsule is drawn first so that it lies under the text.
        p.end();
        QLabel::paintEvent(event);
    }

private:
    QColor m_accent;
};

PresenceDot::PresenceDot(const PresenceLine &line, QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(11, 11);
    setLine(line);
}

void PresenceDot::setLine(const PresenceLine &line)
{
    m_line = line;
    setToolTip(plainToolTip(line.text));
    setAccessibleName(line.text);
    update();
}

void PresenceDot::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Tokens::canvas.resolve(this), 2));
    p.setBrush(m_line.color ? rgbColor(m_line.color, this) : Tokens::inkTertiary.resolve(this));
    // The pen is 2 wide and reaches 1 beyond the ellipse on each side: an ellipse from 1 to 10
    // covers 0 to 11, which just fills the 11 by 11 widget. The ring has the canvas colour, so the
    // dot stands apart from the avatar under it.
    p.drawEllipse(QRectF(1, 1, 9, 9));
}

// The bubble: radius 16 with the corner on the sender's side square, its fill, the copy
// flash, a consult's colour strip and its border.
class MessageBubble final : public QWidget
{
public:
    enum class Look { Agent, PageSend, Human };

    explicit MessageBubble(Look look, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_look(look)
    {
        setAttribute(Qt::WA_Hover);
    }

    // The flash comes in over 0.12 s (ease-out) and fades over 0.55 s (ease-in).
    void setFlash(bool flash)
    {
        // Refreshes pass the same value again and again; without this return each of them would
        // restart the fade.
        if (m_flash == flash)
            return;
        m_flash = flash;
        // The running fade is stopped first, or two animations would write m_strength in turn.
        // Stopping also deletes it, since it was started with DeleteWhenStopped.
        if (m_fade)
            m_fade->stop();
        if (reduceMotion(this)) {
            m_strength = flash ? 1 : 0;
            update();
            return;
        }
        auto *fade = new QVariantAnimation(this);
        // Starts from the strength reached so far, so a change of direction does not jump: a flash
        // turned off at 0.4 fades from 0.4 to 0, still over the full 550 ms.
        fade->setStartValue(m_strength);
        fade->setEndValue(flash ? 1.0 : 0.0);
        fade->setDuration(flash ? 120 : 550);
        fade->setEasingCurve(flash ? QEasingCurve::OutQuad : QEasingCurve::InQuad);
        connect(fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            m_strength = value.toReal();
            update();
        });
        // The animation deletes itself when it ends. The QPointer then turns null, which is what
        // the test at the next change relies on.
        m_fade = fade;
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
    bool flash() const { return m_flash; }
    // What the bubble is filled with, in its scheme now.
    QColor fill() const
    {
        // The thread marker measures its text colour against this fill, so a look drawn with
        // another colour has to be answered here and not just in paintEvent(). A person's accent
        // is passed through fillUnderWhite() because the text on it is white.
        return m_look == Look::PageSend ? Tokens::violetWash.resolve(this)
            : m_look == Look::Agent     ? Tokens::surface.resolve(this)
                                        : fillUnderWhite(Tokens::accent.resolve(this));
    }

    // A consult's colour strip along the leading edge.
    void setStrip(std::optional<QColor> strip)
    {
        if (strip == m_strip)
            return;
        m_strip = std::move(strip);
        update();
    }

    QPainterPath shape() const
    {
        // Half a pixel in from each edge, so a border 1 wide falls on whole pixels and is not cut
        // by the widget's edge.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const qreal radius = 16;
        QPainterPath path;
        path.addRoundedRect(r, radius, radius);
        // The square corner points at the sender.
        QPainterPath corner;
        if (m_look == Look::Human)
            corner.addRect(QRectF(r.right() - radius, r.bottom() - radius, radius, radius));
        else
            corner.addRect(QRectF(r.left(), r.bottom() - radius, radius, radius));
        // Uniting the square with the rounded shape fills in the one corner. simplified() merges
        // the two outlines, as the border is stroked along this path and would otherwise show
        // lines inside the bubble.
        return path.united(corner).simplified();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPainterPath outline = shape();
        p.fillPath(outline, fill());
        // The wash and the strip are plain rectangles, so they are clipped to the outline to keep
        // them out of the rounded corners. The border is drawn after restore(), or the clip would
        // cut off its outer half.
        p.save();
        p.setClipPath(outline);
        // The wash grows with the strength up to 0.14 alpha, so half way through a fade it stands
        // at 0.07. The border further down follows m_flash instead and switches at once.
        if (m_strength > 0)
            p.fillRect(
                rect(),
                withAlpha(m_look == Look::Human ? QColor(Qt::white) : Tokens::accent.resolve(this),
                          0.14 * m_strength));
        if (m_strip)
            p.fillRect(QRectF(0, 0, 2, height()), *m_strip);
        p.restore();
        if (m_look == Look::Human)
            return;
        const QColor border = m_flash  ? Tokens::accent.resolve(this)
            : m_look == Look::PageSend ? Tokens::violetEdge.resolve(this)
                                       : Tokens::hairline.resolve(this);
        p.setPen(QPen(border, m_flash ? 1.5 : 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(outline);
    }

private:
    Look m_look;
    std::optional<QColor> m_strip;
    bool m_flash = false;
    qreal m_strength = 0;
    QPointer<QVariantAnimation> m_fade;
};

DiscussionMessageRow::DiscussionMessageRow(MessageRowServices &services, MessageRowInput input,
                                           QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_input(std::move(input))
    , m_copy(new CopyFeedback(services.sleeper, this))
{
    // Holds a single widget, m_content, which build() replaces as a whole. It has to exist before
    // the first build(), which adds to it.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    connect(m_copy, &CopyFeedback::changed, this, &DiscussionMessageRow::refreshCopy);
    connect(&services.deliveries, &MessageDeliveryRegistry::changed, this,
            &DiscussionMessageRow::refreshReceipt);
    // A resolved name changes the body's links and the "Linked" title.
    connect(&services.namings, &ObjectNamingStore::resolvedChanged, this,
            &DiscussionMessageRow::refresh);
    // The order matters: refresh() writes into the widgets that build() makes and chooses its
    // branch by the shape that build() records.
    build();
    refresh();
}

DiscussionMessageRow::~DiscussionMessageRow() = default;

QWidget *DiscussionMessageRow::body() const
{
    // An emptied body keeps its view and hides the holder, so callers get nullptr for a message
    // that shows no body, although m_bodyView is still set.
    return m_bodySlot.holder && !m_bodySlot.holder->isHidden() ? m_bodyView : nullptr;
}

void DiscussionMessageRow::setInput(MessageRowInput input)
{
    m_input = std::move(input);
    // A message keeps its shape for its life; one that changes it is laid out anew.
    if (shapeOf(m_input.message) != m_shape)
        build();
    refresh();
}

DiscussionMessageRow::Shape DiscussionMessageRow::shapeOf(const DiscussionMessage &message)
{
    // The order of the tests decides. A message not drawn as a bubble is a pill whatever its role,
    // and a page send is caught before the role is asked, since it would otherwise pass for an
    // ordinary message of a person or an agent.
    if (!drawsAsBubble(message))
        return Shape::Pill;
    if (isPageSend(message))
        return Shape::PageSend;
    return message.role == DiscussionRole::Human ? Shape::Human : Shape::Agent;
}

void DiscussionMessageRow::Slot::set(QWidget *made)
{
    // Takes over `made` through the holder's layout and deletes the former child on the spot, so
    // no pointer to that child may be used afterwards. With nullptr the holder is hidden, and the
    // column then spends neither height nor spacing on it.
    delete child;
    child = made;
    if (made)
        holder->layout()->addWidget(made);
    holder->setVisible(made != nullptr);
}

DiscussionMessageRow::Slot DiscussionMessageRow::slotIn(QBoxLayout *column)
{
    // The empty holder keeps the part's place in the column, so a card that turns up later lands
    // in its order without the column being rebuilt.
    Slot slot;
    slot.holder = new QWidget;
    auto *layout = new QVBoxLayout(slot.holder);
    layout->setContentsMargins(0, 0, 0, 0);
    slot.holder->hide();
    column->addWidget(slot.holder);
    return slot;
}

void DiscussionMessageRow::build()
{
    // Every part belongs to the content laid out before.
    delete m_content;
    // Deleting the content left all of these dangling. Null is also how the refresh methods tell
    // which parts the new shape has: a pill has no m_bubble, and a person's bubble has no
    // m_receipt or m_copyButton.
    m_pill = m_header = m_cluster = m_linked = m_avatarColumn = nullptr;
    m_pillText = m_pillType = m_sender = m_consulted = m_sequence = m_typeLine = m_linkedText
        = m_attribution = m_time = nullptr;
    m_pillResolution = m_pageSend = m_resolution = nullptr;
    m_bubble = nullptr;
    m_megaphone = m_receipt = nullptr;
    m_role = nullptr;
    m_clusterOpacity = m_resendOpacity = nullptr;
    m_copyButton = nullptr;
    m_linkedButton = m_resend = nullptr;
    m_fold = nullptr;
    m_bodyView = nullptr;
    m_avatar = nullptr;
    m_presence = nullptr;
    m_recovery = m_threadMarker = m_quote = m_bodySlot = m_attachments = m_hostedRequest
        = m_hostedReceipt = {};
    // The slots are empty again, so what they last showed must be forgotten too. Otherwise an
    // unchanged quote or attachment list would compare equal in its refresh and its card would not
    // be made again.
    m_shownRecovery.reset();
    m_shownQuote.reset();
    m_shownAttachments.clear();
    m_shownRequest.reset();
    m_shownReceipt.reset();

    const Shape shape = shapeOf(m_input.message);
    // Recorded before the parts are built, because buildBubbleRow() and buildLinkedLine() read
    // m_shape to choose their look and ink.
    m_shape = shape;
    m_content = new QWidget(this);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    if (shape == Shape::Pill)
        buildPill(column);
    else
        buildBubbleRow(column);
    layout()->addWidget(m_content);
}

void DiscussionMessageRow::buildPill(QBoxLayout *column)
{
    column->setSpacing(4);
    column->setContentsMargins(0, 0, 0, 8);
    m_pill = new QWidget;
    m_pill->setObjectName(QStringLiteral("chat.pill"));
    auto *row = new QHBoxLayout(m_pill);
    row->setContentsMargins(12, 4, 12, 4);
    row->setSpacing(8);
    // The note and the type label share the row, and refreshPill() shows one or the other. The
    // label's own menu is turned off so that a right click goes up to the row, whose menu has the
    // message's actions.
    m_pillText = new TWText(QString(), Tokens::typeCaption, Tokens::inkSecondary);
    m_pillText->setWordWrap(true);
    m_pillText->setAlignment(Qt::AlignCenter);
    m_pillText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_pillText->setContextMenuPolicy(Qt::NoContextMenu);
    row->addWidget(m_pillText, 1);
    m_pillType = new TWText(QString(), Tokens::typeCaption, Tokens::inkTertiary);
    m_pillType->setAlignment(Qt::AlignCenter);
    row->addWidget(m_pillType, 1);
    m_pillResolution
        = new SymbolLine(QStringLiteral("checkmark.circle.fill"), rowSmall, Tokens::success);
    row->addWidget(m_pillResolution);
    // The capsule behind the pill.
    class Capsule final : public QObject
    {
    public:
        using QObject::QObject;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            // Draws the capsule before the pill handles its paint event and returns false, so the
            // event still goes on to the widget. The cast holds because the filter is installed on
            // the pill alone.
            if (event->type() == QEvent::Paint) {
                auto *widget = static_cast<QWidget *>(watched);
                QPainter p(widget);
                p.setRenderHint(QPainter::Antialiasing);
                p.setPen(Qt::NoPen);
                p.setBrush(Tokens::surface.resolve(widget));
                p.drawRoundedRect(QRectF(widget->rect()), widget->height() / 2.0,
                                  widget->height() / 2.0);
            }
            return false;
        }
    };
    // The filter is a child of the pill it watches and goes with it.
    m_pill->installEventFilter(new Capsule(m_pill));
    m_pill->setMaximumWidth(560);
    // Centred between stretches, not by alignment: an aligned pill's height is measured at the
    // row's whole width, which cuts a note that wraps at the pill's own narrower one.
    auto *centring = new QHBoxLayout;
    centring->setContentsMargins(0, 0, 0, 0);
    centring->setSpacing(0);
    centring->addStretch(1);
    centring->addWidget(m_pill);
    centring->addStretch(1);
    column->addLayout(centring);
    m_recovery = slotIn(column);
    column->setAlignment(m_recovery.holder, Qt::AlignHCenter);
}

namespace {

// Puts `widget` at the bottom of `row`, as tall as it asks to be. An item aligned in a box layout
// is held to the layout's largest size (524,287 px), which a long body shown whole outgrows: the
// rest of it would stand cut off, far down the row.
void addAtBottom(QBoxLayout &row, QWidget *widget)
{
    auto *bottom = new QVBoxLayout;
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(0);
    bottom->addStretch(1);
    bottom->addWidget(widget);
    row.addLayout(bottom);
}

} // namespace

void DiscussionMessageRow::buildBubbleRow(QBoxLayout *column)
{
    // A page send is a person's message too, drawn in the violet look.
    const bool pageSend = m_shape == Shape::PageSend;
    // From here on `human` means drawn on the person's side: no header or avatar, and a resend
    // button. The white ink is a narrower case and asks for Shape::Human, because a page send has
    // the violet wash under it.
    const bool human = m_shape == Shape::Human || pageSend;
    column->setContentsMargins(0, 0, 0, 12);
    m_bubble = new MessageBubble(
        pageSend ? MessageBubble::Look::PageSend
                 : (human ? MessageBubble::Look::Human : MessageBubble::Look::Agent));
    m_bubble->setObjectName(QStringLiteral("chat.bubble"));
    auto *content = new QVBoxLayout(m_bubble);
    content->setContentsMargins(12, 12, 12, 12);
    content->setSpacing(4);

    // 1. Header, and the mark of a reply in a thread drawn away from its thread.
    if (!human)
        content->addWidget(buildHeader());
    // The slots are made in reading order even when they stay empty. The order of these calls is
    // the order on screen, so a new part belongs at its place in this sequence.
    m_threadMarker = slotIn(content);
    // 2. Page-send line.
    if (pageSend) {
        m_pageSend
            = new SymbolLine(QStringLiteral("tray.and.arrow.down"), rowSmall, Tokens::violet);
        content->addWidget(m_pageSend);
    }
    // 3. Quote card.
    m_quote = slotIn(content);
    // 4. Type line.
    m_typeLine = new TWText(QString(), Tokens::typeCaption,
                            m_shape == Shape::Human ? fixed(Qt::white) : Tokens::inkTertiary);
    content->addWidget(m_typeLine);
    // 5. Body.
    m_bodySlot = slotIn(content);
    // 6. Attachments.
    m_attachments = slotIn(content);
    // 7, 8. Publish cards.
    m_hostedRequest = slotIn(content);
    m_hostedReceipt = slotIn(content);
    // 9. "Linked" line.
    content->addWidget(buildLinkedLine());
    // 10. Consult attribution.
    m_attribution = new TWText(QString(), rowSmall, Tokens::inkTertiary);
    m_attribution->setWordWrap(true);
    m_attribution->setContentsMargins(0, 2, 0, 0);
    content->addWidget(m_attribution);
    // 11. Resolution.
    m_resolution
        = new SymbolLine(QStringLiteral("checkmark.circle.fill"), rowSmall, Tokens::success);
    m_resolution->setContentsMargins(0, 2, 0, 0);
    content->addWidget(m_resolution);

    // The two sides mirror each other. A person's row runs stretch, 48 of space, time, bubble; an
    // agent's runs avatar, bubble, time, 48 of space, stretch. The 48 keeps a wide bubble from
    // reaching the far edge.
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    column->addLayout(row);
    m_time = new TWText(QString(), Tokens::typeCaption, Tokens::inkTertiary);
    if (human) {
        row->addStretch(1);
        row->addSpacing(48);
        row->addWidget(m_time, 0, Qt::AlignBottom);
        addAtBottom(*row, buildTrailing());
    } else {
        row->addWidget(buildAvatarColumn(), 0, Qt::AlignBottom);
        addAtBottom(*row, m_bubble);
        row->addWidget(m_time, 0, Qt::AlignBottom);
        row->addStretch(1);
        row->addSpacing(48);
        // Hovering the bubble reveals an agent's copy cluster. A person's row watches the trailing
        // stack instead, so that the resend button under the bubble counts as part of the hovered
        // area.
        m_bubble->installEventFilter(this);
    }
    // Bubbles fit their content up to a reading measure; the spacer takes the rest of the row.
    m_bubble->setMaximumWidth(bubbleWidth);
}

QWidget *DiscussionMessageRow::buildTrailing()
{
    // A person's bubble with "Resend" under it.
    auto *trailing = new QWidget;
    // The bubble and the button stand in one widget so that hover covers both and the button lines
    // up with the bubble's right edge. The stack needs the same width cap as the bubble.
    trailing->setAttribute(Qt::WA_Hover);
    auto *stack = new QVBoxLayout(trailing);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(4);
    stack->addWidget(m_bubble);
    m_resend = new QPushButton(QStringLiteral("Resend"));
    m_resend->setFlat(true);
    m_resend->setFont(kitFont(Tokens::typeCaption));
    m_resend->setToolTip(QStringLiteral("Re-send this message"));
    m_resend->setAccessibleName(QStringLiteral("Resend message"));
    m_resend->setObjectName(QStringLiteral("chat.resendMessage.")
                            + accessibilitySlug(m_input.message.id));
    // Made with the button, but its opacity is set by setRowHovered(), which refresh() calls right
    // after a build so that the button does not show before it is hovered.
    m_resendOpacity = new QGraphicsOpacityEffect(m_resend);
    m_resend->setGraphicsEffect(m_resendOpacity);
    // Looks the callback up at the click, so a button made for an earlier input calls the one set
    // last and does nothing if there is none now.
    connect(m_resend, &QPushButton::clicked, this, [this] {
        if (m_input.onResend)
            (*m_input.onResend)();
    });
    stack->addWidget(m_resend, 0, Qt::AlignRight);
    trailing->installEventFilter(this);
    trailing->setMaximumWidth(bubbleWidth);
    return trailing;
}

QWidget *DiscussionMessageRow::buildAvatarColumn()
{
    m_avatarColumn = new QWidget;
    m_avatarColumn->setFixedWidth(34);
    m_avatar = new AgentAvatar(std::nullopt, QString(), std::nullopt, 34, true, std::nullopt,
                               m_avatarColumn);
    m_avatar->setRecipes(&m_services.recipes);
    m_avatar->setGeometry(0, 0, 34, 34);
    m_presence = new PresenceDot({}, m_avatarColumn);
    // Comes to 24 on both axes, so the 11 wide dot spans 24 to 35 and covers the avatar's lower
    // right corner. The column has no layout; both children are placed by hand.
    m_presence->move(34 - 11 + 1, 34 - 11 + 1);
    return m_avatarColumn;
}

void DiscussionMessageRow::refreshAge()
{
    // Rewrites the age alone, without a full refresh. A pill has no time label, and a hidden one
    // is skipped, as refreshBubble() sets its text when it shows it.
    if (!m_time || m_time->isHidden())
        return;
    const QString age = relativeAgeText(m_input.message.createdAt, m_services.clock.now());
    // Setting a label's text makes its layout work again, so an age that still reads the same is
    // left alone.
    if (m_time->text() != age)
        m_time->setText(age);
}

QWidget *DiscussionMessageRow::buildHeader()
{
    m_header = new QWidget;
    auto *row = new QHBoxLayout(m_header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_sender = new TWText(QString(), rowName, Tokens::inkTertiary);
    row->addWidget(m_sender);
    m_megaphone = new TWSymbolView(QStringLiteral("megaphone.fill"), 8);
    m_megaphone->setColor(Tokens::warning);
    m_megaphone->setToolTip(QStringLiteral("Coordinator"));
    m_megaphone->setAccessibleName(QStringLiteral("Coordinator"));
    row->addWidget(m_megaphone);
    m_role = new RolePill;
    row->addWidget(m_role);
    m_consulted = new TWText(QStringLiteral("consulted"), rowSmall, Tokens::inkTertiary);
    row->addWidget(m_consulted);
    // The cluster sits inside the header, so a message drawn without its header offers no copy
    // button, sequence number or receipt either; copying is then left to the menu.
    row->addWidget(buildHoverCluster());
    row->addStretch(1);
    return m_header;
}

QWidget *DiscussionMessageRow::buildHoverCluster()
{
    m_cluster = new QWidget;
    m_cluster->setObjectName(QStringLiteral("chat.hoverCluster"));
    auto *row = new QHBoxLayout(m_cluster);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_copyButton = new QToolButton;
    m_copyButton->setAutoRaise(true);
    m_copyButton->setIconSize(QSize(11, 11));
    m_copyButton->setToolTip(QStringLiteral("Copy message"));
    m_copyButton->setAttribute(Qt::WA_Hover);
    // The button's enter and leave events come to the row's eventFilter(), which changes the
    // icon's ink. They are handled apart from the hover of the whole bubble.
    m_copyButton->installEventFilter(this);
    m_copyButton->setStyleSheet(QStringLiteral("QToolButton{border:none;padding:0;}"));
    connect(m_copyButton, &QToolButton::clicked, this, &DiscussionMessageRow::copyBody);
    row->addWidget(m_copyButton);
    m_sequence = new TWText(QString(), rowMono, Tokens::inkTertiary);
    row->addWidget(m_sequence);
    m_receipt = new TWSymbolView(QStringLiteral("checkmark.circle"), 12);
    row->addWidget(m_receipt);
    m_clusterOpacity = new QGraphicsOpacityEffect(m_cluster);
    m_cluster->setGraphicsEffect(m_clusterOpacity);
    return m_cluster;
}

QWidget *DiscussionMessageRow::buildThreadMarker()
{
    // Made when it is wanted and deleted when it is not. Icon, colours and enabled state are left
    // to refreshThreadMarker(), which sets them again at each refresh.
    auto *marker = new QPushButton(QStringLiteral("Reply in a thread"));
    marker->setObjectName(QStringLiteral("chat.threadMarker"));
    marker->setFlat(true);
    marker->setFont(kitFont(Tokens::typeCaption));
    marker->setToolTip(QStringLiteral("Open the thread this replies in"));
    connect(marker, &QPushButton::clicked, this, [this] {
        if (m_input.onOpenThread)
            (*m_input.onOpenThread)();
    });
    return marker;
}

QWidget *DiscussionMessageRow::buildLinkedLine()
{
    // On the person's accent bubble the line takes the bubble's ink: the link colour would be
    // blue on blue.
    const bool onAccent = m_shape == Shape::Human;
    // A divider along its top edge, 8 above the line.
    class TopRule final : public QWidget
    {
    public:
        explicit TopRule(bool onAccent)
            : m_onAccent(onAccent)
        { }

    protected:
        void paintEvent(QPaintEvent *) override
        {
            QPainter p(this);
            p.fillRect(QRect(0, 0, width(), 1),
                       m_onAccent ? withAlpha(Qt::white, 0.3) : Tokens::hairline.resolve(this));
        }

    private:
        bool m_onAccent;
    };
    m_linked = new TopRule(onAccent);
    m_linked->setObjectName(QStringLiteral("chat.linkedLine"));
    auto *row = new QHBoxLayout(m_linked);
    row->setContentsMargins(0, 8, 0, 0);
    row->setSpacing(8);
    const DynamicColor caption = onAccent ? fixed(Qt::white) : Tokens::inkTertiary;
    auto *symbol = new TWSymbolView(QStringLiteral("doc.text"), 11);
    symbol->setColor(caption);
    row->addWidget(symbol);
    row->addWidget(new TWText(QStringLiteral("Linked"), Tokens::typeCaption, caption));
    // The title has two forms, a button when the object can be opened and plain text when it
    // cannot. Both are built here and refreshLinkedLine() shows one of them.
    m_linkedButton = new QPushButton;
    m_linkedButton->setFlat(true);
    m_linkedButton->setCursor(Qt::PointingHandCursor);
    m_linkedButton->setFont(kitFont(Tokens::typeCaption));
    connect(m_linkedButton, &QPushButton::clicked, this, [this] {
        // Subject and callback are read from the input at the click, so a later input needs no new
        // connection.
        const std::optional<QString> &subject = m_input.message.subjectObjectId;
        if (m_input.onOpenObject && subject)
            (*m_input.onOpenObject)(*subject);
    });
    row->addWidget(m_linkedButton);
    m_linkedText
        = new TWText(QString(), Tokens::typeCaption, onAccent ? fixed(Qt::white) : linkedInk());
    m_linkedText->setElided(true);
    row->addWidget(m_linkedText);
    row->addStretch(1);
    return m_linked;
}

void DiscussionMessageRow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A palette can change before build() has run, when m_shape is still empty and there is
    // nothing to refresh. Comparing with the drawn scheme skips palette changes that leave it as
    // it was, each of which would otherwise cost a full refresh.
    if (event->type() == QEvent::PaletteChange && m_shape && schemeOf(this) != m_drawnScheme)
        refresh();
}

void DiscussionMessageRow::refresh()
{
    // Recorded first, so a palette change that arrives while the parts are being written compares
    // with the scheme they are being written in.
    m_drawnScheme = schemeOf(this);
    if (m_shape == Shape::Pill)
        refreshPill();
    else
        refreshBubble();
    // Applies the known hover state once more: after a build the new opacity effects do not have
    // it yet, and their parts would stand visible.
    setRowHovered(m_rowHovered);
    refreshReceipt();
    refreshCopy();
    prefetchNames();
}

void DiscussionMessageRow::refreshPill()
{
    const DiscussionMessage &message = m_input.message;
    // A null body and an empty one count alike: the pill then shows the sender's name and the type
    // label. With a body, the label is forced to its text's width plus 2, up to 520: a text 300
    // wide asks for 302 and stays on one line, while one 900 wide asks for 520 and wraps.
    const bool hasBody = message.body && !message.body->isEmpty();
    m_pillText->setVisible(hasBody);
    m_pillType->setVisible(!hasBody);
    if (hasBody) {
        m_pillText->setText(*message.body);
        // A centred pill is as wide as its text, wrapping only past the reading measure.
        m_pillText->setMinimumWidth(std::min(
            m_pillText->fontMetrics().horizontalAdvance(*message.body) + 2, bubbleWidth - 40));
        QFont font = m_pillText->font();
        font.setStrikeOut(m_input.resolution.has_value());
        m_pillText->setFont(font);
    } else {
        m_pillType->setText(message.displayName + QStringLiteral(" · ") + message.typeLabel);
    }
    m_pillResolution->setVisible(m_input.resolution.has_value());
    m_pillResolution->setText(m_input.resolution.value_or(QString()));
    refreshRecovery();
}

void DiscussionMessageRow::refreshRecovery()
{
    // A resolved message offers no recovery, even if the input still carries one. The comparison
    // is made after that rule, so a resolution arriving takes the row away.
    const std::optional<RecoveryAffordance> wanted
        = m_input.resolution ? std::nullopt : m_input.recovery;
    // Keeps the row that is shown, with whatever state it holds, through refreshes that change
    // nothing about it.
    if (wanted == m_shownRecovery)
        return;
    m_shownRecovery = wanted;
    m_recovery.set(wanted ? m_services.recoveryRow(*wanted) : nullptr);
}

void DiscussionMessageRow::refreshBubble()
{
    const DiscussionMessage &message = m_input.message;
    std::optional<QColor> strip;
    if (m_input.consult && !m_input.consult->colorHex.isEmpty())
        strip = colorFromHex(m_input.consult->colorHex);
    m_bubble->setStrip(strip);
    if (m_header)
        refreshHeader();
    refreshThreadMarker();
    if (m_pageSend) {
        // Works on a copy of the stamp, so the maker's name that came with the message can replace
        // the stamp's own without touching the input. An empty name leaves the stamp's standing.
        PageSendStamp stamp = *message.pageSend;
        if (message.pageSendMakerName && !message.pageSendMakerName->isEmpty())
            stamp.madeBy = message.pageSendMakerName;
        m_pageSend->setText(stamp.sentFromLine());
    }
    // Has to run before the lines below: it sets m_quote.child, which the type line depends on,
    // and returns the text left for the body once a quote is taken out.
    const std::optional<QString> bodyText = refreshQuote();
    const bool quoted = m_quote.child != nullptr;
    const bool emptyBody = !bodyText || bodyText->isEmpty();
    // The type label stands in for a message with nothing else to show. A quote with no text of
    // its own or a lone attachment is content enough to keep it hidden.
    m_typeLine->setVisible(emptyBody && !quoted && message.attachments.isEmpty());
    m_typeLine->setText(message.typeLabel);
    refreshBody(emptyBody ? std::nullopt : bodyText);
    refreshAttachments();
    refreshHostedCards();
    refreshLinkedLine();
    m_attribution->setVisible(m_input.consult.has_value());
    if (m_input.consult)
        m_attribution->setText(ConsultProfile::attribution(*m_input.consult));
    m_resolution->setVisible(m_input.resolution.has_value());
    m_resolution->setText(m_input.resolution.value_or(QString()));
    const bool timed = m_input.showsHeader && message.createdAt;
    m_time->setVisible(timed);
    if (timed)
        m_time->setText(relativeAgeText(message.createdAt, m_services.clock.now()));
    // The resend button exists on a person's side alone and the avatar column on an agent's alone,
    // so this one pointer tells the two apart.
    if (m_resend) {
        m_resend->setVisible(m_input.onResend.has_value());
        m_resend->setIcon(kitIcon(QStringLiteral("arrow.clockwise"), 12, Tokens::inkTertiary));
        m_resend->setStyleSheet(
            QStringLiteral("QPushButton{border:none;padding:0 2px 0 0;color:%1;}")
                .arg(Tokens::inkTertiary.resolve(this).name()));
    } else {
        refreshAvatar();
    }
}

void DiscussionMessageRow::refreshThreadMarker()
{
    const bool wanted = m_input.repliesInThread && m_input.message.parentEventId;
    // Compares wanted with present rather than with a remembered value, as the marker has no
    // content that varies. It is made or deleted when the two differ, and otherwise just restyled
    // below.
    if (wanted != (m_threadMarker.child != nullptr))
        m_threadMarker.set(wanted ? buildThreadMarker() : nullptr);
    // An input without a callback still shows the marker as a sign of the reply, but disabled and
    // with the plain arrow cursor.
    if (auto *marker = static_cast<QPushButton *>(m_threadMarker.child)) {
        const bool opens = m_input.onOpenThread.has_value();
        marker->setEnabled(opens);
        marker->setCursor(opens ? Qt::PointingHandCursor : Qt::ArrowCursor);
        // On the person's bubble in its white; else in the scheme's, read again at each refresh.
        const bool onHumanBubble = m_shape == Shape::Human;
        const QColor ink = onHumanBubble ? QColor(Qt::white) : Tokens::inkTertiary.resolve(this);
        marker->setIcon(QIcon(kitIconPixmap(QStringLiteral("arrowshape.turn.up.left"), 11, ink)));
        // Outside the person's white-inked bubble the label's colour is moved until it reads at
        // 4.5 against the fill behind it, which differs between an agent's bubble and a page send.
        // The icon keeps the plain ink.
        const QColor text
            = onHumanBubble || !m_bubble ? ink : readableOn(ink, m_bubble->fill(), 4.5);
        marker->setStyleSheet(
            QStringLiteral("QPushButton{border:none;padding:0;text-align:left;color:%1;}")
                .arg(text.name()));
    }
}

void DiscussionMessageRow::refreshHeader()
{
    const DiscussionMessage &message = m_input.message;
    m_header->setVisible(m_input.showsHeader);
    // A consult speaks under its own name, role and colour, so the sender's avatar style and the
    // coordinator mark do not apply to it. Both branches set or hide the same five parts, since a
    // row can pass from one to the other without a rebuild.
    if (const auto &consult = m_input.consult) {
        const QColor accent = consult->colorHex.isEmpty() ? Tokens::inkSecondary.resolve(this)
                                                          : colorFromHex(consult->colorHex);
        m_sender->setText(consult->name);
        m_sender->setColor(fixed(accent));
        m_megaphone->hide();
        m_role->setVisible(!consult->role.isEmpty());
        m_role->setText(consult->role);
        m_role->setAccent(accent);
        m_consulted->show();
    } else {
        const SenderAvatarStyle style
            = senderAvatarStyle(message.displayName, message.role, message.senderColorHex);
        const QColor color = rgbColor(style.color, this);
        m_sender->setText(message.displayName);
        // A sender's own colour is the same in both schemes. Without one the name takes the token
        // itself rather than the resolved `color`, so it keeps following the scheme.
        m_sender->setColor(style.color ? fixed(color) : Tokens::inkTertiary);
        m_megaphone->setVisible(m_input.isCoordinator);
        m_role->setVisible(style.label.has_value());
        m_role->setText(style.label.value_or(QString()));
        m_role->setAccent(color);
        m_consulted->hide();
    }
    m_copyButton->setVisible(message.body && !message.body->isEmpty());
    m_sequence->setText(QStringLiteral("seq-") + QString::number(message.seq));
}

void DiscussionMessageRow::refreshAvatar()
{
    const DiscussionMessage &message = m_input.message;
    const bool shown = m_input.showsHeader;
    // Without the header the avatar is hidden but its column stays 34 wide, which keeps the bubble
    // in line with the others of that sender. The height drops to 1 so that the column does not
    // stretch a short message.
    m_avatarColumn->setFixedHeight(shown ? 34 : 1);
    m_avatar->setVisible(shown);
    if (const auto &consult = m_input.consult) {
        // An empty colour and an avatar number of 0 or less both mean not given, and are passed on
        // as nullopt.
        m_avatar->setAgent(
            std::nullopt, consult->name,
            consult->colorHex.isEmpty() ? std::nullopt : std::optional<QString>(consult->colorHex),
            consult->avatar > 0 ? std::optional<int>(consult->avatar) : std::nullopt);
        m_avatar->setOnline(true);
    } else {
        m_avatar->setAgent(message.agentID, message.displayName, message.senderColorHex);
        // A sender whose presence is not known is drawn as online; the presence dot is left out in
        // that case, so the row makes no claim about it.
        m_avatar->setOnline(message.senderPresence ? message.senderPresence->isOnline : true);
    }
    const bool presence = shown && !m_input.consult && message.senderPresence;
    m_presence->setVisible(presence);
    if (presence)
        m_presence->setLine(presenceLine(message.senderPresence, m_services.clock.now()));
    m_presence->raise();
}

std::optional<QString> DiscussionMessageRow::refreshQuote()
{
    const DiscussionMessage &message = m_input.message;
    std::optional<ArtifactQuote::Parsed> quote;
    if (message.body)
        quote = ArtifactQuote::parse(*message.body);
    // Whether objects can be opened is part of what is compared, because the card is built with or
    // without its open callback. The same quote gets a new card when that changes.
    const std::optional<std::pair<ArtifactQuote::Parsed, bool>> wanted = quote
        ? std::optional(std::pair {*quote, m_input.onOpenObject.has_value()})
        : std::nullopt;
    if (wanted != m_shownQuote) {
        m_shownQuote = wanted;
        QWidget *card = nullptr;
        if (quote) {
            std::function<void(const QString &)> open;
            // The callback goes through m_input at the click and so reaches the latest input. It
            // checks again because the input may have changed since the card was made.
            if (m_input.onOpenObject)
                open = [this](const QString &id) {
                    if (m_input.onOpenObject)
                        (*m_input.onOpenObject)(id);
                };
            card = new ArtifactQuoteCard(*quote, open, m_shape == Shape::Human,
                                         [this](QMenu &menu) { fillMenu(menu); });
        }
        m_quote.set(card);
    }
    // With a quote, the body is what the parser left beside it, which may be empty; without one it
    // is the message's text unchanged.
    return quote ? std::optional(quote->body) : message.body;
}

void DiscussionMessageRow::refreshBody(const std::optional<QString> &text)
{
    // The view and its fold are kept for a later text and just hidden. Clearing m_bodyRead makes a
    // read still going on find a mismatch when it ends, so it cannot write into the hidden view.
    if (!text) {
        m_bodyRead.clear();
        if (m_fold)
            m_bodySlot.holder->hide();
        return;
    }
    const DiscussionMessage &message = m_input.message;
    const bool human = message.role == DiscussionRole::Human;
    const bool onAccent = m_shape == Shape::Human;
    ObjectNamingStore &namings = m_services.namings;
    // Linked text depends on the names known so far, so a name resolved later gives another string
    // here and with it another rendering.
    const QString linked
        = m_services.links.linkified(*text, namings.namingVersion(), false,
                                     [&namings](const QString &id) { return namings.naming(id); });
    MarkdownRendering rendering = bodyRendering(linked);
    // The ink on the accent bubble wins over the rest. A resolution strikes the body of an agent's
    // message but leaves a person's as it is, page sends included, because this asks for the role
    // and not the shape.
    const MarkdownTheme::Kind theme = onAccent ? MarkdownTheme::Kind::OnAccent
        : !human && m_input.resolution         ? MarkdownTheme::Kind::Struck
                                               : MarkdownTheme::Kind::Standard;
    // Kept before the view can be shown: its Show event may file a claim that counts the
    // characters of this text.
    m_plainText = *text;
    const bool exempt = human && m_input.isLatest;
    m_bodySlot.holder->show();
    if (m_bodyView) {
        // Reuses the view instead of making a new one, so an unchanged body keeps its document.
        // The fold has to measure again afterwards, as nothing else tells it that the text may
        // have another height.
        m_bodyView->setRendering(std::move(rendering), theme);
        m_fold->setExempt(exempt);
        m_fold->bodyChanged();
        return;
    }
    m_bodyView = new MessageBodyView(std::move(rendering), theme);
    m_bodyView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_bodyView, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu menu(this);
        fillMenu(menu);
        RowLifetime::runMenu(menu, m_bodyView->mapToGlobal(at), this);
    });
    connect(m_bodyView, &MessageBodyView::linkClicked, this, &DiscussionMessageRow::openLink);
    // A link the row will not open shows where it points.
    connect(m_bodyView, &QTextBrowser::highlighted, m_bodyView,
            [view = m_bodyView](const QUrl &url) {
                view->setToolTip(url.isEmpty() || MessageBodyView::isOwnLink(url)
                                         || routeMessageLink(url, true).kind
                                             != MessageLinkRoute::Kind::Refused
                                     ? QString()
                                     : plainToolTip(url.toString()));
            });
    // Installed before the slot puts the view on screen, or its first Show event would pass unseen
    // and a body that fell back to plain text would not be reported.
    m_bodyView->installEventFilter(this);
    // The fold takes the view as a child, so deleting the content on a rebuild takes both.
    m_fold = new MessageFoldView(message.id, exempt, onAccent, m_bodyView,
                                 [this] { m_input.onFold(); });
    // Both signals mean that the body's height changed from within, without a new text from the
    // row; the fold must measure it again or it would keep the old clip height.
    connect(m_bodyView, &MessageBodyView::wholeShown, m_fold, &MessageFoldView::bodyChanged);
    connect(m_bodyView, &MessageBodyView::heightChanged, m_fold, &MessageFoldView::bodyChanged);
    m_bodySlot.set(m_fold);
}

MarkdownRendering DiscussionMessageRow::bodyRendering(const QString &linked)
{
    MarkdownContentCache &cache = m_services.markdown;
    // Short text is rendered on the spot. Here and in the cached case m_bodyRead is cleared, which
    // disowns a read still running for an earlier body.
    if (linked.size() <= MarkdownContentCache::readAtOnce) {
        m_bodyRead.clear();
        return cache.rendering(linked);
    }
    if (std::optional<MarkdownRendering> kept = cache.kept(linked)) {
        m_bodyRead.clear();
        return std::move(*kept);
    }
    // A long body's head is read off the window's thread; its beginning stands in until then.
    if (m_bodyRead != linked) {
        // Marks which text is being read. A refresh with the same text, such as one after a
        // resolved name that changed nothing here, finds it equal and does not start a second
        // read.
        m_bodyRead = linked;
        // Runs on a pool thread, so it takes the text by value and touches neither the row nor the
        // shared cache.
        std::function<MarkdownRendering()> work
            = [linked] { return MarkdownContentCache::renderHead(linked); };
        QCoro::connect(runOnPool(*QThreadPool::globalInstance(), std::move(work)), this,
                       [this, linked](const MarkdownRendering &read) {
                           // The result is kept even when it is late, since the same text may be
                           // shown again. If body A is overtaken by body B, A's read ends here
                           // with m_bodyRead equal to B: A goes into the cache and the row is left
                           // alone.
                           m_services.markdown.keep(linked, read);
                           // A body set since leaves the row as it is.
                           if (m_bodyRead != linked)
                               return;
                           m_bodyRead.clear();
                           if (m_bodyView) {
                               // Uses the theme the view has now, not the one from when the read
                               // began, as a resolution may have struck the body in the meantime.
                               m_bodyView->setRendering(read, m_bodyView->theme());
                               m_fold->bodyChanged();
                           }
                       });
    }
    return MarkdownContentCache::provisional(linked);
}

void DiscussionMessageRow::refreshAttachments()
{
    const QList<ArtifactRef> &attachments = m_input.message.attachments;
    // Attachments cannot be shown without a loader, so an input that lacks one counts as having
    // none. The view is then removed, and it comes back when a loader arrives.
    const QList<ArtifactRef> wanted = m_input.loadArtifact ? attachments : QList<ArtifactRef> {};
    if (wanted == m_shownAttachments)
        return;
    m_shownAttachments = wanted;
    // The loader is read when an attachment asks, so a later input's loader serves it.
    ArtifactLoad load = [this](QString objectId) { return (*m_input.loadArtifact)(objectId); };
    m_attachments.set(wanted.isEmpty()
                          ? nullptr
                          : new ArtifactAttachmentsView(wanted, load, m_services.openFile));
}

void DiscussionMessageRow::refreshHostedCards()
{
    HostedCards *cards = &m_services.hostedCards;
    const DiscussionMessage &message = m_input.message;
    // Each card is replaced when its own request or receipt changes and not at each refresh, so
    // what a person is doing in a card is not lost to a resolved name or a scheme change. The two
    // are compared apart, and a new receipt leaves the request card standing.
    if (m_shownRequest != message.hostedRequest) {
        m_shownRequest = message.hostedRequest;
        m_hostedRequest.set(message.hostedRequest ? cards->requestCard(*message.hostedRequest)
                                                  : nullptr);
    }
    if (m_shownReceipt != message.hostedReceipt) {
        m_shownReceipt = message.hostedReceipt;
        m_hostedReceipt.set(message.hostedReceipt ? cards->receiptCard(*message.hostedReceipt)
                                                  : nullptr);
    }
}

void DiscussionMessageRow::refreshLinkedLine()
{
    const DiscussionMessage &message = m_input.message;
    const bool shown = showsLinkedLine(message, m_input.feedScopeId);
    m_linked->setVisible(shown);
    if (!shown)
        return;
    // Relies on showsLinkedLine() having answered true just for messages with a subject.
    const QString subject = *message.subjectObjectId;
    std::optional<DiscussionObjectLinks::Naming> naming = m_services.namings.naming(subject);
    // A title sent with the message wins over the one the naming store has. It is put on a copy of
    // the naming, or on a blank one when the object is not known yet, so type and openable state
    // stay as the store gave them.
    if (message.linkedObjectTitle) {
        DiscussionObjectLinks::Naming titled = naming.value_or(DiscussionObjectLinks::Naming {});
        titled.title = m_services.namings.titled(titled.type, *message.linkedObjectTitle);
        naming = titled;
    }
    // Takes a known object, one that can be opened, and an input with a callback; if one of them
    // is missing the title is shown as plain text.
    const bool openable = naming && naming->isOpenable && m_input.onOpenObject.has_value();
    const QString title = DiscussionObjectLinks::label(subject, naming);
    m_linkedButton->setVisible(openable);
    m_linkedText->setVisible(!openable);
    m_linkedButton->setText(literalButtonText(title));
    m_linkedButton->setStyleSheet(QStringLiteral("QPushButton{border:none;padding:0;color:%1;}")
                                      .arg(m_shape == Shape::Human
                                               ? QColor(Qt::white).name()
                                               : linkedInk().resolve(this).name()));
    m_linkedText->setText(title);
}

void DiscussionMessageRow::prefetchNames()
{
    // Asks once for each message. The names it fetches come back as resolvedChanged, which runs
    // refresh() and so this method again; without the remembered id each answer would send another
    // request.
    if (m_shape == Shape::Pill || m_prefetchedFor == m_input.message.id)
        return;
    m_prefetchedFor = m_input.message.id;
    QStringList ids = m_services.links.objectIDs(m_input.message.body.value_or(QString()));
    const std::optional<QString> &subject = m_input.message.subjectObjectId;
    // The subject is added when it has the form of an object id and the body does not mention it
    // already, so no id is asked for twice in one call.
    if (subject && subject->startsWith(QLatin1String("obj_")) && !ids.contains(*subject))
        ids.append(*subject);
    if (!ids.isEmpty())
        m_services.namings.prefetch(ids);
}

void DiscussionMessageRow::setRowHovered(bool hovered)
{
    m_rowHovered = hovered;
    // What the pointer reveals stays in the layout; it fades in and out over 0.15 s.
    const auto reveal = [this, hovered](QWidget *part, QGraphicsOpacityEffect *opacity) {
        if (!part)
            return;
        // A part faded out is still in the layout, so clicks must pass through it, or an invisible
        // Resend or Copy button could be pressed.
        part->setAttribute(Qt::WA_TransparentForMouseEvents, !hovered);
        const qreal target = hovered ? 1 : 0;
        // A row that is not on screen gets the end state at once, as does one under reduced
        // motion. This covers the first refresh from the constructor, which would otherwise fade
        // parts out in view.
        if (reduceMotion(this) || !isVisible()) {
            opacity->setOpacity(target);
            return;
        }
        // No start value is set, so the animation begins at the opacity it finds and a pointer
        // leaving half way turns the fade around without a jump. The effect owns it, so it goes
        // with the part.
        auto *fade = new QPropertyAnimation(opacity, "opacity", opacity);
        fade->setDuration(int(Tokens::motionQuick.duration.count()));
        fade->setEasingCurve(QEasingCurve::OutQuad);
        fade->setEndValue(target);
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    };
    reveal(m_cluster, m_clusterOpacity);
    reveal(m_resend, m_resendOpacity);
}

void DiscussionMessageRow::refreshReceipt()
{
    // The receipt is part of an agent's header, so pills and messages on the person's side have
    // none, though the registry's signal reaches them too.
    if (!m_receipt)
        return;
    const std::optional<DeliveryMark> mark
        = deliveryMark(m_services.deliveries.receipt(m_input.message.id));
    // No mark hides the symbol and leaves its old look in place; that does no harm, as all of it
    // is set again before it is next seen.
    m_receipt->setVisible(mark.has_value());
    if (!mark)
        return;
    m_receipt->setSymbol(mark->symbol);
    m_receipt->setColor(mark->received ? Tokens::info : Tokens::inkTertiary);
    m_receipt->setToolTip(mark->tooltip);
    m_receipt->setAccessibleName(mark->tooltip);
}

void DiscussionMessageRow::refreshCopy()
{
    // Two states of the copy feedback are read apart: the flash of the bubble, and the longer or
    // shorter time for which the button shows its checkmark. A copy from the menu therefore
    // flashes a person's bubble too, which has no button.
    if (m_bubble)
        m_bubble->setFlash(m_copy->copyFlash());
    if (!m_copyButton)
        return;
    const bool copied = m_copy->didCopy();
    // A copy just made wins over hover. The colour is painted into the pixmap, so it must be drawn
    // again on hover and on a scheme change.
    const QColor color = copied ? Tokens::success.resolve(this)
        : m_copyHovered         ? Tokens::ink.resolve(this)
                                : Tokens::inkTertiary.resolve(this);
    m_copyButton->setIcon(
        QIcon(kitIconPixmap(copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"), 11,
                            color, devicePixelRatioF())));
    m_copyButton->setAccessibleName(copied ? QStringLiteral("Copied")
                                           : QStringLiteral("Copy message"));
}

void DiscussionMessageRow::copyBody()
{
    // Copies the message's text as it was sent, with the quote still in it and without the links
    // that were worked into the shown body.
    if (m_input.message.body && !m_input.message.body->isEmpty())
        m_copy->copy(*m_input.message.body);
}

void DiscussionMessageRow::fillMenu(QMenu &menu)
{
    const DiscussionMessage &message = m_input.message;
    // Serves the row's own menu, the body's and the quote card's, so all three offer the same
    // items. Entries that cannot act on this message are left out rather than disabled.
    if (message.body && !message.body->isEmpty())
        menu.addAction(kitIcon(QStringLiteral("doc.on.doc"), 14, Tokens::ink),
                       QStringLiteral("Copy"), this, &DiscussionMessageRow::copyBody);
    if (m_input.onOpenThread && message.role != DiscussionRole::System)
        menu.addAction(kitIcon(QStringLiteral("bubble.left.and.bubble.right"), 14, Tokens::ink),
                       QStringLiteral("Reply in thread"), this,
                       [open = *m_input.onOpenThread] { open(); });
    if (m_input.onInspectScope && message.role != DiscussionRole::System)
        menu.addAction(kitIcon(QStringLiteral("scope"), 14, Tokens::ink),
                       QStringLiteral("Inspect scope"), this,
                       [inspect = *m_input.onInspectScope] { inspect(); });
    menu.addSeparator();
    // The report item may be null, in which case nothing is added after the separator.
    if (QAction *report
        = m_services.reports.makeItem(messageReportSubject(message), std::nullopt, &menu))
        menu.addAction(report);
}

void DiscussionMessageRow::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    fillMenu(menu);
    RowLifetime::runMenu(menu, event->globalPos(), this);
}

void MessageRowServices::openInDesktopBrowser(const QUrl &url)
{
    QDesktopServices::openUrl(url);
}

void DiscussionMessageRow::openLink(const QUrl &url)
{
    // The second argument says whether objects can be opened here. The first case calls
    // onOpenObject without testing it and relies on the router not choosing that route when the
    // answer was no.
    const MessageLinkRoute route = routeMessageLink(url, m_input.onOpenObject.has_value());
    switch (route.kind) {
    case MessageLinkRoute::Kind::OpenObject:
        (*m_input.onOpenObject)(route.objectId);
        break;
    case MessageLinkRoute::Kind::ProgramLink:
        m_services.openProgramLink(url);
        break;
    case MessageLinkRoute::Kind::Browser:
        m_services.openInBrowser(url);
        break;
    // A refused link does nothing when clicked; the tooltip set in refreshBody() shows where it
    // points.
    case MessageLinkRoute::Kind::Refused:
        break;
    }
}

void DiscussionMessageRow::fileDepthClaim()
{
    BugClaim claim;
    claim.id = QUuid::createUuid();
    claim.at = m_services.clock.now();
    claim.kind = BugClaimKind::MarkdownDepthRefused;
    claim.agentId = m_input.message.agentID;
    claim.summary = QStringLiteral(
        "a message was too deeply structured to lay out and was shown as plain text");
    // Gives the text's length in graphemes, not the text itself, so a message 1200 characters long
    // starts the detail with "1200 chars".
    claim.detail = QString::number(TallowinKit::TextRules::graphemeCount(m_plainText))
        + QStringLiteral(" chars · depth > ")
        + QString::number(MarkdownContentCache::deepestRichLevel);
    m_services.claims.recordClaim(claim);
}

bool DiscussionMessageRow::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // A body whose rendering is plain when it comes on screen was too deep to lay out. Waiting for
    // Show means that messages no one scrolls to are not reported.
    if (watched == m_bodyView && type == QEvent::Show) {
        if (m_bodyView->rendering().kind == MarkdownRendering::Kind::Plain)
            fileDepthClaim();
    } else if (watched == m_copyButton && (type == QEvent::Enter || type == QEvent::Leave)) {
        // Taken before the general case below, so leaving the copy button for the rest of the
        // bubble changes the icon's ink and does not hide the cluster the button stands in.
        m_copyHovered = type == QEvent::Enter;
        refreshCopy();
    } else if (type == QEvent::Enter || type == QEvent::Leave) {
        // The bubble of an agent's message, or the trailing stack of a person's.
        setRowHovered(type == QEvent::Enter);
    }
    // The filter just observes: the events go on to the watched widgets as usual.
    return QWidget::eventFilter(watched, event);
}

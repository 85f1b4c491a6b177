/*
 * Draws the presence dock: two hint capsules above a stack that holds the pill, the loading pill,
 * the compact button and the open panel. Clicks change nothing here directly; they set the model's
 * open state, and its `changed` signal leads back to refresh(), which decides afresh what is
 * visible. The one panel moves between the stack and a popover, depending on whether the dock is
 * compact. The dock itself keeps just what a redraw needs, such as the last mode and whether the
 * panel is closing. The list's height travels the other way, from the event filter to the model,
 * which turns it into the panel's height.
 */
#include "presence_dock.h"

#include "diagnostics/help/help_surface.h"
#include "models/presence_dock_model.h"
#include "ui/agents/agent_avatar.h"
#include "ui/kit/fold_motion.h"
#include "ui/kit/help_link.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/layouts.h"
#include "ui/kit/next_paint.h"
#include "ui/kit/skeletons.h"
#include "ui/kit/tokens.h"
#include "ui/kit/window_placement.h"
#include "ui/participants/working_aura.h"

#include <QEvent>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

constexpr TypeToken presenceFont {11, QFont::Medium};
constexpr int presenceDotSide = 7;
constexpr int presencePillAvatar = 22;
constexpr int presenceCompactAvatar = 24;
constexpr int presenceInset = 8;
constexpr int presenceHeaderHeight = 30;
constexpr int presencePanelShadowSpace = 8;

// A round dot of one colour.
class PresenceDot final : public QWidget
{
public:
    PresenceDot(const DynamicColor &color, QWidget *parent)
        : QWidget(parent)
        , m_color(&color)
    {
        setFixedSize(presenceDotSide, presenceDotSide);
    }
    // Keeps the address, not a copy, so the colour must outlive the dot. The callers here pass the
    // Tokens colours.
    void setColor(const DynamicColor &color)
    {
        m_color = &color;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color->resolve(this));
        painter.drawEllipse(rect());
    }

private:
    const DynamicColor *m_color;
};

// A capsule of amber at a given strength behind a text (the "needs you" badge and the compact
// button's count).
class PresenceAmberWash final : public TWText
{
public:
    PresenceAmberWash(int alphaPercent, bool round, QWidget *parent)
        : TWText(QString(), presenceFont, Tokens::warning, parent)
        , m_alpha(alphaPercent)
        , m_round(round)
    {
        setAlignment(Qt::AlignCenter);
        if (m_round)
            setFixedSize(18, 18);
        else
            setContentsMargins(8, 2, 8, 2);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor wash = Tokens::warning.resolve(this);
        wash.setAlphaF(m_alpha / 100.0);
        painter.setPen(Qt::NoPen);
        painter.setBrush(wash);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (m_round)
            painter.drawEllipse(box);
        else
            painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        // A widget takes one active painter at a time, so this one ends before the base class
        // draws the text over the wash.
        painter.end();
        TWText::paintEvent(event);
    }

private:
    int m_alpha;
    bool m_round;
};

// Avatars side by side, each overlapping the one before it by 8 px, each ringed in the surface
// colour.
class PresenceOverlapRow final : public QWidget
{
public:
    PresenceOverlapRow(int side, QWidget *parent)
        : QWidget(parent)
        , m_side(side)
    {
        setProperty(WorkingAura::glowHostProperty, true);
    }
    // Lays out the avatars that are not hidden.
    void place()
    {
        int x = 0;
        // Direct children only: each aura holds its avatar as a child of its own, and that one
        // must not be laid out a second time.
        for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            // isHidden() rather than isVisible(): the row may itself be off screen while it is
            // laid out, and only avatars hidden on purpose are to be skipped.
            if (child->isHidden())
                continue;
            child->setGeometry(x, 0, m_side, m_side);
            x += m_side - 8;
        }
        // Three avatars of 22 px stand at 0, 14 and 28. The loop leaves x at 42, and the 8 px
        // given back make the width 50, the right edge of the last one. Without avatars the row
        // has no width and hides, so the layout around it drops its spacing too.
        setFixedSize(x == 0 ? 0 : x + 8, m_side);
        setVisible(x > 0);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A parent paints before its children, so glows and rings lie under the avatars. The glows
        // come first and the rings are drawn over them.
        WorkingAura::paintGlows(this, painter);
        painter.setPen(QPen(Tokens::surface.resolve(this), 2));
        painter.setBrush(Qt::NoBrush);
        for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (!child->isHidden())
                painter.drawEllipse(QRectF(child->geometry()).adjusted(-1, -1, 1, 1));
        }
    }

private:
    int m_side;
};

// The open panel: the surface colour in a rectangle of radius 12 with a hairline outline.
class PresencePanel final : public QFrame
{
public:
    using QFrame::QFrame;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The lowest 8 px are free space for the shadow: black at 35 %, 6 px down.
        QPainterPath shape;
        shape.addRoundedRect(
            QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5 - presencePanelShadowSpace), 12, 12);
        // Six faint copies, each a pixel lower, make the shadow thin out downwards: the row just
        // below the edge is covered by all six, the sixth row by one. That takes 6 of the 8 px
        // kept free. The surface must follow them, because it covers the part of the copies that
        // lies under the panel itself.
        for (int i = 1; i <= 6; ++i)
            painter.fillPath(shape.translated(0, i), QColor(0, 0, 0, 15));
        painter.fillPath(shape, Tokens::surface.resolve(this));
        painter.setPen(QPen(Tokens::hairline.resolve(this), 1));
        painter.drawPath(shape);
        // The divider under the header.
        painter.drawLine(QPointF(1, presenceHeaderHeight + 1.5),
                         QPointF(width() - 1, presenceHeaderHeight + 1.5));
    }
};

QHBoxLayout *presenceCapsuleRow(QWidget *capsule)
{
    auto *row = new QHBoxLayout(capsule);
    row->setContentsMargins(8, 8, 12, 8);
    row->setSpacing(8);
    return row;
}

} // namespace

PresenceCapsule::PresenceCapsule(bool shadowed, QWidget *parent)
    : QAbstractButton(parent)
    , m_shadowed(shadowed)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void PresenceCapsule::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // With a shadow the shape ends 4 px above the bottom, which leaves room for copies that drop
    // by 1, 2 and 3 px. A pill 40 px tall thus has a shape of 40 - 1 - 4 = 35 px with a radius of
    // 17.5.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, m_shadowed ? -4 : -1);
    QPainterPath shape;
    shape.addRoundedRect(box, box.height() / 2, box.height() / 2);
    // The shadow: black at 28 %, 3 px down, spread over a few rings.
    if (m_shadowed) {
        for (int i = 1; i <= 3; ++i)
            painter.fillPath(shape.translated(0, i), QColor(0, 0, 0, 18));
    }
    painter.fillPath(shape, Tokens::surface.resolve(this));
    painter.setPen(QPen(Tokens::hairline.resolve(this), 1));
    painter.drawPath(shape);
}

PresenceDock::PresenceDock(PresenceDockModel &model, Services services, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_services(std::move(services))
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("dock"));
    setAttribute(Qt::WA_NoSystemBackground);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(8);
    m_layout->addStretch(1);
    m_layout->addWidget(buildNetworkHint());
    m_layout->addWidget(buildConnectionHint());
    auto *stack = new QWidget(this);
    auto *stackLayout = new QVBoxLayout(stack);
    stackLayout->setContentsMargins(presenceInset, 0, presenceInset, presenceInset);
    stackLayout->setSpacing(0);
    stackLayout->addWidget(buildPill(), 0, Qt::AlignLeft | Qt::AlignBottom);
    stackLayout->addWidget(buildLoadingPill(), 0, Qt::AlignLeft | Qt::AlignBottom);
    stackLayout->addWidget(buildCompactButton(), 0, Qt::AlignLeft | Qt::AlignBottom);
    m_panel = buildPanel(stack);
    stackLayout->addWidget(m_panel);
    m_layout->addWidget(stack);
    connect(&m_model, &PresenceDockModel::changed, this, &PresenceDock::refresh);
    // Comes last because refresh() reaches into the widgets that the build methods above have
    // stored.
    refresh();
}

PresenceDock::~PresenceDock()
{
    // The popover is a child and lives until the base destructor runs. With the filter gone, its
    // hiding during teardown does not reach eventFilter(), which would store the panel as
    // collapsed.
    if (m_popover)
        m_popover->removeEventFilter(this);
}

QWidget *PresenceDock::buildNetworkHint()
{
    auto *outer = new QWidget(this);
    auto *inset = new QHBoxLayout(outer);
    inset->setContentsMargins(presenceInset, 0, presenceInset, 0);
    auto *capsule = new PresenceCapsule(false, outer);
    capsule->setObjectName(QStringLiteral("dock.networkHint"));
    // The capsule is a button by type but only shows a state here, so it takes neither focus nor
    // the hand cursor.
    capsule->setFocusPolicy(Qt::NoFocus);
    capsule->setCursor(Qt::ArrowCursor);
    QHBoxLayout *row = presenceCapsuleRow(capsule);
    auto *dot = new PresenceDot(Tokens::warning, capsule);
    m_networkDot = dot;
    m_networkText = new TWText(QString(), presenceFont, Tokens::inkSecondary, capsule);
    row->addWidget(dot);
    row->addWidget(m_networkText);
    if (QWidget *glyph = m_services.help.makeGlyph(HelpSurface::DockNetworkOffline, capsule))
        row->addWidget(glyph);
    inset->addWidget(capsule);
    inset->addStretch(1);
    // Two handles are kept because refresh() folds the outer widget in and out but fades the
    // capsule inside it.
    m_networkHint = outer;
    m_networkCapsule = capsule;
    return outer;
}

QWidget *PresenceDock::buildConnectionHint()
{
    auto *outer = new QWidget(this);
    auto *inset = new QHBoxLayout(outer);
    inset->setContentsMargins(presenceInset, 0, presenceInset, 0);
    auto *capsule = new PresenceCapsule(false, outer);
    capsule->setObjectName(QStringLiteral("dock.connectionHint"));
    capsule->setFocusPolicy(Qt::NoFocus);
    capsule->setCursor(Qt::ArrowCursor);
    QHBoxLayout *row = presenceCapsuleRow(capsule);
    row->addWidget(new PresenceDot(Tokens::warning, capsule));
    row->addWidget(new TWText(QStringLiteral("Connection needs attention"), presenceFont,
                              Tokens::inkSecondary, capsule));
    auto *fix = new QPushButton(QStringLiteral("Fix…"), capsule);
    fix->setObjectName(QStringLiteral("dock.connectionFix"));
    fix->setFlat(true);
    fix->setCursor(Qt::PointingHandCursor);
    fix->setFont(kitFont(presenceFont));
    QPalette accent = fix->palette();
    accent.setColor(QPalette::ButtonText, Tokens::accent.resolve(this));
    fix->setPalette(accent);
    connect(fix, &QPushButton::clicked, this, [this] {
        // The reason is read at the click, not when the hint was built, since it can change or go
        // away in between. With none left the click does nothing.
        if (const std::optional<ConnectionFixReason> reason = m_model.fixReason())
            m_services.openFix(*reason);
    });
    row->addWidget(fix);
    inset->addWidget(capsule);
    inset->addStretch(1);
    m_connectionHint = outer;
    return outer;
}

QWidget *PresenceDock::buildPill()
{
    m_pill = new PresenceCapsule(true, this);
    m_pill->setObjectName(QStringLiteral("dock.pill"));
    m_pill->setFixedHeight(PresenceDockModel::collapsedHeight - presenceInset / 2);
    QHBoxLayout *row = presenceCapsuleRow(m_pill);
    // The bottom margin is 4 px more than the shared row has, to match the space a shadowed
    // capsule keeps below its shape. The loading pill does the same.
    row->setContentsMargins(8, 8, 12, 12);
    // refresh() and fitPill() find this row by its type, so the pill must hold just one of them.
    row->addWidget(new PresenceOverlapRow(presencePillAvatar, m_pill));
    m_summary = new TWText(QString(), presenceFont, Tokens::inkSecondary, m_pill);
    m_summary->setObjectName(QStringLiteral("dock.summary"));
    // Cut with an ellipsis only when even the pill without avatars is wider than the dock.
    m_summary->setElided(true);
    row->addWidget(m_summary);
    m_badge = new PresenceAmberWash(16, false, m_pill);
    m_badge->setObjectName(QStringLiteral("dock.needsYou"));
    row->addWidget(m_badge);
    auto *chevron = new TWSymbolView(QStringLiteral("chevron.up"), 9, m_pill);
    chevron->setColor(Tokens::inkTertiary);
    m_chevron = chevron;
    row->addWidget(chevron);
    connect(m_pill, &QAbstractButton::clicked, this, [this] { m_model.toggleExpanded(); });
    return m_pill;
}

QWidget *PresenceDock::buildLoadingPill()
{
    m_loadingPill = new PresenceCapsule(true, this);
    m_loadingPill->setFocusPolicy(Qt::NoFocus);
    m_loadingPill->setCursor(Qt::ArrowCursor);
    m_loadingPill->setObjectName(QStringLiteral("dock.loadingPill"));
    m_loadingPill->setAccessibleName(QStringLiteral("Loading presence"));
    m_loadingPill->setFixedHeight(PresenceDockModel::collapsedHeight - presenceInset / 2);
    QHBoxLayout *row = presenceCapsuleRow(m_loadingPill);
    row->setContentsMargins(8, 8, 12, 12);
    row->addWidget(new PresenceOverlapRow(presencePillAvatar, m_loadingPill));
    return m_loadingPill;
}

QWidget *PresenceDock::buildCompactButton()
{
    auto *button = new PresenceCapsule(true, this);
    button->setObjectName(QStringLiteral("dock.expand"));
    auto *column = new QVBoxLayout(button);
    column->setContentsMargins(8, 8, 8, 12);
    column->setSpacing(4);
    // These avatars stand in a column with a layout, unlike the pill's overlapping row.
    // refreshAvatars() tells the two apart by that layout.
    m_compactAvatars = new QWidget(button);
    auto *avatars = new QVBoxLayout(m_compactAvatars);
    avatars->setContentsMargins(0, 0, 0, 0);
    avatars->setSpacing(4);
    column->addWidget(m_compactAvatars, 0, Qt::AlignHCenter);
    m_compactCount = new PresenceAmberWash(18, true, button);
    column->addWidget(m_compactCount, 0, Qt::AlignHCenter);
    m_compactMore = new TWText(QString(), presenceFont, Tokens::inkTertiary, button);
    m_compactMore->setAlignment(Qt::AlignCenter);
    column->addWidget(m_compactMore, 0, Qt::AlignHCenter);
    connect(button, &QAbstractButton::clicked, this, [this] { m_model.toggleExpanded(); });
    m_compact = button;
    return button;
}

QWidget *PresenceDock::buildPanel(QWidget *parent)
{
    auto *panel = new PresencePanel(parent);
    panel->setObjectName(QStringLiteral("dock.panel"));
    auto *column = new QVBoxLayout(panel);
    // The model's panel height counts on these numbers: 1 + 30 + 1 + 1 + 8 = 41 for the outline,
    // header, divider and shadow space. A change here needs the same change in dockPanelChrome, or
    // the list gets too much or too little room.
    column->setContentsMargins(1, 1, 1, 1 + presencePanelShadowSpace);
    column->setSpacing(0);
    auto *header = new QWidget(panel);
    header->setFixedHeight(presenceHeaderHeight);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(12, 0, 12, 0);
    headerRow->setSpacing(8);
    headerRow->addWidget(
        new TWText(QStringLiteral("Team"), presenceFont, Tokens::inkSecondary, header));
    headerRow->addStretch(1);
    auto *collapse = new QToolButton(header);
    collapse->setObjectName(QStringLiteral("dock.collapse"));
    collapse->setAutoRaise(true);
    collapse->setFixedSize(20, 20);
    collapse->setToolTip(QStringLiteral("Collapse team"));
    collapse->setAccessibleName(QStringLiteral("Collapse team"));
    auto *chevron = new TWSymbolView(QStringLiteral("chevron.down"), 11, collapse);
    chevron->setColor(Tokens::inkTertiary);
    // Without this the symbol would take the clicks meant for the button under it.
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    chevron->move(4, 4);
    connect(collapse, &QToolButton::clicked, this, [this] { m_model.setExpanded(false); });
    headerRow->addWidget(collapse);
    column->addWidget(header);
    // Leaves free the pixel row from 31 to 32, in the middle of which PresencePanel paints the
    // divider, at 30 + 1.5.
    column->addSpacing(1);
    m_scroll = new QScrollArea(panel);
    m_scroll->setObjectName(QStringLiteral("dock.list"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->viewport()->setAutoFillBackground(false);
    // The list follows the viewport's width, and its height for that width is what eventFilter()
    // measures.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Its indicators stay hidden: a bar would take the width the rows have.
    applyOverlayScrollers(m_scroll);
    column->addWidget(m_scroll, 1);
    return panel;
}

void PresenceDock::refreshAvatars(QWidget *host, QList<QWidget *> &shown, int limit, int size)
{
    const QList<DiscussionAgent> agents = m_model.agents().mid(0, limit);
    // The old avatars are deleted at once and built anew at each call, so nobody may hold on to a
    // pointer from `shown` across a refresh. Avatars that fitPill() had hidden go with them.
    qDeleteAll(shown);
    shown.clear();
    // Null for the pill's overlapping row, which has no layout. Its caller must run place()
    // afterwards, or the new avatars stay unplaced.
    auto *row = qobject_cast<QBoxLayout *>(host->layout());
    for (const DiscussionAgent &agent : agents) {
        const bool online = agent.effectiveStatus == QStringLiteral("online");
        auto *avatar
            = new AgentAvatar(agent.agentId, agent.displayName, agent.avatarColor, size, online);
        avatar->setRecipes(&m_services.recipes);
        auto *aura
            = new WorkingAura(avatar, size, online && m_services.isWorking(agent.agentId), host);
        aura->setToolTip(plainToolTip(agent.displayName));
        if (row)
            row->addWidget(aura);
        // A child made under a parent that is already visible stays hidden until it is shown, and
        // place() skips hidden children.
        aura->show();
        shown.append(aura);
    }
}

namespace {

// How much of the panel shows at `height` on its way between the pill's height and `full`.
double shownPart(int height, int full)
{
    // For a panel of 244 px the span is 200, so a height of 144 gives 0.5. A panel no taller than
    // the pill has no way to go and counts as fully shown, which also avoids dividing by zero.
    const int span = full - PresenceDockModel::collapsedHeight;
    if (span <= 0)
        return 1.0;
    return qBound(0.0, double(height - PresenceDockModel::collapsedHeight) / span, 1.0);
}

} // namespace

bool PresenceDock::moves() const
{
    // In a window that is not on screen a motion would play unseen, so heights are set at once
    // there too.
    return !reduceMotion(this) && window()->isVisible();
}

QVariantAnimation *PresenceDock::panelMotion()
{
    // Made at first use and then kept. One animation serves both directions, and m_closing tells
    // its handlers which way it runs.
    if (!m_panelMotion) {
        m_panelMotion = new QVariantAnimation(this);
        m_panelMotion->setObjectName(QStringLiteral("dock.panelMotion"));
        m_panelMotion->setEasingCurve(Tokens::motionGentle.curve);
        m_panelMotion->setDuration(int(Tokens::motionGentle.duration.count()));
        connect(m_panelMotion, &QVariantAnimation::valueChanged, this,
                [this](const QVariant &value) {
                    const int height = value.toInt();
                    m_panel->setFixedHeight(height);
                    // It fades as it moves: clear at the pill's height, whole at its own.
                    if (auto *fade
                        = qobject_cast<QGraphicsOpacityEffect *>(m_panel->graphicsEffect())) {
                        // The panel's full height is where a closing motion starts and where an
                        // opening one ends.
                        const int full = m_closing ? m_panelMotion->startValue().toInt()
                                                   : m_panelMotion->endValue().toInt();
                        fade->setOpacity(shownPart(height, full));
                    }
                });
        connect(m_panelMotion, &QVariantAnimation::finished, this, [this] {
            // The opacity effect is only needed while the panel moves; setting null deletes it,
            // and the panel draws directly again.
            m_panel->setGraphicsEffect(nullptr);
            if (!m_closing)
                return;
            // Cleared before refresh(), which keeps the pill hidden for as long as this is set.
            // The panel stays visible until here, so the pill takes its place only when the motion
            // has run to its end.
            m_closing = false;
            m_panel->hide();
            refresh();
        });
    }
    return m_panelMotion;
}

void PresenceDock::fadePanel()
{
    // An effect already in place is kept, so a motion turned round midway goes on from the opacity
    // it had.
    if (!qobject_cast<QGraphicsOpacityEffect *>(m_panel->graphicsEffect()))
        m_panel->setGraphicsEffect(new QGraphicsOpacityEffect(m_panel));
}

void PresenceDock::setPanelHeight(int height, bool opening)
{
    // Opening grows the panel from the pill's height and fades it in, ease-in-out over 0.25 s;
    // not with reduced motion, and a later height while it grows becomes its new end. Opened
    // again while it closes, it grows back from where it stands.
    const bool reopening = m_closing;
    // Cleared before the motion is set up, so that the handlers take the end value as the full
    // height and do not hide the panel when it finishes.
    m_closing = false;
    if ((opening || reopening) && moves()) {
        QVariantAnimation *motion = panelMotion();
        // Suppose a panel of 223 px is opened again when closing has brought it down to 120. It
        // starts from 120, not 44, and its opacity is (120 - 44) / (223 - 44), about 0.42, in both
        // directions, so neither height nor fade jumps.
        const int from = opening ? PresenceDockModel::collapsedHeight : m_panel->height();
        motion->stop();
        motion->setStartValue(from);
        motion->setEndValue(height);
        fadePanel();
        // Set before the start, so the panel is not seen at its old height first.
        m_panel->setFixedHeight(from);
        motion->start();
        return;
    }
    // Only the target moves here. Setting the height directly would be undone by the next step of
    // the motion.
    if (m_panelMotion && m_panelMotion->state() == QAbstractAnimation::Running) {
        m_panelMotion->setEndValue(height);
        return;
    }
    m_panel->setGraphicsEffect(nullptr);
    m_panel->setFixedHeight(height);
}

void PresenceDock::closePanel()
{
    // Closing shrinks the panel back to the pill's height as it fades, and the pill then takes
    // its place.
    m_closing = true;
    QVariantAnimation *motion = panelMotion();
    motion->stop();
    // The start value doubles as the full height for the fade, so it is taken from the panel as it
    // stands. The panel is hidden in the finished handler, not here.
    motion->setStartValue(m_panel->height());
    motion->setEndValue(PresenceDockModel::collapsedHeight);
    fadePanel();
    motion->start();
}

bool PresenceDock::closing() const
{
    return m_closing;
}

QWidget *PresenceDock::popover() const
{
    // A closed popover is kept for the next opening, so its mere existence does not mean that it
    // is open.
    return m_popover && m_popover->isVisible() ? m_popover.data() : nullptr;
}

void PresenceDock::openPopover()
{
    if (!m_popover) {
        m_popover = new QFrame(this, Qt::Popup);
        m_popover->setObjectName(QStringLiteral("dock.popover"));
        m_popover->setFixedSize(popoverSize);
        auto *layout = new QVBoxLayout(m_popover);
        layout->setContentsMargins(0, 0, 0, 0);
        m_popover->installEventFilter(this);
    }
    // There is one panel for both places. Taking it out of the stack brings its list and scroll
    // position along, and refresh() puts it back when the popover is no longer wanted.
    if (m_panel->parentWidget() != m_popover) {
        m_panel->setParent(m_popover);
        m_popover->layout()->addWidget(m_panel);
    }
    // Fixes the width as well as the height. The width limit has to be lifted again when the panel
    // returns to the dock.
    m_panel->setFixedSize(popoverSize);
    // Changing a widget's parent hides it, so it has to be shown again.
    m_panel->show();
    // Beside the button, towards the content.
    WindowPlacement::placePopover(m_popover, m_compact, 4,
                                  WindowPlacement::Side::TrailingBottomsLevel);
    // Shown only after it has been placed, so it does not appear elsewhere and then jump.
    m_popover->show();
}

void PresenceDock::refreshPanel()
{
    const ParticipantsSidebarScope &scope = m_model.scope();
    // The list is costly to lose: a new one starts unscrolled. It is kept through ordinary changes
    // and made again only when the scope differs or there is none yet.
    if (!m_list || m_listScope != scope) {
        // takeWidget() hands the old content back to the caller, so it is deleted here, and the
        // old list goes with it.
        delete m_scroll->takeWidget();
        auto *padding = new QWidget;
        padding->setAutoFillBackground(false);
        auto *around = new QVBoxLayout(padding);
        around->setContentsMargins(8, 8, 8, 28);
        m_list = m_services.makeList(scope, padding);
        m_listScope = scope;
        // makeList() may return nothing. The panel then stays empty, and the next call tries again
        // because m_list is still null.
        if (m_list) {
            around->addWidget(m_list);
            m_list->installEventFilter(this);
        }
        around->addStretch(1);
        m_scroll->setWidget(padding);
    }
}

void PresenceDock::refresh()
{
    const PresenceDockModel::Mode mode = m_model.mode();
    // Focus folds the dock into its button: a panel open in the dock closes rather than float
    // over the room as the button's popover, which opens when the person asks for it.
    const std::optional<int> before = std::exchange(m_shownMode, int(mode));
    // On the first refresh there is no mode before, so an open state kept in the defaults is left
    // as it is and a compact dock starts with its popover.
    if (mode == PresenceDockModel::Mode::Compact && before
        && *before != int(PresenceDockModel::Mode::Compact) && m_model.expanded()) {
        // The change signal arrives while this call still runs, and the inner refresh() draws
        // everything. The new mode is already stored, so that inner call does not come in here
        // again, and this one has nothing left to do.
        m_model.setExpanded(false); // drawn again through the model's change
        return;
    }
    const PresenceDockModel::Hint hint = m_model.hint();
    const bool expanded = m_model.expanded();

    // The network hint folds in and out, and its look fades in as the phase changes.
    const bool networkHint = hint == PresenceDockModel::Hint::Network;
    const NetworkPhase phase = m_model.networkPhase();
    Motion::fold(m_networkHint, networkHint, Tokens::motionGentle);
    // The fade is for a hint that was already there with another phase. One that just appears has
    // no shown phase yet and only folds in.
    if (networkHint && m_shownPhase && *m_shownPhase != phase)
        Motion::fadeIn(m_networkCapsule, Tokens::motionGentle);
    m_shownPhase = networkHint ? std::optional<NetworkPhase>(phase) : std::nullopt;
    const bool reconnecting = phase == NetworkPhase::Reconnecting;
    static_cast<PresenceDot *>(m_networkDot)
        ->setColor(reconnecting ? Tokens::warning : Tokens::inkTertiary);
    m_networkText->setText(reconnecting ? QStringLiteral("Reconnecting…")
                                        : QStringLiteral("Offline"));
    m_networkCapsule->setAccessibleName(reconnecting ? QStringLiteral("Reconnecting to the network")
                                                     : QStringLiteral("Offline"));
    m_connectionHint->setVisible(hint == PresenceDockModel::Hint::Connection);

    const bool docked
        = mode == PresenceDockModel::Mode::Full || mode == PresenceDockModel::Mode::Loading;
    const bool panelInDock = docked && expanded;
    // isVisibleTo() asks whether the panel would show inside the dock, so the answer holds while
    // the dock itself is off screen.
    const bool panelShownInDock
        = m_panel->parentWidget() == m_pill->parentWidget() && m_panel->isVisibleTo(this);
    if (!docked && m_closing) {
        // A motion stopped midway does not reach its finished handler, so the clean-up is done
        // here as well. m_panelMotion is not null, because closePanel() creates it when it sets
        // m_closing.
        m_closing = false;
        m_panelMotion->stop();
        m_panel->setGraphicsEffect(nullptr);
        m_panel->hide();
    } else if (docked && !expanded && panelShownInDock && !m_closing && moves()) {
        // Has to come before the visibility lines below: it sets m_closing, which keeps the pill
        // hidden and the panel shown until the motion ends. Without motion the panel is simply
        // hidden further down.
        closePanel();
    }
    m_pill->setVisible(mode == PresenceDockModel::Mode::Full && !expanded && !m_closing);
    m_loadingPill->setVisible(mode == PresenceDockModel::Mode::Loading && !expanded && !m_closing);
    m_compact->setVisible(mode == PresenceDockModel::Mode::Compact);

    const QString needYou = m_model.needYouPart();
    const qsizetype waiting = m_model.needsYouAgents().size();
    // In full mode the pill is kept up to date even behind an open panel, so it is right the
    // moment the panel closes.
    if (m_pill->isVisibleTo(this) || mode == PresenceDockModel::Mode::Full) {
        auto *row = m_pill->findChild<PresenceOverlapRow *>();
        refreshAvatars(row, m_pillShown, pillAvatars, presencePillAvatar);
        row->place();
        m_summary->setText(m_model.summary());
        m_badge->setVisible(waiting > 0);
        m_badge->setText(QString::number(waiting) + QStringLiteral(" needs you"));
        static_cast<TWSymbolView *>(m_chevron)->setSymbol(expanded ? QStringLiteral("chevron.down")
                                                                   : QStringLiteral("chevron.up"));
        m_pill->setToolTip(expanded ? QStringLiteral("Hide participants")
                                    : QStringLiteral("Show participants"));
        m_pill->setAccessibleName(QStringLiteral("Participants — ") + m_model.summary() + needYou);
    }
    if (mode == PresenceDockModel::Mode::Loading) {
        const int count = m_model.placeholderCount();
        // Placeholders are made again only for a new count. Other changes arrive while loading,
        // and each would otherwise replace the skeletons.
        if (count != m_placeholderCount) {
            m_placeholderCount = count;
            auto *row = m_loadingPill->findChild<PresenceOverlapRow *>();
            qDeleteAll(row->findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
            for (double phase : PresenceDockModel::placeholderPhases(count)) {
                auto *shape = new TWSkeleton(m_services.shimmer, 11, presencePillAvatar,
                                             presencePillAvatar, phase, row);
                shape->show();
            }
            row->place();
        }
    }
    if (mode == PresenceDockModel::Mode::Compact) {
        refreshAvatars(m_compactAvatars, m_compactShown, compactAvatars, presenceCompactAvatar);
        const qsizetype listed = m_model.agents().size();
        m_compactCount->setVisible(waiting > 0);
        m_compactCount->setText(QString::number(waiting));
        m_compactMore->setVisible(waiting == 0 && listed > compactAvatars);
        // For a list of compactAvatars or fewer this number is zero or below, but the line above
        // hides the label then.
        m_compactMore->setText(QStringLiteral("+") + QString::number(listed - compactAvatars));
        m_compact->setToolTip(waiting > 0
                                  ? QString::number(waiting) + QStringLiteral(" waiting on you")
                                  : QStringLiteral("Team"));
        m_compact->setAccessibleName(QStringLiteral("Team") + needYou);
    }

    if (panelInDock || (mode == PresenceDockModel::Mode::Compact && expanded))
        refreshPanel();
    if (mode == PresenceDockModel::Mode::Compact && expanded) {
        // An open popover is left where it is. Otherwise each change of the model would place and
        // show it again.
        if (!popover())
            openPopover();
    } else {
        // Hiding runs into eventFilter(), which collapses the model. After a click that collapsed
        // it first, that call finds nothing to change and returns.
        if (m_popover && m_popover->isVisible())
            m_popover->hide();
        // Brings the panel back from the popover. The move leaves it hidden, so if it is wanted in
        // the dock the test below takes it as opening and it grows from the pill's height.
        if (m_panel->parentWidget() != m_pill->parentWidget()) {
            QWidget *stack = m_pill->parentWidget();
            m_panel->setParent(stack);
            static_cast<QVBoxLayout *>(stack->layout())->addWidget(m_panel);
            // It spans the dock's width again.
            m_panel->setMinimumWidth(0);
            m_panel->setMaximumWidth(QWIDGETSIZE_MAX);
        }
        // Must be read before setVisible(), after which a panel just opened looks like one that
        // was open all along.
        const bool opening = panelInDock && !m_panel->isVisibleTo(this);
        m_panel->setVisible(panelInDock || m_closing);
        if (panelInDock)
            setPanelHeight(m_model.panelHeight(), opening);
    }
    // Fitted after the texts and the badge are set, since their widths decide how many avatars
    // remain.
    fitPill();
    updateGeometry();
    // The mode is tested first, so a draw of the loading pill leaves the flag alone. The first
    // draw past loading sets it, and the signal goes out that one time.
    if (mode != PresenceDockModel::Mode::Loading && !std::exchange(m_agentsShown, true)) {
        QWidget *shown = mode == PresenceDockModel::Mode::Compact ? m_compact
            : expanded                                            ? m_panel
            : mode == PresenceDockModel::Mode::Full               ? m_pill
                                                                  : nullptr;
        // Waits until the widget in view has been painted. With none to wait for, as in a hidden
        // and collapsed dock, the signal goes out at once.
        if (shown)
            onNextPaint(shown, [this] { Q_EMIT agentsDrawn(); });
        else
            Q_EMIT agentsDrawn();
    }
}

void PresenceDock::fitPill()
{
    // The pill keeps its texts whole in the width the dock is given: it shows fewer avatars
    // (all of them are in the panel) before its summary is cut.
    auto *row = m_pill->findChild<PresenceOverlapRow *>();
    if (!row)
        return;
    const int room = width() - 2 * presenceInset;
    const int spacing = m_pill->layout()->spacing();
    // All avatars are shown again before measuring. Otherwise those cut in a narrow dock would not
    // come back when it grows wider.
    for (QWidget *avatar : std::as_const(m_pillShown))
        avatar->setVisible(true);
    row->place();
    int shown = int(m_pillShown.size());
    const int withAvatars = m_pill->sizeHint().width();
    // The spacing belongs to the avatars' share: when the row hides, the gap beside it goes too.
    const int avatarsWidth = shown > 0 ? row->width() + spacing : 0;
    // Gives the pill's width for fewer avatars without laying it out again. With three avatars and
    // a pill of 300 px the row takes 50 + 8 = 58. Two avatars then need 300 - 58 + 22 + 14 + 8 =
    // 286, one needs 272, none 242. In a dock 300 px wide the room is 284, so one avatar stays.
    const auto widthWith = [&](int avatars) {
        if (avatars == 0)
            return withAvatars - avatarsWidth;
        return withAvatars - avatarsWidth + presencePillAvatar
            + (avatars - 1) * (presencePillAvatar - 8) + spacing;
    };
    while (shown > 0 && widthWith(shown) > room)
        --shown;
    // The cut is made at the end, so the first agents in the model's order stay.
    for (qsizetype i = shown; i < m_pillShown.size(); ++i)
        m_pillShown.at(i)->setVisible(false);
    // Places the remaining avatars and takes the row away altogether when none is left.
    row->place();
}

void PresenceDock::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Behind an open panel the pill need not be fitted; refresh() does it before the pill is seen
    // again.
    if (m_pill->isVisibleTo(this))
        fitPill();
}

QSize PresenceDock::sizeHint() const
{
    return QWidget::sizeHint();
}

// Watches the popover and the list without holding any event back. The measuring is queued because
// it sets the list's minimum height, which would otherwise start a new layout in the middle of the
// one being reported.
bool PresenceDock::eventFilter(QObject *watched, QEvent *event)
{
    // A click outside closes the popover: the panel is no longer open.
    if (watched == m_popover && event->type() == QEvent::Hide)
        m_model.setExpanded(false);
    // The list's own height, with its padding, sizes the panel; the list keeps that height, so
    // the panel's scroll view is the one that scrolls.
    if (watched == m_list
        && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize))
        QMetaObject::invokeMethod(
            this,
            [this] {
                // The call runs later, and the list can be gone by then.
                if (!m_list)
                    return;
                // Rows that wrap need the width to know their height. Before the list has a width,
                // its size hint has to do.
                const int height = m_list->hasHeightForWidth() && m_list->width() > 0
                    ? m_list->heightForWidth(m_list->width())
                    : m_list->sizeHint().height();
                m_list->setMinimumHeight(height);
                // The 36 px are the margins of 8 above and 28 below that refreshPanel() puts
                // around the list. A list of 138 px reports 174, and the model adds 41 for a panel
                // of 215. The resulting refresh may bring another layout event, but an unchanged
                // height stops there.
                m_model.setMeasuredContentHeight(height + 36);
            },
            Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

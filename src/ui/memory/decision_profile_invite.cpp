/*
 * Shows a small invitation card in the bottom right corner of a detail area and decides when it is
 * up. The overlay is a sibling laid over that area: milestone, first-run overlay and preference
 * signals lead to refresh, which compares the wanted state with m_showing and either starts a
 * slide or switches at once. When a slide in ends, and on later layout changes, place picks the
 * card's form and position. The card itself just emits requests; the overlay turns them into a hub
 * post or a stored preference, and the preference's change signal comes back through refresh.
 */
#include "decision_profile_invite.h"

#include "app/shell_notifications.h"
#include "app/status/agent_reply_milestone.h"
#include "foundation/settings/app_preferences.h"
#include "ui/kit/first_run_overlay_state.h"
#include "ui/kit/icons.h"
#include "ui/kit/keep_clear.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/tokens.h"
#include "ui/settings/settings_primitives.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace {

const QString inviteTitle = QStringLiteral("How you like decisions made");
const QString inviteLine = QStringLiteral(
    "A couple of quick, odd questions — about furniture and cooking, not code — so agents match "
    "how you like decisions made.");

// Room around the card for its shadow (blur 12, 4 down).
constexpr int shadowMargin = 16;
// Between the card and the composer it stands above.
// Between the screen above the card's room and the card.
constexpr int roomGap = 12;

// The close button: the "xmark" symbol at 11 px in the tertiary colour, nothing else.
class InviteCloseButton final : public QAbstractButton
{
public:
    explicit InviteCloseButton(QWidget *parent)
        : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        // Tab can reach the button, while a click leaves the focus where it was.
        setFocusPolicy(Qt::TabFocus);
    }
    QSize sizeHint() const override { return {20, 20}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Dividing by 2.0 keeps the half pixel: at 20 px the symbol starts at 4.5 on both axes, so
        // it is truly centred.
        const QRectF symbol(QPointF((width() - 11) / 2.0, (height() - 11) / 2.0), QSizeF(11, 11));
        paintKitIcon(p, symbol, QStringLiteral("xmark"), Tokens::inkTertiary.resolve(this));
    }
};

} // namespace

// A pure check of its argument, so it has to be asked again when a fact changes. With a reply seen
// but the first deploy overlay still up it is false; it turns true once that overlay goes,
// provided the other two flags are false as well.
bool decisionInviteShouldShow(const DecisionInviteFacts &facts)
{
    return facts.replySeen && !facts.firstDeployVisible && !facts.firstConversationVisible
        && !facts.intakeSeen;
}

DecisionProfileInviteCard::DecisionProfileInviteCard(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("decisionInvite.card"));
    setAccessibleName(inviteTitle);
    setFixedWidth(cardWidth);
    // Leaves the corners outside the rounded shape painted in paintEvent clear, so the overlay's
    // shadow shows there.
    setAttribute(Qt::WA_TranslucentBackground);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 18);
    column->setSpacing(10);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(12);
    auto *title = new TWText(inviteTitle, Tokens::typeHeadline, Tokens::ink, this);
    title->setObjectName(QStringLiteral("decisionInvite.title"));
    m_dismiss = new InviteCloseButton(this);
    m_dismiss->setObjectName(QStringLiteral("decisionInvite.dismiss"));
    m_dismiss->setAccessibleName(QStringLiteral("Dismiss"));
    titleRow->addWidget(title, 1, Qt::AlignTop);
    titleRow->addWidget(m_dismiss, 0, Qt::AlignTop);
    column->addLayout(titleRow);

    auto *line = new TWText(inviteLine, Tokens::typeCallout, Tokens::inkSecondary, this);
    line->setObjectName(QStringLiteral("decisionInvite.text"));
    line->setWordWrap(true);
    column->addWidget(line);
    m_line = line;

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    auto *notNow = new QPushButton(QStringLiteral("Not now"), this);
    notNow->setObjectName(QStringLiteral("decisionInvite.notNow"));
    notNow->setFont(kitFont(Tokens::typeCallout));
    notNow->setFlat(true);
    notNow->setAutoDefault(false);
    tintSettingsButton(notNow, Tokens::inkTertiary, false);
    m_notNow = notNow;
    auto *primary = new QPushButton(QStringLiteral("Answer a few questions"), this);
    primary->setObjectName(QStringLiteral("decisionInvite.primary"));
    primary->setFont(kitFont(Tokens::typeCallout));
    primary->setAutoDefault(false);
    primary->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    tintSettingsButton(primary, Tokens::accent, true);
    m_primary = primary;
    buttons->addWidget(notNow);
    buttons->addWidget(primary);
    column->addLayout(buttons);

    connect(m_dismiss, &QAbstractButton::clicked, this,
            &DecisionProfileInviteCard::dismissRequested);
    connect(m_notNow, &QAbstractButton::clicked, this,
            &DecisionProfileInviteCard::dismissRequested);
    connect(m_primary, &QAbstractButton::clicked, this,
            &DecisionProfileInviteCard::customizeRequested);
}

// Hiding the line takes it out of the column, so the card's size hint shrinks by the amount
// lineHeight gives.
void DecisionProfileInviteCard::setCompact(bool compact)
{
    if (compact == m_compact)
        return;
    m_compact = compact;
    m_line->setVisible(!compact);
}

// What the card loses in height when compact: the wrapped text plus the one column gap that goes
// with it. It is worked out from the width between the side margins (cardWidth less 40), not from
// the line's geometry, so it also holds while the line is hidden. Text 36 high gives 36 + 10 = 46.
int DecisionProfileInviteCard::lineHeight() const
{
    const QMargins margins = layout()->contentsMargins();
    return m_line->heightForWidth(cardWidth - margins.left() - margins.right())
        + layout()->spacing();
}

void DecisionProfileInviteCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half pixel inset puts the centre of the 1 px outline on pixel centres, so it stays crisp
    // and inside the widget.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    p.fillPath(path, Tokens::cardRaised.resolve(this));
    p.setPen(QPen(Tokens::hairline.resolve(this), 1));
    p.drawPath(path);
}

// detailArea must already have a parent and sit in its window: the parent becomes the overlay's
// own, which puts restingGeometry and the detail area's geometry in the same coordinates, and the
// window is looked up once, here.
DecisionProfileInviteOverlay::DecisionProfileInviteOverlay(Services services, QWidget *detailArea)
    : QWidget(detailArea->parentWidget())
    , m_services(services)
    , m_detail(detailArea)
{
    setObjectName(QStringLiteral("decisionInvite.overlay"));
    setAttribute(Qt::WA_NoSystemBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(shadowMargin, shadowMargin, shadowMargin, shadowMargin);
    m_card = new DecisionProfileInviteCard(this);
    layout->addWidget(m_card);
    m_opacity = new QGraphicsOpacityEffect(this);
    m_opacity->setOpacity(1);
    // Set on the overlay, the effect fades card and shadow as one.
    setGraphicsEffect(m_opacity);
    hide();
    // A toast over the window stands clear of the card.
    KeepClear::mark(m_card);

    connect(m_card, &DecisionProfileInviteCard::customizeRequested, this,
            [this] { m_services.hub.post(ShellNotification::openDecisionIntake, true); });
    // Nothing is hidden here; the card leaves when the preference's change signal reaches refresh.
    connect(m_card, &DecisionProfileInviteCard::dismissRequested, this,
            [this] { m_services.preferences.setDecisionIntakeSeen(true); });
    connect(&m_services.milestone, &AgentReplyMilestone::hasOccurredChanged, this,
            &DecisionProfileInviteOverlay::refresh);
    connect(&m_services.overlays, &FirstRunOverlayState::changed, this,
            &DecisionProfileInviteOverlay::refresh);
    connect(&m_services.preferences, &AppPreferences::decisionIntakeSeenChanged, this,
            &DecisionProfileInviteOverlay::refresh);
    detailArea->installEventFilter(this);
    // The composer it keeps clear of comes, goes, grows or moves.
    detailArea->window()->installEventFilter(this);
    // The signals report later changes alone, so facts that already hold are picked up here.
    refresh();
}

bool DecisionProfileInviteOverlay::shouldShow() const
{
    return decisionInviteShouldShow({
        .replySeen = m_services.milestone.hasOccurred(),
        .firstDeployVisible = m_services.overlays.firstDeployVisible(),
        .firstConversationVisible = m_services.overlays.firstConversationVisible(),
        .intakeSeen = m_services.preferences.decisionIntakeSeen(),
    });
}

void DecisionProfileInviteOverlay::paintEvent(QPaintEvent *)
{
    // The kit's card shadow under the card, drawn here: the overlay already fades through an
    // effect, and effects do not nest.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const ShadowToken token = Tokens::cardShadow();
    const QRectF card = QRectF(m_card->geometry()).translated(token.dx, token.dy);
    // A radius of 12 gives 6 rings; below 2 there are none, and the divisions by rings are never
    // reached.
    const int rings = int(token.radius / 2);
    for (int ring = rings; ring >= 1; --ring) {
        QColor tone = token.color;
        // The weights fall from the innermost ring outward and add up to the token's alpha. With 6
        // rings they are 6/21 down to 1/21 of it, so the stack is darkest at the card's edge and
        // thins out.
        tone.setAlphaF(token.color.alphaF() * 2.0 / (rings + 1) * (rings + 1 - ring) / rings);
        p.setBrush(tone);
        // The outermost ring reaches half the radius past the card: 6 px for a radius of 12, and 1
        // px for the innermost of 6 rings.
        const qreal grow = ring * token.radius / (2.0 * rings);
        p.drawRoundedRect(card.adjusted(-grow, -grow, grow, grow), 16 + grow, 16 + grow);
    }
}

bool DecisionProfileInviteOverlay::eventFilter(QObject *watched, QEvent *event)
{
    // While a slide runs, each frame reads restingGeometry afresh and its end calls place, so
    // placing here as well would make the card jump to its resting spot.
    if (watched == m_detail && (event->type() == QEvent::Resize || event->type() == QEvent::Move)
        && m_showing && !(m_motion && m_motion->state() == QAbstractAnimation::Running))
        place();
    if (m_detail && watched == m_detail->window() && event->type() == KeepClear::changedEvent()
        && m_showing && !(m_motion && m_motion->state() == QAbstractAnimation::Running))
        place();
    return QWidget::eventFilter(watched, event);
}

QRect DecisionProfileInviteOverlay::restingGeometry() const
{
    const QSize size = sizeHint();
    const QRect detail = m_detail ? m_detail->geometry() : parentWidget()->rect();
    // QRect::right() is one less than the true edge, hence the + 1. The overlay reaches
    // shadowMargin beyond the card, so that much is taken off the inset and the card itself ends
    // trailingInset from the edge.
    const int left = detail.right() + 1 - (trailingInset - shadowMargin) - size.width();
    // In the room at the foot of the detail area the card takes (`takeRoom`).
    const int bottom = detail.bottom() + 1 - bottomInset;
    // In a detail area too short for it, the card stays level with the area's top and runs over at
    // the foot instead.
    const int top = std::max(detail.top() - shadowMargin, bottom + shadowMargin - size.height());
    return {left, top, size.width(), size.height()};
}

void DecisionProfileInviteOverlay::takeRoom(bool taken)
{
    // Its own room: the screen above it leaves the strip free, so the card covers none of its
    // text or controls (a board's lane, Reset's buttons, a composer).
    if (m_detail)
        KeepClear::takeFootRoom(
            m_detail, this,
            taken ? sizeHint().height() - 2 * shadowMargin + bottomInset + roomGap : 0);
}

// Called only while m_showing is true. Giving way leaves that flag set, so a later layout change
// comes back here and can show the card again.
void DecisionProfileInviteOverlay::place()
{
    // Whole while the screen keeps what it keeps beside the strip; else compact; where even that
    // would leave the screen less, it gives way until the screen has the room.
    const int card = m_card->hasHeightForWidth()
        ? m_card->heightForWidth(DecisionProfileInviteCard::cardWidth)
        : m_card->sizeHint().height();
    // Gives the same figure in either form, so the choice doesn't depend on the last one: a whole
    // card of 150 with a line of 46 counts as 104, and the compact card measures 104 already.
    const int compact
        = card - (m_card->isCompact() ? 0 : m_card->lineHeight()) + bottomInset + roomGap;
    if (m_detail) {
        const KeepClear::FootFit fit
            = KeepClear::fitAtFoot(m_detail, compact + m_card->lineHeight(), compact,
                                   DecisionProfileInviteCard::cardWidth + trailingInset);
        // Must come before takeRoom and restingGeometry, which both read a size hint that depends
        // on the form.
        m_card->setCompact(fit != KeepClear::FootFit::Whole);
        if (fit == KeepClear::FootFit::GiveWay) {
            hide();
            takeRoom(false);
            return;
        }
        show();
    }
    takeRoom(true);
    setGeometry(restingGeometry());
    raise();
}

void DecisionProfileInviteOverlay::refresh()
{
    const bool show = shouldShow();
    if (show == m_showing)
        return;
    m_showing = show;
    // Stopping midway doesn't emit finished, so the old slide's end handler can't act on the new
    // state.
    if (m_motion)
        m_motion->stop();
    if (reduceMotion(this) || !parentWidget()->isVisible()) {
        // An interrupted slide may have left the opacity partway.
        m_opacity->setOpacity(1);
        setVisible(show);
        // Comes after setVisible because place may hide the overlay again.
        if (show)
            place();
        else
            takeRoom(false);
        return;
    }
    // Slides in from the trailing edge as it fades in, and leaves the same way.
    auto *motion = new QVariantAnimation(this);
    motion->setDuration(int(Tokens::motionStandard.duration.count()));
    motion->setEasingCurve(Tokens::motionStandard.curve);
    // Leaving starts from the current opacity, which is also the slide's progress, so a card
    // caught at 0.4 goes out from there.
    motion->setStartValue(show ? 0.0 : m_opacity->opacity());
    motion->setEndValue(show ? 1.0 : 0.0);
    connect(motion, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const qreal progress = value.toReal();
        const QRect resting = restingGeometry();
        // At progress 0.25 an overlay 400 wide stands 300 px right of its resting place.
        setGeometry(resting.translated(qRound((1 - progress) * resting.width()), 0));
        m_opacity->setOpacity(progress);
    });
    connect(motion, &QVariantAnimation::finished, this, [this] {
        if (!m_showing) {
            hide();
            // The room is given back only now, so the screen doesn't spread under a card still
            // sliding out.
            takeRoom(false);
        } else {
            place();
        }
    });
    if (show) {
        m_opacity->setOpacity(0);
        // Frees the strip before the card slides into it.
        takeRoom(true);
        setGeometry(restingGeometry().translated(restingGeometry().width(), 0));
        QWidget::show();
        raise();
    }
    m_motion = motion;
    motion->start(QAbstractAnimation::DeleteWhenStopped);
}

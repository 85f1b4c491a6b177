#include "ui/onboarding/first_run/first_run_cards_overlay.h"

#include "realtime/managed_coordinator_name.h"
#include "realtime/workspace_roster_store.h"
#include "ui/kit/keep_clear.h"
#include "ui/kit/tokens.h"
#include "ui/onboarding/first_run/first_run_cards.h"
#include "ui/onboarding/first_run/first_run_composer_prefill.h"
#include "ui/onboarding/first_run/first_run_overlays.h"
#include "ui/onboarding/first_run/models/first_conversation_guide_model.h"
#include "ui/onboarding/first_run/models/first_deploy_nudge_model.h"
#include "ui/onboarding/first_run/models/first_run_surroundings.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLayout>
#include <QVariantAnimation>

#include <algorithm>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

namespace {

// How far a card travels as it slides in.
constexpr int slideDistance = 48;
// Around the card, where its shadow is drawn.
constexpr QMargins shadowRoom {12, 4, 12, 16};
// Between a card and the composer it stands above.

} // namespace

FirstRunCardsOverlay::FirstRunCardsOverlay(Services services,
                                           std::unique_ptr<FirstRunSurroundings> world,
                                           QWidget *detailArea)
    : QWidget(detailArea->parentWidget())
    , m_detail(detailArea)
    , m_world(std::move(world))
{
    build(services);
}

FirstRunCardsOverlay::~FirstRunCardsOverlay()
{
    // The models read the surroundings and the prefill, which go before the children would.
    delete m_guide;
    delete m_nudge;
}

void FirstRunCardsOverlay::build(const Services &services)
{
    setObjectName(QStringLiteral("firstRunCards"));
    setAttribute(Qt::WA_TranslucentBackground);
    m_prefill = std::make_unique<FirstRunComposerPrefill>(services.prefill);
    // The nudge first: it decides before the guide whether its card is up.
    m_nudge = new FirstDeployNudgeModel(
        {*m_world, services.recipes, services.router, services.overlays, services.defaults}, this);
    m_guide = new FirstConversationGuideModel(
        {*m_world, services.recipes, services.firstMessage, services.roomsNav, services.router,
         *m_prefill, services.overlays, services.defaults, services.notifications},
        this);
    m_nudgeCard = new FirstDeployNudgeCard(
        services.help, [this] { m_nudge->create(); }, [this] { m_nudge->dismiss(); }, this);
    // Who hands out the cards follows the roster: a managed coordinator may join or leave.
    m_managedName = &services.managedName;
    connect(&services.roster, &WorkspaceRosterStore::agentsChanged, this,
            &FirstRunCardsOverlay::refresh);
    m_guideCard = new FirstConversationGuideCard(services.help,
                                                 {[this] { m_guide->performPrimary(); },
                                                  [this] { m_guide->performRecover(); },
                                                  [this] { m_guide->dismiss(); }},
                                                 this);
    m_nudgeCard->hide();
    m_guideCard->hide();
    m_motion = new QVariantAnimation(this);
    m_motion->setDuration(int(Tokens::motionStandard.duration.count()));
    m_motion->setEasingCurve(Tokens::motionStandard.curve);
    connect(m_motion, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_progress = value.toReal();
        if (m_opacity)
            m_opacity->setOpacity(m_progress);
        place();
    });
    // The fade's effect lives only while the card moves: the card's own shadow is an effect
    // too, and a still card is drawn without nesting them.
    connect(m_motion, &QVariantAnimation::finished, this, [this] {
        setGraphicsEffect(nullptr);
        if (!m_wanted) {
            hide();
            reserveRoom(0);
        }
    });
    connect(m_nudge, &FirstDeployNudgeModel::changed, this, &FirstRunCardsOverlay::refresh);
    connect(m_guide, &FirstConversationGuideModel::changed, this, &FirstRunCardsOverlay::refresh);
    m_detail->installEventFilter(this);
    // A toast over the window stands clear of the cards.
    KeepClear::mark(m_nudgeCard);
    KeepClear::mark(m_guideCard);
    // The composer it keeps clear of comes, goes, grows or moves.
    m_detail->window()->installEventFilter(this);
    // A card that grows or shrinks (a warning line comes or goes) is placed again.
    m_nudgeCard->installEventFilter(this);
    m_guideCard->installEventFilter(this);
    hide();
    refresh();
}

QWidget *FirstRunCardsOverlay::shownCard() const
{
    return isVisible() ? m_wanted : nullptr;
}

void FirstRunCardsOverlay::refresh()
{
    QWidget *wanted = nullptr;
    if (m_nudge->shouldShow())
        wanted = m_nudgeCard;
    else if (m_guide->cardVisible())
        wanted = m_guideCard;
    if (wanted == m_guideCard)
        m_guideCard->setState(m_guide->displayedStep(), m_guide->currentSignals().blocker);
    m_nudgeCard->setCoordinator(m_managedName->get());
    const bool entering = wanted && !m_wanted;
    const bool leaving = !wanted && m_wanted;
    m_wanted = wanted;
    if (wanted) {
        QWidget *other = wanted == m_nudgeCard ? static_cast<QWidget *>(m_guideCard) : m_nudgeCard;
        other->hide();
        wanted->show();
    }
    if (entering || leaving)
        animate(entering);
    else
        place();
}

void FirstRunCardsOverlay::animate(bool entering)
{
    m_motion->stop();
    if (entering)
        show();
    if (reduceMotion(this) || !isVisible()) {
        m_progress = entering ? 1 : 0;
        setGraphicsEffect(nullptr);
        if (!entering) {
            hide();
            reserveRoom(0);
        }
        place();
        return;
    }
    if (!m_opacity) {
        m_opacity = new QGraphicsOpacityEffect(this);
        setGraphicsEffect(m_opacity);
    }
    if (entering && m_progress >= 1)
        m_progress = 0;
    m_opacity->setOpacity(m_progress);
    m_motion->setStartValue(m_progress);
    m_motion->setEndValue(entering ? 1.0 : 0.0);
    m_motion->start();
    place();
}

void FirstRunCardsOverlay::reserveRoom(int height)
{
    if (m_detail)
        KeepClear::takeFootRoom(m_detail, this, height);
}

void FirstRunCardsOverlay::place()
{
    if (!m_detail)
        return;
    QWidget *card = m_wanted;
    if (!card)
        card = m_guideCard->isVisible() ? static_cast<QWidget *>(m_guideCard) : m_nudgeCard;
    const int width = FirstRunCardShell::cardWidth;
    auto *shell = static_cast<FirstRunCardShell *>(card);
    // Whole while the screen keeps what it keeps beside its strip (a conversation's five lines, a
    // lane's card); else compact, its title and its buttons; where even that would leave the
    // screen less, it gives way until the screen has the room.
    const KeepClear::FootFit fit = KeepClear::fitAtFoot(
        m_detail, shell->heightFor(width, false) + bottomInset + roomGap,
        shell->heightFor(width, true) + bottomInset + roomGap, width + trailingInset);
    const bool compact = fit != KeepClear::FootFit::Whole;
    shell->setCompact(compact);
    if (m_wanted) {
        if (fit == KeepClear::FootFit::GiveWay) {
            hide();
            reserveRoom(0);
            return;
        }
        show();
    }
    const int height = shell->heightFor(width, compact);
    card->setGeometry(shadowRoom.left(), shadowRoom.top(), width, height);
    // Its own room: a strip along the detail area's foot that the screen above it leaves free,
    // so the card covers none of the screen's text or controls (its composer included).
    if (isVisible())
        reserveRoom(height + bottomInset + roomGap);
    const QRect detail = m_detail->geometry();
    const int x = detail.right() + 1 - trailingInset - width - shadowRoom.left()
        + int((1 - m_progress) * slideDistance);
    const int y = detail.bottom() + 1 - bottomInset - height - shadowRoom.top();
    setGeometry(x, y, width + shadowRoom.left() + shadowRoom.right(),
                height + shadowRoom.top() + shadowRoom.bottom());
    raise();
}

bool FirstRunCardsOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_detail && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        place();
    // Given way, it looks again whether the screen has the room.
    if (m_detail && watched == m_detail->window() && event->type() == KeepClear::changedEvent()
        && (isVisible() || m_wanted))
        place();
    if (watched == m_wanted && event->type() == QEvent::LayoutRequest)
        QMetaObject::invokeMethod(this, &FirstRunCardsOverlay::place, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

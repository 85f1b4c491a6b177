#include "ui/onboarding/first_run/first_run_cards_overlay.h"

#include "app/app_context.h"
#include "discussion/conversation_services.h"
#include "rooms/room_services.h"
#include "teams/team_services.h"
#include "ui/kit/tokens.h"
#include "ui/onboarding/first_run/first_run_cards.h"
#include "ui/onboarding/first_run/first_run_composer_prefill.h"
#include "ui/onboarding/first_run/first_run_overlays.h"
#include "ui/onboarding/first_run/models/first_conversation_guide_model.h"
#include "ui/onboarding/first_run/models/first_deploy_nudge_model.h"
#include "ui/onboarding/first_run/program_first_run_surroundings.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QStackedLayout>
#include <QVariantAnimation>

namespace {

// How far a card travels as it slides in.
constexpr int slideDistance = 48;

} // namespace

FirstRunCardsOverlay::FirstRunCardsOverlay(Services services, QWidget *detailArea)
    : QWidget(detailArea->parentWidget())
    , m_detail(detailArea)
    , m_world(std::make_unique<ProgramFirstRunSurroundings>(services.context, services.finishSetup,
                                                            std::move(services.revealConsole)))
{
    build(services.context, services.router, services.overlays, services.help);
}

FirstRunCardsOverlay::FirstRunCardsOverlay(AppContext &context, DashboardRouter &router,
                                           FirstRunOverlays &overlays, HelpLinks &help,
                                           std::unique_ptr<FirstRunSurroundings> world,
                                           QWidget *detailArea)
    : QWidget(detailArea->parentWidget())
    , m_detail(detailArea)
    , m_world(std::move(world))
{
    build(context, router, overlays, help);
}

FirstRunCardsOverlay::~FirstRunCardsOverlay() = default;

void FirstRunCardsOverlay::build(AppContext &context, DashboardRouter &router,
                                 FirstRunOverlays &overlays, HelpLinks &help)
{
    setObjectName(QStringLiteral("firstRunCards"));
    setAttribute(Qt::WA_TranslucentBackground);
    m_prefill = std::make_unique<FirstRunComposerPrefill>(context.conversations().prefill);
    RecipeStore &recipes = context.teams().recipes;
    // The nudge first: it decides before the guide whether its card is up.
    m_nudge = new FirstDeployNudgeModel({*m_world, recipes, router, overlays, context.defaults()},
                                        this);
    m_guide = new FirstConversationGuideModel(
        {*m_world, recipes, context.conversations().firstMessage, context.rooms().nav, router,
         *m_prefill, overlays, context.defaults(), context.notificationHub()},
        this);
    auto *stack = new QStackedLayout(this);
    stack->setContentsMargins(12, 4, 12, 16); // room for the shadow
    m_nudgeCard = new FirstDeployNudgeCard(
        help, [this] { m_nudge->create(); }, [this] { m_nudge->dismiss(); }, this);
    m_guideCard = new FirstConversationGuideCard(help,
                                                 {[this] { m_guide->performPrimary(); },
                                                  [this] { m_guide->performRecover(); },
                                                  [this] { m_guide->dismiss(); }},
                                                 this);
    stack->addWidget(m_nudgeCard);
    stack->addWidget(m_guideCard);
    m_opacity = new QGraphicsOpacityEffect(this);
    m_opacity->setOpacity(1);
    setGraphicsEffect(m_opacity);
    m_motion = new QVariantAnimation(this);
    m_motion->setDuration(int(Tokens::motionStandard.duration.count()));
    m_motion->setEasingCurve(Tokens::motionStandard.curve);
    connect(m_motion, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_progress = value.toReal();
        m_opacity->setOpacity(m_progress);
        place();
    });
    connect(m_motion, &QVariantAnimation::finished, this, [this] {
        if (!m_wanted)
            hide();
    });
    connect(m_nudge, &FirstDeployNudgeModel::changed, this, &FirstRunCardsOverlay::refresh);
    connect(m_guide, &FirstConversationGuideModel::changed, this, &FirstRunCardsOverlay::refresh);
    m_detail->installEventFilter(this);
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
    const bool entering = wanted && !m_wanted;
    const bool leaving = !wanted && m_wanted;
    m_wanted = wanted;
    if (wanted) {
        static_cast<QStackedLayout *>(layout())->setCurrentWidget(wanted);
        adjustSize();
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
        m_opacity->setOpacity(1);
        if (!entering)
            hide();
        place();
        return;
    }
    m_motion->setStartValue(m_progress);
    m_motion->setEndValue(entering ? 1.0 : 0.0);
    m_motion->start();
    place();
}

void FirstRunCardsOverlay::place()
{
    if (!m_detail)
        return;
    const QRect detail = m_detail->geometry();
    const QSize size = sizeHint();
    const QMargins margins = layout()->contentsMargins();
    const int x = detail.right() + 1 - trailingInset + margins.right() - size.width()
        + int((1 - m_progress) * slideDistance);
    const int y = detail.bottom() + 1 - bottomInset + margins.bottom() - size.height();
    setGeometry(x, y, size.width(), size.height());
    raise();
}

bool FirstRunCardsOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_detail && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        place();
    return QWidget::eventFilter(watched, event);
}

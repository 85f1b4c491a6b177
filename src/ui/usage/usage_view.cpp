/*
 * Shows the Usage page and keeps it current. refresh is the one path from roster, plan limits and
 * probe to the widgets; their change signals, the polling loop and the wait-out timer all end in
 * it. showEvent starts the loop with a new cancellation token and hideEvent cancels that token,
 * which also stops the timer from acting. The two coroutines are static, hold the view through a
 * QPointer and check it and the token after waiting, because the view can be deleted meanwhile.
 * The wake offer runs beside this, and m_wakeOffered limits it to one per view object.
 */
#include "ui/usage/usage_view.h"

#include "app/shell_notifications.h"
#include "coordination/responders/agent_lifecycle_controller.h"
#include "realtime/workspace_roster_store.h"
#include "teams/recipe_store.h"
#include "ui/kit/dialog_center.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/labels.h"
#include "ui/kit/layouts.h"
#include "ui/usage/models/usage_page_rules.h"
#include "ui/usage/provider_card.h"
#include "usage/agent_usage_registry.h"
#include "usage/claude_usage_probe.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// The empty page's symbol on an accent tile.
class IconTile final : public QWidget
{
public:
    explicit IconTile(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(44, 44);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *symbol = new TWSymbolView(QStringLiteral("clock.arrow.circlepath"), 20, this);
        symbol->setColor(Tokens::accent);
        layout->addWidget(symbol, 0, Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        const QColor accent = Tokens::accent.resolve(this);
        // One accent colour serves both parts: a faint fill at 0.12 and a stronger outline at
        // 0.28.
        p.fillPath(path, withAlpha(accent, 0.12));
        p.setPen(QPen(withAlpha(accent, 0.28), 1));
        p.drawPath(path);
    }
};

} // namespace

// The argument is moved from, so everything after it reads m_s. m_s must stay declared before
// m_dialog, whose initialiser already uses m_s.dialogs.
UsageView::UsageView(Services services, QWidget *parent)
    : QWidget(parent)
    , m_s(std::move(services))
    , m_dialog(new TWDialogRequester(m_s.dialogs, this))
{
    setObjectName(QStringLiteral("usage"));
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(24, 0, 24, 24);
    auto *column = new QWidget(this);
    column->setMaximumWidth(560);
    auto *stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 24, 0, 0);
    stack->setSpacing(16);
    stack->addWidget(new TWPageHero(QStringLiteral("Usage"), QStringLiteral("Usage limits"),
                                    QStringLiteral("See your available capacity and when limits "
                                                   "reset."),
                                    std::nullopt, 560, column));
    m_body = new QStackedWidget(column);
    // The order matters: the cards become index 0 and the empty state index 1, which refresh looks
    // up as widget(1).
    m_body->addWidget(buildCards());
    m_body->addWidget(buildEmptyState());
    stack->addWidget(m_body, 1);
    // As wide as the window allows up to the column's 560, on the leading side.
    outer->addWidget(column, 100);
    // With 952 px between the margins, the column stops at 560 and this stretch takes the other
    // 392. Without it the capped column would be centred.
    outer->addStretch(1);

    // Every roster change redraws, but only a changed online key may lead to an offer. The key is
    // stored even before the first show, when showEvent makes the offer instead.
    connect(&m_s.roster, &WorkspaceRosterStore::agentsChanged, this, [this] {
        refresh();
        const QString key = UsagePage::onlineKey(m_s.roster.agents());
        if (key == m_onlineKey)
            return;
        m_onlineKey = key;
        if (m_shown)
            offerWakeIfNeeded();
    });
    connect(&m_s.limits, &PlanLimitRegistry::changed, this, &UsageView::refresh);
    connect(&m_s.probe, &ClaudeUsageProbe::hasCompletedProbeChanged, this, &UsageView::refresh);
    // m_wakeOffer lasts only as long as the dialog has a spec. m_wakeOffered stays true, so a
    // closed offer does not come back.
    connect(m_dialog, &TWDialogRequester::specChanged, this, [this] {
        if (!m_dialog->spec())
            m_wakeOffer.reset();
    });
    // Taking the key now keeps the first agentsChanged from counting as a change when the same
    // agents are online.
    m_onlineKey = UsagePage::onlineKey(m_s.roster.agents());
    refresh();
}

UsageView::~UsageView()
{
    // The coroutines hold copies of this token, so cancelling it reaches them after the view is
    // gone.
    if (m_loop)
        m_loop->cancel();
}

QWidget *UsageView::buildCards()
{
    m_cardPage = new QWidget(this);
    auto *page = new QVBoxLayout(m_cardPage);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(16);
    m_scroll = new QScrollArea(m_cardPage);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    applyOverlayScrollers(m_scroll);
    // No parent is needed, as setWidget hands ownership to the scroll area.
    auto *list = new QWidget;
    m_cardList = new QVBoxLayout(list);
    m_cardList->setContentsMargins(0, 0, 8, 0);
    m_cardList->setSpacing(16);
    // This stretch must remain the last item: it keeps the cards at the top, and refresh inserts
    // each card just before it.
    m_cardList->addStretch(1);
    m_scroll->setWidget(list);
    list->setAutoFillBackground(false); // the scroll area turned it on
    page->addWidget(m_scroll, 1);
    m_legend = new TWText(UsagePage::legend, Tokens::typeCaption, Tokens::inkTertiary, m_cardPage);
    // The legend sits outside the scroll area, so it stays in view while the cards scroll.
    page->addWidget(m_legend);
    return m_cardPage;
}

QWidget *UsageView::buildEmptyState()
{
    auto *page = new QWidget(this);
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    m_empty = new UsageCardFrame({16, 0.5, false}, page);
    m_empty->setObjectName(QStringLiteral("usage.empty"));
    auto *column = new QVBoxLayout(m_empty);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);
    auto *intro = new QHBoxLayout;
    intro->setSpacing(12);
    intro->addWidget(new IconTile(m_empty), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(new TWText(QStringLiteral("Your agents' plan usage will appear here"),
                                {14, QFont::DemiBold}, Tokens::ink, m_empty));
    auto *explain = new TWText(QStringLiteral("This is where you track how much of each "
                                              "provider's subscription your agents have spent, "
                                              "and when it refills. Start an agent to see its "
                                              "usage."),
                               Tokens::typeCaption, Tokens::inkSecondary, m_empty);
    explain->setWordWrap(true);
    texts->addWidget(explain);
    intro->addLayout(texts, 1);
    column->addLayout(intro);
    // One card for each tool the workspace's agents run, made by `refresh`.
    m_placeholders = new QVBoxLayout;
    m_placeholders->setSpacing(12);
    column->addLayout(m_placeholders);
    pageLayout->addWidget(m_empty);
    pageLayout->addStretch(1);
    return page;
}

void UsageView::refresh()
{
    const QList<UsagePage::ProviderGroup> groups = UsagePage::providerGroups(m_s.roster.agents());
    QStringList shown;
    for (const ProviderCard *card : std::as_const(m_cards))
        shown << card->provider();
    QStringList wanted;
    for (const UsagePage::ProviderGroup &group : groups)
        wanted << group.provider;
    // The comparison includes order, so a change from A, B to B, A also makes new cards. The loop
    // below relies on this, as it pairs card i with group i.
    if (shown != wanted) {
        qDeleteAll(m_cards);
        m_cards.clear();
        for (const QString &provider : std::as_const(wanted)) {
            auto *card = new ProviderCard(provider, m_scroll->widget());
            // With only the stretch present count() is 1, so the first card goes in at 0, the
            // second at 1, and the stretch stays last.
            m_cardList->insertWidget(m_cardList->count() - 1, card);
            m_cards.append(card);
        }
    }
    const bool probed = m_s.probe.hasCompletedProbe();
    const TallowinKit::Milliseconds now = m_s.clock.monotonicNow();
    QHash<QString, TallowinKit::Milliseconds> waiting;
    for (qsizetype i = 0; i < groups.size(); ++i) {
        const UsagePage::ProviderGroup &group = groups.at(i);
        UsagePage::CardReading reading = UsagePage::cardReading(group, m_s.limits, probed, false);
        if (reading.kind == UsagePage::CardReading::Kind::Checking) {
            // A provider already waiting keeps its start time; one that has just begun to wait
            // starts at now.
            const TallowinKit::Milliseconds since = m_checkingSince.value(group.provider, now);
            waiting.insert(group.provider, since);
            // The test includes the exact deadline, so a wait-out that wakes right on it ends the
            // wait. The start time has already been put in waiting, so the next refresh still
            // finds the wait over and does not begin a new one.
            if (now - since >= UsagePage::checkingTimeout)
                reading = UsagePage::cardReading(group, m_s.limits, probed, true);
        }
        m_cards.at(i)->setGroup(group, reading);
    }
    // Replacing the whole map drops providers that got a reading or went offline, so a later wait
    // of theirs is timed afresh.
    m_checkingSince = std::move(waiting);
    refreshPlaceholders(groups.isEmpty() ? UsagePage::waitingProviders(m_s.roster.agents())
                                         : QStringList());
    m_body->setCurrentWidget(groups.isEmpty() ? m_body->widget(1) : m_cardPage);
    scheduleWaitOut();
}

void UsageView::refreshPlaceholders(const QStringList &providers)
{
    if (providers == m_placeholderProviders)
        return;
    m_placeholderProviders = providers;
    clearLayout(*m_placeholders, ClearedWidgets::DeleteLater);
    for (const QString &provider : providers)
        m_placeholders->addWidget(new PlaceholderProviderCard(provider, m_s.shimmer, m_empty));
}

// Does nothing while the page is hidden, when there is no m_loop. Deadlines already reached are
// skipped, since refresh has dealt with them and a zero delay would only make it run again.
void UsageView::scheduleWaitOut()
{
    if (!m_loop)
        return;
    const TallowinKit::Milliseconds now = m_s.clock.monotonicNow();
    std::optional<TallowinKit::Milliseconds> earliest;
    for (const TallowinKit::Milliseconds since : std::as_const(m_checkingSince)) {
        const TallowinKit::Milliseconds deadline = since + UsagePage::checkingTimeout;
        if (deadline > now && (!earliest || deadline < *earliest))
            earliest = deadline;
    }
    // A pending wait-out that is due no later is enough, because its refresh schedules the next:
    // with one due at 5000 and a new deadline of 7000, the run at 5000 sets up the one for 7000.
    if (!earliest || (m_waitOutAt && *m_waitOutAt <= *earliest))
        return;
    m_waitOutAt = earliest;
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on by itself.
    waitOut(this, m_loop, *earliest - now);
}

QCoro::Task<> UsageView::waitOut(QPointer<UsageView> self, TallowinKit::CancellationToken cancel,
                                 TallowinKit::Milliseconds delay)
{
    // self needs no check yet, as this part runs inside the call from scheduleWaitOut, before the
    // first suspension.
    TallowinKit::Sleeper &sleeper = self->m_s.sleeper;
    co_await sleeper.sleep(delay, cancel);
    // A cancelled run must leave m_waitOutAt alone, because a later show may have set it for a
    // timer of its own.
    if (!self || cancel->isCancelled())
        co_return;
    // Cleared before refresh, which ends in scheduleWaitOut: the old time would look like a
    // wait-out still pending and block the next one.
    self->m_waitOutAt.reset();
    self->refresh();
}

void UsageView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        offerWakeIfNeeded();
    }
    if (!m_loop) {
        m_loop = TallowinKit::Cancellation::create();
        refreshLoop(this, m_loop);
        // The refresh in the constructor could not schedule, and the loop refreshes only once its
        // action finishes, so cards already waiting get their timer here.
        scheduleWaitOut();
    }
}

void UsageView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Dropping the token alone would stop nothing, since the coroutines have their own copies. It
    // is cancelled first, then reset so that the next show starts a new loop.
    if (m_loop)
        m_loop->cancel();
    m_loop.reset();
    m_waitOutAt.reset();
}

QCoro::Task<> UsageView::refreshLoop(QPointer<UsageView> self,
                                     TallowinKit::CancellationToken cancel)
{
    while (self && !cancel->isCancelled()) {
        // A copy: the page may go while its refresh runs.
        const Required<QCoro::Task<>()> action = self->m_s.refresh;
        TallowinKit::Sleeper &sleeper = self->m_s.sleeper;
        QCoro::Task<> refreshing = action();
        co_await std::move(refreshing);
        if (!self || cancel->isCancelled())
            co_return;
        // A card that has waited long enough for a reading says so even when nothing changed.
        self->refresh();
        // The pause counts from the end of a refresh, so runs of one loop do not overlap: an
        // action of 2 s plus the 3 s interval starts every 5 s.
        co_await sleeper.sleep(refreshInterval, cancel);
    }
}

void UsageView::offerWakeIfNeeded()
{
    if (m_wakeOffered)
        return;
    const QList<DiscussionAgent> candidates
        = currentTeamRosterAgents(std::nullopt, m_s.recipes, m_s.roster.agents());
    // Finding no candidates does not use up the offer, so a later change of the online key can
    // still make it.
    if (candidates.isEmpty())
        return;
    m_wakeOffered = true;
    m_wakeOffer = candidates;
    const std::optional<DeployedTeam> team = activeDeployedTeam(m_s.recipes);
    // The dialog's action captures the hub and not the view, so it does not depend on the page
    // still existing.
    ShellNotificationHub *hub = &m_s.hub;
    m_dialog->setSpec(
        UsagePage::wakeDialog(candidates, team ? std::optional(team->name) : std::nullopt,
                              [hub] { hub->post(ShellNotification::startActiveTeam); }));
}

void UsageView::paintEvent(QPaintEvent *)
{
    // The scroll area's viewport and list do not fill their own background, so this colour shows
    // between the cards.
    QPainter(this).fillRect(rect(), Tokens::card.resolve(this));
}

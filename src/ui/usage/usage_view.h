#pragma once

#include "discussion/discussion_agent.h"
#include "foundation/hook.h"
#include "tallowin_kit/cancellation.h"
#include "tallowin_kit/clock.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class ClaudeUsageProbe;
class PlanLimitRegistry;
class ProviderCard;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class PersonaReading;
class ShellNotificationHub;
class ShimmerClock;
class TWDialogCenter;
class TWDialogRequester;
class TWText;
class WorkspaceRosterStore;

// The Usage destination: for each provider with an online agent, how much of its subscription
// plan is used and when it refills, with its online agents; the empty page with placeholder
// cards while no agent is online. While shown it runs its refresh action every 3 s, and once
// per visit it offers to turn on the current team's agents that are not online. Main thread.
class UsageView final : public QWidget
{
    Q_OBJECT
public:
    static constexpr TallowinKit::Milliseconds refreshInterval {3000};

    struct Services
    {
        WorkspaceRosterStore &roster;
        const PlanLimitRegistry &limits;
        const ClaudeUsageProbe &probe;
        const PersonaReading &recipes;
        TWDialogCenter &dialogs;
        ShimmerClock &shimmer;
        // Times how long a card has waited for its first reading.
        const TallowinKit::Clock &clock;
        TallowinKit::Sleeper &sleeper;
        // Where the offer's "Turn on" posts "com.tallowin.shell.startActiveTeam".
        ShellNotificationHub &hub;
        // A readings poll, then the Claude probe.
        Required<QCoro::Task<>()> refresh;
    };

    explicit UsageView(Services services, QWidget *parent = nullptr);
    ~UsageView() override;

    const Services &services() const { return m_s; }
    const QList<ProviderCard *> &cards() const { return m_cards; }
    QWidget *emptyState() const { return m_empty; }
    // The tools whose cards wait for an agent before any is online.
    const QStringList &placeholderProviders() const { return m_placeholderProviders; }
    TWText *legend() const { return m_legend; }
    bool wakeOffered() const { return m_wakeOffered; }
    const std::optional<QList<DiscussionAgent>> &wakeOffer() const { return m_wakeOffer; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *buildCards();
    QWidget *buildEmptyState();
    // Updates what is shown from the roster, the plan windows, the probe and how long each card
    // has waited for a reading; the cards are made again only when the providers shown change.
    void refresh();
    void offerWakeIfNeeded();
    static QCoro::Task<> refreshLoop(QPointer<UsageView> self,
                                     TallowinKit::CancellationToken cancel);
    // While shown, refreshes once the earliest waiting card has waited `checkingTimeout`, so a
    // refresh action that takes longer (a slow log read, a probe that never answers) cannot
    // leave a card checking beyond its wait.
    void refreshPlaceholders(const QStringList &providers);
    void scheduleWaitOut();
    static QCoro::Task<> waitOut(QPointer<UsageView> self, TallowinKit::CancellationToken cancel,
                                 TallowinKit::Milliseconds delay);

    Services m_s;
    QStackedWidget *m_body = nullptr;
    QWidget *m_cardPage = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_cardList = nullptr;
    QList<ProviderCard *> m_cards;
    TWText *m_legend = nullptr;
    QWidget *m_empty = nullptr;
    QVBoxLayout *m_placeholders = nullptr;
    QStringList m_placeholderProviders;
    TWDialogRequester *m_dialog;
    std::optional<QList<DiscussionAgent>> m_wakeOffer;
    bool m_wakeOffered = false;
    bool m_shown = false;
    QString m_onlineKey;
    // Since when (monotonic) each provider's card has been waiting for a reading.
    QHash<QString, TallowinKit::Milliseconds> m_checkingSince;
    TallowinKit::CancellationToken m_loop;
    // When the pending wait-out refreshes (monotonic), while one is pending.
    std::optional<TallowinKit::Milliseconds> m_waitOutAt;
};

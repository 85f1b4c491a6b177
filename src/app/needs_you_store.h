#pragma once

#include "rooms/journal/journal_needs_you.h"
#include "tallowin_kit/cancellation.h"
#include "tallowin_kit/clock.h"

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QUuid>

#include <functional>
#include <optional>

class APIClient;
class TerminalAttentionCenter;
class WakeSubscribing;

// Where the attention total is shown beside the program's icon. The default shows nothing.
class AttentionBadge
{
public:
    virtual ~AttentionBadge() = default;
    // 0 clears the badge.
    virtual void setCount(int count) { Q_UNUSED(count) }
};

// What in the running workspace waits on the person: unanswered questions to them and blocked
// cards. Polls every 60 s and 2 s after the last wake; publishes only a changed summary. Main
// thread.
struct CursorList;
struct NewestEventsList;

class NeedsYouStore final : public QObject
{
    Q_OBJECT
public:
    // The canonical ids of the roster's agents once it has loaded; none before.
    using KnownAgents = std::function<std::optional<QSet<QString>>()>;

    static constexpr TallowinKit::Milliseconds pollInterval {60'000};
    static constexpr TallowinKit::Milliseconds wakeDebounce {2'000};
    static constexpr int pageLimit = 250;

    // The blocked cards the badge counts, read in pages of at most `pageLimit`.
    static CursorList blockedCards(const QString &workspaceId);
    // The newest events the badge reads its questions from, `pageLimit` of them.
    static NewestEventsList recentEvents(const QString &workspaceId);

    NeedsYouStore(WakeSubscribing &wakes, TallowinKit::Sleeper &sleeper, KnownAgents knownAgents,
                  QObject *parent = nullptr);
    ~NeedsYouStore() override;

    const JournalNeedsYou &needsYou() const { return m_needsYou; }
    // Stops what runs and resets the summary to zero; with both a client and a workspace, polls
    // that workspace (the first refresh at once). Either missing leaves the store stopped.
    void start(APIClient *api, std::optional<QString> workspaceId);
    bool isRunning() const { return m_api && m_workspaceId; }
    const std::optional<QString> &workspaceId() const { return m_workspaceId; }

Q_SIGNALS:
    // Also on every start, which resets the summary.
    void needsYouChanged();
    // A refresh pass ended, published or not (tests wait on it).
    void refreshEnded();

private:
    void stop();
    void scheduleRefresh();
    void publish(const JournalNeedsYou &summary);
    QCoro::Task<> pollLoop(TallowinKit::CancellationToken cancellation);
    QCoro::Task<> wakeRefresh(TallowinKit::CancellationToken cancellation);
    QCoro::Task<> refresh(TallowinKit::CancellationToken cancellation);

    WakeSubscribing &m_wakes;
    TallowinKit::Sleeper &m_sleeper;
    const KnownAgents m_knownAgents;
    JournalNeedsYou m_needsYou;
    APIClient *m_api = nullptr;
    std::optional<QString> m_workspaceId;
    TallowinKit::CancellationToken m_poll;
    TallowinKit::CancellationToken m_refreshTask;
    std::optional<QUuid> m_wakeToken;
    // Taken by each refresh before its requests and checked before it publishes: a refresh that
    // ends after another start publishes nothing.
    quint64 m_generation = 0;
};

// The badge total: questions, blocked cards and waiting panes, each below 1 counting as 0.
int attentionTotal(const JournalNeedsYou &needsYou, int pendingPanes);

// Keeps `badge` showing the attention total of `store` and `attention` from now on, starting
// with the current values. `onTotal`, when given, hears each total too.
void bindAttentionSummary(
    NeedsYouStore &store, TerminalAttentionCenter &attention, AttentionBadge &badge,
    std::function<void(int)> onTotal = [](int) {});

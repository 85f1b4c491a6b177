#pragma once

#include "conversation_context.h"
#include "conversation_send.h"
#include "discussion_service.h"
#include "event_pages.h"
#include "poll_wakes.h"
#include "sender_attribution.h"
#include "unsent_posts.h"

#include "tallowin_kit/cancellation.h"
#include "tallowin_kit/duration.h"

#include <QCoroTask>
#include <QObject>
#include <QSet>

#include <functional>
#include <optional>

// The live model of one open conversation: a bounded window of one scope's events (an object,
// a discussion or direct message, or the lobby), kept current by a 5 s poll that a realtime
// wake cuts short, and the person's actions on it (send, upload, decide, cancel a staffing
// plan). Every result applies only while the scope load it started under is current
// (`generation`). Main thread.
class DiscussionViewModel final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Phase phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(QList<TallowinKit::CoordinationEvent> events READ events NOTIFY eventsChanged)
    Q_PROPERTY(QList<DiscussionAgent> agents READ agents NOTIFY agentsChanged)
    Q_PROPERTY(bool sending READ sending NOTIFY sendingChanged)
    Q_PROPERTY(bool hasOlder READ hasOlder NOTIFY hasOlderChanged)
    Q_PROPERTY(bool loadingOlder READ loadingOlder NOTIFY loadingOlderChanged)
    Q_PROPERTY(bool searchingOlder READ searchingOlder NOTIFY searchingOlderChanged)
    Q_PROPERTY(bool switchingScope READ switchingScope NOTIFY switchingScopeChanged)
    Q_PROPERTY(std::optional<QString> rosterCoordinatorId READ rosterCoordinatorId NOTIFY
                   rosterCoordinatorIdChanged)
    Q_PROPERTY(bool hasNewer READ hasNewer NOTIFY hasNewerChanged)
public:
    // The load state of the current scope.
    struct Phase
    {
        enum class Kind { Loading, Ready, Failed };
        Kind kind = Kind::Loading;
        QString message; // Failed

        static Phase loading() { return {}; }
        static Phase ready() { return {Kind::Ready, {}}; }
        static Phase failed(QString message) { return {Kind::Failed, std::move(message)}; }
        bool operator==(const Phase &) const = default;
    };

    static constexpr TallowinKit::Milliseconds pollInterval {5000};
    static constexpr int pageSize = 50;
    // An older page: enough for a screen of messages a person scrolls through, among the cards'
    // and agents' status events.
    static constexpr int olderPageSize = 200;

    DiscussionViewModel(DiscussionServicing &service, ConversationContext context,
                        QString workspaceId, SendScope scope, std::optional<QString> currentUserId,
                        QObject *parent = nullptr);
    ~DiscussionViewModel() override;

    const Phase &phase() const { return m_phase; }
    const QList<TallowinKit::CoordinationEvent> &events() const { return m_events; }
    const QList<DiscussionAgent> &agents() const { return m_agents; }
    bool sending() const { return m_sending; }
    bool hasOlder() const { return m_hasOlder; }
    bool loadingOlder() const { return m_loadingOlder; }
    bool searchingOlder() const { return m_searchingOlder; }
    bool switchingScope() const { return m_switchingScope; }
    const std::optional<QString> &rosterCoordinatorId() const { return m_rosterCoordinatorId; }
    bool hasNewer() const { return m_hasNewer; }

    // Plain state the screen and the timeline read.
    const QString &workspaceId() const { return m_workspaceId; }
    const SendScope &scope() const { return m_scope; }
    const std::optional<QString> &currentUserId() const { return m_currentUserId; }
    const WorkspaceCoordinator &workspaceCoordinator() const { return m_workspaceCoordinator; }
    const QHash<QString, QString> &knownAgentNames() const { return m_knownAgentNames; }
    qint64 eventsVersion() const { return m_eventsVersion; }
    qint64 agentsVersion() const { return m_agentsVersion; }
    qint64 knownAgentNamesVersion() const { return m_knownAgentNamesVersion; }
    qint64 cursor() const { return m_cursor; }
    qint64 oldestSeq() const { return m_oldestSeq; }
    int pagedOlderCount() const { return m_pagedOlderCount; }
    bool followingTail() const { return m_followingTail; }
    qint64 generation() const { return m_generation; }
    bool hasSeen(const QString &eventId) const { return m_seen.contains(eventId); }
    bool isPolling() const { return m_pollTask && !m_pollTask->isCancelled(); }
    const std::optional<QUuid> &wakeToken() const { return m_pollWakes.token(); }

    // Re-targets the model (then call load()); the shown coordinator follows the new scope.
    void setScope(SendScope scope);
    // The reader left or returned to the newest end of the feed.
    void setFollowingTail(bool following) { m_followingTail = following; }
    // The screen went away: older pages no longer widen the window.
    void resetPagedOlderCount() { m_pagedOlderCount = 0; }
    // The screen went away with only the newest page kept: nothing newer waits.
    void dropNewer() { setHasNewer(false); }

    // Loads the scope: its cached window at once when there is one, then the newest page, then
    // the poll loop. A later load wins; a cancelled page changes nothing.
    QCoro::Task<> load();
    // Pages in older events; the id of the event that was first before (the scroll anchor).
    QCoro::Task<std::optional<QString>> loadOlder();
    // How many events of a page a search wants.
    using SearchMatches = std::function<qsizetype(const QList<TallowinKit::CoordinationEvent> &)>;
    // Searches the whole conversation past the window: from the newest page when the window
    // stops short of it, then pages in older events until a page holds an event `matches`
    // counts, or nothing older is left, or the search is stopped or a page fails; true when one
    // was found. A search that read every event without a match leaves `searchedEverything`.
    QCoro::Task<bool> searchOlder(SearchMatches matches);
    // What the search looks for changed: a search under way stops after its page, and nothing is
    // searched through any more.
    void stopSearchingOlder();
    // The last search read the whole conversation and found nothing.
    bool searchedEverything() const { return m_searchedEverything; }
    // Back to the newest page after older pages cut the newest events off.
    QCoro::Task<> jumpToLatest();
    // Posts the person's message; true when the server accepted it.
    QCoro::Task<bool> send(QString text, QStringList mentions, QList<ArtifactRef> attachments,
                           std::optional<DecisionAnswer> decisionAnswer = std::nullopt,
                           std::optional<StaffingAnswerInput> staffingAnswer = std::nullopt);
    QCoro::Task<APIResult<ArtifactRef>> uploadAttachment(QByteArray data, QString filename,
                                                         QString mimeType);
    // True when the request needs no further decision (recorded, expired or already decided);
    // the delivery hook runs only for a recorded one.
    QCoro::Task<bool> decidePermission(QString requestId, QString decision,
                                       std::optional<QString> reason);
    // The same with the outcome, for callers that show it (an expired request never reads as
    // approved).
    QCoro::Task<PermissionDecisionResult>
    decidePermissionWithOutcome(QString requestId, QString decision, std::optional<QString> reason);
    QCoro::Task<bool> cancelStaffingPlan(ParsedStaffingPlan plan);

    // The roster plus the senders inferred from the events, kept until either changes.
    const QList<DiscussionAgent> &mentionableAgents();
    void syncAgentsFromRoster();
    void syncRosterCoordinator();

    // Paging (the poll loop and both window trims).
    QCoro::Task<APIResult<TallowinKit::EventListResult>> fetchLatestPage();
    void startPolling(qint64 generation);
    void stopPolling();
    QCoro::Task<> pollNewer(qint64 generation);
    void trimWindow(bool force);
    void trimNewest();
    void markRecipientsThinking(const QStringList &targets);

Q_SIGNALS:
    void phaseChanged();
    void eventsChanged();
    void agentsChanged();
    void sendingChanged();
    void hasOlderChanged();
    void loadingOlderChanged();
    void searchingOlderChanged();
    void switchingScopeChanged();
    void rosterCoordinatorIdChanged();
    void hasNewerChanged();
    // A post that failed shows in the feed all the same: the workspace took it (its text).
    void unsentPostTaken(const QString &text);

private:
    QCoro::Task<> pollLoop(qint64 generation, TallowinKit::CancellationToken cancellation);
    void beginReplyArcs(const QList<TallowinKit::CoordinationEvent> &merged);
    // Begins the arcs of the person's messages read here for which a report waits.
    void beginMarkedReplyArcs(const QList<TallowinKit::CoordinationEvent> &read);
    void noteAgentReplies(const QList<TallowinKit::CoordinationEvent> &merged);
    void observeMilestones(const QList<TallowinKit::CoordinationEvent> &events);
    SenderDirectory senderDirectory() const;
    void deriveRosterCoordinator();

    // Stores a changed value and says so.
    template<typename Value>
    void assign(Value &field, Value value, void (DiscussionViewModel::*changed)());
    void setPhase(Phase phase);
    void setEvents(QList<TallowinKit::CoordinationEvent> events);
    void setSending(bool sending);
    void setHasOlder(bool hasOlder);
    void setLoadingOlder(bool loading);
    void setSearchingOlder(bool searching);
    // The older page, its fresh events (as kept); none when it failed or was not fetched.
    struct OlderPage
    {
        std::optional<QString> anchor;
        QList<TallowinKit::CoordinationEvent> fresh;
    };
    QCoro::Task<std::optional<OlderPage>> loadOlderPage();
    void setSwitchingScope(bool switching);
    void setHasNewer(bool hasNewer);

    DiscussionServicing &m_service;
    ConversationContext m_context;
    const QString m_workspaceId;
    SendScope m_scope;
    const std::optional<QString> m_currentUserId;

    Phase m_phase;
    QList<TallowinKit::CoordinationEvent> m_events;
    qint64 m_eventsVersion = 0;
    QList<DiscussionAgent> m_agents;
    bool m_sending = false;
    UnsentPosts m_unsent;
    bool m_hasOlder = false;
    bool m_loadingOlder = false;
    bool m_searchingOlder = false;
    bool m_searchedEverything = false;
    int m_searchRun = 0;
    bool m_switchingScope = false;
    qint64 m_agentsVersion = 0;
    QHash<QString, QString> m_knownAgentNames;
    qint64 m_knownAgentNamesVersion = 0;
    WorkspaceCoordinator m_workspaceCoordinator;
    std::optional<QString> m_rosterCoordinatorId;
    qint64 m_cursor = 0;
    qint64 m_oldestSeq = 0;
    int m_pagedOlderCount = 0;
    bool m_hasNewer = false;
    bool m_followingTail = true;
    QSet<QString> m_seen;
    qint64 m_generation = 0;
    TallowinKit::CancellationToken m_pollTask;
    PollWakes m_pollWakes {m_context.wake, m_context.sleeper};
    std::optional<std::pair<std::pair<qint64, qint64>, QList<DiscussionAgent>>> m_mentionableCache;
};

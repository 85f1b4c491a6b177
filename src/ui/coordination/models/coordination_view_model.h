#pragma once

#include "coordination/board/console_board.h"
#include "coordination/board/coordination_service.h"
#include "discussion/discussion_agent.h"
#include "foundation/hook.h"
#include "tallowin_kit/clock.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

// The state behind the coordination console: the board by status, the event stream (optionally
// one topic, heartbeats hidden by default), the notice raised when the lease sweep takes a card
// back, and the loading, error and connectivity state. While polling it refreshes at once and
// then every 5 s, and ticks its clock every second so lease countdowns move. Card actions are
// sent as the agent "console-native". Main thread only.
class CoordinationViewModel final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QList<TaskGrouping::Section> sections READ sections NOTIFY sectionsChanged)
    Q_PROPERTY(QList<CoordinationEvent> events READ events NOTIFY eventsChanged)
    Q_PROPERTY(QString topicFilter READ topicFilter WRITE setTopicFilter NOTIFY topicFilterChanged)
    Q_PROPERTY(bool showHeartbeats READ showHeartbeats WRITE setShowHeartbeats NOTIFY
                   showHeartbeatsChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool isOnline READ isOnline NOTIFY isOnlineChanged)
    Q_PROPERTY(QDateTime now READ now NOTIFY nowChanged)
public:
    struct ReclaimToast
    {
        QString id; // the reclaim event's
        QString title;
        QString body;
        std::optional<QString> taskId;
        bool operator==(const ReclaimToast &) const = default;
    };

    static inline const QString consoleAgentId = QStringLiteral("console-native");
    static constexpr int taskLimit = 100;
    static constexpr int eventLimit = 50;
    static constexpr TallowinKit::Milliseconds pollInterval {5000};
    static constexpr TallowinKit::Milliseconds clockInterval {1000};
    static inline const QString blockReason = QStringLiteral("paused via native console");
    static inline const QString failError = QStringLiteral("failed via native console");

    // `roster` (required): the workspace roster's agents as they are now (names in reclaim
    // notices).
    CoordinationViewModel(std::shared_ptr<CoordinationServicing> service, QString workspaceId,
                          Required<QList<DiscussionAgent>()> roster,
                          const TallowinKit::Clock &clock, TallowinKit::Sleeper &sleeper,
                          QObject *parent = nullptr);
    ~CoordinationViewModel() override;

    const QList<TaskGrouping::Section> &sections() const { return m_sections; }
    const QList<CoordinationEvent> &events() const { return m_events; }
    QString topicFilter() const { return m_topicFilter; }
    bool showHeartbeats() const { return m_showHeartbeats; }
    const std::optional<ReclaimToast> &reclaimToast() const { return m_reclaimToast; }
    const std::optional<QString> &scrollToTaskId() const { return m_scrollToTaskId; }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    bool isOnline() const { return m_isOnline; }
    QDateTime now() const { return m_now; }
    QString agentId() const { return consoleAgentId; }
    const QString &workspaceId() const { return m_workspaceId; }
    // The tasks of every section, section after section.
    QList<CoordinationTask> allTasks() const;
    QList<DiscussionAgent> rosterAgents() const { return m_roster(); }

    // The poll and clock loops; a second start while polling does nothing.
    void startPolling();
    void stopPolling();
    bool isPolling() const { return bool(m_polling); }

    // Reloads the board and the next event page; never fails to its caller.
    QCoro::Task<> refresh();

    QCoro::Task<> claim(QString taskId);
    QCoro::Task<> start(QString taskId);
    QCoro::Task<> complete(QString taskId);
    QCoro::Task<> fail(QString taskId);
    QCoro::Task<> block(QString taskId, QString reason);
    QCoro::Task<> unblock(QString taskId);
    QCoro::Task<> release(QString taskId);

    // Changing the topic drops refreshes under way and fetches the new topic's first page.
    void setTopicFilter(const QString &topic);
    void setShowHeartbeats(bool show);
    // Asks the screen to scroll to the notice's card, and clears the notice.
    void showReclaimedTask();
    void clearReclaimToast() { setReclaimToast(std::nullopt); }
    void clearScrollToTaskId() { setScrollToTaskId(std::nullopt); }

Q_SIGNALS:
    void sectionsChanged();
    void eventsChanged();
    void topicFilterChanged();
    void showHeartbeatsChanged();
    void reclaimToastChanged();
    void scrollToTaskIdChanged();
    void isLoadingChanged();
    void errorMessageChanged();
    void isOnlineChanged();
    void nowChanged();

private:
    using TaskCall = std::function<QCoro::Task<TaskResult>(CoordinationServicing &)>;

    QCoro::Task<> doRefresh(TallowinKit::CancellationToken loop);
    QCoro::Task<> pollLoop(TallowinKit::CancellationToken token);
    QCoro::Task<> clockLoop(TallowinKit::CancellationToken token);
    QCoro::Task<> act(TaskCall call);
    void applyEventPage(const std::optional<QString> &topic, const EventListResult &page);
    void applyFailure(const APIError &error, bool touchesConnectivity);
    std::optional<QString> normalizedTopic() const;
    EventBuffer &activeBuffer();
    QList<CoordinationEvent> visibleEvents(const EventBuffer &buffer) const;

    void setSections(QList<TaskGrouping::Section> sections);
    void setEvents(QList<CoordinationEvent> events);
    void setReclaimToast(std::optional<ReclaimToast> toast);
    void setScrollToTaskId(std::optional<QString> taskId);
    void setIsLoading(bool loading);
    void setErrorMessage(std::optional<QString> message);
    void setIsOnline(bool online);
    void setNow(const QDateTime &now);

    std::shared_ptr<CoordinationServicing> m_service;
    QString m_workspaceId;
    Required<QList<DiscussionAgent>()> m_roster;
    const TallowinKit::Clock &m_clock;
    TallowinKit::Sleeper &m_sleeper;

    QList<TaskGrouping::Section> m_sections;
    QList<CoordinationEvent> m_events;
    QString m_topicFilter;
    bool m_showHeartbeats = false;
    std::optional<ReclaimToast> m_reclaimToast;
    std::optional<QString> m_scrollToTaskId;
    bool m_isLoading = false;
    std::optional<QString> m_errorMessage;
    bool m_isOnline = true;
    QDateTime m_now;
    EventBuffer m_unfilteredBuffer;
    EventBuffer m_filteredBuffer;
    TallowinKit::CancellationToken m_polling; // set while the loops run
    quint64 m_refreshGeneration = 0;
};

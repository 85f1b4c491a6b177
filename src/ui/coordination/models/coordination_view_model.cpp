/*
 * Keeps a task board and its event stream current by polling a service, and sends card actions to
 * that service. Two coroutine loops share one cancellation token: one refreshes and sleeps, the
 * other moves the clock and regroups the tasks already held. Refreshes from the loop, a topic
 * change or a card action all meet in doRefresh, where a generation counter lets only the newest
 * publish tasks, events or an error. Events gather in two buffers, with and without a topic, and
 * the visible list is derived from the one in force.
 */
#include "ui/coordination/models/coordination_view_model.h"

#include "coordination/board/console_labels.h"

#include <QPointer>

// The clock and the sleeper are held by reference and must outlive the model. The time is read
// here so that a first refresh has a moment to group by before the clock loop has ticked.
CoordinationViewModel::CoordinationViewModel(std::shared_ptr<CoordinationServicing> service,
                                             QString workspaceId,
                                             Required<QList<DiscussionAgent>()> roster,
                                             const TallowinKit::Clock &clock,
                                             TallowinKit::Sleeper &sleeper, QObject *parent)
    : QObject(parent)
    , m_service(std::move(service))
    , m_workspaceId(std::move(workspaceId))
    , m_roster(std::move(roster))
    , m_clock(clock)
    , m_sleeper(sleeper)
    , m_now(clock.now())
{ }

// Cancelling matters even though the loops watch a QPointer: that pointer goes null only in
// ~QObject, after this body, so a loop resumed from here is stopped by its token.
CoordinationViewModel::~CoordinationViewModel()
{
    stopPolling();
}

// The sections are the one place the tasks are kept, so the flat list is rebuilt from them on each
// call.
QList<CoordinationTask> CoordinationViewModel::allTasks() const
{
    QList<CoordinationTask> tasks;
    for (const TaskGrouping::Section &section : m_sections)
        tasks.append(section.tasks);
    return tasks;
}

void CoordinationViewModel::startPolling()
{
    if (m_polling)
        return;
    // One token serves both loops, so a single cancel ends them together. Each start makes a new
    // one: after a quick stop and start the old loops still hold the cancelled token and leave.
    m_polling = TallowinKit::Cancellation::create();
    pollLoop(m_polling);
    clockLoop(m_polling);
}

void CoordinationViewModel::stopPolling()
{
    if (!m_polling)
        return;
    // The member is emptied before the cancel, so code that runs during the cancel already sees
    // isPolling() as false and may start again. The local keeps the token alive until then.
    const TallowinKit::CancellationToken token = std::move(m_polling);
    m_polling.reset();
    token->cancel();
}

QCoro::Task<> CoordinationViewModel::pollLoop(TallowinKit::CancellationToken token)
{
    // The model can be destroyed during either wait, so the pointer and the token are tested after
    // each one before a member is touched.
    QPointer<CoordinationViewModel> self = this;
    TallowinKit::Sleeper &sleeper = m_sleeper;
    for (;;) {
        co_await self->doRefresh(token);
        if (!self || token->isCancelled())
            co_return;
        co_await sleeper.sleep(pollInterval, token);
        if (!self || token->isCancelled())
            co_return;
    }
}

QCoro::Task<> CoordinationViewModel::clockLoop(TallowinKit::CancellationToken token)
{
    QPointer<CoordinationViewModel> self = this;
    TallowinKit::Sleeper &sleeper = m_sleeper;
    for (;;) {
        // Sleeps first, unlike the poll loop: the time was already set by the constructor or an
        // earlier tick.
        co_await sleeper.sleep(clockInterval, token);
        if (!self || token->isCancelled())
            co_return;
        self->setNow(self->m_clock.now());
        // Which section a task belongs to can depend on the time, so the held tasks are regrouped
        // with the new time and no request. setNow has to come first, since the grouping reads
        // m_now.
        self->setSections(TaskGrouping::group(self->allTasks(), self->m_now));
    }
}

// Passes an empty token, so a refresh asked for by hand or after a card action still reports when
// polling stops under it.
QCoro::Task<> CoordinationViewModel::refresh()
{
    return doRefresh({});
}

QCoro::Task<> CoordinationViewModel::doRefresh(TallowinKit::CancellationToken loop)
{
    QPointer<CoordinationViewModel> self = this;
    // Starting a refresh makes any earlier one stale: if 4 is waiting when 5 starts, 4 later finds
    // 4 != 5 and its result is dropped.
    const quint64 generation = ++m_refreshGeneration;
    const std::optional<QString> topic = normalizedTopic();
    setIsLoading(true);
    // A copy of the pointer keeps the service alive across the waits, even if the model goes away.
    const std::shared_ptr<CoordinationServicing> service = m_service;
    const QString workspaceId = m_workspaceId;
    const std::optional<qint64> after = (topic ? m_filteredBuffer : m_unfilteredBuffer).cursor;
    // Both requests start now; the events wait until the tasks have arrived.
    QCoro::Task<TaskListResult> tasksCall = service->listTasks(workspaceId, taskLimit);
    QCoro::Task<APIResult<EventListResult>> eventsCall
        = service->listEvents(workspaceId, topic, after, eventLimit);
    const TaskListResult tasks = co_await std::move(tasksCall);
    if (!self)
        co_return;
    std::optional<APIError> failure;
    std::optional<EventListResult> page;
    if (!tasks.ok()) {
        failure = tasks.error(); // the events' outcome is ignored
    } else {
        const APIResult<EventListResult> events = co_await std::move(eventsCall);
        if (!self)
            co_return;
        if (events.ok())
            page = events.value();
        else
            failure = events.error();
    }
    // Dropping a stale page loses no events: the buffer takes a page and its next cursor only in
    // applyEventPage, so the newer refresh asked from the same place.
    const bool current
        = generation == self->m_refreshGeneration && topic == self->normalizedTopic();
    if (TallowinKit::isCancelled(loop)) {
        // The loop was stopped under this refresh: a stopped task reports nothing.
    } else if (failure) {
        // Like a success, a failure counts only while it is the newest refresh of this topic:
        // a slow failure overtaken by a success must not show an error.
        if (current)
            self->applyFailure(*failure, true);
    } else if (current) {
        // The board goes in before the events, because the reclaim notice is worded from
        // allTasks(). The page is set here, as an absent one would have left a failure.
        self->setSections(TaskGrouping::group(tasks.value(), self->m_now));
        self->applyEventPage(topic, *page);
        self->setIsOnline(true);
        self->setErrorMessage(std::nullopt);
    }
    self->setIsLoading(false);
}

// Only a refresh may mark the console offline; a failed card action changes just the message.
// Errors of another kind leave isOnline as it was, and the next refresh that counts and succeeds
// sets it back to true.
void CoordinationViewModel::applyFailure(const APIError &error, bool touchesConnectivity)
{
    if (touchesConnectivity && error.kind() == APIError::Kind::Offline)
        setIsOnline(false);
    setErrorMessage(coordinationErrorText(error));
}

void CoordinationViewModel::applyEventPage(const std::optional<QString> &topic,
                                           const EventListResult &page)
{
    EventBuffer &buffer = topic ? m_filteredBuffer : m_unfilteredBuffer;
    QList<CoordinationEvent> fresh;
    // Fresh events are picked out before the buffer takes the page, while seenIds still describes
    // the earlier pages.
    for (const CoordinationEvent &event : page.events)
        if (!buffer.seenIds.contains(event.id))
            fresh.append(event);
    buffer.ingest(page.events, page.next_cursor);
    setEvents(visibleEvents(buffer));
    // Walks from the end of the page and stops at the first match, so a page with several reclaims
    // raises one notice, for the last of them.
    for (auto it = fresh.crbegin(); it != fresh.crend(); ++it) {
        if (it->type != QLatin1String("task.reclaimed")
            && it->type != QLatin1String("task.reclaim_exhausted"))
            continue;
        const QString title = eventTypeLabel(it->type);
        const std::optional<QString> message = reclaimMessage(*it, allTasks(), rosterAgents());
        setReclaimToast(ReclaimToast {it->id, title, message.value_or(title), reclaimTaskId(*it)});
        break;
    }
}

std::optional<QString> CoordinationViewModel::normalizedTopic() const
{
    const QString trimmed = m_topicFilter.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

EventBuffer &CoordinationViewModel::activeBuffer()
{
    return normalizedTopic() ? m_filteredBuffer : m_unfilteredBuffer;
}

// Reverses the buffer, so its last event is shown first. Heartbeats are skipped here and stay in
// the buffer, which lets setShowHeartbeats bring them back without a request.
QList<CoordinationEvent> CoordinationViewModel::visibleEvents(const EventBuffer &buffer) const
{
    QList<CoordinationEvent> visible;
    for (auto it = buffer.events.crbegin(); it != buffer.events.crend(); ++it) {
        if (!m_showHeartbeats && it->type.toLower() == QLatin1String("task.heartbeat"))
            continue;
        visible.append(*it);
    }
    return visible;
}

void CoordinationViewModel::setTopicFilter(const QString &topic)
{
    if (topic == m_topicFilter)
        return;
    m_topicFilter = topic;
    // Retires refreshes under way at once, before the signals below can run other code.
    ++m_refreshGeneration;
    // A new topic starts with no cursor and no seen ids. The buffer without a topic is kept, so
    // clearing the filter shows its events immediately and continues from its cursor.
    if (normalizedTopic())
        m_filteredBuffer = EventBuffer();
    Q_EMIT topicFilterChanged();
    setEvents(visibleEvents(activeBuffer()));
    refresh();
}

void CoordinationViewModel::setShowHeartbeats(bool show)
{
    if (show == m_showHeartbeats)
        return;
    m_showHeartbeats = show;
    Q_EMIT showHeartbeatsChanged();
    setEvents(visibleEvents(activeBuffer()));
}

void CoordinationViewModel::showReclaimedTask()
{
    // The target is taken before the notice is cleared, since clearing destroys the id. A notice
    // without a task clears the scroll target.
    setScrollToTaskId(m_reclaimToast ? m_reclaimToast->taskId : std::nullopt);
    setReclaimToast(std::nullopt);
}

// The shared path of the card actions: send, then reload the board on success. The call is taken
// by value, so the ids it captured live in this coroutine's frame while the request runs.
QCoro::Task<> CoordinationViewModel::act(TaskCall call)
{
    QPointer<CoordinationViewModel> self = this;
    const std::shared_ptr<CoordinationServicing> service = m_service;
    const TaskResult result = co_await call(*service);
    if (!self)
        co_return;
    if (!result.ok()) {
        self->applyFailure(result.error(), false);
        co_return;
    }
    self->setErrorMessage(std::nullopt);
    co_await self->refresh();
}

// Like the other actions below, copies the workspace and task ids into the call and leaves errors
// and the reload to act().
QCoro::Task<> CoordinationViewModel::claim(QString taskId)
{
    return act([ws = m_workspaceId, taskId](CoordinationServicing &s) {
        return s.claimTask(ws, taskId, consoleAgentId, std::nullopt);
    });
}

QCoro::Task<> CoordinationViewModel::start(QString taskId)
{
    return act([ws = m_workspaceId, taskId](CoordinationServicing &s) {
        return s.startTask(ws, taskId, consoleAgentId);
    });
}

QCoro::Task<> CoordinationViewModel::complete(QString taskId)
{
    return act([ws = m_workspaceId, taskId](CoordinationServicing &s) {
        return s.completeTask(ws, taskId, consoleAgentId);
    });
}

QCoro::Task<> CoordinationViewModel::fail(QString taskId)
{
    return act([ws = m_workspaceId, taskId](CoordinationServicing &s) {
        return s.failTask(ws, taskId, consoleAgentId, failError);
    });
}

QCoro::Task<> CoordinationViewModel::block(QString taskId, QString reason)
{
    return act([ws = m_workspaceId, taskId, reason](CoordinationServicing &s) {
        return s.blockTask(ws, taskId, consoleAgentId, reason);
    });
}

QCoro::Task<> CoordinationViewModel::unblock(QString taskId)
{
    return act([ws = m_workspaceId, taskId](CoordinationServicing &s) {
        return s.unblockTask(ws, taskId, consoleAgentId);
    });
}

QCoro::Task<> CoordinationViewModel::release(QString taskId)
{
    return act([ws = m_workspaceId, taskId](CoordinationServicing &s) {
        return s.releaseTask(ws, taskId, consoleAgentId);
    });
}

// The comparison keeps the one-second regrouping quiet: observers are told only when a section
// really differs. The setters below follow the same pattern, with the value stored before the
// signal.
void CoordinationViewModel::setSections(QList<TaskGrouping::Section> sections)
{
    if (sections == m_sections)
        return;
    m_sections = std::move(sections);
    Q_EMIT sectionsChanged();
}

void CoordinationViewModel::setEvents(QList<CoordinationEvent> events)
{
    if (events == m_events)
        return;
    m_events = std::move(events);
    Q_EMIT eventsChanged();
}

void CoordinationViewModel::setReclaimToast(std::optional<ReclaimToast> toast)
{
    if (toast == m_reclaimToast)
        return;
    m_reclaimToast = std::move(toast);
    Q_EMIT reclaimToastChanged();
}

void CoordinationViewModel::setScrollToTaskId(std::optional<QString> taskId)
{
    if (taskId == m_scrollToTaskId)
        return;
    m_scrollToTaskId = std::move(taskId);
    Q_EMIT scrollToTaskIdChanged();
}

void CoordinationViewModel::setIsLoading(bool loading)
{
    if (loading == m_isLoading)
        return;
    m_isLoading = loading;
    Q_EMIT isLoadingChanged();
}

void CoordinationViewModel::setErrorMessage(std::optional<QString> message)
{
    if (message == m_errorMessage)
        return;
    m_errorMessage = std::move(message);
    Q_EMIT errorMessageChanged();
}

void CoordinationViewModel::setIsOnline(bool online)
{
    if (online == m_isOnline)
        return;
    m_isOnline = online;
    Q_EMIT isOnlineChanged();
}

void CoordinationViewModel::setNow(const QDateTime &now)
{
    if (now == m_now)
        return;
    m_now = now;
    Q_EMIT nowChanged();
}

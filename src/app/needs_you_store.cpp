/*
 * Two sources drive the same refresh: a poll loop and a debounced wake, each with its own
 * cancellation token. A refresh reads blocked cards and recent events together, computes a summary
 * and publishes it if it differs. Starting again cancels both sources and raises a generation
 * number, so late answers for the former workspace are dropped. The binding at the end adds the
 * terminal's waiting panes and passes the total to the badge.
 */
#include "needs_you_store.h"

#include "agents/terminal/terminal_attention.h"
#include "api/api_client.h"
#include "api/list_pages.h"
#include "api/list_records.h"
#include "coordination/board/coordination_service.h"
#include "discussion/conversation_context.h"
#include "tallowin_kit/url_encoding.h"

#include <QPointer>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

NeedsYouStore::NeedsYouStore(WakeSubscribing &wakes, TallowinKit::Sleeper &sleeper,
                             KnownAgents knownAgents, QObject *parent)
    : QObject(parent)
    , m_wakes(wakes)
    , m_sleeper(sleeper)
    , m_knownAgents(std::move(knownAgents))
{ }

NeedsYouStore::~NeedsYouStore()
{
    stop();
}

void NeedsYouStore::stop()
{
    // Cancelling does not end a coroutine on the spot; the new number marks refreshes already
    // under way as outdated. One begun at 3 finds 4 when its reads return and publishes nothing.
    ++m_generation;
    if (m_poll)
        m_poll->cancel();
    m_poll.reset();
    if (m_refreshTask)
        m_refreshTask->cancel();
    m_refreshTask.reset();
    if (m_wakeToken)
        m_wakes.unsubscribe(*m_wakeToken);
    m_wakeToken.reset();
}

void NeedsYouStore::start(APIClient *api, std::optional<QString> workspaceId)
{
    // Comes before the client and the workspace are replaced, so nothing begun for the old pair
    // can publish over the reset.
    stop();
    // Always published, even when already zero: a start is a new workspace's first value.
    m_needsYou = {};
    Q_EMIT needsYouChanged();
    m_api = api;
    m_workspaceId = std::move(workspaceId);
    if (!m_api || !m_workspaceId)
        return;
    QPointer<NeedsYouStore> self(this);
    // The callback holds a guarded pointer, so a wake that arrives after the store is gone does
    // nothing.
    m_wakeToken = m_wakes.subscribe([self] {
        if (self)
            self->scheduleRefresh();
    });
    m_poll = TallowinKit::Cancellation::create();
    // The task runs on its own without being awaited; its token is what stops it. The client and
    // the workspace must be set by now, because the first refresh starts within this call.
    pollLoop(m_poll);
}

void NeedsYouStore::scheduleRefresh()
{
    // A new wake restarts the delay and also cancels a wake refresh still reading. Wakes at 0 s
    // and 1 s lead to one refresh at 3 s; the poll loop is not touched.
    if (m_refreshTask)
        m_refreshTask->cancel();
    m_refreshTask = TallowinKit::Cancellation::create();
    wakeRefresh(m_refreshTask);
}

QCoro::Task<> NeedsYouStore::pollLoop(TallowinKit::CancellationToken cancellation)
{
    QPointer<NeedsYouStore> self(this);
    TallowinKit::Sleeper &sleeper = m_sleeper;
    while (!cancellation->isCancelled()) {
        if (!self)
            co_return;
        co_await self->refresh(cancellation);
        if (cancellation->isCancelled() || !self)
            co_return;
        // The interval counts from the end of a refresh, so polls do not overlap however long the
        // reads take. The sleeper is a local reference, as the store may go during the sleep.
        co_await sleeper.sleep(pollInterval, cancellation);
    }
}

QCoro::Task<> NeedsYouStore::wakeRefresh(TallowinKit::CancellationToken cancellation)
{
    QPointer<NeedsYouStore> self(this);
    co_await m_sleeper.sleep(wakeDebounce, cancellation);
    if (cancellation->isCancelled() || !self)
        co_return;
    co_await self->refresh(cancellation);
}

CursorList NeedsYouStore::blockedCards(const QString &workspaceId)
{
    return CoordinationService::taskList(workspaceId, TaskStatus::Blocked);
}

NewestEventsList NeedsYouStore::recentEvents(const QString &workspaceId)
{
    return NewestEventsList::of(workspaceId, {});
}

QCoro::Task<> NeedsYouStore::refresh(TallowinKit::CancellationToken cancellation)
{
    if (!m_api || !m_workspaceId)
        co_return;
    QPointer<NeedsYouStore> self(this);
    const quint64 generation = m_generation;
    APIClient &api = *m_api;
    // Each request of both reads carries the refresh's cancellation.
    const RecordsReading cards {cancelledWith(blockedCards(*m_workspaceId), cancellation),
                                pageLimit};
    NewestEventsList recent = recentEvents(*m_workspaceId);
    // The original request maker is moved into the closure that replaces it, which adds the token
    // to whatever request it makes.
    recent.request = [request = std::move(recent.request),
                      cancellation](std::optional<qint64> before, int limit) {
        APIRequest sent = request(before, limit);
        sent.cancellation = cancellation;
        return sent;
    };
    // Both reads are in flight before either is awaited.
    QCoro::Task<APIResult<QList<CoordinationTask>>> tasksCall
        = readFirstRecords<QList<CoordinationTask>>(api, cards);
    QCoro::Task<APIResult<BoardEventPage>> eventsCall
        = readNewestEvents<BoardEventPage>(api, std::move(recent), pageLimit);
    const APIResult<QList<CoordinationTask>> tasks = co_await std::move(tasksCall);
    const APIResult<BoardEventPage> events = co_await std::move(eventsCall);
    if (!self)
        co_return;
    // A refresh begun before a start (a switch or a sign-out) must not put its count on the
    // badge of what runs now.
    if (generation != self->m_generation || cancellation->isCancelled()) {
        // An outdated pass still signals its end, though it publishes nothing.
        Q_EMIT self->refreshEnded();
        co_return;
    }
    // Both reads must succeed. Counting a failed one as empty would lower the badge wrongly, so
    // the former summary stays until a later pass.
    if (tasks && events) {
        const std::optional<QSet<QString>> known = self->m_knownAgents();
        self->publish(JournalNeedsYou::compute(events->page.events, *tasks, known));
    }
    Q_EMIT self->refreshEnded();
}

void NeedsYouStore::publish(const JournalNeedsYou &summary)
{
    if (summary == m_needsYou)
        return;
    m_needsYou = summary;
    Q_EMIT needsYouChanged();
}

int attentionTotal(const JournalNeedsYou &needsYou, int pendingPanes)
{
    // Clamped one by one, so a negative part cannot reduce the others: 2, -1 and 3 give 5, not 4.
    const auto counted = [](int value) { return value < 1 ? 0 : value; };
    return counted(needsYou.questionsWaiting) + counted(needsYou.cardsBlocked)
        + counted(pendingPanes);
}

// Either source's signal recomputes the whole total from both. The connections end with the store,
// but the closure holds plain references, so the attention center and the badge must live as long
// as the store can signal. The callback is called unchecked and must not be an empty function.
void bindAttentionSummary(NeedsYouStore &store, TerminalAttentionCenter &attention,
                          AttentionBadge &badge, std::function<void(int)> onTotal)
{
    const auto show = [&store, &attention, &badge, onTotal] {
        const int total = attentionTotal(store.needsYou(), attention.pendingCount());
        badge.setCount(total);
        onTotal(total);
    };
    QObject::connect(&store, &NeedsYouStore::needsYouChanged, &store, show);
    QObject::connect(&attention, &TerminalAttentionCenter::pendingCountChanged, &store, show);
    show();
}

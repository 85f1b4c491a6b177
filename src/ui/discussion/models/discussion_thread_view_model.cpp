/*
 * Keeps one thread's replies current and posts the person's own replies into it. load() reads the
 * first page and then starts pollLoop(), which adds later replies through pollOnce() until stop()
 * cancels it. Polling and send() share m_seen and m_cursor, so a reply that arrives both ways is
 * listed once. Agents' replies end their thinking indicators, and a successful send begins them
 * for the online agents it addresses. Any co_await may outlast the object, so the coroutines hold
 * a QPointer and test it before they touch members again.
 */
#include "ui/discussion/models/discussion_thread_view_model.h"

#include "discussion/discussion_service.h"
#include "discussion/feed_mentions.h"
#include "discussion/sender_attribution.h"

#include "agents/live_state/agent_thinking_state.h"
#include "coordination/ports/room_board_index.h"
#include "discussion/ports/human_send_ledger.h"
#include "foundation/agent_id.h"
#include "teams/recipe_store.h"
#include "teams/steps/recipe_slash_command.h"
#include "teams/steps/workflow_recipe.h"

#include <QJsonArray>
#include <QPointer>

using TallowinKit::CoordinationEvent;
using TallowinKit::EventListResult;

namespace {

// A person's reply under the root (built outside the coroutine: GCC rejects brace-initialised
// temporaries in a coroutine frame).
QJsonObject threadReplyBody(const QString &trimmedText, const QStringList &mentions,
                            const QList<ArtifactRef> &attachments,
                            const std::optional<QString> &filingRoomID,
                            const DiscussionMessage &root)
{
    QJsonObject payload {{QStringLiteral("text"), trimmedText},
                         {QStringLiteral("mentions"), QJsonArray::fromStringList(mentions)}};
    if (!attachments.isEmpty()) {
        QJsonArray files;
        for (const ArtifactRef &attachment : attachments)
            files.append(attachment.payloadObject());
        payload.insert(QStringLiteral("attachments"), files);
    }
    // An unfiled reply leaves the key out altogether; an empty room id is treated like none.
    if (filingRoomID && !filingRoomID->isEmpty())
        payload.insert(QStringLiteral("room_id"), *filingRoomID);
    QJsonObject body {{QStringLiteral("topic"), QStringLiteral("agent.message")},
                      {QStringLiteral("type"), QStringLiteral("human.message")},
                      {QStringLiteral("payload"), payload},
                      {QStringLiteral("parent_id"), root.id}};
    // The reply takes over the root's subject, so it stays attached to the same object as the
    // thread.
    if (root.subjectObjectId)
        body.insert(QStringLiteral("subject_object_id"), *root.subjectObjectId);
    return body;
}

} // namespace

DiscussionThreadViewModel::DiscussionThreadViewModel(Services services, QString workspaceId,
                                                     DiscussionMessage root,
                                                     std::optional<QString> currentUserId,
                                                     QList<DiscussionAgent> agents,
                                                     std::optional<QString> filingRoomID,
                                                     QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_workspaceId(std::move(workspaceId))
    , m_root(std::move(root))
    , m_currentUserId(std::move(currentUserId))
    , m_agents(std::move(agents))
    , m_filingRoomID(std::move(filingRoomID))
{ }

DiscussionThreadViewModel::~DiscussionThreadViewModel() = default;

std::optional<QString> DiscussionThreadViewModel::threadAgentID() const
{
    // The agent that wrote the root comes first, otherwise the first one it mentions by id.
    // Mentions of "All" and "a7" give "a7", since "all" is skipped in any letter case.
    if (m_root.agentID)
        return m_root.agentID;
    for (const QString &mention : m_root.mentions) {
        if (mention.toLower() != QStringLiteral("all"))
            return mention;
    }
    return std::nullopt;
}

QList<DiscussionAgent> DiscussionThreadViewModel::mentionCandidates() const
{
    return buildMentionableAgents(m_agents, m_replies, m_currentUserId);
}

QCoro::Task<> DiscussionThreadViewModel::load()
{
    // Remembers which run this load belongs to; stop() raises m_runs, and the comparison after the
    // fetch shows whether the panel was closed meanwhile.
    const int run = m_runs;
    QPointer<DiscussionThreadViewModel> self(this);
    const APIResult<EventListResult> page
        = co_await m_services.service.fetchReplies(m_workspaceId, m_root.id, 0, pageSize);
    if (!self)
        co_return;
    // A failed page leaves replies and cursor as they were, yet loading still ends and polling
    // still starts, so a later poll can fill the thread.
    if (page) {
        for (const CoordinationEvent &event : page->events)
            m_seen.insert(event.id);
        m_replies = page->events;
        m_cursor = page->next_cursor;
        endThinking(page->events);
        Q_EMIT repliesChanged();
    }
    if (m_loading) {
        m_loading = false;
        Q_EMIT loadingChanged();
    }
    // The panel closed while the first page was on its way: nobody would stop a loop now.
    if (run != m_runs)
        co_return;
    // A second load() replaces the running loop; without the cancel two loops would poll side by
    // side.
    if (m_pollTask)
        m_pollTask->cancel();
    m_pollWakes.subscribe();
    m_pollTask = TallowinKit::Cancellation::create();
    // The returned task is not kept. The loop runs on by itself and is ended through its token,
    // which is why stop() needs m_pollTask.
    pollLoop(m_pollTask);
}

void DiscussionThreadViewModel::stop()
{
    // Cancelling alone would miss a load() still waiting for its first page, as no loop exists
    // yet; the raised number keeps it from starting one.
    ++m_runs;
    if (m_pollTask)
        m_pollTask->cancel();
    m_pollTask.reset();
    m_pollWakes.stop();
}

QCoro::Task<> DiscussionThreadViewModel::pollLoop(TallowinKit::CancellationToken cancellation)
{
    QPointer<DiscussionThreadViewModel> self(this);
    while (self && !cancellation->isCancelled()) {
        QCoro::Task<bool> waiting = self->m_pollWakes.wait(pollInterval, cancellation);
        // A wait that yields false ends the loop. After a true one self is tested again, because
        // the panel may have been destroyed while waiting.
        if (!co_await std::move(waiting) || !self)
            co_return;
        co_await self->pollOnce();
    }
}

QCoro::Task<> DiscussionThreadViewModel::pollOnce()
{
    // The roster is refreshed before the fetch, so mention candidates and sender lookup work with
    // current agents even when the fetch fails.
    m_agents = m_services.roster.agents();
    Q_EMIT agentsChanged();
    // Holds its own reference to the token, since stop() resets m_pollTask during the fetch. A
    // page that arrives after the stop is dropped, with the cursor unmoved.
    const TallowinKit::CancellationToken loop = m_pollTask;
    QPointer<DiscussionThreadViewModel> self(this);
    const APIResult<EventListResult> page
        = co_await m_services.service.fetchReplies(m_workspaceId, m_root.id, m_cursor, pageSize);
    if (!self || !page || !loop || loop->isCancelled())
        co_return;
    QList<CoordinationEvent> fresh;
    for (const CoordinationEvent &event : page->events) {
        if (!m_seen.contains(event.id))
            fresh.append(event);
    }
    // Moves on even when nothing is fresh, for example when the page holds just a reply that
    // send() already added; otherwise the same page would be read again.
    m_cursor = page->next_cursor;
    if (fresh.isEmpty())
        co_return;
    for (const CoordinationEvent &event : std::as_const(fresh))
        m_seen.insert(event.id);
    m_replies.append(fresh);
    endThinking(fresh);
    Q_EMIT repliesChanged();
}

void DiscussionThreadViewModel::endThinking(const QList<CoordinationEvent> &events)
{
    SenderDirectory directory;
    directory.agents = agentsByClientID(m_agents);
    directory.currentUserId = m_currentUserId;
    for (const CoordinationEvent &event : events) {
        const DiscussionMessage message = DiscussionMessage::fromEvent(event, directory);
        // The indicator is ended under the message's agent id, or under the event's source when
        // the message has none.
        if (message.role == DiscussionRole::Agent)
            m_services.thinking.end(message.agentID.value_or(event.source));
    }
}

QStringList DiscussionThreadViewModel::addressees(const QString &trimmedText) const
{
    // First guess at the seated agents, taken from the root's subject. It stands unless the room
    // found below has a current team, which then replaces it.
    QSet<QString> seated = m_services.recipes.roomTeamAgentIds(m_root.subjectObjectId);
    std::optional<QString> room;
    const QString subject = m_root.subjectObjectId.value_or(QString()).trimmed();
    if (!subject.isEmpty()) {
        // The subject may be a card or a room: a parent board is used if there is one, otherwise
        // the subject itself serves as the room.
        room = m_services.boards.parentBoard(subject);
        if (!room)
            room = subject;
    }
    if (const std::optional<QSet<QString>> current = m_services.recipes.currentTeamAgentIds(room))
        seated = *current;
    QStringList mentions = resolveMentions(trimmedText, mentionCandidates(), seated);
    // The thread's agent is addressed even when the text does not name it. With thread agent "a7"
    // and resolved mentions of "b2", the result is "a7", "b2".
    if (const std::optional<QString> agent = threadAgentID()) {
        if (!mentions.contains(*agent))
            mentions.prepend(*agent);
    }
    // Reached when the text resolves to nobody and the thread has no agent; the reply then goes to
    // everyone.
    if (mentions.isEmpty())
        mentions = {QStringLiteral("all")};
    return mentions;
}

void DiscussionThreadViewModel::setSending(bool sending)
{
    if (sending == m_sending)
        return;
    m_sending = sending;
    Q_EMIT sendingChanged();
}

QCoro::Task<bool> DiscussionThreadViewModel::send(QString text, QList<ArtifactRef> attachments)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() && attachments.isEmpty())
        co_return false;
    // One send at a time: a second call during the post returns false without posting. Each way
    // out below that still has the object must lower the flag again.
    if (m_sending)
        co_return false;
    setSending(true);

    const QStringList mentions = addressees(trimmed);
    const bool filed = m_filingRoomID && !m_filingRoomID->isEmpty();
    const QString scope = filed ? *m_filingRoomID : generalScope;
    // What was armed in this scope is noted before a slash command can replace it, so a failed
    // post can put it back. An empty entry counts as nothing armed.
    std::optional<QString> previousSteps;
    bool armed = false;
    previousSteps = m_services.steps.activeByScope().value(scope);
    if (previousSteps && previousSteps->isEmpty())
        previousSteps.reset();
    if (const std::optional<WorkflowRecipe> recipe
        = parseRecipeSlashCommand(trimmed, m_services.steps.recipes())) {
        // Armed before the post goes out. The command's text is still sent as the reply.
        m_services.steps.arm(*recipe, scope);
        armed = true;
    }

    const QJsonObject body
        = threadReplyBody(trimmed, mentions, attachments, m_filingRoomID, m_root);

    QPointer<DiscussionThreadViewModel> self(this);
    // Taken before the wait because the failure path uses the store even when this object is gone;
    // the store must therefore outlive the view model.
    WorkflowRecipeStore *steps = &m_services.steps;
    const QString key = m_unsent.keyFor(body);
    const APIResult<CoordinationEvent> created
        = co_await m_services.service.postEvent(m_workspaceId, body, key);
    if (self && created)
        m_unsent.taken(body);
    if (!created) {
        // Restored only if this send armed something, so a plain reply that fails leaves the
        // scope's Steps alone.
        if (armed)
            steps->restoreArm(scope, previousSteps);
        if (self)
            setSending(false);
        co_return false;
    }
    // The event was created, so the answer is true, but the ledger, the hook and the indicators
    // are skipped because they are reached through this object.
    if (!self)
        co_return true;
    m_services.sendLedger.record(created->id, created->subject_object_id, mentions,
                                 m_services.clock.now());
    // Delivery starts before the thread redraws with the new reply.
    m_services.humanSendHook(*created);
    // A poll may have fetched the new event while the post was being answered; in that case it is
    // already listed.
    if (!m_seen.contains(created->id)) {
        m_seen.insert(created->id);
        // The cursor never moves back: at 40, a created event with seq 38 leaves it at 40, and one
        // with seq 41 moves it to 41.
        m_cursor = std::max(m_cursor, created->seq);
        m_replies.append(*created);
        Q_EMIT repliesChanged();
    }
    // Collected in canonical form, so a mention written in another form of the same id still
    // matches.
    QSet<QString> online;
    for (const DiscussionAgent &agent : std::as_const(m_agents)) {
        if (agent.isOnline())
            online.insert(canonicalAgentID(agent.agentId));
    }
    // Offline agents get no indicator, whether they are named or covered by "all".
    for (const QString &mention : mentions) {
        if (mention.toLower() == QStringLiteral("all")) {
            for (const DiscussionAgent &agent : std::as_const(m_agents)) {
                if (agent.isOnline())
                    m_services.thinking.begin(agent.agentId);
            }
        } else if (online.contains(canonicalAgentID(mention))) {
            m_services.thinking.begin(mention);
        }
    }
    setSending(false);
    co_return true;
}

QCoro::Task<APIResult<ArtifactRef>>
DiscussionThreadViewModel::uploadAttachment(QByteArray data, QString filename, QString mimeType)
{
    // The arguments are the coroutine's own copies, so they can be moved into the service call.
    co_return co_await m_services.service.uploadAttachment(
        m_workspaceId, std::move(data), std::move(filename), std::move(mimeType));
}

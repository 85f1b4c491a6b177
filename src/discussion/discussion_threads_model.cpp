/*
 * Keeps the discussion list's state in step with the server: an operation awaits its service, then
 * changes the held rows or the error text and emits changed. Rows change after the server has
 * confirmed, except that marking a direct message read zeroes its count first. A failed load is
 * kept twice, in m_errorMessage, which clearError removes, and in m_loadError, which stays until a
 * load succeeds. The free functions at the end word the failures and pick the agents that may
 * coordinate.
 */
#include "discussion_threads_model.h"

#include "conversation_view_support.h"

#include "agents/adapters/coding_tools.h"

#include <QPointer>

// The discussion and direct-message services arrive as unique pointers but are held as shared
// ones, because a running operation keeps its own reference and may outlive the model. The agent
// service stays uniquely owned, as no operation here awaits it.
DiscussionThreadsModel::DiscussionThreadsModel(std::unique_ptr<DiscussionThreadServicing> service,
                                               std::unique_ptr<DiscussionServicing> agentService,
                                               std::unique_ptr<DirectMessageServicing> dmService,
                                               QString workspaceId)
    : m_service(std::move(service))
    , m_agentService(std::move(agentService))
    , m_dmService(std::move(dmService))
    , m_workspaceId(std::move(workspaceId))
{ }

DiscussionThreadsModel::~DiscussionThreadsModel() = default;

void DiscussionThreadsModel::setError(std::optional<QString> text)
{
    // An unchanged text emits nothing, so failing twice with the same message announces one
    // change.
    if (m_errorMessage == text)
        return;
    m_errorMessage = std::move(text);
    Q_EMIT changed();
}

void DiscussionThreadsModel::clearError()
{
    setError(std::nullopt);
}

// Each operation holds its service across the request and applies its result only while the
// model lives; overlapping operations apply theirs by id, never by a remembered position.
QCoro::Task<void> DiscussionThreadsModel::loadDiscussions()
{
    const QPointer<DiscussionThreadsModel> self(this);
    const std::shared_ptr<DiscussionThreadServicing> service = m_service;
    const APIResult<QList<Discussion>> listed = co_await service->listDiscussions(m_workspaceId);
    if (!self)
        co_return;
    if (!listed) {
        // Both texts are set before a single changed, which goes out even when the same failure
        // repeats. Rows and m_hasLoaded from an earlier load stay as they were.
        m_loadError = discussionErrorText(listed.error());
        m_errorMessage = m_loadError;
        Q_EMIT changed();
        co_return;
    }
    // The server's list replaces the held one whole, so a row added locally stays only if the
    // server returns it.
    m_discussions = listed.value();
    m_hasLoaded = true;
    m_errorMessage.reset();
    m_loadError.reset();
    Q_EMIT changed();
}

QCoro::Task<std::optional<Discussion>>
DiscussionThreadsModel::createDiscussion(QString name, std::optional<QString> coordinatorAgentId,
                                         std::optional<QString> purpose)
{
    const QPointer<DiscussionThreadsModel> self(this);
    const std::shared_ptr<DiscussionThreadServicing> service = m_service;
    const APIResult<Discussion> created
        = co_await service->createDiscussion(m_workspaceId, name, coordinatorAgentId, purpose);
    if (!self)
        co_return std::nullopt;
    if (!created) {
        setError(discussionErrorText(created.error()));
        co_return std::nullopt;
    }
    m_discussions.prepend(created.value());
    m_errorMessage.reset();
    Q_EMIT changed();
    co_return created.value();
}

QCoro::Task<std::optional<Discussion>>
DiscussionThreadsModel::renameDiscussion(Discussion discussion, QString name)
{
    const QPointer<DiscussionThreadsModel> self(this);
    const std::shared_ptr<DiscussionThreadServicing> service = m_service;
    const APIResult<Discussion> renamed
        = co_await service->renameDiscussion(m_workspaceId, discussion.id, name);
    if (!self)
        co_return std::nullopt;
    if (!renamed) {
        setError(discussionErrorText(renamed.error()));
        co_return std::nullopt;
    }
    // Looked up by id after the wait, since a load or delete may have moved or removed the row
    // meanwhile. When no row matches, nothing is replaced and the renamed record is still
    // returned.
    for (Discussion &held : m_discussions) {
        if (held.id == discussion.id) {
            held = renamed.value();
            break;
        }
    }
    m_errorMessage.reset();
    Q_EMIT changed();
    co_return renamed.value();
}

QCoro::Task<bool> DiscussionThreadsModel::deleteDiscussion(Discussion discussion)
{
    const QPointer<DiscussionThreadsModel> self(this);
    const std::shared_ptr<DiscussionThreadServicing> service = m_service;
    const APIResult<void> deleted
        = co_await service->deleteDiscussion(m_workspaceId, discussion.id);
    if (!self)
        co_return false;
    if (!deleted) {
        setError(discussionErrorText(deleted.error()));
        co_return false;
    }
    // Finding no row is fine: an overlapping load may have dropped it already.
    m_discussions.removeIf([&](const Discussion &held) { return held.id == discussion.id; });
    Q_EMIT changed();
    co_return true;
}

QCoro::Task<std::optional<qint64>> DiscussionThreadsModel::resetDiscussions()
{
    const QPointer<DiscussionThreadsModel> self(this);
    const std::shared_ptr<DiscussionThreadServicing> service = m_service;
    const APIResult<qint64> reset = co_await service->resetDiscussions(m_workspaceId);
    if (!self)
        co_return std::nullopt;
    if (!reset) {
        // A refusal gets its own text, because the general one would tell a member to try again in
        // vain.
        setError(reset.error().kind() == APIError::Kind::Forbidden
                     ? ownerOnlyResetText
                     : discussionErrorText(reset.error()));
        co_return std::nullopt;
    }
    // A failed reload does not undo the reset: clearError then removes m_errorMessage, m_loadError
    // remains for the list to show, and the count is returned all the same.
    co_await loadDiscussions();
    if (!self)
        co_return std::nullopt;
    clearError();
    co_return reset.value();
}

QCoro::Task<std::optional<DirectMessage>> DiscussionThreadsModel::openDirectMessage(QString agentId)
{
    const QPointer<DiscussionThreadsModel> self(this);
    const std::shared_ptr<DirectMessageServicing> service = m_dmService;
    const APIResult<DirectMessage> opened
        = co_await service->openDirectMessage(m_workspaceId, agentId);
    if (!self)
        co_return std::nullopt;
    if (!opened) {
        setError(directMessageErrorText(opened.error()));
        co_return std::nullopt;
    }
    // A conversation opened before keeps its row and place. With rows dm-1 and dm-2 held, opening
    // dm-2 changes nothing in the list, and opening dm-3 puts it in front of both.
    const bool held = std::any_of(m_dms.cbegin(), m_dms.cend(),
                                  [&](const DirectMessage &dm) { return dm.id == opened->id; });
    if (!held)
        m_dms.prepend(opened.value());
    m_errorMessage.reset();
    Q_EMIT changed();
    co_return opened.value();
}

namespace {

// Holds the service until the server has answered; the answer is not awaited by anyone.
QCoro::Task<void> sendDirectMessageRead(std::shared_ptr<DirectMessageServicing> service,
                                        QString workspaceId, QString directMessageId)
{
    // The arguments are taken by value, so the coroutine's frame owns them after the caller has
    // returned.
    co_await service->markRead(workspaceId, directMessageId);
}

} // namespace

void DiscussionThreadsModel::markDirectMessageRead(const QString &directMessageId)
{
    for (DirectMessage &dm : m_dms) {
        if (dm.id != directMessageId)
            continue;
        // The signal goes out only when the count really drops, and the loop ends right after it,
        // so the row reference is not used once slots have run.
        if (dm.unreadCount != 0) {
            dm.unreadCount = 0;
            Q_EMIT changed();
        }
        break;
    }
    // Sent even when no held row matched or the count was already zero. The returned task is
    // discarded; QCoro starts a task at the call and lets it run on without its handle.
    sendDirectMessageRead(m_dmService, m_workspaceId, directMessageId);
}

QString discussionErrorText(const APIError &error)
{
    // The code is looked at for server errors alone; under another kind the general text is used.
    if (error.kind() == APIError::Kind::Server && error.code() == QLatin1String("duplicate_name"))
        return QStringLiteral("A discussion with that name already exists.");
    return QStringLiteral("Something went wrong. Try again.");
}

QString directMessageErrorText(const APIError &error)
{
    // A code of "blocked" gives "Couldn't open a direct message (blocked)."
    const QString withCode = QStringLiteral("Couldn't open a direct message (%1).");
    switch (error.kind()) {
    case APIError::Kind::Forbidden:
        return withCode.arg(error.code());
    case APIError::Kind::NotFound:
        return QStringLiteral(
            "Couldn't open a direct message. The API this app points at may not support DMs yet "
            "— deploy the updated API (or set TALLOWIN_API_URL to a local `wrangler dev`).");
    case APIError::Kind::Server:
        // The server's own words win; the code stands in when they are empty.
        return error.message().isEmpty() ? withCode.arg(error.code()) : error.message();
    case APIError::Kind::Offline:
        return QStringLiteral("You appear to be offline. Check your connection and try again.");
    default:
        return QStringLiteral("Couldn't open a direct message. Try again.");
    }
}

QList<DiscussionAgent> eligibleCoordinators(const QList<DiscussionAgent> &roster,
                                            const ProviderKindCheck &isProviderKind,
                                            const std::optional<QSet<QString>> &currentTeam)
{
    QList<DiscussionAgent> eligible;
    for (const DiscussionAgent &agent : roster) {
        // The order matters: kind is dereferenced only after takesPart has accepted the agent, so
        // takesPart must refuse one without a kind. Trimming and lowercasing turn " Ollama " into
        // "ollama" before the check.
        if (agent.takesPart(isProviderKind)
            && !CodingTools::runsLocalModels(agent.kind->trimmed().toLower()))
            eligible << agent;
    }
    eligible = filterAgents(eligible, currentTeam);
    sortAgentsOnlineFirst(eligible);
    return eligible;
}

/*
 * Keeps the hosting policy and project list in memory and refreshes them through coroutines that
 * can be superseded at any await. bind() creates the service and starts a pass; its results go
 * through setters that signal real changes only. While a project's live state is unsettled, a pass
 * ends by starting a follow-up, which sleeps and then runs another pass. m_generation and m_token
 * mark the current work, so code resuming from an await must check that the store still exists and
 * that it is still current before it touches a member.
 */
#include "hosted_projects_store.h"

#include <QPointer>

namespace {

// Only an explicit false counts as unsettled; a record without the field is treated as settled.
bool unsettled(const HostedProjectDTO &project)
{
    return project.liveKnown.has_value() && !*project.liveKnown;
}

} // namespace

HostedProjectsStore::HostedProjectsStore(TallowinKit::Sleeper &sleeper, QObject *parent)
    : QObject(parent)
    , m_sleeper(sleeper)
{ }

HostedProjectsStore::~HostedProjectsStore()
{
    // Wakes no one to finish work: a pass that resumes later finds its QPointer null and leaves.
    if (m_token)
        m_token->cancel();
}

void HostedProjectsStore::bind(APIClient *client)
{
    if (!client) {
        reset();
        return;
    }
    if (client == m_boundClient && m_service)
        return;
    // Has to come before the two assignments, because reset() clears both the client and the
    // service.
    reset();
    m_boundClient = client;
    m_service = std::make_shared<HostedProjectsService>(*client);
    refresh();
}

void HostedProjectsStore::reset()
{
    if (m_token)
        m_token->cancel();
    m_token.reset();
    // A pass still waiting holds the old number, so isCurrent() turns it away when it resumes.
    ++m_generation;
    m_service.reset();
    m_boundClient = nullptr;
    // The service is already gone when these setters signal, so a slot that asks for service()
    // gets null.
    setAvailable(false);
    setPolicy(std::nullopt);
    setProjects({});
    setLoadError(std::nullopt);
    m_unknownRetries = 0;
}

void HostedProjectsStore::refresh()
{
    auto [generation, token] = replaceTask();
    // The returned task is dropped on purpose; a QCoro task starts at once and runs on without its
    // handle.
    runPass(generation, std::move(token));
}

std::pair<quint64, TallowinKit::CancellationToken> HostedProjectsStore::replaceTask()
{
    if (m_token)
        m_token->cancel();
    m_token = TallowinKit::Cancellation::create();
    // The store keeps a handle to the same token it gives out, so a later replaceTask() or reset()
    // can cancel that work.
    return {++m_generation, m_token};
}

bool HostedProjectsStore::isCurrent(quint64 generation,
                                    const TallowinKit::CancellationToken &token) const
{
    return generation == m_generation && !TallowinKit::isCancelled(token);
}

QCoro::Task<> HostedProjectsStore::runPass(quint64 generation, TallowinKit::CancellationToken token)
{
    QPointer<HostedProjectsStore> self = this;
    // Held by the pass: a reset while it waits cannot take the service from under it.
    const std::shared_ptr<HostedProjectsService> service = m_service;
    if (!service)
        co_return;
    APIResult<HostingPolicyDTO> policy = co_await service->policy(token);
    // self is tested first, since isCurrent() reads members of a store that may have been
    // destroyed during the await.
    if (!self || !isCurrent(generation, token))
        co_return;
    if (!policy) {
        fail(policy.error());
        co_return;
    }
    APIResult<QList<HostedProjectDTO>> listed = co_await service->list(token);
    if (!self || !isCurrent(generation, token))
        co_return;
    if (!listed) {
        fail(listed.error());
        co_return;
    }
    // Nothing is published until both requests have succeeded, so a failed list leaves the old
    // policy in place too.
    setPolicy(policy.value());
    setProjects(mergeProjects(listed.value(), m_projects));
    setAvailable(true);
    setLoadError(std::nullopt);
    // Stays last: it may call replaceTask(), which cancels this pass's own token and makes its
    // generation stale.
    scheduleLiveRetry();
}

void HostedProjectsStore::fail(const APIError &error)
{
    if (error.kind() == APIError::Kind::NotFound) {
        // The server offers no hosting to this client: unavailable, not an error.
        setAvailable(false);
        setPolicy(std::nullopt);
        setProjects({});
        return;
    }
    // Other errors leave the policy, projects and availability as they were, so views keep the
    // last good data beside the message.
    setLoadError(refreshFailedText);
}

void HostedProjectsStore::scheduleLiveRetry()
{
    // The count returns to zero only here and in reset(); a manual refresh() does not restart it.
    if (std::none_of(m_projects.cbegin(), m_projects.cend(), unsettled)) {
        m_unknownRetries = 0;
        return;
    }
    if (m_unknownRetries >= maxFollowUps)
        return;
    ++m_unknownRetries;
    auto [generation, token] = replaceTask();
    // The count was raised just before, so the waits are 4000 × 1, × 2 and × 3 milliseconds.
    followUp(generation, std::move(token), followUpStep * m_unknownRetries);
}

QCoro::Task<> HostedProjectsStore::followUp(quint64 generation,
                                            TallowinKit::CancellationToken token,
                                            TallowinKit::Milliseconds wait)
{
    QPointer<HostedProjectsStore> self = this;
    TallowinKit::Sleeper &sleeper = m_sleeper;
    const bool slept = co_await sleeper.sleep(wait, token);
    if (!slept || !self || !isCurrent(generation, token))
        co_return;
    // Runs under the follow-up's own generation, so a refresh() during the sleep or the pass stops
    // both alike.
    co_await runPass(generation, std::move(token));
}

void HostedProjectsStore::upsert(const HostedProjectDTO &project)
{
    // Edits a copy so that setProjects() can compare it with the shown list; deleting an unknown
    // id therefore signals nothing.
    QList<HostedProjectDTO> projects = m_projects;
    if (project.state == HostedProjectState::Deleted) {
        projects.removeIf([&](const HostedProjectDTO &p) { return p.id == project.id; });
    } else {
        const auto found
            = std::find_if(projects.begin(), projects.end(),
                           [&](const HostedProjectDTO &p) { return p.id == project.id; });
        if (found != projects.end())
            *found = project;
        else
            projects.prepend(project);
    }
    setProjects(std::move(projects));
}

// Order and membership come from the fresh list. With fresh A (unsettled), B and shown A
// (settled), C, the result is the shown A, then the fresh B; C is dropped.
QList<HostedProjectDTO> HostedProjectsStore::mergeProjects(const QList<HostedProjectDTO> &fresh,
                                                           const QList<HostedProjectDTO> &current)
{
    QList<HostedProjectDTO> merged;
    merged.reserve(fresh.size());
    for (const HostedProjectDTO &project : fresh) {
        if (unsettled(project)) {
            const auto shown
                = std::find_if(current.cbegin(), current.cend(),
                               [&](const HostedProjectDTO &p) { return p.id == project.id; });
            // The shown record is kept whole, not just its live state. If it is unsettled too, the
            // fresh one wins.
            if (shown != current.cend() && !unsettled(*shown)) {
                merged.append(*shown);
                continue;
            }
        }
        merged.append(project);
    }
    return merged;
}

// As in the setters below, the value is stored before the signal, so slots read the new state, and
// an equal value stays silent.
void HostedProjectsStore::setAvailable(bool available)
{
    if (m_available == available)
        return;
    m_available = available;
    Q_EMIT availableChanged();
}

void HostedProjectsStore::setPolicy(std::optional<HostingPolicyDTO> policy)
{
    if (m_policy == policy)
        return;
    m_policy = std::move(policy);
    Q_EMIT policyChanged();
}

void HostedProjectsStore::setProjects(QList<HostedProjectDTO> projects)
{
    if (m_projects == projects)
        return;
    m_projects = std::move(projects);
    Q_EMIT projectsChanged();
}

void HostedProjectsStore::setLoadError(std::optional<QString> error)
{
    if (m_loadError == error)
        return;
    m_loadError = std::move(error);
    Q_EMIT loadErrorChanged();
}

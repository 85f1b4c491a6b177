/*
 * Small helpers behind the conversation views: ordering agents, building the threads model,
 * reading the selected thread and placing an agent's work. The selection getters share one path,
 * trying direct messages before discussions.
 */
#include "conversation_view_support.h"

#include "discussion_threads_model.h"

#include "agents/agent_working_state.h"
#include "foundation/agent_id.h"

#include <QCollator>

#include <algorithm>

namespace {

bool isOnlineAgent(const DiscussionAgent &agent)
{
    return agent.effectiveStatus == QLatin1String("online");
}

} // namespace

// Online agents come first, then names compare without regard to case: Amy offline, zed online and
// bob online become bob, zed, Amy. Agents that compare equal keep their previous order, so rows do
// not swap between sorts.
void sortAgentsOnlineFirst(QList<DiscussionAgent> &agents)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(agents.begin(), agents.end(),
                     [&collator](const DiscussionAgent &a, const DiscussionAgent &b) {
                         const bool aOnline = isOnlineAgent(a);
                         if (aOnline != isOnlineAgent(b))
                             return aOnline;
                         return collator.compare(a.displayName, b.displayName) < 0;
                     });
}

// Each model owns three services of its own, while the API client is shared between them.
std::unique_ptr<DiscussionThreadsModel> makeThreadsModel(APIClient &api, const QString &workspaceId)
{
    return std::make_unique<DiscussionThreadsModel>(
        std::make_unique<DiscussionThreadService>(api), std::make_unique<DiscussionService>(api),
        std::make_unique<DirectMessageService>(api), workspaceId);
}

std::optional<DirectMessage> ThreadSelection::selectedDM() const
{
    // The "dm_" prefix is required before the list is searched; an id without it is never taken
    // for a direct message.
    if (!selectedId || !selectedId->startsWith(QLatin1String("dm_")))
        return std::nullopt;
    for (const DirectMessage &dm : dms) {
        if (dm.id == *selectedId)
            return dm;
    }
    return std::nullopt;
}

std::optional<QString> ThreadSelection::selectedThreadName() const
{
    if (!selectedId)
        return std::nullopt;
    // A "dm_" id that is not in the list is still looked up among the discussions below.
    if (const std::optional<DirectMessage> dm = selectedDM())
        return dm->name;
    for (const Discussion &discussion : discussions) {
        if (discussion.id == *selectedId)
            return discussion.name;
    }
    return std::nullopt;
}

std::optional<QString> ThreadSelection::selectedCoordinatorId() const
{
    if (!selectedId)
        return std::nullopt;
    // In a direct message the partner agent stands in as the coordinator.
    if (const std::optional<DirectMessage> dm = selectedDM())
        return dm->partnerAgentId();
    for (const Discussion &discussion : discussions) {
        if (discussion.id == *selectedId)
            return discussion.coordinatorAgentId;
    }
    return std::nullopt;
}

bool isAgentWorking(const AgentWorkingState &working, const QString &agentId, const QDateTime &now)
{
    if (agentId.isEmpty())
        return false;
    // The id is made canonical first, so callers may pass it in another spelling.
    return working.isWorking(canonicalAgentID(agentId), now);
}

// With feed scopes {"a"}, scope "a" is Here and "b" is Elsewhere, carrying "b" along. A missing or
// empty scope is Unplaced, and its flag is true only because the feed has scopes; with an empty
// set it would be false.
WorkingPlace workingPlace(const std::optional<QString> &scope, const QSet<QString> &feedScopeIDs)
{
    if (!scope || scope->isEmpty())
        return {WorkingPlace::Kind::Unplaced, {}, !feedScopeIDs.isEmpty()};
    if (feedScopeIDs.contains(*scope))
        return {WorkingPlace::Kind::Here, {}, false};
    return {WorkingPlace::Kind::Elsewhere, *scope, false};
}

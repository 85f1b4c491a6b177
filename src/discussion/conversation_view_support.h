#pragma once

#include "direct_message.h"
#include "discussion.h"
#include "discussion_agent.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

class AgentWorkingState;
class APIClient;
class DiscussionThreadsModel;

// Agents that may coordinate a new discussion: online ones first ("online" exactly), then by
// display name under the locale's case-insensitive collation; ties keep their order.
void sortAgentsOnlineFirst(QList<DiscussionAgent> &agents);

// The discussion list's model over the one client, wrapped as its three services.
std::unique_ptr<DiscussionThreadsModel> makeThreadsModel(APIClient &api,
                                                         const QString &workspaceId);

// The selected thread of the discussion list: "dm_" ids are direct messages, others
// discussions.
struct ThreadSelection
{
    std::optional<QString> selectedId;
    const QList<Discussion> &discussions;
    const QList<DirectMessage> &dms;

    std::optional<DirectMessage> selectedDM() const;
    std::optional<QString> selectedThreadName() const;
    std::optional<QString> selectedCoordinatorId() const;
};

// Where a typing row's agent works, against the scopes its feed covers.
struct WorkingPlace
{
    enum class Kind { Here, Elsewhere, Unplaced };
    Kind kind = Kind::Unplaced;
    QString scope; // Elsewhere: the scope worked in
    bool feedScoped = false; // Unplaced: the feed covers at least one scope

    bool operator==(const WorkingPlace &) const = default;
};

// The typing row's agent works now (an empty id never does; ids are made canonical).
bool isAgentWorking(const AgentWorkingState &working, const QString &agentId, const QDateTime &now);
// From the scope of the agent's current working entry (none without one).
WorkingPlace workingPlace(const std::optional<QString> &scope, const QSet<QString> &feedScopeIDs);

// The composer's text input before its first measurement.
inline constexpr double composerInitialInputHeight = 52;

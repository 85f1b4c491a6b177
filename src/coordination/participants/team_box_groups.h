#pragma once

#include "participant_bulk_action.h"

#include "agents/live_state/agent_horizon_registry.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// The sections of a team box, in their fixed order.
enum class TeamBoxGroup { NeedsYou = 0, Working = 1, Online = 2, Offline = 3 };

// What a team's power control offers.
struct TeamPowerPlan
{
    enum class Kind { Wake, ShutDown, Mixed, None, NothingToChange };
    Kind kind = Kind::None;
    int wakeCount = 0;
    int shutDownCount = 0;

    bool operator==(const TeamPowerPlan &) const = default;
};

// Bucketing a team's agents into sections, and planning and counting its power control. Pure.
namespace TeamBoxGroups {

struct Member
{
    QString id;
    AgentRowState::Emphasis emphasis = AgentRowState::Emphasis::Presence;
    bool isOnline = false;
    bool explainsItself = false; // the row explains itself even when offline

    bool operator==(const Member &) const = default;
};

struct Bucket
{
    TeamBoxGroup group = TeamBoxGroup::Online;
    QStringList rows; // full rows, in list order
    QStringList faces; // small faces only, in list order

    bool operator==(const Bucket &) const = default;
};

std::optional<TeamBoxGroup> groupFromRaw(int raw);
QString title(TeamBoxGroup group);
TeamBoxGroup groupOf(const Member &member);

// The non-empty sections in their order; a collapsed offline section shows as faces all but
// the members that explain themselves.
QList<Bucket> buckets(const QList<Member> &members, bool showOffline);
// Two or more sections, or the offline section alone.
bool showsHeadings(const QList<Bucket> &buckets);
// "Needs you · 2"
QString headingText(TeamBoxGroup group, int count);

// The candidates not running elsewhere, in order.
QList<ParticipantBulkAction::Candidate>
countable(const QList<ParticipantBulkAction::Candidate> &candidates);
TeamPowerPlan powerPlan(bool hasTeam, const QList<ParticipantBulkAction::Candidate> &candidates);
// (online, total) over the countable candidates; none without any.
std::optional<std::pair<int, int>>
liveCount(const QList<ParticipantBulkAction::Candidate> &candidates);
// One line per candidate running elsewhere: "<label>, so <name> isn't counted".
QStringList uncountedNotes(const QList<ParticipantBulkAction::Candidate> &candidates);

} // namespace TeamBoxGroups

/*
 * Sorts members into four ordered sections and works out what a team's power control offers,
 * purely from the arguments. groupOf picks a member's section, buckets collects the sections that
 * have members, and showsHeadings judges that result. powerPlan and liveCount both total over
 * countable, so a candidate with a conflict label does not change either total.
 */
#include "team_box_groups.h"

#include <algorithm>

namespace TeamBoxGroups {

using ParticipantBulkAction::Candidate;

std::optional<TeamBoxGroup> groupFromRaw(int raw)
{
    // The bounds mirror the enum's values, so 3 gives Offline while -1 and 4 give none. A new
    // section needs this limit and the loop in buckets raised together.
    if (raw < 0 || raw > 3)
        return std::nullopt;
    return TeamBoxGroup(raw);
}

QString title(TeamBoxGroup group)
{
    switch (group) {
    case TeamBoxGroup::NeedsYou:
        return QStringLiteral("Needs you");
    case TeamBoxGroup::Working:
        return QStringLiteral("Working");
    case TeamBoxGroup::Online:
        return QStringLiteral("Online");
    case TeamBoxGroup::Offline:
        break;
    }
    return QStringLiteral("Offline");
}

TeamBoxGroup groupOf(const Member &member)
{
    using Emphasis = AgentRowState::Emphasis;
    switch (member.emphasis) {
    case Emphasis::NeedsYou:
        return TeamBoxGroup::NeedsYou;
    case Emphasis::Working:
    case Emphasis::Unobserved:
    case Emphasis::Thinking:
        return TeamBoxGroup::Working;
    case Emphasis::Busy:
    case Emphasis::Waking:
    case Emphasis::Paused:
        return TeamBoxGroup::Online;
    // Presence alone leaves the choice to isOnline. The other emphases decide by themselves, so a
    // Thinking member is listed under Working even with isOnline false.
    case Emphasis::Presence:
        break;
    }
    return member.isOnline ? TeamBoxGroup::Online : TeamBoxGroup::Offline;
}

QList<Bucket> buckets(const QList<Member> &members, bool showOffline)
{
    QList<Bucket> result;
    // Going through the members once per section yields the sections in enum order and keeps list
    // order inside them.
    for (int raw = 0; raw <= 3; ++raw) {
        Bucket bucket {TeamBoxGroup(raw), {}, {}};
        for (const Member &member : members) {
            if (groupOf(member) != bucket.group)
                continue;
            // With offline members a, which explains itself, and b, a false showOffline gives rows
            // [a] and faces [b]; a true one gives rows [a, b] and no faces.
            const bool collapsed = bucket.group == TeamBoxGroup::Offline && !showOffline;
            (collapsed && !member.explainsItself ? bucket.faces : bucket.rows) << member.id;
        }
        if (!bucket.rows.isEmpty() || !bucket.faces.isEmpty())
            result << bucket;
    }
    return result;
}

bool showsHeadings(const QList<Bucket> &buckets)
{
    return buckets.size() >= 2
        || (buckets.size() == 1 && buckets.first().group == TeamBoxGroup::Offline);
}

QString headingText(TeamBoxGroup group, int count)
{
    return title(group) + QStringLiteral(" · ") + QString::number(count);
}

QList<Candidate> countable(const QList<Candidate> &candidates)
{
    QList<Candidate> result;
    for (const Candidate &candidate : candidates) {
        if (!candidate.conflictLabel)
            result << candidate;
    }
    return result;
}

TeamPowerPlan powerPlan(bool hasTeam, const QList<Candidate> &candidates)
{
    using Kind = TeamPowerPlan::Kind;
    const QList<Candidate> counted = countable(candidates);
    // The empty plan has Kind::None, meaning no control at all, as opposed to NothingToChange,
    // where a team exists but no action applies.
    if (!hasTeam || counted.isEmpty())
        return {};
    const int wake = int(ParticipantBulkAction::wakeTargets(candidates).size());
    const int shutDown = int(ParticipantBulkAction::shutdownTargets(candidates).size());
    const auto online = std::count_if(counted.cbegin(), counted.cend(),
                                      [](const Candidate &c) { return c.isOnline; });
    // With three counted and none online, two wake targets give Wake with 2. With one of three
    // online, two wake targets and one shutdown target give Mixed with 2 and 1.
    if (online == 0)
        return wake > 0 ? TeamPowerPlan {Kind::Wake, wake, 0}
                        : TeamPowerPlan {Kind::NothingToChange, 0, 0};
    if (online == counted.size())
        return shutDown > 0 ? TeamPowerPlan {Kind::ShutDown, 0, shutDown}
                            : TeamPowerPlan {Kind::NothingToChange, 0, 0};
    if (wake > 0 || shutDown > 0)
        return {Kind::Mixed, wake, shutDown};
    return {Kind::NothingToChange, 0, 0};
}

std::optional<std::pair<int, int>> liveCount(const QList<Candidate> &candidates)
{
    const QList<Candidate> counted = countable(candidates);
    // None keeps an empty team apart from a team with nobody online, which gives (0, total).
    if (counted.isEmpty())
        return std::nullopt;
    const auto online = std::count_if(counted.cbegin(), counted.cend(),
                                      [](const Candidate &c) { return c.isOnline; });
    return std::pair {int(online), int(counted.size())};
}

QStringList uncountedNotes(const QList<Candidate> &candidates)
{
    QStringList lines;
    for (const Candidate &candidate : candidates) {
        if (candidate.conflictLabel)
            lines << *candidate.conflictLabel + QStringLiteral(", so ") + candidate.displayName
                    + QStringLiteral(" isn't counted");
    }
    return lines;
}

} // namespace TeamBoxGroups

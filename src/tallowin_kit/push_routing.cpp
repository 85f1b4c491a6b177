/*
 * Decides where a tapped push opens and which agents show a recycling cue. resolve() maps the
 * reason to a destination and then settles the workspace, asking the caller to wait only when that
 * needs a list not loaded yet. For the cues, latest() reduces the events to one time per agent,
 * and isShowing() judges such a time against the clock.
 */
#include "push_routing.h"

#include "coordination_contract.h"
#include "iso8601_date_parser.h"
#include "text_rules.h"

namespace TallowinKit {

namespace PushRouter {

PushDestination destination(const std::optional<QString> &reason)
{
    if (reason == QStringLiteral("mention") || reason == QStringLiteral("blocked_work"))
        return PushDestination::Rooms;
    return PushDestination::Attention;
}

PushRouteResolution resolve(const PushRoute &route, const QSet<QString> &knownWorkspaceIDs,
                            bool workspacesLoaded)
{
    const PushDestination where = destination(route.reason);
    // Tested before the loading state, so a push that names no workspace opens at once instead of
    // waiting for a list it does not need.
    if (!route.workspaceID || route.workspaceID->isEmpty())
        return PushRouteResolution::open(where, std::nullopt);
    if (!workspacesLoaded)
        return PushRouteResolution::waitForWorkspaces();
    if (knownWorkspaceIDs.contains(*route.workspaceID))
        return PushRouteResolution::open(where, route.workspaceID);
    return PushRouteResolution::open(where, std::nullopt);
}

} // namespace PushRouter

namespace RecycleCue {

QHash<QString, QDateTime> latest(const QList<CoordinationEvent> &events)
{
    QHash<QString, QDateTime> cues;
    for (const CoordinationEvent &event : events) {
        if (event.type != CoordinationContract::coordinatorNoteType)
            continue;
        if (stringMember(event.payload, QStringLiteral("kind")) != kind)
            continue;
        const auto target = stringMember(event.payload, QStringLiteral("target_agent_id"));
        if (!target)
            continue;
        const QString key = TextRules::trimmed(*target).toLower();
        if (key.isEmpty())
            continue;
        const auto at = ISO8601DateParser::parse(QStringView(event.created_at));
        if (!at)
            continue;
        const auto held = cues.constFind(key);
        // Events may come in any order; only a strictly later time replaces the one held.
        if (held != cues.constEnd() && *held >= *at)
            continue;
        cues.insert(key, *at);
    }
    return cues;
}

bool isShowing(const std::optional<QDateTime> &cueTime, bool suppressed, const QDateTime &now)
{
    if (!cueTime || suppressed)
        return false;
    const Milliseconds age(cueTime->msecsTo(now));
    // A cue dated after `now` shows as well, and one exactly 120 seconds old still does.
    return age < Milliseconds(0) || age <= window;
}

} // namespace RecycleCue

} // namespace TallowinKit

/*
 * Declares the values that carry a tapped push from its route to a resolution, and the cue for
 * agents whose context is being recycled. A resolution of kind Open is final, while
 * WaitForWorkspaces means the same route has to be resolved again once the workspaces are loaded.
 * Cue times come from latest() and are handed one by one to isShowing().
 */
#pragma once

#include "duration.h"
#include "wire_records.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

#include <optional>

namespace TallowinKit {

// What a push notification concerns.
struct PushRoute
{
    // Absent and empty both mean that the push names no workspace.
    std::optional<QString> workspaceID;
    std::optional<QString> permissionRequestID;
    std::optional<QString> roomID;
    std::optional<QString> reason;
    friend bool operator==(const PushRoute &, const PushRoute &) = default;
};

enum class PushDestination { Attention, Rooms };

struct PushRouteResolution
{
    enum class Kind { Open, WaitForWorkspaces };
    Kind kind = Kind::Open;
    PushDestination destination = PushDestination::Attention;
    // With Open, none when the route named no workspace or one that is not among the known ids.
    std::optional<QString> workspaceID;

    static PushRouteResolution open(PushDestination destination,
                                    const std::optional<QString> &workspaceID)
    {
        return {Kind::Open, destination, workspaceID};
    }
    static PushRouteResolution waitForWorkspaces()
    {
        // Attention only fills the field here; the route's reason is not reflected in it.
        return {Kind::WaitForWorkspaces, PushDestination::Attention, std::nullopt};
    }
    friend bool operator==(const PushRouteResolution &, const PushRouteResolution &) = default;
};

// Where a tapped push opens.
namespace PushRouter {
// An absent or unlisted reason gives Attention.
PushDestination destination(const std::optional<QString> &reason);
PushRouteResolution resolve(const PushRoute &route, const QSet<QString> &knownWorkspaceIDs,
                            bool workspacesLoaded);
} // namespace PushRouter

// "Refreshing context…" beside agents whose context is being recycled.
namespace RecycleCue {
inline const QString kind = QStringLiteral("context_recycle");
inline constexpr Milliseconds window = std::chrono::seconds(120);
inline const QString label = QStringLiteral("Refreshing context\u2026");

// Trimmed, lower-cased agent id -> the time of its newest cue.
QHash<QString, QDateTime> latest(const QList<CoordinationEvent> &events);
bool isShowing(const std::optional<QDateTime> &cueTime, bool suppressed, const QDateTime &now);
} // namespace RecycleCue

} // namespace TallowinKit

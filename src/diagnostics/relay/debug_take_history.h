#pragma once

#include "api/api_result.h"
#include "diagnostics/debug_mirror/debug_mirror.h"
#include "diagnostics/relay/debug_take.h"
#include "tallowin_kit/wire_records.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>

#include <functional>
#include <optional>
#include <variant>

// A take of the open room made from the server's event history: the room's task links, the
// events of the room and of each task, page by page, then the take composer.
namespace DebugTakeHistory {

// Events asked for per page.
constexpr int pageSize = 200;
// Task links of the room taken as subjects.
constexpr int maxTaskLinks = 300;
// Collection stops once this many distinct events are held (tested after each page).
constexpr int eventCap = 20000;

struct Result
{
    DebugTake take;
    // The cap was hit: older events and later subjects may be missing.
    bool capped = false;
};

enum class Failure {
    // Not a room, or a room without id.
    RoomRequired,
    // No API client and workspace reachable.
    NoApp,
};

// "history export needs an open room", "no app context attached".
QString failureText(Failure failure);

// A failure of the export itself, or a server request's error unchanged.
using Outcome = std::variant<Result, Failure, APIError>;

// What an export reads on the main thread.
struct Sources
{
    std::function<std::optional<DebugHistoryAPIAccess>()> apiContext;
    std::function<QList<DebugCastMember>()> currentCast;
    DebugTakeLookups lookups;
};

// The export of the room at `exportedAt`. Main thread; one request in flight at a time.
QCoro::Task<Outcome> exportHistory(Sources sources, DebugCurrentRoom room, QDateTime exportedAt);

// The workspace events as debug events, by ascending seq, each at its creation time (the
// export time when that does not read) and seq (0 when below 1).
QList<DebugEvent> debugEvents(QList<TallowinKit::CoordinationEvent> events,
                              const QDateTime &exportedAt);

} // namespace DebugTakeHistory

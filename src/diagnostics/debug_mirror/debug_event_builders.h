#pragma once

#include "debug_event.h"
#include "tallowin_kit/json_value.h"

struct DispatchLifecycleRecord;

namespace TallowinKit {
struct CoordinationEvent;
}

// The debug events the mirror and the relay's take export build from the program's records.
namespace DebugEventBuilders {

// One workspace event: its payload text, its type and mentions, files, card, summary and scope.
DebugEvent fromCoordinationEvent(const TallowinKit::CoordinationEvent &event, quint64 seq,
                                 const QDateTime &at);
// One dispatch phase, at the record's own time.
DebugEvent fromLifecycleRecord(const DispatchLifecycleRecord &record, quint64 seq);

// The event's type, then " → " and its mentions as "@id" joined by "," when it has any.
QString detail(const QString &type, const std::optional<TallowinKit::JSONValue> &payload);
// The payload's "tldr", trimmed; none when blank; more than 200 characters keep 200 and "…".
std::optional<QString> tldr(const std::optional<TallowinKit::JSONValue> &payload);

} // namespace DebugEventBuilders

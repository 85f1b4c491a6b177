#pragma once

#include "coordination/delivery/dispatch_lifecycle.h"
#include "coordination/supervision/coordinator_interaction_log.h"
#include "diagnostics/debug_mirror/debug_event.h"

#include <QList>
#include <QString>

#include <optional>

// What the log and replay read of the recorded events, as pure rules over the rings' contents
// (each oldest first) and the two other logs.
namespace DebugEventHistory {

static constexpr qsizetype replayMainLimit = 1000;
static constexpr qsizetype replayPTYLimit = 200;

// Both rings merged in `seq` order; then only `kind` (when it names a kind; otherwise no
// filter) and only `agent` (compared exactly; events without one dropped); the newest `limit`,
// oldest first. A limit of 0 or below gives none.
QList<DebugEvent> mirrorLog(const QList<DebugEvent> &main, const QList<DebugEvent> &pty,
                            const std::optional<QString> &kind, const std::optional<QString> &agent,
                            int limit);

// The newest 1000 main events and the newest 200 terminal-output events numbered after `since`
// (absent: after 0), merged in `seq` order.
QList<DebugEvent> replay(const QList<DebugEvent> &main, const QList<DebugEvent> &pty,
                         std::optional<quint64> since);

// Lifecycle records as events numbered by their position (0 for the oldest).
QList<DebugEvent> fromLifecycleRecords(const QList<DispatchLifecycleRecord> &records);

// Model turns as reply events numbered by their position: the final text, "raw: " and the raw
// output, each cut.
QList<DebugEvent> fromTranscript(const QList<CoordinatorInteractionLog::Entry> &entries);

} // namespace DebugEventHistory

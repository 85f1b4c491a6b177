#pragma once

#include "host_session_sync.h"

#include "coordination/ports/card_dispatch_recording.h"
#include "foundation/hook.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <optional>

class AgentSessionScope;
class CoordinatorDirectory;
class DispatchScopeIndex;
class DispatchTelemetrySink;
class HostNotePublisher;
class RoomBoardIndex;

namespace TallowinKit {
class Clock;
}

// Keeps an agent session reading the board of the room it is dispatched from: when a pane
// starts typing a dispatch from another room, the session's scope file is rewritten to that
// room; when it cannot be (no scope file, or the write fails), the room is told once per 600 s.
// One per workspace graph, given to its delivery service. Main thread.
class WorkspaceScopeReconciler final : public DispatchScopeReconciler
{
public:
    static constexpr qint64 noteIntervalSeconds = 600;
    static constexpr int noteMemoryLimit = 256;

    struct Collaborators
    {
        const CoordinatorDirectory &directory;
        HostNotePublisher &notePublisher;
        DispatchTelemetrySink &telemetry;
        const TallowinKit::Clock &clock;
        AgentSessionScope &sessionScope;
        const DispatchScopeIndex &dispatchScopes;
        const RoomBoardIndex &boardIndex;
        // Where a card handed to an agent is recorded (the room board's hand-off record).
        CardDispatchRecording &cardDispatches = CardDispatchRecording::none();
    };

    explicit WorkspaceScopeReconciler(Collaborators collaborators);

    void noteDispatch(const TallowinKit::CoordinationEvent &event, const QString &agentId,
                      bool viaTerminal) override;
    void dispatchStarted(const QString &agentId, const QString &dispatchId) override;

    // The room a scope belongs to: a sub-board's parent room, or a known room.
    std::optional<QString> dispatchRoom(const std::optional<QString> &scope) const;
    void publishMismatch(const QString &agentId, const QString &room);

private:
    Collaborators m_c;
    QHash<QString, QDateTime> m_handoverNoteLastPublished;
};

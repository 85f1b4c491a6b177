/*
 * Compares the room a dispatch belongs to with the room the agent's session was launched for, and
 * acts when they differ. A dispatch event first has its card recorded; a terminal dispatch to a
 * session without a scope file then leads straight to a note. When a dispatch starts, its scope is
 * looked up by dispatch id and the session's scope file is rewritten, with the note as fallback.
 * Both paths resolve rooms through the board index, so neither finds a dispatch room until a room
 * list has been indexed.
 */
#include "workspace_scope_reconciler.h"

#include "agents/live_state/agent_thinking_registry.h"
#include "agents/terminal/dispatch_telemetry.h"
#include "agents/terminal/session_environment.h"
#include "coordination/delivery/agent_scope_file.h"
#include "coordination/delivery/event_payload.h"
#include "coordination/delivery/host_note_publisher.h"
#include "coordination/ports/room_board_index.h"
#include "coordination/supervision/board_scope.h"
#include "coordination/supervision/coordinator_directory.h"
#include "coordination/supervision/dispatch_state_fact.h"
#include "foundation/agent_id.h"
#include "tallowin_kit/clock.h"

namespace {

std::optional<QString> launchRoomOf(const AgentSessionScope &scope, const QString &agentId)
{
    return scope.launchRoom(canonicalAgentID(agentId));
}

} // namespace

WorkspaceScopeReconciler::WorkspaceScopeReconciler(Collaborators collaborators)
    : m_c(std::move(collaborators))
{ }

std::optional<QString>
WorkspaceScopeReconciler::dispatchRoom(const std::optional<QString> &scope) const
{
    const RoomBoardIndex &index = m_c.boardIndex;
    if (!index.hasLoaded())
        return std::nullopt;
    const QString trimmed = scope ? scope->trimmed() : QString();
    std::optional<QString> canonical;
    if (!trimmed.isEmpty())
        canonical = m_c.directory.canonicalScope(trimmed);
    // The scope as given is tried before its canonical form, so the directory's answer counts only
    // when the text itself leads to no known room.
    for (const std::optional<QString> &candidate : {std::optional<QString>(trimmed), canonical}) {
        const auto room = BoardScope::roomID(candidate);
        if (!room)
            continue;
        // The parent is looked up first because the index keeps a status for sub-boards too. With
        // b1 under r1, b1 gives r1; testing the status first would give b1 itself. r1 has no
        // parent, so its status confirms it.
        if (const auto parent = index.parentBoard(*room))
            return parent;
        if (index.status(*room))
            return room;
    }
    return std::nullopt;
}

void WorkspaceScopeReconciler::noteDispatch(const TallowinKit::CoordinationEvent &event,
                                            const QString &agentId, bool viaTerminal)
{
    // Recorded before the terminal check, so hand-offs that take another road count as well.
    if (const auto card = payloadTaskID(event))
        m_c.cardDispatches.record(*card, canonicalAgentID(agentId), m_c.clock.now());
    if (!viaTerminal)
        return;
    const auto room = dispatchRoom(event.subject_object_id);
    if (!BoardScope::isOtherRoom(room, launchRoomOf(m_c.sessionScope, agentId)))
        return;
    // A session with a scope file gets no note here, since dispatchStarted can still repoint it.
    if (!m_c.sessionScope.scopeFile(canonicalAgentID(agentId)))
        publishMismatch(agentId, event.subject_object_id.value_or(QString()));
}

void WorkspaceScopeReconciler::dispatchStarted(const QString &agentId, const QString &dispatchId)
{
    const QString agent = canonicalAgentID(agentId);
    const std::optional<QString> scope = m_c.dispatchScopes.scope(dispatchId);
    const auto dispatched = dispatchRoom(scope);
    if (!BoardScope::isOtherRoom(dispatched, launchRoomOf(m_c.sessionScope, agent)))
        return;
    const auto room = BoardScope::roomID(dispatched);
    if (!room)
        return;
    const auto scopeFile = m_c.sessionScope.scopeFile(agent);
    if (!scopeFile)
        return;
    if (writeScopeFile(*room, *scopeFile)) {
        // Recorded only after the write succeeded, so a failed write leaves the session's recorded
        // room as it was.
        m_c.sessionScope.record(agent, *room, scopeFile);
        m_c.telemetry.diag(
            QStringLiteral("[scope] %1 scope repointed to dispatch room %2").arg(agent, *room));
        return;
    }
    m_c.telemetry.diag(
        QStringLiteral("[scope] %1 sidecar rewrite FAILED — session still reads its old room")
            .arg(agent));
    publishMismatch(agent, *room);
}

void WorkspaceScopeReconciler::publishMismatch(const QString &agentId, const QString &room)
{
    const QString name
        = singleLine(m_c.directory.displayName(agentId).value_or(QStringLiteral("Unknown agent")));
    const QChar separator(0x01);
    // The limit goes by room and display name, not agent id, so a renamed agent can be announced
    // again within the interval.
    const QString key = QStringList {QStringLiteral("scope_mismatch"), room, singleLine(name),
                                     QString(), singleLine(room)}
                            .join(separator);
    const QDateTime now = m_c.clock.now();
    const auto last = m_handoverNoteLastPublished.constFind(key);
    // A repeat after 599 s is dropped, one after 600 s goes out. Dropped repeats don't renew the
    // stored time, so they can't prolong the silence.
    if (last != m_handoverNoteLastPublished.cend() && last->secsTo(now) < noteIntervalSeconds)
        return;
    m_handoverNoteLastPublished.insert(key, now);
    // Only entries too old to hold back a note are removed, so the map can stay above the limit
    // while more than 256 are recent.
    if (m_handoverNoteLastPublished.size() > noteMemoryLimit) {
        for (auto it = m_handoverNoteLastPublished.begin();
             it != m_handoverNoteLastPublished.end();) {
            if (it->secsTo(now) >= noteIntervalSeconds)
                it = m_handoverNoteLastPublished.erase(it);
            else
                ++it;
        }
    }
    m_c.telemetry.diag(
        QStringLiteral("[scope] %1 launch scope != dispatch room %2 — cannot read this board")
            .arg(agentId, room));
    Supervision::CoordinatorNote note;
    note.kind = Supervision::CoordinatorNoteKind::ScopeMismatch;
    note.scope = room;
    note.text = QStringLiteral("🧭 ") + name
        + QStringLiteral("'s session is reading a different room's board, so it can't see or "
                         "claim this room's cards. Restart ")
        + name
        + QStringLiteral(" from the participants list while this room is open to reconnect it.");
    note.targetAgentId = agentId;
    note.coordinatorAgentId = agentId;
    note.detail = QStringLiteral("launch_scope");
    m_c.notePublisher.publish(note);
}

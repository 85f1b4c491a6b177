/*
 * Appends a marker event to the debug mirror, stamped with the injected clock, the next
 * process-wide sequence number and the room current at the call. The three collaborators are held
 * by reference and must outlive the marker.
 */
#include "moment_marker.h"

#include "diagnostics/debug_mirror/debug_event_sink.h"
#include "tallowin_kit/clock.h"
#include "tallowin_kit/text_rules.h"

MomentMarker::MomentMarker(DebugEventAppending &mirror, const DebugCurrentRoomReading &room,
                           const TallowinKit::Clock &clock)
    : m_mirror(mirror)
    , m_room(room)
    , m_clock(clock)
{ }

bool MomentMarker::canMark() const
{
    return m_mirror.isAttached();
}

void MomentMarker::mark(const QString &text, const QString &origin)
{
    // Trimming comes first, so surrounding blanks do not use up the character limit.
    const QString note = text.trimmed();
    DebugEvent marker;
    marker.seq = DebugEvent::nextSeq();
    marker.at = m_clock.now();
    marker.kind = DebugEventKind::Marker;
    marker.text = note.isEmpty() ? QStringLiteral("Marked by you")
                                 : TallowinKit::TextRules::graphemePrefix(note, maxNoteCharacters);
    marker.detail = origin;
    marker.scope = m_room.currentRoomId();
    m_mirror.append(marker);
}

#pragma once

#include "moment_marking.h"

class DebugCurrentRoomReading;
class DebugEventAppending;

namespace TallowinKit {
class Clock;
}

// "Mark This Moment": a marker event in the debug mirror, scoped to the room on screen, so a
// debugger link can find the moment later. It can mark once the debug mirror takes events.
// Main thread.
class MomentMarker final : public MomentMarking
{
public:
    static constexpr qsizetype maxNoteCharacters = 280;

    MomentMarker(DebugEventAppending &mirror, const DebugCurrentRoomReading &room,
                 const TallowinKit::Clock &clock);

    bool canMark() const override;
    // `text` is the note: trimmed, "Marked by you" when blank, at most 280 characters; `origin`
    // is "menu" or "bugReport".
    void mark(const QString &text, const QString &origin) override;

private:
    DebugEventAppending &m_mirror;
    const DebugCurrentRoomReading &m_room;
    const TallowinKit::Clock &m_clock;
};

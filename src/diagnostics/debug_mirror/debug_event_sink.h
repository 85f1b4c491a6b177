#pragma once

#include "debug_event.h"
#include "foundation/hook.h"

#include <QString>

#include <optional>

// Where a debug event goes: the debug mirror's rings, its stream clients and the relay. The
// debug mirror fills it; this default is not attached and drops every event. Any thread.
class DebugEventAppending
{
public:
    virtual ~DebugEventAppending() = default;
    // Whether appended events reach a mirror at all.
    virtual bool isAttached() const { return false; }
    virtual void append(const DebugEvent &event) { Q_UNUSED(event) }
};

// The room the main window shows, as the debug mirror's injector reads it. The debug mirror
// fills it; this default knows no room. Main thread.
class DebugCurrentRoomReading
{
public:
    virtual ~DebugCurrentRoomReading() = default;
    // The selected room's id; none for the lobby, all rooms, or no selection.
    virtual std::optional<QString> currentRoomId() const { return std::nullopt; }
};

// The current room as its source reads it: the composition root points it at the injector once
// the Rooms selection exists; until then it knows no room. Main thread.
class DebugCurrentRoomRelay final : public DebugCurrentRoomReading
{
public:
    // The room's source, read at each call; none while it is not built.
    using Source = Required<const DebugCurrentRoomReading *()>;

    explicit DebugCurrentRoomRelay(Source source)
        : m_source(std::move(source))
    { }
    std::optional<QString> currentRoomId() const override
    {
        const DebugCurrentRoomReading *source = m_source();
        return source ? source->currentRoomId() : std::nullopt;
    }

private:
    Source m_source;
};

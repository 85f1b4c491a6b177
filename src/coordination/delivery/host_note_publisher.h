#pragma once

#include "coordination/supervision/coordinator_note.h"

// Posts a coordinator note as a "coordinator.note" event; it returns at once and a failure is
// not reported. Until the host sessions are built this default posts nothing.
class HostNotePublisher
{
public:
    virtual ~HostNotePublisher() = default;
    virtual void publish(const Supervision::CoordinatorNote &note) { Q_UNUSED(note) }
};

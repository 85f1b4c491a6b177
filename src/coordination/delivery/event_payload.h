#pragma once

#include "tallowin_kit/wire_records.h"

#include <optional>

// Read-only views of an event's payload that the delivery path shares.

// "text" when it is a non-empty string (not trimmed); else "message" when it is a string,
// even an empty one; else none.
std::optional<QString> payloadText(const TallowinKit::CoordinationEvent &event);
// "room_id", trimmed of white space and line breaks, when that leaves text; else none.
std::optional<QString> payloadRoomID(const TallowinKit::CoordinationEvent &event);

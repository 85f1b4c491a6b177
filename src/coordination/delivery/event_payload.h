#pragma once

#include "tallowin_kit/wire_records.h"

#include <optional>

// Read-only views of an event's payload that the delivery path shares.

// "text" when it is a non-empty string (not trimmed); else "message" when it is a string,
// even an empty one; else none.
std::optional<QString> payloadText(const TallowinKit::CoordinationEvent &event);
// "room_id", trimmed of white space and line breaks, when that leaves text; else none.
std::optional<QString> payloadRoomID(const TallowinKit::CoordinationEvent &event);
// "task_id", trimmed of white space and line breaks, when it is an object id ("obj_" and a UUID
// in either letter case); else none.
std::optional<QString> payloadTaskID(const TallowinKit::CoordinationEvent &event);
// A message text that is not blank, a card, or an attachment.
bool hasContent(const TallowinKit::CoordinationEvent &event);
// A message text that is not blank, or an attachment; a card alone does not count.
bool hasTextOrAttachments(const TallowinKit::CoordinationEvent &event);
// Whether the event goes to agents at all: it has content, is not a consult reply or an ack,
// and of the card events only "task.ready" and those carrying a message or files.
bool isDeliverable(const TallowinKit::CoordinationEvent &event);

// The person posted it: the server fills `source` with "manual" (any case) for the person and
// with the agent's id for an agent. The event's type is the poster's own choice, so a type
// starting "human." says nothing about who posted it.
bool isHumanOrigin(const TallowinKit::CoordinationEvent &event);

struct EventAddress;
// The fields of the event that say whom it addresses.
EventAddress eventAddress(const TallowinKit::CoordinationEvent &event);

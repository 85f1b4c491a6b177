#include "event_payload.h"

using TallowinKit::stringMember;

std::optional<QString> payloadText(const TallowinKit::CoordinationEvent &event)
{
    if (const std::optional<QString> text = stringMember(event.payload, QStringLiteral("text"));
        text && !text->isEmpty())
        return text;
    return stringMember(event.payload, QStringLiteral("message"));
}

std::optional<QString> payloadRoomID(const TallowinKit::CoordinationEvent &event)
{
    const std::optional<QString> room = stringMember(event.payload, QStringLiteral("room_id"));
    if (!room)
        return std::nullopt;
    const QString trimmed = room->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

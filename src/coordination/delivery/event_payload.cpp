/*
 * Reads the loosely shaped payload of a coordination event and answers what delivery needs to know
 * about it. The readers for text, room and card id return nothing when a field is unusable, and
 * the yes-or-no checks build on them, so a malformed card id counts as no card. Nothing here
 * changes the event or keeps a result between calls.
 */
#include "event_payload.h"

#include "agents/terminal/event_targets.h"

#include "api/artifact_ref.h"

#include <QRegularExpression>

using TallowinKit::stringMember;

std::optional<QString> payloadText(const TallowinKit::CoordinationEvent &event)
{
    // An empty "text" gives way to "message", but a blank one does not: {"text": "", "message":
    // "hi"} gives "hi", while {"text": " ", "message": "hi"} gives the single space, which
    // hasMessageText counts as no text.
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

namespace {

bool hasAttachments(const TallowinKit::CoordinationEvent &event)
{
    return !ArtifactRef::list(event.payload).isEmpty();
}

bool hasMessageText(const TallowinKit::CoordinationEvent &event)
{
    return !payloadText(event).value_or(QString()).trimmed().isEmpty();
}

} // namespace

std::optional<QString> payloadTaskID(const TallowinKit::CoordinationEvent &event)
{
    // Anchored at both ends, so an id inside a longer string is refused; static, so the pattern is
    // built once.
    static const QRegularExpression objectId(
        QStringLiteral("^obj_[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-"
                       "[0-9A-Fa-f]{12}$"));
    const std::optional<QString> task = stringMember(event.payload, QStringLiteral("task_id"));
    if (!task)
        return std::nullopt;
    const QString trimmed = task->trimmed();
    return objectId.match(trimmed).hasMatch() ? std::optional<QString>(trimmed) : std::nullopt;
}

bool hasContent(const TallowinKit::CoordinationEvent &event)
{
    return hasMessageText(event) || payloadTaskID(event) || hasAttachments(event);
}

bool hasTextOrAttachments(const TallowinKit::CoordinationEvent &event)
{
    return hasMessageText(event) || hasAttachments(event);
}

bool isDeliverable(const TallowinKit::CoordinationEvent &event)
{
    if (!hasContent(event))
        return false;
    const QString type = event.type.trimmed().toLower();
    if (type == QLatin1String("consult.reply") || type == QLatin1String("agent.ack"))
        return false;
    // A card id alone passes hasContent, so a bare "task.created" gets this far and stops here,
    // while a bare "task.ready" goes out.
    if (type.startsWith(QLatin1String("task.")))
        return type == QLatin1String("task.ready") || hasTextOrAttachments(event);
    return true;
}

bool isHumanOrigin(const TallowinKit::CoordinationEvent &event)
{
    return event.source.compare(QLatin1String("manual"), Qt::CaseInsensitive) == 0;
}

EventAddress eventAddress(const TallowinKit::CoordinationEvent &event)
{
    return {event.type, event.source,
            event.payload ? std::optional<QJsonValue>(event.payload->toJson()) : std::nullopt,
            payloadTaskID(event)};
}

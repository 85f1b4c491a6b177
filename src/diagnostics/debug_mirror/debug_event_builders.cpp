#include "debug_event_builders.h"

#include "api/artifact_ref.h"
#include "coordination/delivery/dispatch_lifecycle.h"
#include "coordination/delivery/event_payload.h"
#include "tallowin_kit/agent_routing.h"
#include "tallowin_kit/text_rules.h"
#include "tallowin_kit/wire_records.h"

namespace DebugEventBuilders {

namespace {
constexpr qsizetype tldrLimit = 200;
}

QString detail(const QString &type, const std::optional<TallowinKit::JSONValue> &payload)
{
    const QStringList mentions = TallowinKit::DiscussionMentions::mentionIDs(payload);
    if (mentions.isEmpty())
        return type;
    QStringList named;
    named.reserve(mentions.size());
    for (const QString &id : mentions)
        named.append(QLatin1Char('@') + id);
    return type + QStringLiteral(" → ") + named.join(QLatin1Char(','));
}

std::optional<QString> tldr(const std::optional<TallowinKit::JSONValue> &payload)
{
    if (!payload || !payload->isObject())
        return std::nullopt;
    const QJsonValue value = payload->toJson().toObject().value(QStringLiteral("tldr"));
    if (!value.isString())
        return std::nullopt;
    const QString trimmed = value.toString().trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    if (trimmed.size() <= tldrLimit)
        return trimmed;
    const QString head = TallowinKit::TextRules::graphemePrefix(trimmed, tldrLimit);
    if (head.size() == trimmed.size())
        return trimmed;
    return head + QStringLiteral("…");
}

DebugEvent fromCoordinationEvent(const TallowinKit::CoordinationEvent &event, quint64 seq,
                                 const QDateTime &at)
{
    DebugEvent out;
    out.seq = seq;
    out.at = at;
    out.kind = DebugEventKind::Event;
    out.agentId = event.source;
    out.text = DebugEvent::cut(payloadText(event).value_or(QString()));
    out.detail = detail(event.type, event.payload);
    out.dispatchId = event.id;
    const QList<ArtifactRef> files = ArtifactRef::list(event.payload);
    if (!files.isEmpty()) {
        QList<DebugEvent::Attachment> attachments;
        attachments.reserve(files.size());
        for (const ArtifactRef &file : files)
            attachments.append({file.objectId, file.filename, file.mime, file.kind});
        out.attachments = attachments;
    }
    if (event.type.startsWith(QStringLiteral("task."))) {
        if (const std::optional<QString> task = payloadTaskID(event))
            out.board = DebugEvent::BoardRef {*task, std::nullopt};
    }
    out.tldr = tldr(event.payload);
    out.scope = event.subject_object_id;
    return out;
}

DebugEvent fromLifecycleRecord(const DispatchLifecycleRecord &record, quint64 seq)
{
    DebugEvent out;
    out.seq = seq;
    out.at = record.at;
    out.kind = DebugEventKind::Lifecycle;
    out.agentId = record.agentId;
    out.transport = dispatchTransportName(record.transport);
    out.text = dispatchPhaseName(record.phase);
    out.detail = record.detail;
    out.dispatchId = record.dispatchId;
    return out;
}

} // namespace DebugEventBuilders

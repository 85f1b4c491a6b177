#include "debug_event_history.h"

#include "debug_event_builders.h"

#include <algorithm>

namespace DebugEventHistory {

namespace {

QList<DebugEvent> bySeq(QList<DebugEvent> events)
{
    std::stable_sort(events.begin(), events.end(),
                     [](const DebugEvent &a, const DebugEvent &b) { return a.seq < b.seq; });
    return events;
}

QList<DebugEvent> newest(const QList<DebugEvent> &events, qsizetype count)
{
    if (count <= 0)
        return {};
    return events.mid(std::max<qsizetype>(0, events.size() - count));
}

QList<DebugEvent> after(const QList<DebugEvent> &events, quint64 since)
{
    QList<DebugEvent> kept;
    for (const DebugEvent &event : events)
        if (event.seq > since)
            kept.append(event);
    return kept;
}

} // namespace

QList<DebugEvent> mirrorLog(const QList<DebugEvent> &main, const QList<DebugEvent> &pty,
                            const std::optional<QString> &kind, const std::optional<QString> &agent,
                            int limit)
{
    const std::optional<DebugEventKind> wanted
        = kind ? debugEventKindFromRawValue(*kind) : std::nullopt;
    QList<DebugEvent> kept;
    for (const DebugEvent &event : bySeq(main + pty)) {
        if (wanted && event.kind != *wanted)
            continue;
        if (agent && event.agentId != agent)
            continue;
        kept.append(event);
    }
    return newest(kept, limit);
}

QList<DebugEvent> replay(const QList<DebugEvent> &main, const QList<DebugEvent> &pty,
                         std::optional<quint64> since)
{
    const quint64 from = since.value_or(0);
    return bySeq(newest(after(main, from), replayMainLimit)
                 + newest(after(pty, from), replayPTYLimit));
}

QList<DebugEvent> fromLifecycleRecords(const QList<DispatchLifecycleRecord> &records)
{
    QList<DebugEvent> events;
    for (qsizetype i = 0; i < records.size(); ++i)
        events.append(DebugEventBuilders::fromLifecycleRecord(records.at(i), quint64(i)));
    return events;
}

QList<DebugEvent> fromTranscript(const QList<CoordinatorInteractionLog::Entry> &entries)
{
    QList<DebugEvent> events;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const CoordinatorInteractionLog::Entry &entry = entries.at(i);
        DebugEvent event;
        event.seq = quint64(i);
        event.at = entry.at;
        event.kind = DebugEventKind::Response;
        event.agentId = entry.agentId;
        event.transport = entry.transport;
        event.direction = QStringLiteral("out");
        event.text = DebugEvent::cut(entry.finalText);
        event.detail = QStringLiteral("raw: ") + DebugEvent::cut(entry.rawOutput);
        events.append(event);
    }
    return events;
}

} // namespace DebugEventHistory

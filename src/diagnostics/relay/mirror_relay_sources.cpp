#include "mirror_relay_sources.h"

#include "diagnostics/debug_mirror/debug_mirror.h"
#include "diagnostics/relay/debug_relay_requests.h"

MirrorRelaySources::MirrorRelaySources(DebugMirror &mirror)
    : m_mirror(mirror)
{ }

QJsonValue MirrorRelaySources::snapshot()
{
    return m_mirror.stateDocument();
}

QList<DebugEvent> MirrorRelaySources::events(quint64 since)
{
    return m_mirror.replayEvents(since);
}

DebugInjector *MirrorRelaySources::injector()
{
    return m_mirror.injector();
}

QCoro::Task<QStringList> MirrorRelaySources::historyFrames(std::optional<QString> cid)
{
    co_return DebugRelayRequests::failureFrames(cid, DebugRelayRequests::historyFailedText);
}

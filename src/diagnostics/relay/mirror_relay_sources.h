#pragma once

#include "diagnostics/relay/debug_relay_sources.h"

#include <functional>

class DebugMirror;

// The relay's sources in the program: the debug mirror's snapshot, rings and injector, and the
// open room's history exported and saved as a take.
class MirrorRelaySources final : public DebugRelaySources
{
public:
    explicit MirrorRelaySources(DebugMirror &mirror);

    QJsonValue snapshot() override;
    QList<DebugEvent> events(quint64 since) override;
    DebugInjector *injector() override;
    QCoro::Task<QStringList> historyFrames(std::optional<QString> cid) override;

private:
    DebugMirror &m_mirror;
};

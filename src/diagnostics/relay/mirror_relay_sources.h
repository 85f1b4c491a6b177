#pragma once

#include "diagnostics/relay/debug_relay_sources.h"
#include "diagnostics/relay/debug_take_history.h"
#include "tallowin_kit/clock.h"

class DebugMirror;

// The relay's sources in the program: the debug mirror's snapshot, rings and injector, and the
// open room's history exported and saved as a take.
class MirrorRelaySources final : public DebugRelaySources
{
public:
    struct Around
    {
        DebugMirror &mirror;
        // What the history export reads; read at each request.
        const DebugTakeHistory::Sources &history;
        const TallowinKit::Clock &clock;
        // Where history takes are saved.
        std::function<QString()> takesFolder;
    };

    explicit MirrorRelaySources(Around around);

    QJsonValue snapshot() override;
    QList<DebugEvent> events(quint64 since) override;
    DebugInjector *injector() override;
    // The open room's history as a take: encoded and saved off the main thread, then sent as
    // chunk frames and a result frame; one result frame with the error when it cannot be had.
    QCoro::Task<QStringList> historyFrames(std::optional<QString> cid) override;

private:
    Around m_around;
};

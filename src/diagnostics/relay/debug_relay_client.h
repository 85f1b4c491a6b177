#pragma once

#include "diagnostics/debug_mirror/debug_event.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

// One remote-debugging session: the link's id, its PIN, the cloud it rides on, and what the
// client reports back (its connection, its number of viewers), from any thread.
struct DebugRelaySession
{
    QString sessionId;
    QString pin;
    QUrl baseURL;
    std::function<void(bool)> onConnected;
    std::function<void(int)> onViewers;
};

// The client that shows the mirror's events to viewers on another machine while the remote
// debugger is on (DebugRelaySocketClient in the program). This default connects nowhere and
// drops every event. Main thread.
class DebugRelayClient
{
public:
    virtual ~DebugRelayClient() = default;
    virtual void start() { }
    virtual void stop() { }
    // Passed on only while armed and watched.
    virtual void send(const DebugEvent &event) { Q_UNUSED(event) }
};

using DebugRelayClientFactory = std::function<std::unique_ptr<DebugRelayClient>(DebugRelaySession)>;

inline std::unique_ptr<DebugRelayClient> makeIdleDebugRelayClient(DebugRelaySession)
{
    return std::make_unique<DebugRelayClient>();
}

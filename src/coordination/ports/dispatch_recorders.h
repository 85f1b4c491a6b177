#pragma once

#include <QString>

#include <optional>

struct DispatchLifecycleRecord;

namespace TallowinKit {
struct CoordinationEvent;
}

// The dispatch telemetry's lifecycle records as the bug-report buffer keeps them (the newest
// thousand, as lifecycle events). The bug-report subsystem implements it; the default keeps
// nothing. Main thread.
class BugReportLifecycles
{
public:
    virtual ~BugReportLifecycles() = default;
    virtual void recordLifecycle(const DispatchLifecycleRecord &record) { Q_UNUSED(record) }
    // Every workspace event the delivery pipeline observes.
    virtual void recordEvent(const TallowinKit::CoordinationEvent &event) { Q_UNUSED(event) }
};

// What the dispatch telemetry hands the debug mirror while it captures: delivery records,
// routing lines and ladder decisions. The debug mirror implements it; the default never
// captures. Main thread.
class DebugMirrorDispatch
{
public:
    virtual ~DebugMirrorDispatch() = default;
    virtual bool isCapturing() const { return false; }
    virtual void recordDelivery(const DispatchLifecycleRecord &record) { Q_UNUSED(record) }
    virtual void recordHostRouting(const QString &line) { Q_UNUSED(line) }
    // Every workspace event the delivery pipeline observes, once the mirror is installed.
    virtual void recordEvent(const TallowinKit::CoordinationEvent &event) { Q_UNUSED(event) }
    // A model's reply the program published for an agent; `transport` names the road ("ollama").
    virtual void recordResponse(const QString &agentId, const QString &transport,
                                const QString &text)
    {
        Q_UNUSED(agentId)
        Q_UNUSED(transport)
        Q_UNUSED(text)
    }
    virtual void recordLadder(const std::optional<QString> &scope,
                              const std::optional<QString> &agentId, const QString &text)
    {
        Q_UNUSED(scope)
        Q_UNUSED(agentId)
        Q_UNUSED(text)
    }
};

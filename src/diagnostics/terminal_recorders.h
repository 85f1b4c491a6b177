#pragma once

#include <QString>

#include <optional>

// What agent terminals hand to the bug-report buffer: input typed into them and their output.
// The bug-report subsystem implements it; the default keeps nothing.
class BugReportRecording
{
public:
    virtual ~BugReportRecording() = default;
    virtual void recordInput(const QString &agentId, const QString &text,
                             const std::optional<QString> &dispatchId)
    {
        Q_UNUSED(agentId)
        Q_UNUSED(text)
        Q_UNUSED(dispatchId)
    }
    virtual void recordPTY(const QString &agentId, const QString &text)
    {
        Q_UNUSED(agentId)
        Q_UNUSED(text)
    }
};

// The debug mirror's terminal events, recorded only while it records. The debug mirror
// implements it; the default never records.
class DebugMirrorRecording
{
public:
    virtual ~DebugMirrorRecording() = default;
    virtual bool isRecording() const { return false; }
    virtual void recordTerminal(const std::optional<QString> &agentId, const QString &name,
                                const std::optional<QString> &detail)
    {
        Q_UNUSED(agentId)
        Q_UNUSED(name)
        Q_UNUSED(detail)
    }
    virtual void recordInput(const QString &agentId, const QString &text,
                             const std::optional<QString> &dispatchId)
    {
        Q_UNUSED(agentId)
        Q_UNUSED(text)
        Q_UNUSED(dispatchId)
    }
    virtual void recordPTY(const QString &agentId, const QString &text)
    {
        Q_UNUSED(agentId)
        Q_UNUSED(text)
    }
};

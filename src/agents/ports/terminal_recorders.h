#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

// What a claim says went wrong.
enum class BugClaimKind {
    WorkEnded,
    AttributionFallback,
    PresenceChange,
    AttentionRaised,
    DispatchAnomaly,
    BoardMove,
    BoardRule,
    MarkdownDepthRefused,
    MainThreadStall,
    AppCrash
};

// A defect the application noticed in its own behaviour.
struct BugClaim
{
    QUuid id;
    QDateTime at;
    BugClaimKind kind = BugClaimKind::WorkEnded;
    std::optional<QString> agentId;
    QString summary;
    std::optional<QString> detail;
    std::optional<QString> scope;

    bool operator==(const BugClaim &) const = default;
};

// What agent terminals and the conversation hand to the bug-report buffer: input typed into
// panes, their output, and claims. The bug-report subsystem implements it; the default keeps
// nothing. Main thread.
class BugReportRecording
{
public:
    virtual ~BugReportRecording() = default;
    // The buffer drops repeats itself.
    virtual void recordClaim(const BugClaim &claim) { Q_UNUSED(claim) }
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

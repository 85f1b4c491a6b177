#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// Who wants to look at an agent pane's screen on the keep-alive pass (the room board's work
// summaries): asked first whether a look is wanted, then given the screen's text with NULs as
// spaces. `workingSince` is the start of the agent's current turn. The default wants none.
// Main thread.
class TerminalScreenLooks
{
public:
    TerminalScreenLooks() = default;
    TerminalScreenLooks(const TerminalScreenLooks &) = delete;
    TerminalScreenLooks &operator=(const TerminalScreenLooks &) = delete;
    virtual ~TerminalScreenLooks() = default;
    virtual bool shouldLook(const QString &agentId, const std::optional<QDateTime> &workingSince,
                            const QDateTime &now) const
    {
        Q_UNUSED(agentId)
        Q_UNUSED(workingSince)
        Q_UNUSED(now)
        return false;
    }
    virtual void look(const QString &agentId, const QString &screenText,
                      const std::optional<QDateTime> &workingSince, const QDateTime &now)
    {
        Q_UNUSED(agentId)
        Q_UNUSED(screenText)
        Q_UNUSED(workingSince)
        Q_UNUSED(now)
    }

    static TerminalScreenLooks &none()
    {
        static TerminalScreenLooks nobody;
        return nobody;
    }
};

/*
 * Weighs each new post against the state of the previous one and hands back the state for the next
 * call, so the counts grow only if the caller stores it.
 */
#include "agent_repeat_loop.h"

namespace AgentRepeatLoop {

std::optional<Verdict> evaluate(const std::optional<State> &previous, const QString &eventID,
                                const std::optional<QString> &body, bool prompted)
{
    const QString text = body.value_or(QString()).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    if (!previous)
        return Verdict {{eventID, text, 1, 1}, false, false};
    if (previous->lastEventID == eventID)
        return std::nullopt;
    if (text != previous->normalizedBody)
        return Verdict {{eventID, text, 1, 1}, false, true};
    const int streak = previous->streak + 1;
    const int unprompted = prompted ? 1 : previous->unprompted + 1;
    // Tests for equality, so a run of unprompted repeats is flagged at 2 and again at 5, not at 3,
    // 4 or 6. A prompt restarts the second count at 1.
    const bool flagged = streak == 5 || (!prompted && unprompted == 2);
    return Verdict {{eventID, text, streak, unprompted}, flagged, false};
}

QString noteText(const QString &agentName)
{
    QString name = agentName.trimmed();
    if (name.isEmpty())
        name = QStringLiteral("An agent");
    return QStringLiteral("⚠️ ") + name
        + QStringLiteral(" keeps posting the same message — its context may be exhausted.");
}

} // namespace AgentRepeatLoop

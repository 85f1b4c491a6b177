#pragma once

#include <QList>
#include <QString>

#include <optional>

// Notices an agent posting the same text again and again, which suggests its context is
// exhausted: flagged at the second identical post in a row with no prompt between, and at the
// fifth in a row whatever the prompts.
namespace AgentRepeatLoop {

// Kept by the caller per agent and scope.
struct State
{
    QString lastEventID;
    QString normalizedBody;
    int streak = 0;
    int unprompted = 0;

    bool operator==(const State &) const = default;
};

struct Verdict
{
    State state;
    bool flagged = false;
    bool streakBroken = false;

    bool operator==(const Verdict &) const = default;
};

// None: the caller changes nothing (an empty post, or the same post seen again). `prompted`:
// the agent was prompted in this scope since its previous post.
std::optional<Verdict> evaluate(const std::optional<State> &previous, const QString &eventID,
                                const std::optional<QString> &body, bool prompted);

// The warning note's text.
QString noteText(const QString &agentName);

} // namespace AgentRepeatLoop

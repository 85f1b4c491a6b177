#pragma once

#include "coordination/ports/agent_recipe.h"
#include "discussion/discussion_agent.h"
#include "ui/agents/models/agent_roster_entry.h"
#include "ui/kit/dialog_spec.h"

#include <QList>

class ShellNotificationHub;

// Running agents of a persona that was just edited: they keep the old settings until they
// start again. Its makers list only online seats and make none without one.
struct PersonaRestartPrompt
{
    AgentRecipe persona;
    QList<AgentRosterEntry::Seat> seats;

    bool operator==(const PersonaRestartPrompt &) const = default;

    // "Restart 2 agents running “Ada”?" with one person per seat, named from `agents`; its
    // primary action is restartSeats on `hub`.
    static TWDialogSpec confirmation(const PersonaRestartPrompt &prompt,
                                     const QList<DiscussionAgent> &agents,
                                     ShellNotificationHub &hub);
    // Posts one restart action per seat whose agent is in `agents` (exact id); others are
    // skipped.
    static void restartSeats(const PersonaRestartPrompt &prompt,
                             const QList<DiscussionAgent> &agents, ShellNotificationHub &hub);
};

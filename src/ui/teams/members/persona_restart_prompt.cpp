/*
 * Builds the question about restarting a persona's running seats and, once it is confirmed, posts
 * the restarts to the notification hub. The dialog carries its own copies of the prompt and the
 * agent list, so the restart works on the same seats the user was shown. An agent that can't be
 * found still gets a line in the dialog under the persona's name, but restartSeats posts nothing
 * for it.
 */
#include "ui/teams/page/team_page_parts.h"

#include "app/remote_agent_action.h"
#include "app/shell_notifications.h"
#include "foundation/text_trimming.h"
#include "realtime/workspace_roster_store.h"

#include <algorithm>

TWDialogSpec PersonaRestartPrompt::confirmation(const PersonaRestartPrompt &prompt,
                                                const QList<DiscussionAgent> &agents,
                                                ShellNotificationHub &hub)
{
    const qsizetype count = prompt.seats.size();
    const QString &name = prompt.persona.name;
    const QString agentWord = count == 1 ? QStringLiteral("agent") : QStringLiteral("agents");
    const QString verb = count == 1 ? QStringLiteral("is") : QStringLiteral("are");

    TWDialogSpec spec;
    spec.kind = TWDialogSpec::Kind::Confirm;
    spec.key = QStringLiteral("restartPersonaSeats");
    spec.symbol = QStringLiteral("arrow.clockwise");
    spec.scope = name;
    // The markers are filled in two passes. With 2 seats and the persona Ada, the first leaves
    // "Restart 2 %2 running “%3”?"; the second sets both texts at once, so a name that itself
    // contains "%3" is not expanded.
    spec.title = QStringLiteral("Restart %1 %2 running “%3”?").arg(count).arg(agentWord, name);
    spec.body = QStringLiteral("The changes take effect when an agent starts. The ") + agentWord
        + QStringLiteral(" below ") + verb
        + QStringLiteral(" running now and will keep the old settings until restarted. "
                         "Restarting drops any work in progress in that session.");
    for (const AgentRosterEntry::Seat &seat : prompt.seats) {
        const std::optional<DiscussionAgent> agent
            = WorkspaceRosterStore::resolveAgent(seat.agentId, agents);
        // An unknown agent and a display name made only of blanks both end up empty here and take
        // the persona's name, so no line starts with a bare dot.
        QString shown = agent ? trimSpacesAndTabs(agent->displayName) : QString();
        if (shown.isEmpty())
            shown = name;
        spec.who << TWDialogSpec::Person {shown + QStringLiteral(" · ") + seat.roomName,
                                          seat.online, seat.agentId};
    }
    spec.primary.title = QStringLiteral("Restart %1 %2").arg(count).arg(agentWord);
    // Prompt and agents are captured by value because the dialog outlives this call. The hub is
    // captured as a plain pointer and must still exist when the button is pressed.
    spec.primary.perform
        = [prompt, agents, hub = &hub](const QString &) { restartSeats(prompt, agents, *hub); };
    spec.cancelTitle = QStringLiteral("Later");
    return spec;
}

void PersonaRestartPrompt::restartSeats(const PersonaRestartPrompt &prompt,
                                        const QList<DiscussionAgent> &agents,
                                        ShellNotificationHub &hub)
{
    for (const AgentRosterEntry::Seat &seat : prompt.seats) {
        const auto agent
            = std::find_if(agents.cbegin(), agents.cend(),
                           [&](const DiscussionAgent &a) { return a.agentId == seat.agentId; });
        // The action needs the whole agent record, not just the id, so a seat without one is
        // passed over and the loop goes on to the next.
        if (agent == agents.cend())
            continue;
        const RemoteAgentAction action {*agent, RemoteAgentAction::Action::Restart, std::nullopt};
        hub.post(ShellNotification::remoteAgentAction, action.toPayload());
    }
}

#pragma once

#include "agents/adapters/cli_readiness_store.h"
#include "coordination/ports/agent_recipe.h"
#include "discussion/discussion_agent.h"
#include "teams/personas/team_records.h"
#include "ui/agents/models/agent_roster.h"
#include "ui/kit/dialog_spec.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class ShellNotificationHub;

// The pieces of a saved team's page that the member rows and the bench strip share with it.
//
// The page (TeamDetailView) builds, once each, and updates through setters:
// - one `TeamRosterRow` (team_roster_row.h) per team persona, in page order:
//     TeamRosterRow(QWidget *parent = nullptr);
//     void setMember(const QString &teamId, const AgentRecipe &recipe, bool isLead,
//                    const std::optional<QString> &warning, const QString &modelLine);
//     void setMenu(QMenu *menu);   // the trailing "…" menu, owned by the row
//     signal opened();             // a click on a member that is not managed
//   Rows other than the lead's start a QDrag carrying the member text of TeamsHome::Drag.
// - the member menu (team_member_menu.h): `memberMenuItems(...)`, a pure list, and
//     QMenu *memberMenu(TeamPageController &page, const AgentRecipe &persona, bool isLead,
//                       QWidget *parent);
//   with makeLead, leadWithManagedCoordinator and changeLead(to:) over the controller.
// - one `TeamBenchStrip` (ui/teams/bench/team_bench_strip.h), fed from `TeamBenchStripInputs`;
//   its requests come back as signals the page acts on.

// The agents an edited persona runs in that may be restarted to take the change.
struct PersonaRestartPrompt
{
    AgentRecipe persona;
    QList<AgentRosterEntry::Seat> seats;
    bool operator==(const PersonaRestartPrompt &) const = default;

    // The restart dialog; its primary action is restartSeats (built beside the member rows).
    static TWDialogSpec confirmation(const PersonaRestartPrompt &prompt,
                                     const QList<DiscussionAgent> &agents,
                                     ShellNotificationHub &hub);
    static void restartSeats(const PersonaRestartPrompt &prompt,
                             const QList<DiscussionAgent> &agents, ShellNotificationHub &hub);
};

// What the bench strip is drawn from, set again on every redraw of the page.
struct TeamBenchStripInputs
{
    QString teamId;
    SavedTeam team;
    QList<AgentRecipe> library; // the built-in bench, then the person's free personas
    CLIReadinessMap readiness;
    CLIModelMap models;
    bool cueAddHint = false;
    // Whether the managed seat may be offered as the lead (not while it leads).
    bool offersLeadWithManaged = false;
    bool operator==(const TeamBenchStripInputs &) const = default;
};

#pragma once

#include "agents/adapters/cli_readiness_store.h"
#include "coordination/ports/agent_recipe.h"
#include "teams/personas/team_records.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QMenu;
class QWidget;
class TeamPageController;

// One entry of a member's "…" menu, as a value: what it says and what choosing it asks for.
struct MemberMenuItem
{
    enum class Action { Edit, MakeLead, LeadWithManaged, Submenu, Recast, CopyTo, Remove };

    Action action = Action::Edit;
    QString label;
    QString symbol; // the icon's symbol name; empty for none
    QString accessibilityId; // empty for none
    QString argument; // Recast: the tool kind; CopyTo: the other team's id
    bool destructive = false;
    bool separatorBefore = false;
    QList<MemberMenuItem> children; // Submenu only

    bool operator==(const MemberMenuItem &) const = default;
};

// What the menu of one member row depends on.
struct MemberMenuFacts
{
    QString teamId;
    AgentRecipe persona;
    bool isLead = false;
    // The managed coordinator's name as the roster shows it, else the built-in persona's.
    QString managedName;
    CLIReadinessMap readiness;
    // The saved teams other than this one, in store order.
    QList<SavedTeam> otherTeams;
};

// The items in menu order; absent ones are left out.
QList<MemberMenuItem> memberMenuItems(const MemberMenuFacts &facts);
// "Codex instead of Claude Code".
QString recastLabel(const QString &option, const QString &currentKind);

// The QMenu of the items, parented to `parent`; choosing a leaf calls `chosen` with it.
QMenu *buildMemberMenu(const QList<MemberMenuItem> &items,
                       std::function<void(const MemberMenuItem &)> chosen, QWidget *parent);

// The facts of one row of the page, as the page's stores hold them now.
MemberMenuFacts memberMenuFacts(const TeamPageController &page, const AgentRecipe &persona,
                                bool isLead);
// The row's menu on the page: its items, each acting through the page and its stores.
QMenu *memberMenu(TeamPageController &page, const AgentRecipe &persona, bool isLead,
                  QWidget *parent);
// What choosing an item does on the page.
void performMemberMenuItem(TeamPageController &page, const AgentRecipe &persona,
                           const MemberMenuItem &item);

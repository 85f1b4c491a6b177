/*
 * Builds the menu of a team member and carries out what is chosen from it. The work runs in
 * stages: memberMenuFacts takes a snapshot of the page, memberMenuItems decides from those facts
 * alone which entries exist, buildMemberMenu turns them into Qt actions, and performMemberMenuItem
 * maps the chosen one to a call on the page, the store or the lead change. An item's `argument`
 * links the stages, carrying the connection kind or the target team's id from decision to
 * execution. The menu does not follow later changes of the page, so build a new one each time it
 * is needed.
 */
#include "ui/teams/members/team_member_menu.h"

#include "agents/adapters/agent_client_texts.h"
#include "agents/adapters/cli_readiness_store.h"
#include "tallowin_kit/coordination_contract.h"
#include "teams/persona_readiness.h"
#include "teams/recipe_store.h"
#include "teams/team_casting.h"
#include "ui/kit/accessibility_ids.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/tokens.h"
#include "ui/teams/members/team_lead_change.h"
#include "ui/teams/page/team_page_controller.h"

#include <QMenu>
#include <QPointer>

namespace {

using Action = MemberMenuItem::Action;

// Sets only the common fields; callers add the argument, id, children or flags afterwards. Submenu
// parents are made with it too.
MemberMenuItem leaf(Action action, QString label, QString symbol = {})
{
    MemberMenuItem item;
    item.action = action;
    item.label = std::move(label);
    item.symbol = std::move(symbol);
    return item;
}

// Calls itself for submenus, so items may nest to any depth, and hands the same `chosen` down so
// that each level reports to one place.
void addItems(QMenu &menu, const QList<MemberMenuItem> &items,
              const std::function<void(const MemberMenuItem &)> &chosen)
{
    for (const MemberMenuItem &item : items) {
        if (item.separatorBefore)
            menu.addSeparator();
        if (item.action == Action::Submenu) {
            QMenu *sub = menu.addMenu(literalButtonText(item.label));
            sub->setObjectName(item.accessibilityId);
            addItems(*sub, item.children, chosen);
            // A submenu entry gets no icon and no handler; only its children can be chosen.
            continue;
        }
        QAction *action = menu.addAction(literalButtonText(item.label));
        if (!item.accessibilityId.isEmpty())
            action->setObjectName(item.accessibilityId);
        if (!item.symbol.isEmpty() && hasKitIcon(item.symbol)) {
            // The colour is painted into the pixmap here, so an icon keeps it even if the theme
            // changes while the menu exists.
            const QColor colour = item.destructive ? Tokens::danger.resolve(&menu)
                                                   : menu.palette().color(QPalette::Text);
            action->setIcon(QIcon(kitIconPixmap(item.symbol, 16, colour, 2)));
        }
        // Item and callback are captured by value because the list is usually a temporary that is
        // gone before the user clicks.
        QObject::connect(action, &QAction::triggered, &menu, [item, chosen] { chosen(item); });
    }
}

} // namespace

QString recastLabel(const QString &option, const QString &currentKind)
{
    return clientDisplayName(option) + QStringLiteral(" instead of ")
        + clientDisplayName(currentKind);
}

// The order of the blocks is the order in the menu. For a lead who is the managed coordinator,
// both lead entries and the removal drop out, leaving at most Edit, the connection choices and the
// copy targets.
QList<MemberMenuItem> memberMenuItems(const MemberMenuFacts &facts)
{
    const AgentRecipe &persona = facts.persona;
    const QString kind = persona.effectiveKind();
    const bool serverHosted = TallowinKit::CoordinationContract::isServerHostedKind(kind);
    QList<MemberMenuItem> items;
    // A server-hosted kind loses both this entry and the copy submenu further down; the other
    // entries don't depend on it.
    if (!serverHosted)
        items << leaf(Action::Edit, QStringLiteral("Edit…"), QStringLiteral("pencil"));
    // This test and the next one need opposite values of `isLead`, so a menu holds at most one
    // entry about the lead.
    if (!facts.isLead && canLead(persona))
        items << leaf(Action::MakeLead,
                      QStringLiteral("Make ") + persona.name + QStringLiteral(" the lead"),
                      QStringLiteral("megaphone"));
    if (facts.isLead && persona.id != managedCoordinatorPersonaId) {
        MemberMenuItem managed
            = leaf(Action::LeadWithManaged,
                   QStringLiteral("Lead with ") + facts.managedName + QStringLiteral(" instead"),
                   QStringLiteral("megaphone"));
        managed.accessibilityId
            = QStringLiteral("team.leadWithManaged.") + accessibilitySlug(facts.teamId);
        items << managed;
    }
    const QStringList options
        = PersonaReadiness::recastOptions(persona, facts.readiness, facts.isLead);
    // The submenu is added only when it has something to offer, so it never opens empty.
    if (!options.isEmpty()) {
        MemberMenuItem connection = leaf(Action::Submenu, QStringLiteral("Change connection…"));
        for (const QString &option : options) {
            MemberMenuItem recast = leaf(Action::Recast, recastLabel(option, kind));
            // The label shows display names, while the argument keeps the raw kind that
            // setMemberKind receives.
            recast.argument = option;
            connection.children << recast;
        }
        items << connection;
    }
    if (!serverHosted && !facts.otherTeams.isEmpty()) {
        MemberMenuItem copy = leaf(Action::Submenu, QStringLiteral("Copy to another team"));
        for (const SavedTeam &team : facts.otherTeams) {
            MemberMenuItem to = leaf(Action::CopyTo, team.name);
            to.argument = team.id;
            to.accessibilityId = teamMemberCopyToID(facts.teamId, persona.id, team.id);
            copy.children << to;
        }
        items << copy;
    }
    // The lead can't be removed from here; someone else has to take the lead first, after which a
    // newly built menu offers the removal.
    if (!facts.isLead) {
        MemberMenuItem remove
            = leaf(Action::Remove, QStringLiteral("Remove from team"), QStringLiteral("xmark"));
        remove.destructive = true;
        remove.separatorBefore = true;
        items << remove;
    }
    return items;
}

QMenu *buildMemberMenu(const QList<MemberMenuItem> &items,
                       std::function<void(const MemberMenuItem &)> chosen, QWidget *parent)
{
    // The menu is returned without being shown. Its parent deletes it; with a null parent that
    // falls to the caller.
    auto *menu = new QMenu(parent);
    addItems(*menu, items, chosen);
    return menu;
}

MemberMenuFacts memberMenuFacts(const TeamPageController &page, const AgentRecipe &persona,
                                bool isLead)
{
    return MemberMenuFacts {page.teamId(),
                            persona,
                            isLead,
                            managedCoordinatorName(page),
                            page.services().cliReadiness.readiness(),
                            page.otherTeams()};
}

QMenu *memberMenu(TeamPageController &page, const AgentRecipe &persona, bool isLead,
                  QWidget *parent)
{
    // The menu belongs to `parent`, not to the page, and may outlive it; a choice made after the
    // page is gone does nothing.
    QPointer<TeamPageController> guard = &page;
    return buildMemberMenu(
        memberMenuItems(memberMenuFacts(page, persona, isLead)),
        [guard, persona](const MemberMenuItem &item) {
            if (guard)
                performMemberMenuItem(*guard, persona, item);
        },
        parent);
}

void performMemberMenuItem(TeamPageController &page, const AgentRecipe &persona,
                           const MemberMenuItem &item)
{
    RecipeStore &store = page.services().store;
    switch (item.action) {
    case Action::Edit:
        page.setEditingPersona(persona);
        break;
    case Action::MakeLead:
        // This may only park the persona for confirmation, so the lead need not have changed when
        // the call returns.
        makeLead(page, persona);
        break;
    case Action::LeadWithManaged:
        leadWithManagedCoordinator(page);
        break;
    case Action::Recast:
        store.setMemberKind(page.teamId(), persona.id, item.argument);
        break;
    case Action::CopyTo:
        // The page's team is the source and the item's argument the destination.
        store.copyPersona(persona.id, page.teamId(), item.argument);
        break;
    case Action::Remove:
        store.removeTeamMember(page.teamId(), persona.id);
        break;
    // addItems connects no handler to submenu entries; the case keeps the switch complete, and
    // without a default the compiler can warn when a new action is not handled.
    case Action::Submenu:
        break;
    }
}

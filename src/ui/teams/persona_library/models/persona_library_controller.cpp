/*
 * Keeps the state behind a pane of agents and personas and answers what the view asks about its
 * rows, menus and dialogs. Rows are not cached: the getters gather the stores and the agents model
 * anew, and providerOptions, effectiveProvider, visibleRows and selectedEntry build on entries in
 * a chain. Changes in the stores, the model and this state reach the view through one `changed`
 * signal without a payload, after which it reads again. Most sheets and dialogs rest on an
 * optional member that an action fills, a getter reads and a dismiss or set call empties.
 */
#include "persona_library_controller.h"

#include "agents/admin/manage_agents_view_model.h"
#include "agents/admin/role_labels.h"
#include "agents/agent_wake_registry.h"
#include "app/remote_agent_action.h"
#include "app/shell_notifications.h"
#include "rooms/rooms_nav.h"
#include "tallowin_kit/coordination_contract.h"
#include "teams/casting/persona_library_store.h"
#include "teams/catalog/cli_catalog_store.h"
#include "teams/community/community_store.h"
#include "teams/personas/id_defaults.h"
#include "teams/recipe_store.h"
#include "teams/retirement/retirement_planners.h"
#include "ui/agents/agent_roster_seat_actions.h"
#include "ui/teams/persona_library/models/persona_library_inputs.h"

#include <QCoroTask>

#include <algorithm>

namespace Contract = TallowinKit::CoordinationContract;

namespace {

const QString errorSymbol = QStringLiteral("exclamationmark.triangle");

// Gives uniqueSlug the taken ids, and savePersona a quick test of whether an id is already among
// the custom personas.
QSet<QString> idsOf(const QList<AgentRecipe> &personas)
{
    QSet<QString> ids;
    for (const AgentRecipe &persona : personas)
        ids.insert(persona.id);
    return ids;
}

} // namespace

bool isServerHostedAgent(const DiscussionAgent &agent)
{
    // An agent without a kind counts as not hosted, so its menu keeps both Edit and Remove.
    if (!agent.kind)
        return false;
    return Contract::isServerHostedKind(agent.kind->trimmed().toLower());
}

bool isDefaultAgent(const DiscussionAgent &agent)
{
    // Only the agent's side is lower-cased here, so the ids in defaultAgentIDs() have to be lower
    // case themselves to match.
    return defaultAgentIDs().contains(agent.agentId.toLower());
}

// Builds the menu from top to bottom: the entry's own actions, one section for each online seat,
// then removal. A custom persona that is not hosted and has one online seat with a terminal gets
// nine items: Edit, Duplicate, Share, Send to a room, Divider, Show console, Turn off, Divider,
// Remove.
QList<RosterMenuItem> rosterMenuItems(const AgentRosterEntry &entry)
{
    using Action = RosterMenuItem::Action;
    // Hosting is judged on the agent row alone. An entry that has only a persona is never hosted,
    // and a hosted one loses Edit and Remove but keeps its seat items.
    const bool hosted = entry.agent && isServerHostedAgent(*entry.agent);
    QList<RosterMenuItem> items;
    if (!hosted)
        items << RosterMenuItem {Action::Edit,
                                 entry.persona ? QStringLiteral("Edit persona")
                                               : QStringLiteral("Edit agent")};
    if (entry.persona) {
        items << RosterMenuItem {Action::Duplicate, QStringLiteral("Duplicate")};
        // Sharing needs a custom persona; one that is not custom can still be duplicated first and
        // the saved copy shared.
        if (entry.isCustom)
            items << RosterMenuItem {Action::Share, QStringLiteral("Share with the community")};
        items << RosterMenuItem {Action::SendToRoom, QStringLiteral("Send to a room…")};
    }
    // Offline seats add nothing, not even a divider. The items carry the seat's agentId because
    // one entry can have several seats, and trigger must know which of them to show or stop.
    for (const AgentRosterEntry::Seat &seat : entry.seats) {
        if (!seat.online)
            continue;
        items << RosterMenuItem {Action::Divider};
        if (seat.hasTerminal)
            items << RosterMenuItem {Action::ShowConsole,
                                     QStringLiteral("Show console · ") + seat.roomName,
                                     seat.agentId};
        items << RosterMenuItem {Action::TurnOff, QStringLiteral("Turn off · ") + seat.roomName,
                                 seat.agentId};
    }
    // A persona that is neither custom nor backed by an agent row has nothing here to remove, so
    // it gets no Remove item.
    if ((entry.isCustom || entry.agent) && !hosted) {
        items << RosterMenuItem {Action::Divider};
        // The empty braces leave agentId blank, since removal acts on the whole entry; the final
        // true marks the item as destructive.
        items << RosterMenuItem {Action::Remove,
                                 entry.persona ? QStringLiteral("Remove from library")
                                               : QStringLiteral("Delete agent"),
                                 {},
                                 true};
    }
    return items;
}

// Changes only the id, the name and the origin; every other field is carried over. When the
// persona is itself in `among`, its own id and name count as taken, so the copy cannot keep them.
// Nothing is stored here: duplicate opens the editor on the result, and savePersona does the
// saving.
AgentRecipe userCopy(const AgentRecipe &persona, const QList<AgentRecipe> &among)
{
    QSet<QString> names;
    for (const AgentRecipe &other : among)
        names.insert(other.name);
    AgentRecipe copy = persona;
    copy.id = uniqueSlug(persona.id, idsOf(among));
    copy.name = uniqueDisplayName(persona.name, names);
    copy.origin = AgentRecipe::Origin::User;
    return copy;
}

// For the names A and B the text ends in "agent(s): A, B". The caller asks for it only when at
// least one default agent is missing.
QString restoreDefaultsHelp(const QStringList &missingNames)
{
    return QStringLiteral("Re-create the removed default agent(s): ")
        + missingNames.join(QStringLiteral(", "));
}

// m_vm is built from m_services, so m_services must stay declared before it in the class. Most
// services are held by reference and must outlive this controller, while the model is a child
// object and goes with it.
PersonaLibraryController::PersonaLibraryController(Services services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_vm(new ManageAgentsViewModel(m_services.api, m_services.workspaceId, this))
{
    // Everything the rows and dialogs are derived from is tied to the same signal. A source read
    // by a getter but not connected in this constructor would leave the view showing old data
    // until something else changed.
    for (auto signal : {&ManageAgentsViewModel::agentsChanged, &ManageAgentsViewModel::phaseChanged,
                        &ManageAgentsViewModel::errorMessageChanged})
        connect(m_vm, signal, this, &PersonaLibraryController::changed);
    RecipeStore &recipes = m_services.recipes;
    for (auto signal : {&PersonaReading::bundledChanged, &PersonaReading::customChanged,
                        &PersonaReading::savedTeamsChanged, &PersonaReading::seatsChanged,
                        &PersonaReading::retiredAgentsChanged})
        connect(&recipes, signal, this, &PersonaLibraryController::changed);
    connect(&m_services.catalog, &PersonaLibraryStore::catalogRevisionsChanged, this,
            &PersonaLibraryController::changed);
    connect(&m_services.catalog, &PersonaLibraryStore::personasChanged, this,
            &PersonaLibraryController::changed);
    connect(&m_services.rooms, &RoomsNav::changed, this, &PersonaLibraryController::changed);
    connect(&m_services.wake, &AgentWakeRegistry::changed, this,
            &PersonaLibraryController::changed);
}

PersonaLibraryController::~PersonaLibraryController() = default;

void PersonaLibraryController::appeared()
{
    m_vm->load();
}

PersonaLibraryEntries::Inputs PersonaLibraryController::rosterInputs() const
{
    // Agents are passed on only in the Ready phase. The flag goes along with them, because an
    // empty list alone could mean either no agents or agents not loaded yet.
    const bool ready = m_vm->phase() == ManageAgentsViewModel::Phase::Ready;
    return PersonaLibraryEntries::gather(
        {m_services.recipes, m_services.catalog, m_services.cliCatalog, m_services.rooms,
         m_services.consoles, m_services.providers, m_services.wake},
        {ready ? m_vm->agents() : QList<DiscussionAgent> {}, ready, defaultAgentIDs(),
         cloudProviderIDs(), [](const QString &kind) { return agentKindLabel(kind); }});
}

QList<AgentRosterEntry> PersonaLibraryController::entries() const
{
    return PersonaLibraryEntries::rosterEntries(rosterInputs());
}

// Options are taken from all entries, not from the visible rows, so choosing one provider does not
// take the others out of the list.
QList<std::optional<QString>> PersonaLibraryController::providerOptions() const
{
    return PersonaLibraryEntries::providerOptions(entries(), cloudProviderIDs());
}

// m_provider is what was chosen, and this is that choice weighed against the options on offer now.
// Rows and counts go by this result, so code that needs the filter in force should read it here
// and not from provider().
std::optional<QString> PersonaLibraryController::effectiveProvider() const
{
    return PersonaLibraryEntries::effectiveProvider(providerOptions(), m_provider);
}

// One call gathers the entries twice, once directly and once through effectiveProvider. Keep the
// returned list while going through rows instead of calling this for each row.
QList<AgentRosterEntry> PersonaLibraryController::visibleRows() const
{
    return PersonaLibraryEntries::visibleRows(entries(), effectiveProvider(), m_filter, m_query);
}

// The status filter and the search text are left out on purpose of the arguments, so the counts
// stay the same while the person types or switches between filters.
PersonaLibraryEntries::StatusCounts PersonaLibraryController::statusCounts() const
{
    return PersonaLibraryEntries::statusCounts(entries(), effectiveProvider());
}

// The key is looked up among the visible rows, so a row hidden by a filter or the search cannot be
// the result. m_selectedKey is kept meanwhile and can match again once the row is back.
std::optional<AgentRosterEntry> PersonaLibraryController::selectedEntry() const
{
    return PersonaLibraryEntries::selectedEntry(visibleRows(), m_selectedKey);
}

bool PersonaLibraryController::isLoading() const
{
    return m_vm->phase() == ManageAgentsViewModel::Phase::Loading;
}

QString PersonaLibraryController::emptyText() const
{
    // Only the search text decides the wording; a list emptied by the provider or status filter
    // reads "Nobody here yet." when the search is blank.
    if (!m_query.isEmpty())
        return QStringLiteral("No one matches “") + m_query + QStringLiteral("”.");
    return QStringLiteral("Nobody here yet.");
}

void PersonaLibraryController::setQuery(const QString &query)
{
    // An equal value returns before the signal. This saves a full rebuild of the rows and stops a
    // view that writes its text back on `changed` from going round in a loop. The other setters do
    // the same.
    if (m_query == query)
        return;
    m_query = query;
    Q_EMIT changed();
}

void PersonaLibraryController::setFilterKey(const QString &key)
{
    // An unknown key falls back to All instead of being refused, so it also clears a filter that
    // was set before.
    const Filter filter = AgentRoster::filterFromRawValue(key).value_or(Filter::All);
    if (m_filter == filter)
        return;
    m_filter = filter;
    Q_EMIT changed();
}

QString PersonaLibraryController::filterKey() const
{
    return AgentRoster::rawValue(m_filter);
}

void PersonaLibraryController::setProviderKey(const QString &key)
{
    // "all" is a reserved key that stands for no provider, and providerKey turns no provider back
    // into it. A provider whose own key was "all" could not be chosen.
    const std::optional<QString> provider
        = key == QLatin1String("all") ? std::nullopt : std::optional<QString>(key);
    if (m_provider == provider)
        return;
    m_provider = provider;
    Q_EMIT changed();
}

// Reports the provider in force, which can differ from the stored key when effectiveProvider does
// not accept that key.
QString PersonaLibraryController::providerKey() const
{
    return effectiveProvider().value_or(QStringLiteral("all"));
}

void PersonaLibraryController::select(const QString &key)
{
    if (m_selectedKey == key)
        return;
    m_selectedKey = key;
    Q_EMIT changed();
}

QList<LibraryMenuItem> PersonaLibraryController::addMenuItems() const
{
    using Action = LibraryMenuItem::Action;
    return {{Action::AgentOnTeam, QStringLiteral("Agent on a team…"),
             QStringLiteral("person.crop.circle.badge.plus")},
            {Action::PlainAgent, QStringLiteral("Plain agent"), QStringLiteral("terminal")}};
}

// The items depend on the catalog, the agents model and the in-app provider at the moment of the
// call, so the view should ask again each time it opens the menu.
QList<LibraryMenuItem> PersonaLibraryController::moreMenuItems() const
{
    using Action = LibraryMenuItem::Action;
    QList<LibraryMenuItem> items {{Action::BrowseCommunity, QStringLiteral("Browse the community"),
                                   QStringLiteral("person.2.wave.2")}};
    const PersonaLibraryStore::NewAndUpdated changes = m_services.catalog.newAndUpdated();
    if (!changes.added.isEmpty() || !changes.updated.isEmpty())
        items << LibraryMenuItem {Action::MarkCatalogSeen,
                                  QStringLiteral("Mark catalog changes seen")};
    // The divider is added only together with the restore item, so nothing is left dangling when
    // no default agent is missing.
    const auto missing = m_vm->missingDefaultAgents();
    if (!missing.isEmpty()) {
        QStringList names;
        for (const auto &seed : missing)
            names << seed.displayName;
        items << LibraryMenuItem {Action::Divider};
        items << LibraryMenuItem {Action::RestoreDefaults, QStringLiteral("Restore default agents"),
                                  QStringLiteral("arrow.uturn.backward"),
                                  restoreDefaultsHelp(names)};
    }
    // Offered only while the in-app provider can generate.
    if (m_services.canRunLocalCoordinator())
        items << LibraryMenuItem {Action::LocalCoordinator,
                                  QStringLiteral("Create Local Coordinator…"),
                                  QStringLiteral("cpu")};
    return items;
}

void PersonaLibraryController::trigger(LibraryMenuItem::Action action)
{
    using Action = LibraryMenuItem::Action;
    switch (action) {
    case Action::AgentOnTeam:
        openAgentOnTeam();
        break;
    case Action::PlainAgent:
        // The outer optional is set and the inner one is empty, which opens the editor for a new
        // agent. A plain std::nullopt would mean that the editor is closed.
        setAgentEditor(std::optional<DiscussionAgent> {});
        break;
    case Action::BrowseCommunity:
        setShowCommunity(true);
        break;
    case Action::MarkCatalogSeen:
        m_services.catalog.markAllSeen();
        Q_EMIT changed();
        break;
    case Action::RestoreDefaults:
        // No signal is emitted here; the model's own signals are already connected to `changed`.
        m_vm->restoreDefaultAgents();
        break;
    case Action::LocalCoordinator:
        setShowLocalCoordinator(true);
        break;
    case Action::Divider:
        break;
    }
}

// The item says what to do and the entry says to whom. Seat actions use item.agentId instead,
// since the entry alone does not tell its seats apart. The persona checks cover an item used with
// an entry that has no persona.
void PersonaLibraryController::trigger(const AgentRosterEntry &entry, const RosterMenuItem &item)
{
    using Action = RosterMenuItem::Action;
    switch (item.action) {
    case Action::Edit:
        edit(entry);
        break;
    case Action::Duplicate:
        if (entry.persona)
            duplicate(*entry.persona);
        break;
    case Action::Share:
        if (entry.persona)
            share(*entry.persona);
        break;
    case Action::SendToRoom:
        sendToRoom(entry);
        break;
    case Action::ShowConsole:
        showTerminal(item.agentId);
        break;
    case Action::TurnOff:
        stop(item.agentId);
        break;
    case Action::Remove:
        remove(entry);
        break;
    case Action::Divider:
        break;
    }
}

void PersonaLibraryController::edit(const AgentRosterEntry &entry)
{
    // The persona comes first: an entry with both a persona and an agent opens the persona, and
    // the agent editor is reached only without one.
    if (entry.persona) {
        if (const std::optional<QString> &team = entry.persona->ownerTeamId) {
            const QList<SavedTeam> teams = m_services.recipes.savedTeams();
            // An owned persona is edited on its team's page, but only if that team is still among
            // the saved ones. When the owner is gone, the persona falls through to the sheet, as
            // one without a team does.
            if (std::any_of(teams.cbegin(), teams.cend(),
                            [&](const SavedTeam &t) { return t.id == *team; })) {
                m_services.manageTeam(*team);
                return;
            }
        }
        setEditing(*entry.persona);
        return;
    }
    if (entry.agent)
        setAgentEditor(std::optional<DiscussionAgent>(*entry.agent));
}

void PersonaLibraryController::duplicate(const AgentRecipe &persona)
{
    // Names and ids are checked against all recipes, not just the custom ones, so the copy clashes
    // with neither kind. It exists only in the sheet until it is saved.
    setEditing(userCopy(persona, m_services.recipes.allRecipes()));
}

void PersonaLibraryController::share(const AgentRecipe &persona)
{
    QPointer<PersonaLibraryController> self(this);
    // Each share has its own store, so two running at once do not disturb each other; the notice
    // of the one that ends last replaces the earlier one. The parent deletes the store if the
    // controller goes away first.
    auto *store = new CommunityStore(m_services.api, this);
    // The name is copied into the callback because publishing ends later, when the caller's
    // persona may no longer exist.
    QCoro::connect(store->publish(persona), this, [self, store, name = persona.name](bool done) {
        // Deletion waits for the event loop, as this callback runs while the store's own publish
        // call is still finishing.
        store->deleteLater();
        if (!self)
            return;
        self->m_shareNotice = done
            ? QStringLiteral("“") + name + QStringLiteral("” was submitted for review.")
            : QStringLiteral("Couldn’t publish “") + name + QStringLiteral("”. Try again.");
        Q_EMIT self->changed();
    });
}

void PersonaLibraryController::sendToRoom(const AgentRosterEntry &entry)
{
    if (!entry.persona)
        return;
    // With no room to choose from, a chooser would be empty, so the person is taken to the teams
    // instead and m_sendingToRoom stays as it was.
    if (sendToRoomChoices().isEmpty()) {
        m_services.showTeams();
        return;
    }
    setSendingToRoom(*entry.persona);
}

QList<PersonaLibraryController::RoomChoice> PersonaLibraryController::sendToRoomChoices() const
{
    const QHash<QString, QString> bound = m_services.recipes.teamByRoom();
    const QList<DeployedTeam> deployed = m_services.recipes.deployedTeams();
    QList<RoomChoice> choices;
    for (const WorkPackageSummaryDTO &room : liveRooms(m_services.rooms.rooms())) {
        std::optional<QString> teamName;
        // A name appears only when the room is bound to a team that is also in the deployed list.
        // A bound room whose team is not found there is still offered, without a name, so a
        // missing teamName does not prove that the room has no team.
        if (const auto team = bound.constFind(room.id); team != bound.cend()) {
            for (const DeployedTeam &each : deployed)
                if (each.id == *team)
                    teamName = each.name;
        }
        choices.append({room.id, room.displayTitle(), teamName});
    }
    return choices;
}

void PersonaLibraryController::sendToRoom(const AgentRecipe &persona, const QString &roomId)
{
    setSendingToRoom(std::nullopt);
    RecipeStore &recipes = m_services.recipes;
    std::optional<QString> team;
    // An empty id means the room has no team, and the else branch then makes one with this persona
    // as its lead and no other members.
    if (const QString bound = recipes.teamByRoom().value(roomId); !bound.isEmpty()) {
        const QList<SavedTeam> saved = recipes.savedTeams();
        const auto found = std::find_if(saved.cbegin(), saved.cend(),
                                        [&](const SavedTeam &each) { return each.id == bound; });
        if (found == saved.cend()) {
            // A team deployed here but kept in no library of this computer takes no member.
            m_vm->setErrorMessage(
                QStringLiteral("%1 couldn’t join the room: its team isn’t in your "
                               "library on this computer.")
                    .arg(persona.name));
            return;
        }
        // The persona may belong to the team in three ways: owned by it, leading it or listed as a
        // member. Checking all three keeps a lead, who need not be in memberRecipeIds, from being
        // added a second time.
        const bool member = persona.ownerTeamId == bound || found->leadRecipeId == persona.id
            || found->memberRecipeIds.contains(persona.id);
        if (!member)
            recipes.addTeamMember(bound, persona.id);
        team = bound;
    } else {
        team = recipes.createTeam(std::nullopt, persona.id, {});
    }
    if (!team)
        return;
    // The personas are moved to the local tools before the cast, because casting starts the team's
    // agents and they should start on tools that are present here.
    moveTeamToToolsHere(recipes, *team, m_services.toolsHere());
    m_services.castIntoRoom(*team, roomId);
}

void PersonaLibraryController::setSendingToRoom(const std::optional<AgentRecipe> &persona)
{
    if (m_sendingToRoom == persona)
        return;
    m_sendingToRoom = persona;
    Q_EMIT changed();
}

void PersonaLibraryController::remove(const AgentRosterEntry &entry)
{
    // The menu already leaves Remove out for hosted agents, but the inspector's action arrives
    // here too, so the rule is checked again.
    if (entry.agent && isServerHostedAgent(*entry.agent))
        return;
    if (entry.persona) {
        // A persona or a default agent only sets a pending member that opens a confirming dialog.
        // Any other agent is deleted at once, with no dialog from this controller.
        m_confirmDelete = *entry.persona;
        Q_EMIT changed();
        return;
    }
    if (!entry.agent)
        return;
    if (isDefaultAgent(*entry.agent)) {
        m_pendingDefaultDelete = *entry.agent;
        Q_EMIT changed();
        return;
    }
    deleteAgent(*entry.agent);
}

// Reached directly from remove for ordinary agents, and from the dialog's primary button for
// default ones.
void PersonaLibraryController::deleteAgent(DiscussionAgent agent)
{
    // The model addresses the agent by its agent_id and reloads after a failure.
    m_vm->remove(std::move(agent));
}

void PersonaLibraryController::showTerminal(const QString &agentId)
{
    actions().showTerminal(agentId);
}

void PersonaLibraryController::stop(const QString &agentId)
{
    actions().stop(agentId);
}

// The callbacks may be kept longer than the controller, so those that call back into it test a
// QPointer first. They go through the same methods as the row menus, which keeps both ways alike.
AgentRosterActions PersonaLibraryController::actions()
{
    QPointer<PersonaLibraryController> self(this);
    const ManageAgentsViewModel *vm = m_vm;
    return {.edit =
                [self](const AgentRosterEntry &entry) {
                    if (self)
                        self->edit(entry);
                },
            .duplicate =
                [self](const AgentRosterEntry &entry) {
                    if (self && entry.persona)
                        self->duplicate(*entry.persona);
                },
            .share =
                [self](const AgentRosterEntry &entry) {
                    if (self && entry.persona)
                        self->share(*entry.persona);
                },
            .sendToRoom =
                [self](const AgentRosterEntry &entry) {
                    if (self)
                        self->sendToRoom(entry);
                },
            .remove =
                [self](const AgentRosterEntry &entry) {
                    if (self)
                        self->remove(entry);
                },
            // The console and power buttons as the program carries them out.
            .showTerminal = showSeatConsole(m_services.consoles),
            .stop = stopListedAgent(m_services.hub, [self, vm]() -> QList<DiscussionAgent> {
                return self ? vm->agents() : QList<DiscussionAgent> {};
            })};
}

// Picks the team to open in three steps: the current one if it is still saved, else the first
// saved one, else the teams page. The check matters because the current id can name a team that is
// not in the saved list.
void PersonaLibraryController::openAgentOnTeam()
{
    RecipeStore &recipes = m_services.recipes;
    const QList<SavedTeam> teams = recipes.savedTeams();
    if (const std::optional<QString> current = recipes.currentTeamId()) {
        if (std::any_of(teams.cbegin(), teams.cend(),
                        [&](const SavedTeam &t) { return t.id == *current; })) {
            m_services.manageTeam(*current);
            return;
        }
    }
    if (!teams.isEmpty()) {
        m_services.manageTeam(teams.first().id);
        return;
    }
    m_services.showTeams();
}

void PersonaLibraryController::savePersona(AgentRecipe persona)
{
    RecipeStore &recipes = m_services.recipes;
    // An id not yet among the custom personas means a first save. The persona then gets a new id
    // made from its name, and the old id is kept as its source. An id already there is kept, so
    // the save replaces that persona and its id stays stable even when the name changes.
    if (!idsOf(recipes.customPersonas()).contains(persona.id)) {
        const QString oldId = persona.id;
        persona.id = uniqueSlug(teamSlug(persona.name), idsOf(recipes.allRecipes()));
        persona.sourceTemplateId = oldId;
    }
    persona.origin = AgentRecipe::Origin::User;
    recipes.saveCustom(persona);
    // Cleared directly instead of through setEditing, so that closing the sheet and opening the
    // prompt are announced together at the end.
    m_editing.reset();

    QList<AgentRosterEntry::Seat> seats;
    // Entries are gathered after the save, so the search by the final id can find a persona stored
    // a moment ago. Searching earlier would miss one that has just got its new id.
    for (const AgentRosterEntry &entry : entries()) {
        if (entry.persona && entry.persona->id == persona.id) {
            seats = AgentRosterEntry::onlineSeats(entry.seats);
            break;
        }
    }
    // A prompt left from an earlier save is dropped when nobody is online; otherwise it could
    // offer to restart the seats of another persona.
    if (seats.isEmpty())
        m_restartPrompt.reset();
    else
        m_restartPrompt = PersonaRestartPrompt {persona, seats};
    Q_EMIT changed();
}

void PersonaLibraryController::removeConfirmedPersona()
{
    if (!m_confirmDelete)
        return;
    // The id is copied out first because the reset destroys the recipe that holds it. Clearing
    // before the retirement also means that a `changed` raised by the store finds the dialog
    // already closed.
    const QString id = m_confirmDelete->id;
    m_confirmDelete.reset();
    // The store hands the retirement to the program's handler.
    m_services.recipes.retirePersona(id);
    Q_EMIT changed();
}

// The whole recipe is compared, so opening the sheet on an equal persona does nothing, while one
// with the same id but other content replaces it.
void PersonaLibraryController::setEditing(const std::optional<AgentRecipe> &persona)
{
    if (m_editing == persona)
        return;
    m_editing = persona;
    Q_EMIT changed();
}

void PersonaLibraryController::setAgentEditor(
    const std::optional<std::optional<DiscussionAgent>> &target)
{
    if (m_agentEditor == target)
        return;
    m_agentEditor = target;
    Q_EMIT changed();
}

void PersonaLibraryController::setShowCommunity(bool shown)
{
    if (m_showCommunity == shown)
        return;
    m_showCommunity = shown;
    Q_EMIT changed();
}

void PersonaLibraryController::setShowLocalCoordinator(bool shown)
{
    if (m_showLocalCoordinator == shown)
        return;
    m_showLocalCoordinator = shown;
    Q_EMIT changed();
}

std::optional<TWDialogSpec> PersonaLibraryController::shareNoticeDialog() const
{
    if (!m_shareNotice)
        return std::nullopt;
    return TWDialogSpec::doneNotice(QStringLiteral("communityShare"), QStringLiteral("person.3"),
                                    QStringLiteral("Community"),
                                    QStringLiteral("Shared with the community"), *m_shareNotice);
}

// Built anew on each call, so the number of agents named in the text follows the seats as they are
// now. The plan serves only for that count; confirming passes just the persona's id to the store.
std::optional<TWDialogSpec> PersonaLibraryController::removePersonaDialog() const
{
    if (!m_confirmDelete)
        return std::nullopt;
    const AgentRecipe &persona = *m_confirmDelete;
    QMap<QString, QString> seats;
    for (const auto &[key, agentId] : m_services.recipes.seatByPersonaRoom())
        seats.insert(key, agentId);
    const TeamRetirement::Plan plan = TeamRetirement::planForPersonaRemoval(
        persona.id, seats, TeamRetirement::protectedAgentIds());
    TWDialogSpec spec;
    spec.kind = TWDialogSpec::Kind::Destructive;
    spec.key = QStringLiteral("removePersona");
    spec.symbol = QStringLiteral("person.crop.circle.badge.minus");
    spec.scope = QStringLiteral("Personas");
    spec.title = QStringLiteral("Remove “") + persona.name + QStringLiteral("”?");
    spec.body = TeamRetirement::personaRemovalMessage(persona.name,
                                                      static_cast<int>(plan.retirees.size()));
    spec.primary.title = QStringLiteral("Remove persona");
    // The getter is const but the button must change the controller, hence the cast. The QPointer
    // covers a dialog that stays open longer than the pane.
    QPointer<PersonaLibraryController> self(const_cast<PersonaLibraryController *>(this));
    spec.primary.perform = [self](const QString &) {
        if (self)
            self->removeConfirmedPersona();
    };
    spec.cancelTitle = QStringLiteral("Cancel");
    return spec;
}

std::optional<TWDialogSpec> PersonaLibraryController::restartDialog() const
{
    if (!m_restartPrompt)
        return std::nullopt;
    // The prompt keeps the persona and the seats found at the save, while the agents are read from
    // the model on each call.
    return PersonaRestartPrompt::confirmation(*m_restartPrompt, m_vm->agents(), m_services.hub);
}

std::optional<TWDialogSpec> PersonaLibraryController::deleteDefaultDialog() const
{
    if (!m_pendingDefaultDelete)
        return std::nullopt;
    // Copied into the button's callback, so dismissing the dialog and clearing
    // m_pendingDefaultDelete does not take the agent away from it.
    const DiscussionAgent agent = *m_pendingDefaultDelete;
    TWDialogSpec spec;
    spec.kind = TWDialogSpec::Kind::Destructive;
    spec.key = QStringLiteral("deleteDefaultAgent");
    spec.symbol = QStringLiteral("person.crop.circle.badge.xmark");
    spec.scope = QStringLiteral("Default agents");
    spec.title = QStringLiteral("Delete “") + agent.displayName + QStringLiteral("”?");
    spec.body = QStringLiteral("Its coding tool no longer routes here until you restore it.");
    spec.primary.title = QStringLiteral("Delete agent");
    QPointer<PersonaLibraryController> self(const_cast<PersonaLibraryController *>(this));
    spec.primary.perform = [self, agent](const QString &) {
        if (self)
            self->deleteAgent(agent);
    };
    spec.cancelTitle = QStringLiteral("Cancel");
    return spec;
}

// The only dialog whose state lives in the model, which lets failures of the model and of
// sendToRoom show in the same place.
std::optional<TWDialogSpec> PersonaLibraryController::errorDialog() const
{
    const std::optional<QString> &message = m_vm->errorMessage();
    if (!message)
        return std::nullopt;
    return TWDialogSpec::doneNotice(QStringLiteral("personaError"), errorSymbol,
                                    QStringLiteral("Personas"),
                                    QStringLiteral("Something went wrong"), *message);
}

void PersonaLibraryController::dismissShareNotice()
{
    if (!m_shareNotice)
        return;
    m_shareNotice.reset();
    Q_EMIT changed();
}

// Forgets the question without removing anything. After a confirmed removal m_confirmDelete is
// already empty, so a dismiss that follows returns early and sends no second signal.
void PersonaLibraryController::dismissRemovePersona()
{
    if (!m_confirmDelete)
        return;
    m_confirmDelete.reset();
    Q_EMIT changed();
}

void PersonaLibraryController::dismissRestart()
{
    if (!m_restartPrompt)
        return;
    m_restartPrompt.reset();
    Q_EMIT changed();
}

void PersonaLibraryController::dismissDeleteDefault()
{
    if (!m_pendingDefaultDelete)
        return;
    m_pendingDefaultDelete.reset();
    Q_EMIT changed();
}

void PersonaLibraryController::dismissError()
{
    // No signal is emitted here: the model owns the message, and its errorMessageChanged is passed
    // on as `changed`.
    m_vm->setErrorMessage(std::nullopt);
}

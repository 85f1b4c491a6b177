/*
 * Turns the persona store, the roster, the working registry, the room list, the tool readiness and
 * the overlay state into the values and texts of the teams home. The constructor folds their
 * change signals into one `changed`, after which a reader simply asks again. Answers about the
 * running team start at runningTeam(), so the rooms, the cast and the live flag share one rule for
 * whether a team runs at all. Requests pass straight to the handlers. appeared() has to be called
 * when the home is shown, because the tool probe and the library refresh start there.
 */
#include "ui/teams/home/teams_home_controller.h"

#include "agents/adapters/cli_readiness_store.h"
#include "agents/live_state/agent_working_registry.h"
#include "realtime/workspace_roster_store.h"
#include "rooms/rooms_nav.h"
#include "tallowin_kit/clock.h"
#include "teams/home/teams_home.h"
#include "teams/home/teams_home_cast.h"
#include "teams/persona_readiness.h"
#include "teams/persona_reading.h"
#include "teams/personas/builtin_personas.h"
#include "ui/kit/first_run_overlay_state.h"

#include <QCoroCore>

#include <algorithm>

namespace {

// Compared exactly with an agent's effective status: any other status leaves the seat offline.
const QString onlineStatus = QStringLiteral("online");
// Used for a cast member known only from the roster, where no persona supplies a colour.
const QString unboundColor = QStringLiteral("#3B82F6");

} // namespace

QString agentCountText(int count)
{
    return QString::number(count) + QStringLiteral(" agent")
        + (count == 1 ? QString() : QStringLiteral("s"));
}

// Apart from the crews and the refresh callback, the services are references, so the objects
// behind them must outlive this controller. The parameters are already moved from when the body
// runs, which is why it reads m_services.
TeamsHomeController::TeamsHomeController(Services services, Handlers handlers, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_handlers(std::move(handlers))
{
    const PersonaReading &store = m_services.store;
    // The braced list gives `signal` a single type, so its entries must share one signature. A
    // signal with other parameters does not compile here and needs its own connect.
    for (auto signal : {&PersonaReading::savedTeamsChanged, &PersonaReading::deployedTeamsChanged,
                        &PersonaReading::teamByRoomChanged, &PersonaReading::currentTeamIdChanged,
                        &PersonaReading::seatsChanged, &PersonaReading::bundledChanged,
                        &PersonaReading::customChanged, &PersonaReading::avatarBindingsChanged,
                        &PersonaReading::retiredAgentsChanged})
        connect(&store, signal, this, &TeamsHomeController::changed);
    connect(&m_services.roster, &WorkspaceRosterStore::agentsChanged, this,
            &TeamsHomeController::changed);
    connect(&m_services.roster, &WorkspaceRosterStore::hasLoadedChanged, this,
            &TeamsHomeController::changed);
    connect(&m_services.working, &AgentWorkingRegistry::changed, this,
            &TeamsHomeController::changed);
    connect(&m_services.roomsNav, &RoomsNav::changed, this, &TeamsHomeController::changed);
    // The crews say what they need of the tools here.
    connect(&m_services.cliReadiness, &CLIReadinessStore::readinessChanged, this,
            &TeamsHomeController::changed);
    // crewNeeds() weighs readiness and models together, so a change in either can alter a crew's
    // notice.
    connect(&m_services.cliReadiness, &CLIReadinessStore::modelsChanged, this,
            &TeamsHomeController::changed);
    // wantsNewTeamCue() depends on the first-deploy overlay, so its coming and going must redraw
    // the home too.
    connect(&m_services.overlays, &FirstRunOverlayState::changed, this,
            &TeamsHomeController::changed);
}

TeamsHomeController::~TeamsHomeController() = default;

// Works in two passes: the roster picks the online seats, then the registry is asked about those
// alone. An agent marked working but not online therefore does not count. With seat a offline yet
// working and seat b online and idle, the answer is Online. No seats at all give Offline.
TeamsHomeController::Presence TeamsHomeController::presence(const QStringList &seats,
                                                            const QList<DiscussionAgent> &agents,
                                                            const AgentWorkingRegistry &working,
                                                            const QDateTime &now)
{
    QStringList online;
    for (const QString &seat : seats) {
        const std::optional<DiscussionAgent> agent
            = WorkspaceRosterStore::resolveAgent(seat, agents);
        if (agent && agent->effectiveStatus == onlineStatus)
            online.append(seat);
    }
    if (online.isEmpty())
        return Presence::Offline;
    // The registry is keyed by canonical id and answers with its own currency rule.
    for (const QString &id : std::as_const(online)) {
        // An empty id is not put to the registry, though it still counts towards Online if the
        // roster resolved it.
        if (!id.isEmpty() && working.isWorking(id, now))
            return Presence::Working;
    }
    return Presence::Online;
}

// Reads the roster and the clock at the moment of the call. castMembers() uses the static form
// instead, so that its members are judged at one instant.
TeamsHomeController::Presence TeamsHomeController::presence(const QStringList &seats) const
{
    return presence(seats, m_services.roster.agents(), m_services.working, m_services.clock.now());
}

std::optional<DeployedTeam> TeamsHomeController::runningTeam() const
{
    // The store's current team id picks the team from the deployed ones; the result is empty when
    // that finds none.
    std::optional<DeployedTeam> team = TeamsHome::deployedTeam(m_services.store.currentTeamId(),
                                                               m_services.store.deployedTeams());
    // This computer's record alone does not make a team run: the workspace must still hold it.
    if (team
        && !TeamsHome::seatedInWorkspace(*team, m_services.roster.agents(),
                                         m_services.roster.hasLoaded()))
        return std::nullopt;
    return team;
}

// A running team without a saved copy is enough to make the home non-empty: title() then says
// "Your teams" while savedSectionTitle() still says "Start a team".
bool TeamsHomeController::isEmpty() const
{
    return m_services.store.savedTeams().isEmpty() && !runningTeam();
}

// Inverts the store's map, which runs from room id to team id, by scanning it whole.
QStringList TeamsHomeController::boundRooms(const QString &teamId) const
{
    QStringList rooms;
    const QHash<QString, QString> byRoom = m_services.store.teamByRoom();
    for (auto it = byRoom.cbegin(); it != byRoom.cend(); ++it) {
        if (it.value() == teamId)
            rooms.append(it.key());
    }
    // QHash iterates in no fixed order. Without the sort, the first room, which
    // deployedRoomTitle() names, could differ from one call to the next.
    std::sort(rooms.begin(), rooms.end());
    return rooms;
}

// The chip, the open button's title and openFirstRoom() take the first entry of this list, so a
// change to the order moves all three.
QStringList TeamsHomeController::runningRooms() const
{
    const std::optional<DeployedTeam> team = runningTeam();
    if (!team)
        return {};
    return TeamsHome::ordered(boundRooms(team->id), m_services.roomsNav.recentRoomIDs());
}

QList<TeamsHomeController::CastMember> TeamsHomeController::castMembers() const
{
    QList<CastMember> cast;
    const std::optional<DeployedTeam> team = runningTeam();
    if (!team)
        return cast;
    const PersonaReading &store = m_services.store;
    const QList<DiscussionAgent> &agents = m_services.roster.agents();
    const QDateTime now = m_services.clock.now();
    // Seats that share a persona become one group, so a cast member can stand for several agents.
    const QList<TeamsHome::PersonaGroup> groups
        = TeamsHome::personaGroups(TeamsHome::agentIds(*team), store.personaIdByAgent());
    for (const TeamsHome::PersonaGroup &group : groups) {
        // The first seat supplies the group's name, persona and avatar; this relies on a group
        // having at least one seat.
        const QString &seat = group.seats.first();
        const std::optional<AgentRecipe> persona = store.recipe(seat);
        const std::optional<QString> rosterName = WorkspaceRosterStore::displayName(seat, agents);
        // A group that neither the store nor the roster knows is dropped. The cast, and with it
        // the total in onlineSummary(), can thus be smaller than the number of groups.
        if (!persona && !rosterName)
            continue;
        CastMember member;
        member.id = group.key;
        if (persona) {
            // The roster's name comes before the persona's own, which serves only when the roster
            // has none.
            member.name = rosterName.value_or(persona->name);
            member.role = persona->role;
            member.avatar = persona->avatar;
            member.colorHex = persona->colorHex;
        } else {
            // The check above guarantees a roster name here. The role stays unset, as there is no
            // persona to take it from.
            member.name = *rosterName;
            member.avatar = store.avatarIndex(seat).value_or(1);
            member.colorHex = unboundColor;
        }
        // Looks at all the group's seats, not just the first, so one online agent is enough to
        // show the member online.
        member.presence = presence(group.seats, agents, m_services.working, now);
        cast.append(member);
    }
    return cast;
}

QList<SavedTeam> TeamsHomeController::savedTeams() const
{
    return m_services.store.savedTeams();
}

// Lists the lead first, then the members in their stored order. An id found neither in the
// snapshots nor in the library is left out, so the result can be shorter than the team.
QList<AgentRecipe> TeamsHomeController::teamPersonas(const SavedTeam &team) const
{
    QList<AgentRecipe> personas;
    const QList<AgentRecipe> library = m_services.store.allRecipes();
    for (const QString &id : QStringList {team.leadRecipeId} + team.memberRecipeIds) {
        // The team's own copy wins over the library's persona of the same id.
        if (team.personaSnapshots && team.personaSnapshots->contains(id))
            personas.append(team.personaSnapshots->value(id));
        else if (std::optional<AgentRecipe> found
                 = findRecipe(id, library, &m_services.managedName))
            personas.append(*found);
    }
    return personas;
}

bool TeamsHomeController::isLive(const SavedTeam &team) const
{
    // Going through runningTeam() means a team that is deployed on record but no longer held by
    // the workspace is not live.
    const std::optional<DeployedTeam> running = runningTeam();
    return running && TeamsHome::isLive(team.id, running->id, m_services.store.deployedTeams());
}

std::optional<QString> TeamsHomeController::roomTitle(const std::optional<QString> &roomId) const
{
    if (!roomId)
        return std::nullopt;
    for (const WorkPackageSummaryDTO &room : m_services.roomsNav.rooms()) {
        if (room.id == *roomId)
            return room.displayTitle();
    }
    return std::nullopt;
}

std::optional<QString> TeamsHomeController::deployedRoomTitle(const SavedTeam &team) const
{
    if (!isLive(team))
        return std::nullopt;
    const QStringList rooms = boundRooms(team.id);
    // Only the first room by id is tried. With rooms a and b, and b opened last, this names a
    // while roomChipText() names b.
    return rooms.isEmpty() ? std::nullopt : roomTitle(rooms.first());
}

// Crews have no snapshots, so only the library is searched; ids it lacks are skipped and the
// crew's order is kept.
QList<AgentRecipe> TeamsHomeController::crewMembers(const CrewPreset &crew) const
{
    QList<AgentRecipe> members;
    const QList<AgentRecipe> library = m_services.store.allRecipes();
    for (const QString &id : crew.memberRecipeIds) {
        const auto found = std::find_if(library.cbegin(), library.cend(),
                                        [&](const AgentRecipe &r) { return r.id == id; });
        if (found != library.cend())
            members.append(*found);
    }
    return members;
}

std::optional<QString> TeamsHomeController::crewNeeds(const CrewPreset &crew) const
{
    // Both maps are read once, so the personas are adapted and then checked for blockers against
    // the same state.
    const CLIReadinessMap readiness = m_services.cliReadiness.readiness();
    const CLIModelMap models = m_services.cliReadiness.models();
    const QList<AgentRecipe> made
        = PersonaReadiness::asTheyRunHere(crewMembers(crew), readiness, models);
    return PersonaReadiness::recruitNotice(PersonaReadiness::blockers(made, readiness, models));
}

QString TeamsHomeController::title() const
{
    return isEmpty() ? QStringLiteral("Assemble your first team") : QStringLiteral("Your teams");
}

QString TeamsHomeController::subtitle() const
{
    return isEmpty() ? QStringLiteral("A team is a cast you keep and deploy into rooms. Start from "
                                      "a ready-made crew, or build your own from the bench.")
                     : QStringLiteral("Your cast, grouped into teams you deploy into rooms.");
}

QString TeamsHomeController::savedSectionTitle() const
{
    return savedTeams().isEmpty() ? QStringLiteral("Start a team") : QStringLiteral("Your teams");
}

std::optional<QString> TeamsHomeController::savedSectionTrailing() const
{
    const qsizetype count = savedTeams().size();
    if (count == 0)
        return std::nullopt;
    return QString::number(count) + QStringLiteral(" saved");
}

std::optional<QString> TeamsHomeController::roomChipText() const
{
    const QStringList rooms = runningRooms();
    const std::optional<QString> first
        = roomTitle(rooms.isEmpty() ? std::nullopt : std::optional(rooms.first()));
    if (!first)
        return std::nullopt;
    QString text = QStringLiteral("# ") + *first;
    // Counts the rooms after the first, whether or not their titles are known: three rooms led by
    // "Planning" give "# Planning +2".
    if (rooms.size() > 1)
        text += QStringLiteral(" +") + QString::number(rooms.size() - 1);
    return text;
}

bool TeamsHomeController::runningOnline() const
{
    const QList<CastMember> cast = castMembers();
    // Working counts as online as well. With no running team the cast is empty and the answer is
    // false.
    return std::any_of(cast.cbegin(), cast.cend(),
                       [](const CastMember &m) { return m.presence != Presence::Offline; });
}

QString TeamsHomeController::runningTitle() const
{
    return runningOnline() ? QStringLiteral("Working now") : QStringLiteral("Deployed");
}

QString TeamsHomeController::runningBadge() const
{
    return runningOnline() ? QStringLiteral("DEPLOYED & RUNNING")
                           : QStringLiteral("DEPLOYED \u00B7 OFFLINE");
}

// Counts cast members, not agents: one working, one online and one offline member give "2 of 3
// online", however many seats each has.
QString TeamsHomeController::onlineSummary() const
{
    const QList<CastMember> cast = castMembers();
    const auto online = std::count_if(cast.cbegin(), cast.cend(), [](const CastMember &m) {
        return m.presence != Presence::Offline;
    });
    return QString::number(online) + QStringLiteral(" of ") + QString::number(cast.size())
        + QStringLiteral(" online");
}

QString TeamsHomeController::openTitle() const
{
    const QStringList rooms = runningRooms();
    const std::optional<QString> first
        = roomTitle(rooms.isEmpty() ? std::nullopt : std::optional(rooms.first()));
    return first ? QStringLiteral("Open ") + *first : QStringLiteral("Open Rooms");
}

QList<QPair<QString, QString>> TeamsHomeController::openMenuEntries() const
{
    QList<QPair<QString, QString>> entries;
    const QStringList rooms = runningRooms();
    if (rooms.size() < 2)
        return entries;
    // A room missing from the room list still gets an entry, titled "Room", because its id is
    // enough to open it.
    for (const QString &room : rooms)
        entries.append({room, roomTitle(room).value_or(QStringLiteral("Room"))});
    return entries;
}

// Matches by id, so a deployed team whose saved copy is gone yields nothing to manage.
std::optional<QString> TeamsHomeController::manageCastTeamId() const
{
    const std::optional<DeployedTeam> team = runningTeam();
    if (!team)
        return std::nullopt;
    for (const SavedTeam &saved : savedTeams()) {
        if (saved.id == team->id)
            return saved.id;
    }
    return std::nullopt;
}

bool TeamsHomeController::wantsNewTeamCue() const
{
    return savedTeams().isEmpty() && !m_services.overlays.firstDeployVisible();
}

void TeamsHomeController::compose()
{
    m_handlers.onCompose();
}

void TeamsHomeController::composeFromCrew(const QString &crewId)
{
    m_handlers.onComposeFromCrew(crewId);
}

void TeamsHomeController::manageTeam(const QString &teamId)
{
    m_handlers.onManageTeam(teamId);
}

void TeamsHomeController::openRoom(const QString &roomId)
{
    m_handlers.onOpenRoom(roomId);
}

// Works out the rooms again at the click, so it acts on the current order and not on the one last
// drawn.
void TeamsHomeController::openFirstRoom()
{
    const QStringList rooms = runningRooms();
    if (rooms.isEmpty())
        m_handlers.onOpenRooms();
    else
        m_handlers.onOpenRoom(rooms.first());
}

void TeamsHomeController::openRooms()
{
    m_handlers.onOpenRooms();
}

void TeamsHomeController::appeared()
{
    // The callback is empty because the probe's findings arrive through the readiness store's
    // signals, which the constructor connected. The library refresh below does not wait for the
    // probe.
    if (!m_services.cliReadiness.hasProbed())
        QCoro::connect(m_services.cliReadiness.refresh(), this, [] {});
    m_services.refreshPersonaLibrary();
}

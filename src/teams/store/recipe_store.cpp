/*
 * Holds personas, teams, seats, room bindings and retired agents in memory, and keeps files,
 * signals and room coordinators in step with them. Loading reads the files in an order where later
 * lists are checked against earlier ones, then reconciles the result. A change usually updates the
 * member, emits its signal and writes its file. Lookups lead from room to deployed team to seat to
 * agent, mostly through RecipeLookups, and several let the current team take precedence except in
 * a room with a team of its own. Coordinators live in the override registry and are moved to
 * follow the seated lead.
 */
#include "teams/recipe_store.h"

#include "agents/ports/cli_catalog_source.h"
#include "coordination/ports/room_board_index.h"
#include "foundation/agent_id.h"
#include "rooms/room_coordinator_override_registry.h"
#include "rooms/supervision/room_coordinator_choice.h"
#include "teams/personas/builtin_personas.h"
#include "teams/store/team_reconcile.h"

#include <algorithm>

using RecipeLookups::seatKey;
using RecipeLookups::seatSeparator;

namespace {

QString trimmed(const QString &text)
{
    return text.trimmed();
}

// The persona id of a seat key: its first non-empty piece.
std::optional<QString> seatPersonaId(const QString &key)
{
    for (const QString &piece : key.split(seatSeparator, Qt::SkipEmptyParts))
        return piece;
    return std::nullopt;
}

} // namespace

RecipeStore::RecipeStore(Around around)
    : m_files(std::move(around.folder), around.clock)
    , m_catalog(around.catalog)
    , m_boardIndex(around.boardIndex)
    , m_managedName(around.managedName)
    , m_overrides(around.coordinatorOverrides)
{
    // What load needs is stored by now: it reads through m_files, and allRecipes asks m_catalog.
    load();
}

RecipeStore::~RecipeStore() = default;

// Loading and files ---------------------------------------------------------------------------

void RecipeStore::load()
{
    // The bundled personas must be there first, because reconciling and the merged persona list
    // both draw on them.
    m_bundled = bundledPersonas();
    readFiles(true);
    reconcileTeams();
    backfillAvatarBindings();
    refreshRetiredNames();
}

// Unlike load, this leaves m_bundled as it is, writes back no pruned teams or room bindings, and
// does not fill in missing avatars.
void RecipeStore::reload()
{
    readFiles(false);
    reconcileTeams();
    refreshRetiredNames();
}

// Reads the files and replaces the state in memory. Saved teams must precede deployed teams, which
// are pruned against them, and deployed teams must precede the current id and the room bindings,
// which depend on them. atStartUp also allows the pruned teams and bindings to be written back.
void RecipeStore::readFiles(bool atStartUp)
{
    bool changed = false;
    QList<AgentRecipe> custom
        = refreshLeadDefaults(m_files.readRecipes(RecipeFiles::customFile), &changed);
    if (changed)
        m_files.writeRecipes(RecipeFiles::customFile, custom);
    assignCustom(std::move(custom));

    m_personaText = m_files.readBindings(RecipeFiles::personaBindingsFile);
    Q_EMIT personaTextsChanged();
    m_avatars = m_files.readAvatars(RecipeFiles::avatarBindingsFile);
    Q_EMIT avatarBindingsChanged();

    QList<SavedTeam> saved
        = refreshLeadDefaults(m_files.readSavedTeams(RecipeFiles::teamsFile), &changed);
    if (changed)
        m_files.writeSavedTeams(RecipeFiles::teamsFile, saved);
    m_savedTeams = std::move(saved);
    Q_EMIT savedTeamsChanged();

    m_seats = m_files.readBindings(RecipeFiles::seatsFile);
    Q_EMIT seatsChanged();
    assignRetiredAgents(m_files.readBindings(RecipeFiles::retiredAgentsFile));

    RecipeFiles::Deployments deployments = m_files.readDeployments(RecipeFiles::deploymentsFile);
    std::optional<QString> current = deployments.current;
    // A current id that names no deployed team is dropped. The check has to run before the list is
    // moved out below.
    if (current
        && std::none_of(deployments.teams.cbegin(), deployments.teams.cend(),
                        [&](const DeployedTeam &team) { return team.id == *current; }))
        current.reset();
    if (atStartUp) {
        QList<DeployedTeam> pruned
            = RecipeLookups::pruneManagedSeats(deployments.teams, m_savedTeams);
        if (pruned != deployments.teams)
            m_files.writeDeployments(RecipeFiles::deploymentsFile, pruned, current);
        m_deployedTeams = std::move(pruned);
    } else {
        m_deployedTeams = std::move(deployments.teams);
    }
    Q_EMIT deployedTeamsChanged();
    // m_deployedTeams must be set by now: when the id differs from the one in memory,
    // assignCurrentTeamId writes the deployments file from that member, and an older list would
    // replace what was just read.
    assignCurrentTeamId(current);

    const RoomTeams rooms = m_files.readBindings(RecipeFiles::roomTeamsFile);
    m_teamByRoom = RecipeLookups::prunedRoomBindings(rooms, m_deployedTeams);
    // On a reload the dropped bindings vanish from memory only; the file keeps them until room
    // bindings are next written.
    if (atStartUp && m_teamByRoom != rooms)
        m_files.writeBindings(RecipeFiles::roomTeamsFile, m_teamByRoom);
    Q_EMIT teamByRoomChanged();
}

// Runs copies of the four lists through adoptDeployedTeamIds and splitSharedPersonas, then stores,
// announces and writes only the lists that came out different, so a settled state causes no file
// writes.
void RecipeStore::reconcileTeams()
{
    TeamLists before {m_custom, m_savedTeams, m_deployedTeams, m_seats};
    const TeamLists after = splitSharedPersonas(adoptDeployedTeamIds(before), m_bundled,
                                                m_teamByRoom, m_currentTeamId);
    if (after.custom != m_custom) {
        assignCustom(after.custom);
        m_files.writeRecipes(RecipeFiles::customFile, m_custom);
    }
    if (after.seats != m_seats) {
        m_seats = after.seats;
        Q_EMIT seatsChanged();
        m_files.writeBindings(RecipeFiles::seatsFile, m_seats);
    }
    if (after.deployed != m_deployedTeams) {
        m_deployedTeams = after.deployed;
        Q_EMIT deployedTeamsChanged();
        writeDeployments();
    }
    if (after.saved != m_savedTeams) {
        m_savedTeams = after.saved;
        Q_EMIT savedTeamsChanged();
        m_files.writeSavedTeams(RecipeFiles::teamsFile, m_savedTeams);
    }
}

// Gives an avatar to agents that have a bound persona text but no bound avatar, by finding a
// persona with the same trimmed text. An avatar already bound is never replaced.
void RecipeStore::backfillAvatarBindings()
{
    if (m_personaText.isEmpty())
        return;
    QHash<QString, int> avatarByText;
    for (const AgentRecipe &persona : allRecipes()) {
        const QString text = persona.persona.trimmed();
        // When several personas share a text, the first in merged order supplies the avatar.
        if (!avatarByText.contains(text))
            avatarByText.insert(text, persona.avatar);
    }
    bool added = false;
    for (auto it = m_personaText.cbegin(); it != m_personaText.cend(); ++it) {
        if (m_avatars.contains(it.key()))
            continue;
        const auto avatar = avatarByText.constFind(it.value().trimmed());
        if (avatar == avatarByText.cend())
            continue;
        m_avatars.insert(it.key(), *avatar);
        added = true;
    }
    if (added) {
        Q_EMIT avatarBindingsChanged();
        m_files.writeAvatars(RecipeFiles::avatarBindingsFile, m_avatars);
    }
}

// Builds the names of retired agents, keyed by canonical agent id, from the persona each is bound
// to. An agent whose persona is not in the merged list gets no name. The helpers that assign the
// bundled, custom and retired lists call this, so the names follow a change to any of the three.
void RecipeStore::refreshRetiredNames()
{
    QHash<QString, QString> nameById;
    for (const AgentRecipe &persona : allRecipes()) {
        if (!nameById.contains(persona.id))
            nameById.insert(persona.id, persona.name);
    }
    QHash<QString, QString> names;
    for (auto it = m_retiredAgents.cbegin(); it != m_retiredAgents.cend(); ++it) {
        const auto name = nameById.constFind(it.value());
        if (name != nameById.cend())
            names.insert(canonicalAgentID(it.key()), *name);
    }
    // An unchanged result leaves the version alone, so the version and the signal mark real
    // changes only.
    if (names == m_retiredNames)
        return;
    m_retiredNames = names;
    ++m_retiredNamesVersion;
    Q_EMIT retiredNamesChanged();
}

void RecipeStore::assignBundled(QList<AgentRecipe> personas)
{
    m_bundled = std::move(personas);
    Q_EMIT bundledChanged();
    refreshRetiredNames();
}

void RecipeStore::assignCustom(QList<AgentRecipe> personas)
{
    m_custom = std::move(personas);
    Q_EMIT customChanged();
    refreshRetiredNames();
}

void RecipeStore::assignRetiredAgents(QMap<QString, QString> bindings)
{
    m_retiredAgents = std::move(bindings);
    Q_EMIT retiredAgentsChanged();
    refreshRetiredNames();
}

// The signal goes out on each call, but the file is written only when the id differs.
void RecipeStore::assignCurrentTeamId(std::optional<QString> teamId)
{
    const std::optional<QString> before = m_currentTeamId;
    m_currentTeamId = std::move(teamId);
    Q_EMIT currentTeamIdChanged();
    if (before != m_currentTeamId)
        writeDeployments();
}

// Teams and the current id share one file, so a change to either rewrites both.
void RecipeStore::writeDeployments()
{
    m_files.writeDeployments(RecipeFiles::deploymentsFile, m_deployedTeams, m_currentTeamId);
}

void RecipeStore::assignSavedTeams(QList<SavedTeam> teams)
{
    m_savedTeams = std::move(teams);
    Q_EMIT savedTeamsChanged();
    m_files.writeSavedTeams(RecipeFiles::teamsFile, m_savedTeams);
}

void RecipeStore::assignDeployedTeams(QList<DeployedTeam> teams)
{
    m_deployedTeams = std::move(teams);
    Q_EMIT deployedTeamsChanged();
    writeDeployments();
}

// Personas ------------------------------------------------------------------------------------

void RecipeStore::saveCustom(const AgentRecipe &recipe)
{
    // Origin is forced to User, so an edited built-in is stored as the user's own record.
    AgentRecipe copy = recipe;
    copy.origin = AgentRecipe::Origin::User;
    QList<AgentRecipe> custom = m_custom;
    upsertRecipe(copy, custom);
    assignCustom(std::move(custom));
    m_files.writeRecipes(RecipeFiles::customFile, m_custom);
    // Saved teams carry snapshots of personas, so those of this one are brought up to date, and
    // the teams file is written only if a team changed.
    const QList<SavedTeam> teams = replacingSnapshots(m_savedTeams, copy);
    if (teams != m_savedTeams) {
        m_savedTeams = teams;
        Q_EMIT savedTeamsChanged();
        m_files.writeSavedTeams(RecipeFiles::teamsFile, m_savedTeams);
    }
    // Agents already seated for the persona get the new text as well; onPersonaSaved comes last,
    // when lists and files hold the change.
    propagatePersonaText(copy.id, copy.persona);
    onPersonaSaved(copy);
}

void RecipeStore::replaceBundled(const QList<AgentRecipe> &personas)
{
    // An empty list is ignored, so the built-in personas cannot be wiped through this call.
    if (personas.isEmpty() || personas == m_bundled)
        return;
    assignBundled(personas);
    reconcileTeams();
}

void RecipeStore::setSeat(const QString &recipeId, const QString &scopeId, const QString &agentId)
{
    const QString key = seatKey(recipeId, scopeId);
    const auto found = m_seats.constFind(key);
    // Setting the same agent again neither signals nor writes. A blank agentId is stored like any
    // other value, though RecipeLookups treats it as no seat.
    if (found != m_seats.cend() && *found == agentId)
        return;
    m_seats.insert(key, agentId);
    Q_EMIT seatsChanged();
    m_files.writeBindings(RecipeFiles::seatsFile, m_seats);
}

void RecipeStore::bindRetiredAgent(const QString &agentId, const QString &recipeId)
{
    const auto found = m_retiredAgents.constFind(agentId);
    if (found != m_retiredAgents.cend() && *found == recipeId)
        return;
    QMap<QString, QString> bindings = m_retiredAgents;
    bindings.insert(agentId, recipeId);
    assignRetiredAgents(std::move(bindings));
    m_files.writeBindings(RecipeFiles::retiredAgentsFile, m_retiredAgents);
}

void RecipeStore::setCurrentTeamId(const std::optional<QString> &teamId)
{
    assignCurrentTeamId(teamId);
}

// Lookups -------------------------------------------------------------------------------------

QList<AgentRecipe> RecipeStore::allRecipes() const
{
    // Merges built-in and custom personas and, for one that prefers a model but names no family,
    // looks the family up in the catalog. The result is a copy: m_bundled and m_custom keep what
    // was stored.
    QList<AgentRecipe> personas = mergedPersonas(m_bundled, m_custom);
    if (personas.isEmpty())
        return personas;
    const QHash<QString, CLICatalogKind> kinds = m_catalog.kinds();
    for (AgentRecipe &persona : personas) {
        const QString preferred = persona.model.prefers.trimmed();
        if (persona.model.family || preferred.isEmpty())
            continue;
        // The persona's own kind decides which catalog entry to search; without one it is derived
        // from the preferred model.
        const QString kind = persona.kind ? *persona.kind : cliKindForModel(persona.model.prefers);
        const auto entry = kinds.constFind(kind);
        if (entry == kinds.cend())
            continue;
        for (const CLICatalogOption &model : entry->models) {
            const QList<CLICatalogOption> versions
                = model.versions.value_or(QList<CLICatalogOption>());
            const bool listed = std::any_of(versions.cbegin(), versions.cend(),
                                            [&](const auto &v) { return v.id == preferred; });
            if (listed) {
                // If option m lists versions m-1 and m-2 and the persona prefers m-1, it gets
                // family m and version latest; prefers itself is untouched.
                persona.model.family = model.id;
                persona.model.version = QStringLiteral("latest");
                break;
            }
        }
    }
    return personas;
}

// Seats are tried before retired bindings, so an agent that sits somewhere now resolves to its
// present persona. Ids are compared in lower case here, and among several seats the first in key
// order wins.
std::optional<AgentRecipe> RecipeStore::recipe(const QString &agentId) const
{
    const QString lower = agentId.toLower();
    std::optional<QString> personaId;
    for (auto it = m_seats.cbegin(); it != m_seats.cend(); ++it) {
        if (it.value().toLower() == lower) {
            personaId = seatPersonaId(it.key());
            break;
        }
    }
    if (!personaId) {
        for (auto it = m_retiredAgents.cbegin(); it != m_retiredAgents.cend(); ++it) {
            if (it.key().toLower() == lower) {
                personaId = it.value();
                break;
            }
        }
    }
    if (!personaId)
        return std::nullopt;
    for (const AgentRecipe &persona : allRecipes()) {
        if (persona.id == *personaId)
            return persona;
    }
    return std::nullopt;
}

// Maps canonical agent ids to persona ids. insert overwrites, so an agent in several seats gets
// the persona of the last key; retired bindings only fill gaps, which keeps a present seat ahead
// of a past one.
QHash<QString, QString> RecipeStore::personaIdByAgent() const
{
    QHash<QString, QString> byAgent;
    for (auto it = m_seats.cbegin(); it != m_seats.cend(); ++it) {
        const QString personaId = it.key().section(seatSeparator, 0, 0);
        if (!personaId.isEmpty())
            byAgent.insert(canonicalAgentID(it.value()), personaId);
    }
    for (auto it = m_retiredAgents.cbegin(); it != m_retiredAgents.cend(); ++it) {
        const QString agent = canonicalAgentID(it.key());
        if (!byAgent.contains(agent))
            byAgent.insert(agent, it.value());
    }
    return byAgent;
}

QHash<QString, QString> RecipeStore::personaByAgent() const
{
    // Persona ids by agent as stored, by the same rule: a seat wins over a retired binding.
    QHash<QString, QString> byAgent;
    for (auto it = m_seats.cbegin(); it != m_seats.cend(); ++it) {
        const QString personaId = it.key().section(seatSeparator, 0, 0);
        if (!personaId.isEmpty())
            byAgent.insert(it.value(), personaId);
    }
    for (auto it = m_retiredAgents.cbegin(); it != m_retiredAgents.cend(); ++it) {
        if (!byAgent.contains(it.key()))
            byAgent.insert(it.key(), it.value());
    }
    return byAgent;
}

QSet<QString> RecipeStore::personaIds(const QString &roomId) const
{
    if (roomId.isEmpty())
        return {};
    // The separator is part of the suffix: with it, room b does not match a key that ends in ab.
    const QString suffix = seatSeparator + roomId;
    QSet<QString> ids;
    for (auto it = m_seats.cbegin(); it != m_seats.cend(); ++it) {
        if (it.key().endsWith(suffix))
            ids.insert(it.key().chopped(suffix.size()));
    }
    return ids;
}

std::optional<QString> RecipeStore::personaText(const QString &agentId) const
{
    // The exact id is tried first as a direct lookup; only a miss walks the map for an id that
    // differs in case.
    auto bound = m_personaText.constFind(agentId);
    if (bound == m_personaText.cend()) {
        const QString lower = agentId.toLower();
        for (bound = m_personaText.cbegin(); bound != m_personaText.cend(); ++bound) {
            if (bound.key().toLower() == lower)
                break;
        }
    }
    const QString text = bound == m_personaText.cend() ? QString() : bound.value().trimmed();
    return text.isEmpty() ? std::nullopt : std::optional(text);
}

std::optional<int> RecipeStore::avatarIndex(const QString &agentId) const
{
    // Without a stored binding the answer comes from PersonaReading's own rule for the id.
    const auto bound = m_avatars.constFind(agentId);
    if (bound != m_avatars.cend())
        return *bound;
    return PersonaReading::avatarIndex(agentId);
}

QHash<QString, int> RecipeStore::avatarByAgent() const
{
    QHash<QString, int> avatars;
    for (auto it = m_avatars.cbegin(); it != m_avatars.cend(); ++it)
        avatars.insert(it.key(), it.value());
    return avatars;
}

QList<QPair<QString, QString>> RecipeStore::seatByPersonaRoom() const
{
    QList<QPair<QString, QString>> seats;
    for (auto it = m_seats.cbegin(); it != m_seats.cend(); ++it)
        seats.append({it.key(), it.value()});
    return seats;
}

QList<AgentRecipe> RecipeStore::seatedPersonas() const
{
    QSet<QString> seated;
    // Blank seat values are passed over, so a persona counts as seated only when an agent id
    // stands in one of its seats, whether for a room or a team.
    for (auto it = m_seats.cbegin(); it != m_seats.cend(); ++it) {
        if (!it.value().trimmed().isEmpty())
            if (const std::optional<QString> id = seatPersonaId(it.key()))
                seated.insert(*id);
    }
    QList<AgentRecipe> personas;
    for (const AgentRecipe &persona : allRecipes()) {
        if (seated.contains(persona.id))
            personas.append(persona);
    }
    return personas;
}

QHash<QString, QString> RecipeStore::teamByRoom() const
{
    QHash<QString, QString> rooms;
    for (auto it = m_teamByRoom.cbegin(); it != m_teamByRoom.cend(); ++it)
        rooms.insert(it.key(), it.value());
    return rooms;
}

std::optional<DeployedTeam> RecipeStore::deployedTeam(const QString &roomId) const
{
    return RecipeLookups::deployedTeam(roomId, m_teamByRoom, m_deployedTeams);
}

std::optional<QString> RecipeStore::seat(const QString &recipeId, const QString &scope) const
{
    const auto found = m_seats.constFind(seatKey(recipeId, scope));
    return found == m_seats.cend() ? std::nullopt : std::optional(*found);
}

QMap<QString, QString> RecipeStore::seats(const QString &roomId) const
{
    if (roomId.isEmpty())
        return {};
    // Only keys ending in this id are taken: team-scope seats are not added as a fallback, and
    // blank values come back as stored.
    const QString suffix = seatSeparator + roomId;
    QMap<QString, QString> byPersona;
    for (auto it = m_seats.cbegin(); it != m_seats.cend(); ++it) {
        if (!it.key().endsWith(suffix))
            continue;
        const QString personaId = it.key().chopped(suffix.size());
        if (!personaId.isEmpty())
            byPersona.insert(personaId, it.value());
    }
    return byPersona;
}

std::optional<QString> RecipeStore::roomId(const QString &agentId) const
{
    return RecipeLookups::roomId(agentId, m_teamByRoom, m_deployedTeams, m_seats);
}

QSet<QString> RecipeStore::castAgentIds(const QString &roomId) const
{
    return RecipeLookups::roomTeamAgentIdSet(roomId, m_teamByRoom, m_deployedTeams, m_seats);
}

QSet<QString> RecipeStore::roomTeamAgentIds(const std::optional<QString> &roomOrAlias) const
{
    if (!roomOrAlias || roomOrAlias->trimmed().isEmpty())
        return {};
    // The room's own team comes first; its parent board is asked only when that gives nobody.
    const QString room = roomOrAlias->trimmed();
    QSet<QString> own = castAgentIds(room);
    if (!own.isEmpty())
        return own;
    const std::optional<QString> parent = m_boardIndex.parentBoard(room);
    return parent ? castAgentIds(*parent) : QSet<QString>();
}

std::optional<DeployedTeam> RecipeStore::currentDeployedTeam() const
{
    if (!m_currentTeamId)
        return std::nullopt;
    for (const DeployedTeam &team : m_deployedTeams) {
        if (team.id == *m_currentTeamId)
            return team;
    }
    return std::nullopt;
}

// Gives the room, or its parent board, when the current team does not apply there: the room is
// bound to another deployed team, or is a known room with no binding, and no member of the current
// team has a seat key in it. None in the other cases, or with no current team, lets callers carry
// on with the current team if there is one.
std::optional<QString> RecipeStore::roomOfItsOwnTeam(const std::optional<QString> &roomId) const
{
    const std::optional<DeployedTeam> current = currentDeployedTeam();
    if (!current || !roomId || roomId->trimmed().isEmpty())
        return std::nullopt;
    const QString id = roomId->trimmed();
    // A binding of the id itself wins; only an unbound id is replaced by its parent board, if it
    // has one.
    const QString room = m_teamByRoom.contains(id) ? id : m_boardIndex.parentBoard(id).value_or(id);
    const auto bound = m_teamByRoom.constFind(room);
    if (bound == m_teamByRoom.cend()) {
        // A room of the workspace bound to no team has none: another room's current team is
        // not in it.
        if (!m_boardIndex.titleById(room))
            return std::nullopt;
    } else if (*bound == current->id || !deployedTeam(room)) {
        return std::nullopt;
    }
    const QStringList members = current->memberRecipeIds.value_or(QStringList());
    // Looks for room-scope keys only; a team-scope seat does not place a member in this room.
    const bool sitsHere = std::any_of(members.cbegin(), members.cend(), [&](const QString &member) {
        return m_seats.contains(RecipeLookups::seatKey(member, room));
    });
    return sitsHere ? std::nullopt : std::optional(room);
}

std::optional<QSet<QString>>
RecipeStore::currentTeamAgentIds(const std::optional<QString> &roomId) const
{
    // None means there is no current team; an empty set means there is one but nobody counts for
    // this room.
    const std::optional<DeployedTeam> current = currentDeployedTeam();
    if (!current)
        return std::nullopt;
    // For a known room without a team this yields an empty set, since castAgentIds finds no
    // binding.
    if (const std::optional<QString> room = roomOfItsOwnTeam(roomId))
        return castAgentIds(*room);
    QSet<QString> ids;
    for (const QString &agent : RecipeLookups::seatedAgentIds(*current, roomId, m_seats))
        ids.insert(canonicalAgentID(agent));
    return ids;
}

QSet<QString> RecipeStore::activeTeamAgentIds(const std::optional<QString> &roomId) const
{
    // The fallback is used only when no team is current; an empty set from currentTeamAgentIds is
    // returned as it is.
    const QSet<QString> fallback = roomTeamAgentIds(roomId);
    std::optional<QString> room;
    if (roomId && !roomId->trimmed().isEmpty()) {
        const QString id = roomId->trimmed();
        room = m_boardIndex.parentBoard(id).value_or(id);
    }
    if (std::optional<QSet<QString>> current = currentTeamAgentIds(room))
        return *current;
    return fallback;
}

QStringList RecipeStore::orderedActiveAgentIds(const std::optional<QString> &roomId) const
{
    if (const std::optional<QString> room = roomOfItsOwnTeam(roomId))
        return seatedAgentIds(*room);
    if (const std::optional<DeployedTeam> current = currentDeployedTeam()) {
        const QStringList seated = RecipeLookups::seatedAgentIds(*current, roomId, m_seats);
        // Unlike in activeTeamAgentIds, an empty list from the current team goes on to the room's
        // own team.
        if (!seated.isEmpty())
            return seated;
    }
    return roomId ? seatedAgentIds(*roomId) : QStringList();
}

QStringList RecipeStore::seatedAgentIds(const QString &roomId) const
{
    return RecipeLookups::seatedRoomAgentIds(roomId, m_teamByRoom, m_deployedTeams, m_seats);
}

std::optional<QString> RecipeStore::leadAgentId(const QString &roomId) const
{
    const std::optional<DeployedTeam> team = deployedTeam(roomId);
    return team ? RecipeLookups::seatedLeadAgentId(*team, roomId, m_seats) : std::nullopt;
}

std::optional<QString> RecipeStore::teamName(const std::optional<QString> &roomId) const
{
    const auto nameOf = [&](const QString &teamId) -> QString {
        for (const DeployedTeam &team : m_deployedTeams) {
            if (team.id == teamId)
                return team.name.trimmed();
        }
        return {};
    };
    // The current team supplies the name unless roomOfItsOwnTeam returns a room; a blank name also
    // moves on to the team bound to the room or its parent board.
    if (m_currentTeamId && !roomOfItsOwnTeam(roomId)) {
        const QString current = nameOf(*m_currentTeamId);
        if (!current.isEmpty())
            return current;
    }
    if (roomId && !roomId->trimmed().isEmpty()) {
        const QString id = roomId->trimmed();
        const QString room = m_boardIndex.parentBoard(id).value_or(id);
        const auto bound = m_teamByRoom.constFind(room);
        if (bound != m_teamByRoom.cend()) {
            const QString name = nameOf(*bound);
            if (!name.isEmpty())
                return name;
        }
    }
    return std::nullopt;
}

std::optional<QString> RecipeStore::leadRecipeId(const QString &deployedTeamId) const
{
    for (const DeployedTeam &team : m_deployedTeams) {
        if (team.id == deployedTeamId)
            return team.leadRecipeId;
    }
    return std::nullopt;
}

// Rooms and seats -----------------------------------------------------------------------------

void RecipeStore::assignTeam(const QString &teamId, const QString &roomId)
{
    if (roomId.isEmpty())
        return;
    // A team must be deployed before it is bound; an unknown id changes nothing, not even the
    // coordinator.
    if (std::none_of(m_deployedTeams.cbegin(), m_deployedTeams.cend(),
                     [&](const DeployedTeam &team) { return team.id == teamId; }))
        return;
    if (m_teamByRoom.value(roomId) != teamId || !m_teamByRoom.contains(roomId)) {
        m_teamByRoom.insert(roomId, teamId);
        Q_EMIT teamByRoomChanged();
        m_files.writeBindings(RecipeFiles::roomTeamsFile, m_teamByRoom);
    }
    // Also when the binding stood: the follow-up mends an override that drifted.
    seedRoomCoordinator(roomId, true);
    // Seeding reads the binding, which is why the binding is stored first. It only fills a room
    // without a coordinator; the two calls from here on deal with one that may already exist.
    repointRoomCoordinatorToRoomLead(roomId, teamId, leadRecipeId(teamId));
    syncLeadCoordinator(roomId, teamId);
}

void RecipeStore::clearTeam(const QString &roomId)
{
    // Without a binding nothing happens, so a coordinator set by other means is left alone.
    if (!m_teamByRoom.remove(roomId))
        return;
    Q_EMIT teamByRoomChanged();
    m_files.writeBindings(RecipeFiles::roomTeamsFile, m_teamByRoom);
    m_overrides.clearCoordinator(roomId, RoomCoordinatorChangeReason::Unbind);
}

QStringList RecipeStore::adoptRoomTeams(const QHash<QString, QString> &teamByRoom)
{
    // The workspace holds the rooms' coordinators already: only the binding comes back.
    QStringList adopted;
    // A room that has a binding keeps it, and a team that is not deployed is skipped. The returned
    // rooms follow hash order, which is not fixed.
    for (auto it = teamByRoom.cbegin(); it != teamByRoom.cend(); ++it) {
        if (it.key().isEmpty() || m_teamByRoom.contains(it.key())
            || std::none_of(m_deployedTeams.cbegin(), m_deployedTeams.cend(),
                            [&](const DeployedTeam &team) { return team.id == it.value(); }))
            continue;
        m_teamByRoom.insert(it.key(), it.value());
        adopted.append(it.key());
    }
    if (adopted.isEmpty())
        return adopted;
    Q_EMIT teamByRoomChanged();
    m_files.writeBindings(RecipeFiles::roomTeamsFile, m_teamByRoom);
    return adopted;
}

void RecipeStore::clearAllRoomTeams()
{
    if (m_teamByRoom.isEmpty())
        return;
    // Coordinators are not touched here, unlike in clearTeam. Writing the empty map deletes the
    // file.
    m_teamByRoom.clear();
    Q_EMIT teamByRoomChanged();
    m_files.writeBindings(RecipeFiles::roomTeamsFile, m_teamByRoom);
}

void RecipeStore::pruneRoomBindings()
{
    // The bindings are checked against m_deployedTeams as it stands, so this has an effect only
    // after that list has lost a team.
    const RoomTeams pruned = RecipeLookups::prunedRoomBindings(m_teamByRoom, m_deployedTeams);
    if (pruned == m_teamByRoom)
        return;
    m_teamByRoom = pruned;
    Q_EMIT teamByRoomChanged();
    m_files.writeBindings(RecipeFiles::roomTeamsFile, m_teamByRoom);
}

void RecipeStore::removeSeats(const QStringList &keys)
{
    bool removed = false;
    // remove has to stand on the left: with removed first, the short circuit would skip every key
    // after the first hit.
    for (const QString &key : keys)
        removed = m_seats.remove(key) > 0 || removed;
    if (!removed)
        return;
    Q_EMIT seatsChanged();
    m_files.writeBindings(RecipeFiles::seatsFile, m_seats);
}

void RecipeStore::setPersonaText(const QString &text, const QString &agentId)
{
    const QString value = trimmed(text);
    // Blank text is ignored, so this cannot be used to clear a binding.
    if (value.isEmpty())
        return;
    m_personaText.insert(agentId, value);
    Q_EMIT personaTextsChanged();
    m_files.writeBindings(RecipeFiles::personaBindingsFile, m_personaText);
}

void RecipeStore::setAvatar(int avatar, const QString &agentId)
{
    m_avatars.insert(agentId, avatar);
    Q_EMIT avatarBindingsChanged();
    m_files.writeAvatars(RecipeFiles::avatarBindingsFile, m_avatars);
}

void RecipeStore::propagatePersonaText(const QString &recipeId, const QString &text)
{
    const QString value = trimmed(text);
    if (value.isEmpty())
        return;
    // The separator keeps p1 from matching the seats of p10.
    const QString prefix = recipeId + seatSeparator;
    bool changed = false;
    // Covers the persona's seats in rooms and teams alike and sets the text of the agent in each.
    // Equal texts are skipped, so saving an unchanged persona writes nothing here.
    for (auto it = m_seats.cbegin(); it != m_seats.cend(); ++it) {
        if (!it.key().startsWith(prefix))
            continue;
        const auto bound = m_personaText.constFind(it.value());
        if (bound != m_personaText.cend() && *bound == value)
            continue;
        m_personaText.insert(it.value(), value);
        changed = true;
    }
    if (!changed)
        return;
    Q_EMIT personaTextsChanged();
    m_files.writeBindings(RecipeFiles::personaBindingsFile, m_personaText);
}

QList<SeatNameFollow::Rename>
RecipeStore::pendingSeatRenames(const QList<DiscussionAgent> &roster) const
{
    if (roster.isEmpty())
        return {};
    QHash<QString, QString> agentNames;
    for (const DiscussionAgent &agent : roster) {
        const QString id = canonicalAgentID(agent.agentId);
        // For a repeated agent the first roster entry supplies the name.
        if (!agentNames.contains(id))
            agentNames.insert(id, agent.displayName);
    }
    QHash<QString, QString> personaNames;
    for (const AgentRecipe &persona : allRecipes()) {
        if (!personaNames.contains(persona.id))
            personaNames.insert(persona.id, persona.name);
    }
    QHash<QString, QString> seats = personaIdByAgent();
    // Only agents in the roster can be renamed; personaIdByAgent also brings retired ones, which
    // stay in when the roster still lists them.
    seats.removeIf([&](const auto &entry) { return !agentNames.contains(entry.key()); });
    return SeatNameFollow::renames(seats, agentNames, personaNames);
}

QList<QPair<QString, QString>>
RecipeStore::displayNameUpdates(const QList<DiscussionAgent> &roster) const
{
    QList<QPair<QString, QString>> updates;
    for (const SeatNameFollow::Rename &rename : pendingSeatRenames(roster))
        updates.append({rename.agentId, rename.name});
    return updates;
}

// Room coordinators -------------------------------------------------------------------------

void RecipeStore::seedRoomCoordinator(const QString &roomId, bool force)
{
    RoomCoordinatorOverrideRegistry &registry = m_overrides;
    // Nothing is seeded before the registry is resolved or over an existing coordinator. An
    // explicit clear is respected too, unless force is set, as assignTeam does.
    if (roomId.isEmpty() || !registry.isResolved() || registry.coordinator(roomId))
        return;
    if (registry.isExplicitlyCleared(roomId) && !force)
        return;
    const QString lead = leadAgentId(roomId).value_or(QString()).trimmed();
    if (!lead.isEmpty())
        registry.setCoordinator(roomId, lead, RoomCoordinatorChangeReason::Seed);
}

void RecipeStore::repointRoomCoordinatorToRoomLead(const QString &roomId, const QString &teamId,
                                                   const std::optional<QString> &leadRecipeId)
{
    if (!leadRecipeId || roomId.isEmpty())
        return;
    RoomCoordinatorOverrideRegistry &registry = m_overrides;
    // followSeat decides from the present coordinator and the lead persona's two seats, team and
    // room; no answer or an empty one leaves the registry alone.
    const std::optional<QString> followed = RoomCoordinatorChoice::followSeat(
        registry.coordinator(roomId), seat(*leadRecipeId, teamId), seat(*leadRecipeId, roomId));
    if (followed && !followed->isEmpty())
        registry.setCoordinator(roomId, *followed, RoomCoordinatorChangeReason::CastFollow);
}

void RecipeStore::syncLeadCoordinator(const QString &roomId, const QString &teamId)
{
    const auto team = std::find_if(m_deployedTeams.cbegin(), m_deployedTeams.cend(),
                                   [&](const DeployedTeam &t) { return t.id == teamId; });
    if (team == m_deployedTeams.cend() || !team->leadRecipeId)
        return;
    RoomCoordinatorOverrideRegistry &registry = m_overrides;
    const std::optional<QString> current = registry.coordinator(roomId);
    // The room seat is preferred to the team seat. The registry is written only if the answer
    // differs from the present coordinator.
    const std::optional<QString> lead
        = RecipeLookups::seatAgentId(*team->leadRecipeId, roomId, teamId, m_seats);
    const std::optional<QString> followed
        = RoomCoordinatorChoice::followLead(current, lead, team->agentIds);
    if (followed && followed != current)
        registry.setCoordinator(roomId, *followed, RoomCoordinatorChangeReason::CastFollow);
}

void RecipeStore::moveLeadCoordinators(const QStringList &roomIds, const QString &teamId,
                                       const QString &leadRecipeId,
                                       const QHash<QString, std::optional<QString>> &previousLeads)
{
    RoomCoordinatorOverrideRegistry &registry = m_overrides;
    for (const QString &roomId : roomIds) {
        // m_seats must already hold the new lead's seats when this is called, while previousLeads
        // carries what the rooms had before. A room missing from previousLeads counts as having
        // had no lead.
        const std::optional<QString> newLead
            = RecipeLookups::seatAgentId(leadRecipeId, roomId, teamId, m_seats);
        const std::optional<QString> moved = RoomCoordinatorChoice::afterLeadEdit(
            registry.coordinator(roomId), previousLeads.value(roomId), newLead);
        if (moved)
            registry.setCoordinator(roomId, *moved, RoomCoordinatorChangeReason::LeadEdit);
    }
}

void RecipeStore::reseedCoordinators(const QStringList &agentIds)
{
    if (agentIds.isEmpty())
        return;
    QSet<QString> replaced;
    for (const QString &agent : agentIds)
        replaced.insert(canonicalAgentID(agent));
    RoomCoordinatorOverrideRegistry &registry = m_overrides;
    // A copy taken before the first write; walked in room order.
    const QHash<QString, QString> current = registry.overrides();
    QStringList rooms = current.keys();
    std::sort(rooms.begin(), rooms.end());
    for (const QString &room : std::as_const(rooms)) {
        if (!replaced.contains(canonicalAgentID(current.value(room))))
            continue;
        // leadAgentId reads the present seats and bindings, so seats being retired must be gone
        // before this. In a room without a deployed team it gives none, and reseedRoom clears the
        // coordinator.
        reseedRoom(room, leadAgentId(room));
    }
}

void RecipeStore::reseedRoom(const QString &roomId, const std::optional<QString> &lead)
{
    const QString trimmedLead = lead.value_or(QString()).trimmed();
    // An override is never set to a blank id here: without a usable lead it is removed instead.
    if (trimmedLead.isEmpty())
        m_overrides.clearCoordinator(roomId, RoomCoordinatorChangeReason::Reseed);
    else
        m_overrides.setCoordinator(roomId, trimmedLead, RoomCoordinatorChangeReason::Reseed);
}

void RecipeStore::reconcileRoomTeams()
{
    if (!m_overrides.isResolved())
        return;
    // Both loops walk copies, so a change to m_teamByRoom made in response to a registry update
    // cannot upset the iteration. force is false: rooms whose coordinator was cleared explicitly
    // are not seeded again.
    for (const QString &room : m_teamByRoom.keys())
        seedRoomCoordinator(room, false);
    const RoomTeams bound = m_teamByRoom;
    for (auto it = bound.cbegin(); it != bound.cend(); ++it)
        repointRoomCoordinatorToRoomLead(it.key(), it.value(), leadRecipeId(it.value()));
}

std::optional<QString> RecipeStore::roomCoordinator(const QString &roomId) const
{
    return m_overrides.coordinator(roomId);
}

void RecipeStore::standInForLead(const QString &roomId, const QString &agentId)
{
    if (roomId.isEmpty() || agentId.trimmed().isEmpty())
        return;
    m_overrides.setCoordinator(roomId, agentId.trimmed(), RoomCoordinatorChangeReason::Reseed);
}

void RecipeStore::repairStaleCoordinators(const QList<DiscussionAgent> &roster)
{
    QSet<QString> live;
    for (const DiscussionAgent &agent : roster) {
        // Only agents with a kind count as live.
        if (agent.kind)
            live.insert(canonicalAgentID(agent.agentId));
    }
    RoomCoordinatorOverrideRegistry &registry = m_overrides;
    // An empty live set ends the repair, so a roster that lists no such agent does not cost rooms
    // their coordinators.
    if (live.isEmpty() || !registry.isResolved())
        return;
    for (const QString &room : RoomCoordinatorChoice::staleRooms(registry.overrides(), live)) {
        const std::optional<DeployedTeam> team = deployedTeam(room);
        if (!team) {
            registry.clearCoordinator(room, RoomCoordinatorChangeReason::Reseed);
            continue;
        }
        std::optional<QString> lead;
        if (team->leadRecipeId)
            lead = RecipeLookups::seatAgentId(*team->leadRecipeId, room, team->id, m_seats);
        // The seated lead is preferred, then the agent recorded in the team. If that one is blank,
        // reseedRoom clears the override.
        reseedRoom(room, lead ? lead : std::optional(team->leadAgentId));
    }
}

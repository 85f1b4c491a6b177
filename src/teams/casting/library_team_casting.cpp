/*
 * Turns a crew of personas into agents on the server and keeps track of where each one sits.
 * crew() and savedCrew() rebuild a crew from a deployed team or a saved design,
 * recipesNeedingSeats() tells which of its personas a room still has to seat, mint() creates and
 * seats agents, and wakeRoomTeam() starts those that are not online. The recipe store ties these
 * together: a seat joins a persona and a scope, which is a room or a team, to an agent id. mint()
 * writes those seats, and later calls find them again.
 */
#include "library_team_casting.h"

#include "foundation/agent_id.h"
#include "realtime/managed_coordinator_name.h"
#include "tallowin_kit/coordination_contract.h"
#include "teams/casting/casting_log.h"
#include "teams/catalog/cli_catalog_store.h"
#include "teams/personas/builtin_personas.h"
#include "teams/personas/model_resolution.h"
#include "teams/personas/team_records.h"

#include <QPointer>

Q_LOGGING_CATEGORY(lcTeamCasting, "com.tallowin.team-casting")

namespace {

QString castingSeatKey(const QString &recipeId, const QString &scope)
{
    // The control character keeps the two parts apart: without it "a" with "bc" and "ab" with "c"
    // would give the same key. The form has to equal that of the keys in the store's
    // seatByPersonaRoom(), which these are looked up in.
    return recipeId + QChar(0x1F) + scope;
}

void logCastingError(const QString &line)
{
    // noquote() prints the line as it is, without quotes or escapes.
    qCCritical(lcTeamCasting).noquote() << line;
}

} // namespace

LibraryTeamCasting::LibraryTeamCasting(Around around)
    : errorLog(logCastingError)
    , m_a(around)
{ }

AgentAdminService::NewAgent LibraryTeamCasting::newAgent(const AgentRecipe &persona,
                                                         const QString &agentId) const
{
    const QString kind = persona.effectiveKind();
    // The values are matched by position, so their order must follow the fields of NewAgent. The
    // model is resolved for the kind the agent will run on.
    return {agentId,
            persona.name,
            kind,
            resolvedModel(persona.model, kind, m_a.catalog.catalog(), std::nullopt),
            persona.colorHex,
            persona.reasoningEffort};
}

// The arguments are taken by value because the coroutine goes on after the caller's own objects
// may be gone. Agents are created one after another, and a failure costs only its own persona: the
// result lists those that succeeded.
QCoro::Task<TeamMintResult> LibraryTeamCasting::mint(QList<AgentRecipe> crew, QString scope,
                                                     std::optional<QString> leadRecipeId,
                                                     AgentAdminService admin, QSet<QString> taken)
{
    TeamMintResult result;
    RecipeStore &recipes = m_a.recipes;
    for (const AgentRecipe &persona : std::as_const(crew)) {
        const bool isLead = leadRecipeId && persona.id == *leadRecipeId;
        if (TallowinKit::CoordinationContract::isServerHostedKind(persona.effectiveKind())) {
            // The workspace hosts it: seated under its fixed id, nothing to create.
            const QString id = TallowinKit::CoordinationContract::managedSeatPrefix;
            taken.insert(id);
            recipes.setSeat(persona.id, scope, id);
            // Listed among the minted ids but not among the created rows or their count, since no
            // request was made for it.
            result.mintedAgentIds << id;
            if (isLead)
                result.leadAgentId = id;
            continue;
        }
        const std::optional<QString> seated = recipes.seat(persona.id, scope);
        // A persona already seated in this scope keeps its agent id, so casting again does not
        // give it a second one. A blank seat counts as none.
        const QString id
            = seated && !seated->trimmed().isEmpty() ? *seated : agentSlug(persona.name, taken);
        // Recorded before the request, so the next slug is chosen with this id in view even if the
        // creation fails.
        taken.insert(id);
        AgentAdminService::NewAgent body = newAgent(persona, id);
        // The store may be destroyed while the request is under way. The pointer then turns null,
        // and the work ends with what was done so far instead of writing to a dead object.
        QPointer<QObject> alive = &recipes;
        const APIResult<DiscussionAgent> created = co_await admin.create(std::move(body));
        if (!alive)
            co_return result;
        if (!created) {
            errorLog(QStringLiteral("cast: create %1 failed: %2")
                         .arg(persona.name, created.error().errorDescription()));
            continue;
        }
        const std::optional<DiscussionAgent> row = created.value();
        // Only an agent the server has is seated and bound.
        recipes.setSeat(persona.id, scope, id);
        recipes.setPersonaText(persona.persona, id);
        recipes.setAvatar(persona.avatar, id);
        result.createdRows << *row;
        result.mintedAgentIds << id;
        if (isLead)
            result.leadAgentId = id;
        ++result.createdCount;
    }
    co_return result;
}

std::optional<TeamCrew> LibraryTeamCasting::crew(const QString &deployedTeamId) const
{
    // The members come from the first source that has them: the ids kept with the deployed team,
    // the saved design of the same id, or the personas its agents are bound to.
    const PersonaReading &recipes = m_a.recipes;
    const QList<DeployedTeam> deployed = recipes.deployedTeams();
    const auto team = std::find_if(deployed.cbegin(), deployed.cend(),
                                   [&](const DeployedTeam &t) { return t.id == deployedTeamId; });
    if (team == deployed.cend())
        return std::nullopt;
    const QList<AgentRecipe> library = recipes.allRecipes();
    const QList<SavedTeam> saved = recipes.savedTeams();
    const auto design = std::find_if(saved.cbegin(), saved.cend(),
                                     [&](const SavedTeam &t) { return t.id == deployedTeamId; });

    QStringList ids;
    std::optional<QString> lead;
    if (team->memberRecipeIds && !team->memberRecipeIds->isEmpty()) {
        ids = *team->memberRecipeIds;
        // Without a recorded lead the first member takes the part.
        lead = team->leadRecipeId ? team->leadRecipeId : std::optional(ids.first());
    } else if (design != saved.cend()) {
        ids = QStringList {design->leadRecipeId} + design->memberRecipeIds;
        lead = design->leadRecipeId;
    } else {
        // Recovered from the agents' personas.
        const QHash<QString, QString> byAgent = recipes.personaIdByAgent();
        // Ids are compared in canonical form, as the team's record and the table may spell the
        // same agent differently.
        const QString leadAgent = canonicalAgentID(team->leadAgentId);
        if (byAgent.contains(leadAgent))
            lead = byAgent.value(leadAgent);
        for (const QString &agent : team->agentIds) {
            const auto persona = byAgent.constFind(canonicalAgentID(agent));
            // Two agents of one persona add it once; an agent with no known persona adds nothing.
            if (persona != byAgent.cend() && !ids.contains(*persona))
                ids << *persona;
        }
        if (ids.isEmpty())
            return std::nullopt;
        if (!lead)
            lead = ids.first();
        else if (ids.contains(*lead))
            ids.move(ids.indexOf(*lead), 0);
    }

    TeamCrew crew {{}, lead, team->name, team->leadAgentId};
    QSet<QString> resolved;
    for (const QString &id : std::as_const(ids)) {
        // The lists can name a persona twice, for instance a lead that is also a member; the first
        // place counts.
        if (resolved.contains(id))
            continue;
        resolved.insert(id);
        std::optional<AgentRecipe> persona;
        // The design's own copy of a persona wins over the library, so later edits there do not
        // change the team. An id found in neither is left out.
        if (design != saved.cend() && design->personaSnapshots
            && design->personaSnapshots->contains(id))
            persona = design->personaSnapshots->value(id);
        else
            persona = findRecipe(id, library, &m_a.managedName);
        if (persona)
            crew.recipes << *persona;
    }
    if (crew.recipes.isEmpty())
        return std::nullopt;
    return crew;
}

std::optional<TeamCrew> LibraryTeamCasting::savedCrew(const QString &savedTeamId) const
{
    const PersonaReading &recipes = m_a.recipes;
    const QList<SavedTeam> saved = recipes.savedTeams();
    const auto design = std::find_if(saved.cbegin(), saved.cend(),
                                     [&](const SavedTeam &t) { return t.id == savedTeamId; });
    if (design == saved.cend())
        return std::nullopt;
    const QList<AgentRecipe> library = recipes.allRecipes();
    // The last field stays empty because a saved design has no lead agent yet.
    TeamCrew crew {{}, design->leadRecipeId, design->name, {}};
    for (const QString &id : QStringList {design->leadRecipeId} + design->memberRecipeIds) {
        std::optional<AgentRecipe> persona;
        if (design->personaSnapshots && design->personaSnapshots->contains(id))
            persona = design->personaSnapshots->value(id);
        else
            persona = findRecipe(id, library, &m_a.managedName);
        if (persona)
            crew.recipes << *persona;
    }
    if (crew.recipes.isEmpty())
        return std::nullopt;
    return crew;
}

SeatsNeeded LibraryTeamCasting::recipesNeedingSeats(const TeamCrew &crew, const QString &teamId,
                                                    const QString &roomId,
                                                    const PersonaReading &store) const
{
    const QHash<QString, QString> teamByRoom = store.teamByRoom();
    // True while no other room holds this team. A team bound to two rooms cannot hand its seats to
    // one of them, so its personas then need seats of their own.
    bool exclusive = true;
    for (auto it = teamByRoom.cbegin(); it != teamByRoom.cend(); ++it) {
        if (it.key() != roomId && it.value() == teamId)
            exclusive = false;
    }
    QSet<QString> keys;
    for (const auto &[key, agent] : store.seatByPersonaRoom())
        keys.insert(key);
    SeatsNeeded needed;
    for (const AgentRecipe &persona : crew.recipes) {
        const bool needsRoomSeat = !keys.contains(castingSeatKey(persona.id, roomId));
        const bool holdsTeamSeat = keys.contains(castingSeatKey(persona.id, teamId));
        // The room takes over its team seat once the team is bound there.
        if (needsRoomSeat && holdsTeamSeat && exclusive)
            continue;
        needed.recipes << persona;
        needed.missingRoomSeat = needed.missingRoomSeat || needsRoomSeat;
    }
    return needed;
}

void LibraryTeamCasting::wakeRoomTeam(const QString &roomId, const QList<DiscussionAgent> &rows)
{
    const QSet<QString> team = m_a.recipes.castAgentIds(roomId);
    QSet<QString> handled;
    const auto wake = [&](const DiscussionAgent &row) {
        const QString canonical = canonicalAgentID(row.agentId);
        if (handled.contains(canonical))
            return;
        // Marked before the status is looked at, so the first row seen for an agent decides. If a
        // passed row says it is online, an older roster row cannot start it again.
        handled.insert(canonical);
        if (!row.cliKind() || row.effectiveStatus == QStringLiteral("online"))
            return;
        startAgent(row);
    };
    // The passed rows go first and are taken as they are; the roster only adds agents that are
    // cast in this room.
    for (const DiscussionAgent &row : rows)
        wake(row);
    for (const DiscussionAgent &row : rosterAgents()) {
        if (team.contains(canonicalAgentID(row.agentId)))
            wake(row);
    }
}

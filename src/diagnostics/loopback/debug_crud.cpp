/*
 * Answers the room and team requests of local scripts by turning a JSON body into a struct of
 * optional members, checking it and applying it. Rooms are written through the workspace service,
 * which is awaited; teams, deployments and the binding of a team to a room are kept in the recipe
 * store. Room writes therefore go to the service first and touch the store after it has agreed. A
 * deploy looks recipes up in the store, has agents minted through an injected call and records the
 * result. Bindings in the answers are read back from the store.
 */
#include "debug_crud.h"

#include "agents/adapters/coding_tools.h"
#include "foundation/user_defaults.h"
#include "rooms/room_layout_state.h"
#include "rooms/rooms_nav.h"
#include "teams/recipe_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString noWorkspace
    = QStringLiteral("no active workspace — sign in and select one in the app first");
const QString invalidBody = QStringLiteral("invalid JSON body");

// Reads one optional member: absent and null give none; any other type than the member's marks
// the body undecodable.
class MemberReader
{
public:
    explicit MemberReader(const QJsonObject &object)
        : m_object(object)
    { }

    // Sticky: a mistyped member turns it false and no reader turns it back, so a decoder reads all
    // its members first and asks once at the end.
    bool ok() const { return m_ok; }

    // An empty string is a value here: {"name": ""} gives "" and {"name": null} gives none, both
    // leaving ok() as it was, while {"name": 5} gives none and turns ok() false.
    std::optional<QString> text(const QString &key)
    {
        const QJsonValue value = m_object.value(key);
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        if (!value.isString()) {
            m_ok = false;
            return std::nullopt;
        }
        return value.toString();
    }
    std::optional<bool> boolean(const QString &key)
    {
        const QJsonValue value = m_object.value(key);
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        if (!value.isBool()) {
            m_ok = false;
            return std::nullopt;
        }
        return value.toBool();
    }
    std::optional<QStringList> texts(const QString &key)
    {
        const QJsonValue value = m_object.value(key);
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        if (!value.isArray()) {
            m_ok = false;
            return std::nullopt;
        }
        QStringList list;
        for (const QJsonValue &item : value.toArray()) {
            // One item of another type rejects the whole list, and a null item counts as one:
            // ["a", null] fails, although null in place of the list reads as absent.
            if (!item.isString()) {
                m_ok = false;
                return std::nullopt;
            }
            list.append(item.toString());
        }
        return list;
    }

private:
    const QJsonObject &m_object;
    bool m_ok = true;
};

// Empty input and broken JSON end in a parse error; the second test turns away text that parses
// but has another top level, such as [1].
std::optional<QJsonObject> requestBodyObject(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

// Spaces and tabs off both ends; line breaks stay.
QString trimmedSpacesAndTabs(const QString &text)
{
    // QString::trimmed() would take line breaks as well. For " \tlab\n " the start moves to 2 and
    // the end from 7 to 6, which leaves "lab\n". In text of blanks alone the start reaches the end
    // and the result is empty.
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

// For members where an empty string is to mean the same as leaving them out; text made of blanks
// still counts as present.
bool present(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

QJsonArray jsonTexts(const QStringList &texts)
{
    QJsonArray array;
    for (const QString &text : texts)
        array.append(text);
    return array;
}

DebugCrudResult unsupported(const QString &method, const QString &collection)
{
    return DebugCrudResult::failure(
        400, QStringLiteral("unsupported method ") + method + QStringLiteral(" for ") + collection);
}

} // namespace

std::optional<DebugRoomWrite> DebugRoomWrite::decode(const QByteArray &body)
{
    const std::optional<QJsonObject> object = requestBodyObject(body);
    if (!object)
        return std::nullopt;
    MemberReader read(*object);
    DebugRoomWrite write;
    write.name = read.text(QStringLiteral("name"));
    write.description = read.text(QStringLiteral("description"));
    write.objective = read.text(QStringLiteral("objective"));
    write.teamId = read.text(QStringLiteral("teamId"));
    write.unbind = read.boolean(QStringLiteral("unbind"));
    // Still part of the type check: {"tags": "x"} makes the whole body undecodable.
    write.tags = read.texts(QStringLiteral("tags"));
    if (!read.ok())
        return std::nullopt;
    return write;
}

std::optional<DebugTeamWrite> DebugTeamWrite::decode(const QByteArray &body)
{
    const std::optional<QJsonObject> object = requestBodyObject(body);
    if (!object)
        return std::nullopt;
    MemberReader read(*object);
    DebugTeamWrite write;
    write.name = read.text(QStringLiteral("name"));
    write.leadRecipeId = read.text(QStringLiteral("leadRecipeId"));
    write.memberRecipeIds = read.texts(QStringLiteral("memberRecipeIds"));
    write.addMember = read.text(QStringLiteral("addMember"));
    write.removeMember = read.text(QStringLiteral("removeMember"));
    write.roomId = read.text(QStringLiteral("roomId"));
    if (!read.ok())
        return std::nullopt;
    return write;
}

// The API client, the recipe store and the defaults are kept by reference and must outlive this
// object and its suspended tasks.
DebugCrud::DebugCrud(APIClient &api, RecipeStore &recipes, UserDefaults &defaults, Reads reads)
    : m_api(api)
    , m_recipes(recipes)
    , m_defaults(defaults)
    , m_reads(std::move(reads))
{ }

// The selection is read anew for each request; the service built here then serves the rest of it,
// so a selection changed while a call is awaited does not redirect that request. An empty id
// counts as no workspace.
std::optional<APIWorkPackagesService> DebugCrud::workPackagesService()
{
    const std::optional<QString> workspace = m_reads.selectedWorkspaceID();
    if (!workspace || workspace->isEmpty())
        return std::nullopt;
    return APIWorkPackagesService(m_api, *workspace);
}

// Reads the store on each call, so an answer built after assignTeam or clearTeam tells what the
// store holds then, not what the request asked for.
QJsonValue DebugCrud::boundTeam(const QString &roomId) const
{
    const QHash<QString, QString> bindings = m_recipes.teamByRoom();
    const auto it = bindings.constFind(roomId);
    return it == bindings.cend() ? QJsonValue(QJsonValue::Null) : QJsonValue(*it);
}

// Arguments are taken by value because the coroutine may be suspended after the caller's own are
// gone. The workspace is checked before the method, so without one even an unsupported method is
// told 503 rather than 400.
QCoro::Task<DebugCrudResult> DebugCrud::handleRooms(QString method, std::optional<QString> id,
                                                    QByteArray body)
{
    std::optional<APIWorkPackagesService> rooms = workPackagesService();
    if (!rooms)
        co_return DebugCrudResult::failure(503, noWorkspace);
    if (method == QStringLiteral("GET"))
        co_return co_await listRooms(*rooms);
    if (method == QStringLiteral("POST"))
        co_return co_await createRoom(*rooms, body);
    if (method == QStringLiteral("PATCH") || method == QStringLiteral("DELETE")) {
        if (!id || id->isEmpty())
            co_return DebugCrudResult::failure(400, QStringLiteral("room id required in the path"));
        if (method == QStringLiteral("PATCH"))
            co_return co_await changeRoom(*rooms, *id, body);
        co_return co_await deleteRoom(*rooms, *id);
    }
    co_return unsupported(method, QStringLiteral("/rooms"));
}

QCoro::Task<DebugCrudResult> DebugCrud::listRooms(APIWorkPackagesService rooms)
{
    const APIResult<QList<WorkPackageSummaryDTO>> listed = co_await rooms.list();
    if (!listed)
        co_return DebugCrudResult::failure(400, QStringLiteral("list failed"));
    QJsonArray rows;
    for (const WorkPackageSummaryDTO &room : liveRooms(listed.value())) {
        rows.append(QJsonObject {{QStringLiteral("id"), room.id},
                                 {QStringLiteral("name"), room.displayTitle()},
                                 {QStringLiteral("objective"), room.objective},
                                 {QStringLiteral("boundTeamId"), boundTeam(room.id)}});
    }
    co_return DebugCrudResult::json(
        200, QJsonObject {{QStringLiteral("ok"), true}, {QStringLiteral("rooms"), rows}});
}

// The team is bound after the service call, since the binding needs the id given to the new room.
// A failed create leaves the store as it was.
QCoro::Task<DebugCrudResult> DebugCrud::createRoom(APIWorkPackagesService rooms, QByteArray body)
{
    const std::optional<DebugRoomWrite> write = DebugRoomWrite::decode(body);
    if (!write)
        co_return DebugCrudResult::failure(400, invalidBody);
    // "description" wins whenever it is there, even empty.
    const QString purpose
        = trimmedSpacesAndTabs(write->description.value_or(write->objective.value_or(QString())));
    // {"description": "", "objective": "Ship it"} is refused here, because the empty description
    // is taken; with "description" null or missing, the objective is used.
    if (purpose.isEmpty())
        co_return DebugCrudResult::failure(
            400, QStringLiteral("`description` (what the room is for) is required"));
    WorkPackageCreation creation;
    creation.objective = purpose;
    if (present(write->name))
        creation.name = write->name;
    const APIResult<TallowinKit::MemoryObjectDTO> created = co_await rooms.create(creation);
    if (!created)
        co_return DebugCrudResult::failure(400, QStringLiteral("create failed"));
    const QString roomId = created->id;
    if (present(write->teamId))
        m_recipes.assignTeam(*write->teamId, roomId);
    co_return DebugCrudResult::json(200,
                                    QJsonObject {{QStringLiteral("boundTeamId"), boundTeam(roomId)},
                                                 {QStringLiteral("id"), roomId},
                                                 {QStringLiteral("ok"), true}});
}

QCoro::Task<DebugCrudResult> DebugCrud::changeRoom(APIWorkPackagesService rooms, QString id,
                                                   QByteArray body)
{
    const std::optional<DebugRoomWrite> write = DebugRoomWrite::decode(body);
    if (!write)
        co_return DebugCrudResult::failure(400, invalidBody);
    // Tests for presence, not content: an empty name goes to the service as well, whereas
    // createRoom leaves it out.
    if (write->name) {
        WorkPackageBrief brief;
        brief.name = write->name;
        const APIResult<WorkPackageDetailDTO> renamed = co_await rooms.update(id, brief);
        // A refused rename is told as such, and the binding is left as it was.
        if (!renamed)
            co_return DebugCrudResult::failure(400, QStringLiteral("rename failed"));
    }
    // A team id wins over `unbind`: {"teamId": "t1", "unbind": true} binds t1. Clearing takes
    // `unbind` without a team id or with an empty one. With neither, the binding stays.
    if (present(write->teamId))
        m_recipes.assignTeam(*write->teamId, id);
    else if (write->unbind.value_or(false))
        m_recipes.clearTeam(id);
    co_return DebugCrudResult::json(200,
                                    QJsonObject {{QStringLiteral("boundTeamId"), boundTeam(id)},
                                                 {QStringLiteral("id"), id},
                                                 {QStringLiteral("ok"), true}});
}

QCoro::Task<DebugCrudResult> DebugCrud::deleteRoom(APIWorkPackagesService rooms, QString id)
{
    const APIResult<WorkPackageDeleteResultDTO> deleted = co_await rooms.deleteRoom(id);
    if (!deleted)
        co_return DebugCrudResult::failure(
            404, QStringLiteral("delete failed — room not found, or not the workspace owner"));
    // Local traces go after the service has agreed; dropped earlier, a refused delete would leave
    // a room that still exists without its team and layout.
    m_recipes.clearTeam(id);
    RoomLayoutState::forget(id, m_defaults);
    co_return DebugCrudResult::json(200,
                                    QJsonObject {{QStringLiteral("edges"), deleted->edges},
                                                 {QStringLiteral("events"), deleted->events},
                                                 {QStringLiteral("ok"), deleted->deleted},
                                                 {QStringLiteral("tasks"), deleted->tasks}});
}

// Teams are kept in the recipe store, so listing, creating, changing and deleting finish without
// suspending; a deploy awaits the minting and does its own workspace check.
QCoro::Task<DebugCrudResult> DebugCrud::handleTeams(QString method, std::optional<QString> id,
                                                    QByteArray body)
{
    if (method == QStringLiteral("GET"))
        co_return listTeams();
    if (method == QStringLiteral("POST")) {
        static const QString deploySuffix = QStringLiteral("/deploy");
        // The id may hold slashes, so the action is recognised by its ending: "alpha/deploy" loses
        // its last 7 characters and deploys "alpha". Any other POST creates a team, and an id in
        // its path is ignored.
        if (id && id->endsWith(deploySuffix))
            co_return co_await deployTeam(id->chopped(deploySuffix.size()), body);
        co_return createTeam(body);
    }
    if (method == QStringLiteral("PATCH") || method == QStringLiteral("DELETE")) {
        if (!id || id->isEmpty())
            co_return DebugCrudResult::failure(400, QStringLiteral("team id required in the path"));
        if (method == QStringLiteral("PATCH"))
            co_return changeTeam(*id, body);
        m_recipes.deleteTeam(*id);
        co_return DebugCrudResult::json(
            200, QJsonObject {{QStringLiteral("id"), *id}, {QStringLiteral("ok"), true}});
    }
    co_return unsupported(method, QStringLiteral("/teams"));
}

DebugCrudResult DebugCrud::listTeams() const
{
    QJsonArray deployed;
    for (const DeployedTeam &team : m_recipes.deployedTeams())
        deployed.append(QJsonObject {{QStringLiteral("id"), team.id},
                                     {QStringLiteral("name"), team.name},
                                     {QStringLiteral("leadAgentId"), team.leadAgentId},
                                     {QStringLiteral("agentIds"), jsonTexts(team.agentIds)}});
    QJsonArray recipes;
    for (const AgentRecipe &recipe : m_recipes.allRecipes())
        recipes.append(QJsonObject {
            {QStringLiteral("id"), recipe.id},
            {QStringLiteral("name"), recipe.name},
            {QStringLiteral("role"), recipe.role},
            {QStringLiteral("kind"), recipe.kind.value_or(CodingTools::defaultKind())}});
    QJsonArray saved;
    for (const SavedTeam &team : m_recipes.savedTeams())
        saved.append(
            QJsonObject {{QStringLiteral("id"), team.id},
                         {QStringLiteral("name"), team.name},
                         {QStringLiteral("leadRecipeId"), team.leadRecipeId},
                         {QStringLiteral("memberRecipeIds"), jsonTexts(team.memberRecipeIds)}});
    return DebugCrudResult::json(200,
                                 QJsonObject {{QStringLiteral("deployed"), deployed},
                                              {QStringLiteral("ok"), true},
                                              {QStringLiteral("recipes"), recipes},
                                              {QStringLiteral("saved"), saved}});
}

DebugCrudResult DebugCrud::createTeam(const QByteArray &body)
{
    const std::optional<DebugTeamWrite> write = DebugTeamWrite::decode(body);
    if (!write)
        return DebugCrudResult::failure(400, invalidBody);
    const QString name = trimmedSpacesAndTabs(write->name.value_or(QString()));
    if (name.isEmpty())
        return DebugCrudResult::failure(400, QStringLiteral("`name` is required"));
    if (!present(write->leadRecipeId))
        return DebugCrudResult::failure(400, QStringLiteral("`leadRecipeId` is required"));
    SavedTeam team;
    // Derived from the trimmed name, not taken from the request; a script learns it from the
    // answer and uses it for later changes and deploys.
    team.id = teamSlug(name);
    team.name = name;
    team.leadRecipeId = *write->leadRecipeId;
    team.memberRecipeIds = write->memberRecipeIds.value_or(QStringList());
    m_recipes.saveTeam(team);
    return DebugCrudResult::json(
        200, QJsonObject {{QStringLiteral("id"), team.id}, {QStringLiteral("ok"), true}});
}

DebugCrudResult DebugCrud::changeTeam(const QString &id, const QByteArray &body)
{
    const std::optional<DebugTeamWrite> write = DebugTeamWrite::decode(body);
    if (!write)
        return DebugCrudResult::failure(400, invalidBody);
    // The steps share one id, so a rename must leave the id as it is even though createTeam
    // derived it from the name. Removal comes last: a recipe given in both `addMember` and
    // `removeMember` is taken out again. With {} nothing changes and the answer is still 200.
    if (present(write->name))
        m_recipes.renameTeam(id, *write->name);
    if (present(write->addMember))
        m_recipes.addTeamMember(id, *write->addMember);
    if (present(write->removeMember))
        m_recipes.removeTeamMember(id, *write->removeMember);
    return DebugCrudResult::json(
        200, QJsonObject {{QStringLiteral("id"), id}, {QStringLiteral("ok"), true}});
}

QCoro::Task<DebugCrudResult> DebugCrud::deployTeam(QString teamId, QByteArray body)
{
    const std::optional<QString> workspace = m_reads.selectedWorkspaceID();
    if (!workspace || workspace->isEmpty())
        co_return DebugCrudResult::failure(503, noWorkspace);
    std::optional<SavedTeam> saved;
    for (const SavedTeam &team : m_recipes.savedTeams()) {
        if (team.id == teamId) {
            // A copy, because the store's teams may change while the minting is awaited, and the
            // name and id are needed after it.
            saved = team;
            break;
        }
    }
    if (!saved)
        co_return DebugCrudResult::failure(404, QStringLiteral("no saved team ") + teamId);
    // The body is optional here: without one there is no room.
    const std::optional<QString> roomId
        = DebugTeamWrite::decode(body).value_or(DebugTeamWrite {}).roomId;

    const QList<AgentRecipe> library = m_recipes.allRecipes();
    QList<AgentRecipe> personas;
    // Keeps the lead first and then the members' order; ids not in the library are skipped. With
    // lead A missing and members B and C the result is B, C, and B is treated as the lead below.
    // An id listed twice gives two entries.
    for (const QString &recipeId : QStringList {saved->leadRecipeId} + saved->memberRecipeIds) {
        for (const AgentRecipe &recipe : library) {
            if (recipe.id == recipeId) {
                personas.append(recipe);
                break;
            }
        }
    }
    if (personas.isEmpty())
        co_return DebugCrudResult::failure(400,
                                           QStringLiteral("team ") + teamId
                                               + QStringLiteral(" resolves to no recipes in "
                                                                "the library"));
    // Seats go under the room or, without one, under the team's own id: for team "alpha" the scope
    // is "r1" when `roomId` is "r1", and "alpha" when it is missing or empty.
    const QString scope = present(roomId) ? *roomId : saved->id;
    // Union of the ids on the roster and the ids of the seats the store remembers, so the minting
    // can avoid both; an id found in both counts once.
    QSet<QString> taken;
    for (const QString &agent : m_reads.rosterAgentIds())
        taken.insert(agent);
    for (const auto &[key, agent] : m_recipes.seatByPersonaRoom())
        taken.insert(agent);
    const QString leadPersona = personas.first().id;
    QStringList personaIds;
    for (const AgentRecipe &recipe : personas)
        personaIds.append(recipe.id);

    const DebugMintResult minted
        = co_await m_reads.mint(personas, scope, leadPersona, *workspace, taken);
    // Stops before anything is recorded or bound. It also makes first() below valid, which needs a
    // list with at least one entry.
    if (minted.mintedAgentIds.isEmpty())
        co_return DebugCrudResult::failure(
            400,
            QStringLiteral("deploy minted no agents (does the local API accept POST …/agents?)"));
    const QString leadAgent = minted.leadAgentId.value_or(minted.mintedAgentIds.first());

    RecipeStore::Deployment deployment;
    deployment.teamId = saved->id;
    deployment.teamName = saved->name;
    deployment.leadAgentId = leadAgent;
    deployment.mintedAgentIds = minted.mintedAgentIds;
    deployment.leadRecipeId = leadPersona;
    deployment.recipeIds = personaIds;
    deployment.roomId = scope;
    deployment.makeCurrent = false;
    m_recipes.recordDeployment(deployment);
    // Tests the requested room and not `scope`: without a room the scope is the team's id, and
    // assigning with it would bind the team to a room nobody named.
    if (present(roomId))
        m_recipes.assignTeam(saved->id, *roomId);

    // Read back after recording, so the answer gives the store's list for this team, which need
    // not equal the list just minted; the minted ids serve if the store has no such entry.
    QStringList agentIds = minted.mintedAgentIds;
    for (const DeployedTeam &team : m_recipes.deployedTeams()) {
        if (team.id == saved->id) {
            agentIds = team.agentIds;
            break;
        }
    }
    co_return DebugCrudResult::json(200,
                                    QJsonObject {{QStringLiteral("agentIds"), jsonTexts(agentIds)},
                                                 {QStringLiteral("id"), saved->id},
                                                 {QStringLiteral("leadAgentId"), leadAgent},
                                                 {QStringLiteral("ok"), true}});
}

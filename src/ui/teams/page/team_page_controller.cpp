/*
 * Answers what the page of one saved team shows and carries out what its user asks for. Little is
 * cached: the team, its personas, deployment and blockers are looked up in the stores by team id
 * at each call, and changes in those stores are passed on as changed(). The page's own state, such
 * as which dialog or sheet is wanted, sits in a few fields whose setters emit the same signal.
 * Dialogs follow from that state: a begin method sets a flag, a spec method turns it into a dialog
 * description, and the description's action calls the commit method. Results that concern the
 * page's owner leave through the callbacks.
 */
#include "ui/teams/page/team_page_controller.h"

#include "agents/adapters/agent_client_texts.h"
#include "agents/adapters/cli_invoke.h"
#include "agents/adapters/cli_readiness_store.h"
#include "agents/adapters/coding_tools.h"
#include "foundation/agent_id.h"
#include "realtime/workspace_roster_store.h"
#include "rooms/rooms_nav.h"
#include "tallowin_kit/coordination_contract.h"
#include "teams/bench/bench_grouping.h"
#include "teams/catalog/cli_catalog_store.h"
#include "teams/personas/builtin_personas.h"
#include "teams/recipe_store.h"
#include "teams/retirement/retirement_planners.h"
#include "teams/team_casting.h"

#include <QCoroCore>

#include <algorithm>

// The body reads m_services and not the parameter, which has been moved from by then.
TeamPageController::TeamPageController(QString teamId, Services services, Callbacks callbacks,
                                       QObject *parent)
    : QObject(parent)
    , m_teamId(std::move(teamId))
    , m_services(std::move(services))
    , m_callbacks(std::move(callbacks))
{
    RecipeStore *store = &m_services.store;
    // The signals share one pointer type, which lets a single loop connect them. A store signal
    // that affects the page but is not connected here would leave the page showing old values.
    for (auto signal : {&PersonaReading::bundledChanged, &PersonaReading::customChanged,
                        &PersonaReading::savedTeamsChanged, &PersonaReading::deployedTeamsChanged,
                        &PersonaReading::currentTeamIdChanged, &PersonaReading::seatsChanged,
                        &PersonaReading::retiredAgentsChanged})
        connect(store, signal, this, &TeamPageController::changed);
    connect(&m_services.roster, &WorkspaceRosterStore::agentsChanged, this,
            &TeamPageController::changed);
    connect(&m_services.cliReadiness, &CLIReadinessStore::readinessChanged, this,
            &TeamPageController::changed);
    connect(&m_services.cliReadiness, &CLIReadinessStore::modelsChanged, this,
            &TeamPageController::changed);
    connect(&m_services.catalog, &CLICatalogStore::catalogChanged, this,
            &TeamPageController::changed);
}

// Returns a copy found by id, or nothing once the team has been removed. Callers must handle the
// empty case, as the controller can outlive its team.
std::optional<SavedTeam> TeamPageController::team() const
{
    for (const SavedTeam &saved : m_services.store.savedTeams())
        if (saved.id == m_teamId)
            return saved;
    return std::nullopt;
}

std::optional<AgentRecipe> TeamPageController::resolve(const SavedTeam &team,
                                                       const QString &id) const
{
    // The team's own copy wins over the library's persona of the same id.
    if (team.personaSnapshots && team.personaSnapshots->contains(id))
        return team.personaSnapshots->value(id);
    return findRecipe(id, m_services.store.allRecipes(), &m_services.managedName);
}

std::optional<AgentRecipe> TeamPageController::leadPersona() const
{
    const std::optional<SavedTeam> saved = team();
    return saved ? resolve(*saved, saved->leadRecipeId) : std::nullopt;
}

// Keeps the order of the saved ids and skips those that resolve to no persona, so the result can
// be shorter than the saved list: three ids with one unknown give two members.
QList<AgentRecipe> TeamPageController::memberPersonas() const
{
    QList<AgentRecipe> members;
    const std::optional<SavedTeam> saved = team();
    if (!saved)
        return members;
    for (const QString &id : saved->memberRecipeIds)
        if (const std::optional<AgentRecipe> persona = resolve(*saved, id))
            members.append(*persona);
    return members;
}

// The lead comes first when it resolves, then the members. The blockers, the agent count and the
// deploy all work on this list, so they cover the same people.
QList<AgentRecipe> TeamPageController::teamPersonas() const
{
    QList<AgentRecipe> personas;
    if (const std::optional<AgentRecipe> lead = leadPersona())
        personas.append(*lead);
    personas.append(memberPersonas());
    return personas;
}

// A deployment carries the id of the saved team it came from, so the same id is looked up in the
// other list.
std::optional<DeployedTeam> TeamPageController::deployedCopy() const
{
    for (const DeployedTeam &deployed : m_services.store.deployedTeams())
        if (deployed.id == m_teamId)
            return deployed;
    return std::nullopt;
}

int TeamPageController::onlineCount() const
{
    const std::optional<DeployedTeam> deployed = deployedCopy();
    if (!deployed)
        return 0;
    // Ids are put into canonical form on both sides, so two spellings of one id still match; the
    // set also folds duplicates.
    QSet<QString> ids;
    for (const QString &id : deployed->agentIds)
        ids.insert(canonicalAgentID(id));
    int count = 0;
    for (const DiscussionAgent &agent : m_services.roster.agents())
        if (ids.contains(canonicalAgentID(agent.agentId))
            && agent.effectiveStatus == QStringLiteral("online"))
            ++count;
    return count;
}

// Counts resolved personas, lead included. Zero covers a missing team as well as one whose ids
// resolve to nothing.
QString TeamPageController::eyebrowText() const
{
    const qsizetype count = teamPersonas().size();
    if (count == 0)
        return QStringLiteral("Your team");
    if (count == 1)
        return QStringLiteral("1 agent");
    return QString::number(count) + QStringLiteral(" agents");
}

QString TeamPageController::statusText() const
{
    if (!deployedCopy())
        return QStringLiteral("Draft \u00b7 not deployed");
    // With nobody online the count is left out, giving plain "Deployed" and not "0 online".
    const int online = onlineCount();
    if (online >= 1)
        return QStringLiteral("Deployed \u00b7 ") + QString::number(online)
            + QStringLiteral(" online");
    return QStringLiteral("Deployed");
}

bool TeamPageController::isWorking() const
{
    return m_services.store.currentTeamId() == m_teamId;
}

QList<PersonaReadiness::Blocker> TeamPageController::blockers() const
{
    return PersonaReadiness::blockers(teamPersonas(), m_services.cliReadiness.readiness(),
                                      m_services.cliReadiness.models());
}

// Empty means the deploy may go ahead. The panel uses the text both as the visible reason and as
// the sign to disable its button.
std::optional<QString> TeamPageController::deployBlock() const
{
    return PersonaReadiness::recruitNotice(blockers());
}

// The number counts members without the lead. With no lead and one member it reads "A lead
// coordinates 1 specialist. Deploying registers fresh agents on your model and binds each
// persona", then the closing words on memory; zero members give "0 specialists".
QString TeamPageController::deployExplanation() const
{
    const std::optional<AgentRecipe> lead = leadPersona();
    const qsizetype members = memberPersonas().size();
    QString text = lead ? lead->name : QStringLiteral("A lead");
    text += QStringLiteral(" coordinates ") + QString::number(members)
        + QStringLiteral(" specialist");
    if (members != 1)
        text += QLatin1Char('s');
    text += QStringLiteral(". Deploying registers fresh agents on ");
    // A lead whose model has no name (the workspace-hosted coordinator) reads as none.
    const QString label
        = lead ? modelLabel(*lead, m_services.catalog.catalog()).trimmed() : QString();
    text += label.isEmpty() ? QStringLiteral("your model") : label;
    text += QStringLiteral(" and binds each persona \u2014 memory never travels.");
    return text;
}

// Draws attention only to a first deploy that can really be made: not yet deployed, nothing
// blocking, and at least one member besides the lead.
bool TeamPageController::wantsDeployCue() const
{
    return !deployedCopy() && !deployBlock() && !memberPersonas().isEmpty();
}

std::optional<QString> TeamPageController::memberWarning(const AgentRecipe &persona) const
{
    using Case = PersonaAvailability::Case;
    switch (PersonaReadiness::availability(persona, m_services.cliReadiness.readiness(),
                                           m_services.cliReadiness.models())
                .kase) {
    case Case::NeedsSignIn:
        return QStringLiteral("Sign-in needed");
    case Case::NeedsInstall:
        return QStringLiteral("Not installed");
    case Case::ModelUnavailable:
        return QStringLiteral("Model unavailable");
    // Unknown counts as Ready here: a warning appears only when a reading names a definite
    // problem.
    case Case::Ready:
    case Case::Unknown:
        break;
    }
    return std::nullopt;
}

QList<SavedTeam> TeamPageController::otherTeams() const
{
    QList<SavedTeam> others;
    for (const SavedTeam &saved : m_services.store.savedTeams())
        if (saved.id != m_teamId)
            others.append(saved);
    return others;
}

// If the team is gone, inputs.team keeps its default value and the lead offer stays off; the
// library and the readings are filled in all the same.
TeamBenchStripInputs TeamPageController::benchInputs() const
{
    TeamBenchStripInputs inputs;
    inputs.teamId = m_teamId;
    const std::optional<SavedTeam> saved = team();
    if (saved)
        inputs.team = *saved;
    inputs.library = m_services.store.benchBuiltInPersonas() + m_services.store.unusedPersonas();
    inputs.readiness = m_services.cliReadiness.readiness();
    inputs.models = m_services.cliReadiness.models();
    inputs.cueAddHint = memberPersonas().isEmpty() && !deployedCopy();
    // The test of saved comes first because it guards the dereference after it.
    inputs.offersLeadWithManaged = saved && saved->leadRecipeId != managedCoordinatorPersonaId;
    return inputs;
}

bool TeamPageController::acceptCrewDrop(const QStringList &items)
{
    // Members are on the team already: only bench personas join, one call per item.
    const QStringList bench = TeamsHome::droppedBenchIds(items);
    for (const QString &id : bench)
        m_services.store.addTeamMember(m_teamId, id);
    // Tells whether the drop held bench personas at all, not whether the store took each one.
    return !bench.isEmpty();
}

void TeamPageController::addFromBench(const AgentRecipe &persona)
{
    m_services.store.addTeamMember(m_teamId, persona.id);
}

// Adding has to come first: the store returns the id under which the persona joined, and the kind
// is set on that id, not on persona.id. If nothing joined, no kind is set.
void TeamPageController::recastAndAdd(const QString &kind, const AgentRecipe &persona)
{
    if (const std::optional<QString> joined = m_services.store.addTeamMember(m_teamId, persona.id))
        m_services.store.setMemberKind(m_teamId, *joined, kind);
}

void TeamPageController::dropMember(const QString &personaId)
{
    m_services.store.removeTeamMember(m_teamId, personaId);
}

// An empty team shows its starters whatever the flag says, so the flag has a visible effect only
// once there is a member.
bool TeamPageController::startersExpanded() const
{
    return m_startersOpen || memberPersonas().isEmpty();
}

// Compares the stored flag, not the value startersExpanded() returns. On a team without members a
// change still emits changed(), though the section stays open.
void TeamPageController::setStartersExpanded(bool expanded)
{
    if (m_startersOpen == expanded)
        return;
    m_startersOpen = expanded;
    Q_EMIT changed();
}

// Collects the usable tools in the contract's order, then prefers the lead's own. With A and B
// usable, a lead on B gives B, a lead on an unusable C gives A, and with nothing usable the
// general default is returned.
QString TeamPageController::preferredNewAgentKind() const
{
    const CLIReadinessMap readiness = m_services.cliReadiness.readiness();
    QStringList usable;
    for (const QString &kind : TallowinKit::CoordinationContract::cliAgentKinds()) {
        // A tool needs both a known executable name and a reading; one that has not been read yet
        // is left out, not assumed to work.
        if (!cliExecutableNames().contains(kind) || !readiness.contains(kind))
            continue;
        const CLIReadiness reading = readiness.value(kind);
        // UnknownAuth is accepted because it does not say that signing in is needed, only that the
        // state could not be told.
        if (reading == CLIReadiness::Ready || reading == CLIReadiness::UnknownAuth)
            usable.append(kind);
    }
    if (const std::optional<AgentRecipe> lead = leadPersona()) {
        const QString kind = lead->effectiveKind();
        if (!TallowinKit::CoordinationContract::isServerHostedKind(kind) && usable.contains(kind))
            return kind;
    }
    return usable.isEmpty() ? CodingTools::defaultKind() : usable.constFirst();
}

// Matches on the tool alone and checks no readiness, so it returns everyone on that tool; the
// caller has to pass a kind that is really blocked.
QList<AgentRecipe> TeamPageController::blockedPersonas(const QString &kind) const
{
    QList<AgentRecipe> blocked;
    for (const AgentRecipe &persona : teamPersonas())
        if (persona.effectiveKind() == kind)
            blocked.append(persona);
    return blocked;
}

// The page is rebound to the id the store returns instead of assuming it is still m_teamId. When
// the store returns none, nothing further happens.
void TeamPageController::commitRename(const QString &text)
{
    if (const std::optional<QString> id = m_services.store.renameTeam(m_teamId, text))
        m_callbacks.onRebind(*id);
}

void TeamPageController::savePersona(const AgentRecipe &persona)
{
    m_services.store.saveCustom(persona);
    setEditingPersona(std::nullopt);
    // Looked up after the save. Only seats running now matter, as they were started with the
    // persona as it was before; with none, any earlier prompt is cleared.
    const QList<AgentRosterEntry::Seat> seats = runningSeats(persona);
    setRestartPrompt(seats.isEmpty() ? std::nullopt
                                     : std::optional(PersonaRestartPrompt {persona, seats}));
}

QList<AgentRosterEntry::Seat> TeamPageController::runningSeats(const AgentRecipe &persona) const
{
    // Seat keys are the persona id, this separator and the room id. Including the separator keeps
    // persona "ab" from matching when "a" is asked for.
    const QString prefix = persona.id + QChar(0x1F);
    QList<AgentRosterEntry::Seat> seats;
    for (const auto &[key, agentId] : m_services.store.seatByPersonaRoom()) {
        if (!key.startsWith(prefix))
            continue;
        if (const std::optional<AgentRosterEntry::Seat> found = seat(key, agentId, prefix))
            seats.append(*found);
    }
    // Sorted by agent id so the list does not depend on the order in which the store holds its
    // keys.
    std::stable_sort(seats.begin(), seats.end(),
                     [](const AgentRosterEntry::Seat &a, const AgentRosterEntry::Seat &b) {
                         return a.agentId < b.agentId;
                     });
    return AgentRosterEntry::onlineSeats(seats);
}

std::optional<AgentRosterEntry::Seat>
TeamPageController::seat(const QString &key, const QString &agentId, const QString &prefix) const
{
    // Compared in lower case on both sides. An agent missing from the roster gives no seat, and
    // runningSeats() then leaves it out.
    const QString wanted = agentId.toLower();
    const QList<DiscussionAgent> &agents = m_services.roster.agents();
    const auto agent = std::find_if(agents.cbegin(), agents.cend(), [&](const DiscussionAgent &a) {
        return a.agentId.toLower() == wanted;
    });
    if (agent == agents.cend())
        return std::nullopt;
    // What follows the prefix is the room id: with a prefix of 5 characters, it starts at index 5.
    const QString roomId = key.mid(prefix.size());
    AgentRosterEntry::Seat found;
    // A seat outside any room is stored under the team's own id in the room's place.
    if (roomId == m_teamId) {
        found.roomName = QStringLiteral("Lobby");
    } else {
        // Set before the search, so it remains when no live room has this id.
        found.roomName = QStringLiteral("Room no longer listed");
        for (const WorkPackageSummaryDTO &room : liveRooms(m_services.rooms.rooms())) {
            if (room.id == roomId) {
                found.roomName = room.displayTitle();
                break;
            }
        }
    }
    found.agentId = agent->agentId;
    found.online = agent->effectiveStatus == QStringLiteral("online");
    found.hasTerminal = m_services.hasTerminal(agent->agentId);
    return found;
}

void TeamPageController::makeWorkingTeam()
{
    m_services.store.setCurrentTeamId(m_teamId);
}

// Lists the live rooms that have no team bound to them. An empty list makes the panel deploy
// without asking, which is also what a pending room leads to.
QList<TeamPageController::DeployRoom> TeamPageController::deployRooms() const
{
    QList<DeployRoom> rooms;
    if (m_callbacks.roomPending())
        return rooms;
    const QHash<QString, QString> bound = m_services.store.teamByRoom();
    for (const WorkPackageSummaryDTO &room : liveRooms(m_services.rooms.rooms())) {
        if (!bound.contains(room.id))
            rooms.append({room.id, room.displayTitle()});
    }
    return rooms;
}

// Without a room the team is deployed on its own. The personas are resolved at this moment, so the
// callback gets the current ones; if the team is gone, nothing is called.
void TeamPageController::deploy(const std::optional<QString> &room)
{
    const std::optional<SavedTeam> saved = team();
    if (saved)
        m_callbacks.onDeploy(teamPersonas(), saved->id, saved->name, room);
}

void TeamPageController::beginRename()
{
    const std::optional<SavedTeam> saved = team();
    if (!saved)
        return;
    // Must be set before setRenaming(), which emits changed(): listeners may call renameSpec()
    // right then, and it puts this draft into the text field.
    m_draftName = saved->name;
    setRenaming(true);
}

// On success the page moves on to the copy through onRebind; the original stays as it was.
void TeamPageController::duplicate()
{
    if (const std::optional<QString> copy = m_services.store.duplicateTeam(m_teamId))
        m_callbacks.onRebind(*copy);
}

void TeamPageController::beginDelete()
{
    setConfirmingDelete(true);
}

void TeamPageController::confirmDelete()
{
    // The store removes the team, applies its plan and hands it to the retirement hook.
    m_services.store.retireTeam(m_teamId);
    // Lowered after the removal; deleteSpec() already returns nothing for a missing team, so the
    // dialog cannot return in between. The callback comes last, and nothing of this object is used
    // after it, since the owner may react by dropping the page.
    setConfirmingDelete(false);
    m_callbacks.onDeleted();
}

void TeamPageController::appeared()
{
    // The tools are probed only if that has not happened yet, while the persona library is
    // refreshed each time. The result needs no handling here, because the store's own signals lead
    // to changed(); passing this as context ties the wait to the controller's lifetime.
    if (!m_services.cliReadiness.hasProbed())
        QCoro::connect(m_services.cliReadiness.refresh(), this, [] {});
    m_services.refreshPersonaLibrary();
}

std::optional<TWDialogSpec> TeamPageController::renameSpec() const
{
    if (!m_renaming)
        return std::nullopt;
    TWDialogSpec spec;
    spec.kind = TWDialogSpec::Kind::Entry;
    spec.key = QStringLiteral("renameTeam");
    spec.symbol = QStringLiteral("pencil.line");
    spec.scope = QStringLiteral("Teams");
    spec.title = QStringLiteral("Rename team");
    spec.body
        = QStringLiteral("The rooms it\u2019s cast into keep working; only the name changes.");
    spec.primary.title = QStringLiteral("Rename");
    // The dialog may still be held after the controller is destroyed, so the action checks the
    // pointer first. It is a pointer to const because this method is const, which is why the
    // action has to cast before it can commit.
    QPointer<const TeamPageController> self = this;
    spec.primary.perform = [self](const QString &text) {
        if (self)
            const_cast<TeamPageController *>(self.data())->commitRename(text);
    };
    spec.cancelTitle = QStringLiteral("Cancel");
    spec.entry = TWDialogSpec::Entry {m_draftName, QStringLiteral("Team name")};
    return spec;
}

// Needs both the wish to delete and an existing team, so the dialog goes away by itself if the
// team is removed elsewhere.
std::optional<TWDialogSpec> TeamPageController::deleteSpec() const
{
    const std::optional<SavedTeam> saved = team();
    if (!m_confirmingDelete || !saved)
        return std::nullopt;
    TWDialogSpec spec;
    spec.kind = TWDialogSpec::Kind::Destructive;
    spec.key = QStringLiteral("deleteTeam");
    spec.symbol = QStringLiteral("trash");
    spec.scope = QStringLiteral("Teams");
    spec.title = QStringLiteral("Delete \u201c") + saved->name + QStringLiteral("\u201d?");
    // The number of agents in the message comes from the store's plan each time the spec is built,
    // so it follows changes made while the dialog is open.
    spec.body = TeamRetirement::teamRemovalMessage(
        saved->name, static_cast<int>(m_services.store.retirementPlan(m_teamId).retirees.size()));
    spec.primary.title = QStringLiteral("Delete team");
    QPointer<const TeamPageController> self = this;
    spec.primary.perform = [self](const QString &) {
        if (self)
            const_cast<TeamPageController *>(self.data())->confirmDelete();
    };
    spec.cancelTitle = QStringLiteral("Cancel");
    return spec;
}

// The prompt keeps the persona and its seats from the time of saving, while the roster passed
// along is the current one.
std::optional<TWDialogSpec> TeamPageController::restartSpec() const
{
    if (!m_restartPrompt)
        return std::nullopt;
    return PersonaRestartPrompt::confirmation(*m_restartPrompt, m_services.roster.agents(),
                                              m_services.hub);
}

// Each setter stores first and emits afterwards, so listeners read the new value. An unchanged
// value emits nothing; that is what lets a refresh, or a dialog reporting its end, call a setter
// without starting an endless round of signals. The types used must therefore support ==.
#define TEAM_PAGE_SETTER(name, member, type)                                                       \
    void TeamPageController::name(type value)                                                      \
    {                                                                                              \
        if (member == value)                                                                       \
            return;                                                                                \
        member = value;                                                                            \
        Q_EMIT changed();                                                                          \
    }
// The type is a macro argument, so it must not contain a comma outside parentheses; the
// preprocessor would split it there.
TEAM_PAGE_SETTER(setSettingUpCLI, m_settingUpCLI, const std::optional<QString> &)
TEAM_PAGE_SETTER(setRenaming, m_renaming, bool)
TEAM_PAGE_SETTER(setConfirmingDelete, m_confirmingDelete, bool)
TEAM_PAGE_SETTER(setRedeployNote, m_redeployNote, bool)
TEAM_PAGE_SETTER(setLeadToConfirm, m_leadToConfirm, const std::optional<AgentRecipe> &)
TEAM_PAGE_SETTER(setCrewDropTargeted, m_crewDropTargeted, bool)
TEAM_PAGE_SETTER(setAddingAgent, m_addingAgent, bool)
TEAM_PAGE_SETTER(setEditingPersona, m_editingPersona, const std::optional<AgentRecipe> &)
TEAM_PAGE_SETTER(setRestartPrompt, m_restartPrompt, const std::optional<PersonaRestartPrompt> &)
#undef TEAM_PAGE_SETTER

#include "ui/teams/members/team_lead_change.h"

#include "agents/ports/cli_catalog_source.h"
#include "realtime/managed_coordinator_name.h"
#include "realtime/workspace_roster_store.h"
#include "teams/catalog/cli_catalog.h"
#include "teams/personas/builtin_personas.h"
#include "teams/recipe_store.h"
#include "teams/team_casting.h"
#include "ui/teams/members/lead_confirmation.h"

#include <QPointer>

namespace {

CLICatalog catalogOf(const CLICatalogSource &source)
{
    return CLICatalog {QString(), source.kinds()};
}

// The follow-up of a lead change outlives the page: it holds only what lives longer.
QCoro::Task<> setCoordinatorThen(WorkspaceRosterStore *roster, QString agentId,
                                 Hook<void()> afterwards)
{
    co_await roster->setCoordinator(agentId);
    afterwards();
}

} // namespace

TeamLeadChange::TeamLeadChange(QString teamId, Services services, QObject *parent)
    : QObject(parent)
    , m_teamId(std::move(teamId))
    , m_services(std::move(services))
{ }

void TeamLeadChange::makeLead(const AgentRecipe &persona)
{
    const std::optional<AgentRecipe> before = m_leadToConfirm;
    requestLead(persona, catalogOf(m_services.catalog), m_leadToConfirm,
                [this](const AgentRecipe &lead) { changeLead(lead); });
    if (m_leadToConfirm != before)
        Q_EMIT leadToConfirmChanged();
}

void TeamLeadChange::leadWithManagedCoordinator()
{
    changeLead(managedCoordinator());
}

AgentRecipe TeamLeadChange::managedCoordinator() const
{
    AgentRecipe managed = findRecipe(managedCoordinatorPersonaId, m_services.store.allRecipes(),
                                     m_services.managedName)
                              .value_or(managedCoordinatorPersona());
    if (m_services.managedName) {
        if (const std::optional<QString> name = m_services.managedName->get())
            managed.name = *name;
    }
    return managed;
}

void TeamLeadChange::changeLead(const AgentRecipe &persona)
{
    const std::optional<QString> agentId = m_services.store.changeTeamLead(m_teamId, persona.id);
    if (agentId) {
        setCoordinatorThen(&m_services.roster, *agentId, {});
        m_services.onLeadChanged();
        return;
    }
    bool deployed = false;
    for (const DeployedTeam &team : m_services.store.deployedTeams())
        deployed = deployed || team.id == m_teamId;
    if (deployed)
        doSeatNewLead();
}

QCoro::Task<> TeamLeadChange::doSeatNewLead()
{
    // Copies: the task finishes even when the page is gone.
    const Hook<QCoro::Task<std::optional<QString>>()> seat = m_services.seatNewLead;
    const Hook<void()> onLeadChanged = m_services.onLeadChanged;
    WorkspaceRosterStore *roster = &m_services.roster;
    QPointer<TeamLeadChange> self = this;
    const std::optional<QString> agentId = co_await seat();
    if (agentId) {
        co_await roster->setCoordinator(*agentId);
        onLeadChanged();
        co_return;
    }
    if (self)
        self->setRedeployNote(true);
}

std::optional<TWDialogSpec> TeamLeadChange::leadConfirmationSpec()
{
    if (!m_leadToConfirm)
        return std::nullopt;
    const AgentRecipe persona = *m_leadToConfirm;
    QPointer<TeamLeadChange> self = this;
    return leadConfirmationDialog(persona, catalogOf(m_services.catalog), [self, persona] {
        if (self)
            self->changeLead(persona);
    });
}

std::optional<TWDialogSpec> TeamLeadChange::redeployNoteSpec() const
{
    if (!m_redeployNote)
        return std::nullopt;
    return redeployToApplyDialog();
}

void TeamLeadChange::clearLeadToConfirm()
{
    if (!m_leadToConfirm)
        return;
    m_leadToConfirm.reset();
    Q_EMIT leadToConfirmChanged();
}

void TeamLeadChange::clearRedeployNote()
{
    setRedeployNote(false);
}

void TeamLeadChange::setRedeployNote(bool shown)
{
    if (m_redeployNote == shown)
        return;
    m_redeployNote = shown;
    Q_EMIT redeployNoteChanged();
}

TWDialogSpec TeamLeadChange::redeployToApplyDialog()
{
    TWDialogSpec spec;
    spec.kind = TWDialogSpec::Kind::notice;
    spec.key = QStringLiteral("redeployToApply");
    spec.symbol = QStringLiteral("arrow.triangle.2.circlepath");
    spec.scope = QStringLiteral("Teams");
    spec.title = QStringLiteral("Deploy again to apply");
    spec.body
        = QStringLiteral("This team is deployed, but the new coordinator hasn’t been launched "
                         "into it yet. Deploying again moves the running room’s "
                         "coordinator.");
    spec.primary.title = QStringLiteral("Got it");
    return spec;
}

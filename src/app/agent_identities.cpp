#include "agent_identities.h"

#include "agent_stops.h"
#include "agents/admin/agent_admin_service.h"
#include "api/sign_in_services.h"
#include "app/launch_utilities.h"
#include "app/workspace_realtime.h"
#include "coordination/coordination_services.h"
#include "discussion/resource_paths.h"
#include "foundation/user_defaults.h"
#include "realtime/workspace_roster_store.h"
#include "teams/retirement/persona_migration.h"
#include "teams/team_services.h"

#include <QJsonObject>
#include <QPointer>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

namespace {

const QString staleSeatsMarkerKey = QStringLiteral("tw.personaMigration.v4.staleSeats");

// The agent's roster row, its id one encoded path segment; none for an id that cannot be one
// (empty or only dots would address the roster, or the workspace itself).
std::optional<QString> agentRowPath(const QString &workspaceId, const QString &agentId)
{
    if (!idsFitPath({workspaceId, agentId}))
        return std::nullopt;
    return workspaceResourcePath(workspaceId, {QStringLiteral("agents"), agentId});
}

} // namespace

AgentIdentities::AgentIdentities(Around around)
    : m_a(around)
{ }

QCoro::Task<> AgentIdentities::retire(QList<TeamRetirement::Retiree> retirees,
                                      QStringList unexplained, QString reason)
{
    const std::optional<WorkspaceDTO> &selected = m_a.signIn.workspace.selected();
    const std::optional<QString> workspaceId
        = selected ? std::optional<QString>(selected->id) : std::nullopt;
    if (retirees.isEmpty() || !workspaceId || workspaceId->isEmpty())
        co_return;
    QStringList ids;
    for (const TeamRetirement::Retiree &retiree : std::as_const(retirees))
        ids << retiree.agentId;
    m_a.stops.stopAgents(ids, reason);
    QPointer<AgentIdentities> alive = this;
    const Around a = m_a;
    AgentAdminService admin(a.signIn.api, *workspaceId);
    int retired = 0;
    for (const QString &id : std::as_const(ids)) {
        const APIResult<void> deleted = co_await admin.remove(id);
        if (!alive)
            co_return;
        if (deleted)
            ++retired;
    }
    QString line = QStringLiteral("[identity] retired %1/%2 agents — %3")
                       .arg(retired)
                       .arg(retirees.size())
                       .arg(reason);
    if (!unexplained.isEmpty())
        line += QStringLiteral("; left %1 unexplained").arg(unexplained.size());
    a.coordination.telemetry.diag(line);
    co_await a.realtime.roster().refresh(true);
}

QCoro::Task<> AgentIdentities::migratePersonas(QString workspaceId)
{
    const QList<DiscussionAgent> roster = m_a.realtime.roster().agents();
    if (m_a.defaults.boolValue(PersonaMigration::completedKey) || roster.isEmpty())
        co_return;
    QPointer<AgentIdentities> alive = this;
    const Around a = m_a;
    // Built before the await: GCC 12 mishandles records and lambdas made inside it.
    AgentAdminService admin(a.signIn.api, workspaceId);
    const std::function<void(const QString &)> log = logToStandardError;
    co_await PersonaMigration::migratePersonasV2(roster, admin, a.teams.recipes, a.defaults, log);
    if (alive)
        co_await a.realtime.roster().refresh(true);
}

QCoro::Task<> AgentIdentities::cleanUpSupersededSeats()
{
    if (m_a.defaults.boolValue(staleSeatsMarkerKey))
        co_return;
    const QList<DiscussionAgent> roster = m_a.realtime.roster().agents();
    // Not loaded yet: the next bootstrap tries again.
    if (roster.isEmpty())
        co_return;
    TeamRetirement::Plan plan = m_a.teams.recipes.retireSupersededSeats(roster);
    QPointer<AgentIdentities> alive = this;
    const Around a = m_a;
    co_await retire(std::move(plan.retirees), std::move(plan.unexplainedAgentIds),
                    TeamRetirement::supersededSeatReason());
    if (alive)
        a.defaults.setValue(staleSeatsMarkerKey, true);
}

QCoro::Task<> AgentIdentities::syncDisplayNames(QString workspaceId)
{
    const QList<QPair<QString, QString>> renames
        = m_a.teams.recipes.displayNameUpdates(m_a.realtime.roster().agents());
    if (renames.isEmpty())
        co_return;
    QPointer<AgentIdentities> alive = this;
    const Around a = m_a;
    APIClient *api = &a.signIn.api;
    for (const QPair<QString, QString> &rename : renames) {
        const std::optional<QString> path = agentRowPath(workspaceId, rename.first);
        if (!path)
            continue;
        // Failures are not retried here: the next sync computes the list again. Built before
        // the await: GCC 12 mishandles temporaries inside it.
        const QJsonObject body {{QStringLiteral("display_name"), rename.second}};
        APIRequest request = APIRequest::withJson(HTTPMethod::Patch, *path, body);
        co_await api->send(std::move(request));
        if (!alive)
            co_return;
    }
    co_await a.realtime.roster().refresh(true);
}

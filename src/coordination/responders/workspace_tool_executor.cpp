#include "workspace_tool_executor.h"

#include "agents/terminal/dispatch_telemetry.h"
#include "coordination/delivery/agent_control_actions.h"
#include "coordination/delivery/delivery_predicates.h"
#include "coordination/ports/seat_reading.h"
#include "coordination/supervision/coordinator_directory.h"
#include "coordination/supervision/supervision_texts.h"
#include "foundation/agent_id.h"
#include "realtime/subscription_servicing.h"
#include "tool_arguments.h"

#include <QJsonArray>
#include <QJsonDocument>

WorkspaceToolExecutor::WorkspaceToolExecutor(Services services)
    : m_s(std::move(services))
    , m_alive(std::make_shared<bool>(true))
{ }

WorkspaceToolExecutor::~WorkspaceToolExecutor()
{
    *m_alive = false;
}

QString WorkspaceToolExecutor::errorText(const QString &message)
{
    QString escaped;
    escaped.reserve(message.size() + 8);
    for (const QChar c : message) {
        switch (c.unicode()) {
        case u'"':
            escaped += QStringLiteral("\\\"");
            break;
        case u'\\':
            escaped += QStringLiteral("\\\\");
            break;
        case u'\n':
            escaped += QStringLiteral("\\n");
            break;
        case u'\r':
            escaped += QStringLiteral("\\r");
            break;
        case u'\t':
            escaped += QStringLiteral("\\t");
            break;
        case u'\b':
            escaped += QStringLiteral("\\b");
            break;
        case u'\f':
            escaped += QStringLiteral("\\f");
            break;
        default:
            if (c.unicode() < 0x20)
                escaped += QStringLiteral("\\u%1").arg(int(c.unicode()), 4, 16, QLatin1Char('0'));
            else
                escaped += c;
        }
    }
    return QStringLiteral("{\"error\":\"") + escaped + QStringLiteral("\"}");
}

bool WorkspaceToolExecutor::gone(const std::weak_ptr<bool> &alive)
{
    const std::shared_ptr<bool> living = alive.lock();
    return !living || !*living;
}

QString WorkspaceToolExecutor::unavailable()
{
    return errorText(QStringLiteral("coordinator unavailable"));
}

WorkspaceToolExecutor::ToolRunner
WorkspaceToolExecutor::toolRunner(std::optional<QString> scope, std::optional<QString> room,
                                  std::shared_ptr<ExecutionLog> log)
{
    std::weak_ptr<bool> alive = m_alive;
    WorkspaceToolExecutor *self = this;
    return
        [alive, self, scope, room, log](QString name, QString arguments) -> QCoro::Task<QString> {
            if (gone(alive))
                co_return unavailable();
            co_return co_await self->execute(name, arguments, scope, room, log.get());
        };
}

QCoro::Task<QString> WorkspaceToolExecutor::execute(QString tool, QString arguments,
                                                    std::optional<QString> scope,
                                                    std::optional<QString> room, ExecutionLog *log)
{
    std::weak_ptr<bool> alive = m_alive;
    Call call;
    call.args = ToolArguments::map(arguments);
    call.scope = scope;
    call.room = room;
    call.log = log;
    m_s.telemetry.diag(QStringLiteral("[tool] ") + tool + QLatin1Char(' ') + arguments);

    // A room that names no seated team, asked about in a scope this host cannot place, waits
    // for the room index once.
    const SeatReading &recipes = m_s.recipes;
    const QString trimmedRoom = room ? room->trimmed() : QString();
    if (recipes.roomTeamAgentIds(scope).isEmpty() && !trimmedRoom.isEmpty()
        && recipes.roomTeamAgentIds(trimmedRoom).isEmpty()
        && !m_s.directory.canonicalScope(scope)) {
        co_await m_s.directory.refreshRoomIndex();
        if (gone(alive))
            co_return unavailable();
    }
    call.resolvedRoom
        = m_s.directory.roomIdWithCastTeam(scope, room, m_s.directory.canonicalScope(scope));
    if (const std::optional<CoordinatorInfo> coordinator
        = m_s.directory.coordinator(call.resolvedRoom))
        call.coordinatorId = coordinator->agentID;

    if (tool == u"list_agents")
        co_return listAgents(call);
    if (tool == u"create_task")
        co_return co_await createTask(call);
    if (tool == u"consult_expert")
        co_return consultExpert(call);
    if (tool == u"assign_role")
        co_return co_await assignRole(call);
    if (tool == u"wake_agents")
        co_return wakeAgents(call);
    if (tool == u"stop_agents")
        co_return stopAgents(call);
    if (tool == u"diagnose")
        co_return co_await diagnose(call);
    if (tool == u"create_room")
        co_return co_await createRoom(call);
    if (tool == u"restart_agents")
        co_return co_await restartAgents(call);
    if (tool == u"search_memory")
        co_return co_await searchMemory(call);
    if (tool == u"get_workspace_context")
        co_return co_await workspaceContext(call);
    if (tool == u"list_tasks")
        co_return co_await listTasks(call);
    if (tool == u"update_task")
        co_return co_await updateTask(call);
    if (tool == u"save_memory")
        co_return co_await saveMemory(call, false);
    if (tool == u"record_decision")
        co_return co_await saveMemory(call, true);
    co_return errorText(QStringLiteral("unknown tool ") + tool);
}

QString WorkspaceToolExecutor::listAgents(const Call &call) const
{
    const QSet<QString> cast
        = call.resolvedRoom ? m_s.recipes.castAgentIds(*call.resolvedRoom) : QSet<QString>();
    QVariantList entries;
    for (const DiscussionAgent &agent : m_s.directory.lastRoster()) {
        const QString id = agent.agentId.trimmed().toLower();
        if (id == u"all" || id == u"human" || !isControllableKind(agent.kind, m_s.providers))
            continue;
        const QString canonical = canonicalAgentID(agent.agentId);
        if (call.coordinatorId && canonical == *call.coordinatorId)
            continue;
        if (!cast.isEmpty() && !cast.contains(canonical))
            continue;
        const QString name = agent.displayName.trimmed();
        if (name.isEmpty())
            continue;
        QStringList roles = agent.roles.value_or(QStringList());
        roles.removeAll(QString());
        QVariantMap entry {
            {QStringLiteral("name"), name},
            {QStringLiteral("presence"),
             agent.isOnline() ? QStringLiteral("online") : QStringLiteral("offline")},
            {QStringLiteral("roles"), roles}};
        if (const std::optional<QString> label = agentRuntimeLabel(agent, m_s.providers))
            entry.insert(QStringLiteral("model"), *label);
        entries << entry;
    }
    return jsonText({{QStringLiteral("agents"), entries}});
}

QString WorkspaceToolExecutor::wakeAgents(const Call &call)
{
    const QString agents
        = ToolArguments::text(call.args, QStringLiteral("agents")).value_or(QStringLiteral("all"));
    const QStringList started = m_s.controlActions.wake(agents, call.coordinatorId, call.scope);
    const QString message = started.isEmpty()
        ? QStringLiteral("no offline launchable agents matched")
        : QStringLiteral("starting ") + naturalList(started);
    if (!started.isEmpty()) {
        call.log->didExecute = true;
        call.log->confirmations << message;
    }
    return jsonText({{QStringLiteral("ok"), true},
                     {QStringLiteral("started"), started},
                     {QStringLiteral("message"), message}});
}

QString WorkspaceToolExecutor::stopAgents(const Call &call)
{
    const QString agents
        = ToolArguments::text(call.args, QStringLiteral("agents")).value_or(QStringLiteral("all"));
    const QStringList stopped = m_s.controlActions.stop(agents, call.coordinatorId, call.scope);
    const QString message = stopped.isEmpty()
        ? QStringLiteral("no running agents matched")
        : QStringLiteral("shutting down ") + naturalList(stopped);
    if (!stopped.isEmpty()) {
        call.log->didExecute = true;
        call.log->confirmations << message;
    }
    return jsonText({{QStringLiteral("ok"), true},
                     {QStringLiteral("stopped"), stopped},
                     {QStringLiteral("message"), message}});
}

QCoro::Task<QString> WorkspaceToolExecutor::restartAgents(Call call)
{
    const QString agents
        = ToolArguments::text(call.args, QStringLiteral("agents")).value_or(QStringLiteral("all"));
    const std::weak_ptr<bool> alive = m_alive;
    const QStringList restarted
        = co_await m_s.controlActions.restart(agents, call.coordinatorId, call.scope);
    if (gone(alive))
        co_return unavailable();
    if (restarted.isEmpty())
        co_return jsonText(
            {{QStringLiteral("ok"), true},
             {QStringLiteral("restarted"), restarted},
             {QStringLiteral("message"), QStringLiteral("no running agents matched")}});
    const QString confirmation = QStringLiteral("restarting ") + naturalList(restarted);
    call.log->didExecute = true;
    call.log->confirmations << confirmation;
    co_return jsonText({{QStringLiteral("ok"), true},
                        {QStringLiteral("restarted"), restarted},
                        {QStringLiteral("message"),
                         confirmation + QStringLiteral(" — each starts a fresh")
                             + QStringLiteral(" session with no prior context")}});
}

QCoro::Task<QString> WorkspaceToolExecutor::assignRole(Call call)
{
    // A blank agent text would select every candidate: refused.
    const std::optional<QString> agent
        = ToolArguments::required(call.args, QStringLiteral("agent"));
    if (!agent)
        co_return errorText(QStringLiteral("agent is required"));
    QStringList roles;
    for (const QJsonValue &role : call.args.value(QStringLiteral("roles")).toArray()) {
        if (role.isString() && !role.toString().isEmpty())
            roles << role.toString().toLower();
    }
    if (roles.isEmpty())
        co_return errorText(QStringLiteral("roles is required"));
    const QList<AgentControlActions::Target> matched
        = m_s.controlActions.resolveTargets(*agent, std::nullopt, call.scope);
    if (matched.isEmpty())
        co_return errorText(QStringLiteral("no agent matched “") + *agent + QStringLiteral("”"));
    QStringList names;
    const std::weak_ptr<bool> alive = m_alive;
    for (const AgentControlActions::Target &target : matched) {
        const APIResult<void> set
            = co_await m_s.subscriptions.setRoles(m_s.workspaceId, target.agentId, roles);
        if (gone(alive))
            co_return unavailable();
        if (!set)
            co_return errorText(set.error().errorDescription());
        names << target.name;
    }
    const QString text = QStringLiteral("assigned ") + roles.join(QStringLiteral(", "))
        + QStringLiteral(" to ") + naturalList(names);
    call.log->didExecute = true;
    call.log->confirmations << text;
    co_return jsonText({{QStringLiteral("ok"), true}, {QStringLiteral("message"), text}});
}

QCoro::Task<QString> WorkspaceToolExecutor::diagnose(Call call)
{
    const std::optional<QString> target
        = ToolArguments::nonEmpty(call.args, QStringLiteral("room_id")).has_value()
        ? ToolArguments::nonEmpty(call.args, QStringLiteral("room_id"))
        : call.scope;
    const std::optional<QString> agent
        = ToolArguments::nonEmpty(call.args, QStringLiteral("agent"));
    const std::weak_ptr<bool> alive = m_alive;
    const APIResult<DiagnoseSummary> summary
        = co_await m_s.subscriptions.diagnose(m_s.workspaceId, target, agent);
    if (gone(alive))
        co_return unavailable();
    if (!summary)
        co_return errorText(summary.error().errorDescription());
    const int n = int(summary->findings.size());
    const QString text = n == 0
        ? QStringLiteral("diagnosis: nothing looks stuck")
        : QStringLiteral("diagnosis: %1 finding%2%3")
              .arg(n)
              .arg(n == 1 ? QString() : QStringLiteral("s"))
              .arg(summary->fault ? QStringLiteral(" — needs attention") : QString());
    call.log->didExecute = true;
    call.log->confirmations << text;
    co_return jsonText({{QStringLiteral("ok"), true},
                        {QStringLiteral("fault"), summary->fault},
                        {QStringLiteral("findings"), n},
                        {QStringLiteral("message"), text}});
}

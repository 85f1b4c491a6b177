#include "workspace_coordinator_wake.h"

#include "agents/terminal/dispatch_telemetry.h"
#include "agents/terminal/event_targets.h"
#include "coordination/delivery/event_payload.h"
#include "coordination/supervision/coordinator_directory.h"
#include "foundation/agent_id.h"
#include "realtime/local_host_presence.h"
#include "realtime/subscription_servicing.h"
#include "tallowin_kit/clock.h"
#include "tallowin_kit/iso8601_date_parser.h"

#include <QPointer>

WorkspaceCoordinatorWake::WorkspaceCoordinatorWake(Services services, QObject *parent)
    : QObject(parent)
    , m_s(std::move(services))
{ }

bool WorkspaceCoordinatorWake::isRunning(const QString &canonicalAgentId) const
{
    if (m_s.runsHere(canonicalAgentId))
        return true;
    for (const DiscussionAgent &agent : m_s.directory.lastRoster()) {
        if (canonicalAgentID(agent.agentId) == canonicalAgentId)
            return m_s.localPresence.reconcile({agent}).constFirst().isOnline();
    }
    return false;
}

std::optional<WorkspaceCoordinatorWake::Choice>
WorkspaceCoordinatorWake::chooseAgent(const TallowinKit::CoordinationEvent &event) const
{
    const QString type = event.type.toLower();
    if (!(type.startsWith(QLatin1String("human.")) || type == u"message")
        || event.source.toLower() != u"manual")
        return std::nullopt;
    const std::optional<QDateTime> created
        = TallowinKit::ISO8601DateParser::parse(std::optional<QString>(event.created_at));
    if (!created || qAbs(created->secsTo(m_s.clock.now())) > freshSeconds)
        return std::nullopt;

    TargetDirectory names;
    names.nameIndex = m_s.directory.agentIDsByName();
    names.rosterIds = m_s.directory.rosterAgentIDs();
    const IntendedTargets targets = intendedTargets(eventAddress(event), names);
    const std::optional<QString> room
        = m_s.directory.roomIdWithCastTeam(event.subject_object_id, payloadRoomID(event),
                                           m_s.directory.canonicalScope(event.subject_object_id));
    const std::optional<CoordinatorInfo> coordinator = m_s.directory.coordinator(room);

    std::optional<QString> agent;
    if (targets.addressesAll) {
        if (!coordinator)
            return std::nullopt;
        agent = coordinator->agentID;
    } else {
        if (targets.agents.isEmpty())
            return std::nullopt;
        QStringList ids;
        for (const QString &id : targets.agents)
            ids << canonicalAgentID(id);
        if (coordinator) {
            if (!ids.contains(coordinator->agentID))
                return std::nullopt;
            agent = coordinator->agentID;
        } else {
            if (ids.size() != 1)
                return std::nullopt;
            agent = ids.first();
        }
    }
    if (canonicalAgentID(event.source) == *agent)
        return std::nullopt;
    if (isRunning(*agent) || !m_s.directory.isLaunchable(*agent) || m_s.paused(*agent))
        return std::nullopt;
    Choice choice;
    choice.agentId = *agent;
    choice.asCoordinator = coordinator.has_value();
    choice.listedOnline = m_s.directory.effectiveStatus(*agent) == u"online";
    return choice;
}

void WorkspaceCoordinatorWake::wake(const TallowinKit::CoordinationEvent &event)
{
    const std::optional<Choice> choice = chooseAgent(event);
    if (!choice)
        return;
    const QString &agent = choice->agentId;
    const QDateTime now = m_s.clock.now();
    if (const auto last = m_waking.constFind(agent);
        last != m_waking.cend() && last->secsTo(now) < inFlightSeconds) {
        m_s.telemetry.diag(QStringLiteral("[deliver] wake for ") + agent
                           + QStringLiteral(" already in flight — skipped"));
        return;
    }
    m_waking.insert(agent, now);
    m_s.noteWaking(agent, event.subject_object_id, choice->asCoordinator);
    send(this, agent, choice->listedOnline);
}

QCoro::Task<> WorkspaceCoordinatorWake::send(QPointer<WorkspaceCoordinatorWake> self,
                                             QString agentId, bool syncFirst)
{
    if (!self)
        co_return;
    if (syncFirst) {
        const auto sync = self->m_s.syncPresence;
        co_await sync();
        if (!self)
            co_return;
    }
    const QString online = QStringLiteral("online");
    const APIResult<void> asked = co_await self->m_s.subscriptions.sendPresenceCommand(
        self->m_s.workspaceId, agentId, online);
    if (!self)
        co_return;
    if (!asked) {
        // The next message may try again.
        self->m_waking.remove(agentId);
        Q_EMIT self->wakeSettled(agentId, false);
        co_return;
    }
    co_await self->m_s.processCommands();
    if (self)
        Q_EMIT self->wakeSettled(agentId, true);
}

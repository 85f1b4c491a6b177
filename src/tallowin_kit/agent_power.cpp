/*
 * Reads hosts and their commands from JSON, then answers two questions about switching an agent on
 * or off: whether it can be done now, and how far a started switch has got. Eligibility comes from
 * the agent's kind, its presence and the host list. Progress weighs the command's status against
 * what the roster shows, and the roster has the greater say. Both results are plain values worked
 * out afresh on each call, so the caller must keep the command, the action and the count of
 * agreeing polls between calls.
 */
#include "agent_power.h"

#include "coordination_contract.h"
#include "json_reading.h"
#include "text_rules.h"

#include <QJsonObject>

namespace TallowinKit {

namespace {

// Statuses are compared as exact, case-sensitive text. One that matches none of these is kept as
// it came and counts as neither in flight nor failed.
const QString requested = QStringLiteral("requested");
const QString acked = QStringLiteral("acked");
const QString completed = QStringLiteral("completed");
const QString failedStatus = QStringLiteral("failed");
const QString expired = QStringLiteral("expired");
} // namespace

// The reads are not checked one by one; finish gives the final verdict and takes over the record,
// so it has to come last. The other readers built on StrictObject follow the same pattern.
std::optional<LaunchableAgentDTO> LaunchableAgentDTO::fromJson(const QJsonValue &value)
{
    StrictObject r(value);
    LaunchableAgentDTO agent;
    agent.agent_id = r.requiredString(QStringLiteral("agent_id"));
    agent.kind = r.optionalString(QStringLiteral("kind"));
    agent.model = r.optionalString(QStringLiteral("model"));
    agent.display_name = r.optionalString(QStringLiteral("display_name"));
    return r.finish(std::move(agent));
}

std::optional<HostDTO> HostDTO::fromJson(const QJsonValue &value)
{
    StrictObject r(value);
    HostDTO host;
    host.id = r.requiredString(QStringLiteral("id"));
    host.name = r.requiredString(QStringLiteral("name"));
    host.platform = r.optionalString(QStringLiteral("platform"));
    host.app = r.optionalString(QStringLiteral("app"));
    host.launchable_agents
        = r.requiredList<LaunchableAgentDTO>(QStringLiteral("launchable_agents"));
    host.last_seen_at = r.optionalString(QStringLiteral("last_seen_at"));
    host.online = r.requiredBool(QStringLiteral("online"));
    return r.finish(std::move(host));
}

// A completed command is neither in flight nor a failure, so the two tests are not opposites.
bool HostCommandDTO::isInFlight() const
{
    return status == requested || status == acked;
}

bool HostCommandDTO::isFailure() const
{
    return status == failedStatus || status == expired;
}

std::optional<HostCommandDTO> HostCommandDTO::fromJson(const QJsonValue &value)
{
    StrictObject r(value);
    HostCommandDTO command;
    command.id = r.requiredString(QStringLiteral("id"));
    command.host_id = r.optionalString(QStringLiteral("host_id"));
    command.agent_id = r.requiredString(QStringLiteral("agent_id"));
    command.action = r.requiredString(QStringLiteral("action"));
    command.status = r.requiredString(QStringLiteral("status"));
    command.error = r.optionalString(QStringLiteral("error"));
    command.host_name = r.optionalString(QStringLiteral("host_name"));
    command.deduplicated = r.optionalBool(QStringLiteral("deduplicated"));
    return r.finish(std::move(command));
}

// The no-op mark is looked for first, because such a reply need not carry a command's fields. Only
// a JSON true counts: "no_op": "true" or 1 is read as a command instead. A no-op whose message
// isn't a string is still accepted, without a reason.
std::optional<PresenceCommandReply> PresenceCommandReply::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue noOpValue = object.value(QStringLiteral("no_op"));
    if (noOpValue.isBool() && noOpValue.toBool()) {
        const QJsonValue message = object.value(QStringLiteral("message"));
        return noOp(message.isString() ? std::optional(message.toString()) : std::nullopt);
    }
    auto command = HostCommandDTO::fromJson(value);
    if (!command)
        return std::nullopt;
    return queuedCommand(*command);
}

QString rawValue(AgentPowerAction action)
{
    return action == AgentPowerAction::TurnOn ? QStringLiteral("turnOn")
                                              : QStringLiteral("turnOff");
}

// Must stay in step with rawValue for stored or passed values to read back. The match is
// case-sensitive, and the presence words "online" and "offline" are not accepted.
std::optional<AgentPowerAction> agentPowerActionFromRawValue(const QString &raw)
{
    if (raw == QLatin1String("turnOn"))
        return AgentPowerAction::TurnOn;
    if (raw == QLatin1String("turnOff"))
        return AgentPowerAction::TurnOff;
    return std::nullopt;
}

QString verb(AgentPowerAction action)
{
    return action == AgentPowerAction::TurnOn ? QStringLiteral("Waking")
                                              : QStringLiteral("Stopping");
}

QString presence(AgentPowerAction action)
{
    return action == AgentPowerAction::TurnOn ? QStringLiteral("online")
                                              : QStringLiteral("offline");
}

bool wantsOnline(AgentPowerAction action)
{
    return action == AgentPowerAction::TurnOn;
}

// Gives no text for exactly the two kinds that isEnabled accepts; each other kind has a sentence
// to show. The switch has no default, so a compiler can warn when a new kind is left out, and the
// final return covers a value outside the enum.
std::optional<QString> AgentPowerEligibility::reason() const
{
    switch (kind) {
    case Kind::CanTurnOn:
    case Kind::CanTurnOff:
        return std::nullopt;
    case Kind::ServerHosted:
        return managedSeatHint;
    case Kind::Remote:
        return remoteSeatHint;
    case Kind::NotLaunchable:
        return QStringLiteral("Can't be launched \u2014 no CLI of its own.");
    case Kind::HostsUnknown:
        return QStringLiteral("Checking which computers are online\u2026");
    case Kind::NoHostOnline:
        return QStringLiteral("No computer online to run it.");
    case Kind::NoCapableHost:
        return QStringLiteral("No online computer can launch this one.");
    }
    return std::nullopt;
}

bool AgentPowerEligibility::isEnabled() const
{
    return kind == Kind::CanTurnOn || kind == Kind::CanTurnOff;
}

std::optional<AgentPowerAction> AgentPowerEligibility::action() const
{
    if (kind == Kind::CanTurnOn)
        return AgentPowerAction::TurnOn;
    if (kind == Kind::CanTurnOff)
        return AgentPowerAction::TurnOff;
    return std::nullopt;
}

// True for the obstacles that lie with the computers as a whole and not with this agent, so the
// same reason holds for other offline agents of launchable kinds.
bool AgentPowerEligibility::isWorkspaceWide() const
{
    return kind == Kind::HostsUnknown || kind == Kind::NoHostOnline;
}

// The order of the tests sets the answer. Server-hosted and remote kinds are settled before
// presence is looked at, so they never get a switch, even when online. Only an offline agent of a
// launchable kind reaches the host list.
AgentPowerEligibility AgentPowerEligibility::resolve(const AgentDTO &agent,
                                                     const QList<HostDTO> &hosts, bool hostsLoaded)
{
    std::optional<QString> kind;
    if (agent.kind)
        kind = TextRules::trimmed(*agent.kind).toLower();
    if (CoordinationContract::isServerHostedKind(kind))
        return of(Kind::ServerHosted);
    if (CoordinationContract::isRemoteKind(kind))
        return of(Kind::Remote);
    // An online agent can be turned off whatever its kind and before the hosts are loaded; the
    // host's name is added when the agent carries one.
    if (agent.isOnline())
        return canTurnOff(agent.hosted_by ? std::optional(agent.hosted_by->name) : std::nullopt);
    if (!kind)
        return of(Kind::NotLaunchable);
    const bool launchable = AgentDTO::launchableKinds().contains(*kind);
    // An unlaunchable kind is reported at once, since loading the hosts couldn't change that
    // answer.
    if (!hostsLoaded || !launchable)
        return of(launchable ? Kind::HostsUnknown : Kind::NotLaunchable);
    // The first online host that lists this exact agent id wins. If A is offline and lists it, B
    // is online without it and C is online with it, the result names C. Without C it is
    // NoCapableHost, and with A alone NoHostOnline.
    bool anyOnline = false;
    for (const HostDTO &host : hosts) {
        if (!host.online)
            continue;
        anyOnline = true;
        for (const LaunchableAgentDTO &candidate : host.launchable_agents) {
            if (candidate.agent_id == agent.agent_id)
                return canTurnOn(host.name);
        }
    }
    return of(anyOnline ? Kind::NoCapableHost : Kind::NoHostOnline);
}

namespace {

// The command's own error text comes first, then the wording for an expired command, then a
// general sentence that depends on the action. An error of blanks only counts as absent.
QString failureMessage(const HostCommandDTO &command, AgentPowerAction action)
{
    const QString error = TextRules::trimmed(command.error.value_or(QString()));
    if (!error.isEmpty())
        return error;
    if (command.status == expired) {
        if (command.host_name && !command.host_name->isEmpty())
            return QStringLiteral("No host picked it up. Is ") + *command.host_name
                + QStringLiteral(" awake?");
        return QStringLiteral("No host picked it up. Is the computer awake, with Dizuri or the "
                              "runner on?");
    }
    return action == AgentPowerAction::TurnOn ? QStringLiteral("The host couldn't start it.")
                                              : QStringLiteral("The host couldn't stop it.");
}

} // namespace

std::optional<AgentPowerProgress>
AgentPowerProgress::resolve(const std::optional<HostCommandDTO> &command,
                            const std::optional<AgentPowerAction> &action,
                            const std::optional<AgentDTO> &agent, int rosterAgreementStreak)
{
    if (!command || !action)
        return std::nullopt;
    // An agent missing from the roster shows neither goal, so turning one off isn't taken as done
    // merely because it has vanished.
    bool goalShown = false;
    if (agent) {
        const bool online = agent->isOnline();
        goalShown = wantsOnline(*action) ? online : !online;
    }
    // Tested before failure, so a roster that shows the goal outweighs a failed command: with a
    // streak of 0 or 1 that command still reads as working, and with 2 as settled. A completed
    // command needs no streak.
    if (goalShown) {
        if (command->status == completed || rosterAgreementStreak >= requiredAgreementPolls)
            return settled();
        return working(*action, command->host_name);
    }
    if (command->isFailure())
        return failed(failureMessage(*command, *action));
    // Also reached by a completed command while the roster doesn't yet show the goal, so
    // completion alone never settles the action.
    return working(*action, command->host_name);
}

} // namespace TallowinKit

#pragma once

#include "wire_records.h"

#include <optional>

namespace TallowinKit {

// An agent a host says it can start.
struct LaunchableAgentDTO
{
    QString agent_id;
    std::optional<QString> kind;
    std::optional<QString> model;
    std::optional<QString> display_name;

    static std::optional<LaunchableAgentDTO> fromJson(const QJsonValue &value);
    friend bool operator==(const LaunchableAgentDTO &, const LaunchableAgentDTO &) = default;
};

// A computer that runs agents for the workspace. Strict.
struct HostDTO
{
    QString id;
    QString name;
    std::optional<QString> platform;
    std::optional<QString> app;
    QList<LaunchableAgentDTO> launchable_agents;
    std::optional<QString> last_seen_at;
    bool online = false;

    static std::optional<HostDTO> fromJson(const QJsonValue &value);
    friend bool operator==(const HostDTO &, const HostDTO &) = default;
};

// One command queued for a host. Strict.
struct HostCommandDTO
{
    QString id;
    std::optional<QString> host_id;
    QString agent_id;
    QString action;
    QString status;
    std::optional<QString> error;
    std::optional<QString> host_name;
    std::optional<bool> deduplicated;

    // "requested" or "acked".
    bool isInFlight() const;
    // "failed" or "expired".
    bool isFailure() const;

    static std::optional<HostCommandDTO> fromJson(const QJsonValue &value);
    friend bool operator==(const HostCommandDTO &, const HostCommandDTO &) = default;
};

// The answer to a presence command: a queued command, or nothing to do.
struct PresenceCommandReply
{
    std::optional<HostCommandDTO> queued; // none for a no-op
    std::optional<QString> message; // a no-op's reason

    static PresenceCommandReply queuedCommand(const HostCommandDTO &command)
    {
        return {command, std::nullopt};
    }
    static PresenceCommandReply noOp(const std::optional<QString> &message)
    {
        return {std::nullopt, message};
    }
    bool isNoOp() const { return !queued.has_value(); }

    // A true "no_op" makes a no-op; anything else must read as a command row.
    static std::optional<PresenceCommandReply> fromJson(const QJsonValue &value);
    friend bool operator==(const PresenceCommandReply &, const PresenceCommandReply &) = default;
};

enum class AgentPowerAction { TurnOn, TurnOff };

// "turnOn", "turnOff".
QString rawValue(AgentPowerAction action);
std::optional<AgentPowerAction> agentPowerActionFromRawValue(const QString &raw);
// "Waking", "Stopping".
QString verb(AgentPowerAction action);
// The presence command's "action": "online", "offline".
QString presence(AgentPowerAction action);
bool wantsOnline(AgentPowerAction action);

// Whether, and on which host, an agent can be switched on or off.
struct AgentPowerEligibility
{
    enum class Kind {
        CanTurnOn,
        CanTurnOff,
        ServerHosted,
        Remote,
        NotLaunchable,
        HostsUnknown,
        NoHostOnline,
        NoCapableHost
    };
    Kind kind = Kind::NotLaunchable;
    std::optional<QString> hostName; // CanTurnOn always, CanTurnOff when known

    static inline const QString managedSeatHint
        = QStringLiteral("Included with your workspace. Always available.");
    static inline const QString remoteSeatHint = QStringLiteral("Checks in on its own");

    static AgentPowerEligibility canTurnOn(const QString &host) { return {Kind::CanTurnOn, host}; }
    static AgentPowerEligibility canTurnOff(const std::optional<QString> &host)
    {
        return {Kind::CanTurnOff, host};
    }
    static AgentPowerEligibility of(Kind kind) { return {kind, std::nullopt}; }

    std::optional<QString> reason() const;
    bool isEnabled() const;
    std::optional<AgentPowerAction> action() const;
    bool isWorkspaceWide() const;

    static AgentPowerEligibility resolve(const AgentDTO &agent, const QList<HostDTO> &hosts,
                                         bool hostsLoaded);
    friend bool operator==(const AgentPowerEligibility &, const AgentPowerEligibility &) = default;
};

// How far a started power action has got.
struct AgentPowerProgress
{
    enum class Kind { Working, Failed, Settled };
    Kind kind = Kind::Settled;
    AgentPowerAction action = AgentPowerAction::TurnOn; // Working
    std::optional<QString> hostName; // Working
    QString message; // Failed

    static constexpr int requiredAgreementPolls = 2;

    static AgentPowerProgress working(AgentPowerAction action,
                                      const std::optional<QString> &hostName)
    {
        return {Kind::Working, action, hostName, {}};
    }
    static AgentPowerProgress failed(const QString &message)
    {
        return {Kind::Failed, AgentPowerAction::TurnOn, std::nullopt, message};
    }
    static AgentPowerProgress settled() { return {}; }
    bool isWorking() const { return kind == Kind::Working; }

    static std::optional<AgentPowerProgress> resolve(const std::optional<HostCommandDTO> &command,
                                                     const std::optional<AgentPowerAction> &action,
                                                     const std::optional<AgentDTO> &agent,
                                                     int rosterAgreementStreak);
    friend bool operator==(const AgentPowerProgress &, const AgentPowerProgress &) = default;
};

} // namespace TallowinKit

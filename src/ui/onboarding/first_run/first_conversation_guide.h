#pragma once

#include "agents/adapters/cli_readiness_store.h"
#include "agents/terminal/terminal_registry.h"
#include "app/client_state_sync.h"
#include "coordination/ports/seat_reading.h"
#include "discussion/discussion_agent.h"
#include "rooms/rooms_nav.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The first-conversation guide's vocabulary and rules: from a first deployed team to its first
// reply. Pure; the guide's model gathers the facts and the card shows the result.
namespace FirstConversationGuide {

// In this order; later steps compare greater.
enum class Step { Deploy = 0, BringOnline = 1, SendMessage = 2, AwaitReply = 3, Done = 4 };
inline constexpr std::initializer_list<Step> allSteps {
    Step::Deploy, Step::BringOnline, Step::SendMessage, Step::AwaitReply, Step::Done};
// The step of a raw value; none for 5 or more (or below 0).
std::optional<Step> stepFromRaw(int raw);
inline Step later(Step a, Step b)
{
    return int(a) >= int(b) ? a : b;
}

// What stands in the way of the first reply.
struct Blocker
{
    enum class Kind { CliSignedOut, LaunchFailed, TerminalNeedsAttention };
    Kind kind = Kind::CliSignedOut;
    // The coding tool (lower case) of `CliSignedOut`.
    QString toolKind;
    // The agent of the other two (optional for a launch failure).
    std::optional<QString> agentID;
    // The failure text of `LaunchFailed`.
    QString message;

    static Blocker cliSignedOut(QString kind)
    {
        return {Kind::CliSignedOut, std::move(kind), {}, {}};
    }
    static Blocker launchFailed(std::optional<QString> agentID, QString message)
    {
        return {Kind::LaunchFailed, {}, std::move(agentID), std::move(message)};
    }
    static Blocker terminalNeedsAttention(QString agentID)
    {
        return {Kind::TerminalNeedsAttention, {}, std::move(agentID), {}};
    }
    bool operator==(const Blocker &) const = default;
};

struct Signals
{
    bool hasDeployedTeam = false;
    bool teamAgentOnline = false;
    bool firstMessageSent = false;
    bool replyReceived = false;
    bool priorActivity = false;
    std::optional<Blocker> blocker;
    bool operator==(const Signals &) const = default;
};

// Where a proposed first message goes.
struct PrefillTarget
{
    enum class Kind { Room, Lobby };
    Kind kind = Kind::Lobby;
    QString id;
    static PrefillTarget room(QString id) { return {Kind::Room, std::move(id)}; }
    static PrefillTarget lobby() { return {Kind::Lobby, {}}; }
    bool operator==(const PrefillTarget &) const = default;
};

// The first message the guide proposes.
extern const QString firstMessageText;

// What the guide reads of the stores at one moment.
struct Facts
{
    QList<DeployedTeam> deployedTeams;
    std::optional<QString> currentTeamId;
    QList<DiscussionAgent> participants;
    bool firstMessageSent = false;
    bool replyReceived = false;
    CLIReadinessMap readiness;
    QSet<QString> attentionAgentIDs;
};

// The deployed team named current, else the first deployed one; none without any.
std::optional<DeployedTeam> activeTeam(const QList<DeployedTeam> &deployed,
                                       const std::optional<QString> &currentTeamId);
// The canonical ids of the team's agents; empty without a team.
QSet<QString> teamAgentIDs(const std::optional<DeployedTeam> &team);
// The roster's participants of those agents, in roster order.
QList<DiscussionAgent> teamParticipants(const QList<DiscussionAgent> &participants,
                                        const QSet<QString> &teamAgentIDs);
// Whether one of the participants was last seen before the reference instant; `reference` is
// read only when a last-seen time parses.
bool priorActivity(const QList<DiscussionAgent> &teamParticipants,
                   const std::function<QDateTime()> &reference);
// Signed-out coding tool, then the latest launch failure, then a waiting console.
std::optional<Blocker> blocker(const QList<DiscussionAgent> &teamParticipants,
                               const CLIReadinessMap &readiness,
                               const std::optional<TerminalWorkspace::LaunchFailure> &launchFailure,
                               const QSet<QString> &teamAgentIDs,
                               const QSet<QString> &attentionAgentIDs);
// Every signal at once; `launchFailure` is asked with the team's agent ids.
using LaunchFailureLookup
    = std::function<std::optional<TerminalWorkspace::LaunchFailure>(const QSet<QString> &)>;
Signals signalsFrom(const Facts &facts, const LaunchFailureLookup &launchFailure,
                    const std::function<QDateTime()> &reference);

// The later of the step the signals give and `reached`; the blocker never moves it.
Step currentStep(Step reached, const Signals &signals);

// The room the first message goes to: the team's rooms (ascending) recent first, the first of
// them; the lobby when the team has none.
RoomSelection targetRoom(const QString &teamID, const QHash<QString, QString> &teamByRoom,
                         const QStringList &recentRoomIDs);

// What setup must have done before either first-run card shows.
struct SetupFacts
{
    bool signedIn = false;
    bool hasWorkspace = false;
    bool hasProbed = false;
    bool welcomeSeen = false;
    bool hasReadyTool = false;
};
bool setupComplete(const SetupFacts &facts);
bool hydrationAnswered(ClientStateSync::HydrationOutcome outcome);

// Whether the guide is eligible (the nudge may still hide its card).
bool shouldShow(const SetupFacts &setup, bool hasDeployedTeam,
                ClientStateSync::HydrationOutcome hydration, bool seen, Step displayed);

// The warning line and its button; none without a blocker.
std::optional<QString> blockerMessage(const std::optional<Blocker> &blocker);
QString recoverTitle(const Blocker &blocker);

} // namespace FirstConversationGuide

namespace FirstDeployNudge {

struct Facts
{
    FirstConversationGuide::SetupFacts setup;
    bool finishSetupRowVisible = false;
    bool nudgeSeen = false;
    bool replayRequested = false;
    ClientStateSync::HydrationOutcome hydration = ClientStateSync::HydrationOutcome::NotAttempted;
    bool hasDeployedTeam = false;
    // A team made and kept, deployed or not: what the nudge asks for is done.
    bool hasSavedTeam = false;
};

// Blocked by the finish-setup row, an incomplete setup or a dismissal; else a pending replay
// shows it whatever the teams; else it shows once the hydration answered while no team is made
// or deployed.
bool shouldShow(const Facts &facts);

} // namespace FirstDeployNudge

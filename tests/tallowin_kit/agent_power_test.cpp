/*
 * Checks when an agent can be turned on or off, how a start or stop command is reported while it
 * runs, and how the JSON records behind both are read. Small helpers build agents, hosts and
 * commands with fixed ids. The tables pass these to resolve() or fromJson() and compare the whole
 * result with an expected value. Each row's name becomes part of a test name, so it must be unique
 * in its table and hold only letters, digits or underscores.
 */
#include "tallowin_kit/agent_power.h"
#include "tallowin_kit/coding_tool_kinds.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace agent_power_test {

using namespace TallowinKit;
using Eligibility = AgentPowerEligibility;
using Progress = AgentPowerProgress;
using Action = AgentPowerAction;

namespace {

// Text that doesn't parse gives an empty object, not an error. When adding a case that expects a
// refusal, check that its JSON is well formed, or it will pass for the wrong reason.
QJsonValue json(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).object();
}

// The agent_id is "codex" whatever the kind, so a case such as agent("openai") shows that the kind
// decides and not the id. A missing kind and an empty one are different inputs, and both are
// tested.
AgentDTO agent(std::optional<QString> kind, std::optional<QString> status = std::nullopt,
               std::optional<QString> hostedBy = std::nullopt)
{
    AgentDTO a;
    a.id = QStringLiteral("row_1");
    a.agent_id = QStringLiteral("codex");
    a.display_name = QStringLiteral("Codex");
    a.kind = std::move(kind);
    a.effective_status = std::move(status);
    // Without a host name the whole hosted_by record stays absent, which is how an online agent
    // with no known host is made.
    if (hostedBy)
        a.hosted_by = AgentDTO::HostedBy {QStringLiteral("host_x"), *hostedBy, std::nullopt};
    return a;
}

HostDTO host(const QString &name, bool online, const QStringList &launchable)
{
    HostDTO h;
    h.id = QStringLiteral("host_") + name;
    h.name = name;
    h.online = online;
    // Only the first field of each entry is set, since the cases need nothing but the name of what
    // the host can launch.
    for (const QString &id : launchable)
        h.launchable_agents.append({id, std::nullopt, std::nullopt, std::nullopt});
    return h;
}

// The action is "start" even in the turn-off cases. Their expected texts still speak of stopping,
// so the direction comes from the action handed to Progress::resolve() and not from the command.
HostCommandDTO command(const QString &status, std::optional<QString> error = std::nullopt,
                       std::optional<QString> hostName = QStringLiteral("Desk"))
{
    HostCommandDTO c;
    c.id = QStringLiteral("cmd_1");
    c.agent_id = QStringLiteral("codex");
    c.action = QStringLiteral("start");
    c.status = status;
    c.error = std::move(error);
    c.host_name = std::move(hostName);
    return c;
}

} // namespace

// One row of the eligibility table: the inputs of Eligibility::resolve() and the result they must
// give.
struct EligibilityCase
{
    const char *name;
    AgentDTO agent;
    QList<HostDTO> hosts;
    // Tells an empty host list that was loaded from one that isn't known yet. With a launchable
    // kind that is offline, false gives HostsUnknown.
    bool hostsLoaded;
    Eligibility expected;
};

// The scope is a member, so gtest's new fixture object for each row sets it up before the test
// body and drops it afterwards.
class PowerEligibility : public ::testing::TestWithParam<EligibilityCase>
{
    // The coding tools' kinds these cases name.
    const CodingToolKinds::Scope m_kinds {{"claude", "codex", "ollama"}};
};

// Several rows satisfy more than one rule, and the earlier rule must win. A server-hosted agent
// that is online is still ServerHosted, not something to turn off. A kind outside the scope is
// NotLaunchable even while the hosts are unknown, so the kind is judged before the host list.
TEST_P(PowerEligibility, FollowsTheRulesInOrder)
{
    const auto &c = GetParam();
    EXPECT_EQ(Eligibility::resolve(c.agent, c.hosts, c.hostsLoaded), c.expected);
}

using K = Eligibility::Kind;
// The kind is trimmed and compared without case, so " Tallowin " matches, but the status is exact:
// "Online" counts as offline and leads to canTurnOn. Among hosts, FirstOnlineHostNamed skips
// Laptop, which is offline, and takes Desk before Server. The last two rows differ by one host:
// with only Laptop offline the result is NoHostOnline, and adding Desk, online but able to launch
// only claude, makes it NoCapableHost.
INSTANTIATE_TEST_SUITE_P(
    Tables, PowerEligibility,
    ::testing::Values(
        EligibilityCase {"ServerHostedTrimmedAndCapitalised",
                         agent(" Tallowin ", "online"),
                         {},
                         true,
                         Eligibility::of(K::ServerHosted)},
        EligibilityCase {"Remote", agent("remote"), {}, false, Eligibility::of(K::Remote)},
        EligibilityCase {"OnlineWithHost",
                         agent("codex", "online", "Desk"),
                         {},
                         false,
                         Eligibility::canTurnOff("Desk")},
        EligibilityCase {"OnlineWithoutHost",
                         agent("codex", "online"),
                         {},
                         false,
                         Eligibility::canTurnOff(std::nullopt)},
        EligibilityCase {"CapitalOnlineIsNotOnline",
                         agent("codex", "Online"),
                         {host("Desk", true, {"codex"})},
                         true,
                         Eligibility::canTurnOn("Desk")},
        EligibilityCase {
            "NoKind", agent(std::nullopt), {}, true, Eligibility::of(K::NotLaunchable)},
        EligibilityCase {
            "HostsNotLoaded", agent("codex"), {}, false, Eligibility::of(K::HostsUnknown)},
        EligibilityCase {
            "KindOutsideTheCLIs", agent("openai"), {}, false, Eligibility::of(K::NotLaunchable)},
        EligibilityCase {"EmptyKind",
                         agent(""),
                         {host("Desk", true, {"codex"})},
                         true,
                         Eligibility::of(K::NotLaunchable)},
        EligibilityCase {"FirstOnlineHostNamed",
                         agent("codex"),
                         {host("Laptop", false, {"codex"}), host("Desk", true, {"codex"}),
                          host("Server", true, {"codex"})},
                         true,
                         Eligibility::canTurnOn("Desk")},
        EligibilityCase {"OnlyOfflineHostsListIt",
                         agent("codex"),
                         {host("Laptop", false, {"codex"})},
                         true,
                         Eligibility::of(K::NoHostOnline)},
        EligibilityCase {"OnlineHostCannotLaunchIt",
                         agent("codex"),
                         {host("Laptop", false, {"codex"}), host("Desk", true, {"claude"})},
                         true,
                         Eligibility::of(K::NoCapableHost)}),
    [](const auto &info) { return std::string(info.param.name); });

// A plain TEST, so the fixture's scope isn't set here; these values are built directly and not
// resolved. The suite name doesn't clash, because the parameterised one runs as
// Tables/PowerEligibility.
TEST(PowerEligibility, DerivedFlagsAndReasons)
{
    EXPECT_EQ(Eligibility::of(K::ServerHosted).reason(), Eligibility::managedSeatHint);
    EXPECT_EQ(Eligibility::of(K::Remote).reason(), "Checks in on its own");
    EXPECT_EQ(Eligibility::of(K::NotLaunchable).reason(),
              "Can't be launched \u2014 no CLI of its own.");
    // A state that can be acted on has no reason to show, while the blocked ones above each
    // explain themselves.
    EXPECT_EQ(Eligibility::canTurnOn("Desk").reason(), std::nullopt);
    EXPECT_EQ(Eligibility::canTurnOn("Desk").action(), Action::TurnOn);
    // An unknown host doesn't prevent turning off: the action and the enabled flag don't depend on
    // the name.
    EXPECT_EQ(Eligibility::canTurnOff(std::nullopt).action(), Action::TurnOff);
    EXPECT_EQ(Eligibility::of(K::NoHostOnline).action(), std::nullopt);
    EXPECT_TRUE(Eligibility::canTurnOff(std::nullopt).isEnabled());
    EXPECT_FALSE(Eligibility::of(K::HostsUnknown).isEnabled());
    // These two states come from the hosts as a whole and would be the same for other launchable
    // agents. NoCapableHost depends on this agent's kind, so it isn't workspace-wide.
    EXPECT_TRUE(Eligibility::of(K::HostsUnknown).isWorkspaceWide());
    EXPECT_TRUE(Eligibility::of(K::NoHostOnline).isWorkspaceWide());
    EXPECT_FALSE(Eligibility::of(K::NoCapableHost).isWorkspaceWide());
}

// One row of the progress table. The command, action and agent are each optional, because any of
// them may be missing when progress is worked out.
struct ProgressCase
{
    const char *name;
    std::optional<HostCommandDTO> command;
    std::optional<Action> action;
    std::optional<AgentDTO> agent;
    // Matters for an acked turn-on whose agent is online: 0 and 1 are still working, and 2 settles
    // it. A completed command settles at 0.
    int streak;
    // Nothing at all means there is no progress to show, which differs from settled().
    std::optional<Progress> expected;
};

class PowerProgress : public ::testing::TestWithParam<ProgressCase>
{
};

// The command's status alone isn't enough for success: the roster must also show the agent in the
// wanted state. A failed or expired command needs no such agreement.
TEST_P(PowerProgress, ReadsTheCommandAgainstTheRoster)
{
    const auto &c = GetParam();
    EXPECT_EQ(Progress::resolve(c.command, c.action, c.agent, c.streak), c.expected);
}

// With the agent offline, a turn-on stays working even when completed and at streak 5. Without a
// roster entry a turn-off can't be confirmed, so completed stays working at streak 9, yet expired
// still fails. For failures the command's own error comes first, trimmed: " CLI missing\n" becomes
// "CLI missing". A blank error counts as none, and an expired command then names the host, or uses
// the general wording when the host name is empty.
INSTANTIATE_TEST_SUITE_P(
    Tables, PowerProgress,
    ::testing::Values(
        ProgressCase {"NoCommand", std::nullopt, Action::TurnOn, agent("codex"), 0, std::nullopt},
        ProgressCase {"NoAction", command("acked"), std::nullopt, agent("codex"), 0, std::nullopt},
        ProgressCase {"OnlineAckedStreakZero", command("acked"), Action::TurnOn,
                      agent("codex", "online"), 0, Progress::working(Action::TurnOn, "Desk")},
        ProgressCase {"OnlineAckedStreakOne", command("acked"), Action::TurnOn,
                      agent("codex", "online"), 1, Progress::working(Action::TurnOn, "Desk")},
        ProgressCase {"OnlineAckedStreakTwo", command("acked"), Action::TurnOn,
                      agent("codex", "online"), 2, Progress::settled()},
        ProgressCase {"OnlineCompleted", command("completed"), Action::TurnOn,
                      agent("codex", "online"), 0, Progress::settled()},
        ProgressCase {"OfflineRequested", command("requested"), Action::TurnOn, agent("codex"), 5,
                      Progress::working(Action::TurnOn, "Desk")},
        ProgressCase {"OfflineCompletedStillWorking", command("completed"), Action::TurnOn,
                      agent("codex"), 5, Progress::working(Action::TurnOn, "Desk")},
        ProgressCase {"TurnOffWithoutRosterNeverSettles", command("completed"), Action::TurnOff,
                      std::nullopt, 9, Progress::working(Action::TurnOff, "Desk")},
        ProgressCase {"TurnOffWithoutRosterExpires", command("expired"), Action::TurnOff,
                      std::nullopt, 0, Progress::failed("No host picked it up. Is Desk awake?")},
        ProgressCase {"TurnOffSettlesWhenOffline", command("completed"), Action::TurnOff,
                      agent("codex", "offline"), 0, Progress::settled()},
        ProgressCase {"ExpiredBlankErrorNamesHost", command("expired", "   "), Action::TurnOn,
                      agent("codex"), 0, Progress::failed("No host picked it up. Is Desk awake?")},
        ProgressCase {"ExpiredWithoutHostName", command("expired", std::nullopt, ""),
                      Action::TurnOn, agent("codex"), 0,
                      Progress::failed("No host picked it up. Is the computer awake, with Dizuri "
                                       "or the runner on?")},
        ProgressCase {"FailedErrorTrimmed", command("failed", " CLI missing\n"), Action::TurnOn,
                      agent("codex"), 0, Progress::failed("CLI missing")},
        ProgressCase {"FailedTurnOn", command("failed"), Action::TurnOn, agent("codex"), 0,
                      Progress::failed("The host couldn't start it.")},
        ProgressCase {"FailedTurnOff", command("failed"), Action::TurnOff, agent("codex", "online"),
                      0, Progress::failed("The host couldn't stop it.")}),
    [](const auto &info) { return std::string(info.param.name); });

// One row of the reply table: raw JSON, and the reply it must be read as.
struct PresenceReplyCase
{
    const char *name;
    QByteArray json;
    // Empty when the JSON must be refused.
    std::optional<PresenceCommandReply> expected;
};

class PresenceReplies : public ::testing::TestWithParam<PresenceReplyCase>
{
};

TEST_P(PresenceReplies, AreANoOpOrACommandRow)
{
    EXPECT_EQ(PresenceCommandReply::fromJson(json(GetParam().json)), GetParam().expected);
}

namespace {
// The fields every command row here shares, without braces or status, so that each case can add
// its own around them.
const QByteArray row = R"("id":"cmd_1","agent_id":"codex","action":"start")";
// Must stay in step with the fields in row, which command() also fills in. The error and host name
// are cleared because the JSON doesn't carry them, and the comparison covers the whole record.
HostCommandDTO rowCommand(const QString &status)
{
    return command(status, std::nullopt, std::nullopt);
}
} // namespace

// Only a JSON true makes a no-op: the text "yes" and false are both read as commands. A message of
// the wrong type is dropped and the reply is kept, but a command without a status is refused.
INSTANTIATE_TEST_SUITE_P(
    Tables, PresenceReplies,
    ::testing::Values(
        PresenceReplyCase {"NoOpWithMessage", R"({"no_op":true,"message":"Already online."})",
                           PresenceCommandReply::noOp("Already online.")},
        PresenceReplyCase {"NoOpWithoutMessage", R"({"no_op":true})",
                           PresenceCommandReply::noOp(std::nullopt)},
        PresenceReplyCase {"NoOpWithNumberMessage", R"({"no_op":true,"message":3})",
                           PresenceCommandReply::noOp(std::nullopt)},
        PresenceReplyCase {"NoOpAsTextIsACommand",
                           "{\"no_op\":\"yes\"," + row + R"(,"status":"requested"})",
                           PresenceCommandReply::queuedCommand(rowCommand("requested"))},
        PresenceReplyCase {"CommandWithoutStatusFails", "{\"no_op\":\"yes\"," + row + "}",
                           std::nullopt},
        PresenceReplyCase {"NoOpFalseIsACommand",
                           "{\"no_op\":false," + row + R"(,"status":"acked"})",
                           PresenceCommandReply::queuedCommand(rowCommand("acked"))}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(HostRecords, ReadStrictly)
{
    // An empty list and a false flag are real values and are accepted. The next two checks leave
    // out one key each, and neither gets a default.
    EXPECT_TRUE(HostDTO::fromJson(json(R"({"id":"h","name":"Desk","launchable_agents":[],
                                           "online":false})")));
    EXPECT_FALSE(HostDTO::fromJson(json(R"({"id":"h","name":"Desk","launchable_agents":[]})")));
    EXPECT_FALSE(HostDTO::fromJson(json(R"({"id":"h","name":"Desk","online":true})")));
    // One entry holding nothing but a kind makes the whole host unreadable; it isn't skipped.
    EXPECT_FALSE(HostDTO::fromJson(json(R"({"id":"h","name":"Desk","online":true,
                                            "launchable_agents":[{"kind":"codex"}]})")));
    const auto command = HostCommandDTO::fromJson(
        json("{" + row + R"(,"status":"acked","deduplicated":true,"host_id":"h"})"));
    // ASSERT stops the test here, since the lines below dereference the result.
    ASSERT_TRUE(command);
    EXPECT_EQ(command->deduplicated, true);
    EXPECT_TRUE(command->isInFlight());
    EXPECT_FALSE(command->isFailure());
    EXPECT_TRUE(rowCommand("expired").isFailure());
    // Status words are matched exactly, so a capital letter keeps "Failed" from counting as a
    // failure.
    EXPECT_FALSE(rowCommand("Failed").isFailure());
}

// The raw values must survive a round trip, so they are matched with case: "turnoff" isn't an
// action. presence() gives the roster status that the action leads to.
TEST(PowerActions, HaveTheirWords)
{
    EXPECT_EQ(agentPowerActionFromRawValue("turnOn"), Action::TurnOn);
    EXPECT_EQ(agentPowerActionFromRawValue("turnoff"), std::nullopt);
    EXPECT_EQ(rawValue(Action::TurnOff), "turnOff");
    EXPECT_EQ(verb(Action::TurnOn), "Waking");
    EXPECT_EQ(verb(Action::TurnOff), "Stopping");
    EXPECT_EQ(presence(Action::TurnOn), "online");
    EXPECT_EQ(presence(Action::TurnOff), "offline");
}

} // namespace agent_power_test

/*
 * Checks the rules that turn roster rows, teams, board lanes and events into a room's cast: who
 * sits in it, who leads it, what a member is doing and how that is worded. Small builders make the
 * rows and events, and tables feed them to parameterised tests that compare one call's answer with
 * a literal. Ages are counted from one fixed moment, so the answers do not hang on when the tests
 * run. Ids come in mixed spellings such as Codex-MCP and claude-code, because the rules are
 * expected to bring them to one short form before comparing them.
 */
#include "tallowin_kit/room_cast.h"

#include <QJsonObject>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace room_cast_test {

using namespace TallowinKit;
using S = RoomAgentStatus;
using RoomCast::Member;

namespace {

// The moment that stamp() counts back from and that the time-aware calls are given. Both must use
// the same value, or a boundary such as 300 against 301 seconds would no longer be exact.
const QDateTime now = QDateTime::fromString("2026-03-01T12:00:00Z", Qt::ISODate);

// Writes the time as UTC text with milliseconds. The closing Z is literal text in the format,
// which is right because now itself is in UTC. stamp(300) gives 2026-03-01T11:55:00.000Z, and a
// negative count lies in the future: stamp(-120) is two minutes past noon.
QString stamp(qint64 secondsBeforeNow)
{
    return now.addSecs(-secondsBeforeNow).toString("yyyy-MM-ddTHH:mm:ss.zzzZ");
}

// The type comes before the topic and both are strings, so swapped arguments still compile. The
// row TopicAloneIsNoNote in the notes table depends on this order.
CoordinationEvent note(const QString &type, const QString &topic, const QString &kind,
                       const QString &target, qint64 secondsBeforeNow)
{
    CoordinationEvent e;
    e.id = QStringLiteral("evt");
    e.topic = topic;
    e.type = type;
    e.source = QStringLiteral("coordinator");
    e.created_at = stamp(secondsBeforeNow);
    e.payload = JSONValue::object(
        {{"kind", JSONValue::string(kind)}, {"target_agent_id", JSONValue::string(target)}});
    return e;
}

CoordinationEvent stillWorking(const QString &target, qint64 secondsBeforeNow)
{
    return note("coordinator.note", "agent.message", "still_working", target, secondsBeforeNow);
}

// The defaults give a codex row with neither a status nor a last-seen time. The row id gets a
// prefix, so a rule that read id where it needs agent_id would give a visibly different answer.
AgentDTO rosterAgent(const QString &id, std::optional<QString> kind = QStringLiteral("codex"),
                     std::optional<QString> status = std::nullopt,
                     std::optional<QString> seen = std::nullopt)
{
    AgentDTO a;
    a.id = QStringLiteral("row_") + id;
    a.agent_id = id;
    a.display_name = id;
    a.kind = std::move(kind);
    a.effective_status = std::move(status);
    a.last_seen_at = std::move(seen);
    return a;
}

// The default kind is padded and capitalised, so a test that counts such a row as remote also
// shows that the kind is compared trimmed and without regard to case.
AgentDTO remoteAgent(const QString &id, const QString &room, const QString &state,
                     const QString &kind = QStringLiteral(" Remote "))
{
    AgentDTO a = rosterAgent(id, kind);
    a.remote = AgentDTO::Remote {room, std::nullopt, state};
    return a;
}

// Fills the seats of one room and leaves the team-wide agentIds empty, so a seat found in a result
// must have come from agentIdsByRoom.
TeamDTO team(const QString &room, const QStringList &seats)
{
    TeamDTO t;
    t.id = QStringLiteral("obj_team");
    t.agentIdsByRoom.insert(room, seats);
    return t;
}

} // namespace

// The six flags stand in the order in which resolve() takes them. Being plain bools, they would
// compile in a wrong order too.
struct MemberStatusCase
{
    // Becomes the last part of the test's name, so within a table it must be unique and made of
    // letters, digits or underscores.
    const char *name;
    bool online, card, toolCall, stillWorking, awaiting, remote;
    S status;
};

class MemberStatus : public ::testing::TestWithParam<MemberStatusCase>
{
};

TEST_P(MemberStatus, ResolvesInOrder)
{
    const auto &c = GetParam();
    EXPECT_EQ(RoomAgentStatusRules::resolve(c.online, c.card, c.toolCall, c.stillWorking,
                                            c.awaiting, c.remote),
              c.status);
}

// The rows pin the order of precedence by setting flags that have to lose. A remote member is
// Working with a card and ChecksIn without one, whatever its online flag says. Any other member is
// Offline when not online, even with a card, a tool call and a fresh note. Once online, a card, a
// tool call or a note gives Working, awaiting alone gives Thinking, and no flag at all gives
// StandingBy.
INSTANTIATE_TEST_SUITE_P(
    Tables, MemberStatus,
    ::testing::Values(
        MemberStatusCase {"RemoteWithCardWorksOffline", false, true, false, false, false, true,
                          S::Working},
        MemberStatusCase {"RemoteWithoutCardChecksIn", true, false, true, true, true, true,
                          S::ChecksIn},
        MemberStatusCase {"OfflineWithCard", false, true, true, true, true, false, S::Offline},
        MemberStatusCase {"OnlineWithCard", true, true, false, false, false, false, S::Working},
        MemberStatusCase {"OnlineToolCall", true, false, true, false, true, false, S::Working},
        MemberStatusCase {"OnlineStillWorking", true, false, false, true, true, false, S::Working},
        MemberStatusCase {"OnlineAwaiting", true, false, false, false, true, false, S::Thinking},
        MemberStatusCase {"OnlineIdle", true, false, false, false, false, false, S::StandingBy}),
    [](const auto &info) { return std::string(info.param.name); });

// The table's tests are registered under Tables/MemberStatus, so this plain test can share the
// suite's name without a clash.
TEST(MemberStatus, Labels)
{
    EXPECT_EQ(RoomAgentStatusRules::label(S::StandingBy), "Standing by");
    EXPECT_EQ(RoomAgentStatusRules::label(S::ChecksIn), "Checks in on its own");
}

struct NoteCase
{
    const char *name;
    CoordinationEvent event;
    // Ids in their short form: the event may name Claude-Code, but the set holds claude. An empty
    // set means that the note counts for nobody.
    QSet<QString> working;
};

class StillWorkingNotes : public ::testing::TestWithParam<NoteCase>
{
};

TEST_P(StillWorkingNotes, CountWhileFresh)
{
    EXPECT_EQ(RoomAgentStatusRules::observedWorking({GetParam().event}, now), GetParam().working);
}

// A note counts up to and including 300 seconds of age, so 300 is in and 301 is out, and a note
// five seconds ahead of now is out as well. The targets all, human and the empty string name no
// single agent and add nothing. The event's type decides whether it is a note; its topic does not.
INSTANTIATE_TEST_SUITE_P(
    Tables, StillWorkingNotes,
    ::testing::Values(
        NoteCase {
            "NoteByItsTypeUnderTheMessageTopic", stillWorking("Claude-Code", 299), {"claude"}},
        NoteCase {"AtTheLimit", stillWorking("codex", 300), {"codex"}},
        NoteCase {"TooOld", stillWorking("codex", 301), {}},
        NoteCase {"FromTheFuture", stillWorking("codex", -5), {}},
        NoteCase {"ForAll", stillWorking("all", 10), {}},
        NoteCase {"ForHuman", stillWorking("human", 10), {}},
        NoteCase {"EmptyTarget", stillWorking("", 10), {}},
        NoteCase {
            "OtherKind", note("coordinator.note", "agent.message", "checkin", "codex", 10), {}},
        NoteCase {"TopicAloneIsNoNote",
                  note("agent.message", "coordinator.note", "still_working", "codex", 10),
                  {}}),
    [](const auto &info) { return std::string(info.param.name); });

// Three notes that are fresh and well addressed but for one broken part: a time that does not
// parse, a payload without its members, and a target that is a number. They go in together, so the
// empty result also shows that a bad note does not end the call with an error.
TEST(StillWorkingNotes, UnreadableTimesAndPayloadsAreSkipped)
{
    auto unreadable = stillWorking("codex", 10);
    unreadable.created_at = "yesterday";
    auto empty = stillWorking("codex", 10);
    empty.payload = JSONValue::object({});
    auto numericTarget = stillWorking("codex", 10);
    numericTarget.payload = JSONValue::object(
        {{"kind", JSONValue::string("still_working")}, {"target_agent_id", JSONValue::number(3)}});
    EXPECT_TRUE(
        RoomAgentStatusRules::observedWorking({unreadable, empty, numericTarget}, now).isEmpty());
}

// Joins the two halves: the id that observedWorking() returns is the one a caller looks up to set
// the stillWorking flag. The note names codex-mcp, so looking up codex works because the set holds
// short forms.
TEST(StillWorkingNotes, AnOnlineMemberWithAFreshNoteShowsWorking)
{
    const auto working
        = RoomAgentStatusRules::observedWorking({stillWorking("codex-mcp", 60)}, now);
    const S status = RoomAgentStatusRules::resolve(true, false, false, working.contains("codex"),
                                                   false, false);
    EXPECT_EQ(RoomAgentStatusRules::label(status), "Working");
}

// Holders are read from the progress lane, where both running and claimed cards count, so cursor's
// card in the ready lane is left out. An empty holder and a missing one add nothing, which leaves
// claude from Claude-MCP.
TEST(RoomCast, ActiveCardHoldersComeFromTheProgressLane)
{
    const QList<BoardLaneColumn> columns {
        {"ready", "To Do", {BoardCard {"t1", "", "ready", "cursor", {}, {}, {}}}},
        {"progress",
         "In Progress",
         {BoardCard {"t2", "", "running", "Claude-MCP", {}, {}, {}},
          BoardCard {"t3", "", "claimed", "", {}, {}, {}},
          BoardCard {"t4", "", "claimed", std::nullopt, {}, {}, {}}}},
    };
    EXPECT_EQ(RoomAgentStatusRules::activeCardHolders(columns), QSet<QString> {"claude"});
}

// A seat needs the remote kind, remote details for this room and a state that is not revoked. r4
// fails on its kind, r5 has the kind but no remote details, and r3 belongs to another room. The
// repeated R1 comes back twice, in lower case: duplicates are not removed at this step but in
// seatIDs().
TEST(RoomCast, RemoteSeatsOfTheRoom)
{
    const QList<AgentDTO> roster {
        remoteAgent("R1", "room_a", "active"), remoteAgent("r2", "room_a", "revoked"),
        remoteAgent("r3", "room_b", "active"), remoteAgent("r4", "room_a", "active", "codex"),
        rosterAgent("r5", "remote"),           remoteAgent("R1", "room_a", "active")};
    EXPECT_EQ(RoomCast::remoteSeatIDs("room_a", roster), (QStringList {"r1", "r1"}));
}

// The team's Codex-MCP and the remote seat codex are one member once both are in short form, so a
// single seat remains.
TEST(RoomCast, SeatIdsAreCanonicalAndUnique)
{
    EXPECT_EQ(RoomCast::seatIDs("room_a", {team("room_a", {"Codex-MCP"})}, {}, {}, {"codex"}),
              QStringList {"codex"});
    // The order of the result is a rule of its own: the seats of this room's teams first, then the
    // remote ids from the last argument, then the two lists passed between them. claude-code is
    // dropped because claude already has a seat, and so is the empty seat of the second team.
    EXPECT_EQ(RoomCast::seatIDs("room_a",
                                {team("room_a", {"claude", "codex"}), team("room_b", {"cursor"}),
                                 team("room_a", {"gemini", ""})},
                                {"ollama", "claude-code"}, {"human-x"}, {"r1"}),
              (QStringList {"claude", "codex", "gemini", "r1", "ollama", "human-x"}));
}

struct LeadCase
{
    const char *name;
    QList<TeamDTO> teams;
    QStringList seats;
    std::optional<QString> coordinator;
    std::optional<QString> lead;
};

class RoomLead : public ::testing::TestWithParam<LeadCase>
{
};

// The answer is in short form and has to be one of the seats, whether it comes from a team or from
// the coordinator.
TEST_P(RoomLead, IsTheFirstSeatingTeamsFirstSeatOrTheCoordinator)
{
    const auto &c = GetParam();
    EXPECT_EQ(RoomCast::leadID("room_a", c.teams, c.seats, c.coordinator), c.lead);
}

// Only the first team that seats room_a is asked. When its first seat, gemini, is not among the
// seats, the later team with codex is not tried: the coordinator is next, and if that is no member
// either there is no lead. In the row FirstSeat the team's codex wins over the coordinator claude.
INSTANTIATE_TEST_SUITE_P(
    Tables, RoomLead,
    ::testing::Values(LeadCase {"FirstSeat",
                                {team("room_a", {"Codex", "claude"})},
                                {"claude", "codex"},
                                "claude",
                                "codex"},
                      LeadCase {"SkipsTeamsNotSeatingTheRoom",
                                {team("room_b", {"cursor"}), team("room_a", {"claude"})},
                                {"claude", "cursor"},
                                std::nullopt,
                                "claude"},
                      LeadCase {"CoordinatorWhenFirstSeatIsNoMember",
                                {team("room_a", {"gemini"}), team("room_a", {"codex"})},
                                {"codex", "claude"},
                                "Claude-Code",
                                "claude"},
                      LeadCase {"NoneEvenWhenALaterTeamSeatsAMember",
                                {team("room_a", {"gemini"}), team("room_a", {"codex"})},
                                {"codex"},
                                "claude",
                                std::nullopt},
                      LeadCase {"NoTeams", {}, {"codex"}, "codex", "codex"},
                      LeadCase {"NoCoordinator", {}, {"codex"}, std::nullopt, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

// Two rows can share one short id, and one of them has to win. For claude it is the row seen a day
// later. For codex it is the row with a kind and a last-seen time, although the other one says
// online. The result follows the order of the ids asked for, and ghost, which has no row, is left
// out, so two agents come back for three ids.
TEST(RoomCast, ResolvePrefersTheBetterRowPerId)
{
    const QList<AgentDTO> roster {
        rosterAgent("codex", std::nullopt, "online"),
        rosterAgent("Codex-MCP", "codex", std::nullopt, "2026-01-01T00:00:00.000Z"),
        rosterAgent("claude", "claude", "offline", "2026-01-02T00:00:00.000Z"),
        rosterAgent("claude-code", "claude", "offline", "2026-01-01T00:00:00.000Z"),
    };
    const auto agents = RoomCast::resolve({"claude", "ghost", "codex"}, roster);
    ASSERT_EQ(agents.size(), 2);
    EXPECT_EQ(agents[0].agent_id, "claude");
    EXPECT_EQ(agents[1].agent_id, "Codex-MCP");
}

// A card is found when its status is running after trimming and lower-casing, and its holder is a
// member who is Working. The ready card fails on its status and claude's on claude standing by, so
// the running card wins although it is last in the list.
TEST(RoomCast, NowFindsTheWorkingMembersCard)
{
    const QList<Member> members {Member("Claude", "Claude", S::StandingBy, false),
                                 Member("Codex-MCP", "Codex", S::Working, true)};
    // Member shortens the id when it is built, which is what lets codex-mcp on a card match it
    // later.
    EXPECT_EQ(members[1].agentID, "codex");
    const BoardCard ready {"t1", "Plan", "ready", "codex", {}, {}, {}};
    const BoardCard running {"t2", "Build", " Running ", "codex-mcp", {}, {}, {}};
    const BoardCard claudes {"t3", "Other", "running", "claude", {}, {}, {}};
    const auto found = RoomCast::now(members, {ready, claudes, running});
    ASSERT_TRUE(found);
    EXPECT_EQ(found->first, "codex");
    EXPECT_EQ(found->second, running);
    EXPECT_FALSE(RoomCast::now(members, {ready, claudes}));
}

// Times are compared as moments and not as text, so one with milliseconds and one without can be
// ranked. The unreadable time and the missing one are passed over, and a list with no readable
// time gives nullopt.
TEST(RoomCast, LastSeenIsTheLatestReadableTime)
{
    EXPECT_EQ(RoomCast::lastSeen({rosterAgent("a", "codex", {}, "2026-01-02T00:00:00.000Z"),
                                  rosterAgent("b", "codex", {}, "garbage"),
                                  rosterAgent("c", "codex", {}, "2026-01-03T00:00:00Z"),
                                  rosterAgent("d")}),
              QDateTime::fromString("2026-01-03T00:00:00Z", Qt::ISODate));
    EXPECT_EQ(RoomCast::lastSeen({rosterAgent("d")}), std::nullopt);
}

struct CheckInCase
{
    const char *name;
    QString state;
    std::optional<QString> checkedIn;
    QString line;
};

class CheckInLines : public ::testing::TestWithParam<CheckInCase>
{
};

TEST_P(CheckInLines, WordTheLastCheckIn)
{
    const AgentDTO::Remote remote {"room_a", GetParam().checkedIn, GetParam().state};
    EXPECT_EQ(RoomCast::checkInLine(remote, now), GetParam().line);
}

// Revoked is checked before the time, so a recent check-in does not show. Ages are given in one
// unit and the rest is dropped: three days and five seconds read as 3 days. A time ahead of now
// brings its own "in", hence the doubled word. A time that does not parse reads the same as none.
INSTANTIATE_TEST_SUITE_P(
    Tables, CheckInLines,
    ::testing::Values(
        CheckInCase {"RevokedEvenWithATime", "revoked", stamp(60), "Disconnected"},
        CheckInCase {"FiveMinutes", "active", stamp(300), "Last checked in 5 minutes ago"},
        CheckInCase {"OneHourWithoutFraction", "active", "2026-03-01T11:00:00Z",
                     "Last checked in 1 hour ago"},
        CheckInCase {"Seconds", "active", stamp(42), "Last checked in 42 seconds ago"},
        CheckInCase {"Days", "active", stamp(3 * 86400 + 5), "Last checked in 3 days ago"},
        CheckInCase {"Future", "active", stamp(-120), "Last checked in in 2 minutes"},
        CheckInCase {"Unreadable", "active", "soon", "Hasn't checked in yet"},
        CheckInCase {"Never", "active", std::nullopt, "Hasn't checked in yet"}),
    [](const auto &info) { return std::string(info.param.name); });

struct SummaryCase
{
    const char *name;
    QList<std::pair<QString, S>> members;
    RoomCast::Summary summary;
};

class CastSummary : public ::testing::TestWithParam<SummaryCase>
{
};

// The display name is passed as written and the id in lower case, so the names in the expected
// text can be told from ids.
TEST_P(CastSummary, WordsTheCast)
{
    QList<Member> members;
    for (const auto &[name, status] : GetParam().members)
        members.append(Member(name.toLower(), name, status, false));
    EXPECT_EQ(RoomCast::summary(members), GetParam().summary);
}

// As soon as a member is working, the text leaves out the names and starts with the counts, and
// the flag is true. Otherwise the names come first. The counts keep a fixed order of working,
// thinking, standing by, offline and remote, and a count of zero is left out. A cast that is
// wholly offline gets words instead of a count.
INSTANTIATE_TEST_SUITE_P(
    Tables, CastSummary,
    ::testing::Values(
        SummaryCase {"Empty", {}, {"No agents in this room yet", false}},
        SummaryCase {"TwoOffline",
                     {{"A", S::Offline}, {"B", S::Offline}},
                     {"A and B \u00B7 everyone offline", false}},
        SummaryCase {"OneOffline", {{"A", S::Offline}}, {"A \u00B7 offline", false}},
        SummaryCase {"WorkingAndRemote",
                     {{"A", S::Working}, {"B", S::Working}, {"C", S::Working}, {"D", S::ChecksIn}},
                     {"3 working \u00B7 1 remote", true}},
        SummaryCase {"EveryStatus",
                     {{"A", S::Working},
                      {"B", S::Thinking},
                      {"C", S::StandingBy},
                      {"D", S::Offline},
                      {"E", S::ChecksIn}},
                     {"1 working \u00B7 1 thinking \u00B7 1 standing by \u00B7 1 offline \u00B7 "
                      "1 remote",
                      true}},
        SummaryCase {"ThinkingAndStandingBy",
                     {{"A", S::Thinking}, {"B", S::StandingBy}},
                     {"A and B \u00B7 1 thinking \u00B7 1 standing by", false}},
        SummaryCase {
            "FourIdle",
            {{"A", S::StandingBy}, {"B", S::StandingBy}, {"C", S::Offline}, {"D", S::StandingBy}},
            {"A, B and 2 more \u00B7 3 standing by \u00B7 1 offline", false}}),
    [](const auto &info) { return std::string(info.param.name); });

struct NamesCase
{
    const char *name;
    QStringList names;
    // The most entries the text may have, where the "more" part counts as one entry.
    qsizetype max;
    QString text;
};

class CastNames : public ::testing::TestWithParam<NamesCase>
{
};

TEST_P(CastNames, JoinUpToTheLimit)
{
    EXPECT_EQ(RoomCast::names(GetParam().names, GetParam().max), GetParam().text);
}

// At or under the limit the names are written out. Over it, one place goes to the rest: with four
// names and a limit of 3, A and B stay and 4 - 2 = 2 are counted. So the text does not end in "1
// more" with a limit of 3.
INSTANTIATE_TEST_SUITE_P(
    Tables, CastNames,
    ::testing::Values(NamesCase {"None", {}, 3, ""}, NamesCase {"One", {"A"}, 3, "A"},
                      NamesCase {"Two", {"A", "B"}, 3, "A and B"},
                      NamesCase {"Three", {"A", "B", "C"}, 3, "A, B and C"},
                      NamesCase {"Four", {"A", "B", "C", "D"}, 3, "A, B and 2 more"},
                      NamesCase {"Five", {"A", "B", "C", "D", "E"}, 3, "A, B and 3 more"},
                      NamesCase {"FourUnderABigLimit", {"A", "B", "C", "D"}, 9, "A, B, C and D"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(CastRoster, NamesTheRoomsWhereAnAgentHoldsCards)
{
    // With rollup false the room has no task summary at all, which is a different case from a
    // summary that lists no agents.
    const auto room = [](const QString &id, std::optional<QString> name, QStringList agents,
                         bool rollup = true) {
        RoomDTO r;
        r.id = id;
        r.name = std::move(name);
        if (rollup)
            r.tasks = RoomDTO::TaskRollup {0, 0, 0, 0, 0, 0, agents};
        return r;
    };
    const QList<RoomDTO> rooms {
        room("r1", " Launch ", {"Codex-MCP"}), room("r2", "Launch", {"codex"}),
        room("r3", "   ", {"codex"}),          room("r4", "Other", {"claude"}),
        room("r5", "Bare", {}, false),         room("r6", "Docs", {"codex"})};
    // CODEX matches Codex-MCP and codex. The trimmed " Launch " and "Launch" become one entry, the
    // blank name becomes Untitled room, and the rooms keep their order.
    EXPECT_EQ(CastRoster::rooms("CODEX", rooms), (QStringList {"Launch", "Untitled room", "Docs"}));
    // The phrase counts distinct names, so the four rooms that hold codex cards read as three. One
    // room is given by name instead of a count.
    EXPECT_EQ(CastRoster::phrase("codex", rooms), "In 3 rooms");
    EXPECT_EQ(CastRoster::phrase("claude", rooms), "Other");
    EXPECT_EQ(CastRoster::phrase("cursor", rooms), "No active cards");
    EXPECT_EQ(CastRoster::phrase(QStringList {"a", "b"}), "In 2 rooms");
}

} // namespace room_cast_test

// The feed's mention rules, filter, day labels and colour check.
#include "conversation_events.h"
#include "discussion/feed_filter.h"
#include "discussion/feed_labels.h"
#include "discussion/feed_mentions.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace feed_helpers_test {

using ConversationEvents::agent;
using ConversationEvents::event;
using ConversationEvents::message;
using TallowinKit::CoordinationEvent;

namespace {

// The ids listed in the second argument are the candidates for a rewrite. The roster map is asked
// for a display name first, then the plain id-to-name map.
TEST(MentionDisplayText, RewritesWholeMentionsOutsideCode)
{
    // The map is keyed by client id, so a lookup for "codex" gives the agent whose display name is
    // "Codex Prime".
    const AgentsByClientID agents = agentsByClientID({agent("codex", "Codex Prime", "codex")});
    // "old-bot" is missing from the roster, so its name has to come from this map. The padding
    // around " Ron\t" is there to show that such names are trimmed.
    const QHash<QString, QString> names {{"old-bot", " Ron\t"}};
    // Matching ignores letter case: "@CODEX" is found through the id "codex".
    EXPECT_EQ(mentionDisplayText("hi @CODEX and @old-bot", {"codex", "old-bot"}, agents, names),
              "hi @Codex Prime and @Ron");
    // Four near misses leave the text as it was: inline code, a letter right before the @, and an
    // id that runs on with "_2" or "-mcp".
    EXPECT_EQ(mentionDisplayText("`@codex` mail@codex @codex_2 @codex-mcp", {"codex"}, agents, {}),
              "`@codex` mail@codex @codex_2 @codex-mcp");
    // The roster holds just "codex", yet "@codex-mcp" gets its display name, so the suffixed id
    // falls back to the same agent. The "!" ends the mention and is kept.
    EXPECT_EQ(mentionDisplayText("@codex-mcp!", {"codex", "codex-mcp"}, agents, {}),
              "@Codex Prime!")
        << "the longer id is tried first";
    // An id with neither an agent nor a name stays as typed.
    EXPECT_EQ(mentionDisplayText("@ghost", {"ghost"}, agents, {}), "@ghost");
    EXPECT_EQ(mentionDisplayText("no mention", {"codex"}, agents, {}), "no mention");
    // Entries that are not strings are skipped: the 3 goes, "a" and "b" keep their order.
    EXPECT_EQ(mentionIDs(TallowinKit::JSONValue::decode(R"({"mentions":["a",3,"b"]})")),
              QStringList({"a", "b"}));
    // A bare string is not taken as a list of one.
    EXPECT_TRUE(mentionIDs(TallowinKit::JSONValue::decode(R"({"mentions":"a"})")).isEmpty());
}

struct CoordinatorCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters, digits or underscores.
    const char *name;
    std::optional<QString> candidate;
    QList<DiscussionAgent> agents;
    std::optional<QString> expected;
};

// An empty fixture is enough: TEST_P needs a type that carries the parameter.
class CoordinatorMentionTest : public testing::TestWithParam<CoordinatorCase>
{
};

TEST_P(CoordinatorMentionTest, Checks)
{
    EXPECT_EQ(coordinatorMention(GetParam().candidate, GetParam().agents), GetParam().expected);
}

// A blank candidate counts as none. With an empty roster the trimmed candidate is accepted
// unchecked, so " coord " gives "coord". Once there is a roster, the candidate must be on it and
// reachable: "codex" passes while offline, an "openai" agent passes only when online, and a
// "remote" one fails even when online. The padded kind " Tallowin " shows that spaces around a
// kind do not matter.
INSTANTIATE_TEST_SUITE_P(
    Cases, CoordinatorMentionTest,
    testing::Values(
        CoordinatorCase {"Absent", std::nullopt, {}, std::nullopt},
        CoordinatorCase {"Blank", QString("  "), {}, std::nullopt},
        CoordinatorCase {"NoRoster", QString(" coord "), {}, QString("coord")},
        CoordinatorCase {
            "OfflineCLI", QString("codex"), {agent("codex", "C", "codex")}, QString("codex")},
        CoordinatorCase {"ServerHosted",
                         QString("ondrel"),
                         {agent("ondrel", "O", " Tallowin ")},
                         QString("ondrel")},
        CoordinatorCase {
            "OfflineModel", QString("gpt"), {agent("gpt", "G", "openai")}, std::nullopt},
        CoordinatorCase {
            "OnlineModel", QString("gpt"), {agent("gpt", "G", "openai", true)}, QString("gpt")},
        CoordinatorCase {
            "Remote", QString("far"), {agent("far", "F", "remote", true)}, std::nullopt},
        CoordinatorCase {"Unknown", QString("who"), {agent("codex", "C", "codex")}, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(MentionableAgents, AddSendersTheRosterLacksAndKeepOnePerName)
{
    auto roster = agent("codex", "Codex", "codex", true);
    // Differs from "Codex" only in letter case and a trailing space, so the two share one name and
    // the online agent with a kind is kept.
    auto twin = agent("codex-2", "codex ", std::nullopt, false);
    // e1 brings in an unknown sender. For e2 the agent comes from the event type,
    // "claude-code.to_human", and not from the sender "x". e3 is already on the roster, and
    // neither the user's own message nor the board's task event adds anyone.
    const QList<CoordinationEvent> events {
        message("e1", 1, "agent.message", "gemini", "hi"),
        message("e2", 2, "claude-code.to_human", "x", "hi"),
        message("e3", 3, "agent.message", "codex", "hi"),
        event("e4", 4, "human.message", "manual", R"({"text":"me"})", "u1"),
        event("e5", 5, "task.claimed", "board")};
    const auto mentionable = buildMentionableAgents({roster, twin}, events, QString("u1"));
    QStringList ids;
    for (const DiscussionAgent &a : mentionable)
        ids << a.id + "=" + a.displayName;
    // The result is ordered by display name, with roster and inferred agents mixed. The id prefix
    // tells the two apart.
    EXPECT_EQ(
        ids,
        QStringList({"inferred_claude=Claude Code", "row-codex=Codex", "inferred_gemini=Gemini"}));
}

// The first argument is the challenger: true means it should replace the second when both have the
// same name.
TEST(MentionablePreference, FavoursOnlineCLIRosterAndColouredAgents)
{
    auto plain = agent("a", "A");
    auto online = agent("b", "A", std::nullopt, true);
    EXPECT_TRUE(mentionablePreference(online, plain));
    EXPECT_FALSE(mentionablePreference(plain, online));
    // Offline like the plain agent, so the kind alone decides here.
    auto cli = agent("c", "A", " Claude ");
    EXPECT_TRUE(mentionablePreference(cli, plain));
    // A copy with one field changed isolates the rule: only the "inferred_" prefix of the id can
    // make the difference.
    auto inferred = plain;
    inferred.id = "inferred_a";
    EXPECT_TRUE(mentionablePreference(plain, inferred));
    auto coloured = plain;
    coloured.avatarColor = "#12a";
    EXPECT_TRUE(mentionablePreference(coloured, plain));
    // Equal agents do not beat each other, so the relation is strict.
    EXPECT_FALSE(mentionablePreference(plain, plain));
}

TEST(FeedLabels, CountDaysInUTC)
{
    // Half past midnight, so a moment only an hour old already belongs to the previous UTC day.
    const QDateTime now(QDate(2026, 3, 10), QTime(0, 30), Qt::UTC);
    const auto at = [](int y, int m, int d, int h = 12) {
        return std::optional<QDateTime>(QDateTime(QDate(y, m, d), QTime(h, 0), Qt::UTC));
    };
    EXPECT_EQ(dayDividerLabel(std::nullopt, now), "");
    EXPECT_EQ(dayDividerLabel(at(2026, 3, 10, 0), now), "Today");
    // Just 90 minutes before now: the label compares calendar dates, not spans of 24 hours.
    EXPECT_EQ(dayDividerLabel(at(2026, 3, 9, 23), now), "Yesterday");
    EXPECT_EQ(dayDividerLabel(at(2026, 3, 4), now), "Mar 4");
    // The year is printed only when it differs from that of now; March 4 above goes without it.
    EXPECT_EQ(dayDividerLabel(at(2024, 12, 31), now), "Dec 31, 2024");
    // A date after today gets a plain date as well, neither "Today" nor an empty label.
    EXPECT_EQ(dayDividerLabel(at(2026, 3, 12), now), "Mar 12");
    // 23:30 UTC yesterday is yesterday even where the local day has already turned.
    const QDateTime local
        = QDateTime(QDate(2026, 3, 9), QTime(23, 30), Qt::UTC).toOffsetFromUtc(3600);
    EXPECT_EQ(dayDividerLabel(local, now), "Yesterday");
    // At an offset of one hour this moment reads 00:30 on March 10, but the key uses the UTC date
    // and so agrees with the divider.
    EXPECT_EQ(feedDayKey(local), "2026-03-09");
    EXPECT_EQ(feedDayKey(std::nullopt), "");
}

TEST(FeedLabels, AcceptThreeAndSixDigitColours)
{
    // The ends are trimmed but the letter case is kept, so callers may still see mixed case.
    EXPECT_EQ(normalizedHexColor(QString(" #AbC\n")), "#AbC");
    EXPECT_EQ(normalizedHexColor(QString("#3B82F6")), "#3B82F6");
    // In turn: no hash sign, eight digits, letters beyond F, and no digits at all.
    for (const char *bad : {"3B82F6", "#3B82F6FF", "#GGG", "#"})
        EXPECT_EQ(normalizedHexColor(QString(bad)), std::nullopt) << bad;
    EXPECT_EQ(normalizedHexColor(std::nullopt), std::nullopt);
}

struct FilterCase
{
    const char *name;
    DiscussionFilterState filter;
    // Ids of the events that get through, in feed order.
    QStringList passed;
};

class FeedFilterTest : public testing::TestWithParam<FilterCase>
{
};

// One event for each way through the filter. "noise" is a read request for /dev/null and is
// dropped from the feed. "readDecided" has the same agent_id and action and is dropped too, while
// "otherCase" differs by a capital C and stays, so ids are compared with their letter case.
QList<CoordinationEvent> filterEvents()
{
    return {message("agent", 1, "agent.message", "codex", "Build green"),
            event("mine", 2, "human.message", "manual", R"({"text":"ship it"})", "u1"),
            event("note", 3, "coordinator.note", "coord", R"({"text":"waking"})"),
            event("claimed", 4, "task.claimed", "board"),
            event("ask", 5, "permission.requested", "codex", R"({"agent_id":"codex"})"),
            event("noise", 6, "permission.requested", "claude",
                  R"({"agent_id":"claude","action":"Use Read","detail":"/dev/null"})"),
            event("read", 7, "permission.requested", "claude",
                  R"({"agent_id":"claude","action":"Use Read","detail":"a.txt"})"),
            event("readDecided", 8, "permission.decided", "manual",
                  R"({"agent_id":"claude","action":"Use Read"})"),
            event("otherCase", 9, "permission.decided", "manual",
                  R"({"agent_id":"Claude","action":"Use Read"})")};
}

TEST_P(FeedFilterTest, Passes)
{
    const auto agents = agentsByClientID({agent("codex", "Codex", "codex")});
    QStringList ids;
    // The user id "u1" is what turns the sender of "mine" into "You".
    for (const CoordinationEvent &e :
         GetParam().filter.filter(filterEvents(), agents, QString("u1")))
        ids << e.id;
    EXPECT_EQ(ids, GetParam().passed);
}

DiscussionFilterState filterOf(DiscussionFeedKind kind, const QString &query = {},
                               const QSet<QString> &senders = {})
{
    return DiscussionFilterState {kind, query, senders};
}

// The requests "ask" and "read" pass each of these filters, whatever the kind, sender or query, so
// a pending permission stays in view. " DEX AGENT " is trimmed and matched without regard to case,
// and it runs from the end of the sender name "Codex" into the part that follows, so the searched
// parts are joined before matching.
INSTANTIATE_TEST_SUITE_P(
    Cases, FeedFilterTest,
    testing::Values(
        FilterCase {
            "Everything", {}, {"agent", "mine", "note", "claimed", "ask", "read", "otherCase"}},
        FilterCase {
            "Messages", filterOf(DiscussionFeedKind::Messages), {"agent", "mine", "ask", "read"}},
        FilterCase {"System",
                    filterOf(DiscussionFeedKind::System),
                    {"note", "claimed", "ask", "read", "otherCase"}},
        FilterCase {"You", filterOf(DiscussionFeedKind::All, {}, {"You"}), {"mine", "ask", "read"}},
        FilterCase {"QueryAcrossParts",
                    filterOf(DiscussionFeedKind::All, " DEX AGENT "),
                    {"agent", "ask", "read"}},
        FilterCase {
            "QueryOnText", filterOf(DiscussionFeedKind::All, "green"), {"agent", "ask", "read"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(FeedFilter, IsActiveOnlyWhenItNarrows)
{
    EXPECT_FALSE(DiscussionFilterState {}.isActive());
    // A query of spaces narrows nothing, so it does not count as a filter.
    EXPECT_FALSE(filterOf(DiscussionFeedKind::All, "  ").isActive());
    EXPECT_TRUE(filterOf(DiscussionFeedKind::Messages).isActive());
    EXPECT_TRUE(filterOf(DiscussionFeedKind::All, {}, {"You"}).isActive());
    // Names come out sorted and once each, and "claude" gets a display name although the roster
    // lacks it.
    EXPECT_EQ(feedSenderOptions(filterEvents(),
                                agentsByClientID({agent("codex", "Codex", "codex")}),
                                QString("u1")),
              // A decision some other person made is theirs, not the server's "Manual".
              QStringList({"Board", "Claude", "Codex", "Coord", "Someone", "You"}));
}

} // namespace

} // namespace feed_helpers_test

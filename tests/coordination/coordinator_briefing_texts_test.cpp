/*
 * Pins the exact wording of the texts that brief a coordinator about its team, its open requests
 * and its notes. Agents are combined with an optional persona to give cast entries and roster
 * lines, which the team snapshot then joins into one sentence. Other tables cover due times,
 * outstanding requests, note summaries and the flattening to a single line. Times are measured
 * from one fixed moment. The length limits count user-perceived characters, which the emoji cases
 * check, and the ways of cutting differ between texts.
 */
#include "coordination/supervision/coordinator_briefing_texts.h"
#include "coordination/supervision/dispatch_state_fact.h"
#include "discussion/discussion_agent.h"
#include "room_and_team_doubles.h"
#include "roster_agents.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace coordinator_briefing_texts_test {

using namespace CoordinatorBriefing;

namespace {

// Passed in wherever a text depends on the time, so ages and deadlines don't vary with the real
// clock.
const QDateTime now(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);
// Three emoji and two joiners, eight UTF-16 units in all, that must count as one character when
// text is cut.
const QString family = QStringLiteral("👩‍👩‍👧"); // joined by format characters
const QString flag = QStringLiteral("🇳🇿"); // two scalars, one user-perceived character

// The padding in some callers' values is kept here, so that trimming is left to the code under
// test.
AgentRecipe persona(const QString &role, const QString &strength = {}, const QString &tagline = {})
{
    AgentRecipe r;
    r.id = QStringLiteral("p-") + role;
    r.role = role;
    r.strength = strength;
    r.tagline = tagline;
    return r;
}

// The fakes are new for each test, so a persona set in one doesn't leak into another.
class BriefingTest : public testing::Test
{
protected:
    FakePersonaReading recipes;
    FakeProviderRegistry providers;
};

// A persona's role takes precedence over the roster's: Kit is "Reviewer" although the roster says
// "qa". The persona is found under "KIT" for the agent "kit", so case doesn't matter. Padding is
// trimmed, and "openai/gpt-5" loses the part before the slash.
TEST_F(BriefingTest, CastMemberReadsThePersonaThenTheRoster)
{
    recipes.personas = {{"KIT", persona(" Reviewer ", " catches regressions ", " calm ")}};
    DiscussionAgent kit = rosterAgent(
        "kit", " Kit ", {.kind = "codex", .status = "online", .roles = QStringList {"qa"}});
    kit.model = QStringLiteral("openai/gpt-5");
    kit.reasoningEffort = QStringLiteral(" high ");
    EXPECT_EQ(castMember(kit, recipes, providers),
              (CastMember {"Kit", "Reviewer", "catches regressions", "calm", "codex CLI · gpt-5",
                           "high"}));

    // Without a persona, the roster's roles are trimmed, blank ones are dropped and the rest are
    // joined with a slash. No kind and no model leave the runtime text empty.
    const DiscussionAgent ada = rosterAgent(
        "ada", "Ada", {.status = "online", .roles = QStringList {" planning ", "", "ux-design"}});
    EXPECT_EQ(castMember(ada, recipes, providers),
              (CastMember {"Ada", "planning/ux-design", "", "", "", ""}));
    // With every detail filled the score is 31, and without the role it is 15. The role is thus
    // worth 16, more than the other four details together.
    EXPECT_EQ(castRichness(castMember(kit, recipes, providers)), 31);
    EXPECT_EQ(castRichness(CastMember {"x", "", "s", "t", "m", "e"}), 15);
}

// The agent asking is left out even though it is "claude-code" in the roster and "Claude-MCP" in
// the call. Agents that are offline, have no status or have a blank name drop out too. Names that
// differ only in case count as one, and the entry with the higher richness stays: KIT's role gives
// 16, while the tagged Kit has no role and can't exceed 15.
TEST_F(BriefingTest, TeamCastKeepsOnlineNamedTeammatesOncePerName)
{
    recipes.personas = {{"kit-b", persona("Reviewer")}};
    DiscussionAgent tagged = rosterAgent("kit-a", "Kit", {.status = "online"});
    tagged.reasoningEffort = QStringLiteral("high");
    tagged.kind = QStringLiteral("claude");
    const QList<DiscussionAgent> roster {
        rosterAgent("claude-code", "Me", {.status = "online"}),
        tagged, // strength, tagline, model and effort lose to a role alone
        rosterAgent("kit-b", "KIT", {.status = "online"}),
        rosterAgent("zed", "zed", {.status = "online"}),
        rosterAgent("bo", "Bo", {.status = "offline"}),
        rosterAgent("cy", "Cy"),
        rosterAgent("blank", "  ", {.status = "online"}),
        rosterAgent("al", "Al", {.status = "online"}),
        rosterAgent("al-2", "al", {.status = "online"}), // a tie: the earlier stays
    };
    const QList<CastMember> cast = teamCast(roster, "Claude-MCP", recipes, providers);
    QStringList names;
    for (const CastMember &member : cast)
        names.append(member.name);
    // Sorted by name and no longer in roster order, where Al came after zed.
    EXPECT_EQ(names, (QStringList {"Al", "KIT", "zed"}));
    EXPECT_EQ(cast.at(1).role, "Reviewer");
}

struct RosterLineCase
{
    const char *name;
    DiscussionAgent agent;
    std::optional<AgentRecipe> persona;
    // Unset means that the agent gets no line at all, which is what a blank name leads to.
    std::optional<QString> expected;
};

class RosterLineTest
    : public BriefingTest
    , public testing::WithParamInterface<RosterLineCase>
{
};

TEST_P(RosterLineTest, Writes)
{
    // The persona is stored under the agent's own id, so rosterLine finds it by that id.
    if (GetParam().persona)
        recipes.personas = {{GetParam().agent.agentId, *GetParam().persona}};
    EXPECT_EQ(rosterLine(GetParam().agent, recipes, providers), GetParam().expected);
}

// Works on its own copy and fills the three fields that make up the bracketed runtime part.
DiscussionAgent withRuntime(DiscussionAgent a)
{
    a.kind = QStringLiteral("codex");
    a.model = QStringLiteral("gpt-5");
    a.reasoningEffort = QStringLiteral("high");
    return a;
}

// Any status but "online", or none, reads as offline. "no roles" appears only if there is neither
// a role nor a persona detail to show, and a persona role equal to the joined roles isn't
// repeated. Strength is cut at 90 characters and the tagline at 80, with the ellipsis added on
// top: 95 letters give 90 and "…". For the tagline, 79 letters and the family emoji make 80, and
// the emoji keeps its joiners.
INSTANTIATE_TEST_SUITE_P(
    Cases, RosterLineTest,
    testing::Values(
        RosterLineCase {"BlankName", rosterAgent("x", " \n", {.status = "online"}), std::nullopt,
                        std::nullopt},
        RosterLineCase {"NoRolesOffline", rosterAgent("x", " Kit ", {.status = "away"}),
                        std::nullopt, "Kit — offline, no roles"},
        RosterLineCase {"AbsentStatusIsOffline",
                        rosterAgent("x", "Kit", {.roles = QStringList {"qa", "", "lead"}}),
                        std::nullopt, "Kit — offline, roles: qa/lead"},
        RosterLineCase {
            "PersonaRoleEqualToTheRolesAddsNothing",
            rosterAgent("x", "Kit", {.status = "online", .roles = QStringList {"qa", "lead"}}),
            persona("qa/lead"), "Kit — online, roles: qa/lead"},
        RosterLineCase {"PersonaRoleOnly",
                        rosterAgent("x", "Kit", {.status = "online", .roles = QStringList {"qa"}}),
                        persona("Reviewer"), "Kit — online, Reviewer, roles: qa"},
        RosterLineCase {"PersonaWithoutRoles", rosterAgent("x", "Kit", {.status = "online"}),
                        persona("Reviewer", "catches regressions", "calm"),
                        "Kit — online, Reviewer: catches regressions — calm"},
        RosterLineCase {"DetailWithoutPersonaRole", rosterAgent("x", "Kit", {.status = "online"}),
                        persona("", "", "calm\nand exact"), "Kit — online, calm and exact"},
        RosterLineCase {"LongStrengthIsCutAt90", rosterAgent("x", "Kit", {.status = "online"}),
                        persona("", QString(95, u's')), "Kit — online, " + QString(90, u's') + "…"},
        RosterLineCase {"AnEmojiAtTheTaglineCutStaysWhole",
                        rosterAgent("x", "Kit", {.status = "online"}),
                        persona("", "", QString(79, u't') + family + "tt"),
                        "Kit — online, " + QString(79, u't') + family + "…"},
        RosterLineCase {
            "Runtime",
            withRuntime(rosterAgent("x", "Kit", {.status = "online", .roles = QStringList {"qa"}})),
            std::nullopt, "Kit — online, roles: qa [codex CLI · gpt-5 · high]"}),
    [](const auto &info) { return std::string(info.param.name); });

// Unlike teamCast, this keeps offline agents and doesn't sort: Bo stays ahead of Al.
TEST_F(BriefingTest, RosterLinesSkipBlankNamesInRosterOrder)
{
    const QList<DiscussionAgent> roster {rosterAgent("b", "Bo", {.status = "online"}),
                                         rosterAgent("x", " ", {.status = "online"}),
                                         rosterAgent("a", "Al", {.status = "offline"})};
    EXPECT_EQ(rosterLines(roster, recipes, providers),
              (QStringList {"Bo — online, no roles", "Al — offline, no roles"}));
}

// The texts start with a space so that they can be appended to a preceding sentence. A missing or
// blank team name gives no intro at all, not an empty pair of quotes.
TEST(TeamTextTest, IntroAndSnapshot)
{
    EXPECT_EQ(teamIntro(std::nullopt), std::nullopt);
    EXPECT_EQ(teamIntro(" \n"), std::nullopt);
    EXPECT_EQ(teamIntro(" Night\n\tshift "), " Your team is \"Night shift\".");

    // An empty roster changes the instruction itself: with nobody to hand work to, the coordinator
    // is told to answer.
    EXPECT_EQ(teamSnapshot({}, now, now),
              " There are no other agents in this workspace yet — the hand-it-off rule is "
              "suspended: answer requests yourself, or tell the human.");
    // The age is the current time minus the time of reading, here 42 seconds. The roster lines are
    // joined by semicolons, because they contain commas themselves.
    EXPECT_EQ(
        teamSnapshot({"Kit — online, no roles", "Bo — offline, no roles"}, now.addSecs(-42), now),
        " Team snapshot (read 42s ago; presence and roles may have changed since — "
        "list_agents re-checks): Kit — online, no roles; Bo — offline, no roles. Hand each "
        "card to the teammate whose role fits it, and weigh model and effort against the "
        "card's difficulty — hard work to a stronger model, routine cards to a cheaper "
        "seat.");
    // Without a time of reading, the age is called unknown; it isn't given as zero.
    EXPECT_TRUE(teamSnapshot({"Kit"}, std::nullopt, now)
                    .startsWith(" Team snapshot (age unknown — not fetched this session;"));
}

struct DueCase
{
    const char *name;
    // Negative values lie in the past.
    qint64 secondsAhead;
    QString expected;
};

class DueTextTest : public testing::TestWithParam<DueCase>
{
};

TEST_P(DueTextTest, RoundsHalfAwayFromZero)
{
    EXPECT_EQ(dueText(now.addSecs(GetParam().secondsAhead), now), GetParam().expected);
}

// Seconds are rounded to whole minutes, with halves going away from zero on both sides. 29 seconds
// is under half a minute and reads as due now, 30 becomes 1m, and -90 is -1.5 minutes and becomes
// 2m overdue.
INSTANTIATE_TEST_SUITE_P(Cases, DueTextTest,
                         testing::Values(DueCase {"TwentyNineAhead", 29, "due now"},
                                         DueCase {"TwentyNinePast", -29, "due now"},
                                         DueCase {"ThirtyAhead", 30, "due in 1m"},
                                         DueCase {"ThirtyPast", -30, "overdue 1m"},
                                         DueCase {"TenMinutesAhead", 600, "due in 10m"},
                                         DueCase {"NinetyPast", -90, "overdue 2m"}),
                         [](const auto &info) { return std::string(info.param.name); });

using Outstanding = DispatchStateFact::Outstanding;

// The base for the cases below: two targets, nobody awaited, and an age of 7 minutes that shows
// whenever no usable start time is given.
Outstanding ask(std::optional<QString> text)
{
    Outstanding o;
    o.targets = {"Kit", "Bo"};
    o.ageMin = 7;
    o.ask = std::move(text);
    return o;
}

struct LineCase
{
    const char *name;
    Outstanding outstanding;
    QString expected;
};

class OutstandingLineTest : public testing::TestWithParam<LineCase>
{
};

TEST_P(OutstandingLineTest, Writes)
{
    EXPECT_EQ(GetParam().outstanding.line(now), GetParam().expected);
}

// Takes its argument by value and returns the changed copy, so that a case can adjust one or two
// fields inside the table.
Outstanding with(Outstanding o, const std::function<void(Outstanding &)> &change)
{
    change(o);
    return o;
}

// Awaited names replace the targets, and with neither the line says "A teammate". A blank ask adds
// no quotes. The limit of 160 includes the ellipsis: 161 letters become 159 and "…". The flag
// counts as one character, so 158 letters, the flag and "bc" make 161 and are cut after the flag.
INSTANTIATE_TEST_SUITE_P(
    Cases, OutstandingLineTest,
    testing::Values(
        LineCase {"TargetsWhenNobodyIsAwaited", ask(std::nullopt), "Kit, Bo, waiting 7m"},
        LineCase {"AwaitedFirst",
                  with(ask("Ship\nit"), [](Outstanding &o) { o.waitingOn = {"Bo\n"}; }),
                  "Bo — \"Ship it\", waiting 7m"},
        LineCase {"NobodyNamed", with(ask(" \n "), [](Outstanding &o) { o.targets = {}; }),
                  "A teammate, waiting 7m"},
        LineCase {"AskOf160StaysWhole", ask(QString(160, u'a')),
                  "Kit, Bo — \"" + QString(160, u'a') + "\", waiting 7m"},
        LineCase {"AskOf161IsCut", ask(QString(161, u'a')),
                  "Kit, Bo — \"" + QString(159, u'a') + "…\", waiting 7m"},
        LineCase {"AnEmojiAtTheCutStaysWhole", ask(QString(158, u'a') + flag + "bc"),
                  "Kit, Bo — \"" + QString(158, u'a') + flag + "…\", waiting 7m"},
        LineCase {"CardAndSince",
                  with(ask(std::nullopt),
                       [](Outstanding &o) {
                           o.taskId = "card-1";
                           // A readable start time overrides the stored age. From 11:47:30 to noon
                           // is 12.5 minutes and shows as 12m: waiting times are rounded down,
                           // unlike due times. A start in the future shows as 0m.
                           o.since = "2026-01-01T11:47:30.000Z";
                       }),
                  "Kit, Bo (card card-1), waiting 12m"},
        LineCase {"SinceInTheFuture",
                  with(ask(std::nullopt), [](Outstanding &o) { o.since = "2026-01-01T12:30:00Z"; }),
                  "Kit, Bo, waiting 0m"},
        LineCase {"UnparsableSinceUsesTheAge",
                  with(ask(std::nullopt),
                       [](Outstanding &o) {
                           // Text that can't be read as a time is ignored, and the line goes back
                           // to the stored 7 minutes.
                           o.since = "yesterday";
                           o.taskId = "";
                       }),
                  "Kit, Bo, waiting 7m"},
        LineCase {"DeadlineDeclaredBy",
                  with(ask(std::nullopt),
                       [](Outstanding &o) {
                           // The estimate's author is trimmed and named only together with a
                           // deadline; the next case shows that alone it adds nothing.
                           o.deadline = "2026-01-01T12:10:00Z";
                           o.declaredBy = " Kit ";
                       }),
                  "Kit, Bo, waiting 7m, due in 10m (Kit's estimate)"},
        LineCase {"DeclaredByWithoutADeadline",
                  with(ask(std::nullopt), [](Outstanding &o) { o.declaredBy = "Kit"; }),
                  "Kit, Bo, waiting 7m"}),
    [](const auto &info) { return std::string(info.param.name); });

struct SummaryCase
{
    const char *name;
    QString text;
    std::optional<QString> expected;
};

class NoteSummaryTest : public testing::TestWithParam<SummaryCase>
{
};

// The text may be a JSON object, a quoted JSON string or plain words, and one function has to tell
// them apart.
TEST_P(NoteSummaryTest, Summarises)
{
    EXPECT_EQ(noteSummary(GetParam().text), GetParam().expected);
}

// An object counts only through a "note" that is a string; otherwise there is no summary, and the
// raw JSON isn't shown instead. A quoted string is decoded first, so its \t becomes a tab and then
// a space. A bare 42 stays text. The limit of 600 includes the ellipsis, so 601 letters give 599
// and "…".
INSTANTIATE_TEST_SUITE_P(
    Cases, NoteSummaryTest,
    testing::Values(SummaryCase {"ObjectWithANote", R"({"note":"waiting on\nKit","x":1})",
                                 "waiting on Kit"},
                    SummaryCase {"ObjectWithoutANote", R"({"note":3})", std::nullopt},
                    SummaryCase {"QuotedString", R"( "a quoted\tfragment" )", "a quoted fragment"},
                    SummaryCase {"PlainSentence", "  Board is done. ", "Board is done."},
                    SummaryCase {"NumberIsText", "42", "42"},
                    SummaryCase {"Blank", " \n ", std::nullopt},
                    SummaryCase {"LongIsCutAt600", QString(601, u'n'), QString(599, u'n') + "…"},
                    SummaryCase {"SixHundredStaysWhole", QString(600, u'n'), QString(600, u'n')},
                    SummaryCase {"AnEmojiAtTheCutStaysWhole", QString(598, u'n') + flag + "nn",
                                 QString(598, u'n') + flag + "…"}),
    [](const auto &info) { return std::string(info.param.name); });

struct SingleLineCase
{
    const char *name;
    QString text;
    QString expected;
};

class SingleLineTest : public testing::TestWithParam<SingleLineCase>
{
};

TEST_P(SingleLineTest, Flattens)
{
    EXPECT_EQ(singleLine(GetParam().text), GetParam().expected);
}

// Line breaks, tabs, separators and control characters turn into spaces, and runs of them collapse
// into one. Format characters vanish without leaving a space, so "a" and "b" around a zero-width
// space become "ab". That takes the joiners too, and the family falls apart into three emoji. A
// no-break space isn't treated as a break: it survives next to an ordinary space.
INSTANTIATE_TEST_SUITE_P(
    Cases, SingleLineTest,
    testing::Values(SingleLineCase {"BreaksAndTabs", "  a\n\n b\tc  ", "a b c"},
                    SingleLineCase {"OnlySpaces", "    ", ""},
                    SingleLineCase {"SeparatorsAndControls",
                                    QStringLiteral("a\u2028b\u2029c\u0007d"), "a b c d"},
                    SingleLineCase {"FormatCharactersGo", QStringLiteral("a\u200bb\u00adc"), "abc"},
                    SingleLineCase {"NoBreakSpaceStays", QStringLiteral("a\u00a0 b"),
                                    QStringLiteral("a\u00a0 b")},
                    SingleLineCase {"EmojiStays", flag + "\n" + flag, flag + " " + flag},
                    SingleLineCase {"JoinersAreFormatCharacters", family, QStringLiteral("👩👩👧")}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

} // namespace coordinator_briefing_texts_test

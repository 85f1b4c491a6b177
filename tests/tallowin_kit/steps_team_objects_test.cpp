/*
 * Checks how step sets and teams are written to and read from stored memory objects, and how a
 * slash token in a message calls up a step set. Builders make objects from raw JSON text, so a
 * test can hold content that the writing side would not produce. Round trips go through content(),
 * JSON text and decode() and must come back equal. The remaining tests fix what wins when several
 * sets or teams match, and which damaged parts are skipped without losing the whole object.
 */
#include "tallowin_kit/steps_object.h"
#include "tallowin_kit/team_object.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace steps_team_objects_test {

using namespace TallowinKit;

namespace {
// The content is parsed from text and need not be a JSON object, which lets one row pass a bare
// array.
MemoryObjectDTO object(const QString &type, const char *content, std::optional<QString> title = {},
                       std::optional<QString> updatedAt = {}, const QString &id = "obj_1")
{
    return {
        id, type, std::nullopt, std::move(title), JSONValue::decode(content), std::move(updatedAt)};
}

// The slug serves as the name too. Without an id the set gets obj_ plus its slug, so two sets with
// one slug need an explicit id to be told apart.
StepsSetDTO set(const QString &slug, QStringList scopes = {}, std::optional<QString> updatedAt = {},
                const QString &id = {})
{
    return {id.isEmpty() ? "obj_" + slug : id, slug, slug, {}, {{"Do", ""}}, scopes, updatedAt};
}

TeamDTO team(const QString &localId, const QString &name, std::optional<QString> updatedAt,
             const QString &id)
{
    return {id, localId, name, {"claude"}, {}, {}, {}, {}, updatedAt};
}
} // namespace

struct SlugCase
{
    const char *name;
    QString slug;
    bool valid;
};

class StepsSlugs : public ::testing::TestWithParam<SlugCase>
{
};

TEST_P(StepsSlugs, Validity)
{
    EXPECT_EQ(StepsInvocation::isValidSlug(GetParam().slug), GetParam().valid);
}

// A slug is made of lower-case ASCII letters, digits and hyphens, and it may not be empty or start
// with a hyphen. A leading digit and a double hyphen are allowed.
INSTANTIATE_TEST_SUITE_P(
    StepsInvocation, StepsSlugs,
    ::testing::Values(SlugCase {"Plain", "plan-v2", true}, SlugCase {"DigitFirst", "2-step", true},
                      SlugCase {"DoubleHyphen", "a--b", true}, SlugCase {"Capital", "Plan", false},
                      SlugCase {"LeadingHyphen", "-plan", false},
                      SlugCase {"Underscore", "my_plan", false},
                      SlugCase {"Space", "my plan", false}, SlugCase {"NonAscii", "plän", false},
                      SlugCase {"Empty", "", false}),
    [](const auto &info) { return std::string(info.param.name); });

// The stored title T differs from the name in the content, so the result also shows that the
// content's name wins. The object's id and update time come from the row around the content.
TEST(StepsObjectTest, DecodesAndRoundTripsContent)
{
    const QList<StepDTO> steps = {{"Plan", "Think first"}, {"Build", ""}};
    const QVariantMap content = StepsObject::content("ship-it", "Ship it", "", steps, {"room_1"});
    // An empty summary is still written, under its key.
    EXPECT_TRUE(content.contains("summary"));
    MemoryObjectDTO stored {
        "obj_9",
        "steps",
        "x",
        "T",
        JSONValue::decode(QJsonDocument(QJsonObject::fromVariantMap(content)).toJson()),
        "2026-01-01"};
    EXPECT_EQ(StepsObject::decode(stored),
              (StepsSetDTO {"obj_9", "ship-it", "Ship it", "", steps, {"room_1"}, "2026-01-01"}));
}

struct StepsDecodeCase
{
    const char *name;
    MemoryObjectDTO object;
    std::optional<QString> setName; // nullopt: not a step set
    QList<StepDTO> steps;
};

class StepsDecoding : public ::testing::TestWithParam<StepsDecodeCase>
{
};

// The presence check is fatal, so the lines that follow can read both optionals. Rows without a
// step set stop at that check.
TEST_P(StepsDecoding, ReadsLeniently)
{
    const auto decoded = StepsObject::decode(GetParam().object);
    ASSERT_EQ(decoded.has_value(), GetParam().setName.has_value());
    if (decoded) {
        EXPECT_EQ(decoded->name, *GetParam().setName);
        EXPECT_EQ(decoded->steps, GetParam().steps);
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(StepsObject, StepsDecoding, ::testing::Values(
    StepsDecodeCase{"CapitalInSlug", object("steps", R"({"steps_id":"Plan","steps":[{"title":"a"}]})"), std::nullopt, {}},
    StepsDecodeCase{"NoTitledStep", object("steps", R"({"steps_id":"plan","steps":[{"title":""},{"detail":"d"},"x"]})"), std::nullopt, {}},
    StepsDecodeCase{"WrongType", object("team", R"({"steps_id":"plan","steps":[{"title":"a"}]})"), std::nullopt, {}},
    StepsDecodeCase{"ContentNotObject", object("steps", R"(["plan"])"), std::nullopt, {}},
    StepsDecodeCase{"EmptyTitleGivesSlug", object("steps", R"({"steps_id":"plan","steps":[{"title":" ","detail":3}]})", ""), "plan", {{" ", ""}}},
    StepsDecodeCase{"EmptyNameGivesSlug", object("steps", R"({"steps_id":"plan","name":"","steps":[{"title":"a"}]})", "T"), "plan", {{"a", ""}}},
    StepsDecodeCase{"TitleWhenNoName", object("steps", R"({"steps_id":"plan","steps":[{"title":"a","detail":"d"}]})", "Memo"), "Memo", {{"a", "d"}}}),
    [](const auto &info) { return std::string(info.param.name); });
// clang-format on

TEST(StepsObjectTest, FollowedSetIsTheLatestArmedOne)
{
    // An update time beats none, so b wins over a. c has the latest time but is scoped to another
    // room and does not take part.
    EXPECT_EQ(
        StepsObject::followed(
            "r1", {set("a", {"r1"}), set("b", {"r1"}, "2026-01-01"), set("c", {"r2"}, "2027")})
            ->slug,
        "b");
    // With equal times the earlier set in the list stays.
    EXPECT_EQ(StepsObject::followed("r1", {set("a", {"r1"}, "x"), set("b", {"r1"}, "x")})->slug,
              "a");
    EXPECT_FALSE(StepsObject::followed("r3", {set("a", {"r1"})}));
    // Room ids are compared exactly, upper and lower case included.
    EXPECT_FALSE(set("a", {"R1"}).isFollowed("r1"));
}

// One text goes through three calls: what it resolves to, what it becomes when plan is inserted,
// and what it becomes when review is removed.
struct InvocationCase
{
    const char *name;
    QString text;
    std::optional<QString> resolved;
    QString insertedPlan;
    QString removedReview;
};

class StepsInvocations : public ::testing::TestWithParam<InvocationCase>
{
};

TEST_P(StepsInvocations, ResolveInsertRemove)
{
    // Two sets share the slug review. The rows expect obj_review and not obj_dup, so the first one
    // in the list wins.
    const QList<StepsSetDTO> sets = {set("plan"), set("review"), set("review", {}, {}, "obj_dup")};
    const auto &c = GetParam();
    const auto resolved = StepsInvocation::resolve(c.text, sets);
    EXPECT_EQ(resolved ? std::optional(resolved->id) : std::nullopt, c.resolved);
    // Insertion takes out the token of a known set before it puts /plan and a space in front.
    // "please /review this" becomes "/plan please this", so the text does not end up calling two
    // sets. A token that fits no set, such as /planning, is left in place.
    EXPECT_EQ(StepsInvocation::insert(sets[0], c.text, sets), c.insertedPlan);
    // Removal touches the token of the given set alone, so /plan stays in "go /plan." when review
    // is removed.
    EXPECT_EQ(StepsInvocation::remove(sets[1], c.text), c.removedReview);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(StepsInvocation, StepsInvocations, ::testing::Values(
    InvocationCase{"InTheMiddle", "please /review this", "obj_review", "/plan please this", "please this"},
    InvocationCase{"Empty", "", std::nullopt, "/plan ", ""},
    InvocationCase{"AtTheStartWithComma", "/review, now", "obj_review", "/plan , now", ", now"},
    InvocationCase{"AfterALetter", "x/review", std::nullopt, "/plan x/review", "x/review"},
    InvocationCase{"CapitalAfterSlash", "/Review it", std::nullopt, "/plan /Review it", "/Review it"},
    InvocationCase{"LongerToken", "/planning now", std::nullopt, "/plan /planning now", "/planning now"},
    InvocationCase{"TokenThenFullStop", "go /plan.", "obj_plan", "/plan go .", "go /plan."},
    InvocationCase{"SecondOccurrenceCounts", "a/review then /review\nnext", "obj_review", "/plan a/review then \nnext", "a/review then \nnext"}),
    [](const auto &info) { return std::string(info.param.name); });
// clang-format on

TEST(TeamObjectTest, DecodesLeniently)
{
    // The damage here is spread over the parts, and a bad entry is dropped while its neighbours
    // stay. An avatar has to be a number that fits and is above zero once cut to a whole one: 2.9
    // gives 2, while 0, the string "4" and 1e300 are dropped. A room with no seats or with a
    // non-list goes, and so does a persona with no filled field.
    const auto decoded = TeamObject::decode(object("team", R"({
        "agent_ids":["claude","codex",3],
        "avatars":{"CLAUDE-MCP":3,"codex":0,"cursor":2.9,"x":"4","big":1e300},
        "agent_ids_by_room":{"r1":["a","b",1],"r2":[],"r3":"a"},
        "personas":{"Codex-MCP":{"voice":"dry","empty":"","n":1},"ghost":{"k":""},"bad":"x"},
        "room_ids":["r1"]})",
                                                   "Memo", "2026-01-01", "obj_t"));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->agentIds, QStringList({"claude", "codex"}));
    EXPECT_EQ(decoded->name, "Memo");
    // The content has no team_id, so the object's own id takes its place.
    EXPECT_EQ(decoded->localId, "obj_t");
    // The keys of avatars and personas are brought to the short form of an id: CLAUDE-MCP is found
    // under claude.
    EXPECT_EQ(decoded->avatars, (QMap<QString, qint64> {{"claude", 3}, {"cursor", 2}}));
    EXPECT_EQ(decoded->agentIdsByRoom, (QMap<QString, QStringList> {{"r1", {"a", "b"}}}));
    EXPECT_EQ(decoded->personas,
              (QMap<QString, QMap<QString, QString>> {{"codex", {{"voice", "dry"}}}}));
    EXPECT_EQ(decoded->roomIds, QStringList({"r1"}));

    // A team without agents is not a team, and the object's type is checked even when the content
    // would fit.
    EXPECT_FALSE(TeamObject::decode(object("team", R"({"agent_ids":[]})")));
    EXPECT_FALSE(TeamObject::decode(object("steps", R"({"agent_ids":["a"]})")));
    EXPECT_EQ(TeamObject::decode(object("team", R"({"agent_ids":["a"]})"))->name, "Team");
    // An empty name is kept as it is. The title, and Team after it, step in only when the key is
    // missing, unlike in a step set, where an empty name gives way to the slug.
    EXPECT_EQ(
        TeamObject::decode(object("team", R"({"agent_ids":["a"],"name":"","team_id":""})", "Memo"))
            ->name,
        "");
    EXPECT_EQ(TeamObject::decode(object("team", R"({"agent_ids":["a"],"team_id":""})"))->localId,
              "");
}

TEST(TeamObjectTest, ContentLeavesOutEmptyMaps)
{
    const auto bare = TeamObject::content("t1", "Core", {"claude"}, {});
    // The optional maps are left out when empty, but room_ids is written even without rooms.
    // QVariantMap sorts its keys, hence the alphabetical order.
    EXPECT_EQ(bare.keys(), QStringList({"agent_ids", "name", "room_ids", "team_id"}));
    const auto full = TeamObject::content("t1", "Core", {"claude"}, {"r1"}, {{"r1", {"claude"}}},
                                          {{"claude", 2}}, {{"claude", {{"voice", "warm"}}}});
    MemoryObjectDTO stored {
        "obj_2",
        "team",
        {},
        {},
        JSONValue::decode(QJsonDocument(QJsonObject::fromVariantMap(full)).toJson()),
        {}};
    const auto decoded = TeamObject::decode(stored);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded,
              (TeamDTO {"obj_2",
                        "t1",
                        "Core",
                        {"claude"},
                        {"r1"},
                        {{"r1", {"claude"}}},
                        {{"claude", 2}},
                        {{"claude", {{"voice", "warm"}}}},
                        std::nullopt}));
}

// T1 and " t1 " are one team, since the local id is compared trimmed and without regard to case,
// and the row with the later update time stays. A team with an empty local id is matched by its
// name instead.
TEST(TeamObjectTest, DeduplicatesByLocalIdOrName)
{
    const auto newer = team("T1", "A", "2026-02", "obj_1");
    const auto older = team(" t1 ", "B", "2026-01", "obj_2");
    const auto named = team("", "Named", {}, "obj_3");
    QStringList ids;
    for (const auto &t : TeamObject::deduplicated({newer, older, named}))
        ids.append(t.id);
    EXPECT_EQ(ids, QStringList({"obj_1", "obj_3"}));
    const auto later = team("t1", "C", "2026-02", "obj_4");
    // With equal update times the later team in the list wins, the opposite of how followed()
    // settles a tie between step sets.
    EXPECT_EQ(TeamObject::deduplicated({newer, later}).first().id, "obj_4");
}

} // namespace steps_team_objects_test

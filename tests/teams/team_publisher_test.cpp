// The "team" object's format: the any-value decoder's shape order, the content readers, the
// builders of the agents by room and the personas, and what counts as already published.
#include "teams/publishing/team_publisher.h"

#include "teams/store/recipe_lookups.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace team_publisher_test {

namespace {

using namespace TeamPublisher;

// QJsonDocument reads only a list or an object at the top level, so a bare value such as 7 is
// wrapped in a list and taken out again. The text has to be valid JSON: otherwise the list is
// empty and first() has nothing to return.
QJsonValue json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray("[") + text + "]").array().first();
}

// Text that is not an object gives empty content, as toObject() then returns an object without
// keys.
PublishedTeam copyWith(const char *content)
{
    return {QStringLiteral("obj-1"), objectType, std::nullopt,
            PublishedTeam::decodeContent(json(content).toObject())};
}

struct ShapeCase
{
    const char *name;
    const char *json;
    // Holds the shape as well as the value: 7 is expected as the number 7.0, not as text.
    AnyDecodable expected;
};

class AnyValue : public testing::TestWithParam<ShapeCase>
{
};

TEST_P(AnyValue, TakesTheFirstShapeThatFits)
{
    EXPECT_EQ(AnyDecodable::decode(json(GetParam().json)), GetParam().expected);
}

using TextMap = AnyDecodable::TextMap;
// Order matters where a value fits several shapes. An empty object would fit each of the maps and
// becomes the first, text lists by key. A value that fits none becomes empty text: in {"a": 1,
// "b": "x"} the 1 rules out maps of lists and of texts, and the "x" rules out numbers.
INSTANTIATE_TEST_SUITE_P(
    Shapes, AnyValue,
    testing::Values(
        ShapeCase {"Text", R"("ada")", {QStringLiteral("ada")}},
        ShapeCase {"TextList", R"(["a", "b"])", {QStringList {"a", "b"}}},
        ShapeCase {"EmptyListIsATextList", "[]", {QStringList {}}},
        ShapeCase {"MixedListIsEmptyText", R"(["a", 1])", {QString()}},
        ShapeCase {"ListsByKey", R"({"r": ["a"]})", {QMap<QString, QStringList> {{"r", {"a"}}}}},
        ShapeCase {"EmptyObjectIsTheFirstMapShape", "{}", {QMap<QString, QStringList> {}}},
        ShapeCase {"TextMapsByKey",
                   R"({"a": {"role": "x"}})",
                   {QMap<QString, TextMap> {{"a", {{"role", "x"}}}}}},
        ShapeCase {"NumbersByKey", R"({"a": 3.5})", {QMap<QString, double> {{"a", 3.5}}}},
        ShapeCase {"MixedObjectIsEmptyText", R"({"a": 1, "b": "x"})", {QString()}},
        ShapeCase {"Number", "7", {7.0}}, ShapeCase {"Boolean", "true", {true}},
        ShapeCase {"NullIsEmptyText", "null", {QString()}}),
    [](const testing::TestParamInfo<ShapeCase> &info) { return std::string(info.param.name); });

TEST(TeamPublisherReaders, ReadEachKeyInItsShapeAndEmptyOtherwise)
{
    const PublishedTeam copy
        = copyWith(R"({"team_id": "t1", "name": "Night", "agent_ids": ["ada", "milo"],
        "room_ids": ["r1"], "agent_ids_by_room": {"r1": ["milo"]},
        "avatars": {"ada": 3.0, "milo": 2.9, "neg": -1.7, "huge": 1e300},
        "personas": {"ada": {"recipe_id": "p-ada", "role": "Lead"}}})");
    EXPECT_EQ(copy.teamId(), "t1");
    EXPECT_EQ(copy.name(), "Night");
    EXPECT_EQ(copy.agentIds(), QStringList({"ada", "milo"}));
    EXPECT_EQ(copy.roomIds(), QStringList({"r1"}));
    EXPECT_EQ(copy.stringList("agent_ids"), copy.agentIds());
    EXPECT_EQ(copy.agentIdsByRoom(), (QMap<QString, QStringList> {{"r1", {"milo"}}}));
    // Numbers are cut towards zero, so 2.9 gives 2 and -1.7 gives -1. "huge" is left out, because
    // converting a double beyond the range of int is undefined in C++.
    EXPECT_EQ(copy.avatars(), (QMap<QString, int> {{"ada", 3}, {"milo", 2}, {"neg", -1}}));
    EXPECT_EQ(copy.personas(),
              (QMap<QString, TextMap> {{"ada", {{"recipe_id", "p-ada"}, {"role", "Lead"}}}}));

    // Each key has a value of another shape than its reader wants. The reader then gives an empty
    // result and does not convert: the text "ada" does not become a list of one, nor "3" a number.
    const PublishedTeam odd
        = copyWith(R"({"name": 4, "agent_ids": "ada", "avatars": {"ada": "3"}, "personas": []})");
    EXPECT_EQ(odd.name(), "");
    EXPECT_TRUE(odd.agentIds().isEmpty());
    EXPECT_TRUE(odd.roomIds().isEmpty());
    EXPECT_TRUE(odd.avatars().isEmpty());
    EXPECT_TRUE(odd.personas().isEmpty());
    EXPECT_TRUE(PublishedTeam {}.agentIdsByRoom().isEmpty());
}

DeployedTeam team(const QString &lead, const QStringList &agents, const QStringList &members = {})
{
    DeployedTeam deployed;
    deployed.id = QStringLiteral("t1");
    deployed.name = QStringLiteral("Night");
    deployed.leadAgentId = lead;
    deployed.agentIds = agents;
    // Left unset when empty, because a team without recorded members is not the same as one with
    // an empty list.
    if (!members.isEmpty())
        deployed.memberRecipeIds = members;
    return deployed;
}

TEST(TeamPublisherBuilders, TheLeadComesFirstAndOnce)
{
    // Ada moves from second to first place and is not repeated; the others keep their order. The
    // lead is listed even when the team's agents do not contain it.
    EXPECT_EQ(publishedAgentIds(team("ada", {"milo", "ada", "verity"})),
              QStringList({"ada", "milo", "verity"}));
    EXPECT_EQ(publishedAgentIds(team("ada", {})), QStringList({"ada"}));
}

TEST(TeamPublisherBuilders, AgentsByRoomLeaveOutRoomsWithoutSeats)
{
    using RecipeLookups::seatKey;
    const DeployedTeam deployed = team("ada", {"ada", "milo"}, {"p-ada", "p-milo"});
    // Seats decide, not the team's agent list: milo-r1 is published for r1 though the team lists
    // milo. In r3 the agent id is blank and counts as no seat, and r2 has none, so both rooms are
    // left out. The repeated r1 gives one entry.
    const QMap<QString, QString> seats {{seatKey("p-ada", "r1"), "ada"},
                                        {seatKey("p-milo", "r1"), "milo-r1"},
                                        {seatKey("p-milo", "r3"), "  "}};
    EXPECT_EQ(agentIdsByRoom(deployed, {"r1", "r2", "r3", "r1"}, seats),
              (QMap<QString, QStringList> {{"r1", {"ada", "milo-r1"}}}));
    EXPECT_TRUE(agentIdsByRoom(deployed, {}, seats).isEmpty());
}

AgentRecipe persona(const QString &id, const QString &role, const QString &strength = {},
                    const QString &weakness = {})
{
    AgentRecipe recipe;
    recipe.id = id;
    recipe.role = role;
    recipe.strength = strength;
    recipe.weakness = weakness;
    return recipe;
}

TEST(TeamPublisherBuilders, PersonaEntriesKeepOnlyFilledTrimmedFields)
{
    // "Ada" finds the entry for "ada" whatever the case, and is published in the spelling given.
    // An agent without a persona id, or whose persona is not in the list, gets no entry.
    const QHash<QString, QString> byAgent {
        {"ada", "p-ada"}, {"milo", "p-milo"}, {"ghost", "p-missing"}};
    // Two personas share the id "p-ada" and the later one counts, so the role is "Lead" and not
    // "Old". Milo's role is blank, which leaves the recipe id alone.
    const QList<AgentRecipe> personas {persona("p-ada", "Old"),
                                       persona("p-ada", " Lead \n", "Plans", "  "),
                                       persona("p-milo", "   ")};
    EXPECT_EQ(teamContent({"Ada", "milo", "ghost", "nobody", "milo"}, byAgent, personas),
              (QMap<QString, TextMap> {
                  {"Ada", {{"recipe_id", "p-ada"}, {"role", "Lead"}, {"strength", "Plans"}}},
                  {"milo", {{"recipe_id", "p-milo"}}}}));
}

TEST(TeamPublisherContent, EmptyEntriesAreLeftOutAndAnEmptyNameIsARetiredTeam)
{
    TeamContent content;
    content.teamId = QStringLiteral("t1");
    content.agentIds = {QStringLiteral("ada")};
    EXPECT_EQ(content.title(), "Retired team");
    // Name and rooms are written even when empty, while avatars, personas and agents by room are
    // left out. "Retired team" is just the title; the name in the content stays empty.
    EXPECT_EQ(content.toJson(),
              (QJsonObject {{"team_id", "t1"},
                            {"name", ""},
                            {"agent_ids", QJsonArray {"ada"}},
                            {"room_ids", QJsonArray {}}}));
    content.name = QStringLiteral("Night");
    content.avatars = {{QStringLiteral("ada"), 3}};
    EXPECT_EQ(content.title(), "Night");
    EXPECT_EQ(content.toJson().value("avatars"), QJsonObject({{"ada", 3}}));
}

struct PublishedCase
{
    const char *name;
    const char *copy;
    // True when the copy already says the same, so that publishing again would change nothing.
    bool unchanged;
};

class AlreadyPublished : public testing::TestWithParam<PublishedCase>
{
};

TEST_P(AlreadyPublished, ComparesRoomsAsASetAndTheRestExactly)
{
    // Personas and agents by room stay empty here, so a copy may leave them out or hold them
    // empty.
    TeamContent content;
    content.teamId = QStringLiteral("t1");
    content.name = QStringLiteral("Night");
    content.agentIds = {QStringLiteral("ada"), QStringLiteral("milo"), QStringLiteral("verity")};
    content.roomIds = {QStringLiteral("r1"), QStringLiteral("r2")};
    content.avatars = {{QStringLiteral("ada"), 3}};
    EXPECT_EQ(content.isPublishedIn(copyWith(GetParam().copy)), GetParam().unchanged);
}

// Agents are compared in order because the lead comes first, so milo and verity swapped count as a
// change. The order of rooms has no meaning and is ignored. An avatar of 3.0 equals 3, and an
// empty personas object equals a missing one.
INSTANTIATE_TEST_SUITE_P(
    Copies, AlreadyPublished,
    testing::Values(
        PublishedCase {"Same",
                       R"({"team_id": "t1", "name": "Night", "agent_ids": ["ada", "milo", "verity"],
            "room_ids": ["r1", "r2"], "avatars": {"ada": 3}})",
                       true},
        PublishedCase {"RoomsInAnotherOrder", R"({"team_id": "t1", "name": "Night",
            "agent_ids": ["ada", "milo", "verity"], "room_ids": ["r2", "r1"], "avatars": {"ada": 3.0}})",
                       true},
        PublishedCase {"AgentsInAnotherOrder", R"({"team_id": "t1", "name": "Night",
            "agent_ids": ["ada", "verity", "milo"], "room_ids": ["r1", "r2"], "avatars": {"ada": 3}})",
                       false},
        PublishedCase {"OtherName",
                       R"({"team_id": "t1", "name": "Day", "agent_ids": ["ada", "milo", "verity"],
            "room_ids": ["r1", "r2"], "avatars": {"ada": 3}})",
                       false},
        PublishedCase {"AvatarMissing", R"({"team_id": "t1", "name": "Night",
            "agent_ids": ["ada", "milo", "verity"], "room_ids": ["r1", "r2"]})",
                       false},
        PublishedCase {"ExtraEmptyPersonas", R"({"team_id": "t1", "name": "Night",
            "agent_ids": ["ada", "milo", "verity"], "room_ids": ["r1", "r2"], "avatars": {"ada": 3},
            "personas": {}})",
                       true}),
    [](const testing::TestParamInfo<PublishedCase> &info) { return std::string(info.param.name); });

} // namespace

} // namespace team_publisher_test

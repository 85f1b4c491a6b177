/*
 * Checks how currentCast joins roster agents with their bound personas into rows, how a row is
 * written to JSON and read back, and which paths yield an avatar number. The roster tests fill the
 * doubles first and then call cast(), which builds the rows from what the doubles hold at that
 * moment. The model resolver passed in also records what it was asked, so a test can check the
 * chosen kind as well as the finished row.
 */
#include "cast_doubles.h"
#include "diagnostics/loopback/debug_cast_member.h"
#include "roster_agents.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace cast_roster_test {

using LoopbackTesting::castPersona;
using LoopbackTesting::PersonaStoreDouble;
using LoopbackTesting::RosterDouble;

// GoogleTest builds a new fixture for each test, so the doubles start fresh. Within one test they
// keep their contents between calls to cast().
class CastRosterTest : public testing::Test
{
protected:
    QList<DebugCastMember> cast()
    {
        // Stands in for the real model lookup: "best" becomes "claude-opus-5" and any other wish
        // comes back unchanged, so a row's model can be traced to its persona.
        return currentCast({roster, personas, [this](const ModelSpec &wish, const QString &kind) {
                                resolved.append({wish.prefers, kind});
                                return wish.prefers == QStringLiteral("best")
                                    ? QStringLiteral("claude-opus-5")
                                    : wish.prefers;
                            }});
    }
    RosterDouble roster;
    PersonaStoreDouble personas;
    // Pairs of wish and kind in the order asked. Calls to cast() add to it and do not clear it.
    QList<QPair<QString, QString>> resolved;
};

TEST_F(CastRosterTest, RowsJoinTheRosterWithTheBoundPersonas)
{
    // The ids here differ in case from the keys used below, such as "Claude-MCP" and "claude-mcp",
    // so the join has to match them regardless of case.
    roster.rows
        = {rosterAgent("Claude-MCP", "Verity",
                       {.rowId = "Claude-MCP", .kind = "claude", .status = "online"}),
           rosterAgent("codex", "Nova", {.rowId = "codex", .kind = "claude", .status = "online"}),
           rosterAgent("ghost", "Ghost", {.rowId = "ghost", .status = "online"}),
           rosterAgent("gemini", "Ada",
                       {.rowId = "gemini", .kind = "antigravity", .status = "Online"})};
    roster.chosen = WorkspaceCoordinator::agent(QStringLiteral("Codex"));
    personas.personas = {castPersona("reviewer", "Reviewer", "best", 6, "#F97316"),
                         castPersona("brain", "Brainstormer", "gpt-5", 7)};
    personas.personas[1].reasoningEffort.clear();
    personas.bindings = {{"claude-mcp", "reviewer"}, {"codex", "brain"}, {"gemini", "gone"}};
    personas.pictures = {{"Codex", 2}};
    // Rooms are keyed by the listed id "claude", not by the roster's "Claude-MCP".
    personas.rooms = {{"claude", "obj_room"}};

    const QList<DebugCastMember> rows = cast();
    ASSERT_EQ(rows.size(), 3); // the agent without a kind is never listed

    // "claude-mcp" is listed as "claude", with the whole persona.
    const DebugCastMember &verity = rows[0];
    EXPECT_EQ(verity.agentId, QStringLiteral("claude"));
    EXPECT_EQ(verity.name, QStringLiteral("Verity"));
    EXPECT_TRUE(verity.online);
    EXPECT_FALSE(verity.coordinator);
    EXPECT_EQ(verity.recipeId, QStringLiteral("reviewer"));
    EXPECT_EQ(verity.role, QStringLiteral("Reviewer"));
    EXPECT_EQ(verity.colorHex, QStringLiteral("#F97316"));
    EXPECT_EQ(verity.avatar, 6);
    // The wish passes through two steps: "best" resolves to "claude-opus-5", which is shown as
    // "Opus 5".
    EXPECT_EQ(verity.model, QStringLiteral("Opus 5"));
    EXPECT_EQ(verity.effort, QStringLiteral("high"));
    EXPECT_EQ(verity.stats, (DebugCastMember::Stats {70, 80, 60, 50, 90}));
    EXPECT_EQ(verity.room, QStringLiteral("obj_room"));

    // The store's own picture binding wins; an empty effort leaves `effort` out; a "gpt" wish
    // resolves on the codex CLI.
    const DebugCastMember &nova = rows[1];
    // The persona itself carries 7.
    EXPECT_EQ(nova.avatar, 2);
    EXPECT_TRUE(nova.coordinator);
    EXPECT_FALSE(nova.effort);
    EXPECT_EQ(nova.model, QStringLiteral("gpt-5"));
    EXPECT_FALSE(nova.room);

    // A binding to no persona of the store keeps only the id; "Online" is not "online".
    const DebugCastMember &ada = rows[2];
    EXPECT_EQ(ada.recipeId, QStringLiteral("gone"));
    // Each operand tests whether a value is present, not what it is, so one filled field is enough
    // to fail this.
    EXPECT_FALSE(ada.role || ada.model || ada.stats || ada.avatar || ada.colorHex);
    EXPECT_FALSE(ada.online);
    const QStringList keys = ada.toJSON().keys();
    // Compared as sets, so the order of the keys does not matter.
    EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()),
              (QSet<QString> {"agentId", "name", "online", "coordinator", "recipeId"}));

    // Two entries for three rows: Ada's missing persona leads to no lookup. Nova is asked for
    // under "codex" although her roster kind is "claude", so the wish decides the kind here.
    EXPECT_EQ(resolved, (QList<QPair<QString, QString>> {{"best", "claude"}, {"gpt-5", "codex"}}));
}

TEST_F(CastRosterTest, TheCoordinatorAndTheModelKindFollowTheirRules)
{
    roster.rows = {rosterAgent("claude-code", "Lead",
                               {.rowId = "claude-code", .kind = "claude", .status = "online"})};
    // "claude-code" and "Claude-MCP" count as the same agent when the coordinator is matched.
    roster.chosen = WorkspaceCoordinator::agent(QStringLiteral("Claude-MCP"));
    EXPECT_TRUE(cast().at(0).coordinator);
    roster.chosen = WorkspaceCoordinator::none();
    EXPECT_FALSE(cast().at(0).coordinator);

    struct Case
    {
        const char *prefers;
        // The kind set on the persona itself; when empty, the kind follows from the wish.
        std::optional<QString> ownKind;
        const char *kind;
    };
    // The start of the wish picks the kind, in either case, and "llama" ends at "claude". The last
    // row has the same wish as the second apart from case, but its own kind overrides the prefix.
    const Case cases[] = {
        {"gemini-3-pro", std::nullopt, "antigravity"},
        {"GPT-5", std::nullopt, "codex"},
        {"o3-mini", std::nullopt, "codex"},
        {"codex-1", std::nullopt, "codex"},
        {"llama", std::nullopt, "claude"},
        {"gpt-5", QStringLiteral("claude"), "claude"},
    };
    for (const Case &c : cases) {
        personas.personas = {castPersona("p", "Role", c.prefers, 1)};
        personas.personas[0].kind = c.ownKind;
        personas.bindings = {{"claude-code", "p"}};
        // Without this the second case would find two entries and fail the size check.
        resolved.clear();
        // The rows are not needed, only what the resolver records.
        cast();
        ASSERT_EQ(resolved.size(), 1);
        EXPECT_EQ(resolved[0].second, QString::fromLatin1(c.kind)) << c.prefers;
    }
}

TEST(CastMemberJSONTest, RowsReadBackAsWrittenAndNeedTheirFourFacts)
{
    // Model, effort and the coordinator flag are among the fields left unset, so the round trip
    // also covers absent values and a false flag.
    DebugCastMember full;
    full.agentId = QStringLiteral("nova");
    full.name = QStringLiteral("Nova");
    full.role = QStringLiteral("Brainstormer");
    full.avatar = 7;
    full.stats = DebugCastMember::Stats {1, 2, 3, 4, 5};
    full.online = true;
    full.room = QStringLiteral("obj_room");
    EXPECT_EQ(DebugCastMember::fromJSON(full.toJSON()), full);
    const QJsonObject written = full.toJSON();
    // A null value would still count as contained, so the key itself must be missing.
    EXPECT_FALSE(written.contains(QStringLiteral("tagline")));

    // The coordinator flag is false in this row and still required: a missing flag is not read as
    // false.
    for (const char *dropped : {"agentId", "name", "online", "coordinator"}) {
        QJsonObject row = written;
        row.remove(QLatin1String(dropped));
        EXPECT_FALSE(DebugCastMember::fromJSON(row)) << dropped;
    }
    QJsonObject partialStats = written;
    // Replaces the five numbers with two. Incomplete stats make the whole row unreadable; they are
    // not simply dropped from it.
    partialStats.insert(QStringLiteral("stats"), QJsonObject {{"cre", 1}, {"rig", 2}});
    EXPECT_FALSE(DebugCastMember::fromJSON(partialStats));
    EXPECT_FALSE(DebugCastMember::fromJSON(QJsonValue(QStringLiteral("nova"))));
}

TEST(CastAvatarIndexTest, OnlyPNGPathsOfOneToEightHaveANumber)
{
    // Empty braces mean no number, which differs from 0. A leading zero is accepted, while a
    // space, an empty name or a missing suffix is not.
    const QPair<const char *, std::optional<int>> cases[] = {
        {"/cast/avatar/3.png", 3},  {"/cast/avatar/03.png", 3}, {"/cast/avatar/8.png", 8},
        {"/cast/avatar/0.png", {}}, {"/cast/avatar/9.png", {}}, {"/cast/avatar/x.png", {}},
        {"/cast/avatar/3.jpg", {}}, {"/cast/avatar/.png", {}},  {"/cast/avatar/ 3.png", {}},
        {"/cast/3.png", {}},        {"/cast/avatar/3", {}},
    };
    for (const auto &[path, number] : cases)
        EXPECT_EQ(castAvatarIndex(QString::fromLatin1(path)), number) << path;
}

} // namespace cast_roster_test

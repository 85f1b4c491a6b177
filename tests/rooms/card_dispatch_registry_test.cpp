// Who each card was handed to: recording, pruning past 200, the stale hand-off at 180 s, the
// agent a card shows, and the room-scope functions.
#include "rooms/board/card_dispatch_registry.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace card_dispatch_registry_test {

namespace {

using Dispatched = CardDispatchRegistry::Dispatched;

// A fixed UTC instant that the tests offset by seconds, so no result depends on the real clock.
const QDateTime noon(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);

TEST(CardDispatchRegistry, RecordsTheLatestHandOffUnderTheBareCardAndCanonicalAgent)
{
    CardDispatchRegistry registry;
    QSignalSpy changed(&registry, &CardDispatchRegistry::changed);
    // A card id of spaces or an empty agent is refused: nothing is stored and no signal goes out.
    registry.record("   ", "codex", noon);
    registry.record("obj_1", "", noon);
    EXPECT_TRUE(registry.byTask().isEmpty());
    EXPECT_EQ(changed.count(), 0);
    // The id loses its outer whitespace and `claude-code` is filed as `claude`, so the lookup by
    // `obj_1` finds it.
    registry.record(" obj_1\n", "claude-code", noon);
    EXPECT_EQ(registry.dispatched("obj_1"), (Dispatched {"claude", noon}));
    registry.record("obj_1", "Codex", noon.addSecs(5));
    EXPECT_EQ(registry.dispatched("obj_1"), (Dispatched {"codex", noon.addSecs(5)}));
    EXPECT_EQ(changed.count(), 2);
    registry.clear();
    EXPECT_TRUE(registry.byTask().isEmpty());
    // Two hand-offs and the first clear make 3 signals; this second clear must not add a fourth.
    registry.clear();
    EXPECT_EQ(changed.count(), 3) << "clearing an empty registry announces nothing";
}

TEST(CardDispatchRegistry, PrunesPastTwoHundredToTheHundredLatest)
{
    CardDispatchRegistry registry;
    for (int i = 1; i <= 200; ++i)
        registry.record(QString::number(i), "codex", noon.addSecs(i));
    EXPECT_EQ(registry.byTask().size(), 200);
    // Exactly 200 entries are still kept. The 201st passes the limit and cuts the map to its 100
    // latest, so 102 to 201 stay and 101 is the newest one dropped.
    registry.record("201", "codex", noon.addSecs(201));
    ASSERT_EQ(registry.byTask().size(), 100);
    EXPECT_TRUE(registry.dispatched("201"));
    EXPECT_TRUE(registry.dispatched("102"));
    EXPECT_FALSE(registry.dispatched("101"));
}

TEST(CardDispatchRegistry, AHandOffGoesStaleAtThreeMinutesWhileTheCardWaits)
{
    const std::optional<Dispatched> handed = Dispatched {"codex", noon};
    // The limit is inclusive: 179.9 s is still fresh, 180 s is stale.
    EXPECT_FALSE(CardDispatchRegistry::isStaleDispatch(handed, "ready", noon.addMSecs(179900)));
    EXPECT_TRUE(CardDispatchRegistry::isStaleDispatch(handed, " READY\n", noon.addSecs(180)));
    EXPECT_TRUE(CardDispatchRegistry::isStaleDispatch(handed, "pending", noon.addSecs(500)));
    // A card in progress is not waiting, so even 5000 s do not make its hand-off stale.
    EXPECT_FALSE(CardDispatchRegistry::isStaleDispatch(handed, "progress", noon.addSecs(5000)));
    EXPECT_FALSE(CardDispatchRegistry::isStaleDispatch(std::nullopt, "ready", noon.addSecs(500)));
}

TEST(CardDispatchRegistry, ShowsTheClaimantElseTheAssigneeOrTheAgentAWaitingCardWentTo)
{
    const std::optional<Dispatched> handed = Dispatched {"codex", noon};
    using R = CardDispatchRegistry;
    // A blank assignee counts as none, so the hand-off fills in; a named assignee goes before it.
    EXPECT_EQ(R::shownAgent(handed, "ready", std::nullopt, " "), "codex");
    EXPECT_EQ(R::shownAgent(handed, "ready", std::nullopt, "cursor"), "cursor");
    EXPECT_EQ(R::shownAgent(handed, "ready", " Claude ", "cursor"), " Claude ")
        << "the claimant as stored";
    // This card no longer waits, so neither its assignee nor its hand-off is shown.
    EXPECT_EQ(R::shownAgent(handed, "blocked", std::nullopt, "cursor"), std::nullopt);
    EXPECT_EQ(R::shownAgent(handed, "running", "\t", std::nullopt), std::nullopt);
    EXPECT_EQ(R::shownAgent(std::nullopt, "Pending", std::nullopt, std::nullopt), std::nullopt);
}

TEST(RoomScopes, TheRoomAndItsBoardsAndTheAgentsWorkingThere)
{
    // The empty id has `room` as its parent but must not enter the scope.
    const QHash<QString, QString> parents {
        {"b1", "room"}, {"b2", "room"}, {"x", "other"}, {"", "room"}};
    EXPECT_EQ(roomScopeIDs("room", parents), (QSet<QString> {"room", "b1", "b2"}));
    EXPECT_TRUE(roomScopeIDs("", parents).isEmpty());
    // QHash has no fixed order, so the exact list below needs a sorted result.
    const QHash<QString, QString> scopes {
        {"CLAUDE-MCP", "room"}, {"codex", "b2"}, {"cursor", "other"}, {"", "room"}, {"gemini", ""}};
    EXPECT_EQ(agentsWorking({"room", "b2"}, scopes), (QStringList {"claude", "codex"}));
    EXPECT_TRUE(agentsWorking({}, scopes).isEmpty());
}

} // namespace

} // namespace card_dispatch_registry_test

// What a board's cards cost in tokens: the claim total and estimate each card gets on its way from
// progress to done, the logged figures the agents' own logs attribute, the board's total and its
// compact text.
#include "rooms/setup/task_token_attribution.h"

#include "hot_potato_fixtures.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace task_token_attribution_test {

namespace {

using namespace HotPotatoFixtures;
using Snapshot = AgentUsageSnapshots::Snapshot;

// Lifetime readings by canonical agent id.
class Usage final : public AgentUsageSnapshots
{
public:
    // An agent without a reading gives no snapshot at all, which the attribution must tell apart
    // from a reading of zero. That is why contains() is asked first: value() alone would hand back
    // an empty usage.
    std::optional<Snapshot> snapshot(const QString &agentId) const override
    {
        if (!lifetime.contains(agentId))
            return std::nullopt;
        Snapshot snapshot;
        snapshot.reading.lifetime = lifetime.value(agentId);
        return snapshot;
    }
    QHash<QString, TokenUsage> lifetime;
};

// The fixture's card is copied field by field and changed only in its agent, which is then turned
// back into a card on return.
RoomBoardTask claimedBy(const QString &id, const QString &agent)
{
    RoomBoardTask::Fields card = task(id).fields();
    card.agentID = agent;
    return card;
}

// Fills only the per-card figures, since the board totals are tested without lifetime readings.
Snapshot logged(const QHash<QString, TokenUsage> &perCard)
{
    Snapshot snapshot;
    snapshot.reading.taskTokens = perCard;
    return snapshot;
}

} // namespace

TEST(TokenAttribution, ACardSeenInProgressThenDoneGetsItsAgentsGrowthWithoutCacheReads)
{
    Usage usage;
    // The first sight sets the starting point: 1000 + 200 + 50 = 1250, with the 9999 cache reads
    // left out. The reading is stored under "claude" while the card says "Claude", so the agent's
    // name has to be brought to its canonical form before the lookup.
    usage.lifetime["claude"] = {.input = 1000, .output = 200, .cacheRead = 9999, .cacheCreate = 50};
    TaskTokenAttribution attribution;
    QSignalSpy published(&attribution, &TaskTokenAttribution::estimateChanged);

    attribution.update(board({}, {claimedBy("a", "Claude")}), usage);
    EXPECT_EQ(attribution.claimTotal().value("a"), 1250);
    EXPECT_TRUE(attribution.estimate().isEmpty());
    EXPECT_EQ(published.count(), 0);

    // The new sum is 3000 + 700 + 50 = 3750. Cache reads fall from 9999 to 0 here, which would
    // make the growth negative if they were counted.
    usage.lifetime["claude"] = {.input = 3000, .output = 700, .cacheRead = 0, .cacheCreate = 50};
    attribution.update(board({}, {claimedBy("a", "Claude")}), usage);
    EXPECT_EQ(attribution.claimTotal().value("a"), 1250); // kept from the first sight
    // The second list of board() holds the cards in progress and the fourth those done. Moving the
    // card between them triggers the estimate, 3750 - 1250 = 2500, and one signal.
    attribution.update(board({}, {}, {}, {claimedBy("a", "Claude")}), usage);
    EXPECT_EQ(attribution.estimate().value("a"), 2500);
    EXPECT_EQ(published.count(), 1);

    // The agent goes on working on other things after the card is done. The estimate must not grow
    // with it, so an existing entry is neither changed nor announced again.
    usage.lifetime["claude"].input += 5000;
    attribution.update(board({}, {}, {}, {claimedBy("a", "Claude")}), usage);
    EXPECT_EQ(attribution.estimate().value("a"), 2500); // written once
    EXPECT_EQ(published.count(), 1);
}

TEST(TokenAttribution, SkipsCardsNeverSeenInProgressWithoutAReadingOrWhoseCountFell)
{
    Usage usage;
    usage.lifetime["claude"] = {.input = 500};
    TaskTokenAttribution attribution;
    // Only "down" gets a starting point, 500. The agent "ghost" has no reading, "unclaimed" has no
    // agent, and "first-seen-done" was not seen in progress, so it has nothing to measure growth
    // from.
    attribution.update(
        board({}, {claimedBy("down", "claude"), claimedBy("nobody", "ghost"), task("unclaimed")},
              {}, {claimedBy("first-seen-done", "claude")}),
        usage);
    EXPECT_EQ(attribution.claimTotal().keys(), QList<QString> {"down"});
    EXPECT_TRUE(attribution.estimate().isEmpty());

    // The count falls from 500 to 100, which would give -400; the estimate is held at 0. The
    // fallback of -1 in the check shows that an entry of zero was really written.
    usage.lifetime["claude"] = {.input = 100};
    attribution.update(board({}, {}, {}, {claimedBy("down", "claude")}), usage);
    EXPECT_EQ(attribution.estimate().value("down", -1), 0);
}

TEST(BoardTokens, LoggedFiguresAddUpOverAgentsAndAZeroLogFallsBackToTheEstimate)
{
    // Card a was worked on by both agents: 10 + 5 + 1 = 16 from the first, without its 100 cache
    // reads, and 4 from the second, 20 in all. Card z is logged with zeros, which is a known 0,
    // while b is in no log and gives no value.
    const QHash<QString, Snapshot> byAgent {
        {"claude",
         logged(
             {{"a", {.input = 10, .output = 5, .cacheRead = 100, .cacheCreate = 1}}, {"z", {}}})},
        {"codex", logged({{"a", {.input = 4}}})}};
    EXPECT_EQ(BoardTokens::loggedTokens("a", byAgent), 20);
    EXPECT_EQ(BoardTokens::loggedTokens("z", byAgent), 0);
    EXPECT_EQ(BoardTokens::loggedTokens("b", byAgent), std::nullopt);

    // The logged 20 of card a wins over its estimate of 999. The logged 0 of z gives way to the
    // estimate of 30, and b has neither and is passed over.
    const QHash<QString, qint64> estimate {{"a", 999}, {"z", 30}, {"zero", 0}};
    EXPECT_EQ(BoardTokens::total({"a", "z", "b"}, estimate, byAgent), 20 + 30);
    EXPECT_EQ(BoardTokens::total({"b"}, estimate, byAgent), std::nullopt);
    // An estimate of zero is still a figure, so the total is 0 and not missing. In the next check
    // a logged zero with no estimate behind it does not count as one.
    EXPECT_EQ(BoardTokens::total({"zero"}, estimate, byAgent), 0);
    EXPECT_EQ(BoardTokens::total({"z"}, {}, byAgent), std::nullopt);
}

struct FormatCase
{
    qint64 tokens;
    const char *text;
};

class TokenFormat : public testing::TestWithParam<FormatCase>
{
};

TEST_P(TokenFormat, IsCompact)
{
    EXPECT_EQ(BoardTokens::format(GetParam().tokens), GetParam().text);
}

// Below 10000 the thousands keep one decimal, so 9999 rounds to "10.0k"; from 10000 on they are
// whole, and 10500 rounds up to "11k". The unit is picked before rounding, which is why 999999
// reads "1000k" and not "1.0M". Negative counts read as "0".
INSTANTIATE_TEST_SUITE_P(Table, TokenFormat,
                         testing::Values(FormatCase {-5, "0"}, FormatCase {0, "0"},
                                         FormatCase {999, "999"}, FormatCase {1000, "1.0k"},
                                         FormatCase {2449, "2.4k"}, FormatCase {9999, "10.0k"},
                                         FormatCase {10000, "10k"}, FormatCase {10499, "10k"},
                                         FormatCase {10500, "11k"}, FormatCase {999999, "1000k"},
                                         FormatCase {1000000, "1.0M"},
                                         FormatCase {2400000, "2.4M"}),
                         [](const testing::TestParamInfo<FormatCase> &info) {
                             // Test names may not hold a minus sign. The -5 case is therefore
                             // named by a 0 and a suffix, and the suffix keeps it apart from the
                             // real zero, as names must be unique.
                             return "Tokens"
                                 + std::to_string(info.param.tokens < 0 ? 0 : info.param.tokens)
                                 + (info.param.tokens < 0 ? "Negative" : "");
                         });

TEST(BoardTokens, TheCaptionAndItsSpokenForm)
{
    EXPECT_EQ(BoardTokens::captionText(843), "· ~843 tokens");
    EXPECT_EQ(BoardTokens::captionText(2'400'000), "· ~2.4M tokens");
    // The spoken form uses the same compact figure, 12300 as "12k", but says in words what the
    // caption shows with "~".
    EXPECT_EQ(BoardTokens::accessibleText(12'300),
              "about 12k tokens spent on this board, estimated");
}

} // namespace task_token_attribution_test

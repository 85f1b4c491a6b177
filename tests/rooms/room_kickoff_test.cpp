// The kickoff question of a freshly cast room: its checklist, its text and the decision request
// that carries it; and the error an incomplete cast leaves.
#include "rooms/room_cast_outcome.h"
#include "rooms/room_kickoff.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace room_kickoff_test {

namespace {

// The id is the lower-cased name plus "-p", so persona("Planner", ...) has the id "planner-p", and
// two personas given the same name share their id as well.
AgentRecipe persona(const QString &name, std::optional<QStringList> needs)
{
    // Only these three fields are set; the recipe's other fields keep their defaults. The needs
    // are moved because the parameter is already this function's own copy.
    return AgentRecipe {.id = name.toLower() + "-p", .name = name, .needs = std::move(needs)};
}

struct ItemsCase
{
    // Becomes the suffix of the test's name, so it has to be unique in the table and hold nothing
    // but letters, digits and underscores.
    const char *name;
    QList<AgentRecipe> personas;
    // Absent and present-but-empty are different inputs here, and neither may produce an item.
    std::optional<QString> leadLine;
    QStringList items;
};

class Checklist : public testing::TestWithParam<ItemsCase>
{
};

TEST_P(Checklist, ListsEachNeedOnceWithThePersonasNeedingIt)
{
    const ItemsCase &c = GetParam();
    // The lists are compared whole, so the order of the items and of the names inside the brackets
    // counts too.
    EXPECT_EQ(kickoffChecklistItems(c.personas, c.leadLine), c.items);
}

// The two lengths on either side of the limit: 80 characters are kept whole, 81 are cut.
const QString eighty = QString(80, QChar('a'));
const QString eightyOne = QString(81, QChar('b'));

// Needs that differ only in case merge under the first spelling, with the personas in list order
// and each name given once. A line break turns into one space while existing spaces stay:
// "Stripe\n  test keys" ends up with three spaces. An overlong need keeps 79 characters and gains
// an ellipsis, so 81 characters become 80 in all, and the bracketed names are added after the cut.
// The lead line goes first and gets no brackets.
INSTANTIATE_TEST_SUITE_P(
    Needs, Checklist,
    testing::Values(ItemsCase {"nothing", {persona("Planner", std::nullopt)}, std::nullopt, {}},
                    ItemsCase {"emptyLeadLine", {}, QString(), {}},
                    ItemsCase {"leadLineAlone",
                               {},
                               QString("1 persona needs Codex, which isn’t installed."),
                               {"1 persona needs Codex, which isn’t installed."}},
                    ItemsCase {"blankNeedIgnored",
                               {persona("Planner", QStringList {" \t\n ", ""})},
                               std::nullopt,
                               {}},
                    ItemsCase {"sameNeedAnyCase",
                               {persona("Planner", QStringList {"Repo access"}),
                                persona("Builder", QStringList {"repo ACCESS"})},
                               std::nullopt,
                               {"Repo access (for Planner, Builder)"}},
                    ItemsCase {"namedOnce",
                               {persona("Planner", QStringList {"Repo access", "repo access"}),
                                persona("Planner", QStringList {"Repo access"})},
                               std::nullopt,
                               {"Repo access (for Planner)"}},
                    ItemsCase {"twoLines",
                               {persona("Planner", QStringList {"Stripe\n  test keys"})},
                               std::nullopt,
                               {"Stripe   test keys (for Planner)"}},
                    ItemsCase {"eightyWhole",
                               {persona("Planner", QStringList {eighty})},
                               std::nullopt,
                               {eighty + " (for Planner)"}},
                    ItemsCase {"eightyOneCut",
                               {persona("Planner", QStringList {eightyOne})},
                               std::nullopt,
                               {QString(79, QChar('b')) + QChar(0x2026) + " (for Planner)"}},
                    ItemsCase {"leadFirst",
                               {persona("Planner", QStringList {"DNS"})},
                               QString("Lead line"),
                               {"Lead line", "DNS (for Planner)"}}),
    [](const testing::TestParamInfo<ItemsCase> &info) { return info.param.name; });

TEST(KickoffText, ShowsSixLinesCountsTheRestAndPutsTheTitleOnOneLine)
{
    // Without items there is no question at all, not a question with an empty list.
    EXPECT_EQ(kickoffChecklistText("Launch", {}), std::nullopt);
    // The line break in the title is replaced by a space, so the question stays on one line.
    EXPECT_EQ(kickoffChecklistText("Launch\nsite", {"DNS (for Ada)"}),
              QString("Before “Launch site” starts, check these are ready: DNS (for Ada). Set them "
                      "up where each agent reads them — never paste a secret into the chat."));
    // Seven is the smallest list that overflows: six items are shown, joined by semicolons, and 7
    // - 6 gives the "+1 more".
    const QStringList seven {"1", "2", "3", "4", "5", "6", "7"};
    EXPECT_EQ(kickoffChecklistText("R", seven),
              QString("Before “R” starts, check these are ready: 1; 2; 3; 4; 5; 6; +1 more. Set "
                      "them up where each agent reads them — never paste a secret into the chat."));
}

TEST(KickoffText, TheEmojiOfANeedCountsAsOneCharacter)
{
    // The thumb and its skin tone are two code points and four QChars, so size() is 83 although a
    // reader sees 80 characters. A limit counted in QChars would cut this need and could split the
    // emoji.
    const QString need = QString(79, QChar('c')) + QStringLiteral("👍🏽");
    const QStringList items = kickoffChecklistItems({persona("Ada", QStringList {need})}, {});
    EXPECT_EQ(items, QStringList {need + " (for Ada)"}) << "80 characters stay whole";
}

TEST(KickoffReadiness, TheDecisionRequestCarriesTheQuestionAndTwoAnswers)
{
    // The room's id, the question and the agent id are passed through as they are; only the
    // request's own id gets a prefix.
    const QJsonObject request = kickoffReadiness("wp_1", "Ready?", "claude");
    // A JSON array compares in order, so "ready" has to be the first answer and "hold" the second.
    const QJsonArray options {
        QJsonObject {{"id", "ready"},
                     {"label", "Everything's ready"},
                     {"detail", "Start the room; the coordinator hands out the first cards."}},
        QJsonObject {{"id", "hold"},
                     {"label", "Hold the room"},
                     {"detail", "Nobody is asked to start until you resume the board."}}};
    // Comparing the whole object also catches a member that is added or renamed, not just a wrong
    // value.
    EXPECT_EQ(request,
              (QJsonObject {{"id", "kickoff:wp_1"},
                            {"question", "Ready?"},
                            {"agent_id", "claude"},
                            {"needs", "access"},
                            {"options", options}}));
    // An empty room id is not refused; the request's id is then the bare prefix.
    EXPECT_EQ(kickoffReadiness("", "Q", "a").value("id"), "kickoff:");
}

TEST(CastOutcomes, OnlyAnIncompleteCastLeavesAnErrorNamingThePersonas)
{
    // A finished cast and a room without a crew both count as no error.
    EXPECT_EQ(CastOutcome::cast(3).errorText(), std::nullopt);
    EXPECT_EQ(CastOutcome::noCrew().errorText(), std::nullopt);
    // The number passed first, 1 here and 0 below, leaves no trace in the text; only the names do.
    EXPECT_EQ(CastOutcome::incomplete(1, {"Milo"}).errorText(),
              "Couldn't create agents for Milo — cast the team again to retry.");
    // Several names are joined with a comma in the order given.
    EXPECT_EQ(CastOutcome::incomplete(0, {"Milo", "Verity"}).errorText(),
              "Couldn't create agents for Milo, Verity — cast the team again to retry.");
}

} // namespace

} // namespace room_kickoff_test

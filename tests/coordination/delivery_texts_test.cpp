/*
 * Checks the short texts built from delivery data: one-line clips, the age of a reading, payload
 * fields and an agent's runtime label. The larger groups are table-driven: a case struct holds
 * input and expected text, and one shared assertion runs over the rows, each named by its name
 * field. The clock is a fixed moment and the providers are a fake registry, so results don't
 * depend on the machine. An empty optional as a result means no text at all, which differs from an
 * empty string.
 */
#include "coordination/delivery/coordinator_prompt_texts.h"
#include "coordination/delivery/delivery_predicates.h"
#include "coordination/delivery/event_payload.h"
#include "discussion/discussion_agent.h"
#include "room_and_team_doubles.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace delivery_texts_test {

using TallowinKit::CoordinationEvent;
using TallowinKit::JSONValue;

namespace {

// Three emojis joined by two zero-width joiners: eight UTF-16 units in a QString, so a clip that
// counted units could cut inside it.
const QString family = QStringLiteral("👩‍👩‍👧"); // one user-perceived character

struct ClipCase
{
    const char *name;
    QString text;
    int limit;
    QString expected;
};

class ClippedOneLineTest : public testing::TestWithParam<ClipCase>
{
};

TEST_P(ClippedOneLineTest, Clips)
{
    EXPECT_EQ(clippedOneLine(GetParam().text, GetParam().limit), GetParam().expected);
}

// The limit counts the text before the ellipsis, so 91 letters give 90 plus the mark. In the
// whitespace row the run of line breaks becomes one space while the plain space after it stays,
// which gives the two spaces between a and b; the ends are trimmed.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClippedOneLineTest,
    testing::Values(ClipCase {"NinetyStaysWhole", QString(90, u'x'), 90, QString(90, u'x')},
                    ClipCase {"NinetyOneIsCut", QString(91, u'x'), 90, QString(90, u'x') + "…"},
                    ClipCase {"BreaksAndTabsBecomeOneSpace", " \ta\r\n\n b\tc  ", 90, "a  b c"},
                    ClipCase {"AnEmojiAtTheCutStaysWhole", QString(89, u'x') + family + "yz", 90,
                              QString(89, u'x') + family + "…"},
                    ClipCase {"EmojisCountAsOneCharacter", family + family, 2, family + family}),
    [](const auto &info) { return std::string(info.param.name); });

struct FreshnessCase
{
    const char *name;
    // Signed milliseconds: a negative age puts the reading after now, and an empty one means there
    // was no reading.
    std::optional<qint64> ageMs;
    QString expected;
};

class FreshnessTest : public testing::TestWithParam<FreshnessCase>
{
};

TEST_P(FreshnessTest, Says)
{
    const QDateTime now(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);
    const std::optional<QDateTime> readAt = GetParam().ageMs
        ? std::optional<QDateTime>(now.addMSecs(-*GetParam().ageMs))
        : std::nullopt;
    EXPECT_EQ(freshnessText(readAt, now), GetParam().expected);
}

// Ages are cut down, not rounded: 119900 ms is 119s, minutes start at 120000 ms, and 479000 ms is
// still 7m. Both 9900 ms and a future reading count as just now.
INSTANTIATE_TEST_SUITE_P(
    Cases, FreshnessTest,
    testing::Values(FreshnessCase {"NeverRead", std::nullopt,
                                   "age unknown — not fetched this session"},
                    FreshnessCase {"NineAndAHalfSeconds", 9900, "read just now"},
                    FreshnessCase {"InTheFuture", -60000, "read just now"},
                    FreshnessCase {"TenSeconds", 10000, "read 10s ago"},
                    FreshnessCase {"HundredNineteenSeconds", 119900, "read 119s ago"},
                    FreshnessCase {"TwoMinutes", 120000, "read 2m ago"},
                    FreshnessCase {"SevenMinutes", 7 * 60000 + 59000, "read 7m ago"}),
    [](const auto &info) { return std::string(info.param.name); });

CoordinationEvent eventWith(const JSONValue::Object &payload)
{
    CoordinationEvent e;
    e.payload = JSONValue::object(payload);
    return e;
}

// Message text comes back untrimmed and may be empty, but a number in its place counts as absent.
// A room id is trimmed, and one left blank by that counts as absent too.
TEST(EventPayloadTest, TextAndRoom)
{
    const auto str = JSONValue::string;
    EXPECT_EQ(payloadText(eventWith({{"text", str(" hi ")}, {"message", str("m")}})), " hi ");
    EXPECT_EQ(payloadText(eventWith({{"text", str("")}, {"message", str("")}})), "");
    EXPECT_EQ(payloadText(eventWith({{"text", JSONValue::number(1)}})), std::nullopt);
    EXPECT_EQ(payloadText(CoordinationEvent {}), std::nullopt);
    EXPECT_EQ(payloadRoomID(eventWith({{"room_id", str(" r1\n")}})), "r1");
    EXPECT_EQ(payloadRoomID(eventWith({{"room_id", str(" ")}})), std::nullopt);
}

struct LabelCase
{
    const char *name;
    std::optional<QString> kind;
    std::optional<QString> model;
    std::optional<QString> expected;
};

class RuntimeLabelTest : public testing::TestWithParam<LabelCase>
{
};

TEST_P(RuntimeLabelTest, Names)
{
    FakeProviderRegistry providers;
    providers.rows = {{"mlx", "On-device", ProviderKind::Embedded},
                      {"openai", "OpenAI", ProviderKind::Cloud},
                      {"lmstudio", "LM Studio", ProviderKind::Local}};
    providers.models = {{"org/gemma-4-e4b", "Gemma 4"}};
    DiscussionAgent agent {
        .agentId = QStringLiteral("a1"), .kind = GetParam().kind, .model = GetParam().model};
    EXPECT_EQ(agentRuntimeLabel(agent, providers), GetParam().expected);
}

// The kind matches whatever its case or outer spaces, and a model outside the catalogue shows its
// last path part: hub/org/tiny-model becomes tiny-model. A blank model counts as none. The last
// four rows expect no label, even though lmstudio is in the registry.
INSTANTIATE_TEST_SUITE_P(
    Cases, RuntimeLabelTest,
    testing::Values(
        LabelCase {"CatalogueModel", "MLX", "org/gemma-4-e4b", "Gemma 4 — local, in-app"},
        LabelCase {"HubPathOutsideTheCatalogue", "mlx", " hub/org/tiny-model ",
                   "tiny-model — local, in-app"},
        LabelCase {"EmbeddedWithoutModel", "mlx", std::nullopt, "local model — local, in-app"},
        LabelCase {"CloudWithModel", "openai", "gpt-5", "gpt-5 — cloud (OpenAI)"},
        LabelCase {"CloudWithoutModel", "OpenAI", " ", "OpenAI — cloud"},
        LabelCase {"CliWithAPath", " Codex ", "openai/gpt-5-codex", "codex CLI · gpt-5-codex"},
        LabelCase {"CliWithoutModel", "claude", std::nullopt, "claude CLI"},
        LabelCase {"RemoteKind", "remote", "x", std::nullopt},
        LabelCase {"ServerHostedKind", "tallowin", "x", std::nullopt},
        LabelCase {"LocalProviderKind", "lmstudio", "x", std::nullopt},
        LabelCase {"NoKind", std::nullopt, "x", std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

// With a plain registry mlx gets no label, while a CLI kind such as cursor needs no registry
// entry.
TEST(DefaultProviderRegistryTest, KnowsOnlyCliKinds)
{
    const ProviderRegistry none;
    DiscussionAgent agent {.kind = QStringLiteral("mlx")};
    EXPECT_EQ(agentRuntimeLabel(agent, none), std::nullopt);
    agent.kind = QStringLiteral("cursor");
    EXPECT_EQ(agentRuntimeLabel(agent, none), "cursor CLI");
}

} // namespace

} // namespace delivery_texts_test

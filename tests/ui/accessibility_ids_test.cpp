/*
 * Checks how accessibility identifiers are built: first the slug of one segment, through a table
 * of inputs, then whole identifiers, where the fixed words and their dots stay and the passed-in
 * segments are slugged. Both parts rest on one rule: a dot separates segments, so none may survive
 * inside a segment.
 */
#include "ui/kit/accessibility_ids.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace accessibility_ids_test {

namespace {

struct SlugCase
{
    const char *name;
    QString input;
    QString slug;
};

class AccessibilitySlugTest : public testing::TestWithParam<SlugCase>
{
};

TEST_P(AccessibilitySlugTest, runsOfDotsAndSpaceBecomeOneDash)
{
    EXPECT_EQ(accessibilitySlug(GetParam().input), GetParam().slug);
}

// A run is one or more dots or whitespace characters in any mix, so "a. .b" gives a single dash. A
// dash already in the input is not part of a run: "a- b" becomes "a--b". Nothing is trimmed at the
// ends.
INSTANTIATE_TEST_SUITE_P(
    Table, AccessibilitySlugTest,
    testing::Values(
        SlugCase {"space", "Team Alpha", "Team-Alpha"}, SlugCase {"dot", "agent.one", "agent-one"},
        SlugCase {"mixedRun", "a. .b", "a-b"}, SlugCase {"tabAndNewline", "a\tb\nc", "a-b-c"},
        SlugCase {"crlfIsOneSeparator", "a\r\nb", "a-b"},
        SlugCase {"leadingAndTrailing", " .x. ", "-x-"}, SlugCase {"dashThenSpace", "a- b", "a--b"},
        SlugCase {"dashAlone", "a-b", "a-b"}, SlugCase {"othersUnchanged", "A/b_C", "A/b_C"},
        SlugCase {"nonBreakingSpace", QStringLiteral("a\u00A0b"), "a-b"},
        SlugCase {"emojiKept", QStringLiteral("\U0001F600 x"), QStringLiteral("\U0001F600-x")},
        SlugCase {"empty", "", ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(IdentifierBuilders, slugVariableSegmentsOnly)
{
    EXPECT_EQ(setupPreviewReplayID("claude code", "signIn"),
              "setup.client.claude-code.preview.signIn.replay");
    EXPECT_EQ(teamBenchAddID("t.1", "e 2"), "team.t-1.bench.add.e-2");
    EXPECT_EQ(teamBenchContractID("t", "e"), "team.t.bench.contract.e");
    EXPECT_EQ(teamMemberMenuID("t", "m.1"), "team.t.member.m-1.menu");
    EXPECT_EQ(teamMemberRowID("t", "m"), "team.t.member.m.row");
    // An empty segment stays empty, which leaves the identifier ending in a dot.
    EXPECT_EQ(teamMemberCopyToID("t", "m", ""), "team.t.member.m.copyTo.");
    EXPECT_EQ(dialogID("delete.room", "card"), "dialog.delete-room.card");
    EXPECT_EQ(cueID("files firstArtifact"), "cue.files-firstArtifact");
}

} // namespace

} // namespace accessibility_ids_test

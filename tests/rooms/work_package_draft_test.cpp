// How the create-room form tidies what was typed into a draft.
#include "rooms/work_package_draft.h"

#include <gtest/gtest.h>

namespace work_package_draft_test {

namespace {

using namespace WorkPackageDraftRules;

// The button's check and the submit differ on purpose-built input: a line break counts as text for
// canSubmit but is trimmed away by submitted.
TEST(WorkPackageDraftRules, BlanksAreSpaceSeparatorsAndTabsAndLineBreaksAreApart)
{
    EXPECT_FALSE(canSubmit(" \t\u00A0\u2003"));
    EXPECT_TRUE(canSubmit("\n\u2028")) << "line breaks alone enable the button";
    EXPECT_FALSE(submitted({.objective = "\n\r\u0085\u2029"}, {})) << "and submit nothing";
    // Trimming stops at the line break, so the blank before it would stay too.
    EXPECT_EQ(trimmedBlanks(" a\n "), "a\n");
}

TEST(WorkPackageDraftRules, TheDraftIsTrimmedAndTheCriteriaSplitIntoLines)
{
    // The context keeps its final line break while the objective loses those around it; blank
    // criteria lines are dropped.
    const std::optional<WorkPackageDraft> draft = submitted(
        {"  Name  ", " Sub ", "Context\n", " B ", " \n Ship it \n", {}, {"Docs", "Launch"}},
        " first \n\nsecond  \n   ");
    ASSERT_TRUE(draft);
    EXPECT_EQ(
        *draft,
        (WorkPackageDraft {
            "Name", "Sub", "Context\n", "B", "Ship it", {"first", "second"}, {"Docs", "Launch"}}));
    // Joining and submitting again must give the same list.
    EXPECT_EQ(criteriaText({"a", "b"}), "a\nb");
    EXPECT_EQ(submitted({.objective = "x"}, criteriaText({"a", "b"}))->criteria,
              (QStringList {"a", "b"}));
}

} // namespace

} // namespace work_package_draft_test

/*
 * Lays a persona suggestion over an agent draft and checks which fields give way. applied takes
 * one draft and a set of hand-edited fields, which it keeps unless told to replace. used does the
 * same for a whole Setup and returns a new one whose baseline has moved up to the draft.
 * editedFields finds edits by comparing draft with baseline, so earlier edits have to travel along
 * in handEdited once the two are equal.
 */
#include "teams/suggest/suggestion_use.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace suggestion_use_test {

namespace {

using PersonaSuggest::Field;
using PersonaSuggest::Fields;

using PersonaSuggest::Suggestion;

AgentRecipe draft()
{
    AgentRecipe d;
    d.name = "";
    d.kind = "claude";
    d.model = {"claude-opus-4-8", "claude-sonnet-5", ReasoningTier::High, "opus", "latest"};
    d.reasoningEffort = "medium";
    d.avatar = 1;
    d.colorHex = "#F5B31E";
    return d;
}

// The kind differs from the draft's "claude" on purpose: taking this suggestion forces a re-cast,
// and keeping the old model is visible in the kind as well.
Suggestion suggestion()
{
    Suggestion s;
    s.name = "Rhea";
    s.role = "Reviewer";
    s.description = "Reads every change.";
    s.instructions = "Review carefully.";
    s.kind = "codex";
    s.model = "gpt-5.5";
    s.reasoning = "high";
    s.avatar = 8;
    return s;
}

const CLICatalog &catalog()
{
    return CLICatalog::builtIn();
}

TEST(SuggestionUseTest, AFreshDraftTakesEveryFieldAndIsRecastToTheSuggestedKind)
{
    const AgentRecipe out = PersonaSuggest::applied(draft(), {}, suggestion(), false, catalog());
    EXPECT_EQ(out.name, "Rhea");
    EXPECT_EQ(out.role, "Reviewer");
    EXPECT_EQ(out.tagline, "Reads every change.");
    EXPECT_EQ(out.persona, "Review carefully.");
    EXPECT_EQ(out.avatar, 8);
    // The suggestion carries no colour; this one comes with avatar 8 and displaces the draft's.
    EXPECT_EQ(out.colorHex, "#7C6FF0");
    EXPECT_EQ(out.kind, "codex");
    EXPECT_EQ(out.model.prefers, "gpt-5.5");
    EXPECT_EQ(out.model.degradesTo, "gpt-5.6-sol"); // the strong codex fallback
    EXPECT_EQ(out.model.requiredTier, ReasoningTier::High);
    // The draft wished for the latest "opus". A re-cast has to drop that wish, or a codex agent
    // would still ask for a Claude family.
    EXPECT_FALSE(out.model.family);
    EXPECT_FALSE(out.model.version);
    // The kinds match after the re-cast, so the reasoning applies.
    EXPECT_EQ(out.reasoningEffort, "high");
}

TEST(SuggestionUseTest, AListedFamilyBecomesAFamilyWishOnItsLatestVersion)
{
    Suggestion s;
    s.kind = "claude";
    s.model = "sonnet";
    s.reasoning = "low";
    const AgentRecipe out = PersonaSuggest::applied(draft(), {}, s, false, catalog());
    EXPECT_EQ(out.kind, "claude");
    // "sonnet" names a family, not a model, so the catalog's newest member is filled in here while
    // family and version keep the wish itself.
    EXPECT_EQ(out.model.prefers, "claude-sonnet-5-5");
    EXPECT_EQ(out.model.family, "sonnet");
    EXPECT_EQ(out.model.version, "latest");
    EXPECT_EQ(out.model.degradesTo, "claude-sonnet-5"); // no re-cast
    EXPECT_EQ(out.reasoningEffort, "low");
}

// Reasoning is tied to the kind: with no kind suggested, "high" is dropped together with the model
// and the draft's "medium" stands.
TEST(SuggestionUseTest, AModelWithoutAKindChangesNeitherModelNorReasoning)
{
    Suggestion s;
    s.model = "gpt-5.5";
    s.reasoning = "high";
    const AgentRecipe out = PersonaSuggest::applied(draft(), {}, s, false, catalog());
    EXPECT_EQ(out.model, draft().model);
    EXPECT_EQ(out.reasoningEffort, "medium");
}

// Kind, model and reasoning move as one group. Marking Model alone as edited holds back all three,
// while the name is still taken; the replace flag overrides the mark.
TEST(SuggestionUseTest, APersonsOwnModelKeepsBothModelAndReasoningUnlessReplacing)
{
    const Fields mine {Field::Model};
    const AgentRecipe kept = PersonaSuggest::applied(draft(), mine, suggestion(), false, catalog());
    EXPECT_EQ(kept.kind, "claude");
    EXPECT_EQ(kept.model, draft().model);
    EXPECT_EQ(kept.reasoningEffort, "medium"); // the suggestion's kind was not taken
    EXPECT_EQ(kept.name, "Rhea");
    const AgentRecipe replaced
        = PersonaSuggest::applied(draft(), mine, suggestion(), true, catalog());
    EXPECT_EQ(replaced.kind, "codex");
    EXPECT_EQ(replaced.reasoningEffort, "high");
}

TEST(SuggestionUseTest, UseRemembersTheEditsAndMovesTheBaseline)
{
    PersonaSuggest::Setup setup {draft(), draft(), {}, false};
    setup.draft.name = "Ada"; // typed on the identity step
    const Fields edited
        = PersonaSuggest::editedFields(setup.handEdited, setup.baseline, setup.draft);
    EXPECT_EQ(edited, Fields {Field::Name});

    // Name is held back as edited and role is taken. Afterwards draft and baseline are equal, so a
    // comparison alone would find no edit; handEdited is what protects "Ada" from the next
    // suggestion.
    const PersonaSuggest::Setup once = PersonaSuggest::used(setup, suggestion(), false, catalog());
    EXPECT_EQ(once.draft.name, "Ada");
    EXPECT_EQ(once.draft.role, "Reviewer");
    EXPECT_EQ(once.baseline, once.draft);
    EXPECT_EQ(once.handEdited, Fields {Field::Name});
    EXPECT_TRUE(once.instructionsEdited);
    // Still the person's own for the next suggestion, though the draft equals the baseline.
    Suggestion next;
    next.name = "Zed";
    next.role = "Other";
    const PersonaSuggest::Setup twice = PersonaSuggest::used(once, next, false, catalog());
    EXPECT_EQ(twice.draft.name, "Ada");
    EXPECT_EQ(twice.draft.role, "Other");

    const PersonaSuggest::Setup replaced = PersonaSuggest::used(once, next, true, catalog());
    EXPECT_EQ(replaced.draft.name, "Zed");
    // Replacing overwrites the person's fields, so their marks go too, and the next suggestion
    // meets a draft without edits.
    EXPECT_TRUE(replaced.handEdited.isEmpty());
    EXPECT_TRUE(PersonaSuggest::editedFields(replaced.handEdited, replaced.baseline, replaced.draft)
                    .isEmpty());
}

TEST(SuggestionUseTest, OwnInstructionsAreNotMarkedTakenWhenKept)
{
    PersonaSuggest::Setup setup {draft(), draft(), {}, false};
    setup.draft.persona = "My own words.";
    const PersonaSuggest::Setup out = PersonaSuggest::used(setup, suggestion(), false, catalog());
    EXPECT_EQ(out.draft.persona, "My own words.");
    // The flag tells that a suggestion's instructions were taken. It stays false when the person's
    // own text wins, and also when the suggestion has no instructions, even while replacing.
    EXPECT_FALSE(out.instructionsEdited);
    Suggestion noText;
    noText.name = "Rhea";
    EXPECT_FALSE(PersonaSuggest::used(PersonaSuggest::Setup {draft(), draft(), {}, false}, noText,
                                      true, catalog())
                     .instructionsEdited);
}

TEST(SuggestionUseTest, AvatarsTakeThePaletteColour)
{
    Suggestion one;
    one.avatar = 1;
    AgentRecipe start = draft();
    start.avatar = 5;
    EXPECT_EQ(PersonaSuggest::applied(start, {}, one, false, catalog()).colorHex, "#F5B31E");
}

} // namespace

} // namespace suggestion_use_test

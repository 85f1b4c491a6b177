// The model ladder and lead caution, the per-CLI model defaults and efforts, the model picker's
// "Latest" rules and the seat launch rules.
#include "teams/lead_model_caution.h"
#include "teams/personas/model_ladder.h"

#include <gtest/gtest.h>

namespace model_ladder_test {

namespace {

// Checks the rules that turn a model id, a CLI kind and an effort into what the app shows and
// launches. Most of it is tables: a struct holds a case's name, inputs and expected result, a
// parameterised test makes one call on it, and the name becomes the test's suffix. The plain tests
// at the end build on the same rules, since switching a persona to another kind combines the light
// test, the default models and the effort cap. They share no state apart from the persona()
// builder, so they can run in any order.
struct Step
{
    const char *name;
    QString model;
    std::optional<int> step;
};

class LadderStepTest : public testing::TestWithParam<Step>
{
};

// An id can hold more than one family word, and the order of the search settles it. "gpt-5.5-mini"
// and "gpt-5.6-sol" both contain "gpt-5", yet they land on steps 4 and 1 and not on 7, the step of
// the plain id. A new family whose name contains an older one has to be matched before it.
TEST_P(LadderStepTest, TheFirstFamilyWordTheIdHoldsDecides)
{
    EXPECT_EQ(modelLadderStep(GetParam().model), GetParam().step);
}

// Step 0 is the top of the ladder and is not the same as no step: an empty, blank or unknown id
// gives nullopt. Claude and Gemini ids both reach step 0, so the numbers rank models within a
// vendor's range and across vendors alike. The first case has a leading space, capitals and a
// newline, and still counts as "claude-fable-5-1".
INSTANTIATE_TEST_SUITE_P(
    Models, LadderStepTest,
    testing::Values(Step {"TrimmedAndLowerCased", " CLAUDE-FABLE-5-1\n", 0},
                    Step {"Empty", "", std::nullopt}, Step {"Blank", "  ", std::nullopt},
                    Step {"OffTheLadder", "mistral", std::nullopt},
                    Step {"Sonnet", "claude-sonnet-5", 2}, Step {"Haiku", "claude-haiku-4", 3},
                    Step {"LongerWordFirst", "gpt-5.5-mini", 4},
                    Step {"SolInAnId", "gpt-5.6-sol", 1}, Step {"PlainGpt5", "gpt-5", 7},
                    Step {"O3", "o3", 8}, Step {"GeminiPro", "gemini-3.1-pro-preview", 0},
                    Step {"GeminiFlash", "gemini-3.7-flash", 2}),
    [](const auto &info) { return std::string(info.param.name); });

// Inputs for grading a lead. Kind and model are optional because either may be unknown, and an
// unknown one must not raise a caution by itself. Grade 0 means no caution, 1 a model too far down
// the ladder, and 2 a model that runs locally.
struct Caution
{
    const char *name;
    std::optional<QString> kind;
    std::optional<QString> model;
    bool onDevice;
    int grade;
};

class CautionTest : public testing::TestWithParam<Caution>
{
};

TEST_P(CautionTest, GradesTheLeadsModel)
{
    const Caution &c = GetParam();
    EXPECT_EQ(leadModelCaution(c.kind, c.model, c.onDevice), c.grade);
    EXPECT_EQ(LeadModelCaution().grade(c.kind, c.model, c.onDevice), c.grade)
        << "the caution the views ask is the ladder's";
}

// Running locally is decided before the ladder is asked: "OlLaMa" with claude-fable-5-1, a step 0
// model, still gets 2, and so does claude-opus-5 once onDevice is true. Otherwise the step counts.
// claude-sonnet-5 is on step 2, more than one behind the top, so it gets 1, while "llama3" under
// the claude kind has no step and stays at 0.
INSTANTIATE_TEST_SUITE_P(
    Leads, CautionTest,
    testing::Values(Caution {"Newest", "claude", "claude-opus-5", false, 0},
                    Caution {"TwoBehind", "claude", "claude-sonnet-5", false, 1},
                    Caution {"TerraTwoBehind", "codex", "gpt-5.6-terra", false, 1},
                    Caution {"OffTheLadder", "claude", "llama3", false, 0},
                    Caution {"NoModel", "claude", std::nullopt, false, 0},
                    Caution {"NoKindNoModel", std::nullopt, std::nullopt, false, 0},
                    Caution {"OllamaAnyCase", "OlLaMa", "claude-fable-5-1", false, 2},
                    Caution {"OllamaNoModel", "ollama", std::nullopt, false, 2},
                    Caution {"OnDevice", "claude", "claude-opus-5", true, 2}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(CautionTextTest, OneSentencePerGradeAndNoneForZero)
{
    EXPECT_FALSE(leadModelCautionText("Ada", "Sonnet 5", 0));
    EXPECT_EQ(leadModelCautionText("Ada", "Sonnet 5", 1),
              "Ada runs Sonnet 5, which is more than a step behind the latest models. The lead "
              "plans and delegates for the whole team, and it may not perform as well in that "
              "role.");
    // The local wording leaves out the model's name, unlike the wording for grade 1, so the same
    // text serves whatever model is passed.
    const QString local = "Ada runs on this computer rather than in the cloud. The lead plans and "
                          "delegates for the whole team, and a local model may not perform as "
                          "well in that role.";
    EXPECT_EQ(leadModelCautionText("Ada", "Llama", 2), local);
    EXPECT_EQ(leadModelCautionText("Ada", "Llama", 7), local) << "any other grade is local";
    EXPECT_FALSE(local.contains("Llama"));
    EXPECT_EQ(LeadModelCaution::text("Ada", "Llama", 2), local);
}

struct Light
{
    const char *name;
    QString model;
    bool light;
};

class LightModelTest : public testing::TestWithParam<Light>
{
};

// Light is the default answer: a model is strong only if it is recognised as a flagship, so an
// empty id counts as light. Letter case does not matter, as "GPT-6-ASTRA" shows.
TEST_P(LightModelTest, LightUnlessAFlagship)
{
    EXPECT_EQ(isLightModel(GetParam().model), GetParam().light);
}

INSTANTIATE_TEST_SUITE_P(Models, LightModelTest,
                         testing::Values(Light {"Opus", "claude-opus-4-8", false},
                                         Light {"Sonnet", "claude-sonnet-5", true},
                                         Light {"GeminiPro", "gemini-3.1-pro-preview", false},
                                         Light {"Astra", "GPT-6-ASTRA", false},
                                         Light {"Empty", "", true}),
                         [](const auto &info) { return std::string(info.param.name); });

struct Defaults
{
    const char *name;
    QString kind;
    bool light;
    QString effort;
    // nullopt means the kind has no default models at all, which callers must tell apart from a
    // pair of ids. In a pair the first id is the preferred one, the second the fallback, and the
    // optional third the family.
    std::optional<ModelDefaults> defaults;
};

class DefaultModelTest : public testing::TestWithParam<Defaults>
{
};

TEST_P(DefaultModelTest, EachKindHasItsStrongAndLightModels)
{
    const Defaults &d = GetParam();
    EXPECT_EQ(defaultModelSpec(d.kind, d.light, d.effort), d.defaults);
}

// Only the cursor ids depend on the effort, which is written into the id itself: "low" gives
// "claude-fable-5-1-thinking-low". An effort that is not matched exactly becomes high, so both
// "extreme" and "Low" end in "-thinking-high". The light fallback has a different shape,
// "claude-sonnet-5-max" without "thinking", so the ids cannot all be built from one pattern. Kinds
// are matched exactly too, and "Claude" finds no defaults.
INSTANTIATE_TEST_SUITE_P(
    Kinds, DefaultModelTest,
    testing::Values(
        Defaults {"ClaudeStrong", "claude", false, "high",
                  ModelDefaults {"claude-fable-5-1", "claude-opus-5", QString("fable")}},
        Defaults {"ClaudeLight", "claude", true, "high",
                  ModelDefaults {"claude-sonnet-5", "claude-opus-4-8", QString("sonnet")}},
        Defaults {"CodexStrong", "codex", false, "", ModelDefaults {"gpt-6-astra", "gpt-5.6-sol"}},
        Defaults {"CodexLight", "codex", true, "", ModelDefaults {"gpt-5.6-sol", "gpt-5.6-terra"}},
        Defaults {"CursorStrong", "cursor", false, "low",
                  ModelDefaults {"claude-fable-5-1-thinking-low", "claude-opus-5-thinking-low"}},
        Defaults {"CursorLight", "cursor", true, "max",
                  ModelDefaults {"claude-sonnet-5-thinking-max", "claude-sonnet-5-max"}},
        Defaults {"CursorUnknownEffortIsHigh", "cursor", false, "extreme",
                  ModelDefaults {"claude-fable-5-1-thinking-high", "claude-opus-5-thinking-high"}},
        Defaults {"CursorEffortExact", "cursor", false, "Low",
                  ModelDefaults {"claude-fable-5-1-thinking-high", "claude-opus-5-thinking-high"}},
        Defaults {"Antigravity", "antigravity", false, "high", std::nullopt},
        Defaults {"Ollama", "ollama", true, "high", std::nullopt},
        Defaults {"KindExact", "Claude", false, "high", std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

struct Effort
{
    const char *name;
    QString effort;
    QString kind;
    QString expected;
};

class EffortTest : public testing::TestWithParam<Effort>
{
};

TEST_P(EffortTest, TheKindCapsOrDropsTheEffort)
{
    EXPECT_EQ(effectiveEffort(GetParam().effort, GetParam().kind), GetParam().expected);
}

// A cap lowers only the efforts it knows to be above it: codex turns "max" and "xhigh" into
// "high", but keeps "low" and passes the unknown "ultra" through. Cursor drops the effort to an
// empty string, because its model id already carries it. "Codex" with a capital is not the codex
// kind, so its "max" stays.
INSTANTIATE_TEST_SUITE_P(Kinds, EffortTest,
                         testing::Values(Effort {"CodexMax", "max", "codex", "high"},
                                         Effort {"CodexXHigh", "xhigh", "codex", "high"},
                                         Effort {"CodexLow", "low", "codex", "low"},
                                         Effort {"ClaudeMax", "max", "claude", "max"},
                                         Effort {"Cursor", "low", "cursor", ""},
                                         Effort {"AntigravityCapped", "max", "antigravity", "high"},
                                         Effort {"OllamaKept", "max", "ollama", "max"},
                                         Effort {"UnknownEffortKept", "ultra", "codex", "ultra"},
                                         Effort {"KindExact", "max", "Codex", "max"}),
                         [](const auto &info) { return std::string(info.param.name); });

// Builds a persona whose family and version are pinned to made-up values and whose fallback is the
// model id plus "-old". None of these match a real default, so a test can tell a field that was
// replaced or cleared from one that was kept. The kind is left unset.
AgentRecipe persona(const QString &prefers, const QString &effort)
{
    AgentRecipe p;
    p.id = "p";
    p.name = "P";
    p.model.prefers = prefers;
    p.model.degradesTo = prefers + "-old";
    p.model.requiredTier = ReasoningTier::Medium;
    p.model.family = "pinned";
    p.model.version = "v1";
    p.reasoningEffort = effort;
    return p;
}

// The old model decides which pair of the new kind is used. claude-opus-5 is a flagship and gets
// the strong codex pair, while gpt-5.6-sol is light and gets claude-sonnet-5. Codex defaults have
// no family, so the pinned family and version are cleared; Claude's have one, so the version
// becomes "latest". The effort goes through the cap of the new kind, "max" to "high", and the
// required tier is not touched.
TEST(SwitchKindTest, AStrongPersonaStaysStrongAndALightOneLight)
{
    const AgentRecipe strong = switchedToKind(persona("claude-opus-5", "max"), "codex");
    EXPECT_EQ(strong.model.prefers, "gpt-6-astra");
    EXPECT_EQ(strong.model.degradesTo, "gpt-5.6-sol");
    EXPECT_EQ(strong.model.requiredTier, ReasoningTier::Medium);
    EXPECT_FALSE(strong.model.family);
    EXPECT_FALSE(strong.model.version);
    EXPECT_EQ(strong.reasoningEffort, "high");
    EXPECT_EQ(strong.kind, "codex");

    const AgentRecipe light = switchedToKind(persona("gpt-5.6-sol", "low"), "claude");
    EXPECT_EQ(light.model.prefers, "claude-sonnet-5");
    EXPECT_EQ(light.model.family, "sonnet");
    EXPECT_EQ(light.model.version, "latest");
    EXPECT_EQ(light.reasoningEffort, "low");
}

TEST(SwitchKindTest, AKindWithoutDefaultsKeepsTheModelWish)
{
    const AgentRecipe before = persona("claude-opus-5", "high");
    for (const QString kind : {"antigravity", "ollama"}) {
        // Whole recipes are compared, so this also fails if the switch changes a field that no
        // other check names.
        AgentRecipe expected = before;
        expected.kind = kind;
        EXPECT_EQ(switchedToKind(before, kind), expected) << kind.toStdString();
    }
    const AgentRecipe cursor = switchedToKind(before, "cursor");
    EXPECT_EQ(cursor.model.prefers, "claude-fable-5-1-thinking-high");
    EXPECT_EQ(cursor.reasoningEffort, "") << "cursor carries the effort in its model id";
}

// The version says whether a model is followed or pinned. "latest" changes only the version and
// keeps the preferred id, while any other entry is written to both the preferred id and the
// version.
TEST(ModelPickerTest, LatestKeepsThePreferredModelAndAnyOtherEntryPinsIt)
{
    ModelSpec pinned {"claude-fable-5-1", "claude-opus-5", ReasoningTier::High, QString("fable"),
                      QString("claude-fable-5-1")};
    const ModelSpec latest = applyingChoice(pinned, "latest");
    EXPECT_EQ(latest.prefers, "claude-fable-5-1");
    EXPECT_EQ(latest.version, "latest");
    EXPECT_EQ(latest.degradesTo, "claude-opus-5");
    EXPECT_EQ(latest.family, "fable");

    const ModelSpec chosen = applyingChoice(latest, "claude-fable-5");
    EXPECT_EQ(chosen.prefers, "claude-fable-5");
    EXPECT_EQ(chosen.version, "claude-fable-5");
    EXPECT_EQ(chosen.requiredTier, ReasoningTier::High);

    // Without a family there is nothing to follow, so either choice returns the spec unchanged.
    ModelSpec familyLess = pinned;
    familyLess.family.reset();
    EXPECT_EQ(applyingChoice(familyLess, "latest"), familyLess);
    EXPECT_EQ(applyingChoice(familyLess, "claude-opus-5"), familyLess);

    EXPECT_EQ(latestChoiceLabel(std::nullopt), "Latest");
    EXPECT_EQ(latestChoiceLabel(QString("")), "Latest");
    EXPECT_EQ(latestChoiceLabel(QString("claude-fable-5-1")), "Latest (claude-fable-5-1)");
}

TEST(SeatLaunchTest, ASeatedAgentStartsWithItsPersonasKindAndEffort)
{
    // This persona has no kind set, so the kind comes from its model: gpt-6-astra gives "codex"
    // over the agent's own " claude ". The padded effort must come back trimmed.
    AgentRecipe astra = persona("gpt-6-astra", " max ");
    astra.id = "astra";
    AgentRecipe blank = persona("claude-opus-5", " ");
    blank.id = "blank";
    blank.kind = " ";
    const QList<AgentRecipe> recipes {astra, blank};
    // Agent ids are normalised before the lookup: "Ada" finds the "ada" entry and "claude-code"
    // the "claude" one. The "gone" entry names a persona that is in no list, which must behave
    // like having no persona.
    const QHash<QString, QString> bindings {
        {"ada", "astra"}, {"claude", "blank"}, {"gone", "missing"}};

    EXPECT_EQ(seatKind("Ada", QString(" claude "), bindings, recipes), "codex")
        << "the kind follows the persona's model";
    EXPECT_EQ(seatEffort("Ada", QString("low"), bindings, recipes), "max");
    EXPECT_EQ(seatKind("claude-code", QString(" cursor\n"), bindings, recipes), "cursor")
        << "a blank persona kind falls back to the agent's own, trimmed";
    EXPECT_EQ(seatEffort("claude-code", QString(" low "), bindings, recipes), "low");
    EXPECT_EQ(seatKind("gone", QString(" codex "), bindings, recipes), "codex")
        << "a persona not in the list";
    EXPECT_EQ(seatKind("stranger", std::nullopt, bindings, recipes), "");
    EXPECT_EQ(seatEffort("stranger", std::nullopt, bindings, recipes), "");
}

// Both sides are trimmed before they are compared, so " high" and "high " are equal. A blank value
// never overrides, even where the agent has none of its own, but "low" over no value does.
TEST(SeatLaunchTest, OnlyADifferentNonBlankValueOverrides)
{
    EXPECT_FALSE(isOverride(QString(" high"), "high "));
    EXPECT_TRUE(isOverride(std::nullopt, "low"));
    EXPECT_FALSE(isOverride(QString("low"), "   "));
    EXPECT_FALSE(isOverride(std::nullopt, ""));
    EXPECT_TRUE(isOverride(QString("high"), "max"));
}

} // namespace

} // namespace model_ladder_test

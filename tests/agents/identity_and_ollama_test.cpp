/*
 * Checks the text that tells an agent who it is, and the way an Ollama agent is started with it.
 * The first half follows the prompt's order: fixed blocks, then the persona, then the decision
 * profile. The second half checks the shell script that starts the model and the launch plan,
 * which passes the system text and the objective as startup dispatches. The plan tests build a
 * prompt with the functions of the first half and expect it back without the paragraph on local
 * intake.
 */
#include "agents/adapters/agent_identity_prompt.h"
#include "agents/adapters/cli_agent_adapter.h"
#include "agents/adapters/ollama_channel.h"

#include <QDir>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace identity_and_ollama_test {

using namespace std::chrono_literals;

namespace {

TEST(AgentIdentityPromptTest, BlankNameGivesNone)
{
    // White space alone counts as no name, and then there is no prompt at all rather than an empty
    // one.
    EXPECT_FALSE(agentIdentityPrompt("  \n", {}, std::nullopt));
}

TEST(AgentIdentityPromptTest, NameIsTrimmedInBothPlaces)
{
    // The name appears both in the opening and in quotes further on; trimming in one place only
    // would fail the long comparison.
    const QString text = *agentIdentityPrompt("  Ada ", {}, std::nullopt);
    EXPECT_TRUE(text.startsWith("You are Ada, one agent in a shared multi-agent workspace. "
                                "Respond only when a message addresses you by name (\"Ada\") or "
                                "addresses everyone (\"All\"). If a message names a different "
                                "agent, stay silent and do not reply. If you are the coordinator"));
    EXPECT_TRUE(text.contains("never refer to yourself by name or in the third person.\n\nRecord "
                              "your work in Tallowin"));
    EXPECT_FALSE(text.contains("Your role(s) here"));
    // With neither persona nor profile, the intake paragraph is the end of the text. The tests
    // below rely on that when they look for what follows it.
    EXPECT_TRUE(text.endsWith(localIntakeParagraph()));
}

struct RolesCase
{
    const char *name;
    QStringList roles;
    QString sentence;
};

class IdentityRolesTest : public testing::TestWithParam<RolesCase>
{
};

TEST_P(IdentityRolesTest, NamesTheRoles)
{
    const QString text = *agentIdentityPrompt("Ada", GetParam().roles, std::nullopt);
    // The roles sentence sits between this fixed ending and the paragraph that starts with
    // `Record`. Cutting out the part between them yields an empty string when there are no roles.
    const QString before = "the third person.";
    const qsizetype at = text.indexOf(before) + before.size();
    EXPECT_EQ(text.mid(at, text.indexOf("\n\nRecord") - at), GetParam().sentence);
}

// Each role is trimmed, blank ones are dropped, and only the first letter is raised: `qa lead`
// becomes `Qa lead`. A list of blanks gives no sentence, as an empty list does.
INSTANTIATE_TEST_SUITE_P(
    Roles, IdentityRolesTest,
    testing::Values(RolesCase {"several",
                               {" reviewer", "", "qa lead"},
                               " Your role(s) here: Reviewer, Qa lead — focus your contributions "
                               "accordingly."},
                    RolesCase {"none", {}, ""}, RolesCase {"blank_only", {" ", ""}, ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(AgentIdentityPromptTest, PersonaThenProfileFollowTheFixedBlocks)
{
    bool toldPersona = false;
    // The callback notes whether it was told that a persona came before it, and always returns a
    // profile.
    const DecisionProfileInstructions profile = [&](bool personaAppended) {
        toldPersona = personaAppended;
        return std::optional<QString>("How your human collaborator prefers decisions made:\n- x");
    };
    const QString text = *agentIdentityPrompt("Ada", {}, QString("  Be terse. \n"), profile);
    EXPECT_TRUE(text.endsWith(localIntakeParagraph()
                              + "\n\nBe terse.\n\nHow your human collaborator prefers decisions "
                                "made:\n- x"));
    EXPECT_TRUE(toldPersona);

    const QString blankPersona = *agentIdentityPrompt("Ada", {}, QString("   "), profile);
    // The flag was true after the first call, so false here proves that the callback was called
    // again and that a persona of spaces counts as none.
    EXPECT_FALSE(toldPersona);
    EXPECT_TRUE(blankPersona.endsWith(localIntakeParagraph()
                                      + "\n\nHow your human collaborator prefers decisions "
                                        "made:\n- x"));
}

TEST(AgentIdentityPromptTest, LocalIntakePointsAtThisComputersApplicationFolder)
{
    EXPECT_TRUE(localIntakeParagraph().contains("`~/.local/share/Tallowin/local-intake.url`"));
    EXPECT_FALSE(localIntakeParagraph().contains("Library"));
}

// ---- Ollama ----

TEST(OllamaLaunchTest, ScriptForAPlainModel)
{
    // The script starts the server if `ollama list` fails, then tries up to 40 times with half a
    // second between, about 20 seconds of sleep. It adds `--think=false` and `--nowordwrap` only
    // if the help text mentions them, so a version without these flags still starts.
    EXPECT_EQ(ollamaLaunchScript("qwen3:8b", ""),
              "sh -c 'if ! ollama list >/dev/null 2>&1; then nohup ollama serve >/dev/null 2>&1 & "
              "fi; i=0; while [ $i -lt 40 ]; do ollama list >/dev/null 2>&1 && break; sleep 0.5; "
              "i=$((i+1)); done; H=$(ollama run --help 2>&1); F=; echo \"$H\" | grep -q -- "
              "\"--think\" && F=\"--think=false\"; echo \"$H\" | grep -q -- \"--nowordwrap\" && "
              "F=\"$F --nowordwrap\"; exec ollama run $F qwen3:8b'");
}

struct ScriptCase
{
    const char *name;
    QString model;
    QString extra;
    QString tail;
};

class OllamaScriptTest : public testing::TestWithParam<ScriptCase>
{
};

TEST_P(OllamaScriptTest, EndsWithTheRunArguments)
{
    const QString script = ollamaLaunchScript(GetParam().model, GetParam().extra);
    EXPECT_TRUE(script.endsWith(GetParam().tail)) << qPrintable(script);
}

// In `llama3.2; rm -rf x` the semicolon and the spaces are removed, which leaves one harmless
// word, `llama3.2rm-rfx`. If nothing is left, the default `llama3.2` is used. Extra flags lose
// their single quotes, since the whole script stands inside single quotes, and words with shell
// characters are put in double quotes with the dollar sign escaped.
INSTANTIATE_TEST_SUITE_P(
    Scripts, OllamaScriptTest,
    testing::Values(
        ScriptCase {"sanitised_model", "llama3.2; rm -rf x", "",
                    "exec ollama run $F llama3.2rm-rfx'"},
        ScriptCase {"nothing_left", ";;", "", "exec ollama run $F llama3.2'"},
        ScriptCase {"quotes_dropped", "m", "--verbose 'x'", "exec ollama run $F --verbose x m'"},
        ScriptCase {"gpt_oss", "gpt-oss:20b", "",
                    "F=\"--think=low\"; echo \"$H\" | grep -q -- \"--nowordwrap\" && F=\"$F "
                    "--nowordwrap\"; echo \"$H\" | grep -q -- \"--hidethinking\" && F=\"$F "
                    "--hidethinking\"; exec ollama run $F gpt-oss:20b'"},
        ScriptCase {"shell_words_stay_words", "m", "$(id) a;b",
                    "exec ollama run $F \"\\$(id)\" \"a;b\" m'"}),
    [](const auto &info) { return std::string(info.param.name); });

AgentLaunchRequest ollamaRequest(QString model, std::optional<QString> identity, QString objective,
                                 QString extra = {})
{
    AgentLaunchRequest r;
    r.kind = "ollama";
    r.model = std::move(model);
    r.identity = std::move(identity);
    r.objective = std::move(objective);
    r.extraFlags = std::move(extra);
    return r;
}

TEST(OllamaLaunchTest, PlanTypesTheSystemTextAndTheObjective)
{
    const QString identity = *agentIdentityPrompt("Ada", {}, std::nullopt);
    const auto plan = makeLaunchPlan("ollama", ollamaRequest("", identity, "  Fix it "));
    ASSERT_TRUE(plan);
    EXPECT_TRUE(plan->execCommand->endsWith("exec ollama run $F llama3.2'"));
    ASSERT_EQ(plan->startupDispatches.size(), 2);
    // The prompt's intake paragraph is taken out for this kind of agent, and the rest is trimmed
    // before it is joined into one `/set system` line.
    const QString expectedIdentity = QString(identity).remove(localIntakeParagraph()).trimmed();
    EXPECT_EQ(plan->startupDispatches[0].text,
              "/set system " + ollamaChannelInstructions() + " " + expectedIdentity + " /no_think");
    EXPECT_FALSE(plan->startupDispatches[0].text.contains("local-intake"));
    EXPECT_EQ(plan->startupDispatches[1], (AgentStartupDispatch {"Fix it", false}));
    EXPECT_EQ(plan->readiness, (AgentReadinessPolicy {22s, 3s, 21s}));
}

TEST(OllamaLaunchTest, WithoutIdentityOrObjective)
{
    const auto plan = makeLaunchPlan("ollama", ollamaRequest("m", std::nullopt, "   "));
    // An objective of spaces adds no dispatch; the system text is still sent, without a gap where
    // the identity would be.
    ASSERT_EQ(plan->startupDispatches.size(), 1);
    EXPECT_EQ(plan->startupDispatches[0].text,
              "/set system " + ollamaChannelInstructions() + " /no_think");
}

// Without its quote, `--no-sand'box` reads `--no-sandbox`, so the flags must be screened in the
// form the shell would get. The adapter itself reports the error, while `makeLaunchPlan` still
// gives a plan, with the extra flags left out.
TEST(OllamaLaunchTest, ScreenedExtraFlagsAreDroppedOnRetry)
{
    const auto request = ollamaRequest("m", std::nullopt, "", "--no-sand'box");
    EXPECT_EQ(std::get<AdapterError>(cliAgentAdapter("ollama")->launchPlan(request)),
              AdapterError::dangerousFlags({"--no-sandbox"}));
    EXPECT_TRUE(makeLaunchPlan("ollama", request)->execCommand->endsWith("exec ollama run $F m'"));
}

} // namespace

} // namespace identity_and_ollama_test

/*
 * Checks two functions that work out which agents an event is for, each with a table of cases run
 * against one shared directory. `intendedTargets` reads the task's owner, the payload and the
 * type's suffix and gives names or a flag for everyone. `eligibleTargets` narrows that to a given
 * set of agents and leaves out the sender. Both tables name their cases, and these names become
 * the test names.
 */
#include "agents/terminal/event_targets.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace event_targets_test {

namespace {

// A null `payloadJson` gives an event with no payload at all, which is not the same as an empty
// object. Text that does not parse gives an empty object.
EventAddress event(const QString &type, const char *payloadJson, const QString &source = "codex",
                   std::optional<QString> taskId = {})
{
    std::optional<QJsonValue> payload;
    if (payloadJson)
        payload = QJsonDocument::fromJson(payloadJson).object();
    return {type, source, payload, std::move(taskId)};
}

// Holds a name that stands for an agent id, the ids known as they are, and the owner of a task.
// The owner's text has a space and a line feed around it, so a case that expects `cursor` also
// proves the trimming.
const TargetDirectory directory {
    {{"nova", "agent_nova"}}, {"claude", "codex"}, {{"obj_1", " cursor\n"}}};

struct IntendedCase
{
    const char *name;
    EventAddress event;
    IntendedTargets expected;
};

class IntendedTargetsTest : public ::testing::TestWithParam<IntendedCase>
{
};

TEST_P(IntendedTargetsTest, ResolvesWhomTheEventIsFor)
{
    EXPECT_EQ(intendedTargets(GetParam().event, directory), GetParam().expected);
}

// The last row shows the order: the mention `x`, then `codex` from the type `task.to_codex`, then
// `z` from `to`, then `y` from `assignee`. The number 3 among the mentions is dropped because it
// is not text.
INSTANTIATE_TEST_SUITE_P(
    Table, IntendedTargetsTest,
    ::testing::Values(
        IntendedCase {"TaskOwnerWins",
                      event("message", R"({"mentions":["claude"]})", "codex", "obj_1"),
                      {{"cursor"}, false}},
        IntendedCase {"MentionAll", event("message", R"({"mentions":["All"]})"), {{}, true}},
        IntendedCase {"PayloadToAll", event("message", R"({"to":"all"})"), {{}, true}},
        IntendedCase {
            "NameIndex", event("message", R"({"mentions":["Nova"]})"), {{"agent_nova"}, false}},
        IntendedCase {"RosterIdUnchanged",
                      event("message", R"({"mentions":["claude"]})"),
                      {{"claude"}, false}},
        IntendedCase {
            "UnknownStaysAsWritten", event("message", R"({"mentions":["Zed"]})"), {{"Zed"}, false}},
        IntendedCase {
            "HumanDropped", event("message.to_human", R"({"mentions":["human"]})"), {{}, false}},
        IntendedCase {"DuplicatesRemoved",
                      event("message", R"({"mentions":["a","b","a"]})"),
                      {{"a", "b"}, false}},
        IntendedCase {"OrderMentionsSuffixKeys",
                      event("task.to_codex", R"({"mentions":["x", 3],"assignee":"y","to":"z"})"),
                      {{"x", "codex", "z", "y"}, false}}),
    [](const auto &info) { return std::string(info.param.name); });

struct EligibleCase
{
    const char *name;
    EventAddress event;
    QSet<QString> eligible;
    QStringList expected;
};

class EligibleTargetsTest : public ::testing::TestWithParam<EligibleCase>
{
};

TEST_P(EligibleTargetsTest, NamesEligibleAgents)
{
    EXPECT_EQ(eligibleTargets(GetParam().event, GetParam().eligible, directory),
              GetParam().expected);
}

// In `AllButSender` the source `claude-mcp` counts as the agent `claude`, which leaves two of
// three. The set has no order of its own, yet the result is compared as an ordered list. In
// `OwnerNotEligibleFallsThrough` the owner `cursor` is not in the set, so the mention decides.
INSTANTIATE_TEST_SUITE_P(
    Table, EligibleTargetsTest,
    ::testing::Values(
        EligibleCase {"EmptySet", event("message", R"({"mentions":["claude"]})"), {}, {}},
        EligibleCase {"AllButSender",
                      event("message", R"({"mentions":["all"]})", "claude-mcp"),
                      {"codex", "claude", "cursor"},
                      {"codex", "cursor"}},
        EligibleCase {"OwnerNotEligibleFallsThrough",
                      event("message", R"({"mentions":["codex"]})", "x", "obj_1"),
                      {"codex"},
                      {"codex"}},
        EligibleCase {"MentionsYieldNothingThenAssignee",
                      event("message", R"({"mentions":["claude"],"assignee":"antigravity"})"),
                      {"antigravity"},
                      {"antigravity"}},
        EligibleCase {"NameIndexIntoSet",
                      event("message", R"({"mentions":["NOVA"]})"),
                      {"agent_nova"},
                      {"agent_nova"}},
        EligibleCase {"TypeSuffix", event("note.to_cursor", nullptr), {"cursor"}, {"cursor"}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

} // namespace event_targets_test

// Agent ids and names made free, and the labels of agent kinds and roles.
#include "agents/admin/agent_ids.h"
#include "agents/admin/role_labels.h"

#include <gtest/gtest.h>

namespace agent_ids_labels_test {

// The expected slug is lowercase, with each run of spaces and punctuation turned into one hyphen
// and none left at the ends. If nothing remains, as with "!!", the slug is "agent", which is
// numbered like any other: with "agent" taken it becomes "agent-2".
TEST(AgentSlug, NamesBecomeIdsNumberedWhileTaken)
{
    struct Case
    {
        QString name;
        // Compared with the finished slug, case included: "Writer" in this set does not block
        // "writer".
        QSet<QString> taken;
        QString slug;
    };
    const QList<Case> cases {
        {"Code Reviewer", {}, "code-reviewer"},
        {"Code Reviewer", {"code-reviewer", "code-reviewer-2"}, "code-reviewer-3"},
        {"  Kit -- ,, Carson!  ", {}, "kit-carson"},
        {"GPT 4o", {}, "gpt-4o"},
        {QString::fromUtf8("S\u00e9an \u00d3 Br\u00edain"),
         {},
         QString::fromUtf8("s\u00e9an-\u00f3-br\u00edain")},
        {QString::fromUtf8("\u0410\u043d\u043d\u0430_\u00bd"),
         {},
         QString::fromUtf8("\u0430\u043d\u043d\u0430-\u00bd")},
        // A letter with a combining mark is one character and stays whole.
        {QString::fromUtf8("Ze\u0301 bot"), {}, QString::fromUtf8("ze\u0301-bot")},
        {QString::fromUtf8("Rocket \U0001F680 Crew"), {}, "rocket-crew"},
        {"", {}, "agent"},
        {"!!", {}, "agent"},
        {QString::fromUtf8("\U0001F680"), {}, "agent"},
        {"", {"agent"}, "agent-2"},
        {"Writer", {"Writer"}, "writer"},
        {"My Agent", {"my-agent"}, "my-agent-2"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(agentSlug(c.name, c.taken), c.slug) << c.name.toStdString();
}

// Numbering starts at 2 and fills the first gap rather than going past the highest: with persona
// and persona-3 taken, the result is persona-2. Unlike agentSlug, case is left alone, so "Persona"
// is free beside "persona".
TEST(UniqueIds, TheFirstFreeNumberWinsAndNothingIsNormalised)
{
    EXPECT_EQ(uniqueSlug("persona", {"persona", "persona-3"}), "persona-2");
    EXPECT_EQ(uniqueSlug("Persona", {"persona"}), "Persona");
    EXPECT_EQ(uniqueSlug("", {}), "");
    EXPECT_EQ(uniqueDisplayName("Researcher", {"Researcher"}), "Researcher 2");
    // An empty name comes back empty even when it is taken; it gets no number.
    EXPECT_EQ(uniqueDisplayName("", {""}), "");
}

TEST(RoleLabels, TheTableNamesKnownRolesAndCapitalisesOthers)
{
    // Stops the test on a wrong size, so first() and last() are not reached with an empty list.
    ASSERT_EQ(roleLabels().size(), 31);
    // The outer parentheses keep the comma between the template arguments from splitting the
    // macro's arguments.
    EXPECT_EQ(roleLabels().first(),
              (QPair<QString, QString> {"coordinator", "Coordinator / Project Manager"}));
    EXPECT_EQ(roleLabels().last(), (QPair<QString, QString> {"planning", "Planning"}));
    struct Case
    {
        QString role;
        QString label;
    };
    // Keys match by exact case: "qa" finds its table label, while "QA" misses and is capitalised
    // to "Qa". The fallback capitalises each part around a hyphen, so "ops-lead" becomes
    // "Ops-Lead".
    const QList<Case> cases {
        {"qa", "QA / Test Automation"},
        {"QA", "Qa"},
        {"pirate", "Pirate"},
        {"devils-advocate", "Devil's Advocate"},
        {"data-engineering", "Data Engineer / Scientist"},
        {"ops-lead", "Ops-Lead"},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(roleLabel(c.role), c.label) << c.role.toStdString();
}

TEST(KindLabels, ServerHostedProvidersAndCapitalisedKinds)
{
    struct Case
    {
        QString kind;
        QString label;
    };
    // The same exact match applies here: "OpenAI" is not the key "openai", so the fallback lowers
    // all but its first letter.
    const QList<Case> cases {
        {"tallowin", "Tallowin"},       {"openai", "OpenAI"},
        {"embedded", "Local (in-app)"}, {"ollama-cloud", "Ollama Cloud"},
        {"ollama", "Ollama"},           {"claude", "Claude"},
        {"remote", "Remote"},           {"OpenAI", "Openai"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(agentKindLabel(c.kind), c.label) << c.kind.toStdString();
    // List equality also fixes the order. "ollama-cloud" belongs to the list, plain "ollama" does
    // not.
    EXPECT_EQ(cloudProviderIDs(),
              (QStringList {"openai", "anthropic", "google", "xai", "openrouter", "deepseek",
                            "ollama-cloud"}));
}

} // namespace agent_ids_labels_test

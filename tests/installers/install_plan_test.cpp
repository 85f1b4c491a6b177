// Client identities, changes, plans, the installer error's texts, the JSON reader and the
// content check.
#include "installer_test_support.h"
#include "installers/config_file_system.h"
#include "installers/install_plan.h"
#include "test_environment.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace install_plan_test {

using InstallerTests::writeBytes;

// Matching is exact: another case, an underscore for the hyphen, a leading space and the empty
// string all give no client.
TEST(ClientIDTest, RawValuesMatchExactly)
{
    EXPECT_EQ(clientIDFromText(QStringLiteral("claude-desktop")), ClientID::ClaudeDesktop);
    EXPECT_EQ(clientIDFromText(QStringLiteral("codex")), ClientID::Codex);
    for (const char *text : {"Claude", "claude_desktop", "", " cursor"})
        EXPECT_FALSE(clientIDFromText(QString::fromLatin1(text))) << text;
    // Goes over the whole list of clients, so one added there whose text can't be read back fails
    // here without a new test case.
    for (const ClientID client : allClientIDs)
        EXPECT_EQ(clientIDFromText(clientIDText(client)), client);
}

struct NoOpCase
{
    const char *name;
    const char *path;
    // None stands for no earlier text, which differs from an earlier text that is empty.
    std::optional<QString> before;
    QString after;
    // Whether applying the change would leave the contents as good as they were.
    bool noOp;
};

class ChangeNoOp : public testing::TestWithParam<NoOpCase>
{
};

// Each case is judged from its path and its two texts alone; nothing is read from disk.
TEST_P(ChangeNoOp, FollowsTheRules)
{
    const NoOpCase &c = GetParam();
    EXPECT_EQ((ConfigChange {QString::fromLatin1(c.path), c.before, c.after, {}}).isNoOp(), c.noOp);
}

// Paths ending in .json are compared by value, so member order, spacing and 1 against 1.0 make no
// difference. Other files, .JSON in capitals included, are compared character by character. A
// change without earlier text counts even when the new text is empty, and so does one whose
// earlier JSON can't be parsed.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChangeNoOp,
    testing::Values(NoOpCase {"NoBeforeIsNeverANoOp", "/p/a.json", std::nullopt, QString(), false},
                    NoOpCase {"EqualTexts", "/p/a.toml", QStringLiteral("x"), QStringLiteral("x"),
                              true},
                    NoOpCase {"JSONDifferingInSpaceAndOrder", "/p/a.json",
                              QStringLiteral("{\"a\":1,\"b\":[true]}"),
                              QStringLiteral("{\n  \"b\" : [ true ],\n  \"a\" : 1.0\n}\n"), true},
                    NoOpCase {"JSONWithInvalidBefore", "/p/a.json", QStringLiteral("{"),
                              QStringLiteral("{}"), false},
                    NoOpCase {"UpperCaseSuffixIsNoJSON", "/p/a.JSON", QStringLiteral("{\"a\":1}"),
                              QStringLiteral("{ \"a\" : 1 }"), false},
                    NoOpCase {"TextDifferingInSpace", "/p/a.md", QStringLiteral("x"),
                              QStringLiteral("x\n"), false},
                    NoOpCase {"JSONDifferingInValue", "/p/a.json", QStringLiteral("{\"a\":1}"),
                              QStringLiteral("{\"a\":2}"), false}),
    [](const testing::TestParamInfo<NoOpCase> &info) { return info.param.name; });

TEST(ConfigPlanTest, EffectiveChangesAreTheOnesThatAreNoNoOps)
{
    // The two texts differ by a space but hold the same JSON object, so this change does nothing.
    const ConfigChange same {
        QStringLiteral("/h/.claude.json"), QStringLiteral("{}"), QStringLiteral("{ }"), {}};
    const ConfigChange real {
        QStringLiteral("/h/.claude.json"), QStringLiteral("{}"), QStringLiteral("{\"a\":1}"), {}};
    EXPECT_FALSE((ConfigPlan {ClientID::Claude, {}}).hasEffectiveChanges());
    // Several changes without effect don't add up to one; a single real change is enough.
    EXPECT_FALSE((ConfigPlan {ClientID::Claude, {same, same}}).hasEffectiveChanges());
    EXPECT_TRUE((ConfigPlan {ClientID::Claude, {same, real}}).hasEffectiveChanges());

    const QString home = QStringLiteral("/h/");
    const QString project = QStringLiteral("/h/project/");
    ConfigChange inProject = real;
    inProject.path = QStringLiteral("/h/project/.mcp.json");
    // This change is real, yet it lies in the project folder and so isn't counted, although that
    // folder is itself inside the home folder.
    EXPECT_FALSE(hasEffectiveChange({inProject}, home, project));
    EXPECT_FALSE(hasEffectiveChange({same}, home, project));
    // The change in the home folder, outside the project, is what turns the answer.
    EXPECT_TRUE(hasEffectiveChange({inProject, real}, home, project));
}

// The full sentences are compared, so a change of wording has to be made here as well. The io kind
// adds nothing of its own: its text is shown as it was given.
TEST(InstallerErrorTest, DescriptionsAreTheUsersTexts)
{
    const QString path = QStringLiteral("/h/.mcp.json");
    EXPECT_EQ(InstallerError::validationFailed(path).description(),
              QStringLiteral("The config file at /h/.mcp.json isn't valid JSON, so it was left "
                             "untouched."));
    EXPECT_EQ(InstallerError::concurrentEdit(path).description(),
              QStringLiteral("/h/.mcp.json changed while it was being updated. Try again."));
    EXPECT_EQ(InstallerError::permissionDenied(path).description(),
              QStringLiteral("No permission to write /h/.mcp.json."));
    EXPECT_EQ(InstallerError::verificationFailed(path).description(),
              QStringLiteral("The change to /h/.mcp.json didn't verify, so it was rolled back."));
    EXPECT_EQ(InstallerError::io(QStringLiteral("disk full")).description(),
              QStringLiteral("disk full"));
}

// Three kinds of outcome have to be told apart: a missing file, which is no failure, an object,
// and a failure that holds either an installer error or a syntax error.
TEST(ReadJSONObjectTest, ReadsAnObjectAndRefusesEverythingElse)
{
    const PosixFileSystem fs;
    const QString path = TestSupport::testHome() + QStringLiteral("/x/config.json");

    const auto missing = readJSONObject(path, fs);
    ASSERT_TRUE(missing);
    // A missing file gives no text and an empty object, so a caller can merge into it as if it
    // were an empty config and still know that there was no file.
    EXPECT_FALSE(missing->text);
    EXPECT_TRUE(missing->object.empty());

    // This number is 2 to the power of 64, one more than an unsigned 64-bit integer can hold. Its
    // digits must come back unchanged, or rewriting a user's config would alter a value nobody
    // meant to touch.
    writeBytes(path, "{\"a\": 18446744073709551616}");
    const auto read = readJSONObject(path, fs);
    ASSERT_TRUE(read);
    // The text is handed back as read, beside the parsed object, since the store is later given it
    // as the text the change started from.
    EXPECT_EQ(read->text, QStringLiteral("{\"a\": 18446744073709551616}"));
    EXPECT_EQ(read->object.at(QStringLiteral("a")).numberText(),
              QStringLiteral("18446744073709551616"));

    // Valid JSON that isn't an object gets the installer's own error, while broken JSON gives the
    // parser's error.
    writeBytes(path, "[]");
    EXPECT_EQ(std::get<InstallerError>(readJSONObject(path, fs).failure()),
              InstallerError::validationFailed(path));
    writeBytes(path, "{");
    EXPECT_TRUE(
        std::holds_alternative<ConfigJSON::SyntaxError>(readJSONObject(path, fs).failure()));
    // The byte ff can't occur in UTF-8, so the file is reported as unreadable before its JSON is
    // judged.
    writeBytes(path, "{\"a\":\"\xff\"}");
    EXPECT_EQ(std::get<InstallerError>(readJSONObject(path, fs).failure()),
              InstallerError::io(QStringLiteral("unreadable: ") + path));
}

// For .json files the top level must be an object or an array, so a bare 42 is refused although it
// is valid JSON. For other files the text must hold more than white space.
TEST(ConfigContentTest, JSONMustParseAndTextMustNotBeBlank)
{
    EXPECT_TRUE(isValidConfigContent(QStringLiteral("/p/.mcp.json"), QStringLiteral("{}")));
    EXPECT_TRUE(isValidConfigContent(QStringLiteral("/p/hooks.json"), QStringLiteral("[]")));
    EXPECT_FALSE(isValidConfigContent(QStringLiteral("/p/a.json"), QStringLiteral("42")));
    EXPECT_FALSE(isValidConfigContent(QStringLiteral("/p/a.json"), QStringLiteral("{")));
    EXPECT_FALSE(
        isValidConfigContent(QStringLiteral("/p/.codex/config.toml"), QStringLiteral("  \n\t\n")));
    // The suffix is matched by case, so this file is held to the rule for plain text and passes.
    EXPECT_TRUE(isValidConfigContent(QStringLiteral("/p/a.JSON"), QStringLiteral("not json")));
}

} // namespace install_plan_test

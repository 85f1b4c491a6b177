// Steps lists and step progress as values: their JSON forms, the slash-name and slug rules, the
// built-in lists and the next run.
#include "teams/steps/builtin_recipes.h"
#include "teams/steps/recipe_slash_command.h"
#include "teams/steps/workflow_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <limits>

namespace workflow_values_test {

namespace {

// Text that doesn't parse gives an empty object, not an error, so a typing mistake in a row would
// reach the decoder as {}.
QJsonValue json(const char *text)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text));
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

// QJsonObject keeps its keys sorted, so the expected texts below must list theirs alphabetically.
QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QDateTime utc(qint64 secondsSince2001)
{
    return QDateTime(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc()).addSecs(secondsSince2001);
}

} // namespace

struct ProgressCase
{
    const char *name;
    const char *json;
    // Empty: it fails to read.
    const char *writtenBack;
    // Left empty, the row requires a failure but doesn't check the message.
    const char *error = "";
};

class ProgressJsonTest : public testing::TestWithParam<ProgressCase>
{
};

TEST_P(ProgressJsonTest, ReadsAndWritesBack)
{
    const WorkflowJson::ProgressDecoding decoded
        = WorkflowJson::decodeProgress(json(GetParam().json));
    // A row that must fail ends here. The progress is never dereferenced, and the message is
    // compared only if the row gives one.
    if (QByteArray(GetParam().writtenBack).isEmpty()) {
        EXPECT_FALSE(decoded.progress);
        if (*GetParam().error)
            EXPECT_EQ(decoded.error, QString::fromUtf8(GetParam().error));
        return;
    }
    // Stops the test before the dereference below and prints the decoder's message.
    ASSERT_TRUE(decoded.progress) << decoded.error.toStdString();
    EXPECT_EQ(compact(WorkflowJson::encodeProgress(*decoded.progress)),
              QByteArray(GetParam().writtenBack));
}

// The rows that read also show what is normalised: a missing or null run is written back as 1,
// null times are left out, and unknown keys inside the source are dropped. A current of 0 is
// accepted as it stands.
INSTANTIATE_TEST_SUITE_P(
    Forms, ProgressJsonTest,
    testing::Values(
        ProgressCase {"HumanWithoutTimes", R"({"current":2,"source":{"human":{}}})",
                      R"({"current":2,"run":1,"source":{"human":{}}})"},
        ProgressCase {"OtherKeysInSourceIgnored", R"({"current":2,"source":{"human":{},"x":1}})",
                      R"({"current":2,"run":1,"source":{"human":{}}})"},
        ProgressCase {"ReportedWithTimes",
                      R"({"at":10.5,"current":3,"run":2,"runStartedAt":4,)"
                      R"("source":{"reported":{"agentID":"Claude-1","x":2}}})",
                      R"({"at":10.5,"current":3,"run":2,"runStartedAt":4,)"
                      R"("source":{"reported":{"agentID":"Claude-1"}}})"},
        ProgressCase {"NullTimesAndRun",
                      R"({"at":null,"current":0,"run":null,"source":{"cards":{}}})",
                      R"({"current":0,"run":1,"source":{"cards":{}}})"},
        ProgressCase {"EmptySource", R"({"current":2,"source":{}})", "",
                      "Invalid number of keys found, expected one."},
        ProgressCase {"TwoSources", R"({"current":2,"source":{"human":{},"cards":{}}})", "",
                      "Invalid number of keys found, expected one."},
        ProgressCase {"ReportedWithoutAgent", R"({"current":2,"source":{"reported":{}}})", ""},
        ProgressCase {"KeysAreCaseSensitive", R"({"current":2,"source":{"Human":{}}})", "",
                      "Invalid number of keys found, expected one."},
        ProgressCase {"CurrentMissing", R"({"source":{"human":{}}})", ""},
        ProgressCase {"CurrentAsText", R"({"current":"2","source":{"human":{}}})", ""},
        ProgressCase {"TimeAsText", R"({"at":"x","current":2,"source":{"human":{}}})", ""},
        ProgressCase {"PayloadNotAnObject", R"({"current":2,"source":{"human":1}})", ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(WorkflowValuesTest, TimesAreSecondsSince2001WithFraction)
{
    WorkflowStepProgress progress;
    progress.at = utc(100).addMSecs(250);
    // One second before the zero point, so it must be written as -1 and not be cut off at 0.
    progress.runStartedAt = QDateTime(QDate(2000, 12, 31), QTime(23, 59, 59), QTimeZone::utc());
    EXPECT_EQ(compact(WorkflowJson::encodeProgress(progress)),
              QByteArray(R"({"at":100.25,"current":1,"run":1,"runStartedAt":-1,)"
                         R"("source":{"human":{}}})"));
    // The quarter second has to survive both directions for the values to be equal.
    EXPECT_EQ(WorkflowJson::decodeProgress(WorkflowJson::encodeProgress(progress)).progress,
              progress);
}

struct RecipeCase
{
    const char *name;
    const char *json;
    // Whether the text gives a list at all; the values read are checked further down.
    bool reads;
};

class RecipeJsonTest : public testing::TestWithParam<RecipeCase>
{
};

TEST_P(RecipeJsonTest, ReadsAllFourKeysOrNothing)
{
    EXPECT_EQ(WorkflowJson::decodeRecipe(json(GetParam().json)).has_value(), GetParam().reads);
}

// The first row shows what is tolerated: an unknown key and a step with no keys. In the last, a
// single step that isn't an object fails the whole list.
INSTANTIATE_TEST_SUITE_P(
    Forms, RecipeJsonTest,
    testing::Values(
        RecipeCase {"Whole", R"({"id":"a","name":"A","summary":"s","phases":[{}],"x":1})", true},
        RecipeCase {"NoSummary", R"({"id":"a","name":"A","phases":[]})", false},
        RecipeCase {"PhasesNotArray", R"({"id":"a","name":"A","summary":"s","phases":{}})", false},
        RecipeCase {"NameNotText", R"({"id":"a","name":1,"summary":"s","phases":[]})", false},
        RecipeCase {"StepNotObject", R"({"id":"a","name":"A","summary":"s","phases":[1]})", false}),
    [](const auto &info) { return std::string(info.param.name); });

// Steps are read more leniently than the list around them. An unreadable id is replaced by a new
// one, and a title that isn't text, such as 3, becomes empty; neither fails the list.
TEST(WorkflowValuesTest, StepIdsReadInEitherCaseAndWriteUpperCase)
{
    const std::optional<WorkflowRecipe> read = WorkflowJson::decodeRecipe(
        json(R"({"id":"a","name":"A","summary":"s","phases":[)"
             R"({"id":"0f8fad5b-d9cb-469f-a165-70867728950e","title":"One","detail":"Do it"},)"
             R"({"id":"not-a-uuid","title":3},{}]})"));
    ASSERT_TRUE(read);
    ASSERT_EQ(read->phases.size(), 3);
    EXPECT_EQ(read->phases[0].id, QUuid::fromString(u"0F8FAD5B-D9CB-469F-A165-70867728950E"));
    EXPECT_EQ(read->phases[0].title, u"One");
    EXPECT_FALSE(read->phases[1].id.isNull());
    EXPECT_EQ(read->phases[1].title, QString());
    EXPECT_EQ(read->phases[2].detail, QString());
    // Just the beginning is compared, because the other two steps get random ids that no fixed
    // text could match.
    EXPECT_TRUE(compact(WorkflowJson::encodeRecipe(*read))
                    .startsWith(R"({"id":"a","name":"A","phases":[{"detail":"Do it",)"
                                R"("id":"0F8FAD5B-D9CB-469F-A165-70867728950E","title":"One"})"));

    // Without an id a step reads with a new one each time.
    const char *bare = R"({"id":"a","name":"A","summary":"s","phases":[{"title":"x"}]})";
    // Reading the same text twice gives unequal lists, so code that compares lists can't rely on
    // decoding again when the steps carry no ids.
    EXPECT_NE(WorkflowJson::decodeRecipe(json(bare)), WorkflowJson::decodeRecipe(json(bare)));
}

class SlashNameTest : public testing::TestWithParam<std::pair<const char *, bool>>
{
};

TEST_P(SlashNameTest, IsLowerCaseAsciiLettersDigitsAndDashes)
{
    EXPECT_EQ(WorkflowRecipe::isValidSlashName(QString::fromUtf8(GetParam().first)),
              GetParam().second)
        << GetParam().first;
}

// A dash is refused only at the start: "a-" and "a--b" pass. A leading digit passes as well, while
// the accented letter in "café" fails although it is lower case.
INSTANTIATE_TEST_SUITE_P(Names, SlashNameTest,
                         testing::Values(std::pair("", false), std::pair("-abc", false),
                                         std::pair("Abc", false), std::pair("a_b", false),
                                         std::pair("a b", false), std::pair("café", false),
                                         std::pair("9lives", true), std::pair("a", true),
                                         std::pair("a--b", true), std::pair("a-", true)));

class SlugTest : public testing::TestWithParam<std::pair<const char *, const char *>>
{
};

TEST_P(SlugTest, KeepsLettersAndDigitsAndJoinsWordsWithOneDash)
{
    EXPECT_EQ(recipeSlug(QString::fromUtf8(GetParam().first)),
              QString::fromUtf8(GetParam().second));
}

// Spaces and underscores separate words, and a run of them gives one dash with none at the ends.
// The dot in "2.0" vanishes without a dash, giving "20". A slug isn't always a valid slash name:
// "---" gives an empty text and "café-au-lait" keeps its accent, and isValidSlashName() refuses
// both.
INSTANTIATE_TEST_SUITE_P(Texts, SlugTest,
                         testing::Values(std::pair("Weekly Report", "weekly-report"),
                                         std::pair("  Hello__World  ", "hello-world"),
                                         std::pair("Release 2.0 notes", "release-20-notes"),
                                         std::pair("---", ""),
                                         std::pair("Café au lait", "café-au-lait")));

TEST(WorkflowValuesTest, BuiltInListsAreFixedTextsInTheirOrder)
{
    const QList<WorkflowRecipe> &lists = builtInRecipes();
    ASSERT_EQ(lists.size(), 2);
    EXPECT_EQ(lists[0].id, u"standard-ticket");
    EXPECT_EQ(lists[0].summary,
              QStringLiteral("Requirements \u2192 plan \u2192 implement \u2192 review. The default "
                             "for a normal piece of work."));
    ASSERT_EQ(lists[0].phases.size(), 4);
    EXPECT_EQ(lists[0].phases[3].title, u"Review and wrap");
    EXPECT_EQ(lists[1].id, u"bugfix-fast");
    EXPECT_EQ(lists[1].name, u"Fast bugfix");
    ASSERT_EQ(lists[1].phases.size(), 3);
    EXPECT_EQ(lists[1].phases[2].detail,
              u"Prove the fix with the repro from step one, then check nothing nearby broke.");
    // Each call must return the same object, so a reference to it stays usable.
    EXPECT_EQ(&builtInRecipes(), &lists);
    // A built-in id has to meet the same rule as the id of a user list.
    for (const WorkflowRecipe &list : lists)
        EXPECT_TRUE(WorkflowRecipe::isValidSlashName(list.id));
}

TEST(WorkflowValuesTest, NextRunCountsFromTheLastChange)
{
    WorkflowStepProgress finished;
    finished.current = 4;
    finished.at = utc(10);
    finished.run = 2;
    // The new run starts when the old one last changed, at 10, not at the 20 passed in, which
    // becomes the time of change. Run 2 becomes 3 and current returns to 1.
    const WorkflowStepProgress next
        = finished.nextRun(WorkflowStepProgress::Source::human(), utc(20));
    EXPECT_EQ(next.current, 1);
    EXPECT_EQ(next.source, WorkflowStepProgress::Source::human());
    EXPECT_EQ(next.at, utc(20));
    EXPECT_EQ(next.run, 3);
    EXPECT_EQ(next.runStartedAt, utc(10));

    WorkflowStepProgress unset;
    // With no last change to count from, the run start falls back to the time passed in.
    EXPECT_EQ(unset.nextRun(WorkflowStepProgress::Source::cards(), utc(30)).runStartedAt, utc(30));

    WorkflowStepProgress last;
    // The run number stays at the largest int, since adding one to it would overflow.
    last.run = std::numeric_limits<int>::max();
    EXPECT_EQ(last.nextRun(WorkflowStepProgress::Source::human(), utc(1)).run,
              std::numeric_limits<int>::max());
    EXPECT_EQ(WorkflowStepProgress::initial(), WorkflowStepProgress());
    EXPECT_EQ(WorkflowStepProgress::initial().current, 1);
}

} // namespace workflow_values_test

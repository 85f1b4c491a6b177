// The open-question store that sits between the discussion screen and the coordinator's text.
#include "coordination/room_open_questions.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace room_open_questions_test {

namespace {

using Answered = RoomOpenQuestions::Answered;

// The non-blank default task id is what lets an answer be recorded, and the question text is
// fixed, so two answers built here differ only in the label or task id a test passes.
Answered cardAnswer(const QString &label, const QString &taskId = QStringLiteral("task_1"))
{
    return {QStringLiteral("Ship it?"), label, taskId, false};
}

// The room written to and the lookup read from are separate fields, so a case can store under one
// spelling and read under another.
struct QuestionCase
{
    // Becomes the suffix of the generated gtest name, so it must be unique within the suite and
    // hold no spaces or punctuation.
    const char *name;
    QString room;
    std::optional<QString> question;
    QString lookup;
    std::optional<QString> expected;
};

class RoomQuestion : public testing::TestWithParam<QuestionCase>
{
};

// Seeds room_1 before the case's own write, which lets a result tell "left alone" from "cleared":
// an ignored write still reads "Earlier question", a clearing one reads nullopt.
TEST_P(RoomQuestion, IsStoredTrimmedUnderTheTrimmedRoom)
{
    RoomOpenQuestions store;
    store.setQuestion(QStringLiteral("Earlier question"), QStringLiteral("room_1"));
    store.setQuestion(GetParam().question, GetParam().room);
    EXPECT_EQ(store.question(GetParam().lookup), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RoomQuestion,
    testing::Values(QuestionCase {"StoredTrimmedFoundWithSpaces", QStringLiteral("room_2"),
                                  QStringLiteral("  Which colour?\n"), QStringLiteral(" room_2 "),
                                  QStringLiteral("Which colour?")},
                    QuestionCase {"BlankRoomChangesNothing", QStringLiteral("   "),
                                  QStringLiteral("Lost?"), QStringLiteral("room_1"),
                                  QStringLiteral("Earlier question")},
                    QuestionCase {"BlankQuestionClearsTheRoom", QStringLiteral(" room_1"),
                                  QStringLiteral(" \n "), QStringLiteral("room_1"), std::nullopt},
                    QuestionCase {"AbsentQuestionClearsTheRoom", QStringLiteral("room_1"),
                                  std::nullopt, QStringLiteral("room_1"), std::nullopt},
                    QuestionCase {"NewQuestionReplacesTheOld", QStringLiteral("room_1"),
                                  QStringLiteral("Now?"), QStringLiteral("room_1"),
                                  QStringLiteral("Now?")}),
    [](const testing::TestParamInfo<QuestionCase> &info) { return std::string(info.param.name); });

// Both stores are filled first, so the nullopt results come from the absent id and not from an
// empty store.
TEST(RoomOpenQuestionsTest, AbsentIdsFindNothing)
{
    RoomOpenQuestions store;
    store.setQuestion(QStringLiteral("Q"), QStringLiteral("r"));
    store.recordAnswer(cardAnswer(QStringLiteral("Yes")), QStringLiteral("req"));
    EXPECT_EQ(store.question(std::nullopt), std::nullopt);
    EXPECT_EQ(store.answer(std::nullopt), std::nullopt);
}

TEST(RoomOpenQuestionsTest, OnlyAnswersAboutACardAreRecorded)
{
    RoomOpenQuestions store;
    store.recordAnswer(cardAnswer(QStringLiteral("Yes"), QStringLiteral(" \t")),
                       QStringLiteral("req_1"));
    // Here the task id is good and the request id is blank. Looking up req_1 could not reveal such
    // an entry, which is why the order list is checked for emptiness too.
    store.recordAnswer(cardAnswer(QStringLiteral("Yes")), QStringLiteral("   "));
    EXPECT_EQ(store.answer(QStringLiteral("req_1")), std::nullopt);
    EXPECT_TRUE(store.answeredOrder().isEmpty());
}

// Recording 51 answers goes one past the limit of 50: req_1 drops out of both the order and the
// lookup, req_2 becomes the first, and req_51 is still found.
TEST(RoomOpenQuestionsTest, KeepsTheFiftyNewestAnswers)
{
    RoomOpenQuestions store;
    for (int i = 1; i <= 51; ++i)
        store.recordAnswer(cardAnswer(QString::number(i)), QStringLiteral("req_%1").arg(i));
    EXPECT_EQ(store.answeredOrder().size(), 50);
    EXPECT_EQ(store.answeredOrder().first(), QStringLiteral("req_2"));
    EXPECT_EQ(store.answer(QStringLiteral("req_1")), std::nullopt);
    EXPECT_EQ(store.answer(QStringLiteral("req_51"))->label, QStringLiteral("51"));
}

// " req_1 " trims to the key already stored, so the label changes from Yes to No while req_1 stays
// ahead of req_2, although its answer is now the later one.
TEST(RoomOpenQuestionsTest, RecordingAgainReplacesInPlace)
{
    RoomOpenQuestions store;
    store.recordAnswer(cardAnswer(QStringLiteral("Yes")), QStringLiteral("req_1"));
    store.recordAnswer(cardAnswer(QStringLiteral("Maybe")), QStringLiteral("req_2"));
    store.recordAnswer(cardAnswer(QStringLiteral("No")), QStringLiteral(" req_1 "));
    EXPECT_EQ(store.answeredOrder(),
              QStringList({QStringLiteral("req_1"), QStringLiteral("req_2")}));
    EXPECT_EQ(store.answer(QStringLiteral("req_1"))->label, QStringLiteral("No"));
}

struct ForgetCase
{
    const char *name;
    // The answer the caller believes is stored; removal depends on it matching what the store
    // holds.
    std::optional<Answered> expected;
    bool removed;
};

class ForgetAnswer : public testing::TestWithParam<ForgetCase>
{
};

TEST_P(ForgetAnswer, RemovesOnlyTheAnswerStillStored)
{
    RoomOpenQuestions store;
    store.recordAnswer(cardAnswer(QStringLiteral("Yes")), QStringLiteral("req_1"));
    store.forgetAnswer(QStringLiteral(" req_1"), GetParam().expected);
    // The lookup and the order list have to agree after the call; an id left in just one of them
    // would fail here.
    EXPECT_EQ(store.answer(QStringLiteral("req_1")).has_value(), !GetParam().removed);
    EXPECT_EQ(store.answeredOrder().contains(QStringLiteral("req_1")), !GetParam().removed);
}

// The matching case builds its own Answered, so the comparison is by value. An absent expectation
// matches nothing: it does not mean "remove whatever is there".
INSTANTIATE_TEST_SUITE_P(
    Cases, ForgetAnswer,
    testing::Values(ForgetCase {"EqualAnswerIsRemoved", cardAnswer(QStringLiteral("Yes")), true},
                    ForgetCase {"DifferentLabelStays", cardAnswer(QStringLiteral("No")), false},
                    ForgetCase {"AbsentExpectationStays", std::nullopt, false}),
    [](const testing::TestParamInfo<ForgetCase> &info) { return std::string(info.param.name); });

} // namespace

} // namespace room_open_questions_test

// The resume registry: each key's states, answers, the launch taken once from the clock, the
// question under its key, and one consistent state under eight threads.
#include "rooms/supervision/room_resume.h"

#include "manual_clock.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace room_resume_test {

using RoomResume::State;
using TestSupport::ManualClock;

// The asked mark can be taken back: with no answer recorded, unmarkAsked returns the key to
// Unasked, so the same question can be put again under the same key.
TEST(RoomResumeRegistry, AKeyIsUnaskedThenPendingThenUnaskedAgain)
{
    ManualClock clock;
    RoomResumeRegistry resumes(clock);
    const QString key = resumes.key("wp_1");
    EXPECT_EQ(resumes.answerState(key), State::Unasked);
    resumes.markAsked(key);
    EXPECT_EQ(resumes.answerState(key), State::Pending);
    resumes.unmarkAsked(key);
    EXPECT_EQ(resumes.answerState(key), State::Unasked);
}

struct AnswerCase
{
    const char *name;
    QStringList options; // answered in this order
    State expected;
};

// Carries only the parameter type. The registry is built in the test body, so no case sees
// another's answers.
class RoomResumeAnswer : public testing::TestWithParam<AnswerCase>
{
};

// Unmarking takes back a pending question but not an answer. With options decline then continue,
// the second answer replaces the first, and the state is still Continued after the unmark.
TEST_P(RoomResumeAnswer, TheLastAnswerHoldsEvenAfterAnUnmark)
{
    ManualClock clock;
    RoomResumeRegistry resumes(clock);
    const QString key = resumes.key("wp_1");
    resumes.markAsked(key);
    for (const QString &option : GetParam().options)
        resumes.recordAnswer(key, option);
    resumes.unmarkAsked(key);
    EXPECT_EQ(resumes.answerState(key), GetParam().expected);
}

// Only the exact id "continue" counts as a yes. "Continue" with a capital and the empty string
// both give Declined, so an unknown option never restarts work. The last argument turns each name
// into part of the test's name, so names must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, RoomResumeAnswer,
    testing::Values(AnswerCase {"Continue", {"continue"}, State::Continued},
                    AnswerCase {"Decline", {"decline"}, State::Declined},
                    AnswerCase {"Empty", {""}, State::Declined},
                    AnswerCase {"AnythingElse", {"Continue"}, State::Declined},
                    AnswerCase {"DeclinedThenContinued", {"decline", "continue"}, State::Continued},
                    AnswerCase {"ContinuedThenDeclined", {"continue", "decline"}, State::Declined}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(RoomResumeRegistry, AnswersToOtherQuestionsAreIgnored)
{
    ManualClock clock;
    RoomResumeRegistry resumes(clock);
    // The id lacks the resume prefix, so the answer is dropped although its option is a valid one.
    resumes.recordAnswer("kickoff:wp_1", "continue");
    EXPECT_EQ(resumes.answerState("kickoff:wp_1"), State::Unasked);
    // Same room, but the key carries another launch time. The whole key has to match, not just the
    // room id in its middle.
    resumes.recordAnswer("resume:wp_1:2020-01-01T00:00:00Z", "continue");
    EXPECT_EQ(resumes.answerState(resumes.key("wp_1")), State::Unasked)
        << "an answer of an earlier run names another launch";
}

TEST(RoomResumeRegistry, TheLaunchIsTheClocksTimeAtFirstUseKeptForTheRun)
{
    // The 250 milliseconds show a difference in precision: launchedAt keeps them, while the key is
    // cut to whole seconds, 09:15:05Z.
    ManualClock clock(QDateTime(QDate(2026, 3, 4), QTime(9, 15, 0, 250), Qt::UTC));
    RoomResumeRegistry resumes(clock);
    // Advancing before the first use shows that the constructor does not fix the launch:
    // 09:15:00.250 plus five seconds is the value expected below.
    clock.advance(std::chrono::seconds(5));
    const QDateTime launched = resumes.launchedAt();
    EXPECT_EQ(launched, QDateTime(QDate(2026, 3, 4), QTime(9, 15, 5, 250), Qt::UTC));
    // Three hours on, the launch must not move, or an answer given late would no longer match the
    // key its question went out under.
    clock.advance(std::chrono::hours(3));
    EXPECT_EQ(resumes.launchedAt(), launched);
    EXPECT_EQ(resumes.key("wp_1"), "resume:wp_1:2026-03-04T09:15:05Z");
    EXPECT_EQ(resumes.key("wp_1"), resumes.key("wp_1"));
}

TEST(RoomResumeRegistry, TheQuestionGoesOutUnderItsKey)
{
    const QJsonObject question
        = RoomResume::questionPayload("resume:wp_1:2026-03-04T09:15:05Z", "Website", "claude");
    EXPECT_EQ(question.value("id").toString(), "resume:wp_1:2026-03-04T09:15:05Z");
    EXPECT_EQ(question.value("question").toString(),
              "Work on “Website” stopped when Dizuri was last quit. Should it continue?");
    EXPECT_EQ(question.value("agent_id").toString(), "claude");
    const QJsonArray options = question.value("options").toArray();
    // ASSERT rather than EXPECT, because the indexing below needs both entries.
    ASSERT_EQ(options.size(), 2);
    // The id here is the string recordAnswer takes as a yes, so the two must change together.
    // Comparing whole objects also catches an added or missing field.
    EXPECT_EQ(options[0].toObject(),
              (QJsonObject {{"id", "continue"},
                            {"label", "Continue"},
                            {"detail", "Hand out the open cards now and keep going."}}));
    EXPECT_EQ(options[1].toObject(),
              (QJsonObject {{"id", "decline"},
                            {"label", "Don't continue"},
                            {"detail", "Leave the board as it is; nobody is asked to move it."}}));

    // Each says what ended the last run: a crash is no quit.
    EXPECT_EQ(RoomResume::questionPayload("k", "Website", "claude", LastRunEnd::Crashed)
                  .value("question")
                  .toString(),
              "Work on “Website” stopped when Dizuri last crashed. Should it continue?");
    EXPECT_EQ(RoomResume::questionText("Website", LastRunEnd::EndedUnquit),
              "Work on “Website” stopped when Dizuri last ended without being quit. Should it "
              "continue?");
}

// Eight threads ask, unmark and answer their own rooms and read one shared room; every state
// read is one the key could be in, and the answers all land.
TEST(RoomResumeRegistry, StaysConsistentUnderEightThreads)
{
    ManualClock clock;
    RoomResumeRegistry resumes(clock);
    const QString shared = resumes.key("shared");
    // Answered without being marked first, and before the threads start, so Continued is the only
    // right reading throughout. Making this key has also already fixed the launch.
    resumes.recordAnswer(shared, "continue");
    // Atomic because all the threads add to it; the loops only count mismatches, and one check
    // reports them after the join.
    std::atomic<int> wrong = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // t is copied because the loop changes it while threads run. The rest is taken by
        // reference, which holds because the threads are joined before these locals go.
        threads.emplace_back([&, t] {
            const QString key = resumes.key("room" + QString::number(t));
            for (int i = 0; i < 2000; ++i) {
                resumes.markAsked(key);
                // Only this thread touches its own key, so exactly one state is right here,
                // whatever the others do to the registry meanwhile.
                if (resumes.answerState(key) != State::Pending)
                    ++wrong;
                resumes.unmarkAsked(key);
                if (resumes.answerState(key) != State::Unasked)
                    ++wrong;
                if (resumes.answerState(shared) != State::Continued)
                    ++wrong;
            }
            resumes.markAsked(key);
            // Odd rooms continue and even ones decline: room3 ends Continued, room4 Declined. An
            // answer lost or stored under a neighbour's key shows up in the last loop.
            resumes.recordAnswer(key, t % 2 ? "continue" : "decline");
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(wrong, 0);
    for (int t = 0; t < 8; ++t)
        EXPECT_EQ(resumes.answerState(resumes.key("room" + QString::number(t))),
                  t % 2 ? State::Continued : State::Declined);
}

} // namespace room_resume_test

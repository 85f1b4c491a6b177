#include "tallowin_kit/write_retry.h"

#include <gtest/gtest.h>

#include <chrono>

namespace write_retry_test {

using namespace std::chrono_literals;
using TallowinKit::Milliseconds;
using TallowinKit::WriteRetry;

// Attempts that found no server at once: the waits double from half a second to 4 s, and the
// last one ends inside the window.
TEST(WriteRetry, WaitsLongerEachTimeAndStopsOnceTheWindowIsSpent)
{
    WriteRetry retry;
    QList<Milliseconds> waits;
    while (const std::optional<Milliseconds> wait = retry.waitAfterFailure(0ms))
        waits.append(*wait);
    ASSERT_GE(waits.size(), 4);
    EXPECT_EQ(waits.mid(0, 4), (QList<Milliseconds> {500ms, 1s, 2s, 4s}));
    Milliseconds total {0};
    for (const Milliseconds wait : waits) {
        EXPECT_LE(wait, WriteRetry::longestWait);
        total += wait;
    }
    EXPECT_LE(total, WriteRetry::window);
    EXPECT_GT(total + WriteRetry::longestWait, WriteRetry::window) << "the window is used";
}

// An attempt that waited out its time limit counts that time: a 30 s limit leaves room for one
// more attempt in a minute, and two such attempts spend it; a person's window takes two more.
TEST(WriteRetry, AnAttemptThatRanToItsTimeLimitCountsItsTime)
{
    WriteRetry retry;
    EXPECT_EQ(retry.waitAfterFailure(30s), std::optional<Milliseconds>(500ms));
    EXPECT_EQ(retry.waitAfterFailure(30s), std::nullopt);
    WriteRetry persons(WriteRetry::personsWindow);
    EXPECT_EQ(persons.waitAfterFailure(30s), std::optional<Milliseconds>(500ms));
    EXPECT_EQ(persons.waitAfterFailure(30s), std::optional<Milliseconds>(1s));
    EXPECT_EQ(persons.waitAfterFailure(30s), std::optional<Milliseconds>(2s));
    EXPECT_EQ(persons.waitAfterFailure(30s), std::nullopt);
}

struct Ending
{
    const char *name;
    QNetworkReply::NetworkError error;
    bool timedOut;
    bool noServer;
};

class WriteRetryEndings : public testing::TestWithParam<Ending>
{
};

TEST_P(WriteRetryEndings, TellWhetherTheAttemptFoundNoServer)
{
    EXPECT_EQ(WriteRetry::foundNoServer(GetParam().error, GetParam().timedOut),
              GetParam().noServer);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WriteRetryEndings,
    testing::Values(
        Ending {"Refused", QNetworkReply::ConnectionRefusedError, false, true},
        Ending {"ClosedBeforeTheAnswer", QNetworkReply::RemoteHostClosedError, false, true},
        Ending {"NoSuchHost", QNetworkReply::HostNotFoundError, false, true},
        Ending {"NetworkDown", QNetworkReply::TemporaryNetworkFailureError, false, true},
        Ending {"TimedOut", QNetworkReply::OperationCanceledError, true, true},
        Ending {"CancelledByTheCaller", QNetworkReply::OperationCanceledError, false, false},
        Ending {"Answered", QNetworkReply::NoError, false, false},
        Ending {"AnsweredWithAnError", QNetworkReply::InternalServerError, false, false},
        Ending {"AnsweredNotFound", QNetworkReply::ContentNotFoundError, false, false}),
    [](const testing::TestParamInfo<Ending> &info) { return std::string(info.param.name); });

TEST(WriteRetry, EachKeyIsNew)
{
    const QString first = WriteRetry::newKey();
    EXPECT_FALSE(first.isEmpty());
    EXPECT_FALSE(first.startsWith(QLatin1Char('{')));
    EXPECT_NE(first, WriteRetry::newKey());
}

} // namespace write_retry_test

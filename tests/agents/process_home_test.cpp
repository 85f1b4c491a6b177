// A test program ends whatever it started when it ends, however it ends: the shared main runs it
// in a home of its own (PaneHome::homeTheRest; the benchmarks' bench/own_home.cpp takes the same
// one). Each way the fixtures and benchmarks start processes (the starter program's tests) meets
// each road a run can end by.
#include "process_checks.h"
#include "task_runner.h"
#include "test_environment.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QUuid>

#include <gtest/gtest.h>

#include <csignal>
#include <ostream>
#include <string>
#include <tuple>

namespace process_home_test {

struct StartCase
{
    const char *name; // the starter's test, Starts.<name>
    int processes; // what runs beside the program once it has started them: its home and its own
};

struct RoadCase
{
    const char *name;
    const char *road; // STARTER_ROAD
    // Sent once the processes run (0: none), to the home as `timeout` sends its SIGTERM, or to
    // the test program inside it, which then runs nothing more of its own.
    int signal = 0;
    bool toProgram = false;
};

void PrintTo(const StartCase &start, std::ostream *out)
{
    *out << start.name;
}

void PrintTo(const RoadCase &road, std::ostream *out)
{
    *out << road.name;
}

class ProcessHomeTest : public testing::TestWithParam<std::tuple<StartCase, RoadCase>>
{
};

TEST_P(ProcessHomeTest, NothingStartedOutlivesTheProgram)
{
    const auto &[start, road] = GetParam();
    const QString mark = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QByteArray entry = "STARTER_MARK=" + mark.toUtf8();
    QProcess starter;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("STARTER_MARK"), mark);
    environment.insert(QStringLiteral("STARTER_ROAD"), QString::fromLatin1(road.road));
    starter.setProcessEnvironment(environment);
    starter.start(TestSupport::buildTreePath(QStringLiteral(STARTS_PROCESSES_PROGRAM)),
                  {QStringLiteral("--gtest_filter=Starts.") + QString::fromLatin1(start.name)});
    QByteArray output;
    // "started <pid> <processes beside it>", once it has come.
    const auto started = [&] {
        output += starter.readAllStandardOutput();
        const qsizetype at = output.indexOf("started ");
        const qsizetype end = at < 0 ? -1 : output.indexOf('\n', at);
        return end < 0 ? QList<QByteArray>() : output.mid(at + 8, end - at - 8).split(' ');
    };
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return started().size() == 2 || starter.state() == QProcess::NotRunning; },
        TestSupport::programBound));
    const QList<QByteArray> said = started();
    ASSERT_EQ(said.size(), 2) << output.toStdString()
                              << starter.readAllStandardError().toStdString();
    const pid_t program = said[0].toInt();
    EXPECT_GE(said[1].toInt(), start.processes);
    if (road.signal != 0)
        ::kill(road.toProgram ? program : pid_t(starter.processId()), road.signal);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return starter.state() == QProcess::NotRunning; },
                                       TestSupport::programBound));
    // The home reaps what it ended before it exits: nothing is left, not even a zombie.
    EXPECT_EQ(TestSupport::processesWith(entry), 0);
    EXPECT_TRUE(TestSupport::processEnded(program));
}

std::string caseName(const testing::TestParamInfo<ProcessHomeTest::ParamType> &info)
{
    return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(
    StartsAndRoads, ProcessHomeTest,
    testing::Combine(testing::Values(StartCase {"AChildProcess", 2},
                                     StartCase {"AGroupOfItsOwn", 2}, StartCase {"ADaemon", 2},
                                     // The pane's home, its program and what that left.
                                     StartCase {"APane", 4}),
                     testing::Values(RoadCase {"Passes", "passes"},
                                     RoadCase {"FailsACheck", "fails"},
                                     RoadCase {"Crashes", "crashes"},
                                     RoadCase {"ExitsInTheMiddle", "exits"},
                                     RoadCase {"TimeLimit", "waits", SIGTERM, false},
                                     RoadCase {"Killed", "waits", SIGKILL, true})),
    caseName);

} // namespace process_home_test

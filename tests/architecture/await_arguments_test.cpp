// Files that once freed a co_await temporary twice (GCC 12) await only names.
#include "await_arguments.h"
#include "test_environment.h"

#include <QFile>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace await_arguments_test {

namespace {

struct AwaitCase
{
    const char *name;
    const char *source;
    bool temporary;
};

class AwaitExpressions : public ::testing::TestWithParam<AwaitCase>
{
};

TEST_P(AwaitExpressions, AreToldApartByWhetherTheyBuildATemporary)
{
    const QList<AwaitTemporary> found = awaitTemporaries(QString::fromUtf8(GetParam().source));
    EXPECT_EQ(!found.isEmpty(), GetParam().temporary);
}

INSTANTIATE_TEST_SUITE_P(
    Rule, AwaitExpressions,
    ::testing::Values(
        AwaitCase {"ALocal", "const bool done = co_await task;", false},
        AwaitCase {"NamesAndMembers", "co_await m_sleeper.sleep(wait, run->token);", false},
        AwaitCase {"TemplateCallee", "co_await collectAll<bool>(kinds, *start);", false},
        AwaitCase {"NoArguments", "co_await watched.waitForStarted();", false},
        AwaitCase {"ACommentIsNoAwait", "// co_await f(a + b);", false},
        AwaitCase {"ALambda", "co_await run(line, [box] { box->attach(); });", true},
        AwaitCase {"AStringPutTogether", R"(co_await run(QStringLiteral("a ") + name);)", true},
        AwaitCase {"ABracedValue", "co_await run(line, {}, {});", true},
        AwaitCase {"ACallOnACallsResult", "co_await qCoro(process.get()).waitForStarted();", true},
        AwaitCase {"ACallsResultAsArgument", "co_await run(words.join(u' '), timeout);", true},
        AwaitCase {"AMove", "co_await run(std::move(onLaunch));", true}),
    [](const ::testing::TestParamInfo<AwaitCase> &info) { return std::string(info.param.name); });

TEST(AwaitArguments, TheCliRunnersAwaitOnlyNames)
{
    for (const char *relative :
         {"src/agents/adapters/cli_invoke.cpp", "src/agents/adapters/cli_one_shot.cpp",
          "src/agents/adapters/cli_probes.cpp", "src/teams/recommend/team_recommend_service.cpp"}) {
        QFile file(TestSupport::buildTreePath(QStringLiteral(TALLOWIN_SOURCE_DIR "/")
                                              + QString::fromUtf8(relative)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << relative;
        std::string report;
        for (const AwaitTemporary &found : awaitTemporaries(QString::fromUtf8(file.readAll())))
            report += std::string(relative) + ":" + std::to_string(found.line) + ": co_await "
                + found.expression.toStdString() + "\n";
        EXPECT_TRUE(report.empty()) << report;
    }
}

} // namespace

} // namespace await_arguments_test

// Files that once freed a co_await temporary twice (GCC 12) await only names, and so does every
// file that reads a workspace list through the shared list readers, which build much of what
// they await.
#include "await_arguments.h"
#include "test_environment.h"

#include <QDirIterator>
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

// The text of a file of the source tree, by its path there.
QString sourceText(const QString &relative)
{
    QFile file(TestSupport::buildTreePath(QStringLiteral(TALLOWIN_SOURCE_DIR "/") + relative));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// What `relative`'s co_awaits build, one line each.
std::string temporariesIn(const QString &relative, const QString &source)
{
    std::string report;
    for (const AwaitTemporary &found : awaitTemporaries(source))
        report += relative.toStdString() + ":" + std::to_string(found.line) + ": co_await "
            + found.expression.toStdString() + "\n";
    return report;
}

TEST(AwaitArguments, TheCliRunnersAwaitOnlyNames)
{
    for (const char *relative :
         {"src/agents/adapters/cli_invoke.cpp", "src/agents/adapters/cli_one_shot.cpp",
          "src/agents/adapters/cli_probes.cpp", "src/teams/recommend/team_recommend_service.cpp"}) {
        const QString source = sourceText(QString::fromUtf8(relative));
        ASSERT_FALSE(source.isEmpty()) << relative;
        const std::string report = temporariesIn(QString::fromUtf8(relative), source);
        EXPECT_TRUE(report.empty()) << report;
    }
}

TEST(AwaitArguments, EveryCallerOfTheListReadersAwaitsOnlyNames)
{
    // The readers are the coroutines their headers declare, so a reader added there is one too.
    QStringList readers;
    for (const char *header :
         {"src/api/list_records.h", "src/api/list_pages.h", "src/tallowin_kit/fitting_page.h"}) {
        const QString text = sourceText(QString::fromUtf8(header));
        ASSERT_FALSE(text.isEmpty()) << header;
        for (const QString &reader : coroutinesDeclared(text)) {
            if (!readers.contains(reader))
                readers << reader;
        }
    }
    for (const char *reader :
         {"readFirstRecords", "readNewestEvents", "readListPage", "readFittingPage"})
        ASSERT_TRUE(readers.contains(QString::fromUtf8(reader))) << reader;

    const QString root = TestSupport::buildTreePath(QStringLiteral(TALLOWIN_SOURCE_DIR));
    QDirIterator files(root + QStringLiteral("/src"),
                       {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                       QDirIterator::Subdirectories);
    QStringList callers;
    std::string report;
    while (files.hasNext()) {
        const QString path = files.next();
        const QString relative = path.mid(root.size() + 1);
        const QString source = sourceText(relative);
        if (!callsAnyOf(source, readers))
            continue;
        callers << relative;
        report += temporariesIn(relative, source);
    }
    // The readers' own headers and the list readers of the areas.
    EXPECT_GT(callers.size(), 20) << callers.join(u' ').toStdString();
    EXPECT_TRUE(report.empty()) << report;
}

} // namespace

} // namespace await_arguments_test

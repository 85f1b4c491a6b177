// A card's status is read into the closed set once, where its text is read; no code compares the
// words themselves, so a status the set gains or renames reaches every count, lane and chip.
#include "status_comparisons.h"
#include "test_environment.h"

#include <QFile>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace status_comparisons_test {

namespace {

// Relative to the scanned src root. The same value finds the file the words are read from and
// names the one file the scan passes over.
const QString reader = QStringLiteral("tallowin_kit/task_status.cpp");

QString readFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty text; the check of the word list is what turns
    // that into a failure.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QString sourceRoot()
{
    return TestSupport::buildTreePath(QStringLiteral(TALLOWIN_SOURCE_DIR)) + QStringLiteral("/src");
}

QStringList statusWords()
{
    return taskStatusWords(readFile(sourceRoot() + u'/' + reader));
}

} // namespace

TEST(StatusComparisons, NoCodeComparesAStatusWordButTheReader)
{
    const QStringList words = statusWords();
    // The list is checked before the scan because a scan for no words would find nothing and pass.
    // It is exact and in table order, so a status added to the reader's table has to be added here
    // too.
    ASSERT_EQ(words,
              (QStringList {"ready", "claimed", "running", "blocked", "completed", "failed",
                            "cancelled"}))
        << "the status reader's table was not read";
    std::string text;
    // The findings are gathered into one text, so a failure lists them together and not just the
    // first.
    for (const StatusComparison &f : statusComparisons(sourceRoot(), words, reader))
        text += QStringLiteral("src/%1:%2: \"%3\"\n")
                    .arg(f.file)
                    .arg(f.line)
                    .arg(f.word)
                    .toStdString();
    EXPECT_TRUE(text.empty()) << "compare a TaskStatus read through taskStatusOf instead:\n"
                              << text;
}

struct PlantedCase
{
    const char *name;
    const char *source;
    QList<int> lines;
};

class PlantedComparisons : public testing::TestWithParam<PlantedCase>
{
};

TEST_P(PlantedComparisons, AreFoundOnTheirLines)
{
    QList<int> lines;
    // The words are fixed here and not read from the table, so "pending" and "done" in the cases
    // below count as other words.
    for (const StatusComparison &f :
         statusComparisonsIn(QString::fromUtf8(GetParam().source), {"ready", "blocked", "failed"}))
        lines.append(f.line);
    EXPECT_EQ(lines, GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlantedComparisons,
    testing::Values(
        PlantedCase {"Latin1OnTheRight", "bool b = status == QLatin1String(\"blocked\");", {1}},
        PlantedCase {"LiteralOnTheRightAcrossALine",
                     "int a;\nif (card.status()\n    != QStringLiteral(\"failed\"))",
                     {3}},
        PlantedCase {"Utf16OnTheLeft", "\nreturn u\"ready\" == word;", {2}},
        PlantedCase {"WrappedOnTheLeft", "QLatin1String(\"ready\") != status", {1}},
        PlantedCase {"PlainLiteral", "x == \"ready\"", {1}},
        PlantedCase {"OtherWordsPass", "word == QLatin1String(\"pending\") || s == u\"done\"", {}},
        PlantedCase {"TheSetPasses", "status == TaskStatus::Blocked", {}},
        PlantedCase {"CommentsPass", "// status == \"ready\"\n/* s != u\"failed\" */", {}},
        PlantedCase {"InsideAnotherLiteralPasses", "log(\"s == \\\"ready\\\"\");", {}},
        PlantedCase {"AssignmentPasses", "status = QStringLiteral(\"ready\");", {}},
        PlantedCase {"ALongerWordPasses", "s == u\"ready now\"", {}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace status_comparisons_test

// No benchmark or test takes a figure over its samples by hand: the scanner's cases, then the
// sources of bench/ and tests/.
#include "hand_made_figures.h"

#include "test_environment.h"

#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace hand_made_figures_test {

namespace {

// One row of the scanner's table: a snippet of C++ text and how much of it must be reported.
struct FigureCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters and digits, without spaces.
    const char *name;
    const char *source;
    // Counts reported lines, not matches: the scanner adds one entry for a line however many of
    // its patterns match there.
    int found;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of FigureCase;
// otherwise a failing row is shown as raw bytes.
void PrintTo(const FigureCase &row, std::ostream *out)
{
    *out << row.name;
}

class HandMadeFigureCases : public testing::TestWithParam<FigureCase>
{
};

} // namespace

TEST_P(HandMadeFigureCases, AreFound)
{
    // Only the number is compared, so a row does not check which line was reported or its text.
    EXPECT_EQ(handMadeFigures(QString::fromUtf8(GetParam().source)).size(), GetParam().found);
}

// The rows expecting 0 sit close to a match and hold the patterns' limits. `samples.size() / 2`
// alone is passed over because the pattern needs `[`, `.at(` or `.value(` before it, while the two
// lines that index with it give 2. `const double middle = median(values);` is no definition, since
// the pattern allows neither an `=` before the name nor a semicolon after the parameters.
INSTANTIATE_TEST_SUITE_P(
    Cases, HandMadeFigureCases,
    testing::Values(
        FigureCase {"APercentileOfItsOwn",
                    "inline double percentile(QList<double> samples, double q)\n{\n", 1},
        FigureCase {"AStaticMedianOnOneLine",
                    "    static double median(QList<double> values) { return values[0]; }", 1},
        FigureCase {"AMeanReturningAReference",
                    "const double &mean(const std::vector<double> &values)\n{", 1},
        FigureCase {"ASlopeOverLines",
                    "double slope(const QList<std::pair<double, double>> &points)\n{", 1},
        FigureCase {"TheLeastReadThroughItsIterator",
                    "EXPECT_GE(*std::min_element(seen.begin(), seen.end()), 1u);", 1},
        FigureCase {"TheMostOfARange", "const int most = *std::ranges::max_element(values);", 1},
        FigureCase {"TheNthElement",
                    "std::nth_element(samples.begin(), samples.begin() + half, samples.end());", 1},
        FigureCase {"TheElementAtHalfTheSize",
                    "state.counters[\"stall_ms\"] = stalls.at(stalls.size() / 2);\n"
                    "const double m = samples[samples.size() / 2];",
                    2},
        FigureCase {"HalfTheSizeAsACount", "const qsizetype half = samples.size() / 2;", 0},
        FigureCase {"TheHelpersFigures",
                    "count(state, \"p50\", sample.percentile(0.5));\n"
                    "const Figure m = runs.median();\nconst Figure s = SampleFigures::slope(p, w);",
                    0},
        FigureCase {"ACallOfANamedFigure", "const double middle = median(values);", 0},
        FigureCase {"AnIteratorKeptAndChecked",
                    "const auto least = std::min_element(a.begin(), a.end());", 0},
        FigureCase {"InACommentOrText",
                    "// double median(QList<double> values) {\n"
                    "const char *t = \"*std::max_element(\";",
                    0},
        FigureCase {"AnotherNameEndingSo", "double slopeOfTheRoof(int pitch)\n{", 0}),
    [](const testing::TestParamInfo<FigureCase> &info) { return std::string(info.param.name); });

// Gathers the places of both folders into one report before checking it, so a single run lists
// them all.
TEST(HandMadeFigures, NoBenchmarkOrTestTakesOne)
{
    const QString root = TestSupport::buildTreePath(QStringLiteral(TALLOWIN_SOURCE_DIR));
    std::string report;
    int scanned = 0;
    for (const char *folder : {"/bench", "/tests"}) {
        QDirIterator files(root + QLatin1String(folder),
                           {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            // The extra 1 drops the slash after the root: root + "/bench/a.cpp" becomes
            // "bench/a.cpp", the form the exclusions below compare with.
            const QString relative = path.mid(root.size() + 1);
            // The helper itself, and this scanner's own cases.
            if (relative == QLatin1String("tests/support/sample_figures.h")
                || relative.startsWith(QLatin1String("tests/architecture/hand_made_figures"))
                || relative.startsWith(QLatin1String("tests/fuzz/corpus/")))
                continue;
            QFile file(path);
            // Ends the test at the first file that cannot be read, so an unread source is not
            // taken for one without figures.
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
            ++scanned;
            for (const HandMadeFigure &figure : handMadeFigures(QString::fromUtf8(file.readAll())))
                report += relative.toStdString() + ":" + std::to_string(figure.line) + ": "
                    + figure.code.toStdString() + "\n";
        }
    }
    // A wrong root would leave the report empty and the next check would pass; this lower bound
    // fails instead. Excluded files are not counted.
    EXPECT_GT(scanned, 100);
    EXPECT_TRUE(report.empty())
        << "figures over samples taken by hand (take them through sample_figures.h):\n"
        << report;
}

} // namespace hand_made_figures_test

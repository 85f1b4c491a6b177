// Step announcements in chat, the report rule, and what a board's step cards say.
#include "teams/steps/step_report_scan.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace step_reports_test {

namespace {

using StepReportScan::Line;
using StepReportScan::Report;

// Times are whole seconds from a fixed UTC midnight, so at(5) is five seconds after that origin
// and at(-1) one second before it. No result depends on the time zone or clock of the machine.
QDateTime at(int seconds)
{
    return QDateTime(QDate(2026, 1, 1), QTime(0, 0), QTimeZone::utc()).addSecs(seconds);
}

// The seq doubles as the time of the line: line(13, ...) is stamped at(13), which is why a report
// read from it is expected to carry at(13). A nullopt body stands for a line without text.
Line line(qint64 seq, const char *source, std::optional<QString> body)
{
    return {seq, QString::fromUtf8(source), std::move(body), at(int(seq))};
}

QList<int> steps(const StepReportScan::Result &result)
{
    QList<int> found;
    for (const Report &report : result.reports)
        found << report.step;
    return found;
}

} // namespace

TEST(StepReportScanTest, MovesTheCursorOverEveryNewLineWhetherOrNotReportsAreWanted)
{
    // Seq 8 is not past the cursor 10, so its valid announcement yields nothing. Seq 11 announces
    // nothing but is still a new line, and seq 12 gives the one report.
    const QList<Line> lines {line(8, "lead", "Step 1/4"), line(11, "lead", "hi"),
                             line(12, "lead", "Step 2/4")};
    const StepReportScan::Result read
        = StepReportScan::scan(lines, 10, QStringLiteral("lead"), 4, false);
    EXPECT_EQ(read.cursor, 12);
    EXPECT_EQ(steps(read), QList<int> {2});
    // Without a reporter the lines are still consumed: the cursor reaches 12 while the reports
    // stay empty. That way old announcements are not picked up once a reporter is set.
    EXPECT_EQ(StepReportScan::scan(lines, 10, std::nullopt, 4, false).cursor, 12);
    EXPECT_TRUE(StepReportScan::scan(lines, 10, std::nullopt, 4, false).reports.isEmpty());
    EXPECT_TRUE(StepReportScan::scan(lines, 10, QStringLiteral("lead"), 4, true).reports.isEmpty());
    // Both lines lie behind the cursor. It stays at 10 rather than falling back to 9, the highest
    // seq handed in.
    const StepReportScan::Result old
        = StepReportScan::scan({line(5, "lead", "Step 1/4"), line(9, "lead", "Step 2/4")}, 10,
                               QStringLiteral("lead"), 4, false);
    EXPECT_EQ(old.cursor, 10);
    EXPECT_TRUE(old.reports.isEmpty());
}

TEST(StepReportScanTest, ReadsOnlyTheReporterInSeqOrderKeepingItsCase)
{
    // Seq 14 is listed before 13, yet the steps come out as 2, 3, so the order comes from seq and
    // not from the list. The line of another sender and the line without a body give no report,
    // but both count for the cursor, which ends at 16.
    const StepReportScan::Result read = StepReportScan::scan(
        {line(14, "agent_lead", "Step 3/4"), line(13, "agent_lead", "Step 2/4"),
         line(15, "someone", "Step 4/4"), line(16, "agent_lead", std::nullopt)},
        0, QStringLiteral("Agent_Lead"), 4, false);
    // This must be an ASSERT, as reports[0] below needs a filled list. The parentheses keep the
    // comma of the braces from splitting the macro's arguments.
    ASSERT_EQ(steps(read), (QList<int> {2, 3}));
    // The reporter's name matches without regard to case, and the report keeps the spelling of the
    // line, not that of the argument.
    EXPECT_EQ(read.reports[0], (Report {2, QStringLiteral("agent_lead"), at(13)}));
    EXPECT_EQ(read.cursor, 16);
}

struct AnnouncementCase
{
    // Used as the suffix of the test's name, so it must be unique in the list and hold only
    // letters, digits and underscores, as gtest demands.
    const char *name;
    const char *text;
    // The number after the slash has to equal this count: "step 2/4" gives nothing for a list of
    // 5.
    int stepCount;
    std::optional<int> step;
};

class AnnouncementTest : public testing::TestWithParam<AnnouncementCase>
{
};

TEST_P(AnnouncementTest, ReadsTheFirstAnnouncementOfTheListsCount)
{
    EXPECT_EQ(
        StepReportScan::reportedStep(QString::fromUtf8(GetParam().text), GetParam().stepCount),
        GetParam().step);
}

// The word may be Step or Phase in any case, with spaces around the slash, but a space must
// precede the number. The step has to lie in 1 to stepCount, so 0/5 and 6/5 fail, and 1/0 fails
// even though its count matches. Digits outside ASCII are not read as a number.
INSTANTIATE_TEST_SUITE_P(
    Texts, AnnouncementTest,
    testing::Values(AnnouncementCase {"InASentence", "Starting step 2/5 now", 5, 2},
                    AnnouncementCase {"PhaseWithSpaces", "Phase 3 / 5: build", 5, 3},
                    AnnouncementCase {"UpperCase", "PHASE 2 / 5", 5, 2},
                    AnnouncementCase {"TwoDigits", "step 12/12", 12, 12},
                    AnnouncementCase {"WrongCount", "step 2/4", 5, std::nullopt},
                    AnnouncementCase {"StepZero", "Step 0/5", 5, std::nullopt},
                    AnnouncementCase {"StepPastTheEnd", "Step 6/5", 5, std::nullopt},
                    AnnouncementCase {"NoSpace", "Step2/5", 5, std::nullopt},
                    AnnouncementCase {"FourDigits", "Step 1234/5", 5, std::nullopt},
                    AnnouncementCase {"FirstMatchOnly", "Done with Step 1/5, moving to Step 2/5", 5,
                                      1},
                    AnnouncementCase {"NoSteps", "Step 1/0", 0, std::nullopt},
                    AnnouncementCase {"OtherNumerals", "Step \u0662/5", 5, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

struct ReportRuleCase
{
    const char *name;
    WorkflowStepProgress progress;
    Report report;
    // Equal to progress in the cases where the report is refused, so that no field may change, not
    // even the time or the source.
    WorkflowStepProgress expected;
};

// Mind the two times, which are easy to swap: at belongs to the current step, started to the run
// as a whole.
WorkflowStepProgress made(int current, std::optional<QDateTime> at, int run,
                          std::optional<QDateTime> started,
                          WorkflowStepProgress::Source source = {})
{
    WorkflowStepProgress p;
    p.current = current;
    p.source = source;
    p.at = at;
    p.run = run;
    p.runStartedAt = started;
    return p;
}

const auto byLead = WorkflowStepProgress::Source::reported(QStringLiteral("lead"));
const WorkflowStepProgress midRun = made(2, std::nullopt, 1, at(0));
// With the three steps used below, current 4 means finished: one past the last step.
const WorkflowStepProgress finished = made(4, at(5), 1, std::nullopt);

class ReportRuleTest : public testing::TestWithParam<ReportRuleCase>
{
};

TEST_P(ReportRuleTest, MovesOnlyForwardWithinTheRun)
{
    // The list has 3 steps, and now is at(100), far from the other times, so an expected at(100)
    // can only come from the fallback for a report without a time.
    EXPECT_EQ(applyingReport(GetParam().progress, GetParam().report, 3, at(100)),
              GetParam().expected);
}

// A report of step 4 would mean the finish (3 + 1) and is ignored. After a finish at(5), step 1
// opens run 2 only when reported strictly later: at(6) does, at(5) does not. The new run then
// starts at(5), the time of the finish, not of the report. A finish without a time leaves nothing
// to compare with, so no run is opened.
INSTANTIATE_TEST_SUITE_P(
    Reports, ReportRuleTest,
    testing::Values(
        ReportRuleCase {"LaterStep", midRun, {3, "lead", at(1)}, made(3, at(1), 1, at(0), byLead)},
        ReportRuleCase {"NoTimeTakesNow",
                        midRun,
                        {3, "lead", std::nullopt},
                        made(3, at(100), 1, at(0), byLead)},
        ReportRuleCase {"StepUnderWay", midRun, {2, "lead", at(1)}, midRun},
        ReportRuleCase {"EarlierStep", midRun, {1, "lead", at(1)}, midRun},
        ReportRuleCase {"NeverFinishes", midRun, {4, "lead", at(1)}, midRun},
        ReportRuleCase {"BeforeTheRun", midRun, {3, "lead", at(-1)}, midRun},
        ReportRuleCase {"StepOneAfterTheFinish",
                        finished,
                        {1, "lead", at(6)},
                        made(1, at(6), 2, at(5), byLead)},
        ReportRuleCase {"StepOneAtTheFinish", finished, {1, "lead", at(5)}, finished},
        ReportRuleCase {"StepOneBeforeTheFinish", finished, {1, "lead", at(4)}, finished},
        ReportRuleCase {"FinishedWithoutTime",
                        made(4, std::nullopt, 1, std::nullopt),
                        {1, "lead", at(6)},
                        made(4, std::nullopt, 1, std::nullopt)}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(WorkflowStepCardsTest, MetadataWithinTheListWinsOverTheTitle)
{
    using WorkflowStepCards::cardStep;
    EXPECT_EQ(cardStep(2, QStringLiteral("Step 4 · Tests"), 5), 2);
    // 9 is outside 1 to 5, so the metadata is dropped and the title decides.
    EXPECT_EQ(cardStep(9, QStringLiteral("Step 4 · Tests"), 5), 4);
    EXPECT_EQ(cardStep(std::nullopt, QStringLiteral("Tests"), 5), std::nullopt);
    // A title needs no space before the number, unlike an announcement in chat, but the word must
    // come first apart from leading blanks: "Re: Step 3" gives nothing.
    EXPECT_EQ(cardStep(std::nullopt, QStringLiteral("step3 - x"), 5), 3);
    EXPECT_EQ(cardStep(std::nullopt, QStringLiteral("  STEP 12"), 12), 12);
    EXPECT_EQ(cardStep(std::nullopt, QStringLiteral("Re: Step 3"), 5), std::nullopt);
    EXPECT_EQ(cardStep(std::nullopt, QStringLiteral("Step 6 · Late"), 5), std::nullopt);
    EXPECT_EQ(cardStep(1, QStringLiteral("Step 1"), 0), std::nullopt);
}

TEST(WorkflowStepCardsTest, TheLedgerCountsTheRunsCardsPerStep)
{
    const QList<WorkflowStepCards::Card> cards {{1, true, at(10)},
                                                {1, true, std::nullopt},
                                                {2, false, at(11)},
                                                {2, false, at(1)}, // before the run
                                                {std::nullopt, false, at(12)},
                                                {7, false, at(12)}};
    const WorkflowStepCards::Ledger counted = WorkflowStepCards::ledger(cards, 3, at(5));
    // The card without a time counts although a run start is given, which makes two done cards for
    // step 1.
    EXPECT_EQ(counted.done, (QMap<int, int> {{1, 2}}));
    // Of the two open cards of step 2, the one at(1) is older than the start at(5) and drops out.
    // Cards with no step, or with step 7 of 3, are never counted; without a start, both open cards
    // count.
    EXPECT_EQ(counted.open, (QMap<int, int> {{2, 1}}));
    EXPECT_EQ(WorkflowStepCards::ledger(cards, 3, std::nullopt).open, (QMap<int, int> {{2, 2}}));
    EXPECT_EQ(WorkflowStepCards::ledger(cards, 0, std::nullopt), WorkflowStepCards::Ledger());
}

struct PointedCase
{
    const char *name;
    // The first map holds the open cards per step, the second the done ones.
    WorkflowStepCards::Ledger ledger;
    std::optional<int> step;
};

class PointedStepTest : public testing::TestWithParam<PointedCase>
{
};

TEST_P(PointedStepTest, IsTheFirstStepNotDone)
{
    // A step counts as done only if the done map has it, so a gap stops the pointer: 1 and 3 done
    // point to 2. All three done point to 4, the finished value, while an empty ledger points
    // nowhere rather than to step 1.
    EXPECT_EQ(WorkflowStepCards::pointedStep(3, GetParam().ledger), GetParam().step);
}

INSTANTIATE_TEST_SUITE_P(Ledgers, PointedStepTest,
                         testing::Values(PointedCase {"OpenCard", {{{2, 1}}, {{1, 2}}}, 2},
                                         PointedCase {
                                             "StepWithoutCards", {{}, {{1, 1}, {3, 1}}}, 2},
                                         PointedCase {"AllDone", {{}, {{1, 1}, {2, 1}, {3, 2}}}, 4},
                                         PointedCase {"NoCards", {}, std::nullopt},
                                         PointedCase {"OnlyALaterCard", {{{3, 1}}, {}}, 1}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace step_reports_test

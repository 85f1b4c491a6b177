// A room's brief read from its content, the roll-up of its cards, card status labels, display
// titles, the list filter and each program's focus board.
#include "coordination/board/work_package_records.h"
#include "rooms/work_package_content.h"
#include "rooms/work_package_programs.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace work_package_content_test {

namespace {

using TallowinKit::JSONValue;

WorkPackageContent brief(const QByteArray &content)
{
    return WorkPackageContent::fromContent(JSONValue::decode(content));
}

TEST(WorkPackageContentReading, TrimsTheOptionalTextsButNotTheObjective)
{
    // Wrong types and blanks are mixed in on purpose. A name of spaces and a numeric summary read
    // as absent, while an empty phase and an empty repo address stay present as empty texts. From
    // the criteria the number and the null are dropped, but the empty text is kept.
    const WorkPackageContent read = brief(
        R"({"objective": "  ship  ", "name": "   ", "subtitle": "Beta\n", "summary": 3,
            "acceptance_criteria": ["a", 1, null, ""], "phase": "", "status": "shipped",
            "repo": {"url": ""}})");
    EXPECT_EQ(read.objective, "  ship  ");
    EXPECT_EQ(read.name, std::nullopt);
    EXPECT_EQ(read.subtitle, QString("Beta"));
    EXPECT_EQ(read.summary, std::nullopt);
    EXPECT_EQ(read.acceptanceCriteria, (QStringList {"a", ""}));
    EXPECT_EQ(read.phase, QString());
    EXPECT_EQ(read.status, WPStatus::Shipped);
    EXPECT_EQ(read.repoURL, QString());
}

struct LifecycleCase
{
    const char *name;
    // Raw JSON, set into the content as the value of "lifecycle", so it must be a complete value
    // by itself.
    QByteArray lifecycle;
    std::optional<WPLifecycle> expected;
};

class LifecycleReading : public testing::TestWithParam<LifecycleCase>
{
};

TEST_P(LifecycleReading, NeedsAtLeastOneTextPhase)
{
    EXPECT_EQ(brief(R"({"lifecycle": )" + GetParam().lifecycle + "}").lifecycle,
              GetParam().expected);
}

// Without a text phase there is no lifecycle, even when a template is given. A template that is
// not text becomes "custom", but an empty one is text and stays empty. The number 2 among the
// phases is dropped and "plan" remains.
INSTANTIATE_TEST_SUITE_P(
    Table, LifecycleReading,
    testing::Values(LifecycleCase {"EmptyPhases", R"({"phases": []})", std::nullopt},
                    LifecycleCase {"TemplateOnly", R"({"template": "scrum"})", std::nullopt},
                    LifecycleCase {"NumericTemplate", R"({"template": 4, "phases": ["plan"]})",
                                   WPLifecycle {"custom", {"plan"}}},
                    LifecycleCase {"EmptyTemplate", R"({"template": "", "phases": ["plan", 2]})",
                                   WPLifecycle {"", {"plan"}}}),
    [](const testing::TestParamInfo<LifecycleCase> &info) { return std::string(info.param.name); });

// Status texts match by exact case, so "Shipped" falls back to active, whereas "unknown" is a
// status in its own right. A repo that is plain text instead of an object gives no address, and
// content that is no object gives an empty brief.
TEST(WorkPackageContentReading, AnyOtherStatusOrContentReadsAsActive)
{
    EXPECT_EQ(brief(R"({"status": "Shipped"})").status, WPStatus::Active);
    EXPECT_EQ(brief(R"({"status": "unknown"})").status, WPStatus::Unknown);
    EXPECT_EQ(brief(R"({"repo": "git@x"})").repoURL, std::nullopt);
    EXPECT_EQ(brief("[1, 2]"), WorkPackageContent {});
    EXPECT_EQ(WorkPackageContent::fromContent(std::nullopt), WorkPackageContent {});
}

// The id is made from the status, so two cards of the same status in one list would share it.
WorkPackageLinkDTO card(const QString &status, std::optional<QString> agent = std::nullopt)
{
    WorkPackageLinkDTO link;
    link.edgeType = "contains";
    link.target.id = "t_" + status;
    link.target.task = WPTaskState {.status = status, .agentID = std::move(agent)};
    return link;
}

TEST(TaskRollupCounting, CountsStatusesAgentsAndUnassignedCards)
{
    EXPECT_EQ(WPTaskRollup::fromTasks({}), WPTaskRollup {});
    // This link carries no task, so it must not add to the total: four cards are counted out of
    // five links.
    WorkPackageLinkDTO file;
    file.edgeType = "produced";
    // Claimed and running both count as active, which gives 2, while byStatus keeps them apart.
    // Agent b has two cards but is listed once, and the ready card without an agent is the one
    // unassigned.
    const WPTaskRollup rollup = WPTaskRollup::fromTasks(
        {card("claimed", "b"), card("running", "a"), card("completed", "b"), card("ready"), file});
    EXPECT_EQ(rollup.total, 4);
    EXPECT_EQ(rollup.done, 1);
    EXPECT_EQ(rollup.active, 2);
    EXPECT_EQ(rollup.blocked, 0);
    EXPECT_EQ(rollup.failed, 0);
    EXPECT_EQ(rollup.unassigned, 1);
    EXPECT_EQ(rollup.agentIDs, (QStringList {"a", "b"}));
    EXPECT_EQ(
        rollup.byStatus,
        (QHash<QString, qint64> {{"claimed", 1}, {"running", 1}, {"completed", 1}, {"ready", 1}}));
}

TEST(TaskRollupCounting, AnEmptyStatusCountsNowhereAndAnEmptyAgentIsUnassigned)
{
    // The card with the empty status is left out altogether, so its agent "a" is not listed
    // either. The blocked card's empty agent counts as none, which leaves the agent list empty.
    const WPTaskRollup rollup = WPTaskRollup::fromTasks({card("", "a"), card("blocked", "")});
    EXPECT_EQ(rollup.total, 1);
    EXPECT_EQ(rollup.blocked, 1);
    EXPECT_EQ(rollup.unassigned, 1);
    EXPECT_TRUE(rollup.agentIDs.isEmpty());
}

struct LabelCase
{
    const char *name;
    QString status;
    QString label;
};

class StatusLabels : public testing::TestWithParam<LabelCase>
{
};

TEST_P(StatusLabels, ReadTheTableThenSpaceTheWords)
{
    EXPECT_EQ(WPTaskState::statusLabel(GetParam().status), GetParam().label);
}

// The table is read without regard to case but not trimmed: " running " misses "In progress" and
// goes through the general rule, which trims it and raises the first letter. That rule turns
// underscores into spaces and leaves the other letters as they are, so capitals stay capitals. A
// text of spaces comes back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Table, StatusLabels,
    testing::Values(LabelCase {"Running", "running", "In progress"},
                    LabelCase {"RunningInCapitals", "RUNNING", "In progress"},
                    LabelCase {"Completed", "completed", "Done"},
                    LabelCase {"SpaceAroundMissesTheTable", " running ", "Running"},
                    LabelCase {"LowerWords", "needs_review", "Needs review"},
                    LabelCase {"UpperWords", "NEEDS_REVIEW", "NEEDS REVIEW"},
                    LabelCase {"SpacesOnly", "   ", "   "}, LabelCase {"Empty", "", ""}),
    [](const testing::TestParamInfo<LabelCase> &info) { return std::string(info.param.name); });

struct TitleCase
{
    const char *name;
    std::optional<QString> roomName;
    QString objective;
    QString title;
};

class DisplayTitles : public testing::TestWithParam<TitleCase>
{
};

TEST_P(DisplayTitles, NameElseTheObjectivesTitleElseTheObjective)
{
    const WorkPackageSummaryDTO room {.objective = GetParam().objective,
                                      .name = GetParam().roomName};
    EXPECT_EQ(room.displayTitle(), GetParam().title);
}

// The longest head that may still be cut off as a title. The cases below try it at 44 and at 45
// characters.
const QString head44 = QString(44, u'x');
// The em dash is looked for before the colon, so "Phase 2: ship" stays whole. A colon must be
// followed by a space, and a head longer than 44 leaves the objective uncut. The family emoji is
// several code points joined into one visible character, so 43 letters plus it make 44 and still
// pass. A separator with nothing before it does not cut.
INSTANTIATE_TEST_SUITE_P(
    Table, DisplayTitles,
    testing::Values(
        TitleCase {"NameTrimmed", QString("  Launch plan "), "Ship the beta \u2014 later",
                   "Launch plan"},
        TitleCase {"EmDash", std::nullopt, "Ship the beta \u2014 polish onboarding",
                   "Ship the beta"},
        TitleCase {"EmDashBeforeColon", std::nullopt, "Phase 2: ship \u2014 later",
                   "Phase 2: ship"},
        TitleCase {"Colon", std::nullopt, "Refactor: cache layer", "Refactor"},
        TitleCase {"ColonWithoutSpace", std::nullopt, "Refactor:cache", "Refactor:cache"},
        TitleCase {"HeadOf44", std::nullopt, head44 + ": tail", head44},
        TitleCase {"HeadOf45", std::nullopt, head44 + "y: tail", head44 + "y: tail"},
        TitleCase {"EmojiHeadCountsAsOne", std::nullopt,
                   QString(43, u'x') + "\U0001F468\u200D\U0001F469\u200D\U0001F467: tail",
                   QString(43, u'x') + "\U0001F468\u200D\U0001F469\u200D\U0001F467"},
        TitleCase {"LeadingSeparator", std::nullopt, " \u2014 tail", "\u2014 tail"},
        TitleCase {"Blank", QString(" "), "  ", "Untitled"}),
    [](const testing::TestParamInfo<TitleCase> &info) { return std::string(info.param.name); });

TEST(DisplayTitles, ABlankBriefFallsBackThenIsUntitled)
{
    // Both the name and the objective are blank, so the title comes from the fallback, trimmed,
    // and becomes "Untitled" when that is blank or not given.
    const WorkPackageContent blank {.objective = " ", .name = QString(" ")};
    EXPECT_EQ(blank.displayTitle(QString(" Room ")), "Room");
    EXPECT_EQ(blank.displayTitle(QString("  ")), "Untitled");
    EXPECT_EQ(blank.displayTitle(), "Untitled");
    // The brief's own objective comes before the fallback, and it is shortened at its colon as
    // usual.
    EXPECT_EQ(WorkPackageContent {.objective = "Ship: it"}.displayTitle(QString("x")), "Ship");
}

TEST(ListFilter, MatchesItsRawTextExactly)
{
    EXPECT_EQ(wpFilterFromRawValue("all"), WPFilter::All);
    EXPECT_EQ(wpFilterFromRawValue("Active"), std::nullopt);
    EXPECT_EQ(wpFilterFromRawValue(""), std::nullopt);
}

WorkPackageSummaryDTO board(const QString &id, WPStatus status)
{
    return {.id = id, .status = status};
}

// The milestones are numbered from 1 in the order given, so m2 in an expectation means the second
// status passed in.
WPProgram program(WPStatus root, QList<WPStatus> milestones)
{
    WPProgram built {board("root", root), {}};
    int n = 0;
    for (WPStatus status : milestones)
        built.milestones << board(QString("m%1").arg(++n), status);
    return built;
}

// Runs each filter over a list of this one program and keeps those that let it through. The result
// follows the order of allWPFilters, and the expected lists have to be written in that order.
QList<WPFilter> matching(const WPProgram &shown)
{
    QList<WPFilter> filters;
    for (WPFilter filter : allWPFilters) {
        if (!WPProgram::filtered({shown}, filter).isEmpty())
            filters << filter;
    }
    return filters;
}

TEST(ProgramFilter, ReadsTheMilestonesAndTheRootOnlyForShipped)
{
    using S = WPStatus;
    using F = WPFilter;
    // The blocked root does not count here: with two active milestones the program matches Active
    // and not Blocked.
    EXPECT_EQ(matching(program(S::Blocked, {S::Active, S::Active})), (QList {F::Active, F::All}));
    EXPECT_EQ(matching(program(S::Shipped, {S::Shipped, S::Abandoned})),
              (QList {F::Shipped, F::All}));
    // The milestones are all closed, but the root is still active, so the program is neither
    // active nor shipped and shows only under All.
    EXPECT_EQ(matching(program(S::Active, {S::Shipped, S::Abandoned})), (QList {F::All}));
    // One open milestone outweighs a shipped root, so the program still counts as active.
    EXPECT_EQ(matching(program(S::Shipped, {S::Active})), (QList {F::Active, F::All}));
    // With no milestones to look at, the shipped root alone is enough.
    EXPECT_EQ(matching(program(S::Shipped, {})), (QList {F::Shipped, F::All}));
    for (WPFilter filter : allWPFilters)
        EXPECT_TRUE(WPProgram::filtered({}, filter).isEmpty());
}

TEST(ProgramFocusBoard, BlockedFirstThenTheFirstOpenBoard)
{
    using S = WPStatus;
    // A program without milestones offers its root, as long as that is neither shipped nor
    // abandoned.
    EXPECT_EQ(program(S::Active, {}).focusBoard()->id, "root");
    EXPECT_FALSE(program(S::Shipped, {}).focusBoard());
    EXPECT_FALSE(program(S::Abandoned, {}).focusBoard());
    // The blocked m2 is chosen although the active m1 stands before it. With nothing blocked, the
    // first open milestone wins, and an unknown status counts as open.
    EXPECT_EQ(program(S::Active, {S::Active, S::Blocked}).focusBoard()->id, "m2");
    EXPECT_EQ(program(S::Active, {S::Unknown, S::Active}).focusBoard()->id, "m1");
    // Once there are milestones the root is no fallback: it is active here, yet with both
    // milestones closed there is no focus board.
    EXPECT_FALSE(program(S::Active, {S::Shipped, S::Abandoned}).focusBoard());
}

} // namespace

} // namespace work_package_content_test

// The avatar stack's entries, overflow and spoken label, and the question before child boards
// are deleted as the kit's destructive dialog answers it. With TALLOWIN_SCREENSHOT_DIR set,
// saves the stack with its "+2" badge in both schemes.
#include "ui/rooms/lobby/agent_avatar_stack.h"
#include "ui/rooms/lobby/child_board_purge_dialog.h"

#include "ui/kit/dialog_center.h"
#include "ui/kit/theme.h"

#include "roster_agents.h"
#include "screenshots.h"
#include "task_runner.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>

#include <gtest/gtest.h>

namespace rooms_views_test {

namespace {

// The odd entries are deliberate inputs: Codex has white space around its name, "blank" has
// nothing but spaces, and only Claude carries a status. The others serve to exceed the stack's
// limit.
const QList<DiscussionAgent> roster {
    rosterAgent(
        "claude", "Claude",
        {.rowId = "row_claude", .kind = "claude", .status = "online", .avatarColor = "#52C878"}),
    rosterAgent("codex", " Codex\t",
                {.rowId = "row_codex", .kind = "claude", .avatarColor = "#52C878"}),
    rosterAgent("cursor", "Cursor",
                {.rowId = "row_cursor", .kind = "claude", .avatarColor = "#52C878"}),
    rosterAgent("blank", "   ", {.rowId = "row_blank", .kind = "claude", .avatarColor = "#52C878"}),
    rosterAgent("ann", "Ann", {.rowId = "row_ann", .kind = "claude", .avatarColor = "#52C878"}),
    rosterAgent("bo", "Bo", {.rowId = "row_bo", .kind = "claude", .avatarColor = "#52C878"}),
    rosterAgent("cy", "Cy", {.rowId = "row_cy", .kind = "claude", .avatarColor = "#52C878"}),
    rosterAgent("di", "Di", {.rowId = "row_di", .kind = "claude", .avatarColor = "#52C878"})};

TEST(AgentAvatarStackEntries, ResolveCanonicallyTrimAndSkipTheUnknownAndTheBlank)
{
    // Five ids give three entries: "claude-code" resolves to Claude, "ghost" is not in the roster,
    // and "blank" has no name left after trimming. The repeated "codex" stays, so duplicates are
    // not merged.
    const QList<AgentAvatarStack::Entry> entries
        = AgentAvatarStack::entries({"claude-code", "codex", "ghost", "blank", "codex"}, roster);
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries.at(0), (AgentAvatarStack::Entry {"claude", "Claude", "#52C878", true}));
    EXPECT_EQ(entries.at(1).name, "Codex");
    EXPECT_FALSE(entries.at(1).online) << "no effective status is not online";
    EXPECT_EQ(AgentAvatarStack::spokenLabel(entries), "Claude, Codex, Codex");
    EXPECT_EQ(AgentAvatarStack::spokenLabel({}), "No agents");
}

TEST(AgentAvatarStackLayout, ShowsTheLimitAndCountsTheRestInTheBadge)
{
    AgentAvatarStack stack(5, 24);
    stack.setAgents({}, roster);
    EXPECT_TRUE(stack.shown().isEmpty());
    EXPECT_EQ(stack.overflow(), 0);
    EXPECT_EQ(stack.accessibleName(), "No agents");
    // Overflow is the number of ids given less the number shown, so three unknown ids count as 3
    // although no avatar is drawn. The spoken label names only resolved agents and therefore says
    // there are none.
    stack.setAgents({"x", "y", "z"}, roster);
    EXPECT_TRUE(stack.shown().isEmpty());
    EXPECT_EQ(stack.overflow(), 3);
    EXPECT_EQ(stack.accessibleName(), "No agents");
    stack.setAgents({"claude", "codex", "cursor", "ann", "bo", "cy", "di"}, roster);
    EXPECT_EQ(stack.shown().size(), 5);
    EXPECT_EQ(stack.overflow(), 2);
    // The label speaks all seven names, including the two that are only counted in the badge.
    EXPECT_EQ(stack.accessibleName(), "Claude, Codex, Cursor, Ann, Bo, Cy, Di");
    // Five avatars and the badge make six circles. The first takes 24 and each further one adds
    // 18, overlapping by 6, so the width is 24 + 90 = 114.
    EXPECT_EQ(stack.sizeHint(), QSize(24 + 5 * 18, 24));
    // A limit of zero leaves the badge alone, counting both agents.
    AgentAvatarStack badgeOnly(0, 24);
    badgeOnly.setAgents({"claude", "codex"}, roster);
    EXPECT_TRUE(badgeOnly.shown().isEmpty());
    EXPECT_EQ(badgeOnly.overflow(), 2);
    EXPECT_EQ(badgeOnly.findChild<QWidget *>("agentAvatarStack.overflow")->toolTip(), QString());
}

TEST(AgentAvatarStackLayout, Screenshots)
{
    if (qEnvironmentVariable("TALLOWIN_SCREENSHOT_DIR").isEmpty())
        GTEST_SKIP() << "TALLOWIN_SCREENSHOT_DIR not set";
    Theme theme {*qApp};
    QWidget card;
    card.setAutoFillBackground(true);
    auto *stack = new AgentAvatarStack(5, 24, nullptr, &card);
    stack->move(12, 12);
    stack->setAgents({"claude", "codex", "cursor", "ann", "bo", "cy", "di"}, roster);
    // The stack's 114 by 24 plus 24 each way gives a card of 138 by 48, with a margin of 12 on
    // every side.
    card.resize(stack->sizeHint() + QSize(24, 24));
    TestSupport::saveInBothSchemes(theme, "avatar-stack-plus-two", [&card](ColorScheme scheme) {
        // The palette is set anew for each scheme, and events are run before rendering so that the
        // change has reached the widgets.
        QPalette palette = Theme::paletteFor(scheme);
        palette.setColor(QPalette::Window, Tokens::card.resolve(scheme));
        card.setPalette(palette);
        TestSupport::processEventsFor(std::chrono::milliseconds(100));
        // Drawn three times over: the avatars are 24 px across.
        QPixmap picture(card.size() * 3);
        picture.setDevicePixelRatio(3);
        card.render(&picture);
        return picture;
    });
}

class PurgeDialogTest : public testing::Test
{
protected:
    // Declared before the question, which is built on it: members are made in this order and
    // destroyed in reverse.
    TWDialogCenter dialogs;
    ChildBoardPurgeDialog question {dialogs, [] { return nullptr; }};
    const QList<ChildBoardPurgeConfirming::Board> boards {{"b1", "Milestone one", 3},
                                                          {"b2", "Milestone two", 0}};
};

TEST_F(PurgeDialogTest, NamesEveryBoardAndDeletesOnlyOnDelete)
{
    // The task runs at once up to its first wait, so the dialog is already up here without an
    // event loop having turned.
    QCoro::Task<bool> asking = question.confirmPurge("Launch", boards);
    ASSERT_TRUE(dialogs.hasRequest());
    // A copy, because the request is ended below while the spec's action is still to be run.
    const TWDialogSpec spec = dialogs.request()->spec;
    EXPECT_EQ(spec.kind, TWDialogSpec::Kind::Destructive);
    EXPECT_EQ(spec.title, "Delete the boards of \u201CLaunch\u201D?");
    EXPECT_TRUE(
        spec.body.startsWith("\u2022 Milestone one (3 cards)\n\u2022 Milestone two (no cards)"));
    EXPECT_EQ(spec.primary.title, "Delete");
    // As the card does it: the dialog ends, then its action runs.
    dialogs.endRequest();
    // Ending the dialog must not settle the answer as no at that instant, since the action follows
    // right after. With the action run, the task yields true.
    spec.primary.perform(QString());
    EXPECT_EQ(TestSupport::runTask(std::move(asking)), true);
}

TEST_F(PurgeDialogTest, EndingTheDialogOrAnotherTakingItsPlaceAnswersNo)
{
    // The same ending with no action after it: the answer becomes no, and the task finishes
    // instead of waiting forever.
    QCoro::Task<bool> cancelled = question.confirmPurge("Launch", boards);
    dialogs.endRequest();
    EXPECT_EQ(TestSupport::runTask(std::move(cancelled)), false);

    QCoro::Task<bool> replaced = question.confirmPurge("Launch", boards);
    // Posting another dialog pushes the question out, which counts as an answer of no.
    dialogs.post(TWDialogSpec {}, std::nullopt, [] {});
    EXPECT_EQ(TestSupport::runTask(std::move(replaced)), false);
}

TEST(PurgeDialogGoing, DialogsGoingUnansweredAnswerNoThereAndThen)
{
    auto dialogs = std::make_unique<TWDialogCenter>();
    ChildBoardPurgeDialog question {*dialogs, [] { return nullptr; }};
    // Empty means that no answer has come yet, which a plain bool could not tell from a no.
    std::optional<bool> answer;
    // The name and the boards are locals of the coroutine, so they stay alive while it waits. The
    // lambda itself must outlive the task, because its captures are used when it resumes.
    const auto ask = [&]() -> QCoro::Task<> {
        const QString room = "Launch";
        const QList<ChildBoardPurgeConfirming::Board> boards {{"b1", "Milestone one", 3}};
        answer = co_await question.confirmPurge(room, boards);
    };
    auto asking = ask();
    ASSERT_TRUE(dialogs->hasRequest());
    // Destroying the centre has to resume the waiting coroutine within this call, because nothing
    // runs events between here and the check.
    dialogs.reset();
    // No event loop turns again once the program ends with the question up.
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(*answer);
}

} // namespace

} // namespace rooms_views_test

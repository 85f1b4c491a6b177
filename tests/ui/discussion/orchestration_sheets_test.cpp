/*
 * Drives the decisions and templates sheets against a scripted service double, so that each stage
 * of a load or an apply can be checked at a chosen moment. A test queues replies on the double,
 * may set `holding` to keep calls unanswered, and shows a sheet; `release()` then lets the held
 * calls finish. The sheets swap the widget behind `content()` between skeleton, list, empty state
 * and error block, and the helpers cast or search that widget. The static model functions that
 * word badges, chips and lines are tested apart, with no widget or service.
 */
#include "manual_clock.h"
#include "orchestration_doubles.h"
#include "task_runner.h"
#include "ui/discussion/orchestration_sheets.h"
#include "ui/kit/empty_states.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/labels.h"
#include "ui/kit/skeletons.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace orchestration_sheets_test {

using TestSupport::waitUntil;

namespace {

// Sets neither `supersedes` nor `rationale`; a test adds them where the lines made from them
// matter.
DecisionRecord decision(const QString &id, const QString &title, const QString &status)
{
    DecisionRecord record;
    record.id = id;
    record.title = title;
    record.status = status;
    record.createdAt = QStringLiteral("2026-12-01T10:00:00Z");
    return record;
}

// Each role gets an agent of its own, so a count of 2 gives agent-0 and agent-1, both builders.
// The default of 0 leaves the list empty, which is the case with no roles chip.
DispatchTemplate preset(const QString &id, const QString &name, int roles = 0)
{
    DispatchTemplate result;
    result.id = id;
    result.name = name;
    for (int i = 0; i < roles; ++i)
        result.roleAssignments.append({QStringLiteral("agent-%1").arg(i), {"builder"}});
    return result;
}

// qobject_cast accepts subclasses of T too, and gives null for a null content, which then reads as
// not shown.
template<typename T> bool shows(const OrchestrationSheet &sheet)
{
    return qobject_cast<T *>(sheet.content()) != nullptr;
}

// Searches the whole tree below `root` and takes in classes derived from QLabel. Hidden labels
// count as well, so a match proves that the text exists, not that it can be seen.
QStringList texts(const QWidget *root)
{
    QStringList out;
    for (const QLabel *label : root->findChildren<QLabel *>())
        out << label->text();
    return out;
}

// Returns the first exact match or null. The widget belongs to the sheet's content, so the pointer
// must not be used after that content has been replaced.
const TWText *label(const QWidget *root, const QString &text)
{
    for (const TWText *candidate : root->findChildren<TWText *>())
        if (candidate->text() == text)
            return candidate;
    return nullptr;
}

struct Sheets : ::testing::Test
{
    // Declared ahead of `shimmer`, which is built from it: members are constructed in this order
    // and destroyed in reverse.
    TestSupport::ManualClock clock;
    ShimmerClock shimmer {clock};
    OrchestrationServiceDouble service;
};

} // namespace

TEST(DecisionsSheetModel, MarksOnlyASupersededStatusInAnyCase)
{
    // The mixed-case "SuperSeded" must match as well, while an empty status falls on the "Binding"
    // side along with "active".
    for (const auto &[status, superseded] : QList<std::pair<QString, bool>> {
             {"superseded", true}, {"SuperSeded", true}, {"active", false}, {"", false}}) {
        const DecisionRecord record = decision("d", "T", status);
        EXPECT_EQ(DecisionsSheetModel::isSuperseded(record), superseded) << status.toStdString();
        EXPECT_EQ(DecisionsSheetModel::badgeText(record),
                  superseded ? QStringLiteral("Superseded") : QStringLiteral("Binding"));
    }
    DecisionRecord record = decision("d", "T", "active");
    // A null string has to count as no value; otherwise a card would carry a bare "Supersedes"
    // with no id after it.
    record.supersedes = QString();
    record.rationale = QString();
    EXPECT_EQ(DecisionsSheetModel::supersedesLine(record), std::nullopt);
    EXPECT_EQ(DecisionsSheetModel::rationaleLine(record), std::nullopt);
    record.supersedes = QStringLiteral("dec_1");
    EXPECT_EQ(DecisionsSheetModel::supersedesLine(record), QStringLiteral("Supersedes dec_1"));
}

TEST_F(Sheets, DecisionsMoveFromTheSkeletonToTheListWithStruckSupersededTitles)
{
    DecisionRecord old = decision("d1", "Use SQLite", "Superseded");
    DecisionRecord current = decision("d2", "Use Postgres", "active");
    current.supersedes = QStringLiteral("d1");
    current.rationale = QStringLiteral("one\ntwo\nthree\nfour\nfive");
    // Five lines, two more than the clamped text keeps in the check at the end.
    service.decisionReplies = {QList<DecisionRecord> {old, current}};
    // Set before the sheet exists, so its first load stays unanswered and the skeleton can be seen
    // until `release()`.
    service.holding = true;
    bool closed = false;
    DecisionsView sheet(
        service, "w1", QStringLiteral("disc-1"), "Launch", [&] { closed = true; }, shimmer);
    EXPECT_EQ(sheet.size(), QSize(400, 440));
    sheet.show();
    EXPECT_TRUE(shows<TWCardSkeleton>(sheet));
    service.release();
    ASSERT_TRUE(waitUntil([&] { return shows<QScrollArea>(sheet); }));

    // One entry means the sheet loaded once, and it carries the discussion as the filter.
    EXPECT_EQ(service.decisionFilters, (QList<std::optional<QString>> {QStringLiteral("disc-1")}));
    const QStringList shown = texts(sheet.content());
    EXPECT_TRUE(shown.contains("Supersedes d1"));
    EXPECT_EQ(shown.count("Supersedes d1"), 1); // the record with no `supersedes` has none
    const TWText *struck = label(sheet.content(), "Use SQLite");
    const TWText *plain = label(sheet.content(), "Use Postgres");
    ASSERT_TRUE(struck && plain);
    EXPECT_TRUE(struck->font().strikeOut());
    EXPECT_FALSE(plain->font().strikeOut());
    QStringList badges;
    for (const QWidget *widget : sheet.content()->findChildren<QWidget *>())
        if (widget->accessibleName() == "Superseded" || widget->accessibleName() == "Binding")
            badges << widget->accessibleName();
    // Both the badge order and the pairing come from the replies: the old decision was listed
    // first.
    EXPECT_EQ(badges, (QStringList {"Superseded", "Binding"}));
    const auto rationales = sheet.content()->findChildren<TWClampedText *>();
    // Two cards but one clamped text: the decision without a rationale gets no empty widget for
    // it.
    ASSERT_EQ(rationales.size(), 1);
    // Of the five lines three remain, and the ellipsis on the third marks the cut.
    EXPECT_EQ(rationales.first()->linesForWidth(300),
              (QStringList {"one", "two", QStringLiteral("three\u2026")}));

    EXPECT_EQ(sheet.closeButton()->accessibleName(), "Close decisions");
    sheet.closeButton()->click();
    EXPECT_TRUE(closed);
}

TEST_F(Sheets, AFailedDecisionsLoadShowsRefreshWhichLoadsAgain)
{
    // Replies are used up in order: the first load gets the failure, the one started by Refresh
    // gets the empty list.
    service.decisionReplies = {APIError::offline(), QList<DecisionRecord> {}};
    DecisionsView sheet(
        service, "w1", std::nullopt, "Lobby", [] {}, shimmer);
    sheet.show();
    ASSERT_TRUE(waitUntil([&] { return shows<TWErrorState>(sheet); }));
    // A sheet without a discussion passes no filter at all, rather than an empty string.
    EXPECT_EQ(service.decisionFilters, (QList<std::optional<QString>> {std::nullopt}));
    EXPECT_TRUE(texts(sheet.content()).contains("Couldn't load decisions"));
    EXPECT_TRUE(texts(sheet.content()).contains(APIError::offline().errorDescription()));

    // Held from here on, so the click's skeleton can be checked before the second reply replaces
    // it.
    service.holding = true;
    auto *error = qobject_cast<TWErrorState *>(sheet.content());
    ASSERT_TRUE(error->primaryButton());
    EXPECT_EQ(error->primaryButton()->text(), "Refresh");
    error->primaryButton()->click();
    EXPECT_TRUE(shows<TWCardSkeleton>(sheet));
    service.release();
    // As the cast accepts subclasses, the second half makes sure that what is shown is not the
    // error block.
    ASSERT_TRUE(
        waitUntil([&] { return shows<TWEmptyState>(sheet) && !shows<TWErrorState>(sheet); }));
    EXPECT_TRUE(texts(sheet.content()).contains("No decisions recorded"));
}

// Loads overlap: a second one starting while the first runs keeps the skeleton as it is; a third
// answers at once with `first`, then the two held ones answer with `later`. The list is built
// again only when that shows other decisions.
TEST_F(Sheets, DecisionsAreBuiltAgainOnlyWhenTheDecisionsShownChange)
{
    const QList<DecisionRecord> first {decision("d1", "Use SQLite", "active")};
    struct Case
    {
        const char *name;
        QList<DecisionRecord> later;
        bool rebuilt;
    };
    const QList<Case> cases {
        {"SameDecisions", first, false},
        {"AnotherTitle", {decision("d1", "Use Postgres", "active")}, true},
        {"AnotherStatus", {decision("d1", "Use SQLite", "superseded")}, true},
        {"OneMore", {first.at(0), decision("d2", "Ship Friday", "active")}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OrchestrationServiceDouble replies;
        // A reply is taken when a call is answered, not when it starts. The third load goes
        // through unheld and takes `first`, leaving two copies of `later` for the held pair.
        replies.decisionReplies = {first, c.later, c.later};
        replies.holding = true;
        DecisionsView sheet(
            replies, "w1", std::nullopt, "Lobby", [] {}, shimmer);
        sheet.show();
        ASSERT_TRUE(shows<TWCardSkeleton>(sheet));
        QWidget *skeleton = sheet.content();
        sheet.model().reload();
        // The same pointer, not just the same type: a second skeleton would restart the
        // placeholder under the reader's eyes.
        EXPECT_EQ(sheet.content(), skeleton);

        // Lets the next call through while the two started earlier stay held until `release()`.
        replies.holding = false;
        sheet.model().reload();
        ASSERT_TRUE(shows<QScrollArea>(sheet));
        ASSERT_EQ(replies.decisionReplies.size(), 2);
        // Widgets dropped with deleteLater live on until this event is delivered. Flushing here
        // clears the skeleton, and flushing again after the release makes the QPointers show
        // whether the list was really replaced.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // A QPointer turns null when its widget dies. A plain pointer could be compared with a new
        // list that happens to sit at the same address.
        const QPointer<QWidget> list = sheet.content();
        const QPointer<const TWText> title = label(list, "Use SQLite");
        ASSERT_TRUE(title);

        replies.release();
        // An empty queue tells that both held loads have been answered, which also works when
        // nothing visible changes.
        ASSERT_TRUE(waitUntil([&] { return replies.decisionReplies.isEmpty(); }));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(sheet.content() != list.data(), c.rebuilt);
        // Looks one level deeper than the line above: cards rebuilt inside a list that was kept
        // would be caught here.
        EXPECT_EQ(title.isNull(), c.rebuilt);
        ASSERT_TRUE(shows<QScrollArea>(sheet));
        qsizetype badges = 0;
        for (const QWidget *widget : sheet.content()->findChildren<QWidget *>())
            badges += widget->accessibleName() == "Superseded"
                || widget->accessibleName() == "Binding";
        // Counts one badge for each decision, so old cards left beside new ones would show:
        // "OneMore" must give 2, not 3.
        EXPECT_EQ(badges, c.later.size());
        for (const DecisionRecord &record : c.later)
            EXPECT_TRUE(label(sheet.content(), record.title)) << record.title.toStdString();
    }
}

TEST(DispatchTemplatesSheetModel, NamesItsChips)
{
    DispatchTemplate bare = preset("t", "Bare");
    // Null strings and an empty role list must yield no chip, rather than a blank one or "0
    // roles".
    bare.purpose = QString();
    bare.coordinatorAgentId = QString();
    EXPECT_EQ(DispatchTemplatesSheetModel::purposeLine(bare), std::nullopt);
    EXPECT_EQ(DispatchTemplatesSheetModel::coordinatorChip(bare), std::nullopt);
    EXPECT_EQ(DispatchTemplatesSheetModel::rolesChip(bare), std::nullopt);
    EXPECT_EQ(DispatchTemplatesSheetModel::rolesChip(preset("t", "One", 1)), "1 role");
    EXPECT_EQ(DispatchTemplatesSheetModel::rolesChip(preset("t", "Three", 3)), "3 roles");
    DispatchTemplate led = preset("t", "Led");
    led.coordinatorAgentId = QStringLiteral("claude-code-7");
    EXPECT_EQ(DispatchTemplatesSheetModel::coordinatorChip(led), "claude-code-7");
    EXPECT_EQ(DispatchTemplatesSheetModel::subtitle("Launch"),
              QStringLiteral("to \u201CLaunch\u201D"));
}

TEST_F(Sheets, AnApplyInFlightSpinsOnItsCardAndDisablesEveryApply)
{
    // The list load is answered freely; `holding` is set after the cards are up, so that the apply
    // is what gets held.
    service.templateReplies
        = {QList<DispatchTemplate> {preset("t1", "Review", 2), preset("t2", "Ship")}};
    service.applyReplies = {APIResult<void> {}};
    QStringList calls;
    DispatchTemplatesView sheet(
        service, "w1", "disc-1", "Launch", [&] { calls << "applied"; }, [&] { calls << "close"; },
        shimmer);
    EXPECT_EQ(sheet.size(), QSize(380, 420));
    sheet.show();
    ASSERT_TRUE(waitUntil([&] { return sheet.applyButtons().size() == 2; }));

    service.holding = true;
    sheet.applyButtons().at(0)->click();
    // Fetched after the click, so the checks look at the buttons as they now stand even if the
    // cards were built again.
    const QList<QPushButton *> buttons = sheet.applyButtons();
    EXPECT_EQ(sheet.model().applyingId(), QStringLiteral("t1"));
    EXPECT_FALSE(buttons.at(0)->isEnabled());
    EXPECT_FALSE(buttons.at(1)->isEnabled());
    // The spinner takes the place of the text on the card being applied, whereas the other card
    // keeps "Apply" and is merely disabled.
    EXPECT_TRUE(buttons.at(0)->text().isEmpty());
    // isVisibleTo asks whether the loader itself has been hidden within its button, whatever the
    // state of the windows above it.
    EXPECT_TRUE(buttons.at(0)->findChild<TWLoader *>()->isVisibleTo(buttons.at(0)));
    EXPECT_EQ(buttons.at(1)->text(), "Apply");
    EXPECT_FALSE(buttons.at(1)->findChild<TWLoader *>()->isVisibleTo(buttons.at(1)));
    EXPECT_TRUE(sheet.closeButton()->isEnabled());
    sheet.applyButtons().at(1)->click(); // disabled: no second apply
    // The double notes an apply as template id, bar, discussion id. A single entry shows that the
    // click on the disabled button sent nothing.
    EXPECT_EQ(service.applied, QStringList {"t1|disc-1"});

    service.release();
    ASSERT_TRUE(waitUntil([&] { return !calls.isEmpty(); }));
    EXPECT_EQ(calls, (QStringList {"applied", "close"}));
    // Cleared on success too; a leftover id would keep the buttons disabled.
    EXPECT_EQ(sheet.model().applyingId(), std::nullopt);
}

TEST_F(Sheets, AFailedApplyKeepsTheSheetOpenOnTheErrorBlock)
{
    // Two lists, one for opening the sheet and one for the load that the error block's button
    // starts.
    service.templateReplies = {QList<DispatchTemplate> {preset("t1", "Review")},
                               QList<DispatchTemplate> {preset("t1", "Review")}};
    service.applyReplies = {APIError::notFound()};
    QStringList calls;
    DispatchTemplatesView sheet(
        service, "w1", "disc-1", "Launch", [&] { calls << "applied"; }, [&] { calls << "close"; },
        shimmer);
    sheet.show();
    ASSERT_TRUE(waitUntil([&] { return sheet.applyButtons().size() == 1; }));
    sheet.applyButtons().first()->click();
    ASSERT_TRUE(waitUntil([&] { return shows<TWErrorState>(sheet); }));
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(sheet.model().applyingId(), std::nullopt);
    // The failed apply is shown under the same heading as a failed load, with the apply's own
    // error as the description.
    EXPECT_TRUE(texts(sheet.content()).contains("Couldn't load templates"));
    EXPECT_TRUE(texts(sheet.content()).contains(APIError::notFound().errorDescription()));

    // The button loads the templates again; it does not repeat the apply, for which no second
    // reply is queued.
    qobject_cast<TWErrorState *>(sheet.content())->primaryButton()->click();
    ASSERT_TRUE(waitUntil([&] { return sheet.applyButtons().size() == 1; }));
    EXPECT_TRUE(sheet.applyButtons().first()->isEnabled());
}

TEST_F(Sheets, AnEmptyTemplateListShowsTheEmptyStateAndChipsFollowTheTemplate)
{
    service.templateReplies = {QList<DispatchTemplate> {}};
    DispatchTemplatesView empty(
        service, "w1", "disc-1", "Launch", [] {}, [] {}, shimmer);
    empty.show();
    ASSERT_TRUE(waitUntil([&] { return shows<TWEmptyState>(empty); }));
    EXPECT_TRUE(texts(empty.content()).contains("No templates yet"));

    DispatchTemplate led = preset("t1", "Review", 1);
    led.coordinatorAgentId = QStringLiteral("claude-code-7");
    led.purpose = QStringLiteral("Two reviewers, one lead");
    // The second sheet uses the same double, so its reply is queued after the first sheet has
    // taken the empty list.
    service.templateReplies = {QList<DispatchTemplate> {led, preset("t2", "Bare")}};
    DispatchTemplatesView sheet(
        service, "w1", "disc-1", "Launch", [] {}, [] {}, shimmer);
    sheet.show();
    ASSERT_TRUE(waitUntil([&] { return sheet.applyButtons().size() == 2; }));
    const QStringList shown = texts(sheet.content());
    EXPECT_TRUE(shown.contains("claude-code-7"));
    EXPECT_TRUE(shown.contains("1 role"));
    // Once and not twice: the "Bare" template has no coordinator and must not get a chip for one.
    EXPECT_EQ(shown.count("claude-code-7"), 1);
    EXPECT_EQ(sheet.content()->findChildren<TWClampedText *>().size(), 1); // one purpose line
}

} // namespace orchestration_sheets_test

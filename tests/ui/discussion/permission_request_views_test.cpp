// The inline permission row and the folded stack: their derived states as tables, and the row
// deciding against the local stand-in.
#include "discussion/permission_decision.h"
#include "motion_checks.h"
#include "permission_requests.h"
#include "quiet_roster_parts.h"
#include "realtime/workspace_roster_store.h"
#include "stand_in_client.h"
#include "ui/discussion/models/permission_request_models.h"
#include "ui/discussion/permission_request_row.h"
#include "ui/discussion/permission_request_stack.h"
#include "ui/kit/report_bug_menu.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace permission_request_views_test {

using Kind = PermissionRowState::Kind;
using TestSupport::waitUntil;
using namespace std::chrono_literals;

namespace {

// A fixed UTC instant stands in for the present, so deadlines can be set exactly on it or one
// second before it without the machine's clock or time zone changing a result.
const QDateTime now = QDateTime(QDate(2026, 3, 4), QTime(10, 0), Qt::UTC);

// The braces fill the struct by position, so detail goes in fourth although it is the last
// parameter. Leaving expiresAt out gives a request without a deadline. The options are fixed to
// approve and deny, the names under which the tests later look up the row's buttons.
ParsedPermissionRequest request(const QString &id = "perm_1", const QString &agent = "codex",
                                const QString &risk = "medium",
                                std::optional<QDateTime> expiresAt = std::nullopt,
                                const QString &detail = "rm -rf build")
{
    return {id, agent, "Run Bash", detail, risk, {"approve", "deny"}, expiresAt};
}

// Reason comes before the person's name: "fine", "ana" reads back as "— fine" and "by ana".
// Swapping the two would still compile, since both are optional strings.
PermissionDecision serverDecision(const QString &decision, const QString &status,
                                  std::optional<QString> reason = std::nullopt,
                                  std::optional<QString> by = std::nullopt)
{
    return {decision, status, reason, by};
}

// One line of the table: the inputs of permissionRowState first, then what it must derive. Fields
// left off the end of a line take their empty values, so a case without by and reason expects both
// texts to be absent.
struct RowCase
{
    const char *name;
    std::optional<QDateTime> expiresAt;
    std::optional<PermissionDecision> decision;
    std::optional<PermissionLocalOutcome> local;
    bool submitting;
    Kind kind;
    QString outcome;
    TWStatus status;
    std::optional<QString> by;
    std::optional<QString> reason;
};

class PermissionRowStateTest : public testing::TestWithParam<RowCase>
{
};

TEST_P(PermissionRowStateTest, Derives)
{
    const RowCase &c = GetParam();
    // The present is passed in as an argument, so the derivation can be checked for a moment
    // before, at or after the deadline without a clock or a widget.
    const PermissionRowState state = permissionRowState(
        request("p", "codex", "medium", c.expiresAt), c.decision, c.local, c.submitting, now);
    EXPECT_EQ(state.kind, c.kind);
    EXPECT_EQ(state.outcomeText, c.outcome);
    // The Pending and Deciding lines give no status, so theirs is merely value-initialised. The
    // colour is compared once the state is settled, when the table names one.
    if (state.settled())
        EXPECT_EQ(state.outcomeStatus, c.status);
    EXPECT_EQ(state.decidedByText, c.by);
    EXPECT_EQ(state.reasonText, c.reason);
}

// These are computed from now while the program's statics are initialised, which within one unit
// runs from top to bottom. They have to stay below now, and above the table that uses them.
const QDateTime past = now.addSecs(-1);
const QDateTime later = now.addSecs(60);
// An approval that was sent from this row and recorded. The table pairs it with a server denial, a
// passed deadline and an open deadline to show which of them wins.
const PermissionLocalOutcome approvedHere {"approve", PermissionDecisionOutcome::Recorded};

// The cases fix an order of precedence: a server decision beats a passed deadline, and a passed
// deadline beats what was decided here. For example, ServerApproved with a deadline at now - 1 s
// still reads Approved, while ExpiredAfterDecidingHere with the same deadline reads Expired. A
// deadline equal to now has already expired. On the server's side a denial in either word is
// enough: deny with the status "decided" and approve with the status "denied" both read Denied.
INSTANTIATE_TEST_SUITE_P(
    Table, PermissionRowStateTest,
    testing::Values(
        RowCase {"ServerApproved", past, serverDecision("approve", "approved", "fine", "ana"),
                 std::nullopt, false, Kind::DecidedByServer, "Approved", TWStatus::Success,
                 QString("by ana"), QString("— fine")},
        RowCase {"ServerAllowAlways", std::nullopt, serverDecision("allow_always", "approved"),
                 std::nullopt, false, Kind::DecidedByServer, "Approved", TWStatus::Success},
        RowCase {"ServerDenyOverridesLocalApprove", std::nullopt, serverDecision("deny", "decided"),
                 approvedHere, false, Kind::DecidedByServer, "Denied", TWStatus::Error},
        RowCase {"ServerStatusDenied", std::nullopt, serverDecision("approve", "denied"),
                 std::nullopt, false, Kind::DecidedByServer, "Denied", TWStatus::Error},
        RowCase {"Expired", past, std::nullopt, std::nullopt, false, Kind::Expired, "Expired",
                 TWStatus::Neutral},
        RowCase {"ExpiredAtTheDeadline", now, std::nullopt, std::nullopt, false, Kind::Expired,
                 "Expired", TWStatus::Neutral},
        RowCase {"ExpiredAfterDecidingHere", past, std::nullopt, approvedHere, false, Kind::Expired,
                 "Expired", TWStatus::Neutral},
        RowCase {"DecidedHereApproved", later, std::nullopt, approvedHere, false, Kind::DecidedHere,
                 "Approved", TWStatus::Success},
        RowCase {"DecidedHereDenied", std::nullopt, std::nullopt,
                 PermissionLocalOutcome {"deny", PermissionDecisionOutcome::Recorded}, false,
                 Kind::DecidedHere, "Denied", TWStatus::Error},
        RowCase {"AnsweredExpired", later, std::nullopt,
                 PermissionLocalOutcome {"approve", PermissionDecisionOutcome::Expired}, false,
                 Kind::DecidedHere, "Expired", TWStatus::Neutral},
        RowCase {"AnsweredAlreadyDecided", std::nullopt, std::nullopt,
                 PermissionLocalOutcome {"approve", PermissionDecisionOutcome::AlreadyDecided},
                 false, Kind::DecidedHere, "Decided elsewhere", TWStatus::Neutral},
        RowCase {"Deciding", later, std::nullopt, std::nullopt, true, Kind::Deciding, ""},
        RowCase {"Pending", std::nullopt, std::nullopt, std::nullopt, false, Kind::Pending, ""}),
    [](const testing::TestParamInfo<RowCase> &info) { return info.param.name; });

// The expected header is compared as a whole, so one wrong text, count or flag fails the case.
struct StackCase
{
    const char *name;
    QList<PermissionRequestStackItem> items;
    PermissionStackHeader header;
};

// Builds a stack entry that differs just in what the header summarises: agent, risk, decision and
// deadline. The third member, which the widget tests fill with now, stays empty here.
PermissionRequestStackItem item(const QString &agent, const QString &risk,
                                std::optional<PermissionDecision> decision = std::nullopt,
                                std::optional<QDateTime> expiresAt = std::nullopt)
{
    // The counter lives across calls, so the ids run on as p1, p2, p3 through all the cases and no
    // two entries of a stack share one.
    static int next = 0;
    return {request(QStringLiteral("p%1").arg(++next), agent, risk, expiresAt), decision,
            std::nullopt};
}

class PermissionStackHeaderTest : public testing::TestWithParam<StackCase>
{
};

TEST_P(PermissionStackHeaderTest, Summarises)
{
    EXPECT_EQ(permissionStackHeader(GetParam().items, now), GetParam().header);
}

// The risk shown is the highest among all the requests, decided ones included: low, high (denied)
// and low gives "high" with 1 pending. The pending count leaves out expired requests too, so
// approved, expired and denied gives 0 and "all decided". A single agent is named, while any other
// number is counted, down to "0 agents" for an empty stack, whose risk falls back to "low".
INSTANTIATE_TEST_SUITE_P(
    Table, PermissionStackHeaderTest,
    testing::Values(StackCase {"OneAgentAllOpen",
                               {item("codex", "low"), item("codex", "medium"),
                                item("codex", "low")},
                               {"3 permission requests", 3, "medium", "codex", "· 3 pending", true,
                                "3 permission requests, 3 pending"}},
                    StackCase {"TwoAgentsOneHighAlreadyDecided",
                               {item("codex", "low", serverDecision("approve", "approved")),
                                item("claude-code", "high", serverDecision("deny", "denied")),
                                item("codex", "low")},
                               {"3 permission requests", 1, "high", "2 agents", "· 1 pending", true,
                                "3 permission requests, 1 pending"}},
                    StackCase {"AllDecidedOrExpired",
                               {item("codex", "low", serverDecision("approve", "approved")),
                                item("codex", "low", std::nullopt, now.addSecs(-5)),
                                item("codex", "low", serverDecision("deny", "denied"))},
                               {"3 permission requests", 0, "low", "codex", "· all decided", false,
                                "3 permission requests, 0 pending"}},
                    StackCase {"Empty",
                               {},
                               {"0 permission requests", 0, "low", "0 agents", "· all decided",
                                false, "0 permission requests, 0 pending"}}),
    [](const testing::TestParamInfo<StackCase> &info) { return info.param.name; });

// Records what the row sends and answers as told.
struct DecideRecorder
{
    // Option and reason in the order they were sent. An absent reason stays distinct from an empty
    // one, which is what the blank reason test relies on.
    QList<std::pair<QString, std::optional<QString>>> sent;
    // Read when the handler runs, not when it is made, so a test may change it at any time before
    // the press that it should affect.
    PermissionDecisionOutcome answer = PermissionDecisionOutcome::Recorded;

    // The handler keeps a pointer to this recorder, so the recorder has to outlive the row that
    // holds the handler. In the fixture it does: it is a member, while the rows are locals of the
    // test bodies.
    PermissionRequestRow::OnDecide handler()
    {
        // The return type must be spelled out, because a lambda that is a coroutine cannot have it
        // deduced. The body never awaits and a QCoro task starts at once, so the press is already
        // recorded when the call returns.
        return [this](QString option,
                      std::optional<QString> reason) -> QCoro::Task<PermissionDecisionResult> {
            sent.append({option, reason});
            PermissionDecisionResult result;
            result.outcome = answer;
            co_return result;
        };
    }
};

// Supplies what a row needs besides its request. The order of the members matters: the roster's
// parts are built on the clock and the roster on both, and destruction runs the other way round.
class RowView : public testing::Test
{
protected:
    // The members exist by the time this body runs, so the clock that the roster already uses is
    // moved to the same instant that the tests pass to their rows.
    RowView() { clock.setWallClock(now); }

    TestSupport::ManualClock clock;
    TestSupport::QuietRosterParts rosterParts {clock};
    WorkspaceRosterStore roster {clock, clock, rosterParts.collaborators()};
    ReportBugMenu noReports;
    DecideRecorder recorder;
};

} // namespace

TEST_F(RowView, TheFirstDenyOpensTheReasonAndTheSecondSendsItUntrimmed)
{
    PermissionRequestRow row(request("perm.a b"), std::nullopt, now, recorder.handler(), roster,
                             clock, noReports);
    // The id becomes part of the object names, with the dot and the space each turned into a dash:
    // "perm.a b" gives "perm-a-b". Dots are left to separate the parts of the name.
    EXPECT_EQ(row.button("approve")->objectName(), QString("permission.perm-a-b.approve"));
    EXPECT_EQ(row.reasonField()->objectName(), QString("permission.perm-a-b.reason"));
    // The roster has no agents at this point, so the id "codex" finds no display name and the chip
    // falls back to its general text.
    EXPECT_EQ(row.agentChipText(), QString("Unknown agent"));
    EXPECT_EQ(row.accessibleName(), QString("Permission request: Run Bash"));
    // The first press opens the reason field and sends nothing. The same button, pressed again
    // with the field open, sends the decision.
    row.button("deny")->click();
    EXPECT_TRUE(row.showsReason());
    EXPECT_TRUE(recorder.sent.isEmpty());
    row.reasonField()->setPlainText("  not now ");
    row.button("deny")->click();
    // The outcome reaches the row through the task that the handler returns, so the test waits for
    // the state instead of reading it straight after the click.
    ASSERT_TRUE(waitUntil([&] { return row.state().kind == Kind::DecidedHere; }));
    ASSERT_EQ(recorder.sent.size(), 1);
    EXPECT_EQ(recorder.sent.at(0).first, QString("deny"));
    EXPECT_EQ(recorder.sent.at(0).second, QString("  not now "));
    EXPECT_EQ(row.outcomeText(), QString("Denied"));
    // The row is never shown here, so isVisible() would be false whatever the row did. These two
    // calls tell whether the field itself, or a part between it and the row, was hidden.
    EXPECT_TRUE(row.reasonField()->isHidden() || !row.reasonField()->isVisibleTo(&row));
}

TEST_F(RowView, ApproveCarriesATypedReasonAndABlankOneIsLeftOut)
{
    PermissionRequestRow row(request(), std::nullopt, now, recorder.handler(), roster, clock,
                             noReports);
    // Deny is pressed merely to open the reason field. The decision that goes out is the approval
    // pressed after it.
    row.button("deny")->click();
    row.reasonField()->setPlainText(" \n ");
    row.button("approve")->click();
    ASSERT_TRUE(waitUntil([&] { return recorder.sent.size() == 1; }));
    // The empty braces stand for no reason at all, not for an empty string. Whitespace thus
    // decides whether a reason is sent, but a reason with words in it keeps its spaces, as "  not
    // now " does in the test above.
    EXPECT_EQ(recorder.sent.at(0), (std::pair<QString, std::optional<QString>>("approve", {})));
}

TEST_F(RowView, AFailureSaysSoAndTheRowStaysOpen)
{
    // Set before the press, since the handler copies the answer into its result as it runs.
    recorder.answer = PermissionDecisionOutcome::Failed;
    PermissionRequestRow row(request(), std::nullopt, now, recorder.handler(), roster, clock,
                             noReports);
    // A widget counts as visible once its window is shown. Without this the check of the failure
    // line below would fail even if the row had revealed it.
    row.show();
    row.button("approve")->click();
    ASSERT_TRUE(waitUntil([&] { return row.failed(); }));
    EXPECT_TRUE(row.failureLine()->isVisible());
    EXPECT_EQ(row.failureLine()->text(), QString("Couldn't record your decision. Try again."));
    EXPECT_TRUE(row.button("approve")->isEnabled());
    // A failed attempt does not settle the request: the state returns to Pending with the buttons
    // enabled, so the same decision can be pressed again.
    EXPECT_EQ(row.state().kind, Kind::Pending);
}

TEST_F(RowView, ABlankDetailHasNoToggleAndAServerDecisionArrivesLater)
{
    // A detail made up of spaces and line breaks counts as none. The row then creates neither the
    // toggle nor the text, so code that uses these two accessors has to allow for null.
    PermissionRequestRow blank(request("p", "codex", "low", std::nullopt, " \n "), std::nullopt,
                               std::nullopt, recorder.handler(), roster, clock, noReports);
    EXPECT_EQ(blank.detailsToggle(), nullptr);
    EXPECT_EQ(blank.detailText(), nullptr);

    // The agent is added before the next row is built, so that row's chip shows the display name
    // in place of the "Unknown agent" seen with an empty roster.
    roster.setAgents(
        {[] { return DiscussionAgent {.agentId = "codex", .displayName = "Codex"}; }()});
    PermissionRequestRow row(request(), std::nullopt, now, recorder.handler(), roster, clock,
                             noReports);
    EXPECT_EQ(row.agentChipText(), QString("Codex"));
    row.show();
    ASSERT_NE(row.detailsToggle(), nullptr);
    EXPECT_EQ(row.detailsToggle()->toolTip(), QString("Show details"));
    row.detailsToggle()->click();
    EXPECT_TRUE(row.detailText()->isVisible());
    EXPECT_EQ(row.detailsToggle()->toolTip(), QString("Hide details"));
    // The decision arrives at a row that is already on screen with its details open. It settles in
    // place, without being built anew.
    row.setDecision(serverDecision("deny", "denied", "too broad", "ana"));
    EXPECT_EQ(row.outcomeText(), QString("Denied"));
    // This proves something because the row has been shown: in a row that is not on screen, each
    // button would count as not visible anyway.
    EXPECT_FALSE(row.button("approve")->isVisible());
}

TEST_F(RowView, FoldingTheStackDropsItsRowsStateButKeepsTheServersDecisions)
{
    // One request, b, is decided by the server from the start. That makes 2 of 3 pending, and
    // shows after the refold which part of a row's state comes from the items.
    QList<PermissionRequestStackItem> items {
        {request("a"), std::nullopt, now},
        {request("b"), serverDecision("approve", "approved"), now},
        {request("c"), std::nullopt, now}};
    QList<QString> sentFor;
    PermissionRequestStack stack(
        items,
        [&](QString id, QString, std::optional<QString>) -> QCoro::Task<PermissionDecisionResult> {
            sentFor.append(id);
            co_return PermissionDecisionResult {PermissionDecisionOutcome::Recorded, {}, {}};
        },
        roster, clock, noReports);
    // A folded stack has no row widgets at all, so rows() must not be indexed before the stack is
    // unfolded. The header needs no rows: it already counts the pending ones.
    EXPECT_TRUE(stack.rows().isEmpty());
    EXPECT_EQ(stack.accessibleName(), QString("3 permission requests, 2 pending"));
    stack.toggle();
    ASSERT_EQ(stack.rows().size(), 3);
    stack.rows().at(0)->button("deny")->click();
    EXPECT_TRUE(stack.rows().at(0)->showsReason());
    stack.rows().at(2)->button("approve")->click();
    // The id shows that the stack passed on the right request. The first press on a's deny button
    // just opened its reason, so a must not appear in the list.
    ASSERT_TRUE(waitUntil([&] { return sentFor == QList<QString> {"c"}; }));
    // Decided in its row, it still counts as pending until the server's decision arrives.
    EXPECT_EQ(stack.header().pendingCount, 2);
    // Folding discards the rows and unfolding builds new ones from the items. Pointers taken from
    // rows() do not survive this, which is why the checks fetch the rows afresh.
    stack.toggle();
    stack.toggle();
    EXPECT_FALSE(stack.rows().at(0)->showsReason());
    // The approval of c was known to its old row alone. The item still carries no decision, so the
    // new row starts as Pending, while b keeps its Approved from the item.
    EXPECT_EQ(stack.rows().at(2)->state().kind, Kind::Pending);
    EXPECT_EQ(stack.rows().at(1)->outcomeText(), QString("Approved"));
    // Changes the test's own list. The stack learns of it through setItems, which leaves it
    // unfolded and brings the pending count from 2 to 1, with a alone still open.
    items[2].decision = serverDecision("approve", "approved");
    stack.setItems(items);
    EXPECT_TRUE(stack.expanded());
    EXPECT_EQ(stack.rows().at(2)->outcomeText(), QString("Approved"));
    EXPECT_EQ(stack.header().pendingCount, 1);
}

// A request's details and the stack's rows fold open and shut with an ease-out of 0.15 s, at
// once while motion is reduced.
class FoldMotion
    : public RowView
    , public testing::WithParamInterface<bool>
{
protected:
    // The parameter is true for reduced motion, where the part must fold at once. With false it
    // must take 150 ms along the OutQuad curve.
    void expectFold(QWidget *part)
    {
        TestSupport::expectEasing(part, GetParam(), 150, QEasingCurve::OutQuad);
    }
};

TEST_P(FoldMotion, TheDetailsAndTheStackFoldWithTheirMotion)
{
    QWidget window;
    // Set on the window before the row and the stack are created as its children, so the setting
    // is in place when their folds start.
    window.setProperty("reduceMotion", GetParam());
    auto *column = new QVBoxLayout(&window);
    // The window is passed as the parent and so owns the row, as it does the stack below. Both are
    // deleted with it at the end of the test.
    auto *row = new PermissionRequestRow(request(), std::nullopt, now, recorder.handler(), roster,
                                         clock, noReports, &window);
    column->addWidget(row);
    auto *stack = new PermissionRequestStack(
        {{request("a"), std::nullopt, now}, {request("b"), std::nullopt, now}},
        [](QString, QString, std::optional<QString>) -> QCoro::Task<PermissionDecisionResult> {
            co_return PermissionDecisionResult {PermissionDecisionOutcome::Recorded, {}, {}};
        },
        roster, clock, noReports, &window);
    column->addWidget(stack);
    window.show();

    QTest::mouseClick(row->detailsToggle(), Qt::LeftButton);
    // On opening, the text is visible from the start of the fold, so that there is something to
    // unroll. On closing, it is checked after the fold has run, when it must be hidden.
    EXPECT_TRUE(row->detailText()->isVisible());
    expectFold(row->detailText());
    EXPECT_TRUE(row->detailText()->isVisible());
    QTest::mouseClick(row->detailsToggle(), Qt::LeftButton);
    expectFold(row->detailText());
    EXPECT_FALSE(row->detailText()->isVisible());

    auto *header = stack->findChild<QWidget *>("permission.stack.header");
    ASSERT_NE(header, nullptr);
    QTest::mouseClick(header, Qt::LeftButton);
    ASSERT_EQ(stack->rows().size(), 2);
    // The part that folds is the container around the rows, not the single rows, so the motion is
    // looked for on the first row's parent.
    expectFold(stack->rows().first()->parentWidget());
    EXPECT_TRUE(stack->rows().first()->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Motion, FoldMotion, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool> &info) {
                             return info.param ? "ReducedMotion" : "Moving";
                         });

// Records what the report item was asked for.
struct RecordingReports final : ReportBugMenu
{
    // Subjects and kinds grow together, so the entries at one index belong to the same request for
    // a menu item.
    QList<BugReportSubject> subjects;
    QList<std::optional<BugClaimKind>> kinds;
    QAction *makeItem(const BugReportSubject &subject, std::optional<BugClaimKind> kind,
                      QObject *parent) override
    {
        subjects.append(subject);
        kinds.append(kind);
        // The menu gets a real action to show. It belongs to the given parent, which deletes it,
        // so this recorder keeps no pointer to it.
        return new QAction(QStringLiteral("Report this as a bug"), parent);
    }
};

TEST_F(RowView, TheContextMenuOffersTheReportOfThePermissionWithItsClaim)
{
    RecordingReports reports;
    // The detail is empty here, so the reported text is the title alone, "Run Bash". With a detail
    // the two are joined, as the last check shows: "Run" and "ls" give "Run — ls".
    PermissionRequestRow row(request("perm_9", "codex", "low", std::nullopt, ""), std::nullopt, now,
                             recorder.handler(), roster, clock, reports);
    row.show();
    // The menu runs its own loop: close it as soon as it shows.
    QTimer::singleShot(0, [] {
        if (QWidget *menu = QApplication::activePopupWidget())
            menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), row.mapToGlobal(QPoint(5, 5)));
    // sendEvent delivers the event directly and returns after the row has handled it, so the
    // recorded subject can be read on the next line without waiting.
    QApplication::sendEvent(&row, &event);
    ASSERT_EQ(reports.subjects.size(), 1);
    EXPECT_EQ(reports.subjects.at(0).id, QString("perm_9"));
    EXPECT_EQ(reports.subjects.at(0).agentId, QString("codex"));
    EXPECT_EQ(reports.subjects.at(0).text, QString("Run Bash"));
    EXPECT_EQ(reports.kinds.at(0), BugClaimKind::AttentionRaised);
    EXPECT_EQ(BugReportSubject::permission("p", "a", "Run", "ls").text, QString("Run — ls"));
}

// Deciding through the decide call at the stand-in: an expired request never reads as approved.
TEST(RowAtTheStandIn, AnExpiredAnswerReadsExpiredAndARecordedOneApproved)
{
    TestSupport::StandInClient standIn;
    // The cloud is dereferenced right below, so the test has to end here if there is none.
    ASSERT_TRUE(standIn.cloud);
    auto &requests = standIn.cloud->state().area<LocalCloud::PermissionRequests>();
    const auto ask = [&](qint64 ttl) {
        return requests.create(standIn.cloud->state(), standIn.ws, "codex", "Bash", "ls", ttl)
            .value("id")
            .toString();
    };
    const QString fresh = ask(300);
    const QString stale = ask(5);
    TestSupport::QuietRosterParts rosterParts {standIn.clock};
    WorkspaceRosterStore roster {standIn.clock, standIn.clock, rosterParts.collaborators()};
    ReportBugMenu noReports;
    const auto rowFor = [&](const QString &id) {
        // The parsed request carries the id but no deadline, so the row cannot tell by itself that
        // it has expired. "Expired" can therefore come just from the answer to the decision.
        ParsedPermissionRequest parsed = request(id);
        return std::make_unique<PermissionRequestRow>(
            parsed, std::nullopt, std::nullopt,
            [&standIn, id](QString option, std::optional<QString> reason) {
                return sendPermissionDecision(*standIn.client, standIn.ws, id, option, reason);
            },
            roster, standIn.clock, noReports);
    };
    auto freshRow = rowFor(fresh);
    auto staleRow = rowFor(stale);
    // Ten seconds lie between the two lifetimes: the request of 5 has run out and the one of 300
    // has not. The clock has to move after both are created and before either is answered.
    standIn.clock.advance(10s);
    freshRow->pressApprove();
    staleRow->pressApprove();
    // Both answers are on their way at once and may arrive in either order, so the wait covers the
    // two rows together.
    ASSERT_TRUE(
        waitUntil([&] { return freshRow->state().settled() && staleRow->state().settled(); }));
    EXPECT_EQ(freshRow->outcomeText(), QString("Approved"));
    EXPECT_EQ(staleRow->outcomeText(), QString("Expired"));
    EXPECT_EQ(staleRow->state().outcomeStatus, TWStatus::Neutral);
}

} // namespace permission_request_views_test

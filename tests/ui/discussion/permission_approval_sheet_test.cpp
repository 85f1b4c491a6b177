// The approval sheet and its presenter over the approval centre and the local stand-in.
#include "../fake_help_links.h"
#include "agents/ports/terminal_recorders.h"
#include "agents/terminal/session_environment.h"
#include "diagnostics/help/help_corpus.h"
#include "discussion/approvals/permission_approval_center.h"
#include "discussion/discussion_service.h"
#include "foundation/settings/app_preferences.h"
#include "foundation/user_defaults.h"
#include "permission_requests.h"
#include "quiet_roster_parts.h"
#include "realtime/workspace_roster_store.h"
#include "roster_agents.h"
#include "stand_in_client.h"
#include "ui/discussion/permission_approval_presenter.h"
#include "ui/discussion/permission_approval_sheet.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextEdit>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace permission_approval_sheet_test {

using LocalCloud::PermissionRequests;
using TestSupport::waitUntil;
using namespace std::chrono_literals;

namespace {

// Fills the recorder slot among the centre's services and drops what it is given, as no test here
// looks at claims.
struct NoClaims final : BugReportRecording
{
    void recordClaim(const BugClaim &) override { }
};

class ApprovalSheet
    : public testing::Test
    , public TestSupport::StandInClient
{
protected:
    void SetUp() override
    {
        // Comes first because the lines below dereference the client; a fatal failure in SetUp
        // keeps the test body from running.
        ASSERT_TRUE(cloud);
        ASSERT_TRUE(folder.isValid());
        // Built from the bottom up: the preferences take the defaults, and the centre takes the
        // service and the preferences, so each must exist before the next.
        service = std::make_unique<DiscussionService>(*client);
        defaults = std::make_unique<UserDefaults>(folder.filePath("defaults.conf"));
        preferences = std::make_unique<AppPreferences>(*defaults);
        center = std::make_unique<PermissionApprovalCenter>(PermissionApprovalCenter::Services {
            *service, *preferences, claims, sessions, clock, clock});
        // Codex is the one agent the roster knows. A request from "claude" therefore tests the tag
        // for an agent that can't be looked up.
        roster.setAgents({rosterAgent("codex", "Codex")});
        host.resize(900, 600);
        host.show();
    }

    // An agent files a request at the stand-in, one second after the previous one.
    QString ask(const QString &agentId, const QString &action, const QString &detail = "{}",
                qint64 ttl = 300)
    {
        // Moves time before filing, so that two requests don't share a creation time and "the
        // older one" is well defined. The ttl runs on this clock as well.
        clock.advance(1s);
        return cloud->state()
            .area<PermissionRequests>()
            .create(cloud->state(), ws, agentId, action, detail, ttl)
            .value("id")
            .toString();
    }

    // Returns a copy of the row as it is at this moment, so call it again after each decision. An
    // unknown id gives an empty object, for which `contains` is false too.
    QJsonObject stored(const QString &id)
    {
        for (const QJsonObject &row : cloud->state().area<PermissionRequests>().requests[ws])
            if (row.value("id").toString() == id)
                return row;
        return {};
    }

    // The workspace is set before the presenter is made. The caller owns the presenter, which as a
    // local of the test is gone before the fixture's centre, roster and host.
    std::unique_ptr<PermissionApprovalPresenter> present(bool hold = false)
    {
        center->setWorkspace(ws);
        return std::make_unique<PermissionApprovalPresenter>(
            PermissionApprovalPresenter::Services {*center, roster, help}, &host, hold);
    }

    // Compares the id as well as visibility, so a wait for the next request can't be met by the
    // previous sheet still being up.
    static bool shows(PermissionApprovalPresenter &presenter, const QString &id)
    {
        return presenter.sheet() && presenter.sheet()->request().id == id
            && presenter.sheet()->isVisible();
    }

    // The order of these members matters: they are destroyed in reverse, so the centre goes before
    // the preferences, defaults and service it uses, and the folder outlives the settings file's
    // owner.
    QTemporaryDir folder;
    std::unique_ptr<DiscussionService> service;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<AppPreferences> preferences;
    NoClaims claims;
    AgentSessionScope sessions;
    std::unique_ptr<PermissionApprovalCenter> center;
    // Must stay above `roster`, whose initialiser takes its collaborators from here.
    TestSupport::QuietRosterParts rosterParts {clock};
    WorkspaceRosterStore roster {clock, clock, rosterParts.collaborators()};
    FakeHelpLinks help;
    QWidget host;
};

} // namespace

TEST_F(ApprovalSheet, TheOlderRequestShowsFirstAndEachAllowMovesOnWithFreshState)
{
    const QString older = ask("codex", "Bash", "ls -la");
    const QString newer = ask("claude", "Edit");
    auto presenter = present();
    ASSERT_TRUE(waitUntil([&] { return shows(*presenter, older); }));
    PermissionApprovalSheet *first = presenter->sheet();
    EXPECT_EQ(first->parentWidget(), &host);
    EXPECT_EQ(first->windowModality(), Qt::WindowModal);
    EXPECT_EQ(first->width(), PermissionApprovalSheet::sheetWidth);
    EXPECT_EQ(first->agentTag(), QString("Codex"));
    EXPECT_EQ(first->accessibleName(), QString("Permission request: Bash"));

    // Escape and closing the window leave the sheet up.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Sent straight to the sheet, so the result doesn't depend on which window the platform has
    // made active.
    QApplication::sendEvent(first, &escape);
    first->close();
    EXPECT_TRUE(first->isVisible());

    // The first "Deny" only opens the reason; a reason typed then goes with "Allow" too.
    first->button("deny")->click();
    EXPECT_TRUE(first->showsReason());
    EXPECT_TRUE(first->reasonField()->isVisible());
    // Read at the server: the first click on "Deny" must not have sent anything yet.
    EXPECT_FALSE(stored(older).contains("decision"));
    first->reasonField()->setPlainText("  looks safe \n");

    // Return presses "Allow" (focus away from the reason field, which takes new lines).
    first->button("approve")->setFocus();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(first, &enter);
    // Set within the key press itself, before any reply. The three buttons are disabled at the
    // same time, so a second decision can't follow the first.
    EXPECT_EQ(first->submitting(), QString("approve"));
    for (const QString decision : {"deny", "allow_always", "approve"})
        EXPECT_FALSE(first->button(decision)->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return shows(*presenter, newer); }));
    EXPECT_EQ(stored(older).value("decision").toString(), "approve");
    EXPECT_EQ(stored(older).value("reason").toString(), "  looks safe \n") << "as typed";

    // Fetched again, as `first` belongs to the request already decided. The checks that follow
    // show that the reason, failure and submitting state did not carry over.
    PermissionApprovalSheet *second = presenter->sheet();
    EXPECT_FALSE(second->showsReason());
    EXPECT_FALSE(second->failed());
    EXPECT_FALSE(second->submitting());
    EXPECT_EQ(second->agentTag(), QString("Unknown agent"));
    second->button("allow_always")->click();
    // No request is left, so the presenter closes instead of moving on, and its sheet pointer goes
    // back to null.
    ASSERT_TRUE(waitUntil([&] { return !presenter->presented(); }));
    EXPECT_EQ(presenter->sheet(), nullptr);
    EXPECT_EQ(stored(newer).value("decision").toString(), "allow_always");
}

// The help page a person opens from the sheet names its buttons as the sheet shows them.
TEST_F(ApprovalSheet, TheApprovalsHelpPageNamesTheSheetsButtons)
{
    const QString id = ask("codex", "Bash", "ls -la");
    auto presenter = present();
    ASSERT_TRUE(waitUntil([&] { return shows(*presenter, id); }));
    const SharedHelpCorpus corpus;
    const HelpPage *page = corpus.get().page(QStringLiteral("approvals"));
    ASSERT_TRUE(page);
    for (const QString decision : {"approve", "deny"}) {
        const QString shown = presenter->sheet()->button(decision)->accessibleName();
        // An empty name would turn the search below into one for "****", which says nothing about
        // the button.
        ASSERT_FALSE(shown.isEmpty());
        // The page must hold the label in bold: a button reading "Allow" needs "**Allow**" in the
        // body. Changing either side alone makes this fail.
        EXPECT_TRUE(page->body.contains("**" + shown + "**")) << shown.toStdString();
    }
}

TEST_F(ApprovalSheet, ASecondDenySendsTheReasonAsTypedOrNoneForBlanks)
{
    // Filed first and so one second older, which is why its sheet comes up before the one for
    // `reasoned`.
    const QString blank = ask("codex", "Bash");
    const QString reasoned = ask("codex", "Edit");
    auto presenter = present();
    ASSERT_TRUE(waitUntil([&] { return shows(*presenter, blank); }));
    presenter->sheet()->button("deny")->click();
    presenter->sheet()->reasonField()->setPlainText(" \n\t ");
    // The first click opened the reason field; this one sends the denial.
    presenter->sheet()->button("deny")->click();
    ASSERT_TRUE(waitUntil([&] { return shows(*presenter, reasoned); }));
    EXPECT_EQ(stored(blank).value("decision").toString(), "deny");
    // Accepts a missing key as well as a null value; what must not be stored is a string, even an
    // empty one.
    EXPECT_FALSE(stored(blank).contains("reason") && stored(blank).value("reason").isString());
    presenter->sheet()->button("deny")->click();
    presenter->sheet()->reasonField()->setPlainText("\nnot in prod\n");
    presenter->sheet()->button("deny")->click();
    ASSERT_TRUE(waitUntil([&] { return !presenter->presented(); }));
    // The line breaks at both ends survive: blanks decide whether there is a reason, but are not
    // trimmed from one.
    EXPECT_EQ(stored(reasoned).value("reason").toString(), "\nnot in prod\n");
}

TEST_F(ApprovalSheet, ARefusedDecisionShowsTheFailureLineUntilTheNextTry)
{
    // Lives 5 seconds, so the 10-second step below puts it past its end. That step has to wait
    // until the sheet is up, since the test needs a sheet open on an expired request.
    const QString id = ask("codex", "Bash", "{}", 5);
    auto presenter = present();
    ASSERT_TRUE(waitUntil([&] { return shows(*presenter, id); }));
    PermissionApprovalSheet *sheet = presenter->sheet();
    clock.advance(10s); // the request expires at the stand-in
    sheet->button("approve")->click();
    ASSERT_TRUE(waitUntil([&] { return sheet->failed(); }));
    EXPECT_TRUE(sheet->failureLine()->isVisible());
    EXPECT_EQ(sheet->failureLine()->text(),
              QString("Couldn't record your decision. It may have expired or been decided "
                      "elsewhere."));
    // After a refusal the same sheet stays and its buttons work again, so the person can try once
    // more.
    EXPECT_TRUE(sheet->button("approve")->isEnabled());
    EXPECT_EQ(presenter->sheet(), sheet);
    sheet->button("allow_always")->click();
    // The old failure is cleared as soon as the next try starts, before its answer. The request is
    // still expired, so the last wait sees the line come back.
    EXPECT_FALSE(sheet->failed());
    EXPECT_FALSE(sheet->failureLine()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return sheet->failed(); }));
}

TEST_F(ApprovalSheet, NothingOpensWhileSetupHoldsAndTheOldestOpensWhenItEnds)
{
    const QString id = ask("codex", "Bash");
    auto presenter = present(true);
    // Waits until the centre has the request; otherwise a missing sheet could just mean that
    // nothing had arrived yet.
    ASSERT_TRUE(waitUntil([&] { return center->pending().size() == 1; }));
    // Gives the presenter time to open a sheet wrongly before its absence is checked.
    TestSupport::processEventsFor(50ms);
    EXPECT_EQ(presenter->sheet(), nullptr);
    presenter->setHoldForSetup(false);
    ASSERT_TRUE(waitUntil([&] { return shows(*presenter, id); }));
}

TEST_F(ApprovalSheet, ALongDetailScrollsInsideItsPanel)
{
    // Sixty lines are meant to outgrow the panel, so the height check meets the cap and not the
    // text's natural height.
    QStringList lines;
    for (int i = 0; i < 60; ++i)
        lines << QStringLiteral("line %1 of a long command").arg(i);
    const QString id = ask("codex", "Bash", lines.join('\n'));
    auto presenter = present();
    ASSERT_TRUE(waitUntil([&] { return shows(*presenter, id); }));
    QTextEdit *detail = presenter->sheet()->detailView();
    EXPECT_EQ(detail->height(), PermissionApprovalSheet::detailMaxHeight);
    EXPECT_TRUE(detail->isReadOnly());
    EXPECT_TRUE(detail->textInteractionFlags() & Qt::TextSelectableByMouse);
    // A maximum above 0 means that part of the text lies outside the view and can be scrolled to,
    // rather than being cut off.
    EXPECT_GT(detail->verticalScrollBar()->maximum(), 0);
}

TEST(PermissionRisk, TheRiskPicksThePillTone)
{
    EXPECT_EQ(permissionRiskStatus("high"), TWStatus::Error);
    EXPECT_EQ(permissionRiskStatus("low"), TWStatus::Neutral);
    EXPECT_EQ(permissionRiskStatus("medium"), TWStatus::Warning);
    // The match is case-sensitive: "High" is not "high" and gets the warning tone, as does an
    // empty risk. An unrecognised risk is thus not shown as neutral.
    EXPECT_EQ(permissionRiskStatus("High"), TWStatus::Warning);
    EXPECT_EQ(permissionRiskStatus(""), TWStatus::Warning);
}

TEST(PermissionPresentation, ChoosesTheOldestUnlessHeldOrAlreadyShown)
{
    PermissionRequest a;
    a.id = "a";
    // The arguments are whether setup holds, the oldest pending request and the id now shown. The
    // hold wins even though a request is waiting.
    EXPECT_FALSE(nextPermissionPresentation(true, a, std::nullopt).change);
    EXPECT_FALSE(nextPermissionPresentation(false, std::nullopt, std::nullopt).change);
    // The request is already on screen; a change here would replace its sheet and lose a reason
    // being typed.
    EXPECT_FALSE(nextPermissionPresentation(false, a, QString("a")).change);
    // Another id is shown, so the step replaces it: "b" gives way to "a".
    const PermissionPresentationStep show = nextPermissionPresentation(false, a, QString("b"));
    EXPECT_TRUE(show.change);
    EXPECT_EQ(show.request->id, QString("a"));
    // Nothing is pending but "a" is still up. The step reports a change without a request, which
    // means close.
    const PermissionPresentationStep close
        = nextPermissionPresentation(false, std::nullopt, QString("a"));
    EXPECT_TRUE(close.change);
    EXPECT_FALSE(close.request);
}

} // namespace permission_approval_sheet_test

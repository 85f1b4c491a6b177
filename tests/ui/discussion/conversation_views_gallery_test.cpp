// Renders the conversation's support views, the agent views and the permission views in both
// schemes, fed from the local stand-in where the data comes from the server, into
// TALLOWIN_SCREENSHOT_DIR. Skipped without that folder.
#include "../fake_help_links.h"
#include "agents/agent_attention_registry.h"
#include "diagnostics/defect_corpus.h"
#include "discussion/discussion_service.h"
#include "onboarding/script_console.h"
#include "permission_requests.h"
#include "quiet_roster_parts.h"
#include "realtime/workspace_roster_store.h"
#include "roster_agents.h"
#include "stand_in_client.h"
#include "task_runner.h"
#include "teams/recipe_store.h"
#include "ui/agents/agent_avatar.h"
#include "ui/agents/agent_stat_card.h"
#include "ui/agents/thinking_dots.h"
#include "ui/discussion/permission_approval_sheet.h"
#include "ui/discussion/permission_request_row.h"
#include "ui/discussion/permission_request_stack.h"
#include "ui/discussion/recipe_run_pill.h"
#include "ui/discussion/recovery_affordance_row.h"
#include "ui/discussion/reply_arc_caption_view.h"
#include "ui/discussion/scope_views.h"
#include "ui/discussion/staffing_views.h"
#include "ui/discussion/transcript_skeleton.h"
#include "ui/discussion/waiting_questions_pill.h"
#include "ui/kit/dialog_center.h"
#include "ui/kit/dialog_host.h"
#include "ui/kit/report_bug_menu.h"
#include "ui/kit/skeletons.h"
#include "ui/kit/theme.h"
#include "usage/agent_usage_registry.h"

#include <QApplication>
#include <QCoroTimer>
#include <QDir>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace conversation_views_gallery_test {

using LocalCloud::PermissionRequests;
using namespace std::chrono_literals;

namespace {

// A page of the gallery: the views on the canvas colour, one under another.
class GalleryPage final : public QWidget
{
public:
    // The width is fixed and the height is left to the column, so a page's pictures keep one width
    // and grow downward with what is added. A page is built without a parent, which makes it a
    // window of its own that `shoot` can show and grab.
    explicit GalleryPage(int width)
    {
        setFixedWidth(width);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(20, 20, 20, 20);
        column->setSpacing(16);
    }
    // The page becomes the view's parent here, so deleting the page deletes the views with it;
    // callers pass a plain `new` and keep no ownership. The default empty alignment stretches a
    // view across the column, while `Qt::AlignLeft` leaves it at its own preferred width, as pills
    // and single rows need.
    void add(QWidget *view, Qt::Alignment alignment = {})
    {
        view->setParent(this);
        // The cast relies on the constructor having installed a QVBoxLayout as the page's layout;
        // giving the page another kind of layout would break it.
        static_cast<QVBoxLayout *>(layout())->addWidget(view, 0, alignment);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The colour is resolved at paint time for this widget, so it follows the scheme in force
        // when the picture is taken. The temporary painter ends with the statement, before the
        // paint event returns.
        QPainter(this).fillRect(rect(), Tokens::canvas.resolve(this));
    }
};

// Answers persona questions from fixed tables, so avatars and staffing views can be drawn without
// a recipe store behind them. The ids have to match the agents `SetUp` puts in the roster,
// otherwise the views find no persona for them.
struct NoStore final : PersonaReading
{
    QHash<QString, QString> personaByAgent() const override
    {
        return {{"codex", "backend-dev"}, {"claude", "tech-lead"}, {"cursor", "designer"}};
    }
    QSet<QString> roomTeamAgentIds(const std::optional<QString> &) const override
    {
        // The room asked about is ignored: each room, and no room at all, gets the same three
        // agents.
        return {"codex", "claude", "cursor"};
    }
    // Claude is left out on purpose of variety in the tables: it has a persona but no avatar
    // number, while Codex and Cursor have both.
    QHash<QString, int> avatarByAgent() const override { return {{"codex", 3}, {"cursor", 6}}; }
};

// Holds what the views need for as long as a test runs. `StandInClient` is a base class, so its
// clock exists before the members below that are built from it. A test normally builds its data
// first, then hands `shoot` a function that makes the page.
class Gallery
    : public testing::Test
    , public TestSupport::StandInClient
{
protected:
    void SetUp() override
    {
        dir = qEnvironmentVariable("TALLOWIN_SCREENSHOT_DIR");
        // Skipping here returns from `SetUp` and keeps the test body from running. It comes before
        // the check on the cloud, so a run without the folder reports a skip and not a failure.
        if (dir.isEmpty())
            GTEST_SKIP() << "no TALLOWIN_SCREENSHOT_DIR";
        ASSERT_TRUE(cloud);
        // Creates parent folders too and is content with a folder that exists. The result is not
        // looked at; an unusable folder shows up as failed saves later.
        QDir().mkpath(dir);
        // Cursor is given no status, unlike the other two, so the gallery has an agent that is not
        // online. The order matters as well: `ConversationControls` takes its coordinator by index
        // from this list.
        roster.setAgents({rosterAgent("codex", "Codex", {.kind = "codex", .status = "online"}),
                          rosterAgent("claude", "Claude", {.kind = "claude", .status = "online"}),
                          rosterAgent("cursor", "Cursor", {.kind = "cursor"})});
    }

    // Saves the page made by `make` once per scheme.
    void shoot(const QString &name, const std::function<QWidget *()> &make)
    {
        for (const ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
            // The scheme is set before the page is built, because some views are handed colours or
            // read the scheme while they are constructed.
            theme.setSchemeOverride(scheme);
            std::unique_ptr<QWidget> page(make());
            page->show();
            // Gives layout, painting and zero-delay timers time to run. Work that `make` only
            // queued, such as opening a dialog, happens in this wait and so gets into the picture.
            TestSupport::processEventsFor(150ms);
            const QString file = name + (scheme == ColorScheme::Dark ? "-dark.png" : "-light.png");
            // A failed save is reported without stopping, so the other scheme is still drawn and
            // the override below is still lifted. With the name `avatars` the two files are
            // `avatars-light.png` and `avatars-dark.png`.
            EXPECT_TRUE(page->grab().save(QDir(dir).filePath(file))) << file.toStdString();
        }
        theme.setSchemeOverride(std::nullopt);
    }

    QString dir;
    Theme theme {*qApp};
    // Declared before `roster`, which takes its collaborators from here. Members are built in this
    // order and destroyed in reverse, so the roster is gone before the parts it was given.
    TestSupport::QuietRosterParts rosterParts {clock};
    WorkspaceRosterStore roster {clock, clock, rosterParts.collaborators()};
    FakeHelpLinks help;
    TWDialogCenter dialogs;
    NoStore recipes;
};

} // namespace

TEST_F(Gallery, PermissionRowsAndStacksFromTheStandIn)
{
    auto &requests = cloud->state().area<PermissionRequests>();
    const QString bash = requests
                             .create(cloud->state(), ws, "codex", "Run Bash",
                                     "npm run build && rm -rf dist/cache", 300)
                             .value("id")
                             .toString();
    const QString edit = requests.create(cloud->state(), ws, "claude", "Edit src/app.ts", "", 300)
                             .value("id")
                             .toString();
    // This one gets 5 where the others get 300, so moving the clock on by 10 seconds passes its
    // expiry and leaves the other two open.
    const QString web = requests
                            .create(cloud->state(), ws, "cursor", "Fetch a web page",
                                    "https://example.com/docs", 5)
                            .value("id")
                            .toString();
    DiscussionService service(*client);
    const auto listed = TestSupport::runTask(service.listPermissionRequests(ws, std::nullopt));
    ASSERT_TRUE(listed && listed->ok());
    // The rows below pair `parsed.at(0)` with `bash`, `at(1)` with `edit` and `at(2)` with `web`,
    // so they count on the listing keeping the order of creation. Only the first has its risk
    // replaced, by "high", to get a high-risk row beside the ones with the risk the server gave.
    QList<ParsedPermissionRequest> parsed;
    for (const PermissionRequest &r : listed->value())
        parsed.append({r.id, r.agentId, r.action, r.detail, r.id == bash ? "high" : r.risk,
                       r.options, QDateTime::fromString(r.expiresAt, Qt::ISODate)});
    // Fatal, because the code below indexes up to `at(2)` without looking again.
    ASSERT_EQ(parsed.size(), 3);
    clock.advance(10s); // the third expires
    // Taken after the clock has moved: if it read T before the advance, it now reads T+10 s and
    // `asked` is T-20 s. The rows then show a request that has been waiting for 30 seconds.
    const QDateTime asked = clock.now().addSecs(-30);
    // Makes a decision handler tied to one request. The id is copied into the inner function
    // because the row calls it later, when the outer call is long over; the row itself supplies
    // only the option and the reason.
    const auto decideAtStandIn = [this](const QString &id) {
        return [this, id](QString option, std::optional<QString> reason) {
            return sendPermissionDecision(*client, ws, id, option, reason);
        };
    };
    shoot("permission-rows", [&] {
        auto *page = new GalleryPage(640);
        // Pending, with its details open and the reason entry.
        auto *pending
            = new PermissionRequestRow(parsed.at(0), std::nullopt, asked, decideAtStandIn(bash),
                                       roster, clock, ReportBugMenu::none());
        pending->toggleDetails();
        // Denying opens the reason entry first, so nothing has been decided yet and the row is
        // still pending in the picture.
        pending->pressDeny();
        page->add(pending);
        // Deciding.
        auto *deciding = new PermissionRequestRow(
            parsed.at(1), std::nullopt, asked,
            [](QString, std::optional<QString>) -> QCoro::Task<PermissionDecisionResult> {
                // An hour is far longer than the wait in `shoot`, so the answer never arrives
                // before the grab and the row stays in its deciding state.
                co_await QCoro::sleepFor(std::chrono::hours(1));
                co_return PermissionDecisionResult {};
            },
            roster, clock, ReportBugMenu::none());
        deciding->pressApprove();
        page->add(deciding);
        // Failed.
        auto *failed = new PermissionRequestRow(
            parsed.at(1), std::nullopt, asked,
            [](QString, std::optional<QString>) -> QCoro::Task<PermissionDecisionResult> {
                // A default-made result counts as a failed decision. There is nothing to wait for
                // in this task, so the row reaches the failed state within the normal wait.
                co_return PermissionDecisionResult {};
            },
            roster, clock, ReportBugMenu::none());
        failed->pressApprove();
        page->add(failed);
        // Expired at the stand-in.
        page->add(new PermissionRequestRow(parsed.at(2), std::nullopt, asked, decideAtStandIn(web),
                                           roster, clock, ReportBugMenu::none()));
        // Decided by the server, with who and why.
        page->add(new PermissionRequestRow(
            parsed.at(0),
            PermissionDecision {"deny", "denied", QString("too broad"), QString("dev")}, asked,
            decideAtStandIn(bash), roster, clock, ReportBugMenu::none()));
        // Answered here: approved, then refused by the stand-in as decided elsewhere.
        for (const QString &id : {edit, edit}) {
            auto *row
                = new PermissionRequestRow(parsed.at(1), std::nullopt, asked, decideAtStandIn(id),
                                           roster, clock, ReportBugMenu::none());
            row->pressApprove();
            EXPECT_TRUE(TestSupport::waitUntil([&] { return row->state().settled(); }));
            page->add(row);
        }
        return page;
    });

    // The stack gets the same three requests, but with decisions set by hand and not by pressing,
    // so its pictures do not depend on what the rows above sent.
    QList<PermissionRequestStackItem> items;
    for (const ParsedPermissionRequest &request : parsed)
        items.append({request, std::nullopt, asked});
    // Settles only the middle item, so the stack mixes a decided request with an open one and an
    // expired one.
    items[1].decision = PermissionDecision {"approve", "approved", std::nullopt, QString("dev")};
    // A new stack starts folded, so only the second round needs the toggle. Each round saves a
    // light and a dark picture, four files in all.
    for (const bool unfolded : {false, true})
        shoot(unfolded ? "permission-stack-unfolded" : "permission-stack-folded", [&] {
            auto *page = new GalleryPage(640);
            auto *stack = new PermissionRequestStack(
                items,
                [this](QString id, QString option, std::optional<QString> reason) {
                    // One handler serves the whole stack, so the id arrives as an argument here,
                    // where a single row has it bound in advance. Nothing is pressed in these
                    // pictures, so it is not called.
                    return sendPermissionDecision(*client, ws, id, option, reason);
                },
                roster, clock, ReportBugMenu::none());
            if (unfolded)
                stack->toggle();
            page->add(stack);
            return page;
        });
}

// Draws the sheet in four states by its own loop and not through `shoot`, because the sheet is a
// window itself and has to be pressed after it is shown.
TEST_F(Gallery, PermissionApprovalSheetStates)
{
    const PermissionRequest request {.id = "perm_1",
                                     .agentId = "codex",
                                     .action = "Run Bash",
                                     .detail = "npm run build && rm -rf dist/cache",
                                     .risk = "high"};
    // Keeps a submitted sheet waiting well past the grab, which gives the "sending" picture. The
    // "open" and "reason" states use it too, though they submit nothing.
    const auto heldDecision = [](QString, std::optional<QString>) -> QCoro::Task<bool> {
        co_await QCoro::sleepFor(std::chrono::hours(1));
        co_return true;
    };
    // Answers false at once, so the sheet has moved on from sending to failed by the time it is
    // grabbed.
    const auto refusedDecision
        = [](QString, std::optional<QString>) -> QCoro::Task<bool> { co_return false; };
    // Each entry is the name that goes into the file name, the handler that decides how a
    // submission ends, and the press that brings the sheet into the state. The "failed" entry in
    // dark becomes `permission-sheet-failed-dark.png`.
    const struct
    {
        const char *name;
        PermissionApprovalSheet::OnDecide onDecide;
        std::function<void(PermissionApprovalSheet &)> press;
    } states[] = {
        {"open", heldDecision, [](PermissionApprovalSheet &) {}},
        {"reason", heldDecision, [](PermissionApprovalSheet &sheet) { sheet.pressDeny(); }},
        {"sending", heldDecision,
         [](PermissionApprovalSheet &sheet) { sheet.submit(QStringLiteral("approve")); }},
        {"failed", refusedDecision,
         [](PermissionApprovalSheet &sheet) { sheet.submit(QStringLiteral("allow_always")); }},
    };
    for (const auto &state : states) {
        for (const ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
            theme.setSchemeOverride(scheme);
            // A fresh sheet for each state and scheme, so a submission or an opened reason entry
            // does not carry over into the next picture.
            PermissionApprovalSheet sheet(request, state.onDecide, roster, help);
            sheet.show();
            state.press(sheet);
            TestSupport::processEventsFor(150ms);
            const QString file = QStringLiteral("permission-sheet-") + state.name
                + (scheme == ColorScheme::Dark ? "-dark.png" : "-light.png");
            EXPECT_TRUE(sheet.grab().save(QDir(dir).filePath(file))) << file.toStdString();
            sheet.dismiss();
        }
    }
    // This loop sets the override itself, so it also has to lift it, as `shoot` does for its own
    // pages.
    theme.setSchemeOverride(std::nullopt);
}

TEST_F(Gallery, RecoveryRowsAndTheirDialog)
{
    ScriptConsole console; // opens nothing
    shoot("recovery-rows", [&] {
        auto *page = new GalleryPage(560);
        // The kinds are the strings the row chooses its wording and action by; all three rows name
        // the same agent, so the pictures differ by kind alone.
        for (const char *kind : {"tool_too_old", "tool_update_prompt", "tool_usage_limit"})
            page->add(new RecoveryAffordanceRow(
                          {kind, {"codex"}},
                          RecoveryAffordanceRow::Services {roster, console, dialogs, help, [] {},
                                                           [](const QString &) {}}),
                      Qt::AlignLeft);
        return page;
    });
    shoot("recovery-dialog", [&] {
        auto *page = new GalleryPage(560);
        // The page holds one short row and would shrink to it; the minimum height leaves room for
        // the dialog drawn over the page.
        page->setMinimumHeight(380);
        auto *row = new RecoveryAffordanceRow(
            {"tool_update_prompt", {"llama"}},
            RecoveryAffordanceRow::Services {roster, console, dialogs, help, [] {},
                                             [](const QString &) {}});
        page->add(row, Qt::AlignLeft | Qt::AlignTop);
        // The page and the dialog host carry the same id, 1, which is how a dialog asked for by
        // the row finds the host on this page. With different numbers the picture would show the
        // row alone.
        setDialogWindowId(page, 1);
        new TWDialogHost(dialogs, page, 1, help, {});
        // Delayed until events are processed, because `make` runs before the page is shown. Naming
        // `row` as the context drops the call if the row is deleted first.
        QTimer::singleShot(0, row, [row] { row->updateTool(); });
        return page;
    });
}

TEST_F(Gallery, AgentViews)
{
    shoot("avatars", [&] {
        auto *page = new GalleryPage(420);
        auto *line = new QWidget;
        auto *row = new QHBoxLayout(line);
        row->setSpacing(12);
        // Builds one avatar and puts it in the line. The recipes are passed by address, so they
        // must outlive the view; they are a member of the fixture and do. Without an index the
        // picture is left to the recipes and the agent's id and name.
        const auto avatar = [&](const QString &id, const QString &name, bool online,
                                std::optional<int> index = std::nullopt) {
            auto *view = new AgentAvatar(id, name, std::nullopt, 40, online, index);
            view->setRecipes(&recipes);
            row->addWidget(view);
        };
        // The calls cover an agent with a persona and an avatar number (Codex), one with a persona
        // only (Claude), agents the recipes do not know, one with an explicit index of 5, and two
        // that are offline.
        avatar("codex", "Codex", true);
        avatar("ondrel", "Ondrel", true);
        avatar("x", "Picture", true, 5);
        avatar("claude", "Claude", true);
        avatar("nova", "nova", true);
        avatar("codex", "Codex", false);
        avatar("claude", "Claude", false);
        row->addWidget(new ThinkingDots(Tokens::inkTertiary.resolve(ColorScheme::Light), 5));
        // Takes up the spare width, so the avatars stay together at the left and do not spread
        // over the line.
        row->addStretch(1);
        page->add(line);
        return page;
    });
    AgentPauseRegistry pauses;
    // Claude is online in the roster, so the "paused" card gets its state from this registry and
    // not from the agent's status.
    pauses.setPaused("claude", true);
    AgentUsageRegistry usage;
    const ContextWindowTable windows;
    DefectCorpus defects;
    const auto reading = [](std::optional<ContextFill> context) {
        return AgentUsageReading {.context = context, .model = QStringLiteral("gpt-5")};
    };
    // The context figures give a low and a high fill: 25000 of 200000 is 12.5 percent, 150000 of
    // 200000 is 75 percent. Cursor and Llama have a model but no context, so their cards are drawn
    // without a fill.
    usage.update({{"codex", reading(ContextFill {25000, 200000})},
                  {"claude", reading(ContextFill {150000, 200000})},
                  {"cursor", reading(std::nullopt)},
                  {"llama", reading(std::nullopt)}},
                 QDateTime());
    // The first part of each pair ends the file name. The agents are made here and not read from
    // the roster, which allows a Llama card although `SetUp` adds no such agent.
    const QList<std::pair<QString, DiscussionAgent>> cards {
        {"online", rosterAgent("codex", "Codex", {.kind = "codex", .status = "online"})},
        {"paused", rosterAgent("claude", "Claude", {.kind = "claude", .status = "online"})},
        {"offline", rosterAgent("cursor", "Cursor", {.kind = "cursor"})},
        {"local", rosterAgent("llama", "Llama", {.kind = "ollama", .status = "online"})}};
    for (const auto &[state, row] : cards)
        shoot("stat-card-" + state, [&, row = row] {
            auto *page = new GalleryPage(328);
            const auto nothing = [] {};
            page->add(new AgentStatCard(
                row, {nothing, nothing, nothing, nothing}, *client, std::nullopt,
                {usage, pauses, windows, [](const QString &) { return false; }, defects, dialogs,
                 [](const DiscussionAgent &) { return std::optional<AgentLiveStateInputs>(); }}));
            return page;
        });
}

TEST_F(Gallery, ConversationControls)
{
    const QList<DiscussionAgent> agents = roster.agents();
    const ParsedStaffingPlan api {
        "plan_1",
        "room_1",
        {{"api", "API", QString("Endpoints for billing"), "backend-dev", std::nullopt},
         {"ui", "Screens", std::nullopt, "designer", QString("Owns the component kit")}},
        "claude"};
    // The counterpart to the first plan, whose personas both belong to an agent in `NoStore`. Here
    // "senior-tester" belongs to none of them and the second part names no persona, so the popover
    // also shows parts without a matching agent.
    const ParsedStaffingPlan qa {"plan_2",
                                 "room_1",
                                 {{"qa", "Test plan", std::nullopt, "senior-tester", std::nullopt},
                                  {"docs", "Docs", std::nullopt, "", std::nullopt}},
                                 "codex"};
    // Worked out once, as both plans are for `room_1`. The popover looks candidates up by plan id,
    // so the keys "plan_1" and "plan_2" below must equal the ids in the plans.
    const auto candidates
        = staffingCandidates("room_1", agents, QString("claude"), recipes, nullptr);
    shoot("staffing-popover", [&] {
        auto *page = new GalleryPage(480);
        page->add(new StaffingPlansPopover(
            {api, qa}, {{"plan_1", candidates}, {"plan_2", candidates}}, agents,
            [](ParsedStaffingPlan, QList<StaffingAssignment>) -> QCoro::Task<bool> {
                co_return true;
            },
            [](ParsedStaffingPlan) -> QCoro::Task<bool> { co_return true; }, [] {}, roster,
            recipes));
        return page;
    });
    // "Review" has an empty instruction, to show a step with a title only. The step ids are all
    // null, so nothing here may tell the steps apart by id.
    const WorkflowRecipe recipe {"ship-it",
                                 "Ship a feature",
                                 "From a sketch to a release, one reviewed step at a time.",
                                 {{QUuid(), "Sketch", "Agree the shape with the person"},
                                  {QUuid(), "Build", "Small commits, tests first"},
                                  {QUuid(), "Review", ""},
                                  {QUuid(), "Release", "Tag and announce"}}};
    shoot("recipe-pill", [&] {
        auto *page = new GalleryPage(380);
        page->add(new RecipeRunPill(recipe, [] {}), Qt::AlignLeft);
        page->add(recipeStepsView(recipe, nullptr), Qt::AlignLeft);
        return page;
    });
    // Index 1 is Claude, following the order in which `SetUp` lists the agents.
    DiscussionAgent coordinator = agents.at(1);
    shoot("scope-banner", [&] {
        auto *page = new GalleryPage(640);
        page->add(new ScopeLensBanner(
            "Release plan", coordinator, std::nullopt, [] {}, [] {}));
        page->add(new ScopeLensBanner(
            "Lobby", coordinator,
            QString("Mentioned agents reply in the general channel, not in a thread"), {}, [] {}));
        return page;
    });
    // Only the fields set here matter to the picture. The parent id differs from the message's
    // own, which makes it a reply.
    DiscussionMessage message;
    message.id = "evt_41";
    message.seq = 41;
    message.displayName = "Codex";
    message.agentID = "codex";
    message.parentEventId = "evt_12";
    shoot("scope-inspector", [&] {
        auto *page = new GalleryPage(380);
        // The two discussion ids differ, so the inspector has a message that belongs to another
        // discussion than the one being viewed.
        page->add(new ThreadScopeInspector(message, QString("disc_other"), true,
                                           QString("disc_here"), "Release plan", [] {}));
        return page;
    });
    // Lives outside the page function, so it outlasts the pages of both passes that hold a
    // skeleton driven by it.
    ShimmerClock shimmer(clock);
    shoot("waiting-pill-and-skeleton", [&] {
        auto *page = new GalleryPage(640);
        page->add(new WaitingQuestionsPill(2, false, std::nullopt, 18s, clock), Qt::AlignLeft);
        page->add(new WaitingQuestionsPill(1, true, QString("Staffing plan waiting"), 18s, clock),
                  Qt::AlignLeft);
        auto *skeleton = new TranscriptSkeleton(4, "Loading conversation", shimmer);
        // Sets the height the placeholder lines have to fill; otherwise the column would go by the
        // skeleton's own size hint.
        skeleton->setFixedHeight(420);
        page->add(skeleton);
        return page;
    });
    shoot("reply-arc-captions", [&] {
        auto *page = new GalleryPage(520);
        // Each entry is the stage, the agent's name and whether the delivery was observed.
        // `delivered` is listed twice with only that last flag changed, so the two captions can be
        // compared side by side.
        const QList<std::tuple<ReplyArcStage, QString, bool>> stages {
            {ReplyArcStage::sent(), "", false},
            {ReplyArcStage::delivering(), "", false},
            {ReplyArcStage::delivered(), "Codex", true},
            {ReplyArcStage::delivered(), "Codex", false},
            {ReplyArcStage::waking("codex"), "Codex", false},
            {ReplyArcStage::held("cursor"), "Cursor", false},
            {ReplyArcStage::chasing(2, 3), "", false},
            {ReplyArcStage::fallback("claude"), "Claude", false},
            {ReplyArcStage::needsYou("no reply"), "", false}};
        for (const auto &[stage, name, observed] : stages)
            page->add(new ReplyArcCaptionView(stage, name, observed));
        return page;
    });
}

} // namespace conversation_views_gallery_test

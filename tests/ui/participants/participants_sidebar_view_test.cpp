// The participants column on screen, offscreen: its groups, faces and toggle, the bulk menu and
// the shut-down question, the weak lead's question, Copy Log through the clipboard, the work
// line and aura of a working agent, the skeleton; and the running program's Lobby with the
// column beside it. With TALLOWIN_SCREENSHOT_DIR set, saves them in both schemes.
#include "participants_world.h"

#include "settled_layout.h"
#include "started_program.h"
#include "task_board.h"
#include "ui/agents/agent_stat_card.h"
#include "ui/kit/attention_cues.h"
#include "ui/kit/dialog_center.h"
#include "ui/kit/skeletons.h"
#include "ui/kit/theme.h"
#include "ui/participants/participant_row.h"
#include "ui/participants/participant_work_line.h"
#include "ui/participants/participants_sidebar.h"
#include "ui/participants/working_aura.h"
#include "ui/shell/coordination_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QHBoxLayout>
#include <QMenu>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace participants_sidebar_view_test {

namespace {

using namespace std::chrono_literals;
using namespace participants_world;
using TestSupport::waitUntil;

// Flattens a menu into its titles, with a dash for each separator, so that one list comparison
// checks wording, order and grouping together.
QStringList actionTitles(const QMenu &menu)
{
    QStringList titles;
    for (QAction *action : menu.actions())
        titles << (action->isSeparator() ? QStringLiteral("—") : action->text());
    return titles;
}

// The title must match in full, count and ellipsis included, as in "Shut down 4 running…". A miss
// records a failure that names the title and returns null.
QAction *actionTitled(const QMenu &menu, const QString &title)
{
    for (QAction *action : menu.actions()) {
        if (action->text() == title)
            return action;
    }
    ADD_FAILURE() << "no item " << title.toStdString();
    return nullptr;
}

// The callbacks given to the sidebar write what was asked of them into string lists instead of
// carrying it out, so a test reads the sidebar's requests back as plain text. The sidebars are
// locals of the test bodies and go before the fixture does, which the callbacks need because they
// capture it.
class SidebarView
    : public testing::Test
    , protected World
{
protected:
    // A fatal failure in SetUp keeps GoogleTest from running the test body, so the tests may use
    // the cloud without checking it again.
    void SetUp() override { ASSERT_TRUE(cloud); }

    // Builds a new model and view at each call. What a test wants on show from the start, such as
    // the seeded team, a current recipe or a visible card, is set up before this call; the
    // skeleton test relies on calling it with nothing seeded.
    std::unique_ptr<ParticipantsSidebar> makeSidebar()
    {
        // Starts from the quiet set and replaces the callbacks that the tests read back or, for
        // the clipboard, need for real.
        ParticipantsSidebarActions actions = quietActions();
        actions.onWake = [this](const DiscussionAgent &agent) { woken << agent.agentId; };
        actions.onReveal = [this](const DiscussionAgent &agent) { revealed << agent.agentId; };
        // Shares its list with onReveal, so an entry in revealed does not tell which of the two
        // was called.
        actions.onAttend = [this](const DiscussionAgent &agent) { revealed << agent.agentId; };
        actions.onAction = [this](const DiscussionAgent &agent, ParticipantMenuAction) {
            acted << agent.agentId;
        };
        // One bulk request becomes one entry, such as "wake:dee-a,ed,fa". The ids keep the order
        // they came in, so comparing the string checks the kind, the members and their order, and
        // the list's size counts the requests.
        actions.onBulk = [this](const QList<DiscussionAgent> &agents, ParticipantBulkKind kind) {
            bulk << (kind == ParticipantBulkKind::Wake ? "wake:" : "shutdown:")
                    + idsOf(agents).join(",");
        };
        // Writes to the application's real clipboard, which the Copy Log test reads back.
        actions.copyText = [](const QString &text) { QGuiApplication::clipboard()->setText(text); };
        auto model = std::make_unique<ParticipantsSidebarModel>(
            shared(), actions, *client, ParticipantsSidebarScope {ws, {}, {}, {}});
        // The sidebar takes over the model here; from now on tests reach it through
        // sidebar->model().
        auto sidebar = std::make_unique<ParticipantsSidebar>(
            std::move(model), participantsViewServices(shimmer, dialogs), true);
        sidebar->resize(300, 640);
        sidebar->show();
        return sidebar;
    }

    // The part of that name on show: the sidebar keeps its parts and hides what is not due.
    template<typename T = QWidget> T *find(QWidget &root, const QString &name)
    {
        // Several parts may carry the same name, so the first one on show wins and null means none
        // is. isVisibleTo asks whether the part would show if the root did, so the answer does not
        // hang on the root being on screen. A plain findChild would also return hidden parts.
        for (T *part : root.findChildren<T *>(name)) {
            if (part->isVisibleTo(&root))
                return part;
        }
        return nullptr;
    }

    // This clock and the dialog center go into the view services of every sidebar built here, and
    // as fixture members they outlive those sidebars.
    ShimmerClock shimmer {clock};
    TWDialogCenter dialogs;
    QStringList woken, revealed, acted, bulk;
};

} // namespace

TEST_F(SidebarView, ShowsEveryGroupFoldsTheOfflineFacesAndWakesExactlyTheOfflineThree)
{
    seedTeam();
    auto sidebar = makeSidebar();
    // These five have rows at once. gus has one too, yet is in neither bulk request below: four
    // agents are running and three are offline without him.
    for (const char *id : {"ada", "bo", "cy", "lin", "gus"})
        EXPECT_TRUE(find<ParticipantRow>(*sidebar, QStringLiteral("participants.agent.") + id))
            << id;
    // dee-b gets no row and is not counted as offline either: the three faces stand for dee-a, ed
    // and fa, the ids the wake request names.
    EXPECT_FALSE(find(*sidebar, "participants.agent.dee-b"));
    auto *faces = find(*sidebar, "participants.faces");
    ASSERT_TRUE(faces);
    EXPECT_EQ(faces->findChildren<ParticipantFace *>().size(), 3);
    EXPECT_TRUE(find(*sidebar, "participants.attention"));
    EXPECT_TRUE(find(*sidebar, "participants.conflict"));
    EXPECT_EQ(find<ParticipantRow>(*sidebar, "participants.agent.cy")->accessibleName(),
              "Cy, Online, 62% context available");

    auto *toggle = find<QAbstractButton>(*sidebar, "participants.offlineToggle");
    ASSERT_TRUE(toggle);
    EXPECT_EQ(toggle->text(), "Show all");
    toggle->click();
    // Waits for both halves of the change, since a row for dee-a while the faces still show would
    // list the offline agents twice.
    ASSERT_TRUE(waitUntil([&] {
        return find(*sidebar, "participants.agent.dee-a") != nullptr
            && !find(*sidebar, "participants.faces");
    }));

    auto *menuButton = find<QToolButton>(*sidebar, "participants.bulkMenu");
    ASSERT_TRUE(menuButton && menuButton->menu());
    // The counts in the titles are those of the requests that follow: three ids to wake, four to
    // shut down.
    EXPECT_EQ(actionTitles(*menuButton->menu()),
              (QStringList {"Wake all 3 offline", "Shut down 4 running…"}));
    // Waking asks nothing first. The list is compared without a wait, so the request has to arrive
    // within trigger() itself.
    actionTitled(*menuButton->menu(), "Wake all 3 offline")->trigger();
    EXPECT_EQ(bulk, QStringList {"wake:dee-a,ed,fa"});

    // Shut-down asks first, through the kit's dialog.
    actionTitled(*menuButton->menu(), "Shut down 4 running…")->trigger();
    ASSERT_TRUE(waitUntil([&] { return dialogs.hasRequest(); }));
    EXPECT_EQ(dialogs.request()->spec.key, "shutdownAgents");
    // Still just the wake entry: while the question is open, nothing has been asked to shut down.
    EXPECT_EQ(bulk.size(), 1);
    // The test plays the part of the dialog's host, running the primary button's action and then
    // closing the request. The order matters, because the action is read from the request that
    // endRequest finishes.
    dialogs.request()->spec.primary.perform({});
    dialogs.endRequest();
    EXPECT_EQ(bulk.last(), "shutdown:ada,bo,cy,lin");
    // The model keeps its own note of the open question, which has to be cleared along with the
    // dialog.
    EXPECT_FALSE(sidebar->model().confirmingShutdown());
}

TEST_F(SidebarView, RowMenusCopyTheLogAndAskBeforeAWeakLead)
{
    seedTeam();
    auto sidebar = makeSidebar();
    auto *local = find<ParticipantRow>(*sidebar, "participants.agent.lin");
    ASSERT_TRUE(local);
    // Built without a parent, so the pointer here owns the menu and deletes it at the end of the
    // test.
    std::unique_ptr<QMenu> menu(local->buildContextMenu(nullptr));
    EXPECT_EQ(actionTitles(*menu),
              (QStringList {"Restart", "—", "Set as Coordinator", "—", "Copy Log", "—"}));
    // Emptied first, so that the text read below can come only from this trigger and not from an
    // earlier copy.
    QGuiApplication::clipboard()->clear();
    actionTitled(*menu, "Copy Log")->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Transcript of lin");

    actionTitled(*menu, "Set as Coordinator")->trigger();
    ASSERT_TRUE(waitUntil([&] { return dialogs.hasRequest(); }));
    EXPECT_EQ(dialogs.request()->spec.key, "leadBelowFrontier");
    // The question uses the display name, Local Lin, while the row is found by the agent id, lin.
    EXPECT_EQ(dialogs.request()->spec.title, "Make Local Lin the lead anyway?");
    // Closing the request without running its primary action is a refusal: the model drops the
    // candidate and the roster still has no coordinator.
    dialogs.endRequest();
    EXPECT_FALSE(sidebar->model().coordinatorToConfirm());
    EXPECT_EQ(roster.coordinator().agentIdIfAny(), std::nullopt);
}

TEST_F(SidebarView, AWorkingAgentHasItsLiveWorkLineAndAura)
{
    seedTeam();
    auto sidebar = makeSidebar();
    auto *row = find<ParticipantRow>(*sidebar, "participants.agent.bo");
    ASSERT_TRUE(row);
    auto *line = row->findChild<ParticipantWorkLine *>();
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->ticks());
    ASSERT_TRUE(line->readout());
    // The match includes the elapsed time, so it holds as long as no full second is counted before
    // the title is read.
    EXPECT_EQ(line->readout()->title, "Working… · 0s");
    auto *aura = row->findChild<WorkingAura *>();
    ASSERT_TRUE(aura);
    EXPECT_TRUE(aura->isActive());
    // Cy's row has an aura widget as well, merely inactive, so the test asks for its state and not
    // whether it exists.
    EXPECT_FALSE(find<ParticipantRow>(*sidebar, "participants.agent.cy")
                     ->findChild<WorkingAura *>()
                     ->isActive());
}

TEST_F(SidebarView, AnOfflineTeamGetsTheStartButtonWithItsPointerAndTally)
{
    seedTeam();
    // The team consists of the three offline agents, which gives the 3 in the button's tip and the
    // "0 of 3" in the tally. It is made current and written before the sidebar is built, so the
    // view opens on it.
    recipes.deployed = {{"t-off", "Night shift", "ed", {"dee-a", "ed", "fa"}}};
    recipes.current = "t-off";
    recipes.write();
    auto sidebar = makeSidebar();
    auto *start = find<QToolButton>(*sidebar, "participants.startAll");
    ASSERT_TRUE(start);
    EXPECT_EQ(start->toolTip(), "Start 3 agents on this team");
    auto *cue = start->findChild<AttentionCueTarget *>();
    ASSERT_TRUE(cue);
    EXPECT_EQ(cue->key(), "participants-startTeam");
    EXPECT_TRUE(cue->wanted());
    EXPECT_EQ(find(*sidebar, "participants.onlineTally")->accessibleName(), "0 of 3 agents online");
    EXPECT_EQ(find<QToolButton>(*sidebar, "participants.teamSwitcher")->accessibleName(),
              "Active team: Night shift");
    start->click();
    // The start button goes through the same bulk callback as the menu's wake item: one request
    // for the whole team, not one per agent.
    EXPECT_EQ(bulk, QStringList {"wake:dee-a,ed,fa"});
}

TEST_F(SidebarView, TheStartPointerWaitsOutTheFirstConversationCardTheControlsOneTheFirstReply)
{
    seedTeam();
    {
        // The block ends this sidebar before the second half sets up another team and builds its
        // own.
        auto sidebar = makeSidebar();
        auto *row = find<ParticipantRow>(*sidebar, "participants.agent.cy");
        ASSERT_TRUE(row);
        // Looks the cue up again at each use, so no pointer is held while the milestone changes
        // and the row updates. It gives null while the row has no controls button on it.
        const auto controlsCue = [&] {
            auto *controls = find<ParticipantRow>(*sidebar, "participants.agent.cy")
                                 ->findChild<QToolButton *>("participants.controls");
            return controls ? controls->findChild<AttentionCueTarget *>() : nullptr;
        };
        ASSERT_TRUE(controlsCue());
        EXPECT_EQ(controlsCue()->key(), "participants-agentControls");
        EXPECT_EQ(controlsCue()->edge(), AttentionCue::Edge::Leading);
        EXPECT_FALSE(controlsCue()->wanted());
        // The send is marked at 10 and the reply below has seq 11, so the reply counts as coming
        // after it. Sending alone must not bring the pointer out.
        milestone.markSent(ws, 10);
        EXPECT_FALSE(controlsCue()->wanted()) << "sent, not yet answered";
        TallowinKit::CoordinationEvent reply;
        reply.id = "evt-reply";
        reply.workspace_id = ws;
        reply.type = "agent.message";
        reply.source = "cy";
        reply.seq = 11;
        // The event is handed straight to the milestone, so the test needs no delivery through the
        // cloud.
        milestone.observe({reply}, roster.agents(), std::nullopt);
        // Checked before the cue, so that a failure tells whether the milestone missed the reply
        // or the view missed the milestone.
        ASSERT_TRUE(milestone.replyReceived());
        EXPECT_TRUE(waitUntil([&] { return controlsCue() && controlsCue()->wanted(); }));
        // Clears the reply again, so the second half does not start with the first conversation
        // already answered.
        milestone.reset();
    }

    recipes.deployed = {{"t-off", "Night shift", "ed", {"dee-a", "ed", "fa"}}};
    recipes.current = "t-off";
    recipes.write();
    // Set before the sidebar is built, so the start pointer has to be held back from its first
    // moment and not merely withdrawn later.
    overlays.setFirstConversationVisible(true);
    auto sidebar = makeSidebar();
    auto *start = find<QToolButton>(*sidebar, "participants.startAll");
    ASSERT_TRUE(start);
    auto *startCue = start->findChild<AttentionCueTarget *>();
    ASSERT_TRUE(startCue);
    EXPECT_FALSE(startCue->wanted()) << "the card says the same";
    overlays.setFirstConversationVisible(false);
    EXPECT_TRUE(waitUntil([&] { return startCue->wanted(); }));
}

TEST_F(SidebarView, BeforeTheRosterLoadsASkeletonStandsInForTheList)
{
    // No team is seeded and no roster refresh is run here, which is the state the skeleton is for.
    auto sidebar = makeSidebar();
    auto *skeleton = find<ParticipantsSkeleton>(*sidebar, "participants.skeleton");
    ASSERT_TRUE(skeleton);
    EXPECT_EQ(skeleton->accessibleName(), "Loading participants");
    EXPECT_EQ(skeleton->findChildren<ParticipantRowLayout *>().size(), 3);
    // A count alone would pass with placeholders squeezed flat; the height shows that they take up
    // the room of a row.
    EXPECT_GE(skeleton->findChildren<ParticipantRowLayout *>().first()->height(), 34);
}

// The sort key pressed from the keyboard re-sorts the list under it: the key keeps its focus and
// every row is the one it was.
TEST_F(SidebarView, TheSortKeyKeepsItsFocusAndEveryRowThroughTheResort)
{
    seedTeam();
    auto sidebar = makeSidebar();
    // A widget has keyboard focus only in the active window, so without this the hasFocus checks
    // below could not succeed.
    QApplication::setActiveWindow(sidebar.get());
    auto *sort = find<QToolButton>(*sidebar, "participants.sort");
    ASSERT_TRUE(sort);
    // A QPointer turns null when its object is deleted. A re-sort that rebuilt the rows instead of
    // moving them would leave nulls here, even if the new list looked the same.
    QList<QPointer<ParticipantRow>> rows;
    for (ParticipantRow *row : sidebar->findChildren<ParticipantRow *>())
        rows << row;
    auto *cy = find<ParticipantRow>(*sidebar, "participants.agent.cy");
    auto *lin = find<ParticipantRow>(*sidebar, "participants.agent.lin");
    ASSERT_TRUE(cy && lin);
    // Fixes the starting order, Cy above Lin, so that the reversed comparison after the key press
    // proves a re-sort took place.
    ASSERT_TRUE(waitUntil([&] { return cy->y() < lin->y(); }));
    sort->setFocus();
    ASSERT_TRUE(waitUntil([&] { return sort->hasFocus(); }));

    // Space is the key that clicks a focused button, so this goes the keyboard's way and not
    // through click().
    QTest::keyClick(sort, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return cy->y() > lin->y(); }));
    // Compares pointers: a new button under the same name would not do, since the focus would have
    // gone with the old one.
    EXPECT_EQ(find<QToolButton>(*sidebar, "participants.sort"), sort);
    EXPECT_TRUE(sort->hasFocus());
    for (const QPointer<ParticipantRow> &row : rows)
        EXPECT_TRUE(row);
}

// An agent going offline while its card is open: the list keeps its place, the row and its card
// stay, and the card now shows the agent offline.
TEST_F(SidebarView, APresenceChangeKeepsTheScrollTheRowAndItsOpenCard)
{
    seedTeam();
    auto sidebar = makeSidebar();
    // Made low so that, with the offline agents unfolded, the list is longer than its view; the
    // scroll check needs a range above zero.
    sidebar->resize(300, 260);
    find<QAbstractButton>(*sidebar, "participants.offlineToggle")->click();
    ASSERT_TRUE(waitUntil([&] { return find(*sidebar, "participants.agent.dee-a") != nullptr; }));
    auto *scroll = find<QScrollArea>(*sidebar, "participants.list");
    ASSERT_TRUE(scroll);
    QScrollBar *bar = scroll->verticalScrollBar();
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 0; }));
    // At the very end of the range, a list that was rebuilt or briefly shortened would be pulled
    // back, and the value would differ.
    bar->setValue(bar->maximum());
    const int scrolled = bar->value();

    auto *row = find<ParticipantRow>(*sidebar, "participants.agent.cy");
    ASSERT_TRUE(row);
    // Tells the same row from a new one for the same agent: the pointer goes null if the original
    // is deleted.
    QPointer<ParticipantRow> kept(row);
    QTest::mouseClick(row->cardButton(), Qt::LeftButton);
    ASSERT_TRUE(row->cardButton()->showsCard());
    auto *card = row->cardButton()->cardPopup()->findChild<AgentStatCard *>();
    ASSERT_TRUE(card);
    EXPECT_EQ(card->accessibleName(), "Cy stats, Online");

    // The host stops running Cy; the roster reads the stand-in again.
    cloud->state().area<LocalCloud::Roster>().workspaces[ws].hosts.first().agentIds.removeAll("cy");
    // The edit above touches just the server's state. The refresh has to finish before the view
    // can have anything new to show.
    ASSERT_TRUE(TestSupport::runTask(roster.refresh(true)));
    // The card found before the change is read again here, so the open card itself must follow the
    // roster; closing and reopening is not needed.
    ASSERT_TRUE(waitUntil([&] { return card->accessibleName() == "Cy stats, Offline"; }));
    EXPECT_TRUE(kept);
    EXPECT_TRUE(row->cardButton()->showsCard());
    EXPECT_EQ(bar->value(), scrolled);
    // Takes the second part of the name: "Cy, Online, 62% context available" would give "Online".
    // The context part is left out of the check.
    EXPECT_EQ(row->accessibleName().section(", ", 1, 1), "Offline");
}

// The column at a window's trailing edge, as the Lobby has it: an agent's card opens over the
// conversation beside it, whole inside the window and the screen, also from the lowest row.
TEST_F(SidebarView, AnAgentsCardOpensWholeInsideTheWindow)
{
    seedTeam();
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    // The stretch takes the free width and pushes the column to the trailing edge: 720 less 280
    // leaves about 440 pixels beside it for the card.
    layout->addStretch(1);
    // Declared after the window on purpose of ownership: addWidget makes the window its parent,
    // yet this pointer also owns it. Locals go in reverse order, so the sidebar is deleted first
    // and leaves the window's children, and the window does not delete it a second time.
    std::unique_ptr<ParticipantsSidebar> sidebar = makeSidebar();
    sidebar->setFixedWidth(280);
    layout->addWidget(sidebar.get());
    window.setGeometry(40, 60, 720, 420);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The room a card may use: the window with its frame, cut down to the part of the screen not
    // taken by panels.
    const QRect inside = window.frameGeometry().intersected(window.screen()->availableGeometry());
    ASSERT_TRUE(waitUntil([&] { return find(*sidebar, "participants.agent.gus") != nullptr; }));
    for (const char *id : {"ada", "gus"}) {
        auto *row = find<ParticipantRow>(*sidebar, QStringLiteral("participants.agent.") + id);
        ASSERT_TRUE(row) << id;
        QTest::mouseClick(row->cardButton(), Qt::LeftButton);
        ASSERT_TRUE(row->cardButton()->showsCard()) << id;
        QWidget *card = row->cardButton()->cardPopup();
        ASSERT_TRUE(waitUntil([&] { return card->isVisible(); })) << id;
        EXPECT_TRUE(inside.contains(card->frameGeometry()))
            << id << ": the card at " << card->frameGeometry().x() << ","
            << card->frameGeometry().y() << " " << card->width() << "x" << card->height()
            << " in a window at " << inside.x() << "," << inside.y() << " " << inside.width() << "x"
            << inside.height();
        // The card is a window of its own, so the row is turned into screen coordinates before the
        // two are compared.
        const QRect rowOnScreen(row->cardButton()->mapToGlobal(QPoint(0, 0)),
                                row->cardButton()->size());
        // right() is the last pixel column inside the card, so at most it shares the row's first
        // column.
        EXPECT_LE(card->frameGeometry().right(), rowOnScreen.left())
            << id << ": no room past the column, so the card opens before it";
        row->cardButton()->setShowCard(false);
        // Carries out pending deleteLater calls now, without a turn of the event loop, so the
        // first card is out of the way before the next row is clicked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_FALSE(row->cardButton()->showsCard()) << id;
    }
}

// A window shorter than an agent's card: the card opens whole inside it and scrolls there, its
// full height reached by scrolling.
TEST_F(SidebarView, AnAgentsCardInAWindowShorterThanItScrollsInsideTheWindow)
{
    seedTeam();
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);
    // After the window, as in the test above, so that the sidebar is deleted before its parent.
    std::unique_ptr<ParticipantsSidebar> sidebar = makeSidebar();
    sidebar->setFixedWidth(280);
    layout->addWidget(sidebar.get());
    window.setGeometry(40, 60, 720, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QRect inside = window.frameGeometry().intersected(window.screen()->availableGeometry());
    ASSERT_TRUE(waitUntil([&] { return find(*sidebar, "participants.agent.ada") != nullptr; }));
    auto *row = find<ParticipantRow>(*sidebar, QStringLiteral("participants.agent.ada"));
    ASSERT_TRUE(row);
    QTest::mouseClick(row->cardButton(), Qt::LeftButton);
    ASSERT_TRUE(row->cardButton()->showsCard());
    QWidget *popup = row->cardButton()->cardPopup();
    // Waits for the layout to settle and not just for the popup to show, because the heights and
    // the scroll range are measured next.
    ASSERT_TRUE(TestSupport::waitForSettledLayout(popup, [&] { return popup->isVisible(); }));
    auto *card = popup->findChild<AgentStatCard *>();
    ASSERT_TRUE(card);
    // The premise of the test: with a card that fitted, the scrolling checks would prove nothing.
    ASSERT_GT(card->height(), inside.height()) << "a card taller than the window";
    EXPECT_TRUE(inside.contains(popup->frameGeometry()))
        << "the card at " << popup->frameGeometry().y() << " " << popup->width() << "x"
        << popup->height() << " in a window " << inside.height() << " high";
    auto *scroll = popup->findChild<QScrollArea *>();
    ASSERT_TRUE(scroll);
    // The range must be exactly what does not fit. A card of 300 in a viewport of 180 would need
    // 120; less would hide its end, more would scroll past it.
    EXPECT_EQ(scroll->verticalScrollBar()->maximum(),
              card->height() - scroll->viewport()->height());
    // A vertical scroll bar that took its room from the viewport would cut into the card's width.
    EXPECT_EQ(scroll->viewport()->width(), AgentStatCard::cardWidth) << "the card's whole width";
}

TEST(WorkingAuraRules, LayersAtRestAndPeakAndTheRingsLowerBound)
{
    // 0 is the aura at rest and 1 the peak of a breath.
    const WorkingAura::Layer rest = WorkingAura::innerGlow(0);
    EXPECT_DOUBLE_EQ(rest.scale, 0.9);
    EXPECT_DOUBLE_EQ(rest.opacity, 0.6);
    EXPECT_DOUBLE_EQ(WorkingAura::outerHalo(0).scale, 0.94);
    EXPECT_DOUBLE_EQ(WorkingAura::outerHalo(0).opacity, 0.42);
    EXPECT_DOUBLE_EQ(WorkingAura::outerHalo(1).scale, 1.14);
    EXPECT_DOUBLE_EQ(WorkingAura::innerGlow(1).opacity, 1.0);
    EXPECT_DOUBLE_EQ(WorkingAura::ringOpacity(0), 0.55);
    EXPECT_DOUBLE_EQ(WorkingAura::ringScale(1), 1.05);
    // 1.56 is 0.06 of 26. The same share of 10 would be 0.6, so the 1.2 expected on the next line
    // is the lower bound.
    EXPECT_DOUBLE_EQ(WorkingAura::ringWidth(26), 1.56);
    EXPECT_DOUBLE_EQ(WorkingAura::ringWidth(10), 1.2);
}

TEST(WorkingAuraRules, BreathesOnlyWhileActiveAndStandsStillWithReducedMotion)
{
    QWidget host;
    // Comes after its parent, so it is destroyed first and the host does not delete it again.
    WorkingAura aura(new QWidget, 26, false, &host);
    host.show();
    EXPECT_FALSE(aura.isBreathing());
    aura.setActive(true);
    EXPECT_TRUE(aura.isBreathing());
    aura.setActive(false);
    EXPECT_FALSE(aura.isBreathing());
    // Stopping returns the pulse to exactly 0, so an idle aura is not left frozen in mid-breath.
    EXPECT_EQ(aura.pulse(), 0);
    // Set on the parent and not on the aura, which has to take the setting from there. It is in
    // place before the aura is made active again.
    host.setProperty("reduceMotion", true);
    aura.setActive(true);
    EXPECT_FALSE(aura.isBreathing());
    EXPECT_EQ(aura.pulse(), 0);
}

TEST_F(SidebarView, Gallery)
{
    const QString dir = qEnvironmentVariable("TALLOWIN_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "no TALLOWIN_SCREENSHOT_DIR";
    QDir().mkpath(dir);
    Theme theme {*qApp};
    {
        // Built before the team is seeded, so it shows the skeleton; the block ends it before the
        // seeding below.
        auto loading = makeSidebar();
        for (const ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
            theme.setSchemeOverride(scheme);
            // Lets the new scheme reach the widgets before the refresh, and the wait after it lets
            // the refresh settle before the picture is taken.
            TestSupport::processEventsFor(50ms);
            loading->refresh();
            TestSupport::processEventsFor(50ms);
            EXPECT_TRUE(loading->grab().save(QDir(dir).filePath(
                scheme == ColorScheme::Dark ? "p-skeleton-dark.png" : "p-skeleton-light.png")));
        }
    }
    seedTeam();
    recipes.deployed = {{"t-core", "Core team", "ada", {"ada", "bo", "cy", "dee-a", "ed"}}};
    recipes.write();
    auto sidebar = makeSidebar();
    // The aura at rest.
    sidebar->setProperty("reduceMotion", true);
    for (const ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        theme.setSchemeOverride(scheme);
        TestSupport::processEventsFor(50ms);
        // Each pass ends with a team chosen, so without this the dark pass would save the team's
        // view under the name for the groups.
        recipes.store.setCurrentTeamId(std::nullopt);
        sidebar->refresh();
        TestSupport::processEventsFor(50ms);
        const QString suffix = scheme == ColorScheme::Dark ? "-dark.png" : "-light.png";
        EXPECT_TRUE(sidebar->grab().save(QDir(dir).filePath("p-sidebar-groups" + suffix)));
        sidebar->model().chooseTeam("t-core");
        sidebar->refresh();
        TestSupport::processEventsFor(50ms);
        EXPECT_TRUE(sidebar->grab().save(QDir(dir).filePath("p-sidebar-team" + suffix)));
    }
    theme.setSchemeOverride(std::nullopt);
}

// The running program over the stand-in: the Lobby's conversation with the participants column
// beside it, a claimed card's title under its agent.
TEST(ParticipantsInTheProgram, TheLobbyShowsTheParticipantsColumnBesideTheConversation)
{
    auto cloud = LocalCloud::LocalCloudServer::start();
    ASSERT_TRUE(cloud);
    LocalCloud::CloudState &state = cloud->state();
    const QString ws = state
                           .createWorkspace("Harbour", "harbour",
                                            LocalCloud::LocalCloudServer::developmentUser.id)
                           .id;
    // Agents are put straight into the server's state, and the card is claimed there too, before
    // the program starts, so its first load already finds them.
    auto &roster = state.area<LocalCloud::Roster>().workspaces[ws];
    for (const auto &[id, name, kind] :
         {std::tuple {"ondrel", "Ondrel", "tallowin"}, std::tuple {"claude", "Claude", "claude"},
          std::tuple {"codex", "Codex", "codex"}, std::tuple {"cursor", "Cursor", "cursor"}})
        roster.agents.append({{"id", state.newId("agt_")},
                              {"agent_id", id},
                              {"display_name", name},
                              {"kind", kind},
                              {"created_at", state.timestamp()}});
    auto &board = state.area<LocalCloud::TaskBoard>();
    const QString card
        = board.create(state, ws, "Draft the release notes", "", "dev").value("id").toString();
    // The claim is what gives Ondrel's row a work caption, which the wait below looks for.
    board.act(state, ws, card, "claim", "ondrel", {});

    auto app = TestSupport::startProgram(cloud->baseUrl());
    CoordinationWindow *lobby = app->openLobby();
    ASSERT_TRUE(lobby);
    auto *sidebar = qobject_cast<ParticipantsSidebar *>(lobby->side());
    ASSERT_TRUE(sidebar);
    // Two signs of a finished load: a row for Claude and at least one work caption on show.
    // Captions may exist hidden, so existence is not enough. The limit is long because the program
    // has to start and load from the server first.
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto captions = sidebar->findChildren<QWidget *>("participants.workCaption");
            return sidebar->findChild<QWidget *>("participants.agent.claude")
                && std::any_of(captions.begin(), captions.end(), [&](const QWidget *caption) {
                       return caption->isVisibleTo(sidebar);
                   });
        },
        30s));
    EXPECT_TRUE(sidebar->findChild<QWidget *>("participants.bulkMenu")->isVisibleTo(sidebar));
    const QString dir = qEnvironmentVariable("TALLOWIN_SCREENSHOT_DIR");
    // Here the pictures are an extra: without the variable the test still makes its checks, while
    // the gallery is skipped.
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        Theme theme {*qApp};
        for (const ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
            theme.setSchemeOverride(scheme);
            TestSupport::processEventsFor(50ms);
            sidebar->refresh();
            TestSupport::processEventsFor(300ms);
            EXPECT_TRUE(lobby->grab().save(QDir(dir).filePath(scheme == ColorScheme::Dark
                                                                  ? "p-program-lobby-dark.png"
                                                                  : "p-program-lobby-light.png")));
        }
        theme.setSchemeOverride(std::nullopt);
    }
    lobby->close();
}

// The card beside a work line is a frameless tool-tip window with round corners: without a
// compositor (offscreen, a bare X server) its corners show what lies behind, not black.
TEST(WorkDetailCard, ShowsNoBlackCornersWithoutACompositor)
{
    // A white ground makes the outcome plain: corners that show what lies behind read as white,
    // unpainted ones as black.
    QWidget behind;
    behind.setAutoFillBackground(true);
    QPalette ground = behind.palette();
    ground.setColor(QPalette::Window, Qt::white);
    behind.setPalette(ground);
    // Fills the free part of the screen, so all four corners of the card at its center have white
    // behind them.
    behind.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    behind.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&behind));
    DockWorkDetailCard card({QStringLiteral("Coder"), QStringLiteral("Working"), Qt::green,
                             QStringLiteral("Draft the page outline"), std::nullopt, std::nullopt,
                             false, false});
    card.move(behind.geometry().center());
    card.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
    ASSERT_TRUE(TestSupport::waitForSettledLayout(&card));
    // Read from the screen and not with the widget's own grab(), which would paint the card by
    // itself and not show what the window looks like over its ground.
    const QImage shown = card.screen()->grabWindow(card.winId()).toImage();
    // The picture is in device pixels: at a ratio of 2, a card of 200 by 80 gives 400 by 160. The
    // corners below are taken from the picture's size for the same reason.
    ASSERT_EQ(shown.size(), card.size() * shown.devicePixelRatio());
    const int right = shown.width() - 1;
    const int bottom = shown.height() - 1;
    for (const QPoint corner :
         {QPoint(0, 0), QPoint(right, 0), QPoint(0, bottom), QPoint(right, bottom)}) {
        const QRgb pixel = shown.pixel(corner);
        // Black means all three channels under 16, which leaves room for slight differences in
        // rendering; one brighter channel is enough to pass.
        EXPECT_FALSE(qRed(pixel) < 16 && qGreen(pixel) < 16 && qBlue(pixel) < 16)
            << "black at " << corner.x() << "," << corner.y();
    }
}

} // namespace participants_sidebar_view_test

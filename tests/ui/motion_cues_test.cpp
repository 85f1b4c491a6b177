/*
 * Follows a motion cue from its making to its place on the screen. TWMotionCue::starting turns a
 * roster agent and its persona into a cue, the center keeps the active ones, and the view draws a
 * card for each and dismisses it through the center when its clip is missing or its time is up.
 * The panel hosts those cards, either in a window of their own or laid over the dashboard,
 * depending on what the display can do. That choice decides which placement tests run and which
 * skip. The cards' time limit runs on a manual clock, while hiding and moving need real event
 * turns.
 */
#include "ui/agents/motion_cue_panel.h"

#include "discussion/discussion_agent.h"
#include "teams/recipe_store.h"
#include "ui/kit/dialog_center.h"
#include "ui/kit/dialog_host.h"
#include "ui/kit/keep_clear.h"
#include "ui/kit/theme.h"
#include "ui/kit/window_shape.h"

#include "fake_help_links.h"
#include "manual_clock.h"
#include "roster_agents.h"
#include "screenshots.h"
#include "task_runner.h"
#include "test_environment.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QScreen>
#include <QTest>

#include <xcb/xcb.h>

#include <memory>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace motion_cues_test {

namespace {

using TestSupport::waitUntil;

// Seats agents with personas by id.
class Personas final : public PersonaReading
{
public:
    // Keyed by the agent's agentId, such as "rex", and not by its row id "agt_rex".
    QHash<QString, AgentRecipe> byAgent;
    // Only the recipe is overridden, so the avatar number a cue uses with this reader comes from
    // the recipe too. An agent without an entry has no persona.
    std::optional<AgentRecipe> recipe(const QString &agentId) const override
    {
        const auto it = byAgent.constFind(agentId);
        return it == byAgent.cend() ? std::nullopt : std::optional(*it);
    }
};

// Binds an avatar to agents without giving them a persona.
class Avatars final : public PersonaReading
{
public:
    QHash<QString, int> byAgent;
    // An optional is needed because 0 is a valid avatar; no entry is a different answer from
    // avatar 0.
    std::optional<int> avatarIndex(const QString &agentId) const override
    {
        const auto it = byAgent.constFind(agentId);
        return it == byAgent.cend() ? std::nullopt : std::optional(*it);
    }
};

// Sets no name, chips or detail, so the card shows the clip by itself. The source doubles as the
// spoken label.
TWMotionCue clipOnly(const QString &source)
{
    TWMotionCue cue;
    cue.source = {TWMotionSource::Kind::Video, source};
    cue.accessibility = source;
    return cue;
}

} // namespace

TEST(MotionCueCenter, KeepsTheNewestSixAndDismissesOnlyWhatIsOnShow)
{
    TWMotionCueCenter center;
    QList<TWMotionCue> shown;
    // Seven cues for six places: number 0 falls out and number 6 is first.
    for (int i = 0; i < 7; ++i) {
        shown << clipOnly(QString::number(i));
        center.show(shown.last());
    }
    ASSERT_EQ(center.active().size(), 6);
    EXPECT_EQ(center.active().first(), shown.at(6)) << "the newest is on top";
    EXPECT_FALSE(center.active().contains(shown.at(0))) << "the oldest went";
    // An id that is not on show is ignored, so a late dismissal cannot take away another cue.
    center.dismiss(QUuid::createUuid());
    EXPECT_EQ(center.active().size(), 6);
    center.dismiss(shown.at(3).id);
    EXPECT_FALSE(center.active().contains(shown.at(3)));
}

TEST(StartingCue, WavesTheAgentsAvatarWithItsRoleModelAndTagline)
{
    TWVideoCache videos;
    Personas personas;
    AgentRecipe critic;
    critic.id = "critic";
    critic.role = "Critic";
    critic.tagline = "Reads every line twice.";
    critic.avatar = 3;
    personas.byAgent.insert("rex", critic);
    const std::optional<TWMotionCue> cue = TWMotionCue::starting(
        rosterAgent(
            "rex", "Rex",
            {.rowId = "agt_rex", .model = "claude-haiku-4-5-20251001", .avatarColor = "#22C55E"}),
        personas, videos);
    ASSERT_TRUE(cue);
    // The file name is built from the avatar number: 3 gives "avatar-3-wave".
    EXPECT_EQ(cue->source, (TWMotionSource {TWMotionSource::Kind::Video, "avatar-3-wave"}));
    EXPECT_EQ(cue->accessibility, "Rex · Critic · is starting up");
    EXPECT_EQ(cue->name, "Rex");
    // The role comes first, then the model, shortened from its full id to its family name.
    EXPECT_EQ(cue->chips, QStringList({"Critic", "Haiku"}));
    EXPECT_EQ(cue->detail, "Reads every line twice.");
    EXPECT_EQ(cue->accentHex, "#22C55E");
    // The wave plays one time; the panel tests below set a clip to loop forever when a card has to
    // stay.
    EXPECT_EQ(cue->loop, TWClipLoop::once());
    EXPECT_DOUBLE_EQ(cue->width, 380);
}

TEST(StartingCue, ABlankPersonaRoleFallsBackToTheFirstWorkspaceRole)
{
    TWVideoCache videos;
    Personas personas;
    AgentRecipe blank;
    // A space and a tab: not an empty string, so the role has to be trimmed before it is judged
    // blank.
    blank.role = " \t";
    blank.avatar = 1;
    personas.byAgent.insert("ada", blank);
    const auto cue
        = TWMotionCue::starting(rosterAgent("ada", "Ada",
                                            {.rowId = "agt_ada",
                                             .model = "",
                                             .avatarColor = "#22C55E",
                                             .roles = QStringList {"  ", "qa", "review"}}),
                                personas, videos);
    ASSERT_TRUE(cue);
    // The roles are "  ", "qa" and "review". The blank one is passed over, "qa" is shown by its
    // full title, and "review" gets no chip because one role is enough.
    EXPECT_EQ(cue->chips, QStringList {"QA / Test Automation"}) << "an empty model has no chip";
    EXPECT_EQ(cue->accessibility, "Ada ·  \t · is starting up");
    // A model without a short name shows as it is.
    EXPECT_EQ(
        TWMotionCue::starting(
            rosterAgent("ada", "Ada",
                        {.rowId = "agt_ada", .model = "mistral-large", .avatarColor = "#22C55E"}),
            personas, videos)
            ->chips,
        QStringList {"mistral-large"});
}

TEST(StartingCue, NoAvatarOrNoMovieGivesNoCueAndTheManagedSeatWavesItsOwn)
{
    TWVideoCache videos;
    Avatars avatars;
    // The reader has no entry for this agent yet, so there is no avatar and therefore no cue.
    EXPECT_FALSE(TWMotionCue::starting(
        rosterAgent("rex", "Rex", {.rowId = "agt_rex", .avatarColor = "#22C55E"}), avatars,
        videos));
    // The number is found, but no movie exists under it, and this too gives no cue instead of an
    // empty card.
    avatars.byAgent.insert("rex", 42);
    EXPECT_FALSE(TWMotionCue::starting(
        rosterAgent("rex", "Rex", {.rowId = "agt_rex", .avatarColor = "#22C55E"}), avatars, videos))
        << "no such movie";
    avatars.byAgent.insert("rex", 0);
    const auto cue = TWMotionCue::starting(
        rosterAgent("rex", "Rex", {.rowId = "agt_rex", .avatarColor = "#22C55E"}), avatars, videos);
    ASSERT_TRUE(cue);
    // Avatar 0 has a movie with a name of its own, so the number does not appear in it.
    EXPECT_EQ(cue->source.name, "avatar-ondrel-wave");
    // With neither a role nor a model there is nothing to put on a chip, and without a persona
    // there is no tagline for the detail.
    EXPECT_TRUE(cue->chips.isEmpty());
    EXPECT_FALSE(cue->detail);
}

namespace {

// A confirmation sheet laid in the window over its backdrop.
TWDialogSpec removeRoomSheet()
{
    TWDialogSpec spec;
    spec.kind = TWDialogSpec::Kind::Confirm;
    spec.key = "remove.room";
    spec.title = "Remove the room?";
    // The action does nothing: the tests need the sheet on show and never confirm it.
    spec.primary = {"Remove", [](const QString &) {}};
    spec.cancelTitle = "Cancel";
    return spec;
}

} // namespace

// The views and panels are locals of the tests and hold references to these members, which outlive
// them.
class MotionCuePanelTest : public testing::Test
{
protected:
    // Cards count their time on this clock, so none expires unless a test advances it.
    TestSupport::ManualClock clock;
    Theme theme {*qApp};
    TWVideoCache videos;
    TWGIFCache gifs;
    TWMotionCueCenter center;
};

TEST_F(MotionCuePanelTest, CardsStackNewestOnTopAndAMissingClipDismissesItsCard)
{
    TWMotionCueView view(center, videos, gifs, theme, clock);
    view.resize(460, 780);
    view.show();
    TWMotionCue first = clipOnly("avatar-1-wave");
    TWMotionCue second = clipOnly("avatar-2-wave");
    second.name = "Rex";
    second.chips = {"Critic", "Haiku"};
    second.detail = "Reads every line twice.";
    center.show(first);
    center.show(second);
    // The cue shown last has the first card, in the same order as the center's list.
    ASSERT_EQ(view.cards().size(), 2);
    EXPECT_EQ(view.cards().at(0)->cueId(), second.id);
    EXPECT_EQ(view.cards().at(1)->cueId(), first.id);
    // 380 wide at 16:9 is 213.75 high, cut to 213.
    EXPECT_EQ(view.cards().at(1)->clip()->size(), QSize(380, 213)) << "clip alone at 16:9";
    EXPECT_EQ(view.cards().at(0)->clip()->size(), QSize(88, 94)) << "the row's thumbnail";
    // The chip draws its text in capitals; the cue itself still holds "Critic".
    EXPECT_EQ(view.cards().at(0)->findChild<QLabel *>("motionCueChip")->text(), "CRITIC");
    // The cards lie over other content, so clicks must pass through to what is beneath.
    EXPECT_TRUE(view.testAttribute(Qt::WA_TransparentForMouseEvents));

    center.show(clipOnly("no-such-clip"));
    // The card is taken up first and dismissed in a later turn, when the clip turns out to be
    // missing; the view then drops it as well.
    EXPECT_EQ(center.active().size(), 3);
    EXPECT_TRUE(waitUntil([&] { return center.active().size() == 2; }));
    EXPECT_TRUE(waitUntil([&] { return view.cards().size() == 2; }));
}

TEST_F(MotionCuePanelTest, InstallsOneInputlessPanelAtTheScreensBottomRight)
{
    QWidget dashboard;
    dashboard.resize(1080, 720);
    dashboard.show();
    TWMotionCuePanel panel(center, videos, gifs, theme, clock);
    EXPECT_FALSE(panel.isInstalled());
    panel.install(&dashboard);
    ASSERT_TRUE(panel.isInstalled());
    QWidget *host = panel.host();
    // Installing again must not build a second host, which would leave two panels over the same
    // corner.
    panel.install(&dashboard);
    EXPECT_EQ(panel.host(), host) << "a second install only repositions";
    // The flags and the screen frame apply when the panel has a window of its own; over the
    // dashboard it is a child widget.
    if (TWMotionCuePanel::canPlaceWindows() && WindowShape::translucentWindowsShow()) {
        EXPECT_TRUE(host->isWindow());
        EXPECT_TRUE(host->windowFlags().testFlag(Qt::WindowTransparentForInput));
        EXPECT_TRUE(host->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
        EXPECT_TRUE(host->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_EQ(host->geometry(), TWMotionCuePanel::frameOn(dashboard.screen()->geometry()));
    }
    // The frame is 460 wide with a gap of 8 at the right, and sits on the bottom edge: 1920 - 468
    // = 1452 and 1080 - 780 = 300.
    EXPECT_EQ(TWMotionCuePanel::frameOn(QRect(0, 0, 1920, 1080)), QRect(1452, 300, 460, 780));
    // A second screen starts at x = 1920, so the frame has to count from that screen's own origin:
    // 2732 across, and 1024 - 780 = 244 down.
    EXPECT_EQ(TWMotionCuePanel::frameOn(QRect(1920, 0, 1280, 1024)),
              QRect(1920 + 1280 - 468, 244, 460, 780));
}

// The panel is on screen only while a cue plays: no empty box sits over the desktop.
TEST_F(MotionCuePanelTest, ShowsOnlyWhileACuePlays)
{
    QWidget dashboard;
    dashboard.resize(1080, 720);
    dashboard.show();
    TWMotionCuePanel panel(center, videos, gifs, theme, clock);
    panel.install(&dashboard);
    ASSERT_TRUE(panel.isInstalled());
    EXPECT_TRUE(panel.host()->isHidden()) << "installed with no cue";
    const TWMotionCue cue = clipOnly("avatar-1-wave");
    center.show(cue);
    EXPECT_FALSE(panel.host()->isHidden());
    center.dismiss(cue.id);
    // Showing is immediate, but hiding may take some event turns, so it is waited for.
    EXPECT_TRUE(waitUntil([&] { return panel.host()->isHidden(); }));
    // Where it would draw as a black box the cards lie over the dashboard instead.
    EXPECT_EQ(panel.host()->isWindow(),
              TWMotionCuePanel::canPlaceWindows() && WindowShape::translucentWindowsShow());
}

// Lying over the dashboard, the cards pop up above what the window keeps clear in its corner (a
// room's files footer), not over it, and follow it as it comes and goes.
TEST_F(MotionCuePanelTest, OverTheDashboardTheCardsStandClearOfItsFilesFooter)
{
    // What the window keeps clear matters only when the cards lie inside it.
    if (TWMotionCuePanel::canPlaceWindows() && WindowShape::translucentWindowsShow())
        GTEST_SKIP() << "the cards have a window of their own here";
    QWidget dashboard;
    dashboard.resize(1080, 720);
    auto *footer = new QWidget(&dashboard);
    // Fills the bottom right corner exactly: 400 + 680 = 1080 and 600 + 120 = 720.
    footer->setGeometry(400, 600, 680, 120);
    KeepClear::mark(footer);
    dashboard.show();
    TWMotionCuePanel panel(center, videos, gifs, theme, clock);
    panel.install(&dashboard);
    const TWMotionCue cue = clipOnly("avatar-1-wave");
    center.show(cue);
    ASSERT_FALSE(panel.host()->isHidden());
    // QRect::bottom is the last row inside the rectangle, so the cards may reach row 599 and the
    // footer starts at 600.
    EXPECT_LE(panel.host()->geometry().bottom(), footer->y() - 1);
    // The panel is not told; it has to notice by itself that the marked widget went.
    footer->hide();
    TestSupport::processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(panel.host()->geometry().bottom(), dashboard.height() - 1) << "the corner is free";
    center.dismiss(cue.id);
}

// A card whose clip never ends (or cannot play) leaves after 12 s all the same.
TEST_F(MotionCuePanelTest, ACardLeavesAfterItsLimitWhateverItsClipDoes)
{
    TWMotionCueView view(center, videos, gifs, theme, clock);
    view.resize(460, 780);
    view.show();
    TWMotionCue cue = clipOnly("avatar-1-wave");
    // Takes away the clip's own end, so only the time limit can remove the card.
    cue.loop = TWClipLoop::forever();
    center.show(cue);
    ASSERT_EQ(view.cards().size(), 1);
    // 11.9 s, just inside the limit; the 100 ms further down bring it to exactly 12 s.
    clock.advance(std::chrono::milliseconds(11900));
    TestSupport::processEventsFor(std::chrono::milliseconds(10));
    EXPECT_EQ(center.active().size(), 1) << "still within its time";
    clock.advance(std::chrono::milliseconds(100));
    EXPECT_TRUE(waitUntil([&] { return center.active().isEmpty(); }));
    EXPECT_TRUE(waitUntil([&] { return view.cards().isEmpty(); }));
}

// Over the dashboard, a dialog's dimmed backdrop lies over the cards as over the rest of the
// window, also once the cards are placed again under it.
TEST_F(MotionCuePanelTest, UnderADialogTheCardsAreDimmedWithTheWindow)
{
    if (TWMotionCuePanel::canPlaceWindows() && WindowShape::translucentWindowsShow())
        GTEST_SKIP() << "the cards have a window of their own here";
    // The dialogs' center outlives the window, whose requester and host leave it as they go.
    TWDialogCenter dialogs;
    FakeHelpLinks help;
    QWidget dashboard;
    dashboard.resize(1080, 720);
    // The host and the requester are children of the dashboard and are deleted with it.
    auto *host = new TWDialogHost(dialogs, &dashboard, 1, help);
    auto *requester = new TWDialogRequester(dialogs, new QWidget(&dashboard));
    auto *footer = new QWidget(&dashboard);
    footer->setGeometry(400, 600, 680, 120);
    KeepClear::mark(footer);
    dashboard.show();
    TWMotionCuePanel panel(center, videos, gifs, theme, clock);
    panel.install(&dashboard);
    TWMotionCue cue = clipOnly("avatar-1-wave");
    cue.loop = TWClipLoop::forever();
    center.show(cue);
    ASSERT_FALSE(panel.host()->isHidden());
    requester->setSpec(removeRoomSheet());
    ASSERT_TRUE(host->scrim() && host->scrim()->isVisible());
    // Siblings are drawn in the order of children(), later ones on top, so an earlier index means
    // the cards lie beneath the backdrop.
    const auto underTheScrim = [&] {
        const QObjectList order = dashboard.children();
        return order.indexOf(panel.host()) < order.indexOf(host->scrim());
    };
    EXPECT_TRUE(underTheScrim());
    // Placed again while the dialog shows: the footer goes.
    footer->hide();
    TestSupport::processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(panel.host()->geometry().bottom(), dashboard.height() - 1);
    // Placing the cards again must not raise them, or they would come out above the backdrop.
    EXPECT_TRUE(underTheScrim());
    TestSupport::saveShot(dashboard.grab(), QStringLiteral("motion-cue-under-a-dialog"));
    center.dismiss(cue.id);
}

// Stands in for a compositing manager on the X display the test runs on: owns its selection
// ("_NET_WM_CM_S0") for as long as it lives, so the cards take a window of their own.
class CompositingManagerStandIn
{
public:
    CompositingManagerStandIn()
    {
        // The X11 interface is null on other platforms; the object then does nothing, and its
        // destructor returns early as well.
        auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        m_connection = x11 ? x11->connection() : nullptr;
        if (!m_connection)
            return;
        xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_window = xcb_generate_id(m_connection);
        // An input-only window of one pixel, never mapped: it exists because a selection needs a
        // window as its owner. X requires depth 0 for this class.
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        const QByteArray name = "_NET_WM_CM_S0";
        // xcb hands out replies allocated with malloc, so they are released with free and not with
        // delete.
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
            xcb_intern_atom_reply(
                m_connection,
                xcb_intern_atom(m_connection, 0, uint16_t(name.size()), name.constData()), nullptr),
            &std::free);
        // The reply is null when the request failed; the selection is then left alone and the
        // test's check on translucent windows fails.
        if (atom)
            xcb_set_selection_owner(m_connection, m_window, atom->atom, XCB_CURRENT_TIME);
        // xcb buffers its requests, so without a flush the selection might not be taken yet when
        // it is asked for.
        xcb_flush(m_connection);
    }
    ~CompositingManagerStandIn()
    {
        if (!m_connection)
            return;
        // Destroying the owner window also gives up the selection, so later tests see the display
        // as it was.
        xcb_destroy_window(m_connection, m_window);
        xcb_flush(m_connection);
    }

private:
    // Belongs to the Qt application, so it is used here but never closed.
    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_window = 0;
};

// With a window of its own (on X under a compositing manager), the cards stay on top of every
// window: a modal sheet over the dashboard, a window of its own or laid in the window with its
// backdrop, puts them away, a cue that starts under it waits, and they come back once it closes.
TEST_F(MotionCuePanelTest, AWindowOfItsOwnShowsNoCardOverAModalSheet)
{
    if (!QGuiApplication::platformName().startsWith(QLatin1String("xcb")))
        GTEST_SKIP() << "the cards have a window of their own only on an X display";
    // Must come before the panel is installed, since the kind of host depends on it, and it has to
    // last as long as the panel.
    CompositingManagerStandIn compositor;
    ASSERT_TRUE(WindowShape::translucentWindowsShow());
    TWDialogCenter dialogs;
    FakeHelpLinks help;
    QWidget dashboard;
    dashboard.resize(1080, 720);
    auto *dialogHost = new TWDialogHost(dialogs, &dashboard, 1, help);
    auto *requester = new TWDialogRequester(dialogs, new QWidget(&dashboard));
    dashboard.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dashboard));
    TWMotionCuePanel panel(center, videos, gifs, theme, clock);
    panel.install(&dashboard);
    ASSERT_TRUE(panel.host()->isWindow());
    TWMotionCue cue = clipOnly("avatar-1-wave");
    // Both cues loop forever and the clock stands still, so a hidden host means the sheet put it
    // away and not that the cues ended.
    cue.loop = TWClipLoop::forever();
    center.show(cue);
    ASSERT_TRUE(panel.host()->isVisible());

    // A sheet of its own, modal over the window.
    {
        QDialog sheet(&dashboard);
        // Set before show, because Qt applies a change of modality to a visible window only after
        // it is hidden and shown again.
        sheet.setWindowModality(Qt::WindowModal);
        sheet.resize(400, 300);
        sheet.show();
        EXPECT_TRUE(waitUntil([&] { return panel.host()->isHidden(); }));
        // A new cue normally shows the host at once, so this is the case that could bring the
        // cards up over the sheet.
        TWMotionCue later = clipOnly("avatar-2-wave");
        later.loop = TWClipLoop::forever();
        center.show(later);
        TestSupport::processEventsFor(std::chrono::milliseconds(50));
        EXPECT_TRUE(panel.host()->isHidden()) << "a cue that starts under the sheet waits";
        sheet.close();
        // The cues stayed active in the center while hidden, so the host returns without a new one
        // being shown.
        EXPECT_TRUE(waitUntil([&] { return panel.host()->isVisible(); }));
    }

    // A sheet laid in the window over its backdrop.
    requester->setSpec(removeRoomSheet());
    ASSERT_TRUE(dialogHost->scrim() && dialogHost->scrim()->isVisible());
    EXPECT_TRUE(waitUntil([&] { return panel.host()->isHidden(); }))
        << "the cards' window over the sheet's backdrop";
    // An empty spec closes the dialog, and its backdrop goes with it.
    requester->setSpec(std::nullopt);
    EXPECT_TRUE(waitUntil([&] { return panel.host()->isVisible(); }));
}

} // namespace motion_cues_test

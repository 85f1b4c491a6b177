// The presence dock's widgets over the program's roster store on the stand-in: the pill with
// its badge and spoken label, the panel it opens and closes, the compact button with its count,
// "+N" and popover, the loading pill, and the two hints with "Fix…". With
// TALLOWIN_SCREENSHOT_DIR set, saves the loading pill and the hints in both schemes.
#include "../participants/participants_world.h"
#include "network_phase_double.h"

#include "diagnostics/help/help_corpus.h"
#include "ui/help/help_views.h"
#include "ui/help/ports/help_window_opening.h"
#include "ui/kit/fold_motion.h"
#include "ui/kit/skeletons.h"
#include "ui/kit/theme.h"
#include "ui/presence/models/presence_dock_model.h"
#include "ui/presence/presence_dock.h"

#include "screenshots.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QTest>
#include <QVariantAnimation>

namespace {

using namespace participants_world;
using TestSupport::waitUntil;

// The help window as the glyphs open it.
class RecordingHelpWindows final : public HelpWindowOpening
{
public:
    void openHelpWindow(const HelpDeepLink &link) override { opened.append(link); }
    // Links are kept in the order they were opened, so a test can check both how many there were
    // and where each one led.
    QList<HelpDeepLink> opened;
};

// World is a base rather than a member, so it is built before the models and services below and
// outlives them. Each test seeds or records its data first and then calls makeDock(). The dock is
// a local of the test body, so it goes before the fixture members that its callbacks write to.
class DockView
    : public testing::Test
    , protected World
{
protected:
    // A fatal assertion in SetUp makes GoogleTest skip the test body, so no test runs on a world
    // without its cloud.
    void SetUp() override { ASSERT_TRUE(cloud); }

    // Scope and compact mode are set on the model before the dock exists, so the dock starts in
    // the wanted layout. Motion is reduced by default, which lets a test check final sizes right
    // after a click; pass false to watch the animations.
    std::unique_ptr<PresenceDock> makeDock(bool compact = false, bool reduceMotion = true)
    {
        model.setScope({ws, {}, std::nullopt, std::nullopt});
        model.setCompact(compact);
        // The callbacks capture the fixture and record what the dock asks for, in place of
        // building the real sidebar or fix dialog. Designated initialisers must follow the order
        // of the struct's fields.
        PresenceDock::Services services {
            .shimmer = shimmer,
            .help = help,
            .recipes = recipes.store,
            .makeList
            = [this](const ParticipantsSidebarScope &scope, QWidget *parent) -> QWidget * {
                // One entry is added per list built, so the size of this record shows whether the
                // panel made its list once or again.
                lists << scope;
                auto *list = new QLabel(QStringLiteral("participants"), parent);
                list->setObjectName(QStringLiteral("fake.list"));
                return list;
            },
            .openFix = [this](ConnectionFixReason reason) { fixes << reason; },
            .isWorking = [](const QString &) { return false; }};
        auto dock = std::make_unique<PresenceDock>(model, std::move(services));
        // Set before show() and before any click, so the first animation a test can start already
        // follows the choice.
        dock->setProperty("reduceMotion", reduceMotion);
        dock->resize(320, 480);
        dock->show();
        return dock;
    }

    // Finds the first descendant of that name and type that is not hidden within root. Hidden ones
    // are skipped because the dock keeps parts such as the pill alive while they are out of sight.
    // Null therefore means absent or hidden, and a test that needs a hidden part uses findChild
    // instead.
    template<typename T = QWidget> T *shown(QWidget &root, const QString &name)
    {
        for (T *part : root.findChildren<T *>(name)) {
            if (part->isVisibleTo(&root))
                return part;
        }
        return nullptr;
    }

    // The snapshot is swapped first, then evaluate() runs against it. The hint test expects this
    // state to yield SignInRequired.
    void needSignIn()
    {
        recovery.authSnapshot = [] {
            return ConnectionRecoveryController::AuthSnapshot {true, true};
        };
        recovery.evaluate();
    }

    // adjustSize() acts on the live widget, so the dock may leave the 320 by 480 that makeDock()
    // gave it. Take pictures after any check that depends on that size.
    void picture(const QString &name, QWidget *widget)
    {
        Theme theme {*qApp};
        TestSupport::saveInBothSchemes(theme, name, [widget](ColorScheme) {
            widget->adjustSize();
            return widget->grab();
        });
    }

    NetworkPhaseDouble network;
    ConnectionRecoveryController recovery {clock, [] { return true; }};
    // Members are built in declaration order, so network and recovery must stay above the model
    // that is given them. The same holds for corpus and windows above help.
    PresenceDockModel model {{roster, recipes.store, attention, working, network, recovery,
                              defaults, loadingCounts, clock, agentWakes}};
    ShimmerClock shimmer {clock};
    // The program's own help pages.
    SharedHelpCorpus corpus;
    RecordingHelpWindows windows;
    CorpusHelpLinks help {corpus, windows};
    QList<ParticipantsSidebarScope> lists;
    QList<ConnectionFixReason> fixes;
};

TEST_F(DockView, ThePillNamesTheWaitingAgentAndOpensAndClosesThePanel)
{
    seedTeam();
    auto dock = makeDock();
    auto *pill = shown<QAbstractButton>(*dock, "dock.pill");
    ASSERT_TRUE(pill);
    auto *badge = shown<QLabel>(*dock, "dock.needsYou");
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->text(), "1 needs you");
    EXPECT_EQ(pill->accessibleName(), "Participants — " + model.summary() + ", 1 need you");
    EXPECT_EQ(pill->toolTip(), "Show participants");
    EXPECT_FALSE(shown(*dock, "dock.panel"));

    QTest::mouseClick(pill, Qt::LeftButton);
    // Opening is also written to the defaults, not only held by the widget.
    EXPECT_TRUE(defaults.boolValue(PresenceDockModel::expandedKey));
    QWidget *panel = shown(*dock, "dock.panel");
    ASSERT_TRUE(panel);
    // The pill is hidden, not deleted, so the same pointer can be checked again after the
    // collapse.
    EXPECT_FALSE(pill->isVisibleTo(dock.get()));
    // This holds straight after the click only because makeDock() reduced motion.
    EXPECT_EQ(panel->height(), model.panelHeight());
    ASSERT_EQ(lists.size(), 1);
    EXPECT_EQ(lists.first().workspaceId, ws);
    EXPECT_TRUE(shown(*dock, "fake.list"));

    auto *collapse = shown<QAbstractButton>(*dock, "dock.collapse");
    ASSERT_TRUE(collapse);
    EXPECT_EQ(collapse->toolTip(), "Collapse team");
    QTest::mouseClick(collapse, Qt::LeftButton);
    EXPECT_FALSE(model.expanded());
    EXPECT_TRUE(pill->isVisibleTo(dock.get()));
    EXPECT_FALSE(shown(*dock, "dock.panel"));
}

TEST_F(DockView, OpeningThePanelGrowsItUnlessMotionIsReduced)
{
    seedTeam();
    auto dock = makeDock(false, false);
    QTest::mouseClick(shown<QAbstractButton>(*dock, "dock.pill"), Qt::LeftButton);
    QWidget *panel = shown(*dock, "dock.panel");
    ASSERT_TRUE(panel);
    // Read before the event loop runs again, so the growth has barely begun.
    EXPECT_LT(panel->height(), model.panelHeight());
    EXPECT_TRUE(waitUntil([&] { return panel->height() == model.panelHeight(); }));
}

TEST_F(DockView, ClosingThePanelShrinksAndFadesItBeforeThePillReturns)
{
    seedTeam();
    auto dock = makeDock(false, false);
    auto *pill = shown<QAbstractButton>(*dock, "dock.pill");
    QTest::mouseClick(pill, Qt::LeftButton);
    QWidget *panel = shown(*dock, "dock.panel");
    ASSERT_TRUE(panel);
    // Looked up by name so the test can drive the animation's time itself when the panel closes.
    auto *motion = dock->findChild<QVariantAnimation *>("dock.panelMotion");
    ASSERT_TRUE(motion);
    EXPECT_TRUE(panel->graphicsEffect()) << "it fades in as it grows";
    // The opening must finish first: closing is measured from the full height, and the fade effect
    // is gone only once the motion stops.
    ASSERT_TRUE(waitUntil([&] { return motion->state() == QAbstractAnimation::Stopped; }));
    EXPECT_EQ(panel->height(), model.panelHeight());
    EXPECT_FALSE(panel->graphicsEffect());

    QTest::mouseClick(shown<QAbstractButton>(*dock, "dock.collapse"), Qt::LeftButton);
    EXPECT_FALSE(model.expanded());
    // The model is collapsed at once while the view lags behind it; closing() covers the time
    // between.
    EXPECT_TRUE(dock->closing());
    EXPECT_TRUE(panel->isVisibleTo(dock.get()));
    EXPECT_FALSE(pill->isVisibleTo(dock.get())) << "the pill waits for the panel to close";
    ASSERT_EQ(motion->state(), QAbstractAnimation::Running);
    // Jumping to half the duration gives a height and an opacity strictly between their ends
    // without waiting on real time.
    motion->setCurrentTime(motion->duration() / 2);
    EXPECT_LT(panel->height(), model.panelHeight());
    EXPECT_GT(panel->height(), PresenceDockModel::collapsedHeight);
    auto *fade = qobject_cast<QGraphicsOpacityEffect *>(panel->graphicsEffect());
    ASSERT_TRUE(fade);
    EXPECT_GT(fade->opacity(), 0.0);
    EXPECT_LT(fade->opacity(), 1.0);
    // Reaching the full duration stops a Qt animation within this call, so the final state can be
    // checked on the next line.
    motion->setCurrentTime(motion->duration());
    EXPECT_FALSE(dock->closing());
    EXPECT_FALSE(shown(*dock, "dock.panel"));
    EXPECT_TRUE(pill->isVisibleTo(dock.get()));
}

TEST_F(DockView, TheNetworkHintFoldsInAndOutAndFadesAsThePhaseChanges)
{
    seedTeam();
    auto dock = makeDock(false, false);
    network.set(NetworkPhase::Reconnecting);
    QWidget *capsule = dock->findChild<QWidget *>("dock.networkHint");
    ASSERT_TRUE(capsule);
    // Two widgets move separately: the parent folds in and out, while the capsule inside it fades
    // when its text changes.
    QWidget *hint = capsule->parentWidget();
    QVariantAnimation *fold = Motion::running(hint);
    ASSERT_TRUE(fold) << "it folds in";
    fold->setCurrentTime(fold->duration());
    EXPECT_TRUE(hint->isVisible());

    // Going from one hint to another keeps the fold open, so only the capsule animates.
    network.set(NetworkPhase::Offline);
    QVariantAnimation *fade = Motion::running(capsule);
    ASSERT_TRUE(fade) << "the new look fades in";
    fade->setCurrentTime(fade->duration());
    EXPECT_EQ(capsule->accessibleName(), "Offline");

    network.set(NetworkPhase::Online);
    fold = Motion::running(hint);
    ASSERT_TRUE(fold) << "it folds away";
    // The hint stays visible while it folds and is hidden only when the fold ends.
    EXPECT_TRUE(hint->isVisible());
    fold->setCurrentTime(fold->duration());
    EXPECT_FALSE(hint->isVisible());
}

TEST_F(DockView, TheCompactButtonCountsWaitingAgentsOrThoseBeyondThree)
{
    seedTeam();
    // Clears the seeded wait, since a waiting agent would take the place of the "+N" count.
    attention.setNeedsAttention("ada", "pane-1", false);
    auto dock = makeDock(true);
    auto *button = shown<QAbstractButton>(*dock, "dock.expand");
    ASSERT_TRUE(button);
    EXPECT_FALSE(shown(*dock, "dock.pill"));
    const qsizetype listed = model.agents().size();
    // Three agents are left out of the count, so at least four are needed for "+1" or more; five
    // would read "+2".
    ASSERT_GE(listed, 4);
    // Collects every visible label, so comparing the whole list also proves that no second count
    // is drawn beside the first.
    const auto texts = [&] {
        QStringList result;
        for (QLabel *label : button->findChildren<QLabel *>()) {
            if (label->isVisibleTo(button))
                result << label->text();
        }
        return result;
    };
    EXPECT_EQ(texts(), QStringList {"+" + QString::number(listed - 3)});
    EXPECT_EQ(button->toolTip(), "Team");
    EXPECT_EQ(button->accessibleName(), "Team");

    attention.setNeedsAttention("ada", "pane-1", true);
    EXPECT_EQ(texts(), QStringList {"1"});
    EXPECT_EQ(button->toolTip(), "1 waiting on you");
    EXPECT_EQ(button->accessibleName(), "Team, 1 need you");
}

TEST_F(DockView, ThePopoverOpensAtItsSizeAndAClickOutsideClosesIt)
{
    seedTeam();
    auto dock = makeDock(true);
    auto *button = shown<QAbstractButton>(*dock, "dock.expand");
    ASSERT_TRUE(button);
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return dock->popover() != nullptr; }));
    EXPECT_EQ(dock->popover()->size(), PresenceDock::popoverSize);
    EXPECT_TRUE(dock->popover()->findChild<QWidget *>("dock.panel")->isVisible());

    // A press outside the popup closes it; the panel is no longer open.
    QTest::mouseClick(dock->popover(), Qt::LeftButton, {}, QPoint(-20, -20));
    ASSERT_TRUE(waitUntil([&] { return dock->popover() == nullptr; }));
    EXPECT_FALSE(model.expanded());
    // Leaving compact mode would bring the panel back if the model still held it open; the pill
    // shows that it does not.
    model.setCompact(false);
    EXPECT_TRUE(shown(*dock, "dock.pill"));
    EXPECT_FALSE(shown(*dock, "dock.panel"));
}

// Focus starting with the panel open folds the dock into its button: the panel closes, nothing
// floats over the room, and the button opens the popover when the person asks.
TEST_F(DockView, FocusClosesTheOpenPanelInsteadOfFloatingIt)
{
    seedTeam();
    auto dock = makeDock();
    QTest::mouseClick(shown<QAbstractButton>(*dock, "dock.pill"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return shown(*dock, "dock.panel") != nullptr; }));
    ASSERT_TRUE(model.expanded());

    model.setCompact(true);
    // Gives a popover opened from the event loop time to appear, so that finding none means
    // something.
    TestSupport::processEventsFor(std::chrono::milliseconds(50));
    EXPECT_FALSE(dock->popover() && dock->popover()->isVisible()) << "no panel floats loose";
    EXPECT_FALSE(model.expanded());
    auto *button = shown<QAbstractButton>(*dock, "dock.expand");
    ASSERT_TRUE(button);
    picture("dock-focus-closed", dock.get());
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return dock->popover() && dock->popover()->isVisible(); }));
}

TEST_F(DockView, TheLoadingPillDrawsTheCachedCountsPlaceholders)
{
    // No team is seeded here. The cached count of 2 is recorded before the dock is made and
    // becomes the two skeletons checked below.
    loadingCounts.record(LoadingCountsCache::Kind::Participants, 2, ws);
    auto dock = makeDock();
    QWidget *pill = shown(*dock, "dock.loadingPill");
    ASSERT_TRUE(pill);
    EXPECT_EQ(pill->accessibleName(), "Loading presence");
    EXPECT_EQ(pill->findChildren<TWSkeleton *>().size(), 2);
    EXPECT_FALSE(shown(*dock, "dock.networkHint"));
    picture("c-dock-loading", dock.get());
}

TEST_F(DockView, TheHintsSayTheNetworksPhaseAndFixOpensTheDialogForTheReason)
{
    seedTeam();
    auto dock = makeDock();
    needSignIn();
    QWidget *connection = shown(*dock, "dock.connectionHint");
    ASSERT_TRUE(connection);
    picture("c-dock-connection-hint", dock.get());
    auto *fix = shown<QAbstractButton>(*dock, "dock.connectionFix");
    ASSERT_TRUE(fix);
    EXPECT_EQ(fix->text(), "Fix…");
    QTest::mouseClick(fix, Qt::LeftButton);
    EXPECT_EQ(fixes, QList<ConnectionFixReason> {ConnectionFixReason::SignInRequired});

    network.set(NetworkPhase::Reconnecting);
    QWidget *hint = shown(*dock, "dock.networkHint");
    ASSERT_TRUE(hint);
    // Sign-in is still needed at this point, so the network hint takes precedence over the
    // connection hint.
    EXPECT_FALSE(shown(*dock, "dock.connectionHint"));
    EXPECT_EQ(hint->accessibleName(), "Reconnecting to the network");
    auto *glyph = hint->findChild<HelpGlyph *>();
    ASSERT_TRUE(glyph);
    QTest::mouseClick(glyph, Qt::LeftButton);
    ASSERT_EQ(windows.opened.size(), 1);
    EXPECT_TRUE(windows.opened.first().slug.has_value());
    picture("c-dock-reconnecting", dock.get());
    // The same hint widget is reused for the new phase, and with motion reduced its name can be
    // read at once.
    network.set(NetworkPhase::Offline);
    EXPECT_EQ(hint->accessibleName(), "Offline");
    picture("c-dock-offline", dock.get());
}

} // namespace

/*
 * Exercises the setup sheet for coding tools, its title wording, the sign-in offer, the
 * finish-setup row and the lookup of desktop apps. The widget tests share a fixture with one table
 * of fake probe results and one readiness store: changing the table and refreshing the store is
 * what moves the sheets, offers and rows built on it. The state set before a widget is built
 * decides what it opens with, and later changes test how it follows. Buttons are found by object
 * name, and counters record what the owner is told. Titles and the row's visibility rule are
 * checked as tables, and the app lookup runs against temporary folders.
 */
#include "fixed_cli_catalog.h"
#include "ui/onboarding/cli_setup_sheet.h"
#include "ui/onboarding/cli_sign_in_offer.h"
#include "ui/onboarding/cli_step_preview.h"
#include "ui/onboarding/finish_setup_row.h"

#include "app/shell_notifications.h"
#include "onboarding/desktop_app_probe.h"

#include "cli_table_probes.h"
#include "manual_clock.h"
#include "onboarding/script_console.h"
#include "recipe_folder.h"
#include "task_runner.h"
#include "ui/kit/help_link.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace cli_setup_sheet_test {

using TestSupport::runTask;

namespace {

// Sets just the fields these tests read. The kind is the id of the tool the persona runs on, and
// the sheet matches it against its own tool to decide who is affected.
AgentRecipe persona(const QString &id, const QString &name, const QString &kind)
{
    AgentRecipe recipe;
    recipe.id = id;
    recipe.name = name;
    recipe.kind = kind;
    return recipe;
}

// An empty readiness stands for a tool with no probe result yet, which is distinct from every
// CLIReadiness value.
struct TitleCase
{
    const char *name;
    std::optional<CLIReadiness> readiness;
    QStringList personas;
    QString title;
};

class SetupSheetTitle : public testing::TestWithParam<TitleCase>
{
};

TEST_P(SetupSheetTitle, NamesThePersonasOrTheTool)
{
    EXPECT_EQ(CLISetupText::title("claude", GetParam().readiness, GetParam().personas),
              GetParam().title);
}

// The number of personas picks the grammar: one "needs", two are joined with "and" and "need",
// four become "4 of your team". With no result yet the title asks for a sign-in. A ready tool
// drops the personas from the title, and an empty list leaves the tool as the subject.
INSTANTIATE_TEST_SUITE_P(
    Titles, SetupSheetTitle,
    testing::Values(
        TitleCase {"OneMissing", CLIReadiness::Missing, {"Ada"}, "Ada needs Claude Code"},
        TitleCase {
            "TwoMissing", CLIReadiness::Missing, {"Ada", "Bo"}, "Ada and Bo need Claude Code"},
        TitleCase {"FourSignedOut",
                   CLIReadiness::SignedOut,
                   {"A", "B", "C", "D"},
                   "4 of your team need you to sign in to Claude Code"},
        TitleCase {
            "OneCannotRun", CLIReadiness::CannotRun, {"Ada"}, "Ada can\u2019t run Claude Code"},
        TitleCase {"NoneYet", std::nullopt, {"Ada"}, "Ada needs you to sign in to Claude Code"},
        TitleCase {"ReadyWithPersonas", CLIReadiness::Ready, {"Ada"}, "Sign in to Claude Code"},
        TitleCase {"MissingAlone", CLIReadiness::Missing, {}, "Set up Claude Code"},
        TitleCase {"CannotRunAlone",
                   CLIReadiness::CannotRun,
                   {},
                   "Claude Code can\u2019t run on this computer"}),
    [](const testing::TestParamInfo<TitleCase> &info) { return info.param.name; });

// Member order matters: the store is built from the probes, the catalog and the clock, so these
// must be declared before it, to be constructed first and destroyed last. Sheets are locals of the
// test bodies and so are gone before any of these members.
class SetupSheet : public testing::Test
{
protected:
    // Replaces the whole table instead of merging into it, so a tool left out counts as not
    // installed: an empty table makes the "claude" sheet offer to install. The refresh is run to
    // its end, so the store holds the new readiness when this returns.
    void setStates(QHash<QString, CLIAuthProbe::AuthState> states)
    {
        probes.states = std::move(states);
        runTask(store.refresh());
    }
    // Every call bundles the same fixture objects, so all sheets and offers in one test follow one
    // store and write to one recipe folder.
    CLISetupSheet::Services services()
    {
        return {store, console, help, recipes.store, clock, "/bin/bash"};
    }
    // isVisibleTo asks whether a button would show if the sheet did, so this also works on a sheet
    // that was never shown. Sorting makes the result independent of the layout, which is why
    // expected lists are written in alphabetical order.
    QStringList buttons(const QWidget &sheet) const
    {
        QStringList names;
        for (const QPushButton *button : sheet.findChildren<QPushButton *>())
            if (!button->objectName().isEmpty() && button->isVisibleTo(&sheet)
                && !button->objectName().contains(".preview.")) // the previews' own
                names.append(button->objectName());
        names.sort();
        return names;
    }

    TestSupport::ManualClock clock;
    TestSupport::TableCLIProbes probes;
    FixedCLICatalog catalog;
    CLIReadinessStore store {probes, catalog, clock};
    ScriptConsole console;
    NoHelpLinks help;
    TestSupport::RecipeFolder recipes;
    QList<AgentRecipe> seated; // the personas the sign-in offer reads as cast
    // What the sheet's owner is told: its tool became usable, the person closed it.
    int readies = 0;
    int closes = 0;
    const std::function<void()> recordReady = [this] { ++readies; };
    const std::function<void()> recordClose = [this] { ++closes; };
};

using AuthState = CLIAuthProbe::AuthState;

TEST_F(SetupSheet, AnnouncesReadyOnceAndOffersTheStepsOfEachState)
{
    setStates({{"claude", AuthState::SignedOut}});
    int ready = 0;
    CLISetupSheet sheet(
        "claude", [&] { ++ready; }, {}, recordClose, services());
    sheet.show();
    EXPECT_EQ(
        buttons(sheet),
        (QStringList {"setup.client.claude.recheck", "setup.client.claude.signIn", "setup.later"}));
    EXPECT_EQ(sheet.findChild<QPushButton *>("setup.later")->text(), "Close");
    // Usable, signed out, usable again: the tool becomes ready twice, but the owner is told only
    // the first time, so the count stays at 1.
    for (AuthState state : {AuthState::SignedIn, AuthState::SignedOut, AuthState::SignedIn})
        setStates({{"claude", state}});
    EXPECT_EQ(ready, 1);
    EXPECT_EQ(sheet.findChild<QPushButton *>("setup.later")->text(), "Done");
    QTest::mouseClick(sheet.findChild<QPushButton *>("setup.later"), Qt::LeftButton);
    EXPECT_EQ(closes, 1) << "Done is the owner's to act on";

    // The table still says signed in from the loop, so this sheet opens on a usable tool. Neither
    // opening nor the later refresh that adds another tool may call its callback, and the count
    // stays at 1.
    CLISetupSheet already(
        "claude", [&] { ++ready; }, {}, recordClose, services());
    setStates({{"claude", AuthState::SignedIn}, {"codex", AuthState::SignedIn}});
    EXPECT_EQ(ready, 1) << "already usable when shown";

    // With nothing in the table the tool is missing, so the install button takes the place of the
    // sign-in button.
    setStates({});
    CLISetupSheet missing("claude", recordReady, {}, recordClose, services());
    EXPECT_EQ(buttons(missing),
              (QStringList {"setup.client.claude.install", "setup.client.claude.recheck",
                            "setup.later"}));
}

// "Check again" pressed from the keyboard on a long sheet: the button keeps the focus and the
// sheet its scroll position through the readiness change.
TEST_F(SetupSheet, CheckAgainKeepsItsFocusAndTheScrollThroughTheChange)
{
    setStates({{"claude", AuthState::SignedOut}});
    // Two dozen personas on this one tool make the sheet taller than its viewport, without which
    // there is no scroll position to lose.
    QList<AgentRecipe> blocked;
    for (int i = 0; i < 24; ++i)
        blocked.append(persona(QString("p%1").arg(i), QString("Persona %1").arg(i), "claude"));
    CLISetupSheet sheet("claude", recordReady, blocked, recordClose, services());
    sheet.show();
    // A widget has keyboard focus only while its window is active, so the hasFocus checks below
    // depend on this.
    QApplication::setActiveWindow(&sheet);
    auto *scroll = sheet.findChild<QScrollArea *>();
    ASSERT_TRUE(scroll);
    QScrollBar *bar = scroll->verticalScrollBar();
    // The scroll range is known only after layout has run, so it is waited for. Setting a position
    // earlier would clamp it to the old range.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return bar->maximum() > 100; })) << "a long sheet";
    // Ten pixels short of the end, so a jump to the top and a jump to the bottom both give a
    // different value.
    bar->setValue(bar->maximum() - 10);
    const int scrolled = bar->value();
    auto *again = sheet.findChild<QPushButton *>("setup.client.claude.recheck");
    ASSERT_TRUE(again);
    again->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(again->hasFocus());

    // The table is changed directly, not through setStates, so the store learns of it only when
    // the button's own check probes again.
    probes.states.clear(); // the next probe finds it gone
    // The widget pointers are taken before the check. An equal list afterwards means the sheet
    // updated its parts in place, which is what lets the button keep its focus.
    const QList<QWidget *> parts = sheet.findChildren<QWidget *>();
    QTest::keyClick(again, Qt::Key_Space);
    // The key press only starts the check, so the sheet must stop being busy before anything is
    // compared. The scroll position is waited for as well, since layout may still settle after
    // that.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !sheet.isBusy(); }));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return bar->value() == scrolled; }))
        << bar->value() << " of " << bar->maximum();
    EXPECT_EQ(sheet.findChildren<QWidget *>(), parts) << "nothing made again";
    EXPECT_TRUE(again->hasFocus());
}

TEST_F(SetupSheet, RecastsAffectedPersonasOntoAToolThatWorks)
{
    setStates({{"claude", AuthState::SignedOut}, {"codex", AuthState::SignedIn}});
    // Bo already runs on the other tool, so a sheet for "claude" must leave him out although he is
    // in the list passed in.
    const QList<AgentRecipe> blocked {persona("p1", "Ada", "claude"), persona("p2", "Bo", "codex")};
    CLISetupSheet sheet("claude", recordReady, blocked, recordClose, services());
    EXPECT_EQ(sheet.affectedPersonas().size(), 1) << "only this tool's personas";
    EXPECT_EQ(sheet.findChild<QLabel *>("sheetTitle")->text(),
              "Ada needs you to sign in to Claude Code");
    // The button's name joins the persona's id and the tool she would move to, so it exists only
    // when that tool is ready to take her.
    auto *use = sheet.findChild<QPushButton *>("recast.p1.codex");
    ASSERT_TRUE(use);
    EXPECT_EQ(use->text(), "Use Codex");
    use->click();
    // The change is stored as a custom persona under the same id with just the tool switched: "p1"
    // goes from "claude" to "codex".
    ASSERT_EQ(recipes.store.customPersonas().size(), 1);
    EXPECT_EQ(recipes.store.customPersonas().first().id, "p1");
    EXPECT_EQ(recipes.store.customPersonas().first().kind, "codex");

    // With the second tool gone from the table nothing is left to move to. The list passed in
    // still has Ada on "claude", and the sheet goes by that list, not by the persona saved above.
    setStates({{"claude", AuthState::SignedOut}});
    CLISetupSheet alone("claude", recordReady, blocked, recordClose, services());
    bool found = false;
    for (const QLabel *label : alone.findChildren<QLabel *>())
        found = found
            || label->text() == "Ada \u2014 no other coding tool is ready on this computer yet.";
    EXPECT_TRUE(found);
}

TEST_F(SetupSheet, TheOfferComesOncePerSignedOutStretchClaudeFirst)
{
    QWidget host;
    // The other tool's persona is seated first, so an offer that followed the seating order would
    // open with "codex" and fail the first check.
    seated = {persona("p1", "Ada", "codex"), persona("p2", "Bo", "claude")};
    setStates({{"claude", AuthState::SignedOut}, {"codex", AuthState::SignedOut}});
    CLISignInOffer offer(
        &host, [this] { return seated; }, services());
    runTask(offer.start());
    EXPECT_EQ(offer.offer(), "claude");
    offer.sheet()->findChild<QPushButton *>("setup.later")->click();
    EXPECT_EQ(offer.offer(), std::nullopt);
    // Closing a sheet does not open the next one by itself; the following evaluation does. Once
    // both tools have been offered, evaluating again finds nothing, although both are still signed
    // out.
    offer.evaluate(store.readiness());
    EXPECT_EQ(offer.offer(), "codex") << "the next signed-out tool";
    offer.sheet()->findChild<QPushButton *>("setup.later")->click();
    offer.evaluate(store.readiness());
    EXPECT_EQ(offer.offer(), std::nullopt) << "not again while still signed out";

    // Signing in ends the stretch for "claude", so its next sign-out counts as new. "codex" stayed
    // signed out throughout and is not offered again. No evaluate call is needed here, because the
    // offer follows the store.
    setStates({{"claude", AuthState::SignedIn}, {"codex", AuthState::SignedOut}});
    setStates({{"claude", AuthState::SignedOut}, {"codex", AuthState::SignedOut}});
    EXPECT_EQ(offer.offer(), "claude") << "signed in, then out again";

    // Both tools are still signed out, so the empty cast is the only reason this second offer
    // stays silent.
    seated.clear();
    CLISignInOffer none(
        &host, [this] { return seated; }, services());
    runTask(none.start());
    EXPECT_EQ(none.offer(), std::nullopt) << "nobody cast";
}

TEST_F(SetupSheet, ThePreviewsOpenWhereTheirStepsButtonShows)
{
    setStates({{"claude", AuthState::SignedOut}});
    CLISetupSheet signedOut("claude", recordReady, {}, recordClose, services());
    EXPECT_FALSE(signedOut.installPreview()->isExpanded());
    EXPECT_TRUE(signedOut.signInPreview()->isExpanded());
    // The open preview keeps its play while the sheet follows the store.
    signedOut.show();
    // Showing the sheet starts the first play, so the counter reads 1. A preview that was rebuilt
    // or restarted would change it.
    const qint64 run = signedOut.signInPreview()->run();
    EXPECT_EQ(run, 1);
    // The sheet's own tool keeps its state and only the other one changes, so the store has news
    // that must not restart the preview. Events are processed first so that queued updates have
    // arrived before the counter is read.
    setStates({{"claude", AuthState::SignedOut}, {"codex", AuthState::SignedIn}});
    QApplication::processEvents();
    EXPECT_EQ(signedOut.signInPreview()->run(), run);
    EXPECT_TRUE(signedOut.signInPreview()->isVisibleTo(&signedOut));

    // This tool is not in the table, so it counts as missing and the install preview opens instead
    // of the sign-in one.
    CLISetupSheet missing("cursor", recordReady, {}, recordClose, services());
    EXPECT_TRUE(missing.installPreview()->isExpanded());
    EXPECT_FALSE(missing.signInPreview()->isExpanded());

    // No install script exists for this tool, so its preview has nothing to play and is hidden
    // rather than left folded.
    CLISetupSheet ollama("ollama", recordReady, {}, recordClose, services());
    EXPECT_FALSE(ollama.installPreview()->script());
    EXPECT_TRUE(ollama.installPreview()->isHidden());
}

// The four flags are passed to finishSetupRowVisible in this order. All are bool, so a swapped
// pair would still compile and only these cases would tell.
struct FinishCase
{
    const char *name;
    bool probed;
    bool connected;
    bool lookAround;
    bool dismissed;
    bool visible;
};

class FinishSetupVisibility : public testing::TestWithParam<FinishCase>
{
};

TEST_P(FinishSetupVisibility, FollowsTheMainWindowsRule)
{
    const FinishCase c = GetParam();
    EXPECT_EQ(finishSetupRowVisible(c.probed, c.connected, c.lookAround, c.dismissed), c.visible);
}

// The first case is the one that shows the row: probed, nothing connected, looking around, not
// dismissed. Each other case flips exactly one of those flags, which proves that each flag alone
// can hide it.
INSTANTIATE_TEST_SUITE_P(
    Rule, FinishSetupVisibility,
    testing::Values(FinishCase {"NothingConnected", true, false, true, false, true},
                    FinishCase {"NotProbedYet", false, false, true, false, false},
                    FinishCase {"NotLookedAround", true, false, false, false, false},
                    FinishCase {"NotNow", true, false, true, true, false},
                    FinishCase {"OneConnected", true, true, true, false, false}),
    [](const testing::TestParamInfo<FinishCase> &info) { return info.param.name; });

TEST_F(SetupSheet, TheFinishSetupRowFollowsItsWindowsContext)
{
    ShellNotificationHub hub;
    int opened = 0;
    hub.observe(ShellNotification::openSetup, &hub, [&](const QVariant &) { ++opened; });

    QWidget outside;
    // This row has a parent but no FinishSetupRowEnvironment in its window, so it has nothing to
    // take its state from and stays hidden.
    auto *stray = new FinishSetupRow(false, hub, &outside);
    outside.show();
    EXPECT_FALSE(stray->isVisible()) << "no main window above it";

    QWidget window;
    bool connected = false;
    // Reads the local flag by reference. Changing the flag alone does not move the row;
    // connectionsChanged() has to be called for it to be read again.
    const auto toolConnected = [&connected] { return connected; };
    auto *environment = new FinishSetupRowEnvironment(store, toolConnected, &window);
    auto *layout = new QVBoxLayout(&window);
    // Made without a parent; addWidget then moves it into the window, where the environment
    // already exists. The row must pick up its context from the window it ends up in.
    auto *row = new FinishSetupRow(false, hub);
    layout->addWidget(row);
    window.show();
    EXPECT_FALSE(row->isVisible()) << "before the first probe";
    setStates({{"claude", AuthState::SignedOut}});
    EXPECT_FALSE(row->isVisible()) << "the person has not chosen to look around";
    // The last condition to be met: the probe has run and nothing is connected, so the row appears
    // at this call and not before.
    environment->setLookAroundDismissed();
    EXPECT_TRUE(row->isVisible());

    row->findChild<QPushButton *>("setup.finishRow.open")->click();
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(row->isVisible()) << "Finish setup does not hide the row";

    // Signed in but not connected: setup is still to finish.
    setStates({{"claude", AuthState::SignedIn}});
    EXPECT_TRUE(row->isVisible()) << "found is not connected";
    connected = true;
    environment->connectionsChanged();
    EXPECT_FALSE(row->isVisible()) << "a connected tool";
    connected = false;
    environment->connectionsChanged();
    EXPECT_TRUE(row->isVisible());
    row->findChild<QPushButton *>("setup.finishRow.dismiss")->click();
    EXPECT_FALSE(row->isVisible());
    // A fresh readiness change makes the rule run again, and the dismissal must outlast it.
    setStates({{"codex", AuthState::SignedOut}});
    EXPECT_FALSE(row->isVisible()) << "hidden for the life of the window";

    // The two variants put their buttons in opposite orders.
    QWidget other;
    // A second window with its own environment, so the dismissal in the first window does not
    // carry over to these rows.
    auto *otherEnvironment = new FinishSetupRowEnvironment(store, toolConnected, &other);
    otherEnvironment->setLookAroundDismissed();
    auto *column = new QVBoxLayout(&other);
    auto *full = new FinishSetupRow(false, hub);
    auto *compact = new FinishSetupRow(true, hub);
    column->addWidget(full);
    column->addWidget(compact);
    // Button positions mean something only after layout, hence the fixed size, the show and the
    // processed events.
    other.resize(700, 300);
    other.show();
    QApplication::processEvents();
    // The position is relative to the button's parent, so it is only compared between two buttons
    // of the same row.
    const auto x = [](FinishSetupRow *r, const char *name) {
        return r->findChild<QPushButton *>(name)->geometry().x();
    };
    EXPECT_LT(x(full, "setup.finishRow.dismiss"), x(full, "setup.finishRow.open"));
    EXPECT_LT(x(compact, "setup.finishRow.open"), x(compact, "setup.finishRow.dismiss"));
}

TEST(DesktopApps, AreFoundByTheirDesktopEntriesEachTime)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/applications";
    const QString system = dir.path() + "/system/applications";
    QDir().mkpath(home);
    QDir().mkpath(system);
    // The file is closed, and so written out, when it leaves scope at the end of the call; the
    // lookup that follows reads a finished entry.
    const auto entry = [](const QString &folder, const QString &id) {
        QFile file(folder + "/" + id + ".desktop");
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\n");
    };
    EXPECT_TRUE(DesktopAppProbe::installed({home, system}).isEmpty());
    entry(system, "com.todesktop.230313mzl4w4u92");
    entry(home, "com.anthropic.claudefordesktop");
    // The entry written second comes out first, so the result does not follow the order in which
    // the files were made.
    const QList<DesktopAppProbe::DesktopApp> both = DesktopAppProbe::installed({home, system});
    ASSERT_EQ(both.size(), 2);
    EXPECT_EQ(both[0].name, "Claude");
    EXPECT_EQ(both[0].client, ClientID::ClaudeDesktop);
    EXPECT_EQ(both[1].bundleID, "com.todesktop.230313mzl4w4u92");
    // Removing the file is enough for the next call to drop the app, so results must not be
    // remembered between calls.
    QFile::remove(home + "/com.anthropic.claudefordesktop.desktop");
    EXPECT_EQ(DesktopAppProbe::installed({home, system}),
              QList<DesktopAppProbe::DesktopApp> {DesktopAppProbe::candidates()[1]});
}

// The entry Cursor's own Linux package installs shows the app too, as it shows Cursor in the
// sources view.
TEST(DesktopApps, CursorsPackageEntryShowsCursor)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.path() + "/cursor.desktop");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Desktop Entry]\nType=Application\n");
    // The file object stays in scope during the lookup, so it is closed by hand to get its content
    // onto disk first.
    file.close();
    // The same candidate as in the test above, found there under a different file name: two entry
    // names lead to one app, and the result is equal to the candidate whichever name matched.
    EXPECT_EQ(DesktopAppProbe::installed({dir.path()}),
              QList<DesktopAppProbe::DesktopApp> {DesktopAppProbe::candidates()[1]});
}

} // namespace

} // namespace cli_setup_sheet_test

// The setup wizard's sheet over the real model, with doubles for the readiness probes, the
// helper, the sources view and the notifications: its phases, footer, sections and notices, and
// what its buttons, pills and keys do.
#include "ui/onboarding/setup_wizard_view.h"

#include "../fake_help_links.h"
#include "agents/adapters/cli_installer.h"
#include "cli_table_probes.h"
#include "diagnostics/help/help_corpus.h"
#include "fixed_cli_catalog.h"
#include "foundation/settings/app_preferences.h"
#include "foundation/user_defaults.h"
#include "installers/helper_deployment.h"
#include "manual_clock.h"
#include "onboarding/script_console.h"
#include "onboarding/setup_wizard_model.h"
#include "screenshots.h"
#include "setup_doubles.h"
#include "signal_gate.h"
#include "task_runner.h"
#include "ui/help/help_views.h"
#include "ui/help/ports/help_window_opening.h"
#include "ui/kit/empty_states.h"
#include "ui/kit/status_views.h"
#include "ui/kit/theme.h"
#include "ui/onboarding/setup_access_section.h"
#include "ui/onboarding/setup_tool_sections.h"
#include "ui/onboarding/setup_wizard_parts.h"

#include <QApplication>
#include <QComboBox>
#include <QCoroSignal>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// The file's own namespace: test programs compile several files as one unit.
namespace setup_wizard_view_test {

using AuthState = CLIAuthProbe::AuthState;
using TestSupport::runTask;
using TestSupport::waitUntil;

namespace {

// Built on the first call and shared by the tests after it. It takes the running application, so
// it must not be called before one exists.
Theme &theme()
{
    static Theme shared(*qApp);
    return shared;
}

// ---- The footer's number and the pills' names -----------------------------------------------

struct PercentCase
{
    // A progress fraction and the percentage the footer shows for it; the name is used as the
    // generated test's suffix.
    const char *name;
    double fraction;
    int percent;
};

class ReadyPercent : public testing::TestWithParam<PercentCase>
{
};

TEST_P(ReadyPercent, RoundsHalvesAwayFromZero)
{
    EXPECT_EQ(setupReadyPercent(GetParam().fraction), GetParam().percent);
}

// One eighth is the telling case: 0.125 is exact in binary, so 12.5 is a true half and goes up to
// 13, where rounding to even would give 12. The others are ordinary rounding: 42.86 to 43, 0.4 to
// 0, 99.6 to 100 and 54.55 to 55.
INSTANTIATE_TEST_SUITE_P(
    Fractions, ReadyPercent,
    testing::Values(PercentCase {"Nothing", 0.0, 0}, PercentCase {"OneEighthGoesUp", 0.125, 13},
                    PercentCase {"ThreeSevenths", 3.0 / 7.0, 43},
                    PercentCase {"AlmostNothing", 0.004, 0}, PercentCase {"AlmostAll", 0.996, 100},
                    PercentCase {"SixElevenths", 6.0 / 11.0, 55}, PercentCase {"All", 1.0, 100}),
    [](const testing::TestParamInfo<PercentCase> &info) { return info.param.name; });

TEST(SetupPhases, PillsAreNamedByTheirCaseAndContinueLeadsOn)
{
    // Tests look the pills up under these ids, so the spelling is fixed, the capital inside
    // "signIn" included.
    EXPECT_EQ(setupPhasePillID(SetupPhase::Detect), "setup.phase.detect");
    EXPECT_EQ(setupPhasePillID(SetupPhase::SignIn), "setup.phase.signIn");
    EXPECT_EQ(setupPhasePillID(SetupPhase::Access), "setup.phase.access");
    EXPECT_EQ(setupPhaseAfter(SetupPhase::Detect), SetupPhase::SignIn);
    EXPECT_EQ(setupPhaseAfter(SetupPhase::SignIn), SetupPhase::Access);

    SetupState nothing;
    // Two tools are known, but neither can be used: one is signed out and the other cannot run.
    // Having entries in the map must not be enough to enable Continue.
    nothing.readiness = {{"claude", CLIReadiness::SignedOut}, {"codex", CLIReadiness::CannotRun}};
    EXPECT_FALSE(setupPrimaryEnabled(SetupPhase::Detect, nothing))
        << "no usable tool: Continue cannot leave detect";
    EXPECT_TRUE(setupPrimaryEnabled(SetupPhase::SignIn, nothing)) << "always on in sign-in";
    // A copy with one more tool, so the single difference between the two checks is the unverified
    // one. A tool whose sign-in cannot be determined still counts as usable.
    SetupState unverified = nothing;
    unverified.readiness.insert("cursor", CLIReadiness::UnknownAuth);
    EXPECT_TRUE(setupPrimaryEnabled(SetupPhase::Detect, unverified));
}

// ---- Doubles --------------------------------------------------------------------------------

// Table probes whose sign-in answers wait for the gate while `hold` is set.
class HeldProbes final : public CLIReadinessProbes
{
public:
    // Presence is answered without waiting, so a held recheck gets as far as the sign-in question
    // before it stops.
    QCoro::Task<QSet<QString>> presence(TallowinKit::Milliseconds timeout) override
    {
        return table.presence(timeout);
    }
    QCoro::Task<QHash<QString, CLIAuthProbe::AuthState>>
    signIn(QSet<QString> kinds, TallowinKit::Milliseconds timeout) override
    {
        // The flag is read once, on entry. Clearing it later does not free a call that already
        // waits; that takes gate.open().
        if (hold)
            co_await qCoro(&gate, &SignalGate::opened);
        // The table is asked after the gate has opened, so the answer follows what the table holds
        // then, not what it held when the call came in.
        co_return co_await table.signIn(kinds, timeout);
    }
    QCoro::Task<std::optional<QString>> version(QString kind) override
    {
        return table.version(kind);
    }
    QCoro::Task<std::optional<QStringList>> models(QString kind,
                                                   std::optional<QStringList> args) override
    {
        return table.models(kind, args);
    }

    // Public so that tests can change an answer directly. The model does not learn of such a
    // change until something probes again.
    TestSupport::TableCLIProbes table;
    bool hold = false;
    SignalGate gate;
};

// A sources view whose refresh and connect wait for the gate while `hold` is set.
class HeldSources final : public SourcesViewing
{
public:
    QList<Row> rows() const override { return rowList; }
    // Marks the rows of the given client as connected once the gate lets it through. While it
    // waits the rows are unchanged, as they would be during a slow real connect.
    QCoro::Task<> connect(ClientID client) override
    {
        if (hold) {
            // Counted before the wait begins, so a test can see that a call has reached the gate.
            // A signal emitted earlier would not wake a waiter that arrives later.
            ++waits;
            co_await qCoro(&gate, &SignalGate::opened);
        }
        // The first half of the condition keeps rows connected that already were; connecting one
        // client must not disconnect another.
        for (Row &row : rowList)
            row.connected = row.connected || row.client == client;
    }
    QCoro::Task<> decided(ClientID) override { co_return; }
    QCoro::Task<> refresh() override
    {
        // Counts refreshes as they start, held or not, so a test can tell that a scan got this far
        // while it is still unfinished.
        ++refreshCalls;
        if (hold) {
            ++waits;
            co_await qCoro(&gate, &SignalGate::opened);
        }
    }

    QList<Row> rowList;
    bool hold = false;
    int refreshCalls = 0;
    int waits = 0; // how many times a call began waiting for the gate
    SignalGate gate;
};

class RecordingHelpWindows final : public HelpWindowOpening
{
public:
    // Keeps the link and opens no window, so a help button can be used in a test without a second
    // window appearing.
    void openHelpWindow(const HelpDeepLink &link) override { opened.append(link); }
    QList<HelpDeepLink> opened;
};

// A console that records the scripts it was asked to run.
class RecordingConsole final : public ScriptConsole
{
public:
    // Reports success whatever the script. An error seen in these tests therefore does not come
    // from a console that refused to open.
    bool open(const QString &scriptPath) override
    {
        opened.append(scriptPath);
        return true;
    }
    QStringList opened;
};

// The real model, readiness store and preferences over doubles for everything outside the program.
// The usual order is setTools(), then scan(), then openSheet(), so the sheet opens on a model that
// has its answers; tests of the first scan leave out the first two.
class Wizard : public testing::Test
{
public:
protected:
    Wizard()
    {
        // The fake help offers these topics, and the rows' help buttons are looked up by the
        // matching names.
        help.pages = {HelpSurface::SetupCLIMissing, HelpSurface::SetupCLISignedOut,
                      HelpSurface::SetupCLIUnverified, HelpSurface::SetupCLICannotRun,
                      HelpSurface::SetupApprovalsRow};
        // Reads the list when it is called and not now, so a test can fill apps as late as just
        // before its scan.
        model.detectDesktopApps = [this] { return apps; };
        model.openNotificationSettings = [this] { ++settingsOpened; };
        model.setSources(&sources);
        model.setNotifications(&notifications);
    }

    // A fresh sheet over the model, closed (hidden and dropped) by its onClose.
    SetupWizardView *openSheet()
    {
        // Replaces an earlier sheet while the model stays, which is how a second showing is
        // tested. The links pointer is followed here, so a derived fixture must have changed it
        // before the sheet is opened.
        sheet = std::make_unique<SetupWizardView>(
            SetupWizardView::Services {model, preferences, *links, clock, "/bin/bash"}, [this] {
                ++closed;
                // Hides the sheet without destroying it, since this callback runs from inside the
                // sheet's own handling. Widgets can still be looked up after closing, until the
                // next openSheet() replaces them.
                sheet->hide();
            });
        sheet->show();
        return sheet.get();
    }
    // Sets what the probes will answer and refreshes the readiness store. That does not scan the
    // model, so tests follow it with scan() or a recheck.
    void setTools(QHash<QString, AuthState> states)
    {
        probes.table.states = std::move(states);
        runTask(store.refresh());
    }
    // Runs the scan to its end. Done before openSheet(), it also keeps the sheet from starting a
    // scan of its own when it is shown.
    void scan() { runTask(model.scan()); }
    // Searches the whole sheet unless a widget is given. Rows repeat names such as "setupSpinner",
    // so those have to be looked up within their row. The result is null when nothing matches.
    template<typename T = QWidget> T *find(const QString &name, QWidget *within = nullptr)
    {
        return (within ? within : static_cast<QWidget *>(sheet.get()))->findChild<T *>(name);
    }
    QString pill(QWidget *row)
    {
        return row->findChildren<TWStatusPill *>().value(0)->objectName();
    }
    // Requires a widget that is there and visible before clicking. A failed check leaves this
    // helper but not the calling test, which goes on and reports its own failures too.
    void click(QWidget *widget)
    {
        ASSERT_TRUE(widget);
        ASSERT_TRUE(widget->isVisible()) << widget->objectName().toStdString();
        QTest::mouseClick(widget, Qt::LeftButton);
    }
    void screenshot(const QString &name)
    {
        // Lets pending layout and updates happen first, so the picture shows the state just
        // reached.
        QApplication::processEvents();
        TestSupport::saveInBothSchemes(theme(), name, [&](ColorScheme) { return sheet->grab(); });
    }

    // The order of the members is the order of construction: the defaults file needs the folder,
    // the preferences need the defaults, and the store needs probes, catalog and clock.
    QTemporaryDir folder;
    UserDefaults defaults {folder.filePath("defaults.conf")};
    AppPreferences preferences {defaults};
    TestSupport::ManualClock clock;
    HeldProbes probes;
    FixedCLICatalog catalog;
    CLIReadinessStore store {probes, catalog, clock};
    TestSupport::FakeSetupHelper helper;
    RecordingConsole console;
    FakeHelpLinks help;
    // The program's own help pages, for the pictures.
    SharedHelpCorpus corpus;
    RecordingHelpWindows windows;
    CorpusHelpLinks corpusLinks {corpus, windows};
    // A pointer and not a reference, so the picture fixture can switch to the real help pages
    // after the base is built.
    HelpLinks *links = &help;
    SetupWizardModel model {{store, helper, console, defaults, clock}};
    HeldSources sources;
    TestSupport::FakeSetupNotifications notifications;
    QList<DesktopAppProbe::DesktopApp> apps;
    int settingsOpened = 0;
    int closed = 0;
    // Declared last and so destroyed first, while the model and the services it was given still
    // exist.
    std::unique_ptr<SetupWizardView> sheet;
};

// The same with the program's help pages, for tests that take pictures.
class WizardPictures : public Wizard
{
protected:
    // The base constructor has finished by now and no sheet is open yet, so the next openSheet()
    // gets the real pages.
    WizardPictures() { links = &corpusLinks; }
};

// ---- The frame ------------------------------------------------------------------------------

TEST_F(Wizard, TheFirstShowingScansOnceWithTheSpinnerBesideTheTitle)
{
    // Stops the scan at the sources' refresh. Otherwise it could be over before the spinner is
    // looked at.
    sources.hold = true;
    openSheet();
    EXPECT_EQ(sheet->size(), QSize(640, 560));
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    // Needs the event loop to turn, since the scan starts from the showing. Both conditions
    // together mean that it has reached the gate and is still running.
    ASSERT_TRUE(waitUntil([&] { return model.scanning() && sources.refreshCalls == 1; }));
    EXPECT_TRUE(find("setupScanning")->isVisible());
    sources.gate.open();
    ASSERT_TRUE(waitUntil([&] { return !model.scanning(); }));
    EXPECT_TRUE(model.hasScanned());
    EXPECT_FALSE(find("setupScanning")->isVisible());

    // Closing hides the sheet; the model keeps the fact that it has scanned.
    click(find<QPushButton>("setup.later"));
    EXPECT_EQ(closed, 1);
    openSheet();
    // Gives a scan started by the showing its chance to begin. Without this turn of the loop the
    // count below could still be 1 merely because it was read too early.
    QApplication::processEvents();
    EXPECT_EQ(sources.refreshCalls, 1) << "the model has scanned: showing again scans nothing";
    EXPECT_FALSE(model.scanning());
}

TEST_F(Wizard, PillsGoToAnyPhaseAndTheFooterFollowsThePlan)
{
    // Helper, notifications and tools all start out undone, so the footer starts from zero.
    helper.status = {false, false};
    notifications.centre = NotifPermission::NotDetermined;
    setTools({});
    scan();
    openSheet();
    auto *primary = find<QPushButton>("setup.primary");
    EXPECT_EQ(model.phase(), SetupPhase::Detect);
    EXPECT_EQ(primary->text(), "Continue");
    EXPECT_FALSE(primary->isEnabled()) << "nothing installed: Continue waits";
    EXPECT_TRUE(find("setup.later")->isVisible());
    EXPECT_EQ(sheet->readinessText(), "0% ready");

    // A tool turning usable enables it at once.
    setTools({{"claude", AuthState::Unknown}});
    // setTools() has updated the store alone; the recheck carries the result through the model to
    // the sheet that is already open.
    runTask(model.recheck("claude"));
    EXPECT_TRUE(primary->isEnabled());
    // (1 + 1) / (1 tool found + 7) = 25 %: the four not on this computer count for nothing.
    ASSERT_EQ(model.state().readiness.size(), 5);
    EXPECT_EQ(sheet->readinessText(), "25% ready");

    click(find("setup.phase.access"));
    EXPECT_EQ(model.phase(), SetupPhase::Access);
    // The current pill is marked in its accessible description, and the one left behind has to
    // lose the mark.
    EXPECT_EQ(find("setup.phase.access")->accessibleDescription(), "current");
    EXPECT_EQ(find("setup.phase.detect")->accessibleDescription(), "");
    EXPECT_TRUE(find("setupAccessSection")->isVisible());
    EXPECT_FALSE(find("setupDetectSection")->isVisible());
    EXPECT_EQ(primary->text(), "Allow all remaining");
    EXPECT_TRUE(find("setup.later")->isVisible());

    // Going back is allowed from any later phase, and the same primary button then acts as
    // Continue again.
    click(find("setup.phase.detect"));
    click(primary);
    EXPECT_EQ(model.phase(), SetupPhase::SignIn) << "Continue from detect leads to sign-in";
    EXPECT_TRUE(find("setupSignInSection")->isVisible());
    // No tool is signed out here, yet sign-in is still a stop on the way: Continue does not skip
    // it.
    click(primary);
    EXPECT_EQ(model.phase(), SetupPhase::Access) << "and from sign-in to access";

    // Escape leaves the way "Do this later" does.
    QApplication::setActiveWindow(sheet.get());
    // The sheet is made the active window first, so that the key arrives as it would for a person.
    // The close callback is what proves it worked.
    QTest::keyClick(sheet.get(), Qt::Key_Escape);
    EXPECT_EQ(closed, 1);
}

TEST_F(Wizard, TheWarningNoticeComesBeforeTheErrorNotice)
{
    setTools({});
    scan();
    openSheet();
    EXPECT_FALSE(find("setupDegradedNotice")->isVisible());
    EXPECT_FALSE(find("setupErrorNotice")->isVisible());

    // The fallback message is read from the stored defaults during a scan, so it has to be in
    // place before the next line.
    defaults.setValue(helperDegradedFallbackKey, "Installed a copy in the data folder instead.");
    scan();
    // The positions are compared with the detect section further down, so that phase has to be the
    // one on show.
    click(find("setup.phase.detect"));
    // Ollama has no installer: its install cannot open, so the error says what to run.
    model.install("ollama");
    auto *degraded = find<SetupNotice>("setupDegradedNotice");
    auto *error = find<SetupNotice>("setupErrorNotice");
    ASSERT_TRUE(degraded->isVisible() && error->isVisible());
    EXPECT_EQ(degraded->text(), "Installed a copy in the data folder instead.");
    EXPECT_EQ(error->text(), setupScriptFailureText(QString()));
    EXPECT_TRUE(error->text().contains("\u201C\u201D")) << "no command between the quotes";
    // The notices have just appeared. Their positions are meaningful only after the layout has
    // run.
    QApplication::processEvents();
    EXPECT_LT(degraded->y(), error->y());
    EXPECT_LT(error->y(), find("setupDetectSection")->y());
}

// ---- The coding-tool sections ---------------------------------------------------------------

TEST_F(Wizard, BeforeTheFirstScanEveryToolIsMissingWithItsWayToInstall)
{
    sources.hold = true; // the scan waits, the state still empty
    openSheet();
    auto *detect = sheet->detectSection();
    // The five kinds expected before any answer is in: the rows come from the known tools and not
    // from what a scan found.
    for (const QString &kind : QStringList {"antigravity", "claude", "codex", "cursor", "ollama"}) {
        SetupToolRow *row = detect->row(kind);
        ASSERT_TRUE(row) << kind.toStdString();
        auto *status = find<TWStatusPill>(setupClientID(kind, "status"), row);
        ASSERT_TRUE(status);
        EXPECT_TRUE(row->installBlock()->isVisible()) << kind.toStdString();
        EXPECT_TRUE(find("help.setup.cliMissing", row)->isVisible()) << kind.toStdString();
        EXPECT_TRUE(find(setupClientID(kind, "recheck"), row)->isVisible());
        // Ollama is the one without an installer. It still has its help button and recheck, but
        // neither an install button nor a command.
        const bool installer = kind != "ollama";
        // Tests whether the widget exists at all, not whether it is visible: a tool without an
        // installer has no such button to hide.
        EXPECT_EQ(find(setupClientID(kind, "install"), row) != nullptr, installer);
        EXPECT_EQ(find("installCommand", row) != nullptr, installer) << kind.toStdString();
    }
    // Together with the loop above this rules out an extra row for some other kind.
    EXPECT_EQ(sheet->detectSection()->findChildren<SetupToolRow *>().size(), 5);
    EXPECT_FALSE(find("setupDesktopApps")->isVisible()) << "no apps: no Also connect, no card";
    sources.gate.open();
    // Lets the held scan finish, so no coroutine is still waiting on the gate when the fixture is
    // destroyed.
    ASSERT_TRUE(waitUntil([&] { return !model.scanning(); }));
}

TEST_F(Wizard, ToolRowsFollowReadinessAndDesktopAppsAreListed)
{
    // One tool for each sign-in answer, plus "mystery", a kind outside the five that the section
    // lists.
    setTools({{"claude", AuthState::SignedIn},
              {"codex", AuthState::SignedOut},
              {"cursor", AuthState::Unknown},
              {"antigravity", AuthState::CannotRun},
              {"mystery", AuthState::SignedIn}});
    apps = {{ClientID::ClaudeDesktop, "com.anthropic.claude", "Claude"}};
    scan();
    openSheet();
    // With a signed-out tool in the list the sheet opens on sign-in, so the detect phase has to be
    // chosen by hand.
    click(find("setup.phase.detect"));
    auto *detect = sheet->detectSection();
    EXPECT_EQ(detect->row("mystery"), nullptr) << "a kind without an executable is not listed";
    struct Expect
    {
        const char *kind;
        const char *help; // none for ready
    };
    for (const Expect &e :
         {Expect {"claude", nullptr}, Expect {"codex", "setup.cliSignedOut"},
          Expect {"cursor", "setup.cliUnverified"}, Expect {"antigravity", "setup.cliCannotRun"}}) {
        SetupToolRow *row = detect->row(e.kind);
        EXPECT_FALSE(row->installBlock()->isVisible()) << e.kind;
        // Counts the visible help buttons in the row, so a second one for the wrong state would be
        // noticed, not just the absence of the right one.
        int links = 0;
        for (QPushButton *b : row->findChildren<QPushButton *>())
            links += b->objectName().startsWith("help.") && b->isVisible();
        // A ready tool offers no help and the others offer exactly one, matching their state.
        EXPECT_EQ(links, e.help ? 1 : 0) << e.kind;
        if (e.help)
            EXPECT_TRUE(find(QString("help.") + e.help, row)->isVisible()) << e.kind;
    }
    EXPECT_TRUE(find("setupDesktopApps")->isVisible());
    EXPECT_EQ(find("setupDesktopApps")->findChildren<QWidget *>("setupDesktopApp").size(), 1);

    // Sign-in lists the signed-out tools only (not the unverified one).
    EXPECT_EQ(model.phase(), SetupPhase::Detect);
    click(find("setup.phase.signIn"));
    // "codex" alone is signed out. The unverified "cursor" and the "antigravity" that cannot run
    // are not helped by signing in again, so they stay off this list.
    EXPECT_EQ(sheet->signInSection()->kinds(), QStringList {"codex"});
}

TEST_F(Wizard, AnInstalledToolTheLoginShellCannotFindGetsTheAdviceLast)
{
    // Installed where the installer puts it, but the login shell still finds nothing.
    const QString bin = QDir::homePath() + "/.local/bin/claude";
    QDir().mkpath(QFileInfo(bin).path());
    QFile file(bin);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n");
    file.close();
    // setPermissions() replaces the whole set, so reading and writing are named again beside the
    // right to execute.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The probes find no tool although the file now exists. That disagreement is what the advice
    // is about.
    setTools({});
    scan();
    openSheet();
    SetupToolRow *claude = sheet->detectSection()->row("claude");
    auto *advice = find<QLabel>("notOnPathAdvice", claude);
    EXPECT_FALSE(advice->isVisible()) << "no outcome yet";
    // The click writes an install script and hands it to the console. The recording console runs
    // nothing, so the file made above stands in for a finished install.
    click(find("setup.client.claude.install", claude));
    ASSERT_EQ(console.opened.size(), 1);
    EXPECT_TRUE(console.opened[0].endsWith("tallowin-install-claude.command"));
    // The outcome is worked out by the recheck after an install, not by the install click itself.
    click(find("setup.client.claude.recheck", claude));
    // The recheck runs asynchronously; the outcome is complete once the model is no longer busy.
    ASSERT_TRUE(waitUntil([&] { return !model.busy(); }));
    EXPECT_EQ(model.installOutcome().value("claude"), CLIInstaller::Outcome::NotOnPath);
    EXPECT_TRUE(advice->isVisible());
    // The expected text is built with the shell path that openSheet() gave the sheet, since the
    // advice depends on the person's shell.
    EXPECT_EQ(
        advice->text(),
        *CLIInstaller::notOnPathMessage(CLIInstaller::Outcome::NotOnPath, "claude", "/bin/bash"));
    // Direct children only, because a widget's geometry is relative to its own parent. Nested
    // widgets would bring in numbers from another coordinate system.
    const QList<QWidget *> block
        = claude->installBlock()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    int lowest = 0;
    // Finds the lowest bottom edge among the other visible parts. Hidden ones are skipped, as they
    // take no space but may still hold an old geometry.
    for (QWidget *part : block)
        if (part->isVisible() && part != advice)
            lowest = std::max(lowest, part->geometry().bottom());
    EXPECT_GT(advice->y(), lowest) << "the advice is the block's last line";

    // Once the tool is found the whole block goes, the advice with it.
    probes.table.states.insert("claude", AuthState::SignedIn);
    click(find("setup.client.claude.recheck", claude));
    ASSERT_TRUE(waitUntil([&] { return !model.busy(); }));
    EXPECT_FALSE(claude->installBlock()->isVisible());
    // The file lies in the home folder and not in the fixture's temporary one, so it has to be
    // removed here or later tests would find it.
    QFile::remove(bin);
}

TEST_F(Wizard, SignInOpensTheScriptAndTheRecheckShowsItsSpinnerInItsRowOnly)
{
    // Two signed-out tools, so that there is a second row to stay untouched while the first one is
    // rechecked.
    setTools({{"claude", AuthState::SignedOut}, {"codex", AuthState::SignedOut}});
    scan();
    openSheet();
    EXPECT_EQ(model.phase(), SetupPhase::SignIn) << "a signed-out tool lands on sign-in";
    auto *section = sheet->signInSection();
    EXPECT_EQ(section->kinds(), (QStringList {"claude", "codex"}));
    QWidget *claude = find("setupSignInRow.claude", section);
    QWidget *codex = find("setupSignInRow.codex", section);
    ASSERT_TRUE(claude && codex);
    EXPECT_EQ(find<QLabel>("signInCommand", claude)->text(), "claude auth login");

    // Signing in happens in a console script, so the click leaves the tool's state as it was until
    // a recheck.
    click(find("setup.client.claude.signIn", claude));
    ASSERT_EQ(console.opened.size(), 1);
    EXPECT_TRUE(console.opened[0].endsWith("tallowin-login-claude.command"));
    EXPECT_FALSE(model.error().has_value());

    // Changes the probe's answer without refreshing the store. setTools() would refresh at once
    // and leave the recheck nothing to discover.
    probes.table.states.insert("claude", AuthState::SignedIn);
    // Holds the sign-in answer back, so the busy state lasts long enough to see which row has the
    // spinner.
    probes.hold = true;
    click(find("setup.client.claude.recheck", claude));
    ASSERT_TRUE(waitUntil([&] { return model.busy() == "auth:claude"; }));
    EXPECT_TRUE(find("setupSpinner", claude)->isVisible());
    EXPECT_FALSE(find("setupSpinner", codex)->isVisible());
    probes.gate.open();
    ASSERT_TRUE(waitUntil([&] { return !model.busy(); }));
    EXPECT_EQ(section->kinds(), QStringList {"codex"}) << "a ready tool leaves the list";
    EXPECT_EQ(find("setupSignInRow.codex", section), codex) << "the row that stays is kept";
    // Later rechecks must run through by themselves; nothing opens the gate for them.
    probes.hold = false;

    // Unknown is not signed out, so this tool leaves the list as well and the closing line takes
    // its place.
    probes.table.states.insert("codex", AuthState::Unknown);
    click(find("setup.client.codex.recheck", find("setupSignInRow.codex", section)));
    ASSERT_TRUE(waitUntil([&] { return !model.busy(); }));
    EXPECT_TRUE(section->kinds().isEmpty());
    EXPECT_TRUE(find("setupAllSignedIn")->isVisible());
    EXPECT_EQ(find<QLabel>("setupAllSignedIn")->text(), "Everything installed is signed in.");
}

// ---- The access section ---------------------------------------------------------------------

TEST_F(Wizard, AccessRowsOfferTheirControlUntilGranted)
{
    setTools({{"claude", AuthState::SignedIn}});
    notifications.centre = NotifPermission::Denied;
    helper.launchResult = false; // the helper is in place but cannot run
    scan();
    openSheet();
    // With a usable tool and none signed out, the sheet opens directly on access.
    EXPECT_EQ(model.phase(), SetupPhase::Access);
    SetupAccessSection *section = sheet->accessSection();

    // The helper that cannot run: its reason and no Allow.
    SetupAccessRow *helperRow = section->row(SetupAccessItem::Helper);
    EXPECT_TRUE(find("setupHelperCannotRun", helperRow)->isVisible());
    // Granting again could not make the helper run, so the row gives its reason and offers no
    // button.
    EXPECT_FALSE(helperRow->actionButton()->isVisible());

    // No notification service answers: what is true and what to do, and asking again.
    SetupAccessRow *notes = section->row(SetupAccessItem::Notifications);
    EXPECT_TRUE(find("setupBlocked", notes)->isVisible());
    EXPECT_EQ(qobject_cast<QLabel *>(find("setupBlocked", notes))->text(),
              setupNotificationsUnavailableText());
    EXPECT_TRUE(setupNotificationsUnavailableText().startsWith(
        "No notification service answers on this desktop"));
    EXPECT_EQ(notes->actionButton()->text(), "Check again");
    // The service is made to answer before the click. The button has to ask again and take the new
    // answer, where a stale one would leave the row blocked.
    notifications.centre = NotifPermission::Authorized;
    click(notes->actionButton());
    ASSERT_TRUE(waitUntil([&] { return !model.busy(); }));
    // "Check again" must not fall through to opening the system's settings.
    EXPECT_EQ(settingsOpened, 0);
    EXPECT_TRUE(model.state().granted.contains(SetupAccessItem::Notifications));
    EXPECT_FALSE(notes->actionButton()->isVisible());

    // The approval menu stores the choice at once.
    SetupAccessRow *approvals = section->row(SetupAccessItem::Approvals);
    QComboBox *menu = approvals->approvalMenu();
    ASSERT_TRUE(menu->isVisible());
    EXPECT_LE(menu->maximumWidth(), 260);
    EXPECT_EQ(menu->count(), 4);
    EXPECT_EQ(menu->itemText(3), "Off \u2014 never ask (agents nwd klxshagfb)");
    // The window is activated and the menu focused before the key is sent, so the choice is made
    // by keyboard as a person would make it.
    QApplication::setActiveWindow(sheet.get());
    menu->setFocus(Qt::TabFocusReason);
    // End moves to the last of the four entries, index 3, without opening the list.
    QTest::keyClick(menu, Qt::Key_End);
    // Stored already, before Allow is clicked: checked once through the typed preference and once
    // as the raw text in the defaults.
    EXPECT_EQ(preferences.approvalMode(), AgentApprovalMode::Off);
    EXPECT_EQ(defaults.stringValue("tallowin.prefs.approvalMode"), "off");

    // Allow grants; the row turns allowed and loses its controls.
    click(approvals->actionButton());
    ASSERT_TRUE(
        waitUntil([&] { return model.state().granted.contains(SetupAccessItem::Approvals); }));
    EXPECT_FALSE(menu->isVisible()) << "no menu once approvals is granted";
    EXPECT_FALSE(approvals->actionButton()->isVisible());
    // Leaving by "Do this later" must not roll back what the menu stored.
    click(find("setup.later"));
    EXPECT_EQ(preferences.approvalMode(), AgentApprovalMode::Off) << "closing keeps the choice";
}

TEST_F(Wizard, OnlyTheRunningGrantsRowSpinsAndOtherRowsStayUsable)
{
    setTools({{"claude", AuthState::SignedIn}});
    // A source that is not connected yet, so the row has something to grant.
    sources.rowList = {{ClientID::Claude, false, true}};
    scan();
    openSheet();
    SetupAccessSection *section = sheet->accessSection();
    // Set after the scan, whose own refresh would otherwise have stopped at the gate.
    sources.hold = true;
    click(section->row(SetupAccessItem::ConnectCLIs)->actionButton());
    // The busy text names the item being granted, and the section uses it to choose the row that
    // spins.
    ASSERT_TRUE(waitUntil([&] { return model.busy() == "item:connectCLIs"; }));
    for (const SetupAccessItem item : allSetupAccessItems)
        EXPECT_EQ(find("setupSpinner", section->row(item))->isVisible(),
                  item == SetupAccessItem::ConnectCLIs)
            << setupAccessItemRaw(item).toStdString();

    // Clicked while the connect still waits at the gate. Its grant has to go through on its own
    // and not queue behind the running one.
    click(section->row(SetupAccessItem::WorkspaceFolder)->actionButton());
    ASSERT_TRUE(waitUntil(
        [&] { return model.state().granted.contains(SetupAccessItem::WorkspaceFolder); }));
    sources.gate.open(); // the connect
    // The first wait was the connect and the second is the refresh that follows it. Opening the
    // gate before the refresh has arrived there would be lost, and the test would hang until its
    // timeout.
    ASSERT_TRUE(waitUntil([&] { return sources.waits == 2; }));
    sources.gate.open(); // the refresh after it
    // No click asks for the keychain. It has to be among the granted items once the connect and
    // its refresh are through.
    ASSERT_TRUE(
        waitUntil([&] { return model.state().granted.contains(SetupAccessItem::Keychain); }));
    EXPECT_FALSE(model.busy());
    for (const SetupAccessItem item : allSetupAccessItems)
        EXPECT_FALSE(find("setupSpinner", section->row(item))->isVisible());
}

// ---- Allow all remaining, to the end --------------------------------------------------------

TEST_F(WizardPictures, AllowAllRemainingEndsOnDoneAndDoneCloses)
{
    setTools({{"claude", AuthState::SignedIn}});
    sources.rowList = {{ClientID::Claude, false, true}};
    notifications.centre = NotifPermission::NotDetermined;
    // The answer the person gives when the run asks: the permission goes from undetermined to
    // authorized along the way.
    notifications.centreAfterAnswer = NotifPermission::Authorized;
    helper.status = {false, false}; // not deployed yet
    scan();
    openSheet();
    auto *primary = find<QPushButton>("setup.primary");
    EXPECT_EQ(primary->text(), "Allow all remaining");
    // Makes the helper installed and ready in the middle of the deploy. Set any earlier as plain
    // status, there would be nothing left for the run to deploy.
    helper.duringDeploy = [this] { helper.status = {true, true}; };
    click(primary);
    ASSERT_TRUE(waitUntil([&] { return model.state().remainingItems().isEmpty(); }));
    // A second wait, because the last item can be granted before the run has finished and cleared
    // its busy mark.
    ASSERT_TRUE(waitUntil([&] { return !model.busy(); }));
    EXPECT_EQ(primary->text(), "Done");
    EXPECT_FALSE(find("setup.later")->isVisible()) << "Done offers no deferral";
    // Worked out from the model's own progress, so the check is that the footer follows the model
    // and not that it shows one fixed number.
    EXPECT_EQ(sheet->readinessText(),
              QString::number(setupReadyPercent(model.state().progress())) + "% ready");
    for (const SetupAccessItem item : allSetupAccessItems)
        EXPECT_FALSE(sheet->accessSection()->row(item)->actionButton()->isVisible())
            << "granted: no control left in " << setupAccessItemRaw(item).toStdString();
    // Taken before the last click, which hides the sheet.
    screenshot("b-wizard-done");
    click(primary);
    EXPECT_EQ(closed, 1);
}

TEST_F(WizardPictures, WithoutANotificationServiceTheItemSaysSoAndTheRestFinishes)
{
    setTools({{"claude", AuthState::SignedIn}});
    // Already connected, so the run has nothing to do here and the notifications are what is left
    // over.
    sources.rowList = {{ClientID::Claude, true, true}};
    notifications.centre = NotifPermission::Denied;
    scan();
    openSheet();
    click(find("setup.primary"));
    ASSERT_TRUE(waitUntil([&] { return !model.busy(); }));
    // The item stays on the list of what remains, since it was not granted.
    EXPECT_EQ(model.state().remainingItems(),
              QList<SetupAccessItem> {SetupAccessItem::Notifications});
    // Even so the progress is full: an item that cannot be granted on this desktop does not hold
    // the number down or keep the button from turning into Done.
    EXPECT_DOUBLE_EQ(model.state().progress(), 1.0);
    EXPECT_EQ(find<QPushButton>("setup.primary")->text(), "Done");
    EXPECT_EQ(sheet->accessSection()->row(SetupAccessItem::Notifications)->actionButton()->text(),
              "Check again");
    // The row may lie below the visible part of the scroll area, and the picture is meant to show
    // it.
    find<QScrollArea>("setupScroll")
        ->ensureWidgetVisible(sheet->accessSection()->row(SetupAccessItem::Notifications));
    screenshot("b-wizard-notifications-denied");
}

TEST_F(WizardPictures, AHelperThatCannotRunStopsTheRunWithItsReason)
{
    setTools({{"claude", AuthState::SignedIn}});
    sources.rowList = {{ClientID::Claude, false, true}};
    // Installed as far as its status goes, but its launch fails. Status alone must not let the run
    // count the helper as done.
    helper.status = {true, true};
    helper.launchResult = false;
    scan();
    openSheet();
    click(find("setup.primary"));
    // Waits for the error as well, because the model is also not busy before the run has started.
    ASSERT_TRUE(waitUntil([&] { return !model.busy() && model.error().has_value(); }));
    EXPECT_EQ(*model.error(), SetupWizardModel::helperCannotRunText());
    EXPECT_EQ(find<SetupNotice>("setupErrorNotice")->text(),
              SetupWizardModel::helperCannotRunText());
    EXPECT_TRUE(find("setupErrorNotice")->isVisible());
    // The sources were waiting to be connected, so a run that carried on past the helper would
    // have changed this row.
    EXPECT_FALSE(sources.rowList[0].connected) << "nothing after the helper was tried";
    EXPECT_TRUE(find("setupHelperCannotRun", sheet->accessSection()->row(SetupAccessItem::Helper))
                    ->isVisible());
    screenshot("b-wizard-helper-cannot-run");
}

// ---- The phases as a person sees them ---------------------------------------------------------

TEST_F(WizardPictures, Screenshots)
{
    setTools({});
    scan();
    // Opened once for the three pictures. The later changes reach the same sheet through the
    // model, as they would while a person looks at it.
    openSheet();
    screenshot("b-wizard-missing");

    // One signed-out and one ready tool beside the missing ones, so a single picture has three
    // kinds of row.
    setTools({{"claude", AuthState::SignedOut}, {"codex", AuthState::SignedIn}});
    apps = {{ClientID::ClaudeDesktop, "com.anthropic.claude", "Claude"}};
    scan();
    // The phase is chosen explicitly, so the picture does not depend on where the scan left the
    // sheet.
    click(find("setup.phase.detect"));
    screenshot("b-wizard-detect-mixed");
    click(find("setup.phase.signIn"));
    screenshot("b-wizard-signed-out");
}

} // namespace

} // namespace setup_wizard_view_test

// Every sheet lets the person out, by each road a person takes: its own way out (Done, Cancel,
// Close), Escape, and the window manager's close, each the real event, each sheet opened over a
// real window and given an opener that does nothing with the news (the sheet leaves by itself,
// whatever its opener does). None is on screen after, and the window takes events again. The
// sources' rule that every sheet's exits lead off the screen is tests/architecture's.
#include "coordination/ports/workflow_steps.h"
#include "discussion/orchestration_service.h"
#include "hosting/hosted_projects_service.h"
#include "memory/decision_profile/user_profile_store.h"
#include "memory_names_parts.h"
#include "sheet_roads.h"
#include "stand_in_client.h"
#include "task_runner.h"
#include "teams/persona_reading.h"
#include "test_environment.h"
#include "ui/artifacts/edit_object_sheet.h"
#include "ui/auth/tallowin_auth_sheet.h"
#include "ui/discussion/orchestration_sheets.h"
#include "ui/hosting/project_details_sheet.h"
#include "ui/kit/dialog_center.h"
#include "ui/kit/help_link.h"
#include "ui/kit/skeletons.h"
#include "ui/kit/tokens.h"
#include "ui/memory/collection_detail_view.h"
#include "ui/memory/collections_list_view.h"
#include "ui/memory/decision_intake_view.h"
#include "ui/memory/link_object_sheet.h"
#include "ui/memory/models/decision_intake_model.h"
#include "ui/rooms/interior/room_team_change_card.h"
#include "ui/rooms/setup/new_room_wizard.h"
#include "ui/rooms/setup/room_integration_sheets.h"
#include "ui/rooms/setup/room_team_picker.h"
#include "ui/settings/runtime_settings_view.h"
#include "ui/settings/typed_confirm_sheet.h"
#include "ui/sources/sources_view.h"
#include "ui/teams/recipe_editor_sheet.h"

#include "fake_hosted_auth_client.h"
#include "hosted_projects.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// The file's own namespace: test programs compile several files as one unit.
namespace sheet_exits_test {

using TestSupport::SheetRoad;

namespace {

// What the sheets are opened with: the stand-in, the names and the kit's shared parts.
struct SheetWorld : TestSupport::StandInClient
{
    // The clock and the client come from the base, which is built before these members, so their
    // initialisers can use them. Among the members the order matters too: `profileDir` comes
    // before `profile`, and `random` before `intake`.
    TestSupport::MemoryNamesParts names {clock};
    NoHelpLinks help;
    TWDialogCenter dialogs;
    ShimmerClock shimmer {clock};
    OrchestrationService orchestration {*client};
    HostedProjectsService hosting {*client};
    PersonaReading recipes;
    TestSupport::FakeHostedAuthClient auth;
    QTemporaryDir profileDir;
    UserProfileStore profile {profileDir.path(), clock};
    // A fixed seed, so the intake model draws the same sequence on every run.
    QRandomGenerator random {7};
    DecisionIntakeModel intake {random};
};

// One row of the table. `name` must be the sheet's class name exactly, because
// WalksEverySheetWithAnExitOfItsOwn compares it with the names read from the sources; it also
// begins the name of the row's tests.
struct SheetCase
{
    const char *name;
    // The sheet over `owner`, not yet shown.
    std::function<QDialog *(SheetWorld &, QWidget *owner)> make;
    // The object name or text of its own way out.
    QString wayOut;
};

// GoogleTest finds this by argument lookup and prints the row's name in a failure, not the raw
// bytes of the struct.
void PrintTo(const SheetCase &row, std::ostream *out)
{
    *out << row.name;
}

// Looks for `wayOut` as an object name, a text or an accessible name, so a row may use whichever
// the button has: "auth.close" or "Cancel", say. Hidden buttons are passed over, so the sheet must
// be on screen before this is called. Null when nothing matches.
QAbstractButton *findWayOut(QDialog *sheet, const QString &wayOut)
{
    for (QAbstractButton *button : sheet->findChildren<QAbstractButton *>()) {
        if (button->isVisible()
            && (button->objectName() == wayOut || button->text() == wayOut
                || button->accessibleName() == wayOut))
            return button;
    }
    return nullptr;
}

QString projectWithVersions(SheetWorld &world)
{
    // Held by reference, so the append below changes the cloud's own list and not a copy.
    LocalCloud::HostedProjects &hosted = world.cloud->state().area<LocalCloud::HostedProjects>();
    LocalCloud::HostedProject project;
    project.id = QStringLiteral("hp_exit");
    project.ownerUserId = LocalCloud::LocalCloudServer::developmentUser.id;
    project.name = QStringLiteral("Launch page");
    project.label = QStringLiteral("hp-exit");
    project.state = QStringLiteral("active");
    project.createdAt = QStringLiteral("2026-03-01T12:00:00Z");
    hosted.projects.append(project);
    return project.id;
}

// Each `make` gives the sheet callbacks that do nothing, so a sheet that leaves the screen has
// done so by itself. The sheet is parented to `owner` and returned unshown; the test opens it.
const SheetCase sheetCases[] = {
    {"ProjectDetailsSheet",
     [](SheetWorld &world, QWidget *owner) -> QDialog * {
         // The project is seeded first and then read back through the service. The record can be
         // lacking in two ways, an empty optional or a failed result, and both give a null sheet,
         // which the test reports as a failure.
         const std::optional<APIResult<HostedProjectDTO>> record
             = TestSupport::runTask(world.hosting.project(projectWithVersions(world)));
         if (!record || !*record)
             return nullptr;
         return new ProjectDetailsSheet(
             record->value(), world.hosting, world.dialogs,
             [](const std::optional<HostedProjectDTO> &) {}, owner);
     },
     "hosting.detailsDone"},
    {"RecipeEditorSheet",
     [](SheetWorld &, QWidget *owner) -> QDialog * {
         return new RecipeEditorSheet(
             WorkflowRecipe {}, true, [](const WorkflowRecipe &) {}, [] {}, owner);
     },
     "Cancel"},
    {"EditObjectSheet",
     [](SheetWorld &, QWidget *owner) -> QDialog * {
         return new EditObjectSheet(
             QStringLiteral("Notes"), QStringLiteral("Body"),
             [](const QString &, const QString &) {}, [] {}, owner);
     },
     "Cancel"},
    {"LinkObjectSheet",
     [](SheetWorld &world, QWidget *owner) -> QDialog * {
         const QString source = world.seedObject(QStringLiteral("note"), QStringLiteral("Notes"));
         return new LinkObjectSheet(
             *world.client, world.ws, source, QStringLiteral("Notes"), world.names.names(), [] {},
             [] {}, owner);
     },
     "Cancel"},
    {"DecisionsView",
     [](SheetWorld &world, QWidget *owner) -> QDialog * {
         return new DecisionsView(
             world.orchestration, world.ws, std::nullopt, QStringLiteral("Lobby"), [] {},
             world.shimmer, owner);
     },
     "Close decisions"},
    {"DispatchTemplatesView",
     [](SheetWorld &world, QWidget *owner) -> QDialog * {
         return new DispatchTemplatesView(
             world.orchestration, world.ws, QStringLiteral("disc_1"), QStringLiteral("Planning"),
             [] {}, [] {}, world.shimmer, owner);
     },
     "Close templates"},
    {"RoomCredentialsSheet",
     [](SheetWorld &world, QWidget *owner) -> QDialog * {
         return new RoomCredentialsSheet(
             RoomCredentialSheetKind::incomingWebhooks(), QStringLiteral("Ship it"), *world.client,
             world.ws, QStringLiteral("obj_room"), world.help, world.clock, owner);
     },
     "Close"},
    {"RoomTeamChangeCard",
     [](SheetWorld &, QWidget *owner) -> QDialog * {
         return new RoomTeamChangeCard(QStringLiteral("Alpha"), QStringLiteral("Beta"), owner);
     },
     "Cancel"},
    {"TypedConfirmSheet",
     [](SheetWorld &, QWidget *owner) -> QDialog * {
         // Designated initialisers must follow the order in which Options declares its members.
         // The action returns at once and no road here types the name, so Confirm is not what
         // takes this sheet away.
         TypedConfirmSheet::Options options {.title = QStringLiteral("Delete the workspace?"),
                                             .tint = Tokens::danger,
                                             .message = QStringLiteral("Everything in it goes."),
                                             .confirmLabel = QStringLiteral("Delete"),
                                             .expectedName = QStringLiteral("Harbour"),
                                             .fieldCaption
                                             = QStringLiteral("Type Harbour to confirm"),
                                             .progressLabel = std::nullopt,
                                             .onConfirm = []() -> QCoro::Task<> { co_return; }};
         return new TypedConfirmSheet(options, owner);
     },
     "Cancel"},
    {"UnguardedApprovalSheet",
     [](SheetWorld &, QWidget *owner) -> QDialog * { return new UnguardedApprovalSheet(owner); },
     "Cancel"},
    {"SourceApprovalSheet",
     [](SheetWorld &, QWidget *owner) -> QDialog * {
         return new SourceApprovalSheet(SourcesViewModel::PendingPlan {}, false, owner);
     },
     "Cancel"},
    {"RoomTeamPicker",
     [](SheetWorld &world, QWidget *owner) -> QDialog * {
         return new RoomTeamPicker(
             QStringLiteral("obj_room"), QStringLiteral("Ship it"), [] {}, [](const QString &) {},
             world.recipes, world.names.roster, owner);
     },
     "Not now"},
    {"NewRoomWizard",
     [](SheetWorld &world, QWidget *owner) -> QDialog * {
         return new NewRoomWizard([](const WorkPackageDraft &, const NewRoomTeamChoice &) {},
                                  world.recipes, world.names.roster, owner);
     },
     "Cancel"},
    {"TallowinAuthSheet",
     [](SheetWorld &world, QWidget *owner) -> QDialog * {
         // Set before the sheet is constructed, so it finds the fake already loaded from its first
         // look.
         world.auth.loaded = true;
         return new TallowinAuthSheet(
             world.auth, world.clock, QStringLiteral("tallowin.test"), [] {}, owner);
     },
     "auth.close"},
    {"CreateCollectionSheet",
     [](SheetWorld &, QWidget *owner) -> QDialog * { return new CreateCollectionSheet(owner); },
     "Cancel"},
    {"RenameCollectionSheet",
     [](SheetWorld &, QWidget *owner) -> QDialog * { return new RenameCollectionSheet(owner); },
     "Cancel"},
    {"DecisionIntakeView",
     [](SheetWorld &world, QWidget *owner) -> QDialog * {
         // The model and the profile store belong to the world, which outlives the sheet: the test
         // deletes the sheet in its body, the fixture goes afterwards.
         return new DecisionIntakeView(
             world.intake, world.profile, [] {}, owner);
     },
     "decisionIntake.skip"},
};

// The sheets with an exit of their own walked where their world is built, each with where.
const QHash<QString, QString> walkedElsewhere {
    {"AddAgentWizard", "the add-agent wizard's program test leaves it by Escape"},
    {"PersonaDetailSheet", "the add-agent suggestion's program test leaves it by Escape"},
    {"SetupWizardView", "the setup wizard's test leaves it by Escape and Do this later"},
    {"PermissionApprovalSheet", "an agent waits on it: Allow or Deny answers it"},
};

// The screens' dialogs that define their own reject() or closeEvent, read from the sources: the
// exits a sheet can get wrong.
QSet<QString> sheetsWithTheirOwnExits()
{
    const QString root = TestSupport::buildTreePath(QStringLiteral(TALLOWIN_SOURCE_DIR "/src/ui"));
    // All sources are joined into one text because a class is usually declared in a header and its
    // exits defined in a .cpp; the two are matched by class name, whatever order the files come
    // in.
    QString all;
    QDirIterator files(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly))
            all += QString::fromUtf8(file.readAll());
    }
    // Captures the class name where QDialog is the first, public base, with or without `final`:
    // "class Foo final : public QDialog" gives Foo.
    static const QRegularExpression dialog(
        QStringLiteral(R"(\bclass\s+(\w+)\s*(?:final\s*)?:\s*public\s+QDialog\b)"));
    // Captures the class from a definition written outside it: "void Foo::reject()" and "void
    // Foo::closeEvent(" both give Foo. A call such as "QDialog::reject();" has no return type
    // before it and is not taken.
    static const QRegularExpression exit(
        QStringLiteral(R"(\b(?:void|bool)\s+(\w+)::(?:reject\(\)|closeEvent\())"));
    QSet<QString> dialogs;
    for (const QRegularExpressionMatch &found : dialog.globalMatch(all))
        dialogs.insert(found.captured(1));
    QSet<QString> own;
    for (const QRegularExpressionMatch &found : exit.globalMatch(all)) {
        // Keeps out widgets that define closeEvent but are not dialogs. A dialog that defines both
        // exits is still listed once, since this is a set.
        if (dialogs.contains(found.captured(1)))
            own.insert(found.captured(1));
    }
    return own;
}

class SheetExits : public testing::TestWithParam<std::tuple<SheetCase, SheetRoad>>
{
protected:
    // GoogleTest makes a new fixture for each test, so every pairing of sheet and road starts with
    // its own world and nothing seeded carries over.
    SheetWorld world;
};

} // namespace

TEST_P(SheetExits, LeaveTheScreenByEveryRoad)
{
    const auto &[row, road] = GetParam();
    ASSERT_TRUE(world.cloud);
    // Shown and exposed before the sheet is made, so the sheet opens over a window really on
    // screen. It is also the sheet's parent, so a test that stops early still has its sheet
    // deleted.
    QWidget owner;
    owner.resize(900, 640);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    // A QPointer turns null if the sheet deletes itself on closing, so the checks below never
    // touch a dead dialog.
    QPointer<QDialog> sheet = row.make(world, &owner);
    ASSERT_TRUE(sheet);
    // open() shows the sheet as modal to its window and returns at once; exec() would block here
    // in an event loop of its own.
    sheet->open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    // Escape goes to the active window, so the sheet is activated and given a moment of events
    // before any road is tried.
    sheet->activateWindow();
    TestSupport::processEventsFor(std::chrono::milliseconds(20));
    // Looked up only now that the sheet is exposed, because hidden buttons do not count.
    QAbstractButton *wayOut = findWayOut(sheet, row.wayOut);
    // Only the sheet's own way out needs the button; on the other two roads a null one is
    // accepted.
    if (road == SheetRoad::OwnWayOut)
        ASSERT_TRUE(wayOut) << "no way out named " << row.wayOut.toStdString();
    TestSupport::leaveSheetBy(road, sheet, wayOut);
    // A sheet that is gone counts as having left, and so does one that is merely hidden. The null
    // test comes first so that isVisible() is called only on a live sheet.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !sheet || !sheet->isVisible(); }))
        << "the sheet is still on screen";
    // A hidden sheet is not enough: a modal widget still active would keep the owner from getting
    // events.
    EXPECT_FALSE(QApplication::activeModalWidget()) << "nothing modal holds the window";
    // For a sheet that only hid itself; if it has already been deleted the pointer is null and
    // this does nothing.
    delete sheet;
}

// The table is the sources' list: every dialog whose exits are its own is walked here, or where
// its world is built.
TEST(SheetExitTable, WalksEverySheetWithAnExitOfItsOwn)
{
    const QSet<QString> own = sheetsWithTheirOwnExits();
    // Guards the loop below: if no source were read, `own` would be empty and the loop would pass
    // without checking anything. One sheet known to define its own exit shows that the scan
    // worked.
    ASSERT_TRUE(own.contains("ProjectDetailsSheet")) << "the sources were read";
    QSet<QString> walked;
    for (const SheetCase &row : sheetCases)
        walked.insert(QString::fromLatin1(row.name));
    // Checked in one direction only: a dialog with its own exits must be in one of the two tables,
    // but a table may also hold sheets that rely on QDialog's exits. EXPECT lets one run report
    // every sheet left out.
    for (const QString &sheet : own)
        EXPECT_TRUE(walked.contains(sheet) || walkedElsewhere.contains(sheet))
            << sheet.toStdString() << " has an exit of its own that no road walks";
}

// Pairs each row with each road, so the 17 rows and 3 roads make 51 tests, and a new row gets all
// three without further code.
INSTANTIATE_TEST_SUITE_P(Sheets, SheetExits,
                         testing::Combine(testing::ValuesIn(sheetCases),
                                          testing::Values(SheetRoad::OwnWayOut, SheetRoad::Escape,
                                                          SheetRoad::WindowClose)),
                         [](const auto &info) {
                             // Row name and road name are joined without a separator. The result
                             // must be unique and made of characters that GoogleTest accepts in a
                             // test name, so row names stay plain class names.
                             return std::string(std::get<0>(info.param).name)
                                 + TestSupport::sheetRoadName(std::get<1>(info.param));
                         });

} // namespace sheet_exits_test

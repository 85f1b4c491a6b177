// The project details sheet and the wording every hosting screen shares: tables for the pill,
// access, fill and form responses, and the sheet against the stand-in with its confirmations
// shown in its own window.
#include "hosting/hosted_projects_service.h"
#include "ui/hosting/models/hosted_project_presentation.h"
#include "ui/hosting/project_details_sheet.h"
#include "ui/kit/dialog_center.h"
#include "ui/kit/dialog_host.h"
#include "ui/kit/help_link.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/status_views.h"
#include "ui/kit/theme.h"

#include "hosted_projects.h"
#include "screenshots.h"
#include "stand_in_client.h"
#include "task_runner.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace project_details_sheet_test {

namespace Present = HostedProjectPresentation;
using Tone = Present::Fill::Tone;

namespace {

// One row of the pill table: the three facts the pill is chosen from, and its text with its
// colour.
struct PillCase
{
    const char *label;
    HostedProjectState state;
    std::optional<QString> active;
    // Matters just when an active project has no live version id. False then means the check
    // itself failed, which must not be shown as not published.
    std::optional<bool> liveKnown;
    Present::Pill pill;
};

class StatusPills : public ::testing::TestWithParam<PillCase>
{
};

TEST_P(StatusPills, FollowTheStateAndTheLiveVersion)
{
    const PillCase &c = GetParam();
    // Sets the id and the state and leaves the rest at its defaults, so the pill can't lean on a
    // name or link.
    HostedProjectDTO project {.id = "p", .state = c.state};
    project.activeDeploymentId = c.active;
    project.liveKnown = c.liveKnown;
    EXPECT_EQ(Present::statusPill(project), c.pill);
}

using S = HostedProjectState;
// For an active project the version id decides first: with one it is Live. Without one, liveKnown
// false gives "Couldn't check", while true or no value gives "Not published". Any other state
// decides alone, so the unpublished row keeps its version id and is still not Live. Deleting and
// Deleted look the same to the person, and an unknown state gets a warning instead of a guess.
INSTANTIATE_TEST_SUITE_P(
    Table, StatusPills,
    ::testing::Values(
        PillCase {"Live", S::Active, "dep", std::nullopt, {"Live", TWStatus::Success}},
        PillCase {
            "NotPublished", S::Active, {}, std::nullopt, {"Not published", TWStatus::Neutral}},
        PillCase {"KnownNotPublished", S::Active, {}, true, {"Not published", TWStatus::Neutral}},
        PillCase {"CouldNotCheck", S::Active, {}, false, {"Couldn't check", TWStatus::Neutral}},
        PillCase {"Unpublished", S::Unpublished, "dep", {}, {"Unpublished", TWStatus::Neutral}},
        PillCase {"Suspended", S::Suspended, {}, {}, {"Suspended", TWStatus::Warning}},
        PillCase {"Deleting", S::Deleting, {}, {}, {"Deleted", TWStatus::Warning}},
        PillCase {"Deleted", S::Deleted, {}, {}, {"Deleted", TWStatus::Warning}},
        PillCase {"Unknown", S::Unknown, {}, {}, {"Unavailable", TWStatus::Warning}}),
    [](const auto &info) { return std::string(info.param.label); });

// One row of the saved data table: the bytes stored and the limit, then the length, colour and
// message of the bar.
struct FillCase
{
    const char *label;
    qint64 bytes;
    qint64 limit;
    // Not cut off at one: 1500 of 1000 gives 1.5, so whatever draws the bar has to cope with more
    // than a full one.
    double fraction;
    Tone tone;
    std::optional<QString> message;
};

class SavedDataFills : public ::testing::TestWithParam<FillCase>
{
};

// These two texts are checked again in the sheet tests further down, so the function and the sheet
// are held to the same wording.
const QString fullText = "Full. Nobody can save new data until some is removed.";
const QString nearlyText = "Nearly full. Visitors can't save once it reaches the limit.";

TEST_P(SavedDataFills, WarnNearAndAtTheLimit)
{
    const FillCase &c = GetParam();
    const Present::Fill fill = Present::savedDataFill(c.bytes, c.limit);
    // Allows for the tiny rounding error of a division, which an exact comparison of 0.799 might
    // trip over.
    EXPECT_DOUBLE_EQ(fill.fraction, c.fraction);
    EXPECT_EQ(fill.tone, c.tone);
    EXPECT_EQ(fill.message, c.message);
}

// Both borders belong to the stricter side: 800 of 1000 already warns while 799 does not, and 1000
// of 1000 is already full. A limit of zero or less counts as full even with nothing stored, and
// its fraction is 0.0, so there is no division by zero. With a limit of one and nothing stored
// there is still room, so no message appears.
INSTANTIATE_TEST_SUITE_P(
    Table, SavedDataFills,
    ::testing::Values(FillCase {"Low", 100, 1000, 0.1, Tone::Accent, std::nullopt},
                      FillCase {"JustUnder", 799, 1000, 0.799, Tone::Accent, std::nullopt},
                      FillCase {"ExactlyEightyPercent", 800, 1000, 0.8, Tone::Warning, nearlyText},
                      FillCase {"AtTheLimit", 1000, 1000, 1.0, Tone::Error, fullText},
                      FillCase {"OverTheLimit", 1500, 1000, 1.5, Tone::Error, fullText},
                      FillCase {"NoLimitNoData", 0, 0, 0.0, Tone::Error, fullText},
                      FillCase {"LimitOfOne", 0, 1, 0.0, Tone::Accent, std::nullopt},
                      FillCase {"NegativeLimit", 0, -5, 0.0, Tone::Error, fullText}),
    [](const auto &info) { return std::string(info.param.label); });

TEST(HostedProjectWording, AccessFormResponsesVersionsAndLinks)
{
    EXPECT_EQ(Present::accessLine(HostedVisibility::Private), "Private · Only you");
    EXPECT_EQ(Present::accessLine(HostedVisibility::Public),
              "Public · Anyone signed in to Tallowin");
    EXPECT_EQ(Present::formResponsesText(0), "No form responses yet");
    EXPECT_EQ(Present::formResponsesText(1), "1 form response");
    EXPECT_EQ(Present::formResponsesText(7), "7 form responses");
    // A negative count is not corrected to zero. It goes through the plural form as it is, which
    // keeps a wrong number from the server visible.
    EXPECT_EQ(Present::formResponsesText(-2), "-2 form responses");
    // Sizes use decimal megabytes with one decimal below ten: 1'200'000 is 1.2 MB, and 20'000,
    // which is 0.02, rounds to 0.0 MB. A single file gets the singular.
    EXPECT_EQ(Present::versionFacts({.totalBytes = 1'200'000, .fileCount = 14}),
              "· 1.2 MB · 14 files");
    EXPECT_EQ(Present::versionFacts({.totalBytes = 20'000, .fileCount = 1}), "· 0.0 MB · 1 file");
    // The two amounts are formatted separately, so the small one keeps its decimal and the limit
    // of fifty megabytes has none.
    EXPECT_EQ(Present::savedDataAmount({.bytes = 1'200'000, .limit = 50'000'000}),
              "1.2 MB of 50 MB");
    // A version without an activation shows when it was made.
    const double made = QDateTime(QDate(2026, 3, 1), QTime(9, 30)).toMSecsSinceEpoch();
    // The expected text is built with the same default locale and local time as the value, so the
    // check holds whatever language or time zone the machine uses.
    EXPECT_EQ(Present::versionTime({.createdAt = made}),
              QLocale().toString(QDateTime(QDate(2026, 3, 1), QTime(9, 30)), QLocale::ShortFormat));
    // A version restored a day later keeps its own date: it is not a new version.
    EXPECT_EQ(Present::versionTime({.createdAt = made, .activatedAt = made + 86'400'000.0}),
              QLocale().toString(QDateTime(QDate(2026, 3, 1), QTime(9, 30)), QLocale::ShortFormat));
    // Only https links reach the system's opener.
    EXPECT_EQ(Present::openableLink(std::optional<QString>("https://a.tallowin-sites.test")),
              QUrl("https://a.tallowin-sites.test"));
    for (const char *refused : {"http://a.test", "file:///etc/passwd", "javascript:alert(1)",
                                "tallowin://open", "https://", "not a link"})
        EXPECT_EQ(Present::openableLink(std::optional<QString>(refused)), std::nullopt) << refused;
    EXPECT_EQ(Present::openableLink(std::optional<QString>()), std::nullopt);
}

TEST(HostedProjectWording, TheUnpublishConfirmationRunsItsAction)
{
    // Counts the calls, so the test shows both that the action runs and that it runs once.
    int ran = 0;
    TWDialogSpec dialog
        = Present::unpublishDialogSpec({.id = "p", .name = "Habits"}, [&] { ++ran; });
    EXPECT_EQ(dialog.kind, TWDialogSpec::Kind::Destructive);
    EXPECT_EQ(dialog.key, "hostingUnpublish");
    EXPECT_EQ(dialog.symbol, "eye.slash");
    EXPECT_EQ(dialog.scope, "Habits");
    EXPECT_EQ(dialog.title, "Unpublish Habits?");
    EXPECT_EQ(dialog.primary.title, "Unpublish");
    EXPECT_EQ(dialog.cancelTitle, "Cancel");
    EXPECT_TRUE(dialog.who.isEmpty());
    // The dialog has no help link, no second action and no text field: the choice is to unpublish
    // or to cancel.
    EXPECT_FALSE(dialog.help || dialog.secondary || dialog.entry);
    // The action takes the text of an entry field. This dialog has none, so an empty string is
    // passed.
    dialog.primary.perform(QString());
    EXPECT_EQ(ran, 1);
    // The action is left empty because the test looks at the wording and never performs it.
    const TWDialogSpec makePublic = Present::makePublicDialogSpec({.name = "Habits"}, {});
    EXPECT_EQ(makePublic.kind, TWDialogSpec::Kind::Confirm);
    EXPECT_EQ(makePublic.title, "Make Habits public?");
    EXPECT_EQ(makePublic.cancelTitle, "Keep private");
    const TWDialogSpec remove = Present::deleteDialogSpec({.name = "Habits"}, {});
    EXPECT_EQ(remove.key, "hostingDelete");
    EXPECT_EQ(remove.title, "Delete Habits?");
}

// Opens the details sheet on projects placed directly in a local server. A test presses the
// sheet's buttons, then compares what the server stored with what the sheet shows. The sheets are
// local to the tests, so they are gone before the service and the dialog centre they use.
class DetailsOnTheStandIn : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(standIn.cloud);
        // A fixed time keeps the dates of the seeded versions the same from run to run.
        standIn.clock.setWallClock(QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC));
    }

    LocalCloud::HostedProjects &hosted()
    {
        return standIn.cloud->state().area<LocalCloud::HostedProjects>();
    }
    // Places a project in the server's records under the development user, whose projects the
    // client can read. The reference points at the stored record, so tests watch it to see when a
    // change has arrived.
    LocalCloud::HostedProject &seed(const LocalCloud::HostedProjects::Seed &seed)
    {
        return hosted().seed(standIn.cloud->state(),
                             LocalCloud::LocalCloudServer::developmentUser.id, seed);
    }
    // The project most tests use. Two versions leave one to go back to, three form responses give
    // the plural, and 820'000 bytes of the limit of 1.0 MB is 82 percent, past the 80 at which the
    // bar starts to warn.
    LocalCloud::HostedProject &seededHabits()
    {
        return seed({.name = "Habits",
                     .versions = 2,
                     .dataBytes = 820'000,
                     .inboxCount = 3,
                     .exportData = QJsonObject {{"shared", QJsonObject {{"streak", 4}}},
                                                {"forms", QJsonArray {"Hi", "Thanks"}}}});
    }

    // The sheet over the server's record, in its own window with its own dialog host.
    std::unique_ptr<ProjectDetailsSheet> open(const QString &id)
    {
        // Reads the record through the service, as the program would, so the sheet starts from
        // what the server sends and not from the seed.
        std::optional<APIResult<HostedProjectDTO>> record
            = TestSupport::runTask(service.project(id));
        EXPECT_TRUE(record && *record);
        // The last argument is called when the sheet is done and gives back its copy of the
        // project, which the fixture keeps for the test to compare.
        auto sheet = std::make_unique<ProjectDetailsSheet>(
            record->value(), service, dialogs,
            [this](const std::optional<HostedProjectDTO> &project) { handedBack = project; });
        // Draws the confirmations inside this sheet, where answer() looks for their buttons. The
        // sheet is its parent and deletes it.
        new TWDialogHost(dialogs, sheet.get(), 41, help);
        sheet->show();
        // Returning before the first load is through would let a test look for the public access
        // button while the policy is still unread.
        EXPECT_TRUE(TestSupport::waitUntil([&] { return loaded(*sheet); }));
        return sheet;
    }
    // The first load is through once the policy has been read.
    bool loaded(const ProjectDetailsSheet &sheet)
    {
        // Public access being allowed shows that the policy has arrived. When the server forbids
        // it there is no such sign, so this is true at once and the caller has to allow time for
        // the answer itself.
        return sheet.publicAllowed() || !hosted().publicEnabled;
    }

    // Searches the whole tree below the sheet. The result is null if the name is absent or belongs
    // to a widget of another type.
    template<typename T> static T *child(QWidget *sheet, const QString &name)
    {
        return sheet->findChild<T *>(name);
    }
    static bool shows(QWidget *sheet, const QString &name)
    {
        QWidget *w = child<QWidget>(sheet, name);
        // A widget that was never made and one that is hidden both count as not shown, so tests
        // needn't know which way the sheet leaves something out.
        return w && w->isVisibleTo(sheet);
    }
    static QString text(QWidget *sheet, const QString &name)
    {
        auto *label = child<QLabel>(sheet, name);
        // A missing label gives a marker instead of an empty string, so it can't pass for a label
        // that has no text.
        return label ? label->text() : QStringLiteral("<none>");
    }
    // Insists that the button can be seen, because QTest would otherwise press at a widget no
    // person could reach. Taking any QAbstractButton covers push buttons and check boxes alike.
    static void click(QWidget *sheet, const QString &name)
    {
        auto *button = child<QAbstractButton>(sheet, name);
        ASSERT_TRUE(button && button->isVisibleTo(sheet)) << name.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Presses a button of the confirmation shown over the sheet.
    void answer(QWidget *sheet, const QString &key, const QString &button)
    {
        // The dialog appears some time after the press that asked for it, so its button is waited
        // for. The name is put together from the parts: hostingDelete and primary give
        // dialog.hostingDelete.primary.
        ASSERT_TRUE(TestSupport::waitUntil([&] {
            return child<QPushButton>(sheet, "dialog." + key + "." + button) != nullptr;
        })) << key.toStdString();
        QTest::mouseClick(child<QPushButton>(sheet, "dialog." + key + "." + button),
                          Qt::LeftButton);
    }
    static bool idle(const ProjectDetailsSheet &sheet) { return !sheet.busy(); }
    QList<QPushButton *> restoreButtons(QWidget *sheet)
    {
        QList<QPushButton *> shown;
        // The restore buttons share one name, so they are collected as a list and the hidden ones
        // dropped. A test can then check how many versions offer it and in which row.
        for (QPushButton *b : sheet->findChildren<QPushButton *>("hosting.rollback")) {
            if (b->isVisibleTo(sheet))
                shown.append(b);
        }
        return shown;
    }

    TestSupport::StandInClient standIn;
    HostedProjectsService service {*standIn.client};
    TWDialogCenter dialogs;
    NoHelpLinks help;
    // Two layers of optional: the outer one is empty until the sheet hands something back, and the
    // inner one is what it handed back, which may be nothing.
    std::optional<std::optional<HostedProjectDTO>> handedBack;
};

} // namespace

TEST_F(DetailsOnTheStandIn, MakesAProjectPublicThroughItsConfirmationAndPrivateAgain)
{
    LocalCloud::HostedProject &project = seededHabits();
    std::unique_ptr<ProjectDetailsSheet> sheet = open(project.id);
    EXPECT_EQ(sheet->objectName(), "hosting.details");
    EXPECT_EQ(sheet->width(), ProjectDetailsSheet::sheetWidth);
    EXPECT_EQ(text(sheet.get(), "hosting.detailsLink"), hosted().siteUrl(project));
    EXPECT_EQ(text(sheet.get(), "hosting.detailsAccess"), "Private · Only you");
    click(sheet.get(), "hosting.makePublic");
    // The press has so far just opened the question, and the sheet knows which one is open.
    EXPECT_EQ(sheet->confirming(), ProjectDetailsSheet::Confirm::MakePublic);
    answer(sheet.get(), "hostingMakePublic", "primary");
    // Waits for the server first and the sheet second. The record changes before the sheet has
    // dealt with the answer, so reading the access line right after this wait might still give the
    // old text.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return project.visibility == "public"; }));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return idle(*sheet); }));
    EXPECT_EQ(sheet->confirming(), std::nullopt);
    EXPECT_EQ(text(sheet.get(), "hosting.detailsAccess"), "Public · Anyone signed in to Tallowin");
    EXPECT_FALSE(shows(sheet.get(), "hosting.makePublic"));
    // Private again needs no confirmation.
    click(sheet.get(), "hosting.makePrivate");
    ASSERT_TRUE(TestSupport::waitUntil([&] { return project.visibility == "private"; }));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return idle(*sheet); }));
    EXPECT_TRUE(shows(sheet.get(), "hosting.makePublic"));
    // Keep private leaves it so.
    click(sheet.get(), "hosting.makePublic");
    // Cancelling sends no change: the question is closed and the server's record is still private.
    answer(sheet.get(), "hostingMakePublic", "cancel");
    EXPECT_EQ(sheet->confirming(), std::nullopt);
    EXPECT_EQ(project.visibility, "private");
}

TEST_F(DetailsOnTheStandIn, ShowsSavedDataAndLetsVisitorsWrite)
{
    LocalCloud::HostedProject &project = seededHabits();
    std::unique_ptr<ProjectDetailsSheet> sheet = open(project.id);
    // 820'000 bytes is 0.82 MB and is rounded to one decimal. At 82 percent the nearly full
    // message and the warning colour go with it.
    EXPECT_EQ(text(sheet.get(), "hosting.dataAmount"), "0.8 MB of 1.0 MB");
    EXPECT_EQ(text(sheet.get(), "hosting.fillMessage"), nearlyText);
    EXPECT_EQ(child<TWProgressBar>(sheet.get(), "hosting.dataBar")->tint().light,
              Tokens::warning.light);
    EXPECT_EQ(text(sheet.get(), "hosting.formResponses"), "3 form responses");
    auto *writes = child<QCheckBox>(sheet.get(), "hosting.visitorWrites");
    ASSERT_TRUE(writes && writes->isVisibleTo(sheet.get()));
    EXPECT_FALSE(writes->isChecked());
    // QTest presses the middle of a widget by default, which in a wide check box can fall beside
    // the box and its label. Eight pixels from the left edge lands on the box.
    QTest::mouseClick(writes, Qt::LeftButton, {}, QPoint(8, writes->height() / 2));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return project.visitorWrites; }));
    // The switch is part of the condition, since the server's record changes before the sheet
    // shows the result.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return idle(*sheet) && writes->isChecked(); }));

    // A refused change shows the fixed text and the switch its old value.
    standIn.cloud->faults().add(LocalCloud::Fault::status(500, "internal", "No")
                                    .on("PATCH", "/api/hosted-projects/" + project.id));
    // This press asks for the switch to go off. As the server refuses, the switch, the sheet's
    // copy and the record must all still say on.
    QTest::mouseClick(writes, Qt::LeftButton, {}, QPoint(8, writes->height() / 2));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return sheet->error().has_value(); }));
    EXPECT_EQ(text(sheet.get(), "hosting.detailsError"), ProjectDetailsSheet::failedText);
    EXPECT_TRUE(writes->isChecked());
    EXPECT_TRUE(project.visitorWrites);
    EXPECT_EQ(sheet->project().visitorWrites, true);
}

TEST_F(DetailsOnTheStandIn, TheSavedDataBlockShowsWhatTheProjectHas)
{
    // At 1'000'000 bytes the project is exactly at its limit, which already counts as full. It has
    // a single version, so there is nothing to go back to.
    seed({.name = "Full", .versions = 1, .dataBytes = 1'000'000});
    LocalCloud::HostedProject &bare = seed({.name = "Bare"});
    // Looked up after the second project was added, because adding to the list may move the
    // records already in it and leave an earlier reference dangling.
    LocalCloud::HostedProject &full = hosted().projects.first();
    std::unique_ptr<ProjectDetailsSheet> sheet = open(full.id);
    EXPECT_EQ(text(sheet.get(), "hosting.fillMessage"), fullText);
    EXPECT_FALSE(shows(sheet.get(), "hosting.formResponses"));
    EXPECT_FALSE(shows(sheet.get(), "hosting.restoreNote"));
    sheet = open(bare.id);
    // A project with no versions and no data gets no amount line, where a zero might suggest that
    // something had been set up.
    EXPECT_FALSE(shows(sheet.get(), "hosting.dataAmount"));
    bool nothingYet = false;
    // Goes through the labels by their text and accepts a match just when it can be seen, so a
    // hidden label with these words does not count.
    for (QLabel *label : sheet->findChildren<QLabel *>())
        nothingYet = nothingYet
            || (label->text() == "Nothing published yet." && label->isVisibleTo(sheet.get()));
    EXPECT_TRUE(nothingYet);
}

TEST_F(DetailsOnTheStandIn, RestoresOnlyThePreviousVersion)
{
    LocalCloud::HostedProject &project = seededHabits();
    // Copies of the two ids, taken before the rollback, which swaps them in the record itself.
    const QString live = *project.activeDeploymentId;
    const QString previous = *project.previousDeploymentId;
    std::unique_ptr<ProjectDetailsSheet> sheet = open(project.id);
    EXPECT_TRUE(shows(sheet.get(), "hosting.restoreNote"));
    QList<QPushButton *> restores = restoreButtons(sheet.get());
    // One button for two versions: the live one has nothing to restore, and the other row is the
    // previous version.
    ASSERT_EQ(restores.size(), 1);
    EXPECT_EQ(restores.first()->parentWidget()->objectName(), "hosting.version." + previous);
    QTest::mouseClick(restores.first(), Qt::LeftButton);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return project.activeDeploymentId == previous; }));
    // The rebuilt rows come on screen a turn after they are laid out.
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        // The sheet must be idle, know the new live version and have its new button on screen. Any
        // one of these alone can be true too early.
        return idle(*sheet) && sheet->project().activeDeploymentId == previous
            && !restoreButtons(sheet.get()).isEmpty();
    }));
    // Fetched again because the rows were rebuilt, and the pointers found before may belong to
    // deleted buttons.
    restores = restoreButtons(sheet.get());
    ASSERT_EQ(restores.size(), 1);
    // The versions have changed places: what was live is now the previous one and can be restored
    // in turn.
    EXPECT_EQ(restores.first()->parentWidget()->objectName(), "hosting.version." + live);

    standIn.cloud->faults().add(
        LocalCloud::Fault::status(409, "invalid_state", "nothing")
            .on("POST", "/api/hosted-projects/" + project.id + "/rollback"));
    QTest::mouseClick(restores.first(), Qt::LeftButton);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return sheet->error().has_value(); }));
    // A refused rollback has its own message, unlike the general one for other changes, and the
    // live version stays as it was.
    EXPECT_EQ(*sheet->error(), ProjectDetailsSheet::rollbackFailedText);
    EXPECT_EQ(sheet->project().activeDeploymentId, previous);
}

TEST_F(DetailsOnTheStandIn, ExportsTheServersAnswerByteForByte)
{
    LocalCloud::HostedProject &project = seededHabits();
    std::unique_ptr<ProjectDetailsSheet> sheet = open(project.id);
    click(sheet.get(), "hosting.exportData");
    // The data is fetched before the dialog for the file appears, so the dialog takes a moment to
    // come.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return sheet->saveDialog() != nullptr; }));
    QFileDialog *panel = sheet->saveDialog();
    // The dialog must not block its parent window, and the test can go on typing into it from the
    // same thread.
    EXPECT_FALSE(panel->isModal());
    EXPECT_EQ(panel->nameFilters(), QStringList {"JSON (*.json)"});
    auto *field = panel->findChild<QLineEdit *>("fileNameEdit");
    ASSERT_TRUE(field);
    // The suggested name is the project's name followed by "data.json".
    EXPECT_EQ(field->text(), "Habits data.json");
    QTemporaryDir target;
    // Removes the suggestion first. The typed path is absolute, so the file goes to the temporary
    // folder whichever one the dialog opened in.
    field->clear();
    QTest::keyClicks(field, target.filePath("Habits data.json"));
    QTest::keyClick(field, Qt::Key_Return);
    const QString written = target.filePath("Habits data.json");
    ASSERT_TRUE(TestSupport::waitUntil([&] { return QFile::exists(written); }));
    QFile file(written);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    std::optional<APIResult<QByteArray>> expected
        = TestSupport::runTask(service.exportData(project.id));
    // Asks the server for the same export once more and compares raw bytes, so reading the JSON
    // and writing it anew would be noticed even if the meaning were the same.
    ASSERT_TRUE(expected && *expected);
    EXPECT_EQ(file.readAll(), expected->value());
    EXPECT_FALSE(sheet->error());
}

TEST_F(DetailsOnTheStandIn, AnExportThatCannotBeFetchedOrWrittenSaysSo)
{
    LocalCloud::HostedProject &project = seededHabits();
    std::unique_ptr<ProjectDetailsSheet> sheet = open(project.id);
    standIn.cloud->faults().add(LocalCloud::Fault::status(500, "internal", "No")
                                    .on("GET", "/api/hosted-projects/" + project.id + "/export"));
    click(sheet.get(), "hosting.exportData");
    ASSERT_TRUE(TestSupport::waitUntil([&] { return sheet->error().has_value(); }));
    EXPECT_EQ(*sheet->error(), ProjectDetailsSheet::exportFailedText);
    // The failed fetch ends the export before the person is asked for a place to save, as there is
    // nothing to write.
    EXPECT_EQ(sheet->saveDialog(), nullptr);

    // A place no file can be written: its folder is a plain file.
    QTemporaryDir target;
    QFile plain(target.filePath("plain.txt"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QString refused = target.filePath("plain.txt/Habits data.json");
    // The fault has been used up by the first attempt, so this fetch succeeds and the failure now
    // has to come from writing the file.
    click(sheet.get(), "hosting.exportData");
    ASSERT_TRUE(TestSupport::waitUntil([&] { return sheet->saveDialog() != nullptr; }));
    // Starting again has cleared the earlier message. Without that, the wait for an error below
    // would be satisfied by the old one.
    EXPECT_FALSE(sheet->error());
    auto *field = sheet->saveDialog()->findChild<QLineEdit *>("fileNameEdit");
    field->clear();
    QTest::keyClicks(field, refused);
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return sheet->error().has_value(); }));
    EXPECT_EQ(*sheet->error(), ProjectDetailsSheet::exportFailedText);
    EXPECT_FALSE(QFile::exists(refused));
}

TEST_F(DetailsOnTheStandIn, DeleteShowsTheDeletedBlockAndRestoreBringsItBack)
{
    LocalCloud::HostedProject &project = seededHabits();
    std::unique_ptr<ProjectDetailsSheet> sheet = open(project.id);
    click(sheet.get(), "hosting.delete");
    answer(sheet.get(), "hostingDelete", "primary");
    // The restore button appears when the sheet has switched to the deleted block, and the idle
    // check after it makes sure the call is over too.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return shows(sheet.get(), "hosting.restore"); }));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return idle(*sheet); }));
    // The server is still deleting the project, not done with it, which is why it can be brought
    // back.
    EXPECT_EQ(sheet->project().state, HostedProjectState::Deleting);
    // The rest of the sheet's actions are gone in this state, so restoring is the way on.
    EXPECT_FALSE(shows(sheet.get(), "hosting.delete"));
    EXPECT_FALSE(shows(sheet.get(), "hosting.detailsAccess"));
    EXPECT_FALSE(shows(sheet.get(), "hosting.unpublish"));
    // Restoring loses nothing, so it goes ahead without a confirmation, unlike deleting.
    click(sheet.get(), "hosting.restore");
    ASSERT_TRUE(TestSupport::waitUntil([&] { return project.state == "active"; }));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return idle(*sheet); }));
    EXPECT_FALSE(shows(sheet.get(), "hosting.restore"));
    EXPECT_TRUE(shows(sheet.get(), "hosting.detailsAccess"));
    EXPECT_TRUE(shows(sheet.get(), "hosting.delete"));
}

TEST_F(DetailsOnTheStandIn, UnpublishesThroughItsConfirmationAndPublishesAgain)
{
    LocalCloud::HostedProject &project = seededHabits();
    std::unique_ptr<ProjectDetailsSheet> sheet = open(project.id);
    // Publishing again and unpublishing exclude each other: a project that is online offers just
    // the second.
    EXPECT_FALSE(shows(sheet.get(), "hosting.republish"));
    click(sheet.get(), "hosting.unpublish");
    answer(sheet.get(), "hostingUnpublish", "primary");
    ASSERT_TRUE(TestSupport::waitUntil([&] { return project.state == "unpublished"; }));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return idle(*sheet); }));
    EXPECT_FALSE(shows(sheet.get(), "hosting.unpublish"));
    // Unpublished: no version can be restored.
    EXPECT_TRUE(restoreButtons(sheet.get()).isEmpty());
    // Goes straight through with no question asked, and the unpublish button is back afterwards.
    click(sheet.get(), "hosting.republish");
    ASSERT_TRUE(TestSupport::waitUntil([&] { return project.state == "active"; }));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return idle(*sheet); }));
    EXPECT_TRUE(shows(sheet.get(), "hosting.unpublish"));

    // A failed call keeps the project; Done hands back the unchanged copy.
    const HostedProjectDTO before = sheet->project();
    standIn.cloud->faults().add(
        LocalCloud::Fault::status(500, "internal", "No")
            .on("POST", "/api/hosted-projects/" + project.id + "/unpublish"));
    click(sheet.get(), "hosting.unpublish");
    answer(sheet.get(), "hostingUnpublish", "primary");
    ASSERT_TRUE(TestSupport::waitUntil([&] { return sheet->error().has_value(); }));
    EXPECT_EQ(text(sheet.get(), "hosting.detailsError"), "That didn't work. Try again.");
    EXPECT_EQ(sheet->project(), before);
    // Done hands back the sheet's copy of the project. After a failure this has to equal the one
    // from before, or the opener would show a change that never happened.
    QTest::mouseClick(child<QPushButton>(sheet.get(), "hosting.detailsDone"), Qt::LeftButton);
    ASSERT_TRUE(handedBack);
    EXPECT_EQ(*handedBack, before);
    EXPECT_FALSE(sheet->isVisible()) << "and the sheet leaves, whatever its opener does";
}

TEST_F(DetailsOnTheStandIn, OffersNoPublicAccessWhenThePolicyForbidsIt)
{
    // Must be set before the sheet is opened, since the sheet reads the policy as it loads.
    hosted().publicEnabled = false;
    LocalCloud::HostedProject &project = seededHabits();
    std::unique_ptr<ProjectDetailsSheet> sheet = open(project.id);
    // The helper does not wait for the policy when public access is off, so this gives the answer
    // time to come. Checked at once, the button might be missing merely because nothing had been
    // read.
    TestSupport::processEventsFor(std::chrono::milliseconds(100));
    EXPECT_FALSE(sheet->publicAllowed());
    EXPECT_FALSE(shows(sheet.get(), "hosting.makePublic"));
    EXPECT_FALSE(shows(sheet.get(), "hosting.makePrivate"));
}

TEST_F(DetailsOnTheStandIn, GalleryOfTheBlocksAndDialogs)
{
    // Saves pictures of the sheet for people to look at and is skipped unless a folder for them is
    // given.
    if (qEnvironmentVariableIsEmpty("TALLOWIN_SCREENSHOT_DIR"))
        GTEST_SKIP() << "pictures only";
    Theme theme(*qApp);
    // Fits the sheet to its current blocks and lets the layout settle before the picture is taken
    // in the light and the dark scheme.
    auto save = [&](const QString &name, QWidget &sheet) {
        sheet.adjustSize();
        TestSupport::processEventsFor(std::chrono::milliseconds(50));
        TestSupport::saveInBothSchemes(theme, "details-" + name,
                                       [&](ColorScheme) { return sheet.grab(); });
    };
    LocalCloud::HostedProject &habits = seededHabits();
    std::unique_ptr<ProjectDetailsSheet> sheet = open(habits.id);
    save("nearly-full", *sheet);
    click(sheet.get(), "hosting.makePublic");
    // The dialog has to be on the sheet before the picture is taken, and its main button is the
    // sign that it is.
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return child<QPushButton>(sheet.get(), "dialog.hostingMakePublic.primary"); }));
    save("make-public-dialog", *sheet);
    answer(sheet.get(), "hostingMakePublic", "cancel");
    click(sheet.get(), "hosting.unpublish");
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return child<QPushButton>(sheet.get(), "dialog.hostingUnpublish.primary"); }));
    save("unpublish-dialog", *sheet);
    answer(sheet.get(), "hostingUnpublish", "cancel");
    click(sheet.get(), "hosting.delete");
    answer(sheet.get(), "hostingDelete", "primary");
    ASSERT_TRUE(TestSupport::waitUntil([&] { return shows(sheet.get(), "hosting.restore"); }));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return idle(*sheet); }));
    save("deleted", *sheet);
    // Brings the project back, as the confirmation for deleting can be opened again just from an
    // active one.
    click(sheet.get(), "hosting.restore");
    ASSERT_TRUE(TestSupport::waitUntil([&] { return habits.state == "active"; }));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return idle(*sheet); }));
    click(sheet.get(), "hosting.delete");
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return child<QPushButton>(sheet.get(), "dialog.hostingDelete.primary"); }));
    save("delete-dialog", *sheet);
    answer(sheet.get(), "hostingDelete", "cancel");

    // A second project for the last picture: public, exactly at its data limit and with visitors
    // allowed to write.
    LocalCloud::HostedProject &full = seed({.name = "Guest Book",
                                            .visibility = "public",
                                            .versions = 1,
                                            .dataBytes = 1'000'000,
                                            .inboxCount = 0,
                                            .visitorWrites = true});
    sheet = open(full.id);
    // Makes the export fail, so the picture shows the error line together with the full bar.
    standIn.cloud->faults().add(LocalCloud::Fault::status(500, "internal", "No")
                                    .on("GET", "/api/hosted-projects/" + full.id + "/export"));
    click(sheet.get(), "hosting.exportData");
    ASSERT_TRUE(TestSupport::waitUntil([&] { return sheet->error().has_value(); }));
    save("full-with-error", *sheet);
}

} // namespace project_details_sheet_test

// The program's on-device model manager downloading from the hub its configuration names into
// the XDG cache folder; the offer to delete the other downloaded models: its texts, and the
// dialog in the running program's main window, whose "Delete others" removes the others from
// the cache and whose "Keep all" keeps them. With TALLOWIN_SCREENSHOT_DIR set, saves the dialog
// in both schemes.
#include "agents/providers/embedded_model_manager.h"
#include "app/agent_control_services.h"
#include "ui/agents/embedded_model_cleanup_dialog.h"
#include "ui/chrome/ui_context.h"

#include "application_info_keys.h"
#include "hub_stand_in.h"
#include "program_test.h"
#include "screenshots.h"
#include "test_environment.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace embedded_model_cleanup_test {

using namespace std::chrono_literals;
using TestSupport::waitUntil;

namespace {

// The index is a position in the catalogue, and the tests below depend on that order: row 0 is
// Gemma 4 Coordinator (12B), row 1 is Gemma 4 (12B) and row 2 is Gemma 2 (2B). Moving a catalogue
// entry changes the expected texts, sizes and cache paths.
const EmbeddedModelInfo &row(int index)
{
    return EmbeddedModelInfo::catalog().at(index);
}

// One offer and the wording expected for it. The order of `others` matters, because the body names
// the models in the order they are given.
struct TextCase
{
    const char *name;
    QString keeping;
    QList<EmbeddedModelInfo> others;
    QString body;
    QString deleteTitle;
};

class CleanupTexts : public testing::TestWithParam<TextCase>
{
};

TEST_P(CleanupTexts, WordTheDialog)
{
    const TextCase &c = GetParam();
    // The spec is built from the offer alone, so the wording is checked without a window or a
    // cache on disk.
    const TWDialogSpec spec = EmbeddedModelCleanupDialog::spec({c.keeping, c.others});
    EXPECT_EQ(spec.kind, TWDialogSpec::Kind::Destructive);
    EXPECT_EQ(spec.title, "Free disk space?");
    EXPECT_EQ(spec.body, c.body);
    EXPECT_EQ(spec.primary.title, c.deleteTitle);
    EXPECT_EQ(spec.cancelTitle, "Keep all");
}

// The case's name becomes the end of the test's name, so it must be unique here and hold only
// letters and digits. The sizes are rounded sums over the offered models: row 2 alone gives 2 GB,
// rows 2 and 1 together give 9 GB. The last case keeps an id that is not a catalogue row, and the
// delete button still shows the size, since that comes from the other models.
INSTANTIATE_TEST_SUITE_P(
    Offers, CleanupTexts,
    testing::Values(
        TextCase {"OneOther",
                  row(1).repoId,
                  {row(2)},
                  "Switching to Gemma 4 (12B). 1 other downloaded model (Gemma 2 (2B)) use about 2 "
                  "GB on this computer. Delete them to free space?",
                  "Delete others (~2 GB)"},
        TextCase {"TwoOthersRoundHalfUp",
                  row(0).repoId,
                  {row(2), row(1)},
                  "Switching to Gemma 4 Coordinator (12B). 2 other downloaded models (Gemma 2 "
                  "(2B), Gemma 4 (12B)) use about 9 GB on this computer. Delete them to free "
                  "space?",
                  "Delete others (~9 GB)"},
        TextCase {
            "KeptOutsideTheCatalogue", "someone/else", {row(3)}, "", "Delete others (~12 GB)"}),
    [](const testing::TestParamInfo<TextCase> &info) { return std::string(info.param.name); });

TEST(ProgramModels, DownloadFromTheConfiguredHubIntoTheCacheFolder)
{
    TestSupport::HubStandIn hub;
    const QString repoId = row(2).repoId;
    hub.addRepository(repoId, TestSupport::HubStandIn::tinyModel());
    AppContext::Environment environment {
        TestSupport::applicationInfoWith({{ApplicationInfo::modelHubURLKey, hub.baseURL()}}),
        TestSupport::testHome() + QStringLiteral("/defaults.conf")};
    const std::unique_ptr<AppContext> context = AppContext::makeDefault(std::move(environment));
    EmbeddedModelManager &models = context->agentControl().models;
    const auto loaded = TestSupport::runTask(models.container(repoId));
    // Two things can go wrong here: the task may give no result within its run, or it may give a
    // failed one. Both must be ruled out before value() is read below.
    ASSERT_TRUE(loaded && loaded->ok());
    // The folder name comes from the repository id: "models--" is put in front and the slash
    // becomes "--", so mlx-community/gemma-2-2b-it-4bit ends as
    // models--mlx-community--gemma-2-2b-it-4bit, with the revision "main" under snapshots.
    EXPECT_EQ(loaded->value()->snapshotFolder,
              qEnvironmentVariable("XDG_CACHE_HOME")
                  + "/Tallowin/hub/models--mlx-community--gemma-2-2b-it-4bit/snapshots/main");
    EXPECT_EQ(hub.listings(repoId), 1);
    EXPECT_TRUE(models.isDownloaded(repoId));
}

// Runs the dialog in the started program with three models that look downloaded. Nothing is
// fetched: a snapshot folder holding a small config.json is enough for isDownloaded() to say yes,
// as the "Keep all" test shows.
class CleanupInTheProgram : public TestSupport::ProgramTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startCloud());
        ASSERT_NO_FATAL_FAILURE(startProgram());
        // button() searches the dashboard without checking it for null, so the window must be open
        // before a test goes on.
        ASSERT_TRUE(app->dashboardIfOpen());
        for (int index : {0, 1, 2}) {
            const QString folder = models().cache().snapshotFolder(
                *HubRepositoryId::parse(row(index).repoId), "main");
            QDir().mkpath(folder);
            QFile config(folder + "/config.json");
            ASSERT_TRUE(config.open(QIODevice::WriteOnly));
            config.write("{}");
        }
    }

    EmbeddedModelManager &models() { return app->context().agentControl().models; }
    EmbeddedModelCleanupDialog &dialog() { return app->embeddedModelCleanup(); }
    // Gives null when the dialog is not on screen, which is how the tests see that it has gone.
    // `which` is the last part of the button's object name, "primary" or "cancel".
    QPushButton *button(const char *which)
    {
        return app->dashboardIfOpen()->findChild<QPushButton *>(
            QStringLiteral("dialog.embeddedModelCleanup.") + which);
    }
    // The offer the agent editor makes when the person switches to Gemma 4 (12B).
    void offerSwitchingToGemma4()
    {
        const QString keeping = row(1).repoId;
        // The others are read from the cache at this moment. With rows 0, 1 and 2 on disk and row
        // 1 kept, the offer holds rows 0 and 2, in that order.
        dialog().setOffer(EmbeddedModelCleanupOffer {
            keeping, EmbeddedModelCleanupOffer::othersDownloaded(keeping, models().cache())});
        ASSERT_TRUE(waitUntil([&] { return button("primary") && button("primary")->isVisible(); }));
    }
};

TEST_F(CleanupInTheProgram, DeleteOthersRemovesTheOthersAndKeepsTheChosenModel)
{
    offerSwitchingToGemma4();
    // The sum of rows 0 and 2; the kept model's size is not counted.
    EXPECT_EQ(button("primary")->text(), "Delete others (~12 GB)");
    TestSupport::saveWindowInBothSchemes(app->ui().theme(), "embedded-model-cleanup",
                                         app->dashboardIfOpen(),
                                         [](const QWidget *) { return false; });
    QTest::mouseClick(button("primary"), Qt::LeftButton);
    // The removal is waited for, since the click need not have finished it by the time it returns.
    ASSERT_TRUE(waitUntil([&] { return !models().isDownloaded(row(0).repoId); }));
    EXPECT_FALSE(models().isDownloaded(row(2).repoId));
    EXPECT_TRUE(models().isDownloaded(row(1).repoId));
    EXPECT_FALSE(dialog().offer());
    EXPECT_EQ(button("primary"), nullptr);
}

TEST_F(CleanupInTheProgram, KeepAllKeepsEveryModelAndClearsTheOffer)
{
    offerSwitchingToGemma4();
    QTest::mouseClick(button("cancel"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !dialog().offer(); }));
    // The offer is cleared before this point, so a deletion started by mistake could still be
    // under way. The short wait lets it show before the folders are checked.
    TestSupport::processEventsFor(50ms);
    for (int index : {0, 1, 2})
        EXPECT_TRUE(models().isDownloaded(row(index).repoId)) << index;
}

TEST_F(CleanupInTheProgram, ACallersOwnActionRunsInsteadAndClearingTheOfferTakesTheDialogBack)
{
    QList<QStringList> asked;
    // A handler set here takes the place of the dialog's own removal from the cache. It captures a
    // local list by reference, so it must be taken off again before the test returns.
    dialog().onDelete = [&asked](const EmbeddedModelCleanupOffer &offer) {
        QStringList ids;
        for (const EmbeddedModelInfo &model : offer.others)
            ids << model.repoId;
        asked << ids;
    };
    offerSwitchingToGemma4();
    QTest::mouseClick(button("primary"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return asked.size() == 1; }));
    EXPECT_EQ(asked.first(), (QStringList {row(0).repoId, row(2).repoId}));
    EXPECT_TRUE(models().isDownloaded(row(0).repoId)) << "the caller's action ran instead";

    // Nothing was removed by the first round, so the same two models are offered again. This time
    // the offer is withdrawn by the caller and no button is pressed.
    offerSwitchingToGemma4();
    dialog().setOffer(std::nullopt);
    EXPECT_TRUE(waitUntil([&] { return button("primary") == nullptr; }));
    TestSupport::processEventsFor(50ms);
    // Still the one call from the first round: withdrawing an offer does not count as agreeing to
    // it.
    EXPECT_EQ(asked.size(), 1);
    // The dialog belongs to the program, which outlives this function's locals; left in place, the
    // handler would point at a list that is gone.
    dialog().onDelete.reset();
}

} // namespace

} // namespace embedded_model_cleanup_test

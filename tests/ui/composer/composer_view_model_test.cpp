// The composer's rules without a window: when it may send, what a send hands over, the Steps
// card's create entry and a new list's name and id.
#include "agents/live_state/agent_working_registry.h"
#include "app/status/agent_reply_milestone.h"
#include "deferred_completions.h"
#include "discussion/first_message_milestone.h"
#include "manual_clock.h"
#include "recording_claims.h"
#include "task_runner.h"
#include "teams/persona_reading.h"
#include "ui/composer/models/composer_view_model.h"
#include "ui/kit/first_run_overlay_state.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace composer_view_model_test {

namespace {

// Returns whatever the test has put in the list at the time of the call, so a test can fill it
// after the model is built.
struct StepsDouble final : WorkflowRecipeStore
{
    QList<WorkflowRecipe> lists;
    QList<WorkflowRecipe> recipes() const override { return lists; }
};

// Equal names give equal references, so a test can compare what was sent with a second call:
// fileRef("a.txt") has the id "obj_a.txt" each time.
ArtifactRef fileRef(const QString &name)
{
    return {QStringLiteral("obj_") + name, name, QStringLiteral("text/plain"), 1,
            QStringLiteral("other")};
}

// The model is declared after the doubles and milestones its constructor is handed, and must stay
// there. Reads finish at once with the byte "x", whatever the path, while uploads wait in the
// deferred completions until the test completes them by file name.
class ComposerModel : public testing::Test
{
protected:
    ComposerModel()
    {
        model.setOnUpload(
            [this](QByteArray, QString filename, QString) { return uploads.wait(filename); });
    }
    // Needs no file on disk, since the reader ignores its path. It returns once the upload has
    // started, because a test can complete an upload only when one is waiting under that name.
    void attachReadFile(const QString &name)
    {
        model.attach({QUrl::fromLocalFile(QStringLiteral("/files/") + name)});
        ASSERT_TRUE(TestSupport::waitUntil([&] { return uploads.isWaiting(name); }));
    }

    TestSupport::ManualClock clock;
    TestSupport::RecordingClaims claims;
    AgentWorkingRegistry working {claims, clock};
    StepsDouble steps;
    PersonaReading recipes;
    FirstMessageMilestone milestone;
    AgentReplyMilestone replies;
    FirstRunOverlayState overlays;
    TestSupport::DeferredCompletions<std::optional<ArtifactRef>> uploads;
    ComposerViewModel model {
        {clock, working, steps, recipes, milestone, replies, overlays},
        [this](const QList<ArtifactRef> &refs) { sends.append(refs); },
        [](QString) -> QCoro::Task<std::optional<QByteArray>> { co_return QByteArray("x"); }};
    QList<QList<ArtifactRef>> sends;
};

TEST_F(ComposerModel, SendsTextOrFinishedFilesButNothingWhilePendingOrPosting)
{
    EXPECT_FALSE(model.canSend());
    model.setText(" \n\t");
    EXPECT_FALSE(model.canSend());
    // Calls send() directly: it must refuse blank text itself and not rely on its caller to ask
    // canSend() first.
    model.send();
    EXPECT_TRUE(sends.isEmpty());
    attachReadFile("a.txt");
    model.setText("text");
    EXPECT_FALSE(model.canSend()) << "a file still uploading holds the message";
    uploads.complete("a.txt", fileRef("a.txt"));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return model.canSend(); }));
    model.setSending(true);
    EXPECT_FALSE(model.canSend());
    EXPECT_FALSE(model.canAttach());
    model.setSending(false);
    // Blank text with one finished and one failed file: only the finished one goes, and both
    // leave the queue; the text is the owner's to clear.
    attachReadFile("b.txt");
    // An upload that ends without a reference has failed. Its item stays in the queue but is no
    // longer pending, so it stops holding the message.
    uploads.complete("b.txt", std::nullopt);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !model.attachments().queue().hasPending(); }));
    model.setText("  ");
    EXPECT_TRUE(model.canSend());
    model.send();
    ASSERT_EQ(sends.size(), 1);
    EXPECT_EQ(sends.first(), QList<ArtifactRef> {fileRef("a.txt")});
    EXPECT_TRUE(model.attachments().queue().items.isEmpty());
    EXPECT_EQ(model.text(), "  ");
    // Failed files alone are no content.
    attachReadFile("c.txt");
    uploads.complete("c.txt", std::nullopt);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !model.attachments().queue().hasPending(); }));
    EXPECT_FALSE(model.canSend());
}

TEST_F(ComposerModel, LeavingTheScreenCancelsTheUploadsAndWithoutAnUploadNothingIsAttached)
{
    model.appeared();
    attachReadFile("a.txt");
    model.disappeared();
    EXPECT_TRUE(model.attachments().queue().items.isEmpty());
    uploads.complete("a.txt", fileRef("a.txt"));
    // Nothing is expected to happen, so there is no condition to wait for; a fixed time gives a
    // late result its chance to put the item back.
    TestSupport::processEventsFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(model.attachments().queue().items.isEmpty());
    // An empty function takes the upload action away. canAttach() turns false, and attach() must
    // refuse by itself as well.
    model.setOnUpload({});
    EXPECT_FALSE(model.canAttach());
    model.attach({QUrl::fromLocalFile("/files/d.txt")});
    EXPECT_TRUE(model.attachments().queue().items.isEmpty());
}

TEST_F(ComposerModel, TheCreateEntryFollowsTheTypedSlugUnlessItNamesAList)
{
    // One list with the id "plan". A bare "/" gets the general label, "/plan" names the list
    // exactly and gets no entry, and "/pla" is only the start of it, so it can still become a new
    // one. In "see /plan-review" the word after the slash counts, hyphen included.
    steps.lists = {WorkflowRecipe {"plan", "Plan", QString(), {}}};
    const struct
    {
        QString text;
        std::optional<QString> label;
    } cases[] = {
        {"/", QString::fromUtf8("Create Steps\u2026")},
        {"/plan", std::nullopt},
        {"/pla", QString::fromUtf8("Create \u201c/pla\u201d\u2026")},
        {"see /plan-review", QString::fromUtf8("Create \u201c/plan-review\u201d\u2026")},
        {"no command", std::nullopt},
    };
    for (const auto &c : cases) {
        model.setText(c.text);
        EXPECT_EQ(model.createRecipeLabel(), c.label) << c.text.toStdString();
    }
    model.setText("/zz");
    EXPECT_EQ(model.recipeEmptyText(), QString::fromUtf8("No Steps match \u201c/zz\u201d."));
    // With both signs in the text, the one typed last decides the card: "@a /" offers Steps and
    // "/x @a" offers agents.
    model.setText("@a /");
    EXPECT_EQ(model.card(), ComposerViewModel::Card::Steps);
    model.setText("/x @a");
    EXPECT_EQ(model.card(), ComposerViewModel::Card::Mention);
}

TEST_F(ComposerModel, ANewListTakesItsIdAndNameFromTheQuery)
{
    // The id is the query as typed. The name turns the hyphen into a space and capitalises the
    // first letter, so "plan-review" becomes "Plan review". One untitled step with its own id is
    // there to be filled in.
    const WorkflowRecipe made = ComposerViewModel::newRecipe("plan-review");
    EXPECT_EQ(made.id, "plan-review");
    EXPECT_EQ(made.name, "Plan review");
    EXPECT_EQ(made.summary, QString());
    ASSERT_EQ(made.phases.size(), 1);
    EXPECT_FALSE(made.phases.first().id.isNull());
    EXPECT_EQ(made.phases.first().title, QString());
    EXPECT_EQ(ComposerViewModel::newRecipe(QString()).name, QString());
    EXPECT_EQ(ComposerViewModel::stepCountText(0), "0 steps");
    EXPECT_EQ(ComposerViewModel::stepCountText(1), "1 step");
    EXPECT_EQ(ComposerViewModel::stepCountText(4), "4 steps");
    // Cancelling keeps the text; the change is announced each way.
    QSignalSpy creating(&model, &ComposerViewModel::creatingRecipeChanged);
    model.setText("/ship-it");
    model.startNewRecipe();
    ASSERT_TRUE(model.creatingRecipe());
    model.cancelNewRecipe();
    EXPECT_FALSE(model.creatingRecipe());
    EXPECT_EQ(model.text(), "/ship-it");
    // One announcement for the start and one for the cancel.
    EXPECT_EQ(creating.count(), 2);
}

} // namespace

} // namespace composer_view_model_test

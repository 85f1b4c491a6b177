// The discussion list panel's state against the local stand-in, without a window.
#include "discussion/conversation_view_support.h"
#include "discussion/direct_message.h"
#include "discussion/discussion_list_controller.h"
#include "discussion/discussion_threads_model.h"
#include "event_log.h"
#include "foundation/user_defaults.h"
#include "local_cloud_server.h"
#include "roster_agents.h"
#include "stand_in_client.h"
#include "task_runner.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace discussion_list_controller_test {

using LocalCloud::EventLog;
using LocalCloud::Fault;
using TestSupport::runTask;

namespace {

class DiscussionList
    : public testing::Test
    , protected TestSupport::StandInClient
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so the tests may use the server
        // without asking again.
        ASSERT_TRUE(cloud);
        // Must exist before the controller is made, as makeController() dereferences it.
        defaults = std::make_unique<UserDefaults>(folder.filePath("defaults.conf"));
        controller = makeController();
    }

    // The candidates are worked out anew at each call, from the roster as it is then. Tests rely
    // on this when they change the roster after the controller has been built.
    std::unique_ptr<DiscussionListController> makeController()
    {
        return std::make_unique<DiscussionListController>(
            makeThreadsModel(*client, ws), opener, *defaults,
            [this] { return eligibleCoordinators(roster, {}, std::nullopt); });
    }

    QString path(const QString &suffix) const { return "/api/workspaces/" + ws + suffix; }

    // Counts POST requests whose path matches exactly; other methods on the same path do not
    // count.
    int received(const QString &path) const
    {
        int count = 0;
        for (const auto &request : cloud->received())
            count += request.method == "POST" && request.path == path ? 1 : 0;
        return count;
    }

    // Declared before the defaults, so the folder is removed only after they are gone.
    QTemporaryDir folder;
    std::unique_ptr<UserDefaults> defaults;
    DirectMessageOpener opener;
    // The offline agent comes first on purpose: when "bob" is offered as the first candidate, the
    // order must come from the status and not from the list.
    QList<DiscussionAgent> roster {
        rosterAgent("ada", "ada", {.kind = "claude", .status = "offline"}),
        rosterAgent("bob", "bob", {.kind = "claude", .status = "online"})};
    // Declared last and so destroyed first, while the roster that its candidate callback reads
    // still exists.
    std::unique_ptr<DiscussionListController> controller;
};

TEST_F(DiscussionList, CreatesSelectsAndRemembersTheCoordinator)
{
    EXPECT_EQ(controller->mode(), DiscussionMode::workspace());
    EXPECT_TRUE(controller->coordinatorResolved());
    controller->beginNewDiscussion();
    EXPECT_TRUE(controller->creating());
    EXPECT_EQ(controller->draftCoordinator, "bob") << "the first candidate without a last one";
    // A name of blanks only counts as empty, both for the button state and for a submit that is
    // made anyway.
    controller->draftName = " \n ";
    EXPECT_FALSE(controller->canCreate());
    EXPECT_FALSE(*runTask(controller->submitNewDiscussion()));

    controller->draftName = "  Design ";
    controller->draftPurpose = " \n";
    controller->draftCoordinator = QStringLiteral("ada");
    // Connected just before the submit, so the count covers the creation alone: selecting the new
    // discussion must signal once, not once per step.
    int modeChanges = 0;
    QObject::connect(controller.get(), &DiscussionListController::modeChanged,
                     [&] { ++modeChanges; });
    ASSERT_TRUE(*runTask(controller->submitNewDiscussion()));
    EXPECT_FALSE(controller->creating());
    EXPECT_EQ(controller->selectedTitle(), "Design");
    EXPECT_EQ(controller->selectedCoordinatorId(), "ada");
    EXPECT_EQ(controller->mode().kind(), DiscussionMode::Kind::Discussion);
    EXPECT_EQ(modeChanges, 1);
    EXPECT_EQ(defaults->stringValue("tallowin.prefs.lastCoordinator"), "ada");
    const auto body = cloud->received().last().jsonBody().value_or(QJsonObject());
    // A purpose of blanks only is left out of the body instead of being sent as text.
    EXPECT_FALSE(body.contains("purpose"));

    // A taken name keeps the sheet open with the error; the last coordinator is kept.
    controller->beginNewDiscussion();
    // The remembered "ada" now goes before "bob", although "bob" is still the first candidate.
    EXPECT_EQ(controller->draftCoordinator, "ada");
    controller->draftName = "Design";
    // Differs from the remembered coordinator, so the check on the defaults below can tell whether
    // a failed creation overwrote it.
    controller->draftCoordinator = QStringLiteral("bob");
    EXPECT_FALSE(*runTask(controller->submitNewDiscussion()));
    EXPECT_TRUE(controller->creating());
    EXPECT_EQ(controller->model().errorMessage(), "A discussion with that name already exists.");
    EXPECT_EQ(defaults->stringValue("tallowin.prefs.lastCoordinator"), "ada");

    // A coordinator no longer eligible gives the first candidate; none without candidates.
    roster = {rosterAgent("cy", "cy", {.kind = "claude", .status = "offline"})};
    controller->beginNewDiscussion();
    // Opening the sheet again clears the error left by the failed creation.
    EXPECT_EQ(controller->model().errorMessage(), std::nullopt);
    EXPECT_EQ(controller->draftCoordinator, "cy");
    roster.clear();
    controller->beginNewDiscussion();
    controller->draftName = "Other";
    EXPECT_EQ(controller->draftCoordinator, std::nullopt);
    // The name is filled in, so only the missing coordinator can block the creation.
    EXPECT_FALSE(controller->canCreate());
}

TEST_F(DiscussionList, RenamesUnchangedAndDeletesTheSelectedOnlyWhenConfirmed)
{
    controller->beginNewDiscussion();
    controller->draftName = "Design";
    ASSERT_TRUE(*runTask(controller->submitNewDiscussion()));
    // A copy, taken before the rename. It keeps the old name "Design", and the later calls still
    // work because the id stays the same.
    const Discussion design = controller->model().discussions().first();
    controller->beginRename(design);
    EXPECT_EQ(controller->draftName, "Design");
    EXPECT_EQ(controller->renameTarget(), design);
    runTask(controller->submitRename(" Review ", design));
    EXPECT_EQ(controller->selectedTitle(), "Review") << "the stand-in trims; the model does not";
    controller->closeRename();
    EXPECT_EQ(controller->renameTarget(), std::nullopt);

    cloud->faults().add(
        Fault::status(403, "forbidden", "No").on("DELETE", path("/discussions/" + design.id)));
    EXPECT_FALSE(*runTask(controller->deleteDiscussion(design)));
    // A failed delete must leave both the selection and the list as they were.
    EXPECT_EQ(controller->selectedId(), design.id);
    EXPECT_EQ(controller->model().discussions().size(), 1);
    // The general text is shown, not the "No" that came with the response.
    EXPECT_EQ(controller->model().errorMessage(), "Something went wrong. Try again.");
    EXPECT_EQ(controller->deleteError(), "Something went wrong. Try again.");
    controller->clearDeleteError();
    // Once the selected discussion is gone, the selection is dropped with it.
    EXPECT_TRUE(*runTask(controller->deleteDiscussion(design)));
    EXPECT_EQ(controller->deleteError(), std::nullopt);
    EXPECT_EQ(controller->selectedId(), std::nullopt);
}

TEST_F(DiscussionList, ResetNoticesCountOrFailUnderTheirOwnTitle)
{
    controller->beginNewDiscussion();
    controller->draftName = "Design";
    ASSERT_TRUE(*runTask(controller->submitNewDiscussion()));
    const QString id = *controller->selectedId();
    // The events go straight into the server's log under the discussion's id, so the reset has
    // exactly three messages to count.
    auto &log = cloud->state().area<EventLog>();
    for (int i = 0; i < 3; ++i)
        log.append(cloud->state(), ws,
                   {"agent.message", "agent.message", {}, id, {}, {}, "codex", "codex"});

    cloud->faults().add(
        Fault::status(403, "forbidden", "Owner only").on("POST", path("/discussions/reset")));
    // The first reset meets the planted 403. Its notice has the failure title and a text of its
    // own in place of "Owner only", and the selection stays.
    runTask(controller->confirmReset());
    ASSERT_TRUE(controller->resetNotice());
    EXPECT_TRUE(controller->resetNotice()->failed);
    EXPECT_EQ(controller->resetNotice()->title(), "Couldn't reset discussions");
    EXPECT_EQ(controller->resetNotice()->text, "Only the workspace owner can reset discussions.");
    EXPECT_EQ(controller->selectedId(), id);
    controller->clearResetNotice();

    // The fault is used up, so the same call now succeeds and also clears the selection.
    runTask(controller->confirmReset());
    ASSERT_TRUE(controller->resetNotice());
    EXPECT_EQ(controller->resetNotice()->title(), "Discussions reset");
    EXPECT_EQ(controller->resetNotice()->text, "Cleared 3 messages.");
    EXPECT_EQ(controller->selectedId(), std::nullopt);
}

// Zero takes the plural form, so a test for "more than one" would be wrong.
TEST(ClearedMessages, SingularOnlyForOne)
{
    EXPECT_EQ(clearedMessagesText(0), "Cleared 0 messages.");
    EXPECT_EQ(clearedMessagesText(1), "Cleared 1 message.");
    EXPECT_EQ(clearedMessagesText(3), "Cleared 3 messages.");
}

TEST_F(DiscussionList, OpensARequestedDirectMessageOnceAndMarksItReadOnLeaveThenEnter)
{
    // Set before the panel appears: the request has to wait in the opener until appear() takes it,
    // and taking it empties the opener.
    opener.setRequest(DirectMessageOpener::Request {1, "codex"});
    EXPECT_TRUE(opener.request()) << "kept while the panel is not shown";
    controller->appear();
    EXPECT_FALSE(opener.request());
    // appear() hands back no task to run, so the test waits for the selection to arrive.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return controller->selectedId().has_value(); }));
    const QString codexDM = *controller->selectedId();
    EXPECT_TRUE(codexDM.startsWith("dm_"));
    EXPECT_EQ(controller->selectedTitle(), "codex");
    EXPECT_EQ(controller->selectedCoordinatorId(), "codex");
    EXPECT_EQ(controller->model().dms().size(), 1);
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] { return received(path("/direct-messages/" + codexDM + "/read")) == 1; }));

    // Switching marks both sides: the channel left gets its second read request, one from entering
    // and one from leaving, and the channel entered gets its first.
    runTask(controller->showDirectMessage("claude"));
    const QString claudeDM = *controller->selectedId();
    ASSERT_NE(claudeDM, codexDM);
    EXPECT_TRUE(TestSupport::waitUntil([&] {
        return received(path("/direct-messages/" + codexDM + "/read")) == 2
            && received(path("/direct-messages/" + claudeDM + "/read")) == 1;
    })) << "the one left and the one entered";

    // A selection not held gives neither title nor coordinator but still a conversation.
    controller->select(QStringLiteral("dm_unknown"));
    EXPECT_EQ(controller->selectedTitle(), std::nullopt);
    EXPECT_EQ(controller->selectedCoordinatorId(), std::nullopt);
    EXPECT_EQ(controller->mode(), DiscussionMode::discussion("dm_unknown"));

    // The fault is tied to the path that opens a channel, so the read requests under longer paths
    // do not use it up.
    cloud->faults().add(Fault::status(404, "not_found", "No").on("POST", path("/direct-messages")));
    // The panel is already shown, so this request is acted on without another appear().
    opener.setRequest(DirectMessageOpener::Request {2, "cursor"});
    ASSERT_TRUE(TestSupport::waitUntil([&] { return controller->dmError().has_value(); }));
    EXPECT_TRUE(controller->dmError()->contains("may not support DMs yet"));
    EXPECT_EQ(controller->selectedId(), "dm_unknown") << "the selection stays";
}

} // namespace

} // namespace discussion_list_controller_test

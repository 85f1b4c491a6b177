// What shows over or in place of a conversation: the reply thread, the scope inspector with what
// it tells, the orchestration sheets, and what applying a template sets off.
#include "screen_parts_fixture.h"

#include "ui/discussion/models/screen_panels.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace screen_panels_test {

using screen_parts::ScreenParts;
using Sheet = ScreenPanels::OrchestrationSheet;
using ScreenPanelsTest = ScreenParts;

// Exercises ScreenPanels over scopes from the fixture: which panel is open, what the scope
// inspector is told, and what follows an applied template. The panels take two coroutine reactions
// from the screen; these quiet ones finish at once, for tests in which the reactions play no part.
// The setters signal a change, whereas closeThread resets silently. Scope inspection looks a
// reply's root up among the events loaded in that scope's conversation, so the same reply gives
// different answers in different scopes.
ScreenPanels::Reactions quietReactions()
{
    return {.onDiscussionConfigChanged = []() -> QCoro::Task<> { co_return; },
            .refreshRoster = []() -> QCoro::Task<> { co_return; }};
}

TEST_F(ScreenPanelsTest, ReadsAStoredSheetNumberOnlyWhenItNamesASheet)
{
    EXPECT_EQ(ScreenPanels::orchestrationSheet(0), Sheet::Templates);
    EXPECT_EQ(ScreenPanels::orchestrationSheet(1), Sheet::Decisions);
    // 2 is the first number past the two sheets and -1 lies below them; both give no value instead
    // of being forced into range.
    EXPECT_FALSE(ScreenPanels::orchestrationSheet(2));
    EXPECT_FALSE(ScreenPanels::orchestrationSheet(-1));
}

TEST_F(ScreenPanelsTest, OpensAndClosesEachPanelTellingOnlyOfChanges)
{
    ScreenPanels panels(quietReactions(), scope());
    int changes = 0;
    QObject::connect(&panels, &ScreenPanels::changed, [&] { ++changes; });
    DiscussionMessage root;
    root.id = QStringLiteral("evt_1");

    panels.setThreadRoot(root);
    panels.setThreadRoot(root);
    panels.setInspectMessage(root);
    panels.setOpenSheet(Sheet::Decisions);
    panels.setOpenSheet(Sheet::Decisions);
    // Five calls give three signals, since setting the same root or the same sheet again is not a
    // change.
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(panels.threadRoot(), root);
    EXPECT_EQ(panels.inspectMessage(), root);
    EXPECT_EQ(panels.openSheet(), Sheet::Decisions);

    panels.closeThread();
    EXPECT_FALSE(panels.threadRoot());
    EXPECT_EQ(changes, 3) << "a new scope's reset is quiet";
    EXPECT_EQ(panels.inspectMessage(), root) << "only the thread closes";
}

TEST_F(ScreenPanelsTest, TheInspectorTellsTheThreadRootsScopeWhenItIsLoaded)
{
    LocalCloud::EventLog::NewEvent said;
    said.topic = said.type = QStringLiteral("agent.message");
    said.payload = QJsonObject {{"text", "root"}};
    said.subjectObjectId = QStringLiteral("wp_1");
    said.source = said.actorId = QStringLiteral("alpha");
    // The event has to be in the log before load, which fetches the page that the root is later
    // looked up in.
    cloud->state().area<LocalCloud::EventLog>().append(cloud->state(), ws, said);
    DiscussionScreenInputs inputs;
    inputs.mode = DiscussionMode::object("wp_1");
    inputs.discussionName = QStringLiteral("Quay");
    const DiscussionScreenScope &room = scope(inputs);
    load(room);
    ASSERT_EQ(room.model().events().size(), 1);
    ScreenPanels roomPanels(quietReactions(), room);
    // The room reference survives this second scope() call: the fixture stores scopes behind
    // unique pointers, so a growing vector moves the pointers and not the scopes.
    ScreenPanels lobbyPanels(quietReactions(), scope());

    DiscussionMessage reply;
    reply.id = QStringLiteral("evt_reply");
    // The reply itself is in neither conversation; its parent id is what links it to the loaded
    // root.
    reply.parentEventId = room.model().events().first().id;
    const ScreenPanels::ScopeInspection found = roomPanels.scopeInspection(reply);
    EXPECT_TRUE(found.parentFound);
    EXPECT_EQ(found.parentScopeId, "wp_1");
    EXPECT_EQ(found.currentScopeId, "wp_1");
    EXPECT_EQ(found.currentScopeName, "Quay");

    const ScreenPanels::ScopeInspection orphan = lobbyPanels.scopeInspection(reply);
    EXPECT_FALSE(orphan.parentFound) << "the root is not loaded here";
    // A missing scope id could also mean a root in the Lobby, so parentFound is what tells an
    // unknown root apart.
    EXPECT_FALSE(orphan.parentScopeId);
    EXPECT_FALSE(orphan.currentScopeId) << "the Lobby has no scope id";
    EXPECT_EQ(orphan.currentScopeName, "Lobby");

    // A message without a parent counts as found, so it is not reported as having an unloaded
    // root.
    DiscussionMessage plain;
    EXPECT_TRUE(lobbyPanels.scopeInspection(plain).parentFound) << "no thread root to look for";
}

TEST_F(ScreenPanelsTest, AnAppliedTemplateRunsTheScreensReactionThenRereadsTheRoster)
{
    const DiscussionScreenScope &discussion = scope();
    QStringList ran;
    ScreenPanels::Reactions reactions {.onDiscussionConfigChanged = [&]() -> QCoro::Task<> {
                                           ran.append("config");
                                           co_return;
                                       },
                                       .refreshRoster = [&]() -> QCoro::Task<> {
                                           ran.append("roster");
                                           // Gamma joins the roster double during the refresh. The
                                           // model can end up with three agents only if the roster
                                           // is copied in after this reaction has run; a copy
                                           // taken earlier would hold Alpha and Beta alone.
                                           roster.roster.append(rosterAgent("gamma", "Gamma"));
                                           co_return;
                                       }};
    ScreenPanels panels(reactions, discussion);
    ASSERT_TRUE(TestSupport::runTask(panels.templateApplied()));
    EXPECT_EQ(ran, (QStringList {"config", "roster"}));
    EXPECT_EQ(discussion.model().agents().size(), 3) << "the roster copied in";
}

} // namespace screen_panels_test

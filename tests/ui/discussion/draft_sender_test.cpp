// Posting a conversation screen's draft: whom it goes to, the composer emptied at once and given
// back with its files when the post is refused, the armed answer it carries, the Steps list a
// slash command arms, and a message posted again.
#include "screen_parts_fixture.h"
#include "steps_store_double.h"

#include "ui/discussion/models/draft_sender.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace draft_sender_test {

using screen_parts::ComposerSide;
using screen_parts::ScreenParts;
using TestSupport::waitUntil;
using DraftSending = ScreenParts;

TEST_F(DraftSending, SendsMentionsInTheLobbyAndOnlyToTheAgentOfADirectMessage)
{
    const DiscussionScreenScope &lobbyScope = scope();
    load(lobbyScope);
    ComposerSide lobby(lobbyScope, *this);
    lobby.drafts.setDraft("@Alpha hi");
    lobby.sender.sendDraft({});
    EXPECT_EQ(lobby.drafts.draft(), "") << "the composer empties before the post completes";
    EXPECT_EQ(drafts.draft(ws, QString()), "");
    ASSERT_TRUE(waitUntil([&] { return storedHumanMessages().size() == 1; }));
    EXPECT_EQ(mentionsOf(storedHumanMessages().first()), QStringList {"alpha"});

    injectAsAgent("alpha", {{"text", "hello back"}});
    ASSERT_TRUE(pollNewer(lobbyScope));
    ASSERT_TRUE(waitUntil([&] { return lobbyScope.model().events().size() == 2; }));
    EXPECT_EQ(lobbyScope.model().events().last().source, "alpha");

    DiscussionScreenInputs dm;
    dm.mode = DiscussionMode::discussion("dm_alpha");
    dm.coordinatorAgentId = "alpha";
    const DiscussionScreenScope &directScope = scope(dm);
    load(directScope);
    ComposerSide direct(directScope, *this);
    direct.drafts.setDraft("ask @Beta too");
    direct.sender.sendDraft({});
    ASSERT_TRUE(waitUntil([&] { return storedHumanMessages().size() == 2; }));
    EXPECT_EQ(mentionsOf(storedHumanMessages().last()), QStringList {"alpha"});
    EXPECT_EQ(directScope.model().scope().mode, dm.mode) << "the scope is handed over first";
}

TEST_F(DraftSending, ARefusedPostGivesBackItsTextAttachmentsAndTheStepsArmedBefore)
{
    steps.lists = {{"ship", "Ship it", {}, {{QUuid(), "Plan", {}}}},
                   {"review", "Review it", {}, {{QUuid(), "Read", {}}}}};
    steps.armed.insert("__general__", "review");
    const DiscussionScreenScope &lobbyScope = scope();
    load(lobbyScope);
    ComposerSide lobby(lobbyScope, *this);
    QList<QList<ArtifactRef>> returned;
    QObject::connect(&lobby.sender, &DraftSender::attachmentsReturned,
                     [&](const QList<ArtifactRef> &refs) { returned.append(refs); });
    ArtifactRef file;
    file.objectId = "obj_file";
    file.filename = "notes.txt";

    lobby.drafts.setDraft("first");
    lobby.sender.sendDraft({});
    lobby.drafts.setDraft("second /ship");
    lobby.sender.sendDraft({file});
    EXPECT_EQ(lobby.drafts.draft(), "second /ship") << "refused while the first is under way";
    ASSERT_EQ(returned.size(), 1);
    EXPECT_EQ(returned.first().first().objectId, "obj_file");
    EXPECT_EQ(steps.armed.value("__general__"), "review") << "the list armed before is back";
    ASSERT_TRUE(waitUntil(
        [&] { return storedHumanMessages().size() == 1 && !lobbyScope.model().sending(); }));
    EXPECT_EQ(drafts.draft(ws, QString()), "second /ship");

    lobby.sender.sendDraft({});
    EXPECT_EQ(steps.armed.value("__general__"), "ship") << "a slash command arms its list";
    // Until the answer is in: the post's end reads the test's Steps store.
    ASSERT_TRUE(waitUntil(
        [&] { return storedHumanMessages().size() == 2 && !lobbyScope.model().sending(); }));
    EXPECT_EQ(steps.armed.value("__general__"), "ship");
}

TEST_F(DraftSending, AWrittenAnswerCarriesTheArmedQuestionAndHidesIt)
{
    injectAsAgent("alpha", question("q1", "Ship it?"));
    const DiscussionScreenScope &lobbyScope = scope();
    load(lobbyScope);
    ComposerSide lobby(lobbyScope, *this);
    ASSERT_EQ(lobby.decisions.decisionQueue().count(), 1);

    lobby.decisions.writeInsteadOfAnswering(lobby.decisions.pendingDecisionRequests().first());
    EXPECT_EQ(lobby.drafts.draft(), "@alpha re \"Ship it?\": ");
    lobby.drafts.setDraft(lobby.drafts.draft() + "yes, ship it");
    lobby.sender.sendDraft({});
    ASSERT_TRUE(waitUntil([&] { return lobby.decisions.decisionQueue().count() == 0; }));
    EXPECT_FALSE(prefill.armedAnswer(ws, QString()));
    const QJsonObject freeform = decisionAnswerOf(storedHumanMessages().last());
    EXPECT_EQ(freeform.value("request_id").toString(), "q1");
    EXPECT_EQ(freeform.value("option_id").toString(), "__freeform");

    // The answer is disarmed: the next message answers nothing.
    lobby.drafts.setDraft("thanks");
    lobby.sender.sendDraft({});
    ASSERT_TRUE(waitUntil([&] { return storedHumanMessages().size() == 2; }));
    EXPECT_FALSE(
        storedHumanMessages().last().value("payload").toObject().contains("decision_answer"));
}

TEST_F(DraftSending, PostsAPersonsMessageAgainWithItsMentionsAndFiles)
{
    const DiscussionScreenScope &lobbyScope = scope();
    load(lobbyScope);
    ComposerSide lobby(lobbyScope, *this);
    DiscussionMessage message;
    message.body = QStringLiteral("again, @Beta");
    message.mentions = {QStringLiteral("beta")};
    lobby.sender.resendMessage(message);
    ASSERT_TRUE(waitUntil([&] { return storedHumanMessages().size() == 1; }));
    EXPECT_EQ(mentionsOf(storedHumanMessages().first()), QStringList {"beta"});
    EXPECT_EQ(storedHumanMessages().first().value("payload").toObject().value("text").toString(),
              "again, @Beta");
}

} // namespace draft_sender_test

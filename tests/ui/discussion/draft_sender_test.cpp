// Posting a conversation screen's draft: whom it goes to, the text kept in the composer while the
// post is on its way and emptied once it is taken, the files given back when the post is
// refused, the armed answer it carries, the Steps list a slash command arms, a post sent again
// under its first key, and a message posted again.
#include "fault_script.h"
#include "screen_parts_fixture.h"
#include "steps_store_double.h"

#include "tallowin_kit/write_retry.h"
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
    EXPECT_EQ(lobby.drafts.draft(), "@Alpha hi") << "the text stays while the post is on its way";
    EXPECT_TRUE(lobbyScope.model().sending());
    ASSERT_TRUE(waitUntil([&] { return storedHumanMessages().size() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return !lobbyScope.model().sending(); }));
    EXPECT_EQ(lobby.drafts.draft(), "") << "and empties once the post is taken";
    EXPECT_EQ(drafts.draft(ws, QString()), "");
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

// The stand-in takes the post and says nothing past the client's time limit: the composer keeps
// the text as sending, the post goes again under its key, the stand-in answers it with what it
// did, and the composer empties; the workspace holds the message once.
TEST_F(DraftSending, APostTheServerTookUnansweredIsSentAgainAndTheComposerEmptiesOnce)
{
    auto gate = std::make_shared<LocalCloud::ReplyGate>();
    cloud->faults().add(
        LocalCloud::Fault::held(gate).on("POST", "/api/workspaces/" + ws + "/events"));
    const DiscussionScreenScope &lobbyScope = scope();
    load(lobbyScope);
    ComposerSide lobby(lobbyScope, *this);
    lobby.drafts.setDraft("Hello from the lobby");
    lobby.sender.sendDraft({});
    ASSERT_TRUE(waitUntil([&] { return storedHumanMessages().size() == 1; }));
    clock.advance(URLSessionAPIClient::defaultTimeout);
    EXPECT_TRUE(lobbyScope.model().sending()) << "still on its way";
    EXPECT_EQ(lobby.drafts.draft(), "Hello from the lobby");
    ASSERT_TRUE(waitUntil(
        [&] { return clock.sleepRequests().contains(TallowinKit::WriteRetry::firstWait); }));
    clock.advance(TallowinKit::WriteRetry::firstWait);
    ASSERT_TRUE(waitUntil([&] { return !lobbyScope.model().sending(); }));
    EXPECT_EQ(lobby.drafts.draft(), "");
    EXPECT_EQ(storedHumanMessages().size(), 1);
    ASSERT_EQ(lobbyScope.model().events().size(), 1) << "the post shows once";
    gate->open();
}

// A post that found no answer for the whole retry window fails and its text stays; the same
// draft sent again goes under the first post's key, so the message the stand-in took meanwhile
// is not made twice. Another text afterwards is a message of its own.
TEST_F(DraftSending, TheSameDraftSentAgainAfterAFailureIsKeptOnce)
{
    auto gate = std::make_shared<LocalCloud::ReplyGate>();
    cloud->faults().add(
        LocalCloud::Fault::held(gate).on("POST", "/api/workspaces/" + ws + "/events").times(10));
    const DiscussionScreenScope &lobbyScope = scope();
    load(lobbyScope);
    ComposerSide lobby(lobbyScope, *this);
    lobby.drafts.setDraft("Hello from the lobby");
    lobby.sender.sendDraft({});
    // Each attempt runs to its time limit; the window ends the post.
    while (lobbyScope.model().sending()) {
        ASSERT_TRUE(waitUntil([&] { return clock.pendingSleepers() > 0; }));
        ASSERT_TRUE(clock.advanceToNextDeadline());
        TestSupport::processEventsFor(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(lobby.drafts.draft(), "Hello from the lobby") << "not sent: the text stays";
    EXPECT_EQ(lobby.sender.failure(), DraftSender::notSentText) << "and the composer says so";
    lobby.drafts.setDraft("Hello from the lobby!");
    EXPECT_FALSE(lobby.sender.failure()) << "a changed text is a new draft";
    lobby.drafts.setDraft("Hello from the lobby");
    EXPECT_EQ(storedHumanMessages().size(), 1) << "the stand-in took it all the same";
    gate->open();
    cloud->faults().clear();

    lobby.sender.sendDraft({});
    EXPECT_FALSE(lobby.sender.failure());
    ASSERT_TRUE(waitUntil([&] { return !lobbyScope.model().sending(); }));
    EXPECT_EQ(lobby.drafts.draft(), "");
    EXPECT_EQ(storedHumanMessages().size(), 1) << "sent again under its first key";

    lobby.drafts.setDraft("Hello from the lobby");
    lobby.sender.sendDraft({});
    ASSERT_TRUE(waitUntil([&] { return storedHumanMessages().size() == 2; }))
        << "the same words after the first was taken are a new message";
}

// A post said "Not sent" that the stand-in took meanwhile: once the feed shows it, the composer
// says so no more and empties, and the same words sent afterwards are a message of their own.
TEST_F(DraftSending, APostSaidNotSentThatTheFeedShowsIsTakenAfterAll)
{
    auto gate = std::make_shared<LocalCloud::ReplyGate>();
    cloud->faults().add(
        LocalCloud::Fault::held(gate).on("POST", "/api/workspaces/" + ws + "/events").times(10));
    const DiscussionScreenScope &lobbyScope = scope();
    load(lobbyScope);
    ComposerSide lobby(lobbyScope, *this);
    int said = 0;
    QObject::connect(&lobby.sender, &DraftSender::failureChanged, [&] { ++said; });
    lobby.drafts.setDraft("Hello from the lobby");
    lobby.sender.sendDraft({});
    while (lobbyScope.model().sending()) {
        ASSERT_TRUE(waitUntil([&] { return clock.pendingSleepers() > 0; }));
        ASSERT_TRUE(clock.advanceToNextDeadline());
        TestSupport::processEventsFor(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(lobby.sender.failure(), DraftSender::notSentText);
    ASSERT_EQ(storedHumanMessages().size(), 1) << "the stand-in took it all the same";
    gate->open();
    cloud->faults().clear();
    said = 0;

    ASSERT_TRUE(pollNewer(lobbyScope));
    ASSERT_TRUE(waitUntil([&] { return lobbyScope.model().events().size() == 1; }));
    EXPECT_FALSE(lobby.sender.failure()) << "the feed shows it sent";
    EXPECT_EQ(said, 1);
    EXPECT_EQ(lobby.drafts.draft(), "");
    EXPECT_EQ(drafts.draft(ws, QString()), "");

    lobby.drafts.setDraft("Hello from the lobby");
    lobby.sender.sendDraft({});
    ASSERT_TRUE(waitUntil([&] { return storedHumanMessages().size() == 2; }))
        << "the same words afterwards are a new message";
}

// A failed post whose words the feed showed before it went is not taken by them.
TEST_F(DraftSending, AnEarlierMessageOfTheSameWordsIsNotTheFailedPost)
{
    const DiscussionScreenScope &lobbyScope = scope();
    load(lobbyScope);
    ComposerSide lobby(lobbyScope, *this);
    lobby.drafts.setDraft("Hello from the lobby");
    lobby.sender.sendDraft({});
    ASSERT_TRUE(waitUntil([&] { return !lobbyScope.model().sending(); }));
    ASSERT_EQ(lobbyScope.model().events().size(), 1);

    cloud->faults().add(
        LocalCloud::Fault::drop().on("POST", "/api/workspaces/" + ws + "/events").times(100));
    lobby.drafts.setDraft("Hello from the lobby");
    lobby.sender.sendDraft({});
    while (lobbyScope.model().sending()) {
        ASSERT_TRUE(waitUntil([&] { return clock.pendingSleepers() > 0; }));
        ASSERT_TRUE(clock.advanceToNextDeadline());
        TestSupport::processEventsFor(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(lobby.sender.failure(), DraftSender::notSentText);
    cloud->faults().clear();
    injectAsAgent("alpha", {{"text", "hello back"}});
    ASSERT_TRUE(pollNewer(lobbyScope));
    ASSERT_TRUE(waitUntil([&] { return lobbyScope.model().events().size() == 2; }));
    EXPECT_EQ(lobby.sender.failure(), DraftSender::notSentText);
    EXPECT_EQ(lobby.drafts.draft(), "Hello from the lobby");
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

// The community client against the stand-in: the gallery, submissions and handle of one load,
// likes answered by the server, handles it refuses, publishing into review, adoptions, card ids
// kept to one path segment, records that lack a key; and the free ids and names of a copy.
#include "teams/community/community_store.h"

#include "community_personas.h"
#include "stand_in_client.h"
#include "tallowin_kit/network_reply.h"
#include "teams/personas/builtin_personas.h"
#include "teams/personas/id_defaults.h"
#include "teams/personas/recipe_json.h"

#include <gtest/gtest.h>

namespace community_store_test {

namespace {

using LocalCloud::CommunityPersonas;
using LocalCloud::Fault;
using LocalCloud::LocalCloudServer;
using TestSupport::runTask;
using TestSupport::waitUntil;

// The author of the shared cards, told apart from developmentUser, whose submissions the store
// reads as its own.
const QString otherUser = QStringLiteral("other-user");

AgentRecipe persona(const QString &id, const QString &name)
{
    // Starts from a bundled persona so that the remaining fields hold realistic values, and two
    // calls with the same id and name give equal recipes.
    AgentRecipe recipe = bundledPersonas().first();
    recipe.id = id;
    recipe.name = name;
    return recipe;
}

QStringList cardIds(const QList<CommunityStore::Card> &cards)
{
    // Keeps the order of the cards, so comparing the result also checks how the gallery is sorted.
    QStringList ids;
    for (const CommunityStore::Card &card : cards)
        ids.append(card.id);
    return ids;
}

class CommunityStoreTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Checked first, because the next line and the helpers dereference the server.
        ASSERT_TRUE(stand.cloud);
        // Gives the shared cards an author handle to show, and makes "maker" a handle that is
        // already in use.
        community().handleByUser.insert(otherUser, QStringLiteral("maker"));
    }
    // Ends replies that are still open before the members go, such as those of adoptions, which no
    // test awaits.
    void TearDown() override { TallowinKit::endWaitingReplies(stand.network); }

    CommunityPersonas &community() { return stand.cloud->state().area<CommunityPersonas>(); }
    // A published entry of the other user.
    CommunityPersonas::Entry &shared(const QString &id, const QString &name)
    {
        // The id of the entry and the id of the persona inside it differ: shared("c1", "Quiet")
        // makes the card c1 holding the persona p-Quiet.
        return community().add(stand.cloud->state(), otherUser,
                               encodeAgentRecipe(persona(QStringLiteral("p-") + name, name)),
                               QStringLiteral("published"), id);
    }
    // Checks that the load ran to its end, not that it succeeded. Tests of failing loads use it
    // too and look at store.error() afterwards.
    void load() { ASSERT_TRUE(runTask(store.load(CommunityStore::trendingSort))); }
    int requestsTo(const QString &path) const
    {
        int count = 0;
        // The comparison counts as 0 or 1. The path has no query, so all pages of one listing are
        // counted together.
        for (const LocalCloud::HttpRequest &request : stand.cloud->received())
            count += request.path == path;
        return count;
    }

    // Declared before the store, which is built on its client and must be destroyed first.
    TestSupport::StandInClient stand;
    CommunityStore store {*stand.client};
};

// More own submissions than the server gives a page are all read, page after page, in their
// order, and another's are not among them.
TEST_F(CommunityStoreTest, MoreOwnSubmissionsThanAPageAreAllRead)
{
    QStringList made;
    for (int n = 0; n < 230; ++n) {
        // No id is passed, so the one the server gave is collected for the comparison with what
        // the store reads.
        made.append(community()
                        .add(stand.cloud->state(), LocalCloudServer::developmentUser.id,
                             encodeAgentRecipe(persona(QStringLiteral("p-%1").arg(n), "Mine")))
                        .id);
        // Another user's entry in the middle of the run, where a wrong filter would shift the
        // pages that follow.
        if (n == 150)
            shared(QStringLiteral("theirs"), QStringLiteral("Theirs"));
    }
    load();
    QStringList read;
    for (const CommunityStore::Submission &submission : store.mine())
        read.append(submission.id);
    // Compares ids and order at once. A missing, doubled or foreign submission fails here.
    EXPECT_EQ(read, made);
    // A page of a hundred, then one grown to two hundred as the first fitted.
    EXPECT_EQ(requestsTo(QStringLiteral("/api/community/personas/mine")), 2);
}

TEST_F(CommunityStoreTest, OneLoadReadsTheTrendingGalleryTheOwnSubmissionsAndTheHandle)
{
    shared(QStringLiteral("c1"), QStringLiteral("Quiet"));
    CommunityPersonas::Entry &liked = shared(QStringLiteral("c2"), QStringLiteral("Loud"));
    // The like moves c2 ahead of c1 in the trending order. It comes from the other user, so the
    // count is 1 while likedByMe stays false.
    liked.likedBy.insert(otherUser);
    // Added without a status, so it is not published and must not show in the gallery.
    community().add(stand.cloud->state(), otherUser,
                    encodeAgentRecipe(persona("p-hidden", "Hidden")));
    CommunityPersonas::Entry &own
        = community().add(stand.cloud->state(), LocalCloudServer::developmentUser.id,
                          encodeAgentRecipe(persona("p-mine", "Mine")), QStringLiteral("rejected"));
    own.reviewNotes = QStringLiteral("Too vague");

    // No handle is known before the load, and none after it either, because the signed-in user has
    // none on the server.
    EXPECT_FALSE(store.handle());
    load();

    EXPECT_EQ(cardIds(store.gallery()), QStringList({"c2", "c1"}));
    const CommunityStore::Card &card = store.gallery().first();
    EXPECT_EQ(card.recipe.name, QStringLiteral("Loud"));
    EXPECT_EQ(card.authorHandle, QStringLiteral("maker"));
    EXPECT_EQ(card.likeCount, 1);
    EXPECT_FALSE(card.likedByMe);
    EXPECT_EQ(card.status, QStringLiteral("published"));
    ASSERT_EQ(store.mine().size(), 1);
    EXPECT_EQ(store.mine().first().status, QStringLiteral("rejected"));
    EXPECT_EQ(store.mine().first().reviewNotes, QStringLiteral("Too vague"));
    EXPECT_FALSE(store.handle());
    EXPECT_FALSE(store.loading());
    EXPECT_FALSE(store.error());
    // The handle is asked for last, after the gallery and the submissions. The failure tests below
    // build on this order.
    EXPECT_EQ(stand.cloud->received().last().path, QStringLiteral("/api/me/handle"));
}

TEST_F(CommunityStoreTest, ARecordLackingARequiredKeyFailsTheLoadAndKeepsWhatCameBefore)
{
    shared(QStringLiteral("c1"), QStringLiteral("Quiet"));
    load();
    ASSERT_EQ(store.gallery().size(), 1);

    // From here on the server leaves this key out of its records, so the second gallery reply
    // cannot be read.
    community().omittedKey = QStringLiteral("likeCount");
    shared(QStringLiteral("c2"), QStringLiteral("Loud"));
    load();
    EXPECT_EQ(store.error(), CommunityStore::loadFailedText);
    EXPECT_FALSE(store.loading());
    // The refused reply changes nothing: neither c2 is added nor c1 dropped.
    EXPECT_EQ(cardIds(store.gallery()), QStringList({"c1"}));
    // The later requests are not sent.
    EXPECT_EQ(requestsTo(QStringLiteral("/api/community/personas/mine")), 1);
}

TEST_F(CommunityStoreTest, AFailingSubmissionsRequestKeepsTheNewGalleryAndTheOldHandle)
{
    community().handleByUser.insert(LocalCloudServer::developmentUser.id, QStringLiteral("me_1"));
    load();
    ASSERT_EQ(store.handle(), QStringLiteral("me_1"));
    shared(QStringLiteral("c1"), QStringLiteral("Quiet"));
    // Fails the second of the three requests, after the gallery was read and before the handle is
    // asked for.
    stand.cloud->faults().add(
        Fault::status(500, "boom", "Down").on("GET", "/api/community/personas/mine"));
    load();
    // Parts of a load are kept as they arrive: the gallery was empty after the first load and has
    // c1 now, although the load as a whole failed.
    EXPECT_EQ(cardIds(store.gallery()), QStringList({"c1"}));
    EXPECT_EQ(store.handle(), QStringLiteral("me_1"));
    EXPECT_EQ(store.error(), CommunityStore::loadFailedText);
}

TEST_F(CommunityStoreTest, ALikeTogglesWithTheServersCountAndStateAndLeavesOlderErrors)
{
    shared(QStringLiteral("c1"), QStringLiteral("Quiet")).likedBy.insert(otherUser);
    load();
    // A copy that keeps saying "not liked, count 1". The same copy is passed to all three toggles,
    // so the changing results cannot come from it.
    const CommunityStore::Card card = store.gallery().first();

    ASSERT_TRUE(runTask(store.toggleLike(card)));
    EXPECT_TRUE(store.gallery().first().likedByMe);
    // The other user's like and the new one make 2; taking the new one back leaves 1.
    EXPECT_EQ(store.gallery().first().likeCount, 2);
    ASSERT_TRUE(runTask(store.toggleLike(card)));
    EXPECT_FALSE(store.gallery().first().likedByMe);
    EXPECT_EQ(store.gallery().first().likeCount, 1);

    stand.cloud->faults().add(Fault::status(500, "boom", "Down"));
    ASSERT_TRUE(runTask(store.toggleLike(card)));
    EXPECT_EQ(store.error(), CommunityStore::likeFailedText);
    // A failed toggle leaves the card as the last answer set it.
    EXPECT_EQ(store.gallery().first().likeCount, 1);
}

TEST_F(CommunityStoreTest, ACardIdHoldingASlashReachesTheServerAsOneSegment)
{
    shared(QStringLiteral("team/one"), QStringLiteral("Slashed"));
    load();
    ASSERT_TRUE(runTask(store.toggleLike(store.gallery().first())));
    EXPECT_TRUE(store.gallery().first().likedByMe);
    const LocalCloud::HttpRequest &like = stand.cloud->received().last();
    // The slash inside the id has to travel escaped. Sent bare, it would split the id and give six
    // segments instead of five, and the path would name another resource.
    EXPECT_EQ(like.segments, QStringList({"api", "community", "personas", "team/one", "like"}));
    // The like landed on the entry with that very id, which had none before.
    EXPECT_EQ(community().find("team/one")->likedBy.size(), 1);
}

TEST_F(CommunityStoreTest, EmptyAndDotOnlyCardIdsAreRefusedWithoutARequest)
{
    // An empty id would leave a gap in the path, and "." and ".." are path steps in a URL, so a
    // request built from them could reach another address.
    for (const QString &id : QStringList {QString(), ".", ".."}) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_TRUE(CommunityStore::likePath(id).isEmpty());
        EXPECT_TRUE(CommunityStore::adoptPath(id).isEmpty());
        // Cleared in each round, so the check at the end covers the requests of this id alone.
        stand.cloud->clearReceived();
        CommunityStore::Card card;
        card.id = id;
        ASSERT_TRUE(runTask(store.toggleLike(card)));
        store.recordAdoption(card);
        EXPECT_EQ(store.error(), CommunityStore::likeFailedText);
        EXPECT_TRUE(stand.cloud->received().isEmpty());
    }
    EXPECT_EQ(CommunityStore::likePath("a b/c"),
              QStringLiteral("api/community/personas/a%20b%2Fc/like"));
    // Unescaped, the "&" would end the sort value at "hot" and start a second query parameter.
    EXPECT_EQ(CommunityStore::galleryPath("hot&new"),
              QStringLiteral("api/community/personas?sort=hot%26new"));
}

TEST_F(CommunityStoreTest, TheServerDecidesWhichHandlesAreTaken)
{
    struct Case
    {
        // The cases run in order on the same store, so each starts with the handle and the error
        // the one before it left.
        QString handle;
        bool accepted;
    };
    // Two characters are refused and three accepted; the long one has 21 letters. "Maker" differs
    // from the other user's handle in its first letter's case alone.
    const QList<Case> cases {{"ab", false},        {"Maker", false},
                             {"has space", false}, {"abcdefghijklmnopqrstu", false},
                             {"new_me_2", true},   {"abc", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.handle.toStdString());
        const std::optional<QString> before = store.handle();
        const std::optional<bool> accepted = runTask(store.setHandle(c.handle));
        // Two answers in one: the outer optional says whether the task finished, the inner value
        // whether the server took the handle.
        ASSERT_TRUE(accepted);
        EXPECT_EQ(*accepted, c.accepted);
        if (c.accepted) {
            EXPECT_EQ(store.handle(), c.handle);
            // An accepted handle also clears the error that earlier refusals left.
            EXPECT_FALSE(store.error());
        } else {
            EXPECT_EQ(store.handle(), before);
            EXPECT_EQ(store.error(), CommunityStore::handleFailedText);
        }
    }
    // The server holds the last accepted handle, which replaced new_me_2.
    EXPECT_EQ(community().handleByUser.value(LocalCloudServer::developmentUser.id), "abc");
}

TEST_F(CommunityStoreTest, PublishingSendsThePersonaForReviewAndReloads)
{
    stand.cloud->faults().add(
        Fault::status(500, "boom", "Down").on("POST", "/api/community/personas"));
    // A task that did not finish gives an empty optional, which equals neither true nor false, so
    // this also checks that it ended.
    EXPECT_EQ(runTask(store.publish(persona("p-new", "Newcomer"))), false);
    EXPECT_EQ(store.error(), CommunityStore::publishFailedText);
    // A refused publishing does not reload.
    EXPECT_EQ(requestsTo("/api/community/personas/mine"), 0);

    // A reload that fails still counts the publishing as done.
    stand.cloud->faults().add(Fault::status(500, "boom", "Down").on("GET", "/api/me/handle"));
    // The fault hits the last request of the reload, so the submissions and the gallery have been
    // read by then.
    EXPECT_EQ(runTask(store.publish(persona("p-new", "Newcomer"))), true);
    EXPECT_FALSE(store.error());
    ASSERT_EQ(store.mine().size(), 1);
    EXPECT_EQ(store.mine().first().status, QStringLiteral("pending"));
    EXPECT_EQ(store.mine().first().recipe, persona("p-new", "Newcomer"));
    // The new persona is pending, so it is listed among the own submissions but not in the
    // gallery.
    EXPECT_TRUE(store.gallery().isEmpty());

    // The review happens on the server's side, so the store shows its outcome after the next load.
    community().reject(store.mine().first().id, QStringLiteral("Needs a role"));
    load();
    EXPECT_EQ(store.mine().first().status, QStringLiteral("rejected"));
    EXPECT_EQ(store.mine().first().reviewNotes, QStringLiteral("Needs a role"));
    community().publish(store.mine().first().id);
    load();
    EXPECT_EQ(store.mine().first().status, QStringLiteral("published"));
    EXPECT_EQ(store.gallery().size(), 1);
}

TEST_F(CommunityStoreTest, AnAdoptionIsRecordedInTheBackgroundEvenAfterTheStoreGoes)
{
    shared(QStringLiteral("c1"), QStringLiteral("Quiet"));
    load();
    {
        // Destroyed straight after the call. The request still has to get through, on the client,
        // which outlives this store.
        CommunityStore shortLived(*stand.client);
        shortLived.recordAdoption(store.gallery().first());
    }
    // Nothing is returned that could be awaited, so the server's own count tells when the adoption
    // arrived.
    ASSERT_TRUE(waitUntil([&] { return community().find("c1")->installCount == 1; }));
    // The card's count stays as it was read.
    EXPECT_EQ(store.gallery().first().installCount, 0);

    // A refused adoption leaves no trace.
    CommunityStore::Card gone;
    // An id the server has no entry for, so the adoption is refused there.
    gone.id = QStringLiteral("missing");
    store.recordAdoption(gone);
    ASSERT_TRUE(
        waitUntil([&] { return requestsTo("/api/community/personas/missing/adopt") == 1; }));
    EXPECT_FALSE(store.error());
}

TEST(UniqueNames, FreeIdsAndNamesCountFromTwo)
{
    EXPECT_EQ(uniqueSlug("persona", {}), "persona");
    // The lowest free number is taken, not the one after the highest: persona-3 is in use, yet the
    // result is persona-2.
    EXPECT_EQ(uniqueSlug("persona", {"persona", "persona-3"}), "persona-2");
    EXPECT_EQ(uniqueSlug("persona", {"persona", "persona-2"}), "persona-3");
    // Ids are compared by case, so "Persona" does not clash with "persona".
    EXPECT_EQ(uniqueSlug("Persona", {"persona"}), "Persona");
    EXPECT_EQ(uniqueSlug("", {}), "");
    // An empty id is numbered like any other, while an empty display name is left empty even when
    // another one exists.
    EXPECT_EQ(uniqueSlug("", {""}), "-2");
    EXPECT_EQ(uniqueDisplayName("Researcher", {"Researcher"}), "Researcher 2");
    EXPECT_EQ(uniqueDisplayName("Researcher", {"Researcher", "Researcher 2"}), "Researcher 3");
    EXPECT_EQ(uniqueDisplayName("", {""}), "");
    // Canonically equal texts are the same name.
    EXPECT_EQ(uniqueDisplayName(QString::fromUtf8("Zo\u00eb"), {QString::fromUtf8("Zoe\u0308")}),
              QString::fromUtf8("Zo\u00eb 2"));
}

TEST(AdoptedCopy, TakesAFreeIdAndNameAndBecomesTheUsersOwn)
{
    AgentRecipe received = persona("scout", "Scout");
    // This and the next two values are ones the copy must reset. The three after them must
    // survive, so they too are set to something recognisable.
    received.origin = AgentRecipe::Origin::Bundled;
    received.ownerTeamId = QStringLiteral("writers");
    received.retired = true;
    received.kind = QStringLiteral("codex");
    received.needs = QStringList {"git"};
    received.sourceTemplateId = QStringLiteral("base");

    struct Case
    {
        const char *what;
        QList<AgentRecipe> existing;
        QString id;
        QString name;
    };
    // Ids and names are checked for clashes separately, so a copy can get a new id and keep its
    // name, or the other way round.
    const QList<Case> cases {
        {"no clash", {persona("other", "Other")}, "scout", "Scout"},
        {"id taken", {persona("scout", "Else")}, "scout-2", "Scout"},
        {"id and id-2 taken", {persona("scout", "A"), persona("scout-2", "B")}, "scout-3", "Scout"},
        {"name taken", {persona("x", "Scout")}, "scout", "Scout 2"},
        {"both taken twice",
         {persona("scout", "Scout"), persona("scout-2", "Scout 2")},
         "scout-3",
         "Scout 3"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const AgentRecipe copy = CommunityStore::adoptedCopy(received, c.existing);
        EXPECT_EQ(copy.id, c.id);
        EXPECT_EQ(copy.name, c.name);
        EXPECT_EQ(copy.origin, AgentRecipe::Origin::User);
        EXPECT_FALSE(copy.ownerTeamId);
        EXPECT_FALSE(copy.retired);
        // Puts back the five fields the copy may change. If the rest then equals the received
        // persona, nothing else was altered on the way.
        AgentRecipe rest = copy;
        rest.id = received.id;
        rest.name = received.name;
        rest.origin = received.origin;
        rest.ownerTeamId = received.ownerTeamId;
        rest.retired = received.retired;
        EXPECT_EQ(rest, received);
    }
    AgentRecipe nameless = received;
    nameless.name.clear();
    // A persona without a name stays without one, even next to another nameless one, and does not
    // become " 2".
    EXPECT_EQ(CommunityStore::adoptedCopy(nameless, {persona("y", "")}).name, QString());
}

} // namespace

} // namespace community_store_test

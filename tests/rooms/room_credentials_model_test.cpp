// A room's incoming webhooks and remote agents through the one REST service against the
// stand-in. For both kinds: the names sent and the name rule, one create at a time, a stale
// listing dropped, the admin, unavailable and gone texts, a reload that fails after a creation,
// strict replies. For webhooks: the URL shown once, a rotation refusing the old URL, a
// revocation, each refusal's text and a card posted through the URL landing in the room as held.
// For remote agents: the private URL revealed once with its guide, a rotation and a revocation,
// the roster row it adds, the failure texts, the hand-off text and the guide rule.
#include "rooms/setup/room_credentials_model.h"

#include "rooms/board/room_board_lanes.h"
#include "rooms/setup/remote_agent_roster.h"
#include "rooms/work_packages_service.h"

#include "board_objects.h"
#include "fault_script.h"
#include "stand_in_client.h"
#include "task_runner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <gtest/gtest.h>

namespace room_credentials_model_test {

namespace {

using LocalCloud::Fault;
using TestSupport::runTask;
using Verb = RoomCredentialsModel::Verb;
using Confirming = RoomCredentialsModel::Confirming;

// A room on the stand-in and its credentials of one kind through the real service.
class CredentialsFixture : public testing::Test
{
protected:
    // The kind is kept by reference and must outlive the fixture; the derived fixtures pass what
    // RoomCredentialKind's static functions return.
    explicit CredentialsFixture(const RoomCredentialKind &kind)
        : kind(kind)
    { }
    void SetUp() override
    {
        // A fatal failure in SetUp skips the test body, so no test goes on to use an absent cloud.
        ASSERT_TRUE(stand.cloud);
        room = board()
                   .createWorkPackage(state(), stand.ws, {"Ship the beta"})
                   .value("id")
                   .toString();
        model = std::make_unique<RoomCredentialsModel>(service, stand.ws, room);
    }
    LocalCloud::CloudState &state() { return stand.cloud->state(); }
    LocalCloud::BoardObjects &board() { return state().area<LocalCloud::BoardObjects>(); }
    // The collection's path in this room, used for direct requests and also to aim faults and
    // count requests at it alone.
    QString base() const
    {
        return "/api/workspaces/" + stand.ws + "/work-packages/" + room + "/" + kind.collection;
    }
    // A post to the credential's URL, as an outside service or app sends it: no credential.
    int post(const QString &url, const QByteArray &body)
    {
        QNetworkRequest request {QUrl(url)};
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        // Sent through the fixture's own network manager and not stand.client, so nothing the
        // client adds to its requests goes along.
        QNetworkReply *reply = network.post(request, body);
        // A fatal assertion would not compile in a function that returns a value. If no reply
        // comes, the status attribute is invalid and reads as 0, which equals none of the expected
        // codes.
        EXPECT_TRUE(TestSupport::waitUntil([reply] { return reply->isFinished(); }));
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        reply->deleteLater();
        return status;
    }
    int post(const QString &url, const QJsonObject &body)
    {
        return post(url, QJsonDocument(body).toJson());
    }
    // A check-in through a remote agent's private URL.
    int checkIn(const QString &url) { return post(url, QByteArray("{}")); }
    void createOne(const QString &name)
    {
        // The outer optional comes from runTask and the bool from create, so a task without a
        // result fails too. A failure leaves this helper only; the calling test runs on.
        ASSERT_EQ(runTask(model->create(name)), std::optional<bool>(true));
    }
    // Creates one typed as `typed`, which the server gets as `sent`, and checks that its URL is
    // revealed with that name and that the listing never carries it; the URL.
    QString createShowingItsURLOnce(const QString &typed, const QString &sent)
    {
        EXPECT_EQ(runTask(model->create(typed)), std::optional<bool>(true));
        EXPECT_EQ(
            QJsonDocument::fromJson(stand.cloud->received().at(0).body).object().value("name"),
            sent);
        EXPECT_TRUE(model->revealed());
        // The expectation above doesn't stop the function, so this return keeps the lines below
        // from reading an empty optional.
        if (!model->revealed())
            return {};
        EXPECT_EQ(model->revealed()->name, sent);
        const QString url = model->revealed()->url;
        EXPECT_FALSE(model->busy());
        EXPECT_FALSE(model->error());
        EXPECT_EQ(model->credentials().size(), 1);
        // Fetched as raw JSON, past the model, since a decoded record could silently leave out a
        // url key. The text is searched for the URL itself and the first record for the key,
        // whatever its value.
        const auto listing
            = runTask(stand.client->requestData<QJsonValue>(APIRequest::get(base())));
        EXPECT_TRUE(listing && listing->ok());
        if (listing && listing->ok()) {
            EXPECT_FALSE(QJsonDocument(listing->value().toArray()).toJson().contains(url.toUtf8()));
            EXPECT_FALSE(listing->value().toArray().at(0).toObject().contains("url"));
        }
        return url;
    }
    // Gives the first one a new URL through its confirmation, the old URL put away first; the
    // old URL and the new.
    std::pair<QString, QString> rotateFirst()
    {
        // Copied before it is cleared. The clearing matters as well: a URL revealed after confirm
        // must then come from the rotation and not from the creation.
        const QString old = model->revealed() ? model->revealed()->url : QString();
        model->setRevealed(std::nullopt);
        // confirm takes no arguments; the record and the verb come from what is set here, and a
        // finished rotation clears it again.
        model->setConfirming(Confirming {model->credentials().at(0).id, Verb::Rotate});
        runTask(model->confirm());
        EXPECT_FALSE(model->confirming());
        EXPECT_TRUE(model->revealed());
        const QString fresh = model->revealed() ? model->revealed()->url : QString();
        EXPECT_NE(fresh, old);
        return {old, fresh};
    }
    // The workspace's whole agent list, not just this room's. A failed request is recorded and
    // gives an empty list, so callers need no check of their own.
    QList<DiscussionAgent> roster()
    {
        const auto listed = runTask(stand.client->requestData<QList<DiscussionAgent>>(
            APIRequest::get("/api/workspaces/" + stand.ws + "/agents")));
        EXPECT_TRUE(listed && listed->ok());
        return listed && listed->ok() ? listed->value() : QList<DiscussionAgent> {};
    }
    void makeEveryoneAMember()
    {
        // Overwrites the roles in place through the iterator, the signed-in person's included, so
        // the client's next calls fall below admin.
        for (auto it = state().workspace(stand.ws)->roles.begin();
             it != state().workspace(stand.ws)->roles.end(); ++it)
            it.value() = "member";
    }

    // The order of these members matters. The service is built from the client and the kind, so
    // both come before it, and destruction in reverse order takes the model down before the
    // service it was built on.
    const RoomCredentialKind &kind;
    TestSupport::StandInClient stand;
    RoomCredentialService service {*stand.client, kind};
    QString room;
    // A pointer, because the model needs the room id that SetUp makes, and because a test may
    // replace it with a model for another room.
    std::unique_ptr<RoomCredentialsModel> model;
    QNetworkAccessManager network;
};

class RoomWebhooksTest : public CredentialsFixture
{
protected:
    RoomWebhooksTest()
        : CredentialsFixture(RoomCredentialKind::incomingWebhooks())
    { }
};

class RoomRemoteAgentsTest : public CredentialsFixture
{
protected:
    RoomRemoteAgentsTest()
        : CredentialsFixture(RoomCredentialKind::remoteAgents())
    { }
};

// What one kind says and allows, for the tests both kinds pass.
struct KindCase
{
    const char *name;
    // A function and not a reference: the table is built during static initialisation, and the
    // kind is asked for only when a test's fixture is constructed.
    const RoomCredentialKind &(*kind)();
    // The longest name accepted, counted in visible characters after whitespace is collapsed.
    int nameLimit;
    QString adminText;
    // For a 404 on the listing.
    QString unavailableText;
    // For a 404 on a creation, a rotation or a revocation.
    QString goneText;
};

// CredentialsFixture already derives from testing::Test, so the parameter comes from
// WithParamInterface; TestWithParam would bring in that base a second time.
class RoomCredentials
    : public CredentialsFixture
    , public testing::WithParamInterface<KindCase>
{
protected:
    RoomCredentials()
        : CredentialsFixture(GetParam().kind())
    { }
};

// The limits differ, 80 against 60, so the boundary tests take theirs from the parameter.
const auto bothKinds
    = testing::Values(KindCase {"Webhooks", &RoomCredentialKind::incomingWebhooks, 80,
                                "Only a workspace admin or owner can manage incoming webhooks.",
                                "Incoming webhooks aren't available in this workspace yet.",
                                "That webhook or room no longer exists."},
                      KindCase {"RemoteAgents", &RoomCredentialKind::remoteAgents, 60,
                                "Only a workspace admin or owner can manage remote agents.",
                                "Remote agents aren't available in this workspace yet.",
                                "That remote agent or room no longer exists."});

std::string kindName(const testing::TestParamInfo<KindCase> &info)
{
    return info.param.name;
}

TEST_P(RoomCredentials, NamesThatCollapseToNothingOrPastTheLimitSendNothing)
{
    const int limit = GetParam().nameLimit;
    // Both refusals come before a request leaves, as the empty received() shows; the last line
    // then proves that a name of exactly the limit passes.
    EXPECT_EQ(runTask(model->create(" \n\t ")), std::optional<bool>(false));
    EXPECT_EQ(runTask(model->create(QString(limit + 1, 'a'))), std::optional<bool>(false));
    EXPECT_TRUE(stand.cloud->received().isEmpty());
    EXPECT_FALSE(model->busy());
    EXPECT_EQ(runTask(model->create(QString(limit, 'a'))), std::optional<bool>(true));
}

TEST_P(RoomCredentials, TheNameRuleCollapsesWhitespaceAndCountsWhatThePersonSees)
{
    const int limit = GetParam().nameLimit;
    // Ends are trimmed and each inner run of whitespace, line breaks included, becomes one space.
    EXPECT_EQ(kind.tidiedName("  a   b\n"), "a b");
    EXPECT_EQ(kind.tidiedName("  Research \n  GPT  "), "Research GPT");
    // Nothing left gives nullopt, not an empty name, so a caller can't send a blank by mistake.
    EXPECT_EQ(kind.tidiedName("   "), std::nullopt);
    EXPECT_EQ(kind.tidiedName(QString(limit, 'x')), QString(limit, 'x'));
    EXPECT_EQ(kind.tidiedName(QString(limit + 1, 'x')), std::nullopt);
    // Sixty flags are sixty characters, not a hundred and twenty code units.
    QString flags;
    // Each pass adds one flag, made of two code points and four UTF-16 units. At a limit of 60 the
    // text has a size() of 240 and must still fit, so the rule has to count grapheme clusters.
    for (int i = 0; i < limit; ++i)
        flags += QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA");
    EXPECT_EQ(kind.tidiedName(flags), flags);
}

TEST_P(RoomCredentials, ConfirmWithNothingPendingSendsNothing)
{
    runTask(model->confirm());
    EXPECT_TRUE(stand.cloud->received().isEmpty());
}

TEST_P(RoomCredentials, BelowAdminEveryCallIsRefusedWithTheAdminTextAndA404IsUnavailable)
{
    makeEveryoneAMember();
    runTask(model->load());
    EXPECT_EQ(model->error(), GetParam().adminText);
    // A refused listing still counts as loaded, so the wait ends with an error to show;
    // unavailable is kept for a 404.
    EXPECT_TRUE(model->loaded());
    EXPECT_FALSE(model->unavailable());
    EXPECT_EQ(runTask(model->create("Feed")), std::optional<bool>(false));
    EXPECT_EQ(model->error(), GetParam().adminText);

    // Without a method or path the fault answers the next request, here the listing, in place of
    // the role refusal that would otherwise come.
    stand.cloud->faults().add(Fault::status(404, "not_found", "No."));
    runTask(model->load());
    EXPECT_TRUE(model->unavailable());
    EXPECT_EQ(model->error(), GetParam().unavailableText);
}

TEST_P(RoomCredentials, ANotFoundReadsAsUnavailableOnTheListAndAsGoneElsewhere)
{
    createOne("Feed");
    // Kept to compare with after the model has been replaced and again after a failed listing.
    const QList<RoomCredentialDTO> listed = model->credentials();
    model = std::make_unique<RoomCredentialsModel>(service, stand.ws, "wp_unknown");
    runTask(model->load());
    EXPECT_TRUE(model->unavailable());
    EXPECT_EQ(model->error(), GetParam().unavailableText);
    model = std::make_unique<RoomCredentialsModel>(service, stand.ws, room);
    runTask(model->load());
    EXPECT_EQ(model->credentials(), listed);
    // The room exists but no record has this id, so the 404 is about the credential and reads as
    // gone. The confirmation closes although the call failed.
    model->setConfirming(Confirming {"wh_gone", Verb::Revoke});
    runTask(model->confirm());
    EXPECT_EQ(model->error(), GetParam().goneText);
    EXPECT_FALSE(model->confirming());
    EXPECT_FALSE(model->busy());
    // A listing that fails after one that worked keeps the earlier list.
    stand.cloud->faults().add(Fault::status(500, "internal", "Down."));
    runTask(model->load());
    EXPECT_EQ(model->credentials(), listed);
    EXPECT_EQ(model->error(), "Something went wrong. Try again.");
}

// A sheet closed while its list is on the way takes its service and model along; the reply is
// still read, by neither.
TEST_P(RoomCredentials, AListThatOutlivesItsSheetIsReadWithoutIt)
{
    // Made apart from the fixture's own pair so that both can be destroyed mid-request; the client
    // they use lives on in the fixture.
    auto owned = std::make_unique<RoomCredentialService>(*stand.client, kind);
    auto shown = std::make_unique<RoomCredentialsModel>(*owned, stand.ws, room);
    // A QCoro task starts at once and runs to its first suspension, so the listing is under way
    // before its model and then its service are destroyed. Code that resumes after the reply must
    // not touch either.
    QCoro::Task<> loading = shown->load();
    shown.reset();
    owned.reset();
    EXPECT_TRUE(runTask(std::move(loading)));
}

TEST_P(RoomCredentials, ACreationWhoseReloadFailsStillReportsTheNewOne)
{
    // Aimed at GET on the collection, so the POST succeeds and just the listing after it fails.
    stand.cloud->faults().add(Fault::status(500, "internal", "Down.").on("GET", base()));
    // create answers for the creation alone: true, with the URL revealed, because it can't be
    // fetched again from the listing. The failed reload shows only as the error text.
    EXPECT_EQ(runTask(model->create("Feed")), std::optional<bool>(true));
    EXPECT_TRUE(model->revealed());
    EXPECT_EQ(model->error(), "Something went wrong. Try again.");
    EXPECT_TRUE(model->loaded());
    EXPECT_FALSE(model->busy());
}

TEST_P(RoomCredentials, ASecondCreateWhileOneRunsSendsNothingSoNoURLIsLost)
{
    // The task runs as far as its first suspension right here, so busy is already set when the
    // second create is tried. That one returns false without waiting for the first.
    QCoro::Task<bool> first = model->create("Website feedback");
    EXPECT_TRUE(model->busy());
    EXPECT_EQ(runTask(model->create("Website feedback")), std::optional<bool>(false));
    EXPECT_EQ(runTask(std::move(first)), std::optional<bool>(true));
    EXPECT_EQ(model->credentials().size(), 1);
    // Counts requests as well as records: a second POST would have replaced the revealed URL with
    // another.
    EXPECT_EQ(stand.cloud->countReceived("POST", base()), 1);
    ASSERT_TRUE(model->revealed());

    // A confirmation pressed while a change runs does nothing and stays open.
    model->setRevealed(std::nullopt);
    model->setConfirming(Confirming {model->credentials()[0].id, Verb::Rotate});
    QCoro::Task<bool> another = model->create("Second");
    // Runs while "Second" is being created. The confirmation still being open shows that it was
    // ignored, and the revealed name at the end shows that no rotation took the new URL's place.
    runTask(model->confirm());
    EXPECT_TRUE(model->confirming());
    EXPECT_EQ(runTask(std::move(another)), std::optional<bool>(true));
    EXPECT_EQ(model->revealed()->name, "Second");
}

TEST_P(RoomCredentials, AListingReplyOlderThanTheNewestListingIsDropped)
{
    // Holds back the reply to the first listing until the gate opens, so that a later listing can
    // overtake it.
    auto gate = std::make_shared<LocalCloud::ReplyGate>();
    stand.cloud->faults().add(Fault::held(gate).on("GET", base()));
    QCoro::Task<> stale = model->load();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !stand.cloud->received().isEmpty(); }));
    createOne("Feed");
    ASSERT_EQ(model->credentials().size(), 1);
    // Opened once the newer listing is in, so the replies land in the reverse order of their
    // requests and the list must stay as the newer one left it.
    gate->open();
    runTask(std::move(stale));
    EXPECT_EQ(model->credentials().size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, RoomCredentials, bothKinds, kindName);

TEST_F(RoomWebhooksTest, ACreatedWebhookShowsItsURLOnceAndTheURLFilesAHeldCard)
{
    const QString url = createShowingItsURLOnce("  Website \n  feedback\n", "Website feedback");
    ASSERT_FALSE(url.isEmpty());
    EXPECT_TRUE(url.startsWith(stand.cloud->baseUrl().toString()));
    // A webhook comes without a guide and names no agent; for a remote agent both are filled.
    EXPECT_TRUE(model->revealed()->guide.isEmpty());
    EXPECT_EQ(model->credentials()[0].agent_id, std::nullopt);
    EXPECT_EQ(post(url, {{"title", "Export is broken"}}), 201);
    APIWorkPackagesService rooms(*stand.client, stand.ws);
    const auto detail = runTask(rooms.detail(room));
    ASSERT_TRUE(detail && detail->ok());
    const QList<RoomBoardColumn> columns = roomBoardTasks(detail->value().links);
    // Fatal, because the next line takes the first card of the first column.
    ASSERT_EQ(columns[0].tasks.size(), 1);
    const RoomBoardTask &card = columns[0].tasks[0];
    EXPECT_EQ(card.title(), "Export is broken");
    EXPECT_TRUE(card.held());
    ASSERT_TRUE(card.ingestSource());
    // The card names its source by the webhook's tidied name, not by the text typed.
    EXPECT_EQ(card.ingestSource()->name, "Website feedback");
    // Posts from outside don't reach the model by themselves; the count and last use appear after
    // another load.
    runTask(model->load());
    EXPECT_EQ(model->credentials()[0].accepted_count, 1);
    EXPECT_TRUE(model->credentials()[0].last_active_at);
}

TEST_F(RoomWebhooksTest, ARotationReplacesTheURLAndTheOldOneIsRefused)
{
    createOne("Support desk");
    const auto [old, fresh] = rotateFirst();
    ASSERT_FALSE(fresh.isEmpty());
    EXPECT_EQ(post(old, {{"title", "Late"}}), 410);
    EXPECT_EQ(post(fresh, {{"title", "On time"}}), 201);
    runTask(model->load());
    // The post refused with 410 at the old URL is counted on the same record, so one late and one
    // timely post give one rejected and one accepted.
    EXPECT_EQ(model->credentials()[0].rejected_count, 1);
    EXPECT_EQ(model->credentials()[0].accepted_count, 1);
    EXPECT_TRUE(model->credentials()[0].rotated_at);
}

TEST_F(RoomWebhooksTest, ARevocationStopsTheWebhookAndLeavesTheRevealedURLAlone)
{
    createOne("Support desk");
    // A copy, so the comparison after the revocation is with the earlier value. Unlike a rotation,
    // a revocation neither clears nor replaces what is revealed.
    const auto shown = model->revealed();
    model->setConfirming(Confirming {model->credentials()[0].id, Verb::Revoke});
    runTask(model->confirm());
    EXPECT_EQ(model->revealed(), shown);
    EXPECT_EQ(model->credentials()[0].state, "revoked");
    EXPECT_EQ(post(shown->url, {{"title", "Late"}}), 410);

    // A revoked record stays in the list with its id, so a rotation can still be asked for; it
    // must end in an error and leave the model free for the next call.
    model->setConfirming(Confirming {model->credentials()[0].id, Verb::Rotate});
    runTask(model->confirm());
    EXPECT_EQ(model->error(), "This webhook was revoked.");
    EXPECT_FALSE(model->busy());
}

// Status, code and message make up the scripted reply; text is what the model must show for it.
struct CodeCase
{
    const char *name;
    int status;
    QString code;
    QString message;
    QString text;
};

class RoomWebhookCodes
    : public RoomWebhooksTest
    , public testing::WithParamInterface<CodeCase>
{
};

TEST_P(RoomWebhookCodes, ACreationRefusedWithACodeShowsItsText)
{
    // Not tied to a path, so it meets the creation, the first request of the test.
    stand.cloud->faults().add(
        Fault::status(GetParam().status, GetParam().code, GetParam().message));
    EXPECT_EQ(runTask(model->create("Feed")), std::optional<bool>(false));
    EXPECT_EQ(model->error(), GetParam().text);
    EXPECT_FALSE(model->busy());
    EXPECT_FALSE(model->revealed());
}

// The first five codes show the server's message unchanged. A code outside that set, or
// "Webhook_Limit" with other capitals, gives the general text, so codes are compared exactly. A
// 403 and a 404 use the kind's fixed texts and ignore the message.
INSTANTIATE_TEST_SUITE_P(
    Codes, RoomWebhookCodes,
    testing::Values(
        CodeCase {"Limit", 409, "webhook_limit", "Ten is the most.", "Ten is the most."},
        CodeCase {"Inactive", 409, "room_inactive", "The room is closed.", "The room is closed."},
        CodeCase {"NotARoom", 409, "not_a_room", "Boards take none.", "Boards take none."},
        CodeCase {"PendingDeletion", 409, "workspace_pending_deletion", "Going away.",
                  "Going away."},
        CodeCase {"Revoked", 409, "webhook_revoked", "Stopped.", "Stopped."},
        CodeCase {"OtherCode", 409, "conflict", "Nope.", "Something went wrong. Try again."},
        CodeCase {"CaseMatters", 409, "Webhook_Limit", "Nope.", "Something went wrong. Try again."},
        CodeCase {"Forbidden", 403, "role_required", "No.",
                  "Only a workspace admin or owner can manage incoming webhooks."},
        CodeCase {"NotFound", 404, "not_found", "No.", "That webhook or room no longer exists."}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(RoomWebhooksTest, TheStandInsOwnRefusalsCarryTheirCodes)
{
    for (int i = 0; i < 10; ++i)
        createOne(QStringLiteral("Feed %1").arg(i));
    EXPECT_EQ(runTask(model->create("One more")), std::optional<bool>(false));
    EXPECT_TRUE(model->error()->contains("Revoke one"));

    // A work package with a parent is a board inside the room, and a model pointed at it gets the
    // server's own refusal text.
    const QString child
        = board()
              .createWorkPackage(state(), stand.ws, {.objective = "Sub", .parentId = room})
              .value("id")
              .toString();
    RoomCredentialsModel boardHooks(service, stand.ws, child);
    EXPECT_EQ(runTask(boardHooks.create("Feed")), std::optional<bool>(false));
    EXPECT_EQ(boardHooks.error(), "Incoming webhooks belong to rooms, not to their boards.");

    // Set in the state only now, since the creations above need a workspace that is not being
    // deleted.
    state().workspace(stand.ws)->pendingDeleteAt = state().timestamp();
    model->setConfirming(Confirming {model->credentials()[0].id, Verb::Rotate});
    runTask(model->confirm());
    EXPECT_EQ(model->error(), "This workspace is being deleted.");
}

TEST_F(RoomRemoteAgentsTest, ACreatedAgentRevealsItsURLOnceAndJoinsTheRoomsRoster)
{
    const QString url = createShowingItsURLOnce("  Research \n GPT ", "Research GPT");
    ASSERT_FALSE(url.isEmpty());
    EXPECT_TRUE(url.contains("/api/inbox/"));
    EXPECT_FALSE(model->revealed()->guide.isEmpty());

    const QList<DiscussionAgent> agents = roster();
    // The roster covers the workspace, and this narrows it to one room. Asking for another room
    // below shows that the filter looks at the room and not merely at whether an agent is remote.
    const QList<DiscussionAgent> inRoom = remoteAgentsInRoom(agents, room);
    ASSERT_EQ(inRoom.size(), 1);
    // The listed credential and the roster row are tied by this agent id.
    EXPECT_EQ(inRoom[0].agentId, model->credentials()[0].agent_id);
    EXPECT_TRUE(remoteAgentsInRoom(agents, QStringLiteral("wp_other")).isEmpty());

    // A check-in with an empty object is enough to count as activity, seen after the next load.
    EXPECT_EQ(checkIn(url), 200);
    runTask(model->load());
    EXPECT_TRUE(model->credentials()[0].last_active_at);
}

TEST_F(RoomRemoteAgentsTest, ARotationRefusesTheOldURLAndARevocationStopsTheAgent)
{
    createOne("Scheduler");
    const auto [old, fresh] = rotateFirst();
    ASSERT_FALSE(fresh.isEmpty());
    EXPECT_EQ(checkIn(old), 410);
    EXPECT_EQ(checkIn(fresh), 200);

    model->setConfirming(Confirming {model->credentials()[0].id, Verb::Revoke});
    runTask(model->confirm());
    EXPECT_EQ(model->credentials()[0].state, "revoked");
    EXPECT_EQ(checkIn(fresh), 410);
    // Revocation keeps the credential in the list as revoked but takes its agent out of the room's
    // roster.
    EXPECT_TRUE(remoteAgentsInRoom(roster(), room).isEmpty());

    model->setConfirming(Confirming {model->credentials()[0].id, Verb::Rotate});
    runTask(model->confirm());
    EXPECT_EQ(model->error(), "This remote agent was revoked.");
    EXPECT_FALSE(model->busy());
}

TEST(RemoteAgentTexts, ErrorTexts)
{
    struct Case
    {
        APIError error;
        // True when the failed call was the listing. The two 404 rows differ in this alone and get
        // different texts.
        bool list;
        QString text;
    };
    const QList<Case> cases {
        {APIError::forbidden("anything"), false,
         "Only a workspace admin or owner can manage remote agents."},
        {APIError::notFound(), true, "Remote agents aren't available in this workspace yet."},
        {APIError::notFound(), false, "That remote agent or room no longer exists."},
        {APIError::server("room_inactive", "The room is closed."), false, "The room is closed."},
        {APIError::server("remote_agent_limit", "Five at most."), false, "Five at most."},
        {APIError::server("Room_Inactive", "Nope."), false, "Something went wrong. Try again."},
        {APIError::server("internal", "Down."), false, "Something went wrong. Try again."},
        {APIError::offline(), false, "You're offline."},
    };
    // The rows share one expectation, so the expected text is added to a failure to tell which row
    // it was.
    for (const Case &c : cases)
        EXPECT_EQ(RoomCredentialKind::remoteAgents().errorText(c.error, c.list), c.text)
            << c.text.toStdString();
}

TEST(RemoteAgentTexts, HandoffAndGuide)
{
    // One-letter arguments show the order: the guide first, the private endpoint second. The
    // sentence holds a dash given as UTF-8 bytes, so the whole literal goes through fromUtf8.
    EXPECT_EQ(remoteAgentHandoffText("G", "U"),
              QString::fromUtf8("You are a remote agent in a Dizuri room. First read the "
                                "instructions at G and follow them. Your private endpoint is U "
                                "\xE2\x80\x94 keep it private and never repeat it."));
    RoomCredentialCreatedDTO created;
    created.url = "https://x.example/api/inbox/tok123";
    created.guide_url = "https://x.example/guide";
    EXPECT_EQ(remoteAgentGuideURL(created), "https://x.example/guide");
    // An empty guide address counts as none. The guide is then the endpoint without its last part,
    // so the private token "tok123" never ends up in the guide's address.
    created.guide_url = QString();
    EXPECT_EQ(remoteAgentGuideURL(created), "https://x.example/api/inbox");
    created.guide_url.reset();
    // This URL has no inbox path to cut at, so it comes back whole.
    created.url = "https://x.example/hook/tok";
    EXPECT_EQ(remoteAgentGuideURL(created), "https://x.example/hook/tok");
}

TEST(RoomCredentialReplies, DecodeStrictlyByTheirKind)
{
    // A full remote agent record without a last use, which may be absent; the variants below are
    // made from copies of it.
    const QJsonObject record {{"id", "ra_1"},           {"room_id", "wp_1"},
                              {"agent_id", "remote-1"}, {"name", "R"},
                              {"state", "active"},      {"created_at", "2026-01-01T00:00:00Z"},
                              {"accepted_count", 0},    {"rejected_count", 0}};
    const RoomCredentialKind &agents = RoomCredentialKind::remoteAgents();
    const RoomCredentialKind &hooks = RoomCredentialKind::incomingWebhooks();
    ASSERT_TRUE(RoomCredentialDTO::fromJson(record, agents));
    EXPECT_EQ(RoomCredentialDTO::fromJson(record, agents)->agent_id, "remote-1");
    QJsonObject lacking = record;
    // The counts are required for both kinds and are not read as zero when absent.
    lacking.remove("accepted_count");
    EXPECT_FALSE(RoomCredentialDTO::fromJson(lacking, agents));
    EXPECT_FALSE(RoomCredentialDTO::fromJson(lacking, hooks));
    // A creation reply nests the record under its kind's own key with the URL beside it, and both
    // are needed.
    EXPECT_TRUE(RoomCredentialCreatedDTO::fromJson(
        QJsonObject {{"remote_agent", record}, {"url", "u"}}, agents));
    EXPECT_FALSE(
        RoomCredentialCreatedDTO::fromJson(QJsonObject {{"remote_agent", record}}, agents));

    // A webhook names no agent, and its record and last use go by its own keys.
    QJsonObject hook = record;
    hook.remove("agent_id");
    // For a webhook this key fills last_active_at, the same field a remote agent's last use goes
    // to.
    hook.insert("last_accepted_at", "2026-01-02T00:00:00Z");
    // agent_id may be absent for webhooks only, so the same object fails as a remote agent.
    EXPECT_FALSE(RoomCredentialDTO::fromJson(hook, agents));
    const auto decoded = RoomCredentialDTO::fromJson(hook, hooks);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->agent_id, std::nullopt);
    EXPECT_EQ(decoded->last_active_at, "2026-01-02T00:00:00Z");
    const auto created
        = RoomCredentialCreatedDTO::fromJson(QJsonObject {{"webhook", hook}, {"url", "u"}}, hooks);
    ASSERT_TRUE(created);
    // The nested record decodes to the same value as a listed one.
    EXPECT_EQ(created->credential, *decoded);
    // The record is valid and only the key belongs to the other kind, so it is the key that
    // refuses the reply.
    EXPECT_FALSE(RoomCredentialCreatedDTO::fromJson(
        QJsonObject {{"remote_agent", hook}, {"url", "u"}}, hooks));
}

} // namespace

} // namespace room_credentials_model_test

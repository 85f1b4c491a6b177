// A room's remote agents through the real REST service against the stand-in: creating reveals the
// private URL once with its guide, a rotation refuses the old URL, a revocation stops it, the
// roster row it adds; the failure texts, the name rule, the hand-off text, the guide rule and the
// roster functions.
#include "rooms/setup/room_remote_agents_model.h"

#include "board_objects.h"
#include "fault_script.h"
#include "stand_in_client.h"
#include "task_runner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <gtest/gtest.h>

namespace room_remote_agents_test {

namespace {

using LocalCloud::Fault;
using TestSupport::runTask;
using Verb = RoomRemoteAgentsModel::Verb;

class RoomRemoteAgentsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so the tests can use the server
        // without checking it again.
        ASSERT_TRUE(stand.cloud);
        // The room is made directly in the server's state, not by a request. The list of received
        // requests therefore starts empty, which tests that read its first entry or expect none
        // depend on.
        room = board()
                   .createWorkPackage(state(), stand.ws, {"Ship the beta"})
                   .value("id")
                   .toString();
        // Built last because it needs the id of the room just made.
        model = std::make_unique<RoomRemoteAgentsModel>(service, stand.ws, room);
    }
    LocalCloud::CloudState &state() { return stand.cloud->state(); }
    LocalCloud::BoardObjects &board() { return state().area<LocalCloud::BoardObjects>(); }
    // The path of this room's remote agents, used to list them, to aim faults and to count
    // requests.
    QString base() const
    {
        return "/api/workspaces/" + stand.ws + "/work-packages/" + room + "/remote-agents";
    }
    // A check-in through the private URL, as the outside app makes it: no credential.
    int checkIn(const QString &url)
    {
        QNetworkRequest request {QUrl(url)};
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        // Sent by a plain network manager and not by the signed-in client, so the URL alone has to
        // identify the agent.
        QNetworkReply *reply = network.post(request, QByteArray("{}"));
        // Keeps the event loop going until the reply is in; the status below would not be there
        // before that.
        EXPECT_TRUE(TestSupport::waitUntil([reply] { return reply->isFinished(); }));
        // Without an HTTP answer this is 0, which matches none of the statuses the tests expect.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // The caller owns a reply from the network manager, so it has to be released here.
        reply->deleteLater();
        return status;
    }
    void createAgent(const QString &name)
    {
        // An ASSERT inside a helper leaves only the helper. The test goes on after a failure,
        // though it is already marked as failed.
        ASSERT_EQ(runTask(model->create(name)), std::optional<bool>(true));
    }
    // Fetches the workspace's agents straight from the server, past the model. On failure it
    // records the error and returns an empty list, so the caller can carry on.
    QList<DiscussionAgent> roster()
    {
        const auto listed = runTask(stand.client->requestData<QList<DiscussionAgent>>(
            APIRequest::get("/api/workspaces/" + stand.ws + "/agents")));
        EXPECT_TRUE(listed && listed->ok());
        return listed && listed->ok() ? listed->value() : QList<DiscussionAgent> {};
    }

    // The order of these members matters: the service is built from the client and the model from
    // the service, and destruction in reverse removes the model first.
    TestSupport::StandInClient stand;
    RemoteAgentService service {*stand.client};
    QString room;
    std::unique_ptr<RoomRemoteAgentsModel> model;
    QNetworkAccessManager network;
};

TEST_F(RoomRemoteAgentsTest, ACreatedAgentRevealsItsURLOnceAndJoinsTheRoomsRoster)
{
    createAgent("  Research \n GPT ");
    // The first request received is the creation, and its name is already tidied, so the clean-up
    // happens before sending.
    EXPECT_EQ(QJsonDocument::fromJson(stand.cloud->received().at(0).body).object().value("name"),
              "Research GPT");
    // Stops the test here if nothing was revealed, since the following lines dereference it.
    ASSERT_TRUE(model->revealed());
    EXPECT_EQ(model->revealed()->name, "Research GPT");
    const QString url = model->revealed()->url;
    EXPECT_TRUE(url.contains("/api/inbox/"));
    EXPECT_FALSE(model->revealed()->guide.isEmpty());
    EXPECT_FALSE(model->busy());
    ASSERT_EQ(model->agents().size(), 1);
    // Asks the server for the raw listing to show that the private URL appears nowhere in it; the
    // creating reply is where it is handed out.
    const auto listing = runTask(stand.client->requestData<QJsonValue>(APIRequest::get(base())));
    ASSERT_TRUE(listing && listing->ok());
    EXPECT_FALSE(QJsonDocument(listing->value().toArray()).toJson().contains(url.toUtf8()));

    const QList<DiscussionAgent> agents = roster();
    const QList<DiscussionAgent> inRoom = remoteAgentsInRoom(agents, room);
    ASSERT_EQ(inRoom.size(), 1);
    EXPECT_EQ(inRoom[0].agentId, model->agents()[0].agent_id);
    // The same roster gives nothing for another room, so the filter goes by room and not just by
    // kind.
    EXPECT_TRUE(remoteAgentsInRoom(agents, QStringLiteral("wp_other")).isEmpty());

    EXPECT_EQ(checkIn(url), 200);
    // The check-in went past the model, so its time shows up only after the list is loaded again.
    runTask(model->load());
    EXPECT_TRUE(model->agents()[0].last_checked_in_at);
}

TEST_F(RoomRemoteAgentsTest, ARotationRefusesTheOldURLAndARevocationStopsTheAgent)
{
    createAgent("Scheduler");
    // Copied before the revealed value is cleared, because the old URL cannot be read from the
    // model afterwards.
    const QString old = model->revealed()->url;
    // Cleared so that a revealed value found later can come only from the rotation.
    model->setRevealed(std::nullopt);
    // Rotating and revoking take two steps: the agent and the verb are set as the pending
    // confirmation, then runConfirmed() carries it out and clears it.
    model->setConfirming(RoomRemoteAgentsModel::Confirming {model->agents()[0].id, Verb::Rotate});
    runTask(model->runConfirmed());
    EXPECT_FALSE(model->confirming());
    ASSERT_TRUE(model->revealed());
    const QString fresh = model->revealed()->url;
    EXPECT_NE(fresh, old);
    // The old URL answers 410, gone, as soon as the new one exists; there is no time in which both
    // work.
    EXPECT_EQ(checkIn(old), 410);
    EXPECT_EQ(checkIn(fresh), 200);

    model->setConfirming(RoomRemoteAgentsModel::Confirming {model->agents()[0].id, Verb::Revoke});
    runTask(model->runConfirmed());
    // A revoked agent stays in the model's list with its new state, although the roster check
    // below no longer finds it in the room.
    EXPECT_EQ(model->agents()[0].state, "revoked");
    EXPECT_EQ(checkIn(fresh), 410);
    EXPECT_TRUE(remoteAgentsInRoom(roster(), room).isEmpty());

    // Rotating a revoked agent is refused and must not bring it back. The refusal becomes the
    // error text, and the model is free for the next action.
    model->setConfirming(RoomRemoteAgentsModel::Confirming {model->agents()[0].id, Verb::Rotate});
    runTask(model->runConfirmed());
    EXPECT_EQ(model->error(), "This remote agent was revoked.");
    EXPECT_FALSE(model->busy());
}

TEST_F(RoomRemoteAgentsTest, ASecondCreateWhileOneRunsSendsNothing)
{
    // The task starts running at once and stops at its first wait, so the model is already busy
    // when the second call comes.
    QCoro::Task<bool> first = model->create("Research GPT");
    // The second call ends with false straight away and does not queue behind the first.
    EXPECT_EQ(runTask(model->create("Research GPT")), std::optional<bool>(false));
    EXPECT_EQ(runTask(std::move(first)), std::optional<bool>(true));
    EXPECT_EQ(model->agents().size(), 1);
    // Counted on the server, since one row in the list would not rule out a second request.
    EXPECT_EQ(stand.cloud->countReceived("POST", base()), 1);
}

TEST_F(RoomRemoteAgentsTest, AListingReplyOlderThanTheNewestListingIsDropped)
{
    auto gate = std::make_shared<LocalCloud::ReplyGate>();
    // Holds back the answer to the listing until the gate opens, so the order of the replies is
    // under the test's control.
    stand.cloud->faults().add(Fault::held(gate).on("GET", base()));
    QCoro::Task<> stale = model->load();
    // The listing has to reach the server before the agent is created; otherwise the held reply
    // would not belong to the older request.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !stand.cloud->received().isEmpty(); }));
    createAgent("Feed");
    gate->open();
    runTask(std::move(stale));
    // The late reply belongs to a superseded listing, so the row of the new agent must still stand
    // alone after it arrives.
    EXPECT_EQ(model->agents().size(), 1);
}

TEST_F(RoomRemoteAgentsTest, BelowAdminTheListShowsTheAdminTextAndA404IsUnavailable)
{
    // Lowers every role in the workspace, so it doesn't matter which user the client is signed in
    // as.
    for (auto it = state().workspace(stand.ws)->roles.begin();
         it != state().workspace(stand.ws)->roles.end(); ++it)
        it.value() = "member";
    runTask(model->load());
    // A refusal for lack of rights still counts as loaded, with an error to show. Only the 404
    // below marks the feature as unavailable.
    EXPECT_FALSE(model->unavailable());
    EXPECT_TRUE(model->loaded());
    EXPECT_EQ(model->error(), "Only a workspace admin or owner can manage remote agents.");
    EXPECT_EQ(runTask(model->create("Feed")), std::optional<bool>(false));
    EXPECT_EQ(model->error(), "Only a workspace admin or owner can manage remote agents.");

    stand.cloud->faults().add(Fault::status(404, "not_found", "No."));
    runTask(model->load());
    EXPECT_TRUE(model->unavailable());
    EXPECT_EQ(model->error(), "Remote agents aren't available in this workspace yet.");
}

TEST_F(RoomRemoteAgentsTest, NamesThatCollapseToNothingOrPastSixtyCharactersSendNothing)
{
    EXPECT_EQ(runTask(model->create(" \n\t ")), std::optional<bool>(false));
    EXPECT_EQ(runTask(model->create(QString(61, 'a'))), std::optional<bool>(false));
    // Both names were turned down before anything was sent. The name of 60 characters below is the
    // longest that passes.
    EXPECT_TRUE(stand.cloud->received().isEmpty());
    EXPECT_EQ(runTask(model->create(QString(60, 'a'))), std::optional<bool>(true));
}

TEST(RemoteAgentTexts, NameRule)
{
    // Runs of spaces and line breaks inside the name shrink to one space, and those at the ends
    // go.
    EXPECT_EQ(normalizedRemoteAgentName("  Research \n  GPT  "), "Research GPT");
    EXPECT_EQ(normalizedRemoteAgentName("   "), std::nullopt);
    EXPECT_EQ(normalizedRemoteAgentName(QString(60, 'x')), QString(60, 'x'));
    // One character too many gives no name at all; the name is not cut to fit.
    EXPECT_EQ(normalizedRemoteAgentName(QString(61, 'x')), std::nullopt);
    // Sixty flags are sixty characters, not a hundred and twenty code units.
    QString flags;
    // Each pass adds one flag built from two code points, which take eight bytes in UTF-8 and four
    // QChars. A limit on size() would refuse this name.
    for (int i = 0; i < 60; ++i)
        flags += QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA");
    EXPECT_EQ(normalizedRemoteAgentName(flags), flags);
}

TEST(RemoteAgentTexts, ErrorTexts)
{
    struct Case
    {
        APIError error;
        // Tells whether the error came from loading the list. A 404 then means that the feature is
        // absent, while for an action it means that the agent or room is gone.
        bool list;
        QString text;
    };
    // The server's own message is shown for "room_inactive" and "remote_agent_limit" only when the
    // code matches exactly: "Room_Inactive" gets the general text, as does "internal". A forbidden
    // error drops its message for the fixed admin text.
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
    for (const Case &c : cases)
        EXPECT_EQ(remoteAgentErrorText(c.error, c.list), c.text) << c.text.toStdString();
}

TEST(RemoteAgentTexts, HandoffAndGuide)
{
    EXPECT_EQ(remoteAgentHandoffText("G", "U"),
              QString::fromUtf8("You are a remote agent in an Tallowin room. First read the "
                                "instructions at G and follow them. Your private endpoint is U "
                                "\xE2\x80\x94 keep it private and never repeat it."));
    RemoteAgentCreatedDTO created;
    created.url = "https://x.example/api/inbox/tok123";
    created.guide_url = "https://x.example/guide";
    EXPECT_EQ(remoteAgentGuideURL(created), "https://x.example/guide");
    // An empty guide address counts as missing. The guide is then derived from the private URL by
    // dropping the token after "/api/inbox", so the secret part is not passed on as a guide.
    created.guide_url = QString();
    EXPECT_EQ(remoteAgentGuideURL(created), "https://x.example/api/inbox");
    created.guide_url.reset();
    // A URL without the inbox path cannot be shortened that way, so it is returned unchanged.
    created.url = "https://x.example/hook/tok";
    EXPECT_EQ(remoteAgentGuideURL(created), "https://x.example/hook/tok");
}

TEST(RemoteAgentTexts, RepliesDecodeStrictly)
{
    const QJsonObject record {{"id", "ra_1"},           {"room_id", "wp_1"},
                              {"agent_id", "remote-1"}, {"name", "R"},
                              {"state", "active"},      {"created_at", "2026-01-01T00:00:00Z"},
                              {"accepted_count", 0},    {"rejected_count", 0}};
    ASSERT_TRUE(RemoteAgentDTO::fromJson(record));
    // A missing count makes the record unreadable instead of being taken as zero.
    QJsonObject lacking = record;
    lacking.remove("accepted_count");
    EXPECT_FALSE(RemoteAgentDTO::fromJson(lacking));
    // The created reply decodes without a guide address but not without its URL, as the next check
    // shows.
    EXPECT_TRUE(
        RemoteAgentCreatedDTO::fromJson(QJsonObject {{"remote_agent", record}, {"url", "u"}}));
    EXPECT_FALSE(RemoteAgentCreatedDTO::fromJson(QJsonObject {{"remote_agent", record}}));
}

// One id serves as the row's id, agent id and display name, so the expected lists below can be
// read directly. Without a remote part the row belongs to no room.
DiscussionAgent agent(const QString &id, const QString &kind,
                      std::optional<DiscussionAgent::Remote> remote = std::nullopt)
{
    return DiscussionAgent {
        .id = id, .agentId = id, .displayName = id, .kind = kind, .remote = std::move(remote)};
}

// Reduces a roster to its agent ids in order, so a comparison checks both who is in it and where.
QStringList ids(const QList<DiscussionAgent> &agents)
{
    QStringList out;
    for (const DiscussionAgent &a : agents)
        out << a.agentId;
    return out;
}

TEST(RemoteAgentRoster, OnlyInTheirOwnRoom)
{
    // One row for each rule: "r1" has a kind with spaces and a capital letter that still counts as
    // remote, "r2" is in the same room but revoked, and "r3" is active in another room.
    const QList<DiscussionAgent> roster {
        agent("claude", "claude"),
        agent("human", "human"),
        agent("r1", " Remote ", DiscussionAgent::Remote {"wp_1", std::nullopt, "active"}),
        agent("r2", "remote", DiscussionAgent::Remote {"wp_1", std::nullopt, "revoked"}),
        agent("r3", "remote", DiscussionAgent::Remote {"wp_2", std::nullopt, "active"}),
        agent("codex", "codex"),
    };
    EXPECT_EQ(ids(remoteAgentsInRoom(roster, QString("wp_1"))), QStringList {"r1"});
    // An empty room id and an absent one both match no remote agent.
    EXPECT_TRUE(remoteAgentsInRoom(roster, QString()).isEmpty());
    EXPECT_TRUE(remoteAgentsInRoom(roster, std::nullopt).isEmpty());

    // Without a set of allowed agents no ordinary agent is filtered out, but remote agents are
    // dropped because no room is given.
    EXPECT_EQ(ids(scopedRoster(roster, std::nullopt, std::nullopt)),
              (QStringList {"claude", "human", "codex"}));
    EXPECT_EQ(ids(scopedRoster(roster, std::nullopt, QString("wp_1"))),
              (QStringList {"claude", "human", "r1", "codex"}));
    // An empty set is not the same as none: it removes "claude" and "codex". The human and the
    // room's own remote agent stay, since the set does not apply to them.
    EXPECT_EQ(ids(scopedRoster(roster, QSet<QString> {}, QString("wp_1"))),
              (QStringList {"human", "r1"}));
    // The result keeps the roster's order, so "r3" comes before "codex" although only "codex" is
    // named in the set.
    EXPECT_EQ(ids(scopedRoster(roster, QSet<QString> {"codex"}, QString("wp_2"))),
              (QStringList {"human", "r3", "codex"}));

    // The room's remote agents go after the agents already in the list, and the rest of the roster
    // is not added.
    EXPECT_EQ(ids(addingRoomRemoteAgents({agent("claude", "claude")}, roster, QString("wp_1"))),
              (QStringList {"claude", "r1"}));
    // "R1" and "r1" count as the same agent, so nothing is added and the entry already there keeps
    // its spelling.
    EXPECT_EQ(ids(addingRoomRemoteAgents({agent("R1", "remote")}, roster, QString("wp_1"))),
              (QStringList {"R1"}));
}

} // namespace

} // namespace room_remote_agents_test

// A room's incoming webhooks through the real REST service against the stand-in: creating shows
// the URL once, a rotation replaces it and refuses the old one, a revocation; the failure texts of
// each refusal; the names sent; and a card posted through the URL landing in the room as held.
#include "rooms/setup/room_webhooks_model.h"

#include "rooms/board/room_board_lanes.h"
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

namespace room_webhooks_model_test {

namespace {

using LocalCloud::Fault;
using TestSupport::runTask;
using Verb = RoomWebhooksModel::Verb;

class RoomWebhooksTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(stand.cloud);
        room = board()
                   .createWorkPackage(state(), stand.ws, {"Ship the beta"})
                   .value("id")
                   .toString();
        model = std::make_unique<RoomWebhooksModel>(service, stand.ws, room);
    }
    LocalCloud::CloudState &state() { return stand.cloud->state(); }
    LocalCloud::BoardObjects &board() { return state().area<LocalCloud::BoardObjects>(); }
    QString base() const
    {
        return "/api/workspaces/" + stand.ws + "/work-packages/" + room + "/webhooks";
    }
    // A post to the webhook's URL, as an outside service sends it: no credential.
    int post(const QString &url, const QJsonObject &body)
    {
        QNetworkRequest request {QUrl(url)};
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QNetworkReply *reply = network.post(request, QJsonDocument(body).toJson());
        EXPECT_TRUE(TestSupport::waitUntil([reply] { return reply->isFinished(); }));
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        reply->deleteLater();
        return status;
    }
    void createHook(const QString &name)
    {
        ASSERT_EQ(runTask(model->create(name)), std::optional<bool>(true));
    }

    TestSupport::StandInClient stand;
    IncomingWebhookService service {*stand.client};
    QString room;
    std::unique_ptr<RoomWebhooksModel> model;
    QNetworkAccessManager network;
};

TEST_F(RoomWebhooksTest, ACreatedWebhookShowsItsURLOnceAndTheURLFilesAHeldCard)
{
    createHook("  Website \n  feedback\n");
    EXPECT_EQ(QJsonDocument::fromJson(stand.cloud->received().at(0).body).object().value("name"),
              "Website feedback");
    ASSERT_TRUE(model->revealed());
    EXPECT_EQ(model->revealed()->name, "Website feedback");
    const QString url = model->revealed()->url;
    EXPECT_TRUE(url.startsWith(stand.cloud->baseUrl().toString()));
    EXPECT_FALSE(model->busy());
    EXPECT_FALSE(model->error());
    ASSERT_EQ(model->hooks().size(), 1);
    // The listing never carries the URL.
    const auto listing = runTask(stand.client->requestData<QJsonValue>(APIRequest::get(base())));
    ASSERT_TRUE(listing && listing->ok());
    EXPECT_FALSE(QJsonDocument(listing->value().toArray()).toJson().contains(url.toUtf8()));
    EXPECT_FALSE(listing->value().toArray().at(0).toObject().contains("url"));
    EXPECT_EQ(post(url, {{"title", "Export is broken"}}), 201);
    APIWorkPackagesService rooms(*stand.client, stand.ws);
    const auto detail = runTask(rooms.detail(room));
    ASSERT_TRUE(detail && detail->ok());
    const QList<RoomBoardColumn> columns = roomBoardTasks(detail->value().links);
    ASSERT_EQ(columns[0].tasks.size(), 1);
    const RoomBoardTask &card = columns[0].tasks[0];
    EXPECT_EQ(card.title, "Export is broken");
    EXPECT_TRUE(card.held);
    ASSERT_TRUE(card.ingestSource);
    EXPECT_EQ(card.ingestSource->name, "Website feedback");
    runTask(model->load());
    EXPECT_EQ(model->hooks()[0].accepted_count, 1);
}

TEST_F(RoomWebhooksTest, ARotationReplacesTheURLAndTheOldOneIsRefused)
{
    createHook("Support desk");
    const QString old = model->revealed()->url;
    model->setRevealed(std::nullopt);
    model->setConfirming(RoomWebhooksModel::Confirming {model->hooks()[0].id, Verb::Rotate});
    runTask(model->confirm());
    EXPECT_FALSE(model->confirming());
    ASSERT_TRUE(model->revealed());
    EXPECT_NE(model->revealed()->url, old);
    EXPECT_EQ(post(old, {{"title", "Late"}}), 410);
    EXPECT_EQ(post(model->revealed()->url, {{"title", "On time"}}), 201);
    runTask(model->load());
    EXPECT_EQ(model->hooks()[0].rejected_count, 1);
    EXPECT_EQ(model->hooks()[0].accepted_count, 1);
    EXPECT_TRUE(model->hooks()[0].rotated_at);
}

TEST_F(RoomWebhooksTest, ARevocationStopsTheWebhookAndLeavesTheRevealedURLAlone)
{
    createHook("Support desk");
    const auto shown = model->revealed();
    model->setConfirming(RoomWebhooksModel::Confirming {model->hooks()[0].id, Verb::Revoke});
    runTask(model->confirm());
    EXPECT_EQ(model->revealed(), shown);
    EXPECT_EQ(model->hooks()[0].state, "revoked");
    EXPECT_EQ(post(shown->url, {{"title", "Late"}}), 410);

    model->setConfirming(RoomWebhooksModel::Confirming {model->hooks()[0].id, Verb::Rotate});
    runTask(model->confirm());
    EXPECT_EQ(model->error(), "This webhook was revoked.");
    EXPECT_FALSE(model->busy());
}

TEST_F(RoomWebhooksTest, NamesThatCollapseToNothingOrPastEightyCharactersSendNothing)
{
    EXPECT_EQ(runTask(model->create(" \n\t ")), std::optional<bool>(false));
    EXPECT_EQ(runTask(model->create(QString(81, 'a'))), std::optional<bool>(false));
    EXPECT_TRUE(stand.cloud->received().isEmpty());
    EXPECT_FALSE(model->busy());
    EXPECT_EQ(runTask(model->create(QString(80, 'a'))), std::optional<bool>(true));
    EXPECT_EQ(collapsedWhitespace("  a   b\n"), "a b");
}

TEST_F(RoomWebhooksTest, ConfirmWithNothingPendingSendsNothing)
{
    runTask(model->confirm());
    EXPECT_TRUE(stand.cloud->received().isEmpty());
}

TEST_F(RoomWebhooksTest, BelowAdminEveryCallIsRefusedWithTheAdminText)
{
    for (auto it = state().workspace(stand.ws)->roles.begin();
         it != state().workspace(stand.ws)->roles.end(); ++it)
        it.value() = "member";
    runTask(model->load());
    EXPECT_EQ(model->error(), "Only a workspace admin or owner can manage incoming webhooks.");
    EXPECT_TRUE(model->loaded());
    EXPECT_EQ(runTask(model->create("Feed")), std::optional<bool>(false));
    EXPECT_EQ(model->error(), "Only a workspace admin or owner can manage incoming webhooks.");
}

TEST_F(RoomWebhooksTest, ANotFoundReadsAsUnavailableOnTheListAndAsGoneElsewhere)
{
    createHook("Feed");
    const QList<IncomingWebhookDTO> listed = model->hooks();
    model = std::make_unique<RoomWebhooksModel>(service, stand.ws, "wp_unknown");
    runTask(model->load());
    EXPECT_TRUE(model->unavailable());
    EXPECT_EQ(model->error(), "Incoming webhooks aren't available in this workspace yet.");
    model = std::make_unique<RoomWebhooksModel>(service, stand.ws, room);
    runTask(model->load());
    EXPECT_EQ(model->hooks(), listed);
    model->setConfirming(RoomWebhooksModel::Confirming {"wh_gone", Verb::Revoke});
    runTask(model->confirm());
    EXPECT_EQ(model->error(), "That webhook or room no longer exists.");
    EXPECT_FALSE(model->confirming());
    EXPECT_FALSE(model->busy());
    // A listing that fails after one that worked keeps the earlier list.
    stand.cloud->faults().add(Fault::status(500, "internal", "Down."));
    runTask(model->load());
    EXPECT_EQ(model->hooks(), listed);
    EXPECT_EQ(model->error(), "Something went wrong. Try again.");
}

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
    stand.cloud->faults().add(
        Fault::status(GetParam().status, GetParam().code, GetParam().message));
    EXPECT_EQ(runTask(model->create("Feed")), std::optional<bool>(false));
    EXPECT_EQ(model->error(), GetParam().text);
    EXPECT_FALSE(model->busy());
    EXPECT_FALSE(model->revealed());
}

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
        createHook(QStringLiteral("Feed %1").arg(i));
    EXPECT_EQ(runTask(model->create("One more")), std::optional<bool>(false));
    EXPECT_TRUE(model->error()->contains("Revoke one"));

    const QString child
        = board()
              .createWorkPackage(state(), stand.ws, {.objective = "Sub", .parentId = room})
              .value("id")
              .toString();
    RoomWebhooksModel boardHooks(service, stand.ws, child);
    EXPECT_EQ(runTask(boardHooks.create("Feed")), std::optional<bool>(false));
    EXPECT_EQ(boardHooks.error(), "Incoming webhooks belong to rooms, not to their boards.");

    state().workspace(stand.ws)->pendingDeleteAt = state().timestamp();
    model->setConfirming(RoomWebhooksModel::Confirming {model->hooks()[0].id, Verb::Rotate});
    runTask(model->confirm());
    EXPECT_EQ(model->error(), "This workspace is being deleted.");
}

TEST_F(RoomWebhooksTest, ACreationWhoseReloadFailsStillReportsTheNewWebhook)
{
    stand.cloud->faults().add(Fault::status(500, "internal", "Down.").on("GET", base()));
    EXPECT_EQ(runTask(model->create("Feed")), std::optional<bool>(true));
    EXPECT_TRUE(model->revealed());
    EXPECT_EQ(model->error(), "Something went wrong. Try again.");
    EXPECT_TRUE(model->loaded());
    EXPECT_FALSE(model->busy());
}

} // namespace

} // namespace room_webhooks_model_test

namespace room_webhooks_model_test {

namespace {

TEST_F(RoomWebhooksTest, ASecondCreateWhileOneRunsSendsNothingSoNoURLIsLost)
{
    QCoro::Task<bool> first = model->create("Website feedback");
    EXPECT_TRUE(model->busy());
    EXPECT_EQ(runTask(model->create("Website feedback")), std::optional<bool>(false));
    EXPECT_EQ(runTask(std::move(first)), std::optional<bool>(true));
    EXPECT_EQ(model->hooks().size(), 1);
    int posts = 0;
    for (const auto &request : stand.cloud->received())
        posts += request.method == "POST";
    EXPECT_EQ(posts, 1);
    ASSERT_TRUE(model->revealed());

    // A confirmation pressed while a change runs does nothing and stays open.
    model->setRevealed(std::nullopt);
    model->setConfirming(RoomWebhooksModel::Confirming {model->hooks()[0].id, Verb::Rotate});
    QCoro::Task<bool> another = model->create("Second");
    runTask(model->confirm());
    EXPECT_TRUE(model->confirming());
    EXPECT_EQ(runTask(std::move(another)), std::optional<bool>(true));
    EXPECT_EQ(model->revealed()->name, "Second");
}

TEST_F(RoomWebhooksTest, AListingReplyOlderThanTheNewestListingIsDropped)
{
    auto gate = std::make_shared<LocalCloud::ReplyGate>();
    stand.cloud->faults().add(Fault::held(gate).on("GET", base()));
    QCoro::Task<> stale = model->load();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !stand.cloud->received().isEmpty(); }));
    createHook("Feed");
    ASSERT_EQ(model->hooks().size(), 1);
    gate->open();
    runTask(std::move(stale));
    EXPECT_EQ(model->hooks().size(), 1);
}

} // namespace

} // namespace room_webhooks_model_test

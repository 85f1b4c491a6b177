/*
 * Drives the account deletion routes of a local cloud server over real HTTP and checks what they
 * answer. The fixture starts a fresh server for each test with a manual clock, and call() sends
 * one request and waits until its reply has finished. Tests set up workspaces, roles and hooks
 * directly in the server's state, then read the routes' answers through call() and data().
 * Expected dates are exact strings, worked out from the clock's starting time.
 */
#include "account_deletions.h"
#include "client_state_copies.h"
#include "local_cloud_server.h"
#include "manual_clock.h"
#include "task_runner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace account_deletion_routes_test {

using LocalCloud::AccountDeletions;
using LocalCloud::LocalCloudServer;

namespace {

struct Reply
{
    int status = 0;
    QJsonObject json;
};

class AccountDeletionRoutes : public testing::Test
{
protected:
    void SetUp() override
    {
        cloud = LocalCloudServer::start(&clock);
        ASSERT_TRUE(cloud);
    }

    // Sends one request as the development user and blocks until it is answered. A reply without
    // an HTTP status gives status 0, and a body that is not a JSON object gives an empty `json`,
    // so a failed call shows up in the caller's expectations.
    Reply call(const QByteArray &method, const QString &path, const QByteArray &body = {})
    {
        QNetworkRequest request(cloud->baseUrl().resolved(QUrl(path)));
        request.setRawHeader("Content-Type", "application/json");
        request.setRawHeader("Authorization", "Bearer tmp-grantab");
        QNetworkReply *reply = body.isEmpty() ? network.sendCustomRequest(request, method)
                                              : network.sendCustomRequest(request, method, body);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this method
        // returns a Reply.
        EXPECT_TRUE(TestSupport::waitUntil([&] { return reply->isFinished(); }));
        Reply out;
        out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        out.json = QJsonDocument::fromJson(reply->readAll()).object();
        reply->deleteLater();
        return out;
    }

    QJsonObject data(const Reply &reply) { return reply.json.value("data").toObject(); }

    const QString me = LocalCloudServer::developmentUser.id;
    const QString path = QStringLiteral("/api/me/account-deletion");
    // Declared before `cloud`, which holds its address, so that it is destroyed after the server.
    TestSupport::ManualClock clock {QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 89), Qt::UTC)};
    std::unique_ptr<LocalCloudServer> cloud;
    QNetworkAccessManager network;
};

TEST_F(AccountDeletionRoutes, thePlanSaysWhatHappensToEachWorkspaceTheUserOwns)
{
    // One workspace for each outcome: Alone has no other member and is deleted, Shared has a
    // second owner and is only left, Named and Unnamed pass to somebody else. Theirs belongs to
    // another user, so it must appear in none of the lists.
    auto &state = cloud->state();
    const QString alone = state.createWorkspace("Alone", "alone", me).id;
    state.workspace(state.createWorkspace("Shared", "shared", me).id)
        ->roles.insert("u-co", "owner");
    LocalCloud::Workspace *named = state.workspace(state.createWorkspace("Named", "named", me).id);
    // The admin must be chosen over the viewer as the new owner.
    named->roles.insert("u-viewer", "viewer");
    named->roles.insert("u-admin", "admin");
    state.workspace(state.createWorkspace("Unnamed", "unnamed", me).id)
        ->roles.insert("u-member", "member");
    state.workspace(state.createWorkspace("Theirs", "theirs", "u-other").id)
        ->roles.insert(me, "member");
    // Only u-admin gets a display name, so the transfer to u-member has to report a null `toName`.
    state.area<AccountDeletions>().displayNames.insert("u-admin", "Ada");

    const Reply read = call("GET", path);
    ASSERT_EQ(read.status, 200);
    const QJsonObject reply = data(read);
    EXPECT_TRUE(reply.contains("scheduled") && reply.value("scheduled").isNull());
    const QJsonObject plan = reply.value("plan").toObject();
    EXPECT_EQ(plan.value("delete").toArray(),
              (QJsonArray {QJsonObject {{"workspaceId", alone}, {"name", "Alone"}}}));
    ASSERT_EQ(plan.value("leave").toArray().size(), 1);
    EXPECT_EQ(plan.value("leave").toArray()[0].toObject().value("name"), "Shared");
    const QJsonArray transfer = plan.value("transfer").toArray();
    ASSERT_EQ(transfer.size(), 2);
    EXPECT_EQ(transfer[0]["name"], "Named");
    EXPECT_EQ(transfer[0]["toUserId"], "u-admin");
    EXPECT_EQ(transfer[0]["toName"], "Ada");
    EXPECT_EQ(transfer[1]["toUserId"], "u-member");
    EXPECT_TRUE(transfer[1].toObject().value("toName").isNull());
}

TEST_F(AccountDeletionRoutes, schedulingPurgesSevenDaysLaterUntilCancelled)
{
    // Only the exact word "delete" confirms; another word and a missing body are both refused.
    EXPECT_EQ(call("POST", path, R"({"confirm": "yes"})").status, 400);
    EXPECT_EQ(call("POST", path).status, 400);

    const Reply scheduled = call("POST", path, R"({"confirm": "delete"})");
    ASSERT_EQ(scheduled.status, 200);
    const QJsonObject schedule = data(scheduled).value("scheduled").toObject();
    // Both dates come from the clock: the request at 4 March 05:06:07.089, the purge seven days
    // later to the millisecond.
    EXPECT_EQ(schedule.value("requested_at"), "2026-03-04T05:06:07.089Z");
    EXPECT_EQ(schedule.value("purge_at"), "2026-03-11T05:06:07.089Z");
    EXPECT_TRUE(data(scheduled).value("plan").isObject());

    // Asking again later keeps the first date.
    clock.advance(std::chrono::hours(30));
    const auto purgeAt = [this](const Reply &reply) {
        return data(reply).value("scheduled").toObject().value("purge_at").toString();
    };
    // It is now 5 March 11:06:07, so a schedule counted afresh would give 12 March.
    EXPECT_EQ(purgeAt(call("POST", path, R"({"confirm": "delete"})")), "2026-03-11T05:06:07.089Z");
    EXPECT_EQ(purgeAt(call("GET", path)), "2026-03-11T05:06:07.089Z");

    // The first DELETE finds a schedule to cancel; the second finds none and still answers, with
    // `cancelled` false.
    EXPECT_EQ(data(call("DELETE", path)), (QJsonObject {{"cancelled", true}}));
    EXPECT_TRUE(data(call("GET", path)).value("scheduled").isNull());
    EXPECT_EQ(data(call("DELETE", path)), (QJsonObject {{"cancelled", false}}));
}

TEST_F(AccountDeletionRoutes, theHookLeavesAnUnscheduledDeletionOutOfTheReply)
{
    // With the flag off the key is missing altogether, where the plan test expects it present with
    // a null value.
    cloud->state().area<AccountDeletions>().writesNullWhenUnscheduled = false;
    const QJsonObject reply = data(call("GET", path));
    EXPECT_FALSE(reply.contains("scheduled"));
    EXPECT_TRUE(reply.value("plan").isObject());
}

TEST_F(AccountDeletionRoutes, eachClientStatePutReachesTheHookBeforeItIsStored)
{
    QList<std::pair<QString, QByteArray>> seen;
    auto &copies = cloud->state().area<LocalCloud::ClientStateCopies>();
    // The hook refers to locals of this test while the server lives on until the fixture is
    // destroyed, so no client state may be put after the body ends.
    copies.onPut = [&](const QString &user, const QString &device, const QByteArray &body) {
        // Looks at the stored state while the put is still under way: the device must not be there
        // yet.
        EXPECT_FALSE(copies.stateByUser.value(user).contains(device));
        seen.append({user + "/" + device, body});
    };
    ASSERT_EQ(call("PUT", "/api/client-state/mac-1", R"({"envelopeVersion": 1})").status, 200);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].first, me + "/mac-1");
    EXPECT_EQ(seen[0].second, R"({"envelopeVersion": 1})");
}

} // namespace

} // namespace account_deletion_routes_test

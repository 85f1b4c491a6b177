/*
 * Checks the connection probe of OnboardingLiveVerifier, which reads a workspace's objects, writes
 * a probe object and deletes it again, all with one tool's key. A failed read or write ends the
 * run, and the result holds a flag for each step, a one-line summary and whether the key was
 * refused. The tests add faults to a local server to make a chosen step fail, then look into its
 * state for a probe left behind. The words after "read=" and "write=" in a summary follow
 * verificationErrorWord, which the table at the end tests by itself.
 */
#include "installers/live_verifier.h"
#include "stand_in_client.h"
#include "tallowin_kit/network_reply.h"

#include <QJsonArray>

#include <functional>

#include <gtest/gtest.h>

using LocalCloud::Fault;
using LocalCloud::LocalCloudServer;

namespace {

// The stand-in with one workspace, and a verifier whose client signs with a tool's own key.
struct LiveVerifierTest : testing::Test
{
    TestSupport::StandInClient stand;
    QString key;

    void SetUp() override
    {
        ASSERT_TRUE(stand.cloud);
        // Minted straight in the server's state, so no provisioning has to run before the probe.
        key = stand.cloud->state()
                  .mintKey(stand.ws, LocalCloudServer::developmentUser.id, "cursor", std::nullopt,
                           {})
                  .secret;
    }
    ~LiveVerifierTest() override { TallowinKit::endWaitingReplies(stand.network); }

    // The server is asked for its address just when no base is given, so a test that has dropped
    // the server can still call this with an address it kept. An unfinished task fails the EXPECT
    // and gives a default result, so the caller's comparison still runs.
    VerificationResult verify(const QString &apiKey, std::optional<QUrl> base = std::nullopt)
    {
        OnboardingLiveVerifier verifier(std::make_shared<ToolKeyAPIClient>(
            base ? *base : stand.cloud->baseUrl(), apiKey, stand.network, stand.clock));
        std::optional<VerificationResult> result = TestSupport::runTask(verifier.verify(stand.ws));
        EXPECT_TRUE(result);
        return result.value_or(VerificationResult {});
    }

    // Looks into the server's state and not through its API, so neither a fault nor a revoked key
    // can hide a probe left behind.
    QList<QJsonObject> probes()
    {
        QList<QJsonObject> found;
        for (const QJsonObject &object :
             stand.cloud->state().area<LocalCloud::MemoryObjects>().objects(stand.ws)) {
            if (object.value("type") == OnboardingLiveVerifier::probeType)
                found.append(object);
        }
        return found;
    }
};

} // namespace

TEST_F(LiveVerifierTest, ReadsWritesAndDeletesWithTheToolsKey)
{
    // An empty workspace still reads.
    EXPECT_EQ(verify(key), (VerificationResult {true, true, true, "ok", false}));
    // The three flags say what the verifier believes; this shows that the probe is really gone.
    EXPECT_TRUE(probes().isEmpty());
}

// The file's own namespace: test programs compile several files as one unit.
namespace live_verifier_test {

namespace {

// What the one object the read's page holds is made of.
struct HeldObject
{
    // Becomes part of the test's name, where GoogleTest takes letters, digits and underscores.
    const char *name;
    std::function<void(QJsonObject &object)> make;
};

class LiveVerifierRead
    : public LiveVerifierTest
    , public testing::WithParamInterface<HeldObject>
{
};

// The read asks whether the tool's key reads the workspace, not what its objects hold: a page
// whose one object the program could not show still reads.
TEST_P(LiveVerifierRead, PassesWhateverThePagesOneObjectHolds)
{
    const QString id = stand.seedObject("note", "held", QJsonObject {{"text", "a note"}});
    // The pointer leads into the server's state, so make changes the stored object itself, without
    // a request. It is not used after verify, whose own write and delete change the collection.
    QJsonObject *object = stand.cloud->state().area<LocalCloud::MemoryObjects>().find(stand.ws, id);
    ASSERT_TRUE(object);
    GetParam().make(*object);
    const VerificationResult result = verify(key);
    EXPECT_EQ(result.summary.toStdString(), "ok");
    EXPECT_EQ(result, (VerificationResult {true, true, true, "ok", false}));
}

// Gives 1101 arrays inside one another: the empty innermost one and 1100 around it. It is built
// from values because Qt's JSON parser reports an error on text nested too deeply.
QJsonValue nestedTooDeep()
{
    QJsonValue deep = QJsonArray {};
    for (int level = 0; level < 1100; ++level)
        deep = QJsonArray {deep};
    return deep;
}

// AsWritten leaves the object alone, as the case to compare with. The last case joins the two
// before it in one object.
INSTANTIATE_TEST_SUITE_P(
    Objects, LiveVerifierRead,
    testing::Values(HeldObject {"AsWritten", [](QJsonObject &) {}},
                    HeldObject {"ATitleThatIsANumber",
                                [](QJsonObject &o) { o.insert("title", 7); }},
                    HeldObject {"ContentNestedTooDeep",
                                [](QJsonObject &o) {
                                    o.insert("content", QJsonObject {{"text", nestedTooDeep()}});
                                }},
                    HeldObject {"BadlyTypedAndNestedTooDeep",
                                [](QJsonObject &o) {
                                    o.insert("title", 7);
                                    o.insert("content", QJsonObject {{"text", nestedTooDeep()}});
                                }}),
    [](const testing::TestParamInfo<HeldObject> &info) { return std::string(info.param.name); });

} // namespace

} // namespace live_verifier_test

TEST_F(LiveVerifierTest, AFailedCleanupStillPassesAndLeavesAMarkedProbe)
{
    stand.cloud->faults().add(
        Fault::status(500, "boom", "no").on("DELETE", {}, Fault::PathMatch::Prefix));
    // A failed cleanup changes its own flag and the summary; read and write still count as passed.
    EXPECT_EQ(verify(key), (VerificationResult {true, true, false, "cleanup=failed", false}));
    const QList<QJsonObject> left = probes();
    // Stops here on any other count, since left[0] is read below.
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0].value("title"), "Tallowin connection check (safe to delete)");
    EXPECT_EQ(left[0].value("content").toObject().value("body"),
              "Created by Tallowin onboarding to verify the MCP write path.");
    const QJsonObject metadata = left[0].value("metadata").toObject();
    EXPECT_EQ(metadata.value("source"), "onboarding-verification");
    EXPECT_EQ(metadata.value("ephemeral"), QJsonValue(true));
}

TEST_F(LiveVerifierTest, ADeleteReplyWithoutDeletedFailsTheCleanup)
{
    // Status 200 is not enough: the reply's data does not say that the object was deleted, so the
    // cleanup counts as failed.
    stand.cloud->faults().add(Fault::reply(200, R"({"data":{},"meta":{"request_id":"req-1"}})")
                                  .on("DELETE", {}, Fault::PathMatch::Prefix));
    EXPECT_EQ(verify(key), (VerificationResult {true, true, false, "cleanup=failed", false}));
}

TEST_F(LiveVerifierTest, ARevokedKeyIsRefusedOnTheRead)
{
    for (LocalCloud::WorkspaceKey &stored : stand.cloud->state().keys()) {
        if (stored.secret == key)
            stored.revoked = true;
    }
    const VerificationResult result = verify(key);
    EXPECT_FALSE(result.readOK || result.writeOK || result.cleanupOK);
    EXPECT_TRUE(result.unauthorized);
    // Compared by its start, because a request id follows the colon.
    EXPECT_TRUE(result.summary.startsWith("read=unauthorized:")) << result.summary.toStdString();
    // The refused read ended the run before the write, so there was no probe to leave.
    EXPECT_TRUE(probes().isEmpty());
}

TEST_F(LiveVerifierTest, A401WithoutABodyReadsUnknownRequest)
{
    // With no body there is no request id to show, and "unknown" takes its place.
    stand.cloud->faults().add(Fault::bareStatus(401).on("GET", {}, Fault::PathMatch::Prefix));
    EXPECT_EQ(verify(key),
              (VerificationResult {false, false, false, "read=unauthorized:unknown", true}));
}

TEST_F(LiveVerifierTest, AForbiddenWriteNamesItsCodeAndRequest)
{
    stand.cloud->faults().add(Fault::status(403, "insufficient_role", "Readers cannot write")
                                  .on("POST", {}, Fault::PathMatch::Prefix));
    const VerificationResult result = verify(key);
    EXPECT_TRUE(result.readOK);
    EXPECT_FALSE(result.writeOK || result.cleanupOK || result.unauthorized);
    EXPECT_TRUE(result.summary.startsWith("write=forbidden:insufficient_role:"))
        << result.summary.toStdString();
    // Longer than the prefix alone, so a request id does follow the last colon.
    EXPECT_GT(result.summary.size(), QString("write=forbidden:insufficient_role:").size());
    // The server's own message stays out of the summary; the code and the request id are what it
    // shows.
    EXPECT_FALSE(result.summary.contains("Readers"));
}

TEST_F(LiveVerifierTest, NoServerReadsOffline)
{
    // Kept while the server is still there, since verify cannot ask it for the address after the
    // reset.
    const QUrl closed = stand.cloud->baseUrl();
    stand.cloud.reset();
    EXPECT_EQ(verify(key, closed),
              (VerificationResult {false, false, false, "read=offline", false}));
}

// The request id comes last where the error has one. An unauthorized error without one ends in
// "unknown", while offline, decoding and cancelled are bare words. For a server error the code and
// id are kept and the message is dropped: "internal", "secret detail" and "r5" give
// "server:internal:r5".
TEST(VerificationErrorWordTest, NamesEachCaseWithItsRequest)
{
    struct Case
    {
        APIError error;
        QString word;
    };
    const Case cases[] = {
        {APIError::unauthorized("r1"), "unauthorized:r1"},
        {APIError::unauthorized(), "unauthorized:unknown"},
        {APIError::forbidden("insufficient_role", "r2"), "forbidden:insufficient_role:r2"},
        {APIError::notFound("r3"), "not_found:r3"},
        {APIError::rateLimited("r4"), "rate_limited:r4"},
        {APIError::server("internal", "secret detail", "r5"), "server:internal:r5"},
        {APIError::offline(), "offline"},
        {APIError::decoding(), "decoding"},
        {APIError::cancelled(), "cancelled"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(verificationErrorWord(c.error), c.word);
}

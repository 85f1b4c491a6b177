// The object page's model against the stand-in: the object with its relationships and trust
// edges, the file preview by presentation within its limits, overtaken loads and refreshes, and
// the deletion by PATCH.
#include "discussion/discussion_service.h"
#include "fault_script.h"
#include "memory/object_detail_view_model.h"
#include "memory_objects.h"
#include "relationships.h"
#include "stand_in_client.h"
#include "task_runner.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace object_detail_view_model_test {

using LocalCloud::Fault;
using ArtifactPhase = ObjectDetailViewModel::ArtifactPhase;
using Phase = ObjectDetailViewModel::Phase;
using TestSupport::runTask;
using TestSupport::waitUntil;

namespace {

class ObjectDetailModelTest
    : public testing::Test
    , public TestSupport::StandInClient
{
public:
    // A failed assertion here keeps the test body from running, so the bodies use the cloud
    // without checking it again.
    void SetUp() override { ASSERT_TRUE(cloud); }

    void relate(const QString &source, const QString &target, const QString &type)
    {
        cloud->state().area<LocalCloud::Relationships>().add(cloud->state(), ws, source, target,
                                                             type);
    }

    // Changes what the object's content says of its file.
    void setContent(const QString &id, const QString &key, const QJsonValue &value)
    {
        // The object must already be stored, because the pointer is used without a check. The
        // content is then edited as a copy, and without the insert at the end the change would be
        // lost.
        QJsonObject *object = cloud->state().area<LocalCloud::MemoryObjects>().find(ws, id);
        QJsonObject content = object->value("content").toObject();
        // An undefined value removes the key altogether, which is how a case makes a file with no
        // declared size.
        if (value.isUndefined())
            content.remove(key);
        else
            content.insert(key, value);
        object->insert("content", content);
    }

    std::unique_ptr<ObjectDetailViewModel> modelFor(const QString &id)
    {
        return std::make_unique<ObjectDetailViewModel>(
            *client, ws, id,
            ObjectDetailViewModel::Neighbours {
                [this](QString workspace, QString object) {
                    return files.artifactContent(std::move(workspace), std::move(object));
                },
                [this](const QStringList &ids) { prefetched << ids; }});
    }

    // Counts requests that arrived, whether or not they were answered with contents.
    int fetches(const QString &id) const
    {
        return cloud->countReceived("GET",
                                    "/api/workspaces/" + ws + "/artifacts/" + id + "/content");
    }
    QString objectPath(const QString &id) const
    {
        return "/api/workspaces/" + ws + "/objects/" + id;
    }
    QString relationshipsPath() const { return "/api/workspaces/" + ws + "/relationships"; }

    // Base classes are built before members, so the client already exists when this is
    // initialised.
    DiscussionService files {*client};
    QStringList prefetched;
};

TEST_F(ObjectDetailModelTest, ANotFoundObjectIsNotFoundNotFailed)
{
    auto model = modelFor("obj_gone");
    ASSERT_TRUE(runTask(model->load()));
    EXPECT_EQ(model->phase(), Phase::notFound());
    // The object is asked for first, and when it isn't found the load ends without asking for its
    // relationships.
    EXPECT_EQ(cloud->countReceived("GET", relationshipsPath()), 0);
}

TEST_F(ObjectDetailModelTest, AnIdWithPathCharactersStaysOneSegment)
{
    // Left unencoded, the slashes would split the id, the question mark would start a query and
    // the hash a fragment, so another address would be asked for. The decoded path shows the id
    // arrived whole, and the raw target shows how it was sent.
    auto model = modelFor("obj_a/../b?c=1#d");
    ASSERT_TRUE(runTask(model->load()));
    EXPECT_EQ(model->phase(), Phase::notFound());
    const LocalCloud::HttpRequest &asked = cloud->received().last();
    EXPECT_EQ(asked.path, objectPath("obj_a/../b?c=1#d")) << "one segment, decoded";
    EXPECT_TRUE(asked.target.endsWith("/objects/obj_a%2F..%2Fb%3Fc%3D1%23d"))
        << asked.target.toStdString();
}

TEST_F(ObjectDetailModelTest, RelationshipsGiveContextFromTheFirstTenCountAllAndTrustEdges)
{
    const QString self = seedObject("implementation_plan", "Release plan");
    const QStringList trusty {"supersedes", "Deprecated_By", "conflicts_with", "CONTRADICTS"};
    QStringList others;
    // The first four links carry the trust types and the other 21 are plain references. Even ones
    // go out from the object and odd ones come in, so both directions must be counted to reach 25.
    for (int i = 0; i < 25; ++i) {
        others << seedObject("note", QStringLiteral("Other %1").arg(i));
        const QString type = i < 4 ? trusty.at(i) : QStringLiteral("references");
        if (i % 2)
            relate(others.last(), self, type);
        else
            relate(self, others.last(), type);
    }
    // If this link were counted, there would be 26 connections and a fifth trust edge.
    relate(others.at(0), others.at(1), "supersedes"); // touches neither end
    auto model = modelFor(self);
    ASSERT_TRUE(runTask(model->load()));
    ASSERT_EQ(model->phase().kind, Phase::Case::Loaded);
    EXPECT_EQ(model->phase().object->title, "Release plan");
    EXPECT_EQ(model->connectedCount(), 25);
    EXPECT_EQ(model->relatedEdges().size(), 25);
    // Summed over the groups because the limit of ten applies to the edges before they are
    // grouped, not to each group.
    qsizetype grouped = 0;
    for (const ContextGroup &group : model->contextGroups())
        grouped += group.edges.size();
    EXPECT_EQ(grouped, 10);
    QStringList trustTypes;
    for (const RelatedEdge &edge : model->trustEdges())
        trustTypes << edge.relationType;
    // The types keep their order and original spelling, although they are recognised without
    // regard to case.
    EXPECT_EQ(trustTypes, trusty);
    EXPECT_EQ(prefetched, others) << "every related object's name is asked for";
    EXPECT_EQ(model->artifactPhase(), ArtifactPhase {}) << "not a file";
}

TEST_F(ObjectDetailModelTest, AFailedRelationshipsRequestEmptiesThemAndTheFileIsStillPreviewed)
{
    const QString id = uploadArtifact("notes.md", "text/markdown", "# Notes");
    relate(id, seedObject("note", "Plan"), "references");
    // The failure must be in place before the load, since that is when the relationships are
    // requested.
    cloud->faults().add(Fault::status(500, "down", "Down.").on("GET", relationshipsPath()));
    auto model = modelFor(id);
    ASSERT_TRUE(runTask(model->load()));
    EXPECT_EQ(model->connectedCount(), 0);
    EXPECT_TRUE(model->contextGroups().isEmpty());
    EXPECT_EQ(model->artifactPhase(), ArtifactPhase::textPreview("# Notes", false));
}

TEST_F(ObjectDetailModelTest, ObjectFailuresShowTheirTexts)
{
    const QString id = seedObject("note", "Plan");
    auto model = modelFor(id);
    // A 403 shows a fixed text and not the server's "No.", whereas the 502 below passes the
    // server's message on unchanged, markup characters included.
    cloud->faults().add(Fault::status(403, "no", "No.").on("GET", objectPath(id)));
    ASSERT_TRUE(runTask(model->load()));
    EXPECT_EQ(model->phase(), Phase::failed("You don't have access to this object."));
    cloud->faults().add(
        Fault::status(502, "gw", "Upstream <i>sleeps</i>.").on("GET", objectPath(id)));
    ASSERT_TRUE(runTask(model->load()));
    EXPECT_EQ(model->phase(), Phase::failed("Upstream <i>sleeps</i>."));
    // The network layer sends a dropped request again, once or (on a second kept-alive
    // connection) twice: every attempt is dropped.
    cloud->faults().add(Fault::drop().on("GET", objectPath(id)).times(8));
    ASSERT_TRUE(runTask(model->load()));
    EXPECT_EQ(model->phase(), Phase::failed("You're offline. Reconnect to load this object."));
}

// One file as the preview meets it: how it is stored, what the page shows, whether its bytes
// were fetched.
struct PreviewCase
{
    const char *name;
    std::function<QString(ObjectDetailModelTest &)> store;
    std::function<ArtifactPhase()> expected;
    bool fetched;
};

// The parameter comes through the interface because the base fixture already derives from
// testing::Test; TestWithParam would add a second copy of that base.
class ObjectDetailPreviewTest
    : public ObjectDetailModelTest
    , public testing::WithParamInterface<PreviewCase>
{
};

TEST_P(ObjectDetailPreviewTest, EachPresentationReachesItsPhase)
{
    const QString id = GetParam().store(*this);
    ASSERT_FALSE(id.isEmpty());
    auto model = modelFor(id);
    ASSERT_TRUE(runTask(model->load()));
    EXPECT_EQ(model->artifactPhase(), GetParam().expected());
    // The count is exact, so a preview that fetched its bytes twice would fail too.
    EXPECT_EQ(fetches(id), GetParam().fetched ? 1 : 0);
}

// The arguments are in the opposite order to QByteArray's constructor. Swapping them would still
// compile, as both convert to each other.
QByteArray repeated(char c, qsizetype n)
{
    return QByteArray(n, c);
}

// Text is previewed up to and including 262,144 bytes, which is 256 KiB. A larger declared size is
// refused before any request; with no declared size the contents are fetched and cut at the limit
// instead.
INSTANTIATE_TEST_SUITE_P(
    Cases, ObjectDetailPreviewTest,
    testing::Values(
        PreviewCase {"MarkdownOfTheLimitIsFetched",
                     [](ObjectDetailModelTest &t) {
                         return t.uploadArtifact("notes.md", "text/markdown",
                                                 repeated('a', 262'144));
                     },
                     [] {
                         return ArtifactPhase::textPreview(
                             QString::fromLatin1(repeated('a', 262'144)), false);
                     },
                     true},
        PreviewCase {
            "MarkdownOneByteLargerIsTooLarge",
            [](ObjectDetailModelTest &t) {
                return t.uploadArtifact("notes.md", "text/markdown", repeated('a', 262'145));
            },
            [] { return ArtifactPhase::unavailable(ObjectDetailViewModel::tooLargeText); }, false},
        PreviewCase {"UndeclaredTextIsCutBeforeASplitCharacter",
                     [](ObjectDetailModelTest &t) {
                         // The two-byte character takes bytes 262,144 and 262,145, so the limit
                         // falls in its middle. The half character is dropped, leaving 262,143
                         // letters and the mark that the text was cut.
                         const QString id = t.uploadArtifact("long.txt", "text/plain",
                                                             repeated('a', 262'143) + "\xc3\xa9"
                                                                 + repeated('b', 10));
                         t.setContent(id, "size_bytes", QJsonValue::Undefined);
                         return id;
                     },
                     [] {
                         return ArtifactPhase::textPreview(
                             QString::fromLatin1(repeated('a', 262'143)), true);
                     },
                     true},
        PreviewCase {
            "InvalidUTF8HasNoPreview",
            [](ObjectDetailModelTest &t) {
                // The declared size is small, so the bytes are fetched, and only decoding them
                // shows that they aren't UTF-8.
                return t.uploadArtifact("bad.md", "text/markdown", "ok \xff\xfe");
            },
            [] { return ArtifactPhase::unavailable(ObjectDetailViewModel::noPreviewText); }, true},
        PreviewCase {"ExtractedTextShowsWithoutAFetch",
                     [](ObjectDetailModelTest &t) {
                         // Text already held in the content is used first, trimmed at both ends,
                         // so the contents are never requested.
                         return t.seedObject("artifact", "brief.pdf",
                                             QJsonObject {{"filename", "brief.pdf"},
                                                          {"mime", "application/pdf"},
                                                          {"kind", "document"},
                                                          {"size_bytes", 4096},
                                                          {"extracted_text", "\n  The brief.  "}});
                     },
                     [] { return ArtifactPhase::textPreview("The brief.", false); }, false},
        PreviewCase {
            "NoPresentationIsNeverFetched",
            [](ObjectDetailModelTest &t) {
                return t.uploadArtifact("bundle.zip", "application/zip", "PK");
            },
            [] { return ArtifactPhase::unavailable(ObjectDetailViewModel::noPreviewText); }, false},
        PreviewCase {"AnImageOfTwentyMebibytesIsFetched",
                     [](ObjectDetailModelTest &t) {
                         const QString id = t.uploadArtifact("shot.png", "image/png", "\x89PNG");
                         // The declared size is 20 times 1,048,576 bytes, far above the text
                         // limit, so images have a limit of their own. The stored file has four
                         // bytes, because the decision rests on what is declared.
                         t.setContent(id, "size_bytes", 20'971'520);
                         return id;
                     },
                     [] { return ArtifactPhase::image("\x89PNG"); }, true},
        PreviewCase {"SvgKeepsItsBytes",
                     [](ObjectDetailModelTest &t) {
                         return t.uploadArtifact("flow.svg", "image/svg+xml", "<svg/>");
                     },
                     [] { return ArtifactPhase::svg("<svg/>"); }, true},
        PreviewCase {"HtmlIsDecoded",
                     [](ObjectDetailModelTest &t) {
                         return t.uploadArtifact("page.html", "text/html", "<p>Hi</p>");
                     },
                     [] { return ArtifactPhase::html("<p>Hi</p>", false); }, true},
        PreviewCase {
            "AFailedFetchSaysSo",
            [](ObjectDetailModelTest &t) {
                // The object describes a file whose bytes were never uploaded. Its type and size
                // allow a preview, so the request is made and fails, and it still counts as one
                // fetch.
                return t.seedObject("artifact", "lost.md",
                                    QJsonObject {{"filename", "lost.md"},
                                                 {"mime", "text/markdown"},
                                                 {"size_bytes", 10}});
            },
            [] { return ArtifactPhase::unavailable(ObjectDetailViewModel::notLoadedText); }, true}),
    [](const testing::TestParamInfo<PreviewCase> &info) { return info.param.name; });

TEST_F(ObjectDetailModelTest, WithTheFirstReplyHeldOnlyTheSecondLoadApplies)
{
    const QString id = uploadArtifact("notes.md", "text/markdown", "first");
    auto model = modelFor(id);
    // Shared because the fault and the test both need the gate: one waits on it and the other
    // opens it.
    auto gate = std::make_shared<LocalCloud::ReplyGate>();
    cloud->faults().add(Fault::held(gate).on("GET", objectPath(id)));
    QCoro::Task<> first = model->load();
    // The second load may start only after the first request has arrived; otherwise the gate could
    // hold the wrong one.
    ASSERT_TRUE(waitUntil([&] { return cloud->countReceived("GET", objectPath(id)) == 1; }));
    cloud->state().area<LocalCloud::MemoryObjects>().find(ws, id)->insert("title", "Renamed");
    ASSERT_TRUE(runTask(model->load()));
    EXPECT_EQ(model->phase().object->title, "Renamed");
    EXPECT_EQ(model->artifactPhase(), ArtifactPhase::textPreview("first", false));
    gate->open();
    ASSERT_TRUE(runTask(std::move(first)));
    EXPECT_EQ(model->phase().object->title, "Renamed") << "the first answer is dropped";
    // The title alone can't prove that the late reply was dropped, since both loads ask for the
    // same object. The counts do: the overtaken load went no further than its object request.
    EXPECT_EQ(cloud->countReceived("GET", relationshipsPath()), 1);
    EXPECT_EQ(fetches(id), 1) << "the overtaken load previews nothing";
}

TEST_F(ObjectDetailModelTest, ARefreshDuringAHeldPreviewStillEndsInThePreview)
{
    const QString id = uploadArtifact("notes.md", "text/markdown", "body");
    const QString plan = seedObject("note", "Plan");
    auto model = modelFor(id);
    auto gate = std::make_shared<LocalCloud::ReplyGate>();
    cloud->faults().add(
        Fault::held(gate).on("GET", "/api/workspaces/" + ws + "/artifacts/" + id + "/content"));
    QCoro::Task<> loading = model->load();
    ASSERT_TRUE(waitUntil([&] { return model->artifactPhase() == ArtifactPhase::loading(); }));
    // Linked while the preview is waiting, so the refresh has something new to bring.
    relate(id, plan, "references");
    // The refresh finishes while the load is suspended. If it counted as a newer load, the late
    // contents would be dropped and the page would stay at loading.
    ASSERT_TRUE(runTask(model->refreshRelationships()));
    EXPECT_EQ(model->connectedCount(), 1);
    gate->open();
    ASSERT_TRUE(runTask(std::move(loading)));
    EXPECT_EQ(model->artifactPhase(), ArtifactPhase::textPreview("body", false));
}

TEST_F(ObjectDetailModelTest, ARefreshWhileNotLoadedAsksNothing)
{
    auto model = modelFor("obj_gone");
    ASSERT_TRUE(runTask(model->refreshRelationships()));
    // The model was never loaded, so a refresh has no object to attach relationships to and
    // returns without a request.
    EXPECT_EQ(cloud->countReceived("GET", relationshipsPath()), 0);
}

TEST_F(ObjectDetailModelTest, DeletingSendsThePatchAndEndsNotFound)
{
    const QString id = seedObject("note", "Old plan");
    auto model = modelFor(id);
    ASSERT_TRUE(runTask(model->load()));
    QList<bool> saving;
    // Records the flag as it stands at each signal. The exact list below therefore also fails on a
    // repeated signal or a flag left on.
    QObject::connect(model.get(), &ObjectDetailViewModel::isSavingChanged, model.get(),
                     [&] { saving << model->isSaving(); });
    const auto deleted = runTask(model->deleteObject());
    // The outer value is checked before the deletion's own answer is read from it.
    ASSERT_TRUE(deleted);
    EXPECT_TRUE(*deleted);
    EXPECT_EQ(saving, (QList<bool> {true, false}));
    EXPECT_EQ(model->phase(), Phase::notFound());
    // The PATCH is the last request received, so the model moves to not found by itself and
    // doesn't load the object again.
    const LocalCloud::HttpRequest &sent = cloud->received().last();
    EXPECT_EQ(sent.method, "PATCH");
    EXPECT_EQ(sent.path, objectPath(id));
    EXPECT_EQ(QJsonDocument::fromJson(sent.body).object(), QJsonObject({{"deleted", true}}));
    EXPECT_EQ(cloud->state().area<LocalCloud::MemoryObjects>().find(ws, id), nullptr);
}

TEST_F(ObjectDetailModelTest, ARefusedDeletionKeepsThePhaseAndSaysWhy)
{
    const QString id = seedObject("note", "Old plan");
    auto model = modelFor(id);
    ASSERT_TRUE(runTask(model->load()));
    cloud->faults().add(
        Fault::status(409, "locked", "This memory is locked.").on("PATCH", objectPath(id)));
    const auto deleted = runTask(model->deleteObject());
    ASSERT_TRUE(deleted);
    // A refusal is an ordinary false result: the loaded object stays on the page, the server's
    // message goes to the action error and the saving flag is cleared.
    EXPECT_FALSE(*deleted);
    EXPECT_EQ(model->phase().kind, Phase::Case::Loaded);
    EXPECT_EQ(model->actionError(), "This memory is locked.");
    EXPECT_FALSE(model->isSaving());
    // A success status is not enough. The reply's data must contain "deleted", and an empty object
    // is reported as unreadable, replacing the earlier message.
    cloud->faults().add(Fault::reply(200, R"({"data": {}, "meta": {"request_id": "r"}})")
                            .on("PATCH", objectPath(id)));
    ASSERT_TRUE(runTask(model->deleteObject()));
    EXPECT_EQ(model->actionError(), "This object's data couldn't be read.") << "no \"deleted\"";
}

TEST(ObjectDetailTexts, DeleteFailuresAndTrustRelations)
{
    EXPECT_EQ(ObjectDetailViewModel::deleteFailureText(APIError::notFound()),
              "This object no longer exists.");
    // A cancelled deletion still has a text, while a cancelled load, below, gives none.
    EXPECT_EQ(ObjectDetailViewModel::deleteFailureText(APIError::cancelled()),
              "Loading was cancelled.");
    EXPECT_EQ(ObjectDetailViewModel::deleteFailureText(APIError::unauthorized()),
              "Your session expired. Sign in to view this object.");
    EXPECT_FALSE(ObjectDetailViewModel::loadFailureText(APIError::cancelled()));
    // The relation is found inside the longer word and in any case, so the surrounding "was_" and
    // "_by" don't matter.
    EXPECT_TRUE(ObjectDetailViewModel::isTrustRelation("was_SUPERSEDED_by"));
    EXPECT_FALSE(ObjectDetailViewModel::isTrustRelation("references"));
}

} // namespace

} // namespace object_detail_view_model_test

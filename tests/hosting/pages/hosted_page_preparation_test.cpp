#include "hosting/hosted_projects_service.h"
#include "hosting/pages/hosted_page_preparation.h"

#include "artifacts.h"
#include "hosted_projects.h"
#include "loopback_files.h"
#include "stand_in_client.h"
#include "task_runner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace hosted_page_preparation_test {

using namespace HostedPagePreparation;
using HostedPageTransformer::Output;
using HostedPageTransformer::Report;
using File = HostedPagePackager::Package::File;
using Item = Report::Item;

namespace {

// Builds a policy in which just the page and site limits vary. The other values are large enough
// that the small builds here do not run into them, so a failure points to the limit under test.
HostingLimitsDTO limits(std::optional<qint64> maxPageFiles, std::optional<qint64> maxPageBytes,
                        qint64 maxSiteBytes = 1'000'000)
{
    return HostingLimitsDTO {.maxProjectsPerOwner = 10,
                             .maxSiteBytes = maxSiteBytes,
                             .maxFiles = 1000,
                             .maxFileBytes = 100'000,
                             .maxPageFiles = maxPageFiles,
                             .maxPageBytes = maxPageBytes};
}

// The first three values go into the policy and the last two are the limits expected from it.
struct LimitsRow
{
    const char *name;
    std::optional<qint64> maxPageFiles;
    std::optional<qint64> maxPageBytes;
    qint64 maxSiteBytes;
    qint64 files;
    qint64 bytes;
};

class PageLimits : public testing::TestWithParam<LimitsRow>
{
};

TEST_P(PageLimits, FollowThePolicy)
{
    const LimitsRow &row = GetParam();
    const HostedPageTransformer::Limits got
        = pageLimits(limits(row.maxPageFiles, row.maxPageBytes, row.maxSiteBytes));
    EXPECT_EQ(got.maxFiles, row.files);
    EXPECT_EQ(got.maxBytes, row.bytes);
}

// A missing file limit means a single file, not an unlimited number. For bytes the smaller of the
// page and site limits counts: 3000 against 5000 gives 3000, 9000 against 5000 gives 5000, and
// with no page limit the site's 5000 stands.
INSTANTIATE_TEST_SUITE_P(
    Policies, PageLimits,
    testing::Values(LimitsRow {"NoPageLimitsMeanOneFileAndTheSiteLimit", std::nullopt, std::nullopt,
                               5000, 1, 5000},
                    LimitsRow {"PageBytesBelowTheSiteLimitApply", 8, 3000, 5000, 8, 3000},
                    LimitsRow {"TheSiteLimitAppliesWhenSmaller", 8, 9000, 5000, 8, 5000},
                    LimitsRow {"PageFilesWithoutPageBytes", 3, std::nullopt, 5000, 3, 5000}),
    [](const testing::TestParamInfo<LimitsRow> &info) { return std::string(info.param.name); });

// Fills each list of the report and the missing names, so that a test can tell which of them
// survive the fallback to the page alone and which are emptied.
Output gathered(QList<File> files)
{
    Output output;
    output.files = std::move(files);
    output.report.adapted = {{"style.css", "Published with this page"}};
    output.report.leftOut = {{"gone.png", "Not found next to this page"}};
    output.report.wontWork = {{"https://cdn.example/x.js", "Calls another site"}};
    output.report.downloadable = {"https://cdn.example/x.png"};
    output.missing = {"gone.png"};
    return output;
}

// Differs on purpose from the index.html in the tables below: after a fallback the published file
// must hold these bytes and not the rewritten ones, whose links point to files that are no longer
// there.
const QByteArray page = "<title>Launch</title><link href=style.css rel=stylesheet>";

struct FitRow
{
    const char *name;
    QList<File> files;
    std::optional<qint64> maxPageFiles;
    std::optional<qint64> maxPageBytes;
    bool alone;
};

class Fitting : public testing::TestWithParam<FitRow>
{
};

TEST_P(Fitting, KeepsAPublishablePageOrTakesThePageAlone)
{
    const FitRow &row = GetParam();
    const Output before = gathered(row.files);
    const Output after = fitted(before, page, limits(row.maxPageFiles, row.maxPageBytes));
    if (!row.alone) {
        EXPECT_EQ(after, before);
        return;
    }
    EXPECT_EQ(after.files, QList<File>({File {"index.html", page}}));
    QList<Item> leftOut;
    // Starts at 1 because the first file in each row is the page itself. The comparison with the
    // whole list also shows that the earlier entry for gone.png is replaced, not added to.
    for (qsizetype i = 1; i < row.files.size(); ++i)
        leftOut.append({row.files.at(i).path, "Over what one page can publish"});
    EXPECT_EQ(after.report.leftOut, leftOut);
    // What fails in the page on its own account still fails when it is published alone, so this
    // list is kept.
    EXPECT_EQ(after.report.wontWork, before.report.wontWork);
    EXPECT_TRUE(after.report.adapted.isEmpty());
    EXPECT_TRUE(after.report.downloadable.isEmpty());
    EXPECT_TRUE(after.missing.isEmpty());
}

const QList<File> threeFiles {
    {"index.html", "<p>rewritten</p>"}, {"style.css", "p{}"}, {"img/a.png", QByteArray(40, 'p')}};

// The three files hold 16 + 3 + 40 = 59 bytes, which fit into 1000 but not into 30. The text file
// is within both limits and still forces the fallback, because its kind is refused. In the last
// row the page's 10 bytes exceed the limit of 3, yet it stays as it is, since there is no other
// file to leave out.
INSTANTIATE_TEST_SUITE_P(
    Outputs, Fitting,
    testing::Values(
        FitRow {"WithoutAPageFileLimitTheRestIsLeftOut", threeFiles, std::nullopt, std::nullopt,
                true},
        FitRow {"WithinTheRulesItStays", threeFiles, 5, 1000, false},
        FitRow {"TooManyFilesForTheLimit", threeFiles, 2, std::nullopt, true},
        FitRow {"TooManyBytesForTheLimit", threeFiles, 5, 30, true},
        FitRow {"AKindAPageCannotCarry", {{"index.html", "x"}, {"notes.txt", "y"}}, 5, 1000, true},
        FitRow {"OneFileBreakingTheRulesStaysForTheInspection",
                {{"index.html", "<p>big</p>"}},
                5,
                3,
                false}),
    [](const testing::TestParamInfo<FitRow> &info) { return std::string(info.param.name); });

TEST(ScratchWriting, WritesEveryFileAndMarksTheBuildAsAPage)
{
    QTemporaryDir dir;
    const Report report {.adapted = {{"style.css", "Published with this page"}}};
    // The second file lies in a folder that does not exist yet, so writing must create it.
    const auto built
        = writeAndInspect(dir.path(), {{"index.html", "<p>hi</p>"}, {"css/style.css", "p{}"}},
                          report, limits(5, std::nullopt));
    ASSERT_TRUE(std::holds_alternative<InspectedBuild>(built));
    const InspectedBuild &build = std::get<InspectedBuild>(built);
    ASSERT_EQ(build.entries.size(), 2);
    EXPECT_TRUE(build.problems.isEmpty());
    EXPECT_TRUE(build.runsPageCode);
    EXPECT_EQ(build.pageReport, report);
    QFile css(dir.filePath("css/style.css"));
    ASSERT_TRUE(css.open(QIODevice::ReadOnly));
    EXPECT_EQ(css.readAll(), "p{}");
}

TEST(ScratchWriting, RefusesAPathThatLeavesTheFolder)
{
    for (const QString &path : {QStringLiteral("../escaped.html"), QStringLiteral("a/../../x.css"),
                                QStringLiteral("/tmp/absolute.css")}) {
        SCOPED_TRACE(path.toStdString());
        QTemporaryDir parent;
        // The scratch folder sits one level below the temporary folder, so a path that climbs out
        // would land in the parent, where the checks below can see it. Both ../escaped.html and
        // a/../../x.css would end up there. For the absolute path the refusal itself is the check.
        const QString scratch = parent.filePath("scratch");
        QDir().mkpath(scratch);
        const auto built = writeAndInspect(scratch, {{"index.html", "x"}, {path, "y"}}, {},
                                           limits(5, std::nullopt));
        ASSERT_TRUE(std::holds_alternative<QString>(built));
        EXPECT_EQ(std::get<QString>(built), "Couldn't get this page ready.");
        EXPECT_FALSE(QFileInfo::exists(parent.filePath("escaped.html")));
        EXPECT_FALSE(QFileInfo::exists(parent.filePath("x.css")));
    }
}

// The stand-in with its hosted projects and a working folder of an agent.
class Preparation : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(standIn.cloud);
        ASSERT_TRUE(work.isValid());
    }

    LocalCloud::HostedProjects &hosted()
    {
        return standIn.cloud->state().area<LocalCloud::HostedProjects>();
    }

    // Creates the folders on the way, as opening a file does not. It returns nothing because the
    // fatal assertion needs a void function; the file is closed on return, so the bytes are on
    // disk before a preparation reads them.
    void write(const QString &relative, const QByteArray &bytes)
    {
        const QString path = work.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Gives a complete set of inputs with neither an author's folder nor siblings; tests add the
    // source of files they are about.
    Inputs inputs(QByteArray bytes, const QString &filename = QStringLiteral("about.html"))
    {
        Inputs in;
        in.pageKey = QStringLiteral("obj_page");
        in.filename = filename;
        // The coroutine reads the bytes from the lambda's capture and not from a copy of its own,
        // so the callable has to live until the task is done.
        in.loadBytes = [bytes]() -> QCoro::Task<std::optional<QByteArray>> { co_return bytes; };
        in.limits = limits(60, 20'000'000, 50'000'000);
        in.service = service;
        in.sleeper = &standIn.clock;
        return in;
    }

    std::variant<Prepared, QString> run(Inputs in)
    {
        // A task that gives no result becomes an error text, so a test expecting a prepared
        // publish fails with the word unfinished and does not read an empty value.
        return TestSupport::runTask(prepare(std::move(in))).value_or(QStringLiteral("unfinished"));
    }

    static QStringList paths(const InspectedBuild &build)
    {
        QStringList out;
        for (const HostedManifestEntry &entry : build.entries)
            out.append(entry.path);
        return out;
    }

    // The site's file as its owner's browser gets it.
    QByteArray served(const QString &label, const QString &path)
    {
        QNetworkRequest request(
            standIn.cloud->baseUrl().resolved(QUrl("/__sites/" + label + "/" + path)));
        request.setRawHeader("Authorization",
                             "Bearer " + LocalCloud::LocalCloudServer::developmentToken.toUtf8());
        QNetworkReply *reply = standIn.network.get(request);
        // The reply is filled in by the event loop, so the body can be read only after this wait.
        TestSupport::waitUntil([&] { return reply->isFinished(); });
        const QByteArray body = reply->readAll();
        reply->deleteLater();
        return body;
    }

    TestSupport::StandInClient standIn;
    std::shared_ptr<HostedProjectsService> service
        = std::make_shared<HostedProjectsService>(*standIn.client);
    QTemporaryDir work;
};

// Wants two files, one beside it and one in a subfolder, and has an escaped ampersand in its
// title. The expected file lists and names below follow from this.
const QByteArray aboutPage = "<html><head><title>Launch &amp; notes</title>"
                             "<link rel=stylesheet href=\"style.css\"></head>"
                             "<body><img src=\"img/logo.png\"></body></html>";

TEST_F(Preparation, APageInItsAuthorsFolderPublishesWithItsFilesAndEveryLinkResolves)
{
    // A file of the same name with other bytes is not the page.
    write("other/about.html", "<p>another page</p>");
    write("site/about.html", aboutPage);
    // The stylesheet refers to the same image as the page, so the image is wanted twice but must
    // appear once in the build.
    write("site/style.css", "body{background:url(img/logo.png)}");
    write("site/img/logo.png", "\x89PNG\r\n\x1a\n" + QByteArray(64, 'l'));
    Inputs in = inputs(aboutPage);
    // The folder given is the root above site and other, not the page's own folder. The page has
    // to be found below it by name and bytes, and its links then resolve from where it was found.
    in.authorFolder = work.path();
    std::optional<PublishCoordinator::Outcome> remembered;
    // Captures a local by reference, which is why that local is declared before the result that
    // ends up holding the callback.
    in.onPublished = [&](const PublishCoordinator::Outcome &outcome) { remembered = outcome; };
    auto result = run(std::move(in));
    ASSERT_TRUE(std::holds_alternative<Prepared>(result))
        << std::get<QString>(result).toStdString();
    // Moved out so that the result keeps no second hold on the scratch folder; the last check of
    // this test depends on that.
    Prepared prepared = std::get<Prepared>(std::move(result));

    // The page was found as about.html but is published as index.html, and the other files keep
    // their paths relative to it.
    EXPECT_EQ(paths(prepared.build), QStringList({"img/logo.png", "index.html", "style.css"}));
    EXPECT_TRUE(prepared.build.problems.isEmpty());
    EXPECT_TRUE(prepared.build.runsPageCode);
    ASSERT_TRUE(prepared.build.pageReport);
    EXPECT_TRUE(prepared.build.pageReport->adapted.contains(
        Item {"style.css", "Published with this page"}));
    EXPECT_EQ(prepared.suggestedName, "Launch & notes");
    EXPECT_FALSE(prepared.existing);
    ASSERT_TRUE(prepared.coordinator && prepared.coordinator->scratch());
    const QString scratch = prepared.coordinator->scratch()->url();
    EXPECT_TRUE(QFileInfo(scratch).fileName().startsWith("hosted-page-"));
    // The mask covers the read, write and execute bits of group and others, so none of them may be
    // set on the scratch folder.
    EXPECT_EQ(QFileInfo(scratch).permissions() & 0x0077, QFileDevice::Permissions());
    EXPECT_EQ(prepared.build.root, scratch);

    auto publishing = prepared.coordinator->publish(
        prepared.build,
        PublishCoordinator::Target::newProject(prepared.suggestedName, HostedVisibility::Private),
        standIn.ws);
    // Publishing reports through the coordinator's phase and outcome, so these are read once the
    // task has run.
    TestSupport::runTask(std::move(publishing));
    ASSERT_EQ(prepared.coordinator->phase().kind, PublishCoordinator::Phase::Kind::Published);
    ASSERT_TRUE(remembered);
    EXPECT_EQ(remembered->projectId, prepared.coordinator->outcome()->projectId);
    const LocalCloud::HostedProject *project
        = hosted().find(remembered->projectId, LocalCloud::LocalCloudServer::developmentUser.id);
    ASSERT_TRUE(project);
    // The links already fit the published layout, so the page and the stylesheet must arrive byte
    // for byte as they were written.
    EXPECT_EQ(served(project->label, "index.html"), aboutPage);
    EXPECT_EQ(served(project->label, "style.css"), "body{background:url(img/logo.png)}");
    EXPECT_TRUE(served(project->label, "img/logo.png").startsWith("\x89PNG"));

    // The scratch folder goes with the last holder of the prepared publish.
    prepared = Prepared {};
    EXPECT_FALSE(QFileInfo::exists(scratch));
}

TEST_F(Preparation, APageThatCannotBeReadShowsWhy)
{
    Inputs in = inputs({});
    // No value means that reading failed, which differs from an empty page, and preparation ends
    // with a message.
    in.loadBytes = []() -> QCoro::Task<std::optional<QByteArray>> { co_return std::nullopt; };
    const auto result = run(std::move(in));
    ASSERT_TRUE(std::holds_alternative<QString>(result));
    EXPECT_EQ(std::get<QString>(result), "Couldn't read this page.");
}

TEST_F(Preparation, WithNeitherFolderNorWorkspaceThePageGoesAlone)
{
    Inputs in = inputs(aboutPage);
    // The folder holds no file with the page's bytes.
    write("site/about.html", "<p>older version</p>");
    write("site/style.css", "p{}");
    in.authorFolder = work.path();
    // The inputs are passed as copies, so the same set can be prepared twice. A file called
    // about.html does exist below the folder, but its bytes differ, so the style.css beside it
    // must not be taken either.
    const auto first = run(in);
    const auto second = run(in);
    ASSERT_TRUE(std::holds_alternative<Prepared>(first));
    ASSERT_TRUE(std::holds_alternative<Prepared>(second));
    const Prepared &prepared = std::get<Prepared>(first);
    EXPECT_EQ(paths(prepared.build), QStringList({"index.html"}));
    EXPECT_TRUE(prepared.build.pageReport->leftOut.contains(
        Item {"style.css", "Not found next to this page"}));
    // Each preparation is a sheet of its own.
    EXPECT_NE(prepared.id, std::get<Prepared>(second).id);
}

TEST_F(Preparation, TheSuggestedNameFallsBackToTheFileName)
{
    const auto named = run(inputs("<p>no title</p>", "launch-notes.html"));
    ASSERT_TRUE(std::holds_alternative<Prepared>(named));
    EXPECT_EQ(std::get<Prepared>(named).suggestedName, "launch-notes");
    // The name before the extension is blank, so the fixed name takes over.
    const auto unnamed = run(inputs("<p>no title</p>", "   .html"));
    ASSERT_TRUE(std::holds_alternative<Prepared>(unnamed));
    EXPECT_EQ(std::get<Prepared>(unnamed).suggestedName, "Page");
}

TEST_F(Preparation, TheProjectToUpdateIsAskedForOnceTheBuildIsReady)
{
    Inputs in = inputs(aboutPage);
    const HostedProjectDTO project {
        .id = "hp_1", .name = "Launch", .state = HostedProjectState::Active};
    // Refers to a local project, which outlives the run below.
    in.existing = [&] { return std::optional(project); };
    const auto result = run(std::move(in));
    ASSERT_TRUE(std::holds_alternative<Prepared>(result));
    EXPECT_EQ(std::get<Prepared>(result).existing, project);
}

class SiblingPreparation : public Preparation
{
protected:
    QString room()
    {
        return standIn.seedObject(QStringLiteral("work_package"), QStringLiteral("Launch room"));
    }
    // Puts a file into the room as if a tool had made it and returns its id; the source tells
    // which tool that was.
    QString produced(const QString &room, const QString &name, const QByteArray &bytes,
                     const std::optional<QString> &source)
    {
        return LocalCloud::addProducedArtifact(standIn.cloud->state(), standIn.ws, room, name,
                                               "text/plain", bytes, source)
            .value("id")
            .toString();
    }
    // Replaces the fixed page key with the id of a real artifact, so that the room holding the
    // page can be found from it. No author's folder is set, which leaves the workspace as the one
    // place for files to come from.
    Inputs siblingInputs(const QString &pageId, const HostingLimitsDTO &policy)
    {
        Inputs in = inputs(aboutPage);
        in.pageKey = pageId;
        in.authorSource = QStringLiteral("claude_code");
        in.siblings = workspaceSiblings(*standIn.client, standIn.ws);
        in.limits = policy;
        return in;
    }
};

TEST_F(SiblingPreparation, WithoutTheFolderThePagePullsTheSameToolsFilesFromItsRoom)
{
    const QString launch = room();
    const QString pageId = produced(launch, "about.html", aboutPage, "claude_code");
    produced(launch, "style.css", "p{}", "claude_code");
    // Another tool's file of the wanted name is no sibling.
    produced(launch, "logo.png", "\x89PNG\r\n\x1a\nother", "codex");
    // The policy allows 60 files, so the logo is not dropped for lack of room: it counts as not
    // found because its source differs from the page's.
    const auto result = run(siblingInputs(pageId, limits(60, std::nullopt)));
    ASSERT_TRUE(std::holds_alternative<Prepared>(result));
    const Prepared &prepared = std::get<Prepared>(result);
    EXPECT_EQ(paths(prepared.build), QStringList({"index.html", "style.css"}));
    EXPECT_TRUE(prepared.build.pageReport->leftOut.contains(
        Item {"img/logo.png", "Not found next to this page"}));
}

TEST_F(SiblingPreparation, WithoutAPageFileLimitThePageIsPublishedAlone)
{
    const QString launch = room();
    const QString pageId = produced(launch, "about.html", aboutPage, "claude_code");
    produced(launch, "style.css", "p{}", "claude_code");
    produced(launch, "logo.png", "\x89PNG\r\n\x1a\nlogo", "claude_code");
    // Without a page file limit one file is allowed, and the page itself takes it up, although
    // both wanted files are in the room.
    const auto result = run(siblingInputs(pageId, limits(std::nullopt, std::nullopt)));
    ASSERT_TRUE(std::holds_alternative<Prepared>(result));
    const Prepared &prepared = std::get<Prepared>(result);
    EXPECT_EQ(paths(prepared.build), QStringList({"index.html"}));
    EXPECT_TRUE(prepared.build.problems.isEmpty());
    const QList<Item> &leftOut = prepared.build.pageReport->leftOut;
    // Either file may carry this message, as the test does not fix which of them is met first.
    EXPECT_TRUE(leftOut.contains(Item {"style.css", "Over what one page can publish"})
                || leftOut.contains(Item {"img/logo.png", "Over what one page can publish"}));
}

// A page that loads an image from another site, with that site on a loopback HTTPS server.
class CopyPreparation : public Preparation
{
protected:
    // Runs the base set-up first, then starts the server with a single route. The stated length is
    // taken from the image, 8 + 80 = 88 bytes, so header and body agree.
    void SetUp() override
    {
        Preparation::SetUp();
        ASSERT_FALSE(HostingTests::testCertificate().certificate.isNull());
        logo = "\x89PNG\r\n\x1a\n" + QByteArray(80, 'c');
        files
            = std::make_unique<HostingTests::LoopbackFiles>(QHash<QByteArray, HostingTests::Route> {
                {"/logo.png",
                 {"HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: "
                      + QByteArray::number(logo.size()),
                  logo}}});
        // The system picks the port, and zero would mean that the server is not listening.
        ASSERT_NE(files->port(), 0);
    }

    // Leads downloads to the loopback server while the usual TLS checks stay in force. The
    // scripted resolver answers with the loopback address, the policy is given that address and
    // the server's port, and the test certificate replaces the system's authorities so that the
    // server's certificate is accepted.
    HostedOutsideFiles::DownloadSetup downloads() const
    {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates({HostingTests::testCertificate().certificate});
        return {.resolver = std::make_shared<HostingTests::ScriptedResolver>(
                    QList<QList<QHostAddress>> {{QHostAddress(QHostAddress::LocalHost)}}),
                .policy = std::make_shared<HostingTests::LoopbackPolicy>(files->port(),
                                                                         QStringList {"127.0.0.1"}),
                .tls = tls};
    }
    // Must be called after the set-up, as the port is known only once the server runs.
    QString logoUrl() const
    {
        return QStringLiteral("https://files.test:%1/logo.png").arg(files->port());
    }

    QByteArray logo;
    std::unique_ptr<HostingTests::LoopbackFiles> files;
};

TEST_F(CopyPreparation, DownloadingACopyAddsItUnderVendorAndSaysWhyOthersCannotBeCopied)
{
    const QString insecure = QStringLiteral("http://files.test/plain.png");
    const QByteArray html = "<title>Copies</title><img src=\"" + logoUrl().toUtf8()
        + "\"><img src=\"" + insecure.toUtf8() + "\">";
    Inputs in = inputs(html);
    in.downloads = downloads();
    const auto result = run(std::move(in));
    ASSERT_TRUE(std::holds_alternative<Prepared>(result));
    const Prepared &prepared = std::get<Prepared>(result);
    // Both images are offered at first, the insecure one too. That it cannot be copied comes out
    // when copies are asked for.
    EXPECT_EQ(prepared.build.pageReport->downloadable, QStringList({logoUrl(), insecure}));

    // The task itself returns an optional, and running it wraps that in another. An unfinished
    // task and a failed rebuild are both flattened to no value here.
    const std::optional<Rebuilt> rebuilt
        = TestSupport::runTask(prepared.downloadCopies()).value_or(std::nullopt);
    ASSERT_TRUE(rebuilt);
    const auto &[build, scratch] = *rebuilt;
    ASSERT_TRUE(scratch);
    // The rebuild gets a folder of its own and does not write over the one that the first build
    // points to.
    EXPECT_NE(scratch->url(), prepared.coordinator->scratch()->url());
    const QStringList published = paths(build);
    ASSERT_EQ(published.size(), 2);
    EXPECT_EQ(published.at(0), "index.html");
    // The rest of the file name is left open, so the test pins the folder named after the host and
    // the extension.
    EXPECT_TRUE(published.at(1).startsWith("vendor/files.test/")) << published.at(1).toStdString();
    EXPECT_TRUE(published.at(1).endsWith(".png"));
    const Report &report = *build.pageReport;
    EXPECT_TRUE(report.adapted.contains(Item {published.at(1), "A copy from files.test"}));
    EXPECT_TRUE(
        report.wontWork.contains(Item {insecure, "Not a secure address, so no copy was made"}));
    // After the attempt each address has been settled, as a copy or as something that won't work,
    // so nothing is left to offer.
    EXPECT_TRUE(report.downloadable.isEmpty());
    // The image was fetched once, during the rebuild or before it, and not again.
    EXPECT_EQ(files->requests(), 1);
}

TEST_F(CopyPreparation, WithNothingToCopyItStillBuildsAFreshFolder)
{
    const auto result = run(inputs("<p>plain</p>"));
    ASSERT_TRUE(std::holds_alternative<Prepared>(result));
    const Prepared &prepared = std::get<Prepared>(result);
    const std::optional<Rebuilt> rebuilt
        = TestSupport::runTask(prepared.downloadCopies()).value_or(std::nullopt);
    ASSERT_TRUE(rebuilt && rebuilt->second);
    // Callers can therefore treat the result in the same way whether or not something was copied:
    // a new build with a new folder. The server runs in this test too, so the zero below shows
    // that it was not asked for anything.
    EXPECT_NE(rebuilt->second->url(), prepared.coordinator->scratch()->url());
    EXPECT_EQ(paths(rebuilt->first), QStringList({"index.html"}));
    EXPECT_EQ(files->requests(), 0);
}

} // namespace
} // namespace hosted_page_preparation_test

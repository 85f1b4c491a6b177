/*
 * Checks how the files around a page are read from a folder, layered over in-memory extras,
 * located again by content, picked from a list of named candidates or fetched as artifacts. Tests
 * on the PageFolder fixture build a small tree inside a temporary directory with write and link,
 * run the code on it and compare contents or relative paths. A refused or failed lookup shows as
 * nullopt. The fixture site is also transformed from disk and from memory, so both kinds of source
 * must answer alike.
 */
#include "hosting/build_output_inspector.h"
#include "hosting/pages/hosted_page_sources.h"
#include "page_fixtures.h"
#include "stand_in_client.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

// The file's own namespace: test programs compile several files as one unit.
namespace hosted_page_sources_test {

using namespace HostedPageSources;
using HostedPageTransformer::Limits;

namespace {

// Each test gets a new fixture and with it a new temporary directory, which QTemporaryDir removes
// along with its contents, so tests don't see each other's files.
class PageFolder : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so nothing is written under an
    // unusable path.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString path(const QString &relative) const { return m_dir.filePath(relative); }

    void write(const QString &relative, const QByteArray &bytes) const
    {
        const QString file = path(relative);
        // Opening a file for writing doesn't create its folders, so they are made first. The file
        // is flushed and closed when out leaves scope, so callers can read it at once.
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }

    // The target is taken as given, while relative is resolved inside the temporary directory;
    // callers therefore pass a full path as the target.
    void link(const QString &target, const QString &relative) const
    {
        QDir().mkpath(QFileInfo(path(relative)).absolutePath());
        ASSERT_TRUE(QFile::link(target, path(relative)));
    }

    QTemporaryDir m_dir;
};

TEST_F(PageFolder, ReadsOnlyRegularFilesReachedThroughNoLink)
{
    write("site/style.css", "p{}");
    write("site/big.png", QByteArray(11, 'b'));
    write("site/fits.png", QByteArray(10, 'f'));
    write("outside.txt", "secret");
    link(path("site/style.css"), "site/inner-link.css");
    link(path("outside.txt"), "site/outer-link.txt");
    link(path("site"), "site/again");
    // The limit is inclusive: fits.png has exactly 10 bytes and is read, big.png has 11 and is
    // not.
    const Folder folder(path("site"), 10);
    EXPECT_EQ(folder.read("style.css"), QByteArray("p{}"));
    EXPECT_EQ(folder.read("fits.png"), QByteArray(10, 'f'));
    EXPECT_EQ(folder.read("big.png"), std::nullopt);
    // A link is refused even when it leads to a file within the site. In again/style.css the file
    // itself is regular and a folder on the way is the link, so the whole path counts and not just
    // its last step.
    EXPECT_EQ(folder.read("inner-link.css"), std::nullopt);
    EXPECT_EQ(folder.read("outer-link.txt"), std::nullopt);
    EXPECT_EQ(folder.read("again/style.css"), std::nullopt);
    // With the ".." resolved this would name style.css, which is readable, so a reader that tidied
    // the path first would return it.
    EXPECT_EQ(folder.read("a/../style.css"), std::nullopt);
    EXPECT_EQ(folder.read("../outside.txt"), std::nullopt);
    EXPECT_EQ(folder.read(""), std::nullopt);
    EXPECT_EQ(folder.read("again"), std::nullopt);
    EXPECT_EQ(folder.read("missing.css"), std::nullopt);
    QDir().mkpath(path("site/folder"));
    EXPECT_EQ(folder.read("folder"), std::nullopt);
}

TEST_F(PageFolder, AFolderReachedThroughALinkIsItsRealFolder)
{
    write("real/a.css", "a");
    link(path("real"), "linked");
    // The link rule applies below the root and not to the root itself: a folder that is given as a
    // link still has its files read.
    EXPECT_EQ(Folder(path("linked"), 100).read("a.css"), QByteArray("a"));
}

TEST_F(PageFolder, TheLayeredSourcePrefersTheFolder)
{
    write("style.css", "folder");
    const Folder folder(m_dir.path(), 100);
    // style.css is in both layers with different bytes, so the result tells which one answered.
    // x.css is in the extras alone and y.css in neither.
    const HostedPageTransformer::Layered layered(folder, {{"style.css", "extra"}, {"x.css", "x"}});
    EXPECT_EQ(layered.read("style.css"), QByteArray("folder"));
    EXPECT_EQ(layered.read("x.css"), QByteArray("x"));
    EXPECT_EQ(layered.read("y.css"), std::nullopt);
}

TEST_F(PageFolder, TheFixtureSiteTransformsTheSameFromDiskAsFromMemory)
{
    const auto files = PageFixtures::site();
    // Writes the in-memory site under the same relative paths, so both sources hold equal bytes
    // and a difference in output must come from the reading.
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        write(it.key(), it.value());
    const Limits limits {.maxFiles = 100, .maxBytes = 1 << 20};
    const auto fromDisk = HostedPageTransformer::transform(
        PageFixtures::siteEntry, files.value(PageFixtures::siteEntry),
        Folder(m_dir.path(), 1 << 20), limits, {});
    const auto fromMemory = HostedPageTransformer::transform(
        PageFixtures::siteEntry, files.value(PageFixtures::siteEntry),
        HostedPageMemorySource(files), limits, {});
    EXPECT_EQ(fromDisk, fromMemory);
    // The layers hold their primary by reference: it lives as long as they do.
    const Folder disk(m_dir.path(), 1 << 20);
    // With no extras, the layered source must act just like the folder alone.
    const HostedPageTransformer::Layered layered(disk, {});
    EXPECT_EQ(HostedPageTransformer::transform(PageFixtures::siteEntry,
                                               files.value(PageFixtures::siteEntry), layered,
                                               limits, {}),
              fromMemory);
}

// Gives the digest as 64 lower-case hex digits, the form in which the tests hand locate the
// content to look for.
QString sha256(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

TEST_F(PageFolder, LocateFindsTheMatchingCopyAndSkipsWhatItMustNot)
{
    const QByteArray page("<p>the page</p>");
    // The wanted bytes also sit in node_modules, in a hidden folder and behind two links, and a
    // file of the right name has other content. That leaves src/index.html as the one acceptable
    // copy.
    write("node_modules/pkg/index.html", page);
    write(".cache/index.html", page);
    write("other/index.html", "<p>another page</p>");
    write("src/index.html", page);
    link(path("src"), "loop/back");
    link(path("src/index.html"), "a-link/index.html");
    EXPECT_EQ(locate("index.html", sha256(page), m_dir.path()), QStringLiteral("src/index.html"));
    // Name and content must both match: here the name is right and the digest foreign, and in the
    // next call it is the other way round.
    EXPECT_EQ(locate("index.html", sha256("nothing like it"), m_dir.path()), std::nullopt);
    EXPECT_EQ(locate("page.html", sha256(page), m_dir.path()), std::nullopt);
}

TEST_F(PageFolder, LocateNeverReadsThroughALink)
{
    const QByteArray page("<p>linked</p>");
    QTemporaryDir elsewhere;
    QFile out(elsewhere.filePath("index.html"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(page);
    // Closing flushes the bytes to disk. Without it the search could miss because the file is
    // still empty, and the test would prove nothing about links.
    out.close();
    link(elsewhere.path(), "linked-folder");
    link(elsewhere.filePath("index.html"), "index.html");
    EXPECT_EQ(locate("index.html", sha256(page), m_dir.path()), std::nullopt);
}

TEST_F(PageFolder, LocateGivesUpPastTheItemCap)
{
    // 10,050 folders of one same-name copy each: 20,100 items. The page's bytes go to the copy
    // the walk meets past the cap, then to the last one it meets within it.
    namespace fs = std::filesystem;
    for (int folder = 0; folder < 10050; ++folder) {
        const fs::path dir = fs::path(m_dir.path().toStdString()) / ("d" + std::to_string(folder));
        fs::create_directory(dir);
        std::ofstream(dir / "index.html") << "other";
    }
    // The order of a directory walk is up to the file system, so it is recorded instead of
    // assumed. The test relies on locate meeting the items in this same order.
    QStringList walk;
    for (const auto &item :
         std::filesystem::recursive_directory_iterator(m_dir.path().toStdString()))
        walk.append(QString::fromStdString(item.path().string()));
    ASSERT_EQ(walk.size(), 20100);
    // Steps back from the given number of items to the nearest file of the wanted name, because
    // the item at the edge may be a folder.
    const auto lastCopyWithin = [&](qsizetype items) {
        for (qsizetype k = items - 1; k >= 0; --k) {
            if (walk[k].endsWith(QStringLiteral("/index.html")))
                return walk[k];
        }
        return QString();
    };
    const QByteArray page("<p>late</p>");
    const auto writeAt = [](const QString &file, const QByteArray &bytes) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
    };
    const QString beyond = lastCopyWithin(walk.size());
    // Indexes start at 0, so locateItemCap - 1 is the last item within the cap and the copy must
    // lie after it.
    ASSERT_GT(walk.indexOf(beyond), locateItemCap - 1);
    writeAt(beyond, page);
    EXPECT_EQ(locate("index.html", sha256(page), m_dir.path()), std::nullopt);
    // Takes the matching bytes away again, so the next result can come from no other copy than the
    // one within the cap.
    writeAt(beyond, "other");
    const QString within = lastCopyWithin(locateItemCap);
    writeAt(within, page);
    EXPECT_EQ(locate("index.html", sha256(page), m_dir.path()), relativePath(within, m_dir.path()));
}

TEST(PagePick, TakesTheOneSiblingOfThatName)
{
    const QList<Candidate> two {{"o1", "logo.png"}, {"o2", "logo.png"}, {"o3", "a.css"}};
    // Two candidates share this name, so there is no single answer and neither is chosen.
    EXPECT_EQ(pick("img/logo.png", two), std::nullopt);
    // The folder part is dropped before comparing, so css/a.css matches a candidate named a.css.
    // Case still counts, as the Logo.png check shows.
    EXPECT_EQ(pick("css/a.css", two), (Candidate {"o3", "a.css"}));
    EXPECT_EQ(pick("logo.png", {{"o1", "logo.png"}}), (Candidate {"o1", "logo.png"}));
    EXPECT_EQ(pick("Logo.png", {{"o1", "logo.png"}}), std::nullopt);
    EXPECT_EQ(pick("x.png", {}), std::nullopt);
}

TEST(PageArtifactFetcher, ReadsAnArtifactsBytesAndNothingOnFailure)
{
    TestSupport::StandInClient standIn;
    ASSERT_TRUE(standIn.cloud);
    const QByteArray bytes("body{color:red}");
    const QString id = standIn.uploadArtifact("style.css", "text/css", bytes);
    ASSERT_FALSE(id.isEmpty());
    const HostedPageArtifactFetcher fetcher(*standIn.client, standIn.ws);
    EXPECT_EQ(TestSupport::runTask(fetcher.fetch(id)).value_or(std::nullopt), bytes);
    // The fallback differs from nullopt on purpose: if the task gave no result at all, value_or
    // would return "x" and the check would fail, where a nullopt fallback would let it pass.
    EXPECT_EQ(TestSupport::runTask(fetcher.fetch("obj_missing")).value_or(QByteArray("x")),
              std::nullopt);
    // The id alone was fetched a moment ago, so it is the path step in front of it that must make
    // this give nothing.
    EXPECT_EQ(TestSupport::runTask(fetcher.fetch("../" + id)).value_or(QByteArray("x")),
              std::nullopt);
}

} // namespace
} // namespace hosted_page_sources_test

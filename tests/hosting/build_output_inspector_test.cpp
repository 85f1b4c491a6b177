/*
 * Writes small site trees into temporary directories, runs the inspector over them and checks the
 * entries, problems, skipped items and totals it reports. Each test builds its tree with write,
 * sets ceilings through limits or passes none, and reads the result through inspected, which
 * unwraps the successful alternative. The last test calls the formatting and path helpers
 * directly, without touching the disk. Expected texts are compared word for word, so rewording a
 * message means changing it here too.
 */
#include "hosting/build_output_inspector.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace build_output_inspector_test {

namespace {

using Problem = InspectedBuild::Problem;

void write(const QString &path, const QByteArray &bytes)
{
    // Parent folders are made first, because opening a file for writing does not create them.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // A fatal assertion leaves this helper alone; the calling test carries on with the file
    // absent.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

HostingLimitsDTO limits(qint64 maxFiles, qint64 maxFileBytes, qint64 maxSiteBytes)
{
    // The values fill the struct by position, and its order differs from the parameters': the
    // site's byte total comes before the file count and the size per file.
    return {10, maxSiteBytes, maxFiles, maxFileBytes, std::nullopt, std::nullopt, 1000, 30};
}

InspectedBuild inspected(const QString &root, const std::optional<HostingLimitsDTO> &limits)
{
    // A failed inspection is recorded without ending the test, and the empty build returned then
    // lets the later expectations run instead of throwing from std::get.
    auto result = BuildOutputInspector::inspect(root, limits);
    EXPECT_TRUE(std::holds_alternative<InspectedBuild>(result));
    return std::holds_alternative<InspectedBuild>(result) ? std::get<InspectedBuild>(result)
                                                          : InspectedBuild {};
}

QStringList paths(const QList<HostedManifestEntry> &entries)
{
    QStringList listed;
    for (const HostedManifestEntry &entry : entries)
        listed.append(entry.path);
    return listed;
}

} // namespace

TEST(BuildOutputInspector, FindsWhatBlocksAndLeavesOutTheRestOfAnAgentsBuild)
{
    QTemporaryDir dir;
    const QString root = dir.path() + "/dist";
    write(root + "/index.html", "<h1>Hi</h1>");
    write(root + "/assets/js/app.js", "console.log(1)");
    write(root + "/assets/js/app.js.map", "{}");
    write(root + "/Index.HTML", "<h1>Again</h1>");
    write(root + "/.DS_Store", "x");
    write(root + "/assets/._app.js", "x");
    write(root + "/.git/config", "[core]");
    write(root + "/.well-known/security.txt", "Contact: me");
    // One byte over the 100 allowed per file below, so this tests the limit at its edge.
    write(root + "/big.png", QByteArray(101, 'p'));
    write(root + "/notes.md", "# notes");
    write(dir.path() + "/outside/secret.html", "secret");
    // The link's target lies beside the root, not in it, so following it would bring secret.html
    // into the site.
    ASSERT_TRUE(QFile::link(dir.path() + "/outside", root + "/elsewhere"));

    const InspectedBuild build = inspected(root, limits(100, 100, 10'000));
    EXPECT_EQ(build.root, root);
    // Compared as a whole list, so order counts. The .git folder is named once, with no line for
    // the config file inside it.
    EXPECT_EQ(build.skipped,
              (QList<Problem> {{".DS_Store", "System file, not published"},
                               {".git", "Hidden, not published"},
                               {"assets/._app.js", "System file, not published"}}));
    // Problems are looked up one at a time, since the order of the walk affects which ones appear.
    auto has = [&](const Problem &problem) { return build.problems.contains(problem); };
    EXPECT_TRUE(has({"elsewhere", "Links to other places aren't published"}));
    EXPECT_TRUE(has({"assets/js/app.js.map", "Source maps aren't published"}));
    EXPECT_TRUE(has({".well-known/security.txt", "Hidden files aren't published"}));
    EXPECT_TRUE(has({"notes.md", "This file type isn't published"}));
    // The 100-byte limit is shown in megabytes with one decimal, which rounds to 0.0.
    EXPECT_TRUE(has({"big.png", "Larger than 0.0 MB per file"}));
    EXPECT_FALSE(build.stoppedEarly);
    // The walk's order decides which of the two index pages is met second and clashes.
    if (has({"Index.HTML", "Clashes with index.html"})) {
        EXPECT_EQ(paths(build.entries), (QStringList {"assets/js/app.js", "index.html"}));
        // The five problems checked above and the clash.
        EXPECT_EQ(build.problems.size(), 6);
        // The file over the limit counts in the total though it gets no entry.
        EXPECT_EQ(build.totalBytes, 11 + 14 + 101);
        // Entries come sorted by path, so index.html follows assets/js/app.js.
        const HostedManifestEntry &index = build.entries.last();
        EXPECT_EQ(index.mime, "text/html");
        EXPECT_EQ(index.bytes, 11);
        EXPECT_EQ(index.sha256,
                  QString::fromLatin1(
                      QCryptographicHash::hash("<h1>Hi</h1>", QCryptographicHash::Sha256).toHex()));
    } else {
        EXPECT_TRUE(has({"index.html", "Clashes with Index.HTML"}));
        // The name must match exactly: Index.HTML got the entry, yet it does not count as the
        // top-level index. That adds a seventh problem.
        EXPECT_TRUE(has({"index.html", "A built site needs an index.html at the top"}));
        // Capitals sort before small letters, so Index.HTML now comes first.
        EXPECT_EQ(paths(build.entries), (QStringList {"Index.HTML", "assets/js/app.js"}));
        EXPECT_EQ(build.problems.size(), 7);
    }
}

TEST(BuildOutputInspector, StopsAtTheFileCountAndNeedsATopLevelIndex)
{
    QTemporaryDir dir;
    for (const char *name : {"a.css", "b.css", "c.css", "d.css"})
        write(dir.path() + "/" + name, "x");
    // The fourth file goes past the limit of three and ends the walk; the entries gathered by then
    // are dropped.
    const InspectedBuild stopped = inspected(dir.path(), limits(3, 100, 1000));
    EXPECT_TRUE(stopped.stoppedEarly);
    EXPECT_TRUE(stopped.entries.isEmpty());
    // The path is empty because the problem concerns the whole build, not one file.
    EXPECT_EQ(stopped.problems.last(), (Problem {"", "More than 3 files"}));

    QTemporaryDir nested;
    write(nested.path() + "/sub/index.html", "x");
    // Without limits, the index rule still applies, and sub/index.html does not satisfy it.
    const InspectedBuild missing = inspected(nested.path(), std::nullopt);
    EXPECT_EQ(missing.problems,
              (QList<Problem> {{"index.html", "A built site needs an index.html at the top"}}));

    EXPECT_TRUE(std::holds_alternative<InspectionFailure>(
        BuildOutputInspector::inspect(dir.path() + "/none", std::nullopt)));
}

TEST(BuildOutputInspector, FindsTheProjectDataPathAcrossAChunkBoundaryInPagesOnly)
{
    QTemporaryDir dir;
    // The padding ends five bytes short of 1 MiB, so "/_tw/" falls before that boundary and
    // "data/v1" after it. A search that looked at each 1 MiB chunk alone would miss the path.
    QByteArray page(1024 * 1024 - 5, 'x');
    page += "/_tw/data/v1";
    write(dir.path() + "/index.html", page);
    EXPECT_TRUE(inspected(dir.path(), std::nullopt).usesProjectData);

    QTemporaryDir styled;
    write(styled.path() + "/index.html", "<p>");
    // The same path in a stylesheet must not set the flag.
    write(styled.path() + "/site.css", "a{background:url(/_tw/data/v1)}");
    EXPECT_FALSE(inspected(styled.path(), std::nullopt).usesProjectData);
}

TEST(BuildOutputInspector, SizesPathsAndDigestsReadAsTheUserSeesThem)
{
    EXPECT_EQ(formatMegabytes(0), "0.0 MB");
    EXPECT_EQ(formatMegabytes(1'500'000), "1.5 MB");
    // 9,999,999 bytes still gets a decimal and rounds up to 10.0; the decimal goes from 10,000,000
    // on.
    EXPECT_EQ(formatMegabytes(9'999'999), "10.0 MB");
    EXPECT_EQ(formatMegabytes(10'000'000), "10 MB");
    // The explicit length is needed because the first byte is zero and would otherwise end the
    // string.
    EXPECT_EQ(hexDigits(QByteArray("\x00\xab\x0f", 3)), (QStringList {"00", "ab", "0f"}));
    EXPECT_EQ(relativePath("/w/site/a/b.js", "/w/site"), "a/b.js");
    EXPECT_EQ(relativePath("/w/site/./a//b.js", "/w/site/"), "a/b.js");
    // The root must match as a whole folder name: /w/site2 merely starts with the same letters, so
    // the result falls back to the bare file name.
    EXPECT_EQ(relativePath("/w/site2/b.js", "/w/site"), "b.js");
    EXPECT_EQ(relativePath("/elsewhere/c.js", "/w/site"), "c.js");
}

} // namespace build_output_inspector_test

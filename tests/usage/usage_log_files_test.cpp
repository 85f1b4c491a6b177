// Where the CLIs keep their logs and how they are listed: Claude's project folder names as the CLI
// makes them, each agent's source, and the real file system's listings and walks (hidden entries
// never listed, subagents' logs found, a FIFO never read).
#include "test_environment.h"
#include "usage/usage_log_files.h"
#include "usage_log_fixtures.h"

#include <QDir>
#include <QSet>

#include <sys/stat.h>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace usage_log_files_test {

namespace {

using Kind = UsageSourceRef::Kind;

// The name field ends up in the gtest test name, which may hold just letters, digits and
// underscores, so a new case needs such a name and one not yet taken in its list.
struct FolderCase
{
    const char *name;
    QString path;
    QString folder;
};

class ClaudeProjectFolders : public testing::TestWithParam<FolderCase>
{
};

TEST_P(ClaudeProjectFolders, AreNamedAsTheCliNamesThem)
{
    EXPECT_EQ(encodedProjectDir(GetParam().path), GetParam().folder);
}

// The segment holds a dash, an underscore and a dot, so the expected name shows the last two
// turned into dashes while the dash stays.
const QString longSegment = "release-notes_2026.draft";
// A prefix of 14 units, eleven segments of 24 and ten slashes make 288 units; the cut to 277 ends
// the path inside the eleventh segment, after "release-notes". That is past 200, so the encoded
// name has to be shortened.
const QString longPath
    = QString("/home/me/work/" + QStringList(11, longSegment).join('/')).left(277);

// Lengths and replacements go by UTF-16 unit: after "/home/me" the slash, the emoji's two
// surrogates and the space give four dashes. A precomposed accented letter is replaced too, not
// kept as a letter. In the long case the first 200 units stay, ending in "release-not", and a dash
// and the hash follow; a path of exactly 200 units gets no hash.
INSTANTIATE_TEST_SUITE_P(
    Paths, ClaudeProjectFolders,
    testing::Values(
        FolderCase {"Root", "/", "-"}, FolderCase {"Empty", "", ""},
        FolderCase {"DotsAndUnderscores", "/Users/me/my.app_2", "-Users-me-my-app-2"},
        FolderCase {"AnEmojiIsTwoUnits", QString::fromUtf8("/home/me/🚀 launch"),
                    "-home-me----launch"},
        FolderCase {"ADecomposedAccentKeepsItsLetter", QString::fromUtf8("/home/me/cafe\u0301"),
                    "-home-me-cafe-"},
        FolderCase {"APrecomposedAccentIsOneUnit", QString::fromUtf8("/home/me/caf\u00e9"),
                    "-home-me-caf-"},
        FolderCase {"PastTwoHundredUnitsTheNameTakesTheHash", longPath,
                    "-home-me-work-release-notes-2026-draft-release-notes-2026-draft-release-notes-"
                    "2026-draft-release-notes-2026-draft-release-notes-2026-draft-release-notes-"
                    "2026-draft-release-notes-2026-draft-release-not-g94dar"},
        FolderCase {"ExactlyTwoHundredUnitsStay", "/" + QString(199, 'a'),
                    "-" + QString(199, 'a')}),
    [](const auto &info) { return std::string(info.param.name); });

// homeFolder marks the cases that fall back to the home folder. It must be true for a Claude case
// without a workingDirectory, because the test dereferences the optional otherwise.
struct SourceCase
{
    const char *name;
    QString cliKind;
    std::optional<QString> workingDirectory;
    Kind kind;
    bool homeFolder = false;
};

class AgentSources : public testing::TestWithParam<SourceCase>
{
};

TEST_P(AgentSources, FollowThePanesCliKind)
{
    const UsageSourceRef source
        = UsageSourceRef::forAgent("ada", GetParam().cliKind, GetParam().workingDirectory);
    EXPECT_EQ(source.agentID, QString("ada"));
    EXPECT_EQ(source.kind, GetParam().kind);
    if (GetParam().kind == Kind::ClaudeProject) {
        const QString folder
            = GetParam().homeFolder ? QDir::homePath() : *GetParam().workingDirectory;
        // The expected name comes from encodedProjectDir itself, whose results
        // ClaudeProjectFolders pins down; what is tested here is which folder was chosen.
        EXPECT_EQ(source.encodedDir, encodedProjectDir(folder));
    } else {
        EXPECT_TRUE(source.encodedDir.isEmpty());
    }
    // A Codex agent's sessions are those begun in its working directory, written cleanly.
    if (GetParam().kind == Kind::CodexSession)
        EXPECT_EQ(source.workingDirectory,
                  GetParam().homeFolder ? QDir::homePath() : QString("/work/proj"));
    else
        EXPECT_TRUE(source.workingDirectory.isEmpty());
}

// An unset folder and an empty one both lead a Claude agent to the home folder. The Codex path
// "/work/proj/" must come back without its trailing slash, and the kind is matched with case, so
// "Claude" is unsupported.
INSTANTIATE_TEST_SUITE_P(
    Kinds, AgentSources,
    testing::Values(
        SourceCase {"Claude", "claude", "/work/proj", Kind::ClaudeProject},
        SourceCase {"ClaudeWithoutFolder", "claude", std::nullopt, Kind::ClaudeProject, true},
        SourceCase {"ClaudeWithAnEmptyFolder", "claude", "", Kind::ClaudeProject, true},
        SourceCase {"Codex", "codex", "/work/proj/", Kind::CodexSession},
        SourceCase {"CodexWithoutFolder", "codex", std::nullopt, Kind::CodexSession, true},
        SourceCase {"Cursor", "cursor", "/work/proj", Kind::Cursor},
        SourceCase {"CapitalisedIsUnsupported", "Claude", "/work", Kind::Unsupported},
        SourceCase {"Antigravity", "antigravity", "/work", Kind::Unsupported},
        SourceCase {"Ollama", "ollama", "/work", Kind::Unsupported},
        SourceCase {"Shell", "shell", "/work", Kind::Unsupported}),
    [](const auto &info) { return std::string(info.param.name); });

// A plain TEST can share the fixture's name because the parameterised cases run under the suite
// name Kinds/AgentSources.
TEST(AgentSources, DifferInTheirFolder)
{
    const UsageSourceRef a = UsageSourceRef::forAgent("ada", "claude", "/work/a");
    const UsageSourceRef b = UsageSourceRef::forAgent("ada", "claude", "/work/b");
    EXPECT_NE(a, b);
    // The second a has to be found in the set again, which needs the hash and the equality to
    // agree: three values go in, two remain.
    EXPECT_EQ((QSet<UsageSourceRef> {a, b, a}).size(), 2);
}

// Sorting frees the comparisons from the order in which a directory is listed. Duplicates are
// kept, so a file listed twice fails the test.
QStringList paths(const QList<UsageLogFile> &files)
{
    QStringList out;
    for (const UsageLogFile &file : files)
        out << file.path;
    out.sort();
    return out;
}

class LocalLogs : public testing::Test
{
protected:
    // The two paths below are built from home, and members are initialised in the order of their
    // declaration, so home has to stay before them.
    QString home = TestSupport::testHome();
    QString project = home + "/.claude/projects/-work-proj";
    QString sessions = home + "/.codex/sessions";
    LocalUsageLogFS fs;

    // The log is written with a line feed after the bytes, so the default "{}" makes three bytes
    // on disk; the size and read checks rely on that.
    void write(const QString &path, const QByteArray &bytes = "{}")
    {
        UsageLogFixtures::writeLog(path, {bytes});
    }
};

TEST_F(LocalLogs, AClaudeFolderListsItsLogsAndItsSubagentsLogs)
{
    write(project + "/s1.jsonl");
    write(project + "/s2.jsonl");
    // The decoys start here: a suffix in capitals, a hidden file, another suffix, a subagent file
    // without the "agent-" prefix, a folder other than subagents, and a hidden session folder.
    write(project + "/notes.JSONL");
    write(project + "/.hidden.jsonl");
    write(project + "/readme.txt");
    write(project + "/s1/subagents/agent-7f3a.jsonl");
    write(project + "/s1/subagents/summary.jsonl");
    write(project + "/s1/tool-results/t.jsonl");
    write(project + "/.s0/subagents/agent-old.jsonl");
    QDir().mkpath(project + "/folder.jsonl");
    // Opening a FIFO for reading normally waits for a writer, so a read that did not look at the
    // file type first could hang the test. The writes above have already made the folder that
    // mkfifo needs.
    ASSERT_EQ(mkfifo(QFile::encodeName(project + "/pipe.jsonl").constData(), 0600), 0);

    const std::optional<UsageLogFS::ClaudeLogs> logs = fs.listClaudeLogs(project);
    ASSERT_TRUE(logs);
    EXPECT_EQ(paths(logs->sessions), QStringList({project + "/s1.jsonl", project + "/s2.jsonl"}));
    EXPECT_EQ(paths(logs->subagents), QStringList {project + "/s1/subagents/agent-7f3a.jsonl"});
    // Both sessions hold the same three bytes, so the checks on the first one hold whichever file
    // is listed first.
    const UsageLogFile first = logs->sessions.first();
    EXPECT_EQ(first.size, 3);
    EXPECT_EQ(first.mtime, QFileInfo(first.path).lastModified().toUTC());
    EXPECT_EQ(fs.read(project + "/s1.jsonl"), QByteArray("{}\n"));
    EXPECT_EQ(fs.read(project + "/pipe.jsonl"), std::nullopt) << "never blocks on a FIFO";
    EXPECT_EQ(fs.read(project + "/missing.jsonl"), std::nullopt);
}

TEST_F(LocalLogs, AMissingClaudeFolderIsNoneAndAMissingCodexFolderIsEmpty)
{
    // No value means that the folder does not exist, an empty result that it exists without logs.
    // Nothing may create the project folder before this line.
    EXPECT_EQ(fs.listClaudeLogs(project), std::nullopt);
    QDir().mkpath(project);
    ASSERT_TRUE(fs.listClaudeLogs(project));
    EXPECT_TRUE(fs.listClaudeLogs(project)->sessions.isEmpty());
    EXPECT_TRUE(fs.listRollouts(sessions + "/2026").isEmpty());
    qint64 visited = 0;
    EXPECT_TRUE(fs.walkRollouts(sessions, visited).isEmpty());
    EXPECT_EQ(visited, 0);
}

TEST_F(LocalLogs, TheCodexWalkFindsRolloutsAtAnyDepthAndSkipsHiddenFolders)
{
    write(sessions + "/2026/02/28/rollout-2026-02-28T09-00-00-a.jsonl");
    write(sessions + "/2026/03/01/rollout-2026-03-01T10-00-00-b.jsonl");
    // This file and the next are visited but not returned: one has its suffix in capitals, the
    // other lacks the "rollout-" prefix.
    write(sessions + "/2026/03/01/rollout-c.JSONL");
    write(sessions + "/2026/03/01/a.jsonl");
    write(sessions + "/.archive/2025/rollout-old.jsonl");
    write(sessions + "/.archive/2025/rollout-older.jsonl");
    qint64 visited = 0;
    EXPECT_EQ(paths(fs.walkRollouts(sessions, visited)),
              QStringList({sessions + "/2026/02/28/rollout-2026-02-28T09-00-00-a.jsonl",
                           sessions + "/2026/03/01/rollout-2026-03-01T10-00-00-b.jsonl"}));
    // 2026, 02, 28, its rollout, 03, 01 and its three files; nothing of the hidden folder.
    EXPECT_EQ(visited, 9);
    // A link back up the tree is an entry like any other, never walked into.
    ASSERT_TRUE(QFile::link(sessions, sessions + "/2026/loop"));
    // The count starts again from zero, so 10 is the nine entries from before plus the link
    // itself. Following the link would find the same rollouts again and return more than two.
    visited = 0;
    EXPECT_EQ(fs.walkRollouts(sessions, visited).size(), 2);
    EXPECT_EQ(visited, 10);
    EXPECT_EQ(paths(fs.listRollouts(sessions + "/2026/03/01")),
              QStringList {sessions + "/2026/03/01/rollout-2026-03-01T10-00-00-b.jsonl"});
}

} // namespace

} // namespace usage_log_files_test

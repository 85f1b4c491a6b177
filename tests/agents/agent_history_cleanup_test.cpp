/*
 * Checks how past sessions are cleared from the agents' own histories: Claude transcripts are
 * moved to a history folder and deleted there later, and Codex is asked to archive its threads.
 * The first tests cover the pure rules for folder names, containment and session records. The
 * fixture then works on real files under a test home, with a manual clock and a fake `codex`
 * script that logs its arguments. Its helpers give files an age relative to that clock, and tests
 * run a sweep or end a session and look at what is left.
 */
#include "agents/adapters/agent_history_cleanup.h"
#include "agents/adapters/cli_invoke.h"

#include "manual_clock.h"
#include "task_runner.h"
#include "test_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

// The file's own namespace: test programs compile several files as one unit.
namespace agent_history_cleanup_test {

using namespace std::chrono_literals;
using TestSupport::ManualClock;
using TestSupport::runTask;
using TestSupport::testHome;
using TestSupport::waitUntil;

namespace {

// Written in capitals so that tests can see ids being lowered. The second id has no letters and
// reads the same either way; the fake `codex` fails for it.
const QString uuidA = QStringLiteral("0E4F9F8C-2B1A-4C3D-9E8F-1A2B3C4D5E6F");
const QString uuidB = QStringLiteral("11111111-2222-4333-8444-555555555555");

// Creates missing parent folders and replaces existing content. The file is closed on return, so
// touch() has to come afterwards: a later write would set a new modification time.
void writeFile(const QString &path, const QByteArray &content = "x")
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

void touch(const QString &path, const QDateTime &at)
{
    const qint64 seconds = at.toSecsSinceEpoch();
    // Access time, then modification time, in whole seconds; comparisons of file times must
    // therefore be made in seconds.
    timespec times[2] = {{time_t(seconds), 0}, {time_t(seconds), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// One working folder and the project folder name expected for it; no value means that no name can
// be made.
struct NameCase
{
    const char *name;
    QString cwd;
    std::optional<QString> project;
};

class ClaudeProjectName : public testing::TestWithParam<NameCase>
{
};

TEST_P(ClaudeProjectName, ReplacesAllButAsciiLettersAndDigits)
{
    EXPECT_EQ(AgentHistory::claudeProjectName(GetParam().cwd), GetParam().project);
}

// Each UTF-16 unit other than an ASCII letter or digit becomes one dash. The emoji takes two
// units, so "/a/" plus the emoji gives "-a-" and two more dashes. The limit is 200 characters: a
// slash with 199 letters passes, and one with 200 is refused.
INSTANTIATE_TEST_SUITE_P(
    Names, ClaudeProjectName,
    testing::Values(NameCase {"Plain", "/home/ann/work_1", "-home-ann-work-1"},
                    NameCase {"TrailingSlashes", "/home/ann//", "-home-ann"},
                    NameCase {"OutsideTheBasicPlane", "/a/\U0001F600", "-a---"},
                    NameCase {"Root", "/", std::nullopt}, NameCase {"Empty", "", std::nullopt},
                    NameCase {"TooLong", "/" + QString(200, 'a'), std::nullopt},
                    NameCase {"AtTheLimit", "/" + QString(199, 'a'), "-" + QString(199, 'a')}),
    [](const testing::TestParamInfo<NameCase> &info) { return info.param.name; });

struct InsideCase
{
    const char *name;
    QString path;
    QString root;
    bool inside;
};

class StrictlyInside : public testing::TestWithParam<InsideCase>
{
};

TEST_P(StrictlyInside, NeverTheRootItselfNorBelowSlash)
{
    EXPECT_EQ(AgentHistory::isStrictlyInside(GetParam().path, GetParam().root), GetParam().inside);
}

// Paths are compared by folder, not as text: "/w/seat" begins with "/w/s" but is not inside it,
// and "/w/s/../x" resolves to "/w/x". An empty root or "/" contains nothing, so a badly set root
// cannot take in the whole disk.
INSTANTIATE_TEST_SUITE_P(Paths, StrictlyInside,
                         testing::Values(InsideCase {"Below", "/w/s/seat", "/w/s", true},
                                         InsideCase {"TheRoot", "/w/s/", "/w/s", false},
                                         InsideCase {"SharedPrefix", "/w/seat", "/w/s", false},
                                         InsideCase {"DotDotLeaves", "/w/s/../x", "/w/s", false},
                                         InsideCase {"SlashRoot", "/w", "/", false},
                                         InsideCase {"EmptyRoot", "/w", "", false}),
                         [](const testing::TestParamInfo<InsideCase> &info) {
                             return info.param.name;
                         });

TEST(CodexThreads, MatchTheFolderWithOrWithoutATrailingSlashAndNeedAUuid)
{
    // Builds the session_meta record that ties a Codex thread to its folder. Passing both values
    // to one arg() call fills them in a single pass, so a "%2" inside the folder would stay as it
    // is.
    const auto record = [](const QString &cwd, const QString &id) {
        return QStringLiteral(R"({"type":"session_meta","payload":{"cwd":"%1","id":"%2"}})")
            .arg(cwd, id);
    };
    EXPECT_EQ(AgentHistory::codexSeatThreadID(record("/w/s/seat/", uuidA), "/w/s/seat"),
              uuidA.toLower());
    EXPECT_EQ(AgentHistory::codexSeatThreadID(record("/w/s/seat", "not-a-uuid"), "/w/s/seat"),
              std::nullopt);
    EXPECT_EQ(AgentHistory::codexSeatThreadID(record("/w/s/other", uuidA), "/w/s/seat"),
              std::nullopt);
    // This variant takes the folder of all workspaces instead of one seat, so a thread of the
    // user's own project outside it gives nothing.
    EXPECT_EQ(AgentHistory::codexSeatThreadInWorkspaces(record("/home/me/own", uuidA), "/w/s"),
              std::nullopt);
    EXPECT_EQ(AgentHistory::codexSeatThreadInWorkspaces(record("/w/s/seat", uuidB), "/w/s"), uuidB);
    // Counts back day by day across the month's end; 2026 is no leap year, so 28 February follows
    // 1 March.
    EXPECT_EQ(AgentHistory::codexDateFolders(QDateTime(QDate(2026, 3, 1), QTime(12, 0)), 3),
              (QStringList {"2026/03/01", "2026/02/28", "2026/02/27"}));
}

// A temporary home with the application's workspaces folder, Claude's projects and Codex's
// sessions, and a fake `codex` on the login shell's PATH that records what it is asked.
class HistoryCleanup : public testing::Test
{
protected:
    void SetUp() override
    {
        // A login bash reads ~/.profile, which puts the tools folder first on PATH, so the fake
        // `codex` is found before an installed one.
        TestSupport::setTestEnv("SHELL", "/bin/bash");
        // Variables set on the machine would lead the folders away from the test home.
        TestSupport::unsetTestEnv("CLAUDE_CONFIG_DIR");
        TestSupport::unsetTestEnv("CODEX_HOME");
        writeFile(testHome() + "/.profile", "PATH=\"$HOME/tools:$PATH\"; export PATH\n");
        // Each call adds its arguments as one line to codex.log. The second argument is the thread
        // id; an id beginning with 11111111, as uuidB does, is logged but ends with exit code 3.
        writeFile(testHome() + "/tools/codex",
                  "#!/bin/sh\necho \"$@\" >> \"$HOME/codex.log\"\n"
                  "case \"$2\" in 11111111*) exit 3 ;; esac\n");
        // writeFile() sets no execute permission, and without it the shell could not run the
        // script.
        QFile::setPermissions(testHome() + "/tools/codex",
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                  | QFileDevice::ExeOwner);
        folders = AgentHistoryFolders::fromEnvironment(testHome() + "/app/workspaces");
        // The preference is passed as a function, so a test can change keepOut after the object
        // has been built.
        cleanup = std::make_unique<AgentHistoryCleanup>(
            folders, [this] { return keepOut; }, invoke, clock);
    }

    QString seat() const { return folders.workspaces + "/ws1/seat-a"; }
    // Dereferences the name without a test, so `cwd` must be a folder that has one: not empty, not
    // "/" and not too long.
    QString projectOf(const QString &cwd) const
    {
        return folders.claudeProjects() + "/" + *AgentHistory::claudeProjectName(cwd);
    }
    QString historyOf(const QString &cwd) const
    {
        return folders.history() + "/" + *AgentHistory::claudeProjectName(cwd);
    }
    // A transcript recording its working folder, last modified `age` ago.
    QString transcript(const QString &cwd, const QString &name, std::chrono::seconds age)
    {
        const QString path = projectOf(cwd) + "/" + name;
        writeFile(path, QStringLiteral("{\"type\":\"user\",\"cwd\":\"%1\"}\n").arg(cwd).toUtf8());
        touch(path, clock.now().addSecs(-age.count()));
        return path;
    }
    // The file goes into the folder of the clock's current day whatever its `age`; only its
    // modification time shows the age.
    QString codexThread(const QString &cwd, const QString &id, std::chrono::seconds age)
    {
        const QString path = folders.codexSessions() + "/"
            + AgentHistory::codexDateFolders(clock.now(), 1).first() + "/rollout-" + id + ".jsonl";
        writeFile(path,
                  QStringLiteral(R"({"type":"session_meta","payload":{"cwd":"%1","id":"%2"}})"
                                 "\n{}\n")
                      .arg(cwd, id)
                      .toUtf8());
        touch(path, clock.now().addSecs(-age.count()));
        return path;
    }
    // Sorted, so tests do not depend on the order in which threads are archived. No log file means
    // that `codex` was never run.
    QStringList codexCalls() const
    {
        QFile log(testHome() + "/codex.log");
        if (!log.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
        lines.sort();
        return lines;
    }
    // The spy has to exist before the call, or a signal sent during it would be missed. After
    // three seconds the wait ends without failing, and the test's own checks then decide.
    void endSession(const std::optional<QString> &cwd, const QString &kind, bool stillInUse = false)
    {
        QSignalSpy done(cleanup.get(), &AgentHistoryCleanup::sessionCleanedUp);
        cleanup->sessionEnded(cwd, kind, stillInUse);
        waitUntil([&] { return done.count() > 0; }, 3s);
    }

    // The order of the members matters: `invoke` is built from the clock, and `cleanup`, declared
    // last, is destroyed first, while everything it was given still exists.
    ManualClock clock {QDateTime::currentDateTime()};
    CLIInvoke invoke {clock};
    AgentHistoryFolders folders;
    bool keepOut = true;
    std::unique_ptr<AgentHistoryCleanup> cleanup;
};

TEST_F(HistoryCleanup, ASessionEndMovesOnlyUuidNamedEntriesAndReplacesAnOlderCopy)
{
    const QString file = transcript(seat(), uuidA + ".jsonl", 10s);
    // The second entry is a folder: a UUID name is what counts, for files and folders alike, so
    // memory.md stays where it is.
    writeFile(projectOf(seat()) + "/" + uuidB + "/part.jsonl");
    writeFile(projectOf(seat()) + "/memory.md");
    writeFile(historyOf(seat()) + "/" + uuidA + ".jsonl", "older");

    endSession(seat(), "claude");
    EXPECT_FALSE(QFileInfo::exists(file));
    QFile moved(historyOf(seat()) + "/" + uuidA + ".jsonl");
    ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
    EXPECT_NE(moved.readAll(), "older") << "the newer one replaces it";
    // The move sets a new time instead of keeping the transcript's own, which was ten seconds
    // older. The fourteen days until deletion count from it.
    EXPECT_EQ(QFileInfo(moved).lastModified().toSecsSinceEpoch(), clock.now().toSecsSinceEpoch())
        << "stamped with the move";
    EXPECT_TRUE(QFileInfo::exists(historyOf(seat()) + "/" + uuidB + "/part.jsonl"));
    EXPECT_TRUE(QFileInfo::exists(projectOf(seat()) + "/memory.md"));
    EXPECT_TRUE(codexCalls().isEmpty()) << "Codex is asked only after a Codex pane";
}

// Each call has one reason to be ignored: the workspaces folder itself, a folder outside it, no
// folder, a seat still in use, and the preference switched off.
TEST_F(HistoryCleanup, NothingHappensOutsideTheSeatsWhileInUseOrWithThePreferenceOff)
{
    const QString root = transcript(folders.workspaces, uuidA + ".jsonl", 1h);
    const QString own = transcript(testHome() + "/code", uuidA + ".jsonl", 1h);
    const QString busy = transcript(seat(), uuidA + ".jsonl", 1h);
    cleanup->sessionEnded(folders.workspaces, "claude", false);
    cleanup->sessionEnded(testHome() + "/code", "claude", false);
    cleanup->sessionEnded(std::nullopt, "claude", false);
    cleanup->sessionEnded(seat(), "claude", true);
    keepOut = false;
    cleanup->sessionEnded(seat(), "claude", false);
    // Lets work that was queued run before the files are checked.
    QCoreApplication::processEvents();
    for (const QString &path : {root, own, busy})
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
}

TEST_F(HistoryCleanup, ASweepLeavesRecentTranscriptsASessionEndDoesNot)
{
    // Five minutes counts as recent and eleven as idle, so the sweep's limit lies between them.
    // The end of the session needs no such wait and moves the recent one too.
    const QString recent = transcript(seat(), uuidA + ".jsonl", 5min);
    const QString idle = transcript(seat(), uuidB + ".jsonl", 11min);
    const QString own = transcript(testHome() + "/code", uuidB + ".jsonl", 1h);
    runTask(cleanup->sweep());
    EXPECT_TRUE(QFileInfo::exists(recent));
    EXPECT_FALSE(QFileInfo::exists(idle));
    EXPECT_TRUE(QFileInfo::exists(own)) << "the user's own project is no seat";
    endSession(seat(), "claude");
    EXPECT_FALSE(QFileInfo::exists(recent));
}

TEST_F(HistoryCleanup, MovedHistoryIsDeletedFourteenDaysLaterWithItsEmptiedFolder)
{
    transcript(seat(), uuidA + ".jsonl", 10s);
    endSession(seat(), "claude");
    const QString moved = historyOf(seat()) + "/" + uuidA + ".jsonl";
    ASSERT_TRUE(QFileInfo::exists(moved));
    // One second short of fourteen days the file is still there; at exactly fourteen days the next
    // sweep deletes it, and its folder once nothing is left inside.
    clock.advance(std::chrono::hours(24 * 14) - 1s);
    runTask(cleanup->sweep());
    EXPECT_TRUE(QFileInfo::exists(moved));
    clock.advance(1s);
    runTask(cleanup->sweep());
    EXPECT_FALSE(QFileInfo::exists(moved));
    EXPECT_FALSE(QFileInfo::exists(historyOf(seat())));
}

TEST_F(HistoryCleanup, CodexArchivesEachSeatThreadOnceAndNeverTheUsersOwn)
{
    codexThread(seat(), uuidA, 1min);
    codexThread(seat() + "/", uuidB, 1min);
    // Turning the one zero of the lowered id into an "a" gives a third valid UUID, so this thread
    // could only be passed over because of its folder.
    codexThread(testHome() + "/code", uuidA.toLower().replace('0', 'a'), 1min);
    runTask(cleanup->sweep());
    EXPECT_TRUE(codexCalls().isEmpty()) << "threads written a minute ago are not idle";

    endSession(seat(), "codex");
    // Both appear although the script fails for uuidB: one failed archive does not keep the other
    // from being asked for. The folder with the trailing slash counts as the same seat.
    EXPECT_EQ(codexCalls(), (QStringList {"archive " + uuidA.toLower(), "archive " + uuidB}));

    // The first two entries are one thread in two spellings and must lead to a single call, which
    // raises the count from one to two. The invalid id never reaches `codex`.
    runTask(cleanup->archiveCodexThreads({uuidA, uuidA.toLower(), "not-a-uuid"}));
    EXPECT_EQ(codexCalls().count("archive " + uuidA.toLower()), 2) << "one more, once";
    EXPECT_EQ(codexCalls().filter("not-a-uuid").size(), 0);
}

TEST(HistoryFolders, AnEmptyClaudeConfigDirMeansTheHomeFolder)
{
    // Set but empty, which must be treated like a variable that is not set, or the path would
    // begin at "/projects".
    TestSupport::setTestEnv("CLAUDE_CONFIG_DIR", "");
    TestSupport::setTestEnv("CODEX_HOME", "/tmp/codex-home");
    const AgentHistoryFolders folders
        = AgentHistoryFolders::fromEnvironment("/data/app/workspaces");
    EXPECT_EQ(folders.claudeProjects(), QDir::homePath() + "/.claude/projects");
    EXPECT_EQ(folders.codexSessions(), "/tmp/codex-home/sessions");
    // The history folder lies beside the workspaces folder, under the same parent.
    EXPECT_EQ(folders.history(), "/data/app/agent-history/claude");
    // The environment belongs to the whole process, so a value left here would reach the tests
    // that run afterwards.
    TestSupport::unsetTestEnv("CODEX_HOME");
}

} // namespace

} // namespace agent_history_cleanup_test

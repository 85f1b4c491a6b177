/*
 * Moves the transcripts agent seats leave in Claude's projects folder to a history folder, deletes
 * them there after 14 days, and archives the seats' Codex threads by command. The free functions
 * do the file work, with folders and time passed in; the class runs them on its one-thread pool,
 * then awaits the archive commands. When a pane ends, its folder is handled without an idle check,
 * while a sweep takes only entries idle for ten minutes. Project names are lossy, so a sweep goes
 * by the working folder recorded inside a transcript.
 */
#include "agents/adapters/agent_history_cleanup.h"

#include "agents/adapters/cli_invoke.h"
#include "agents/adapters/coding_tools.h"
#include "agents/adapters/shell_quote.h"
#include "foundation/logging.h"
#include "foundation/pool_work.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSet>
#include <QUuid>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

namespace {

QString envFolder(const char *name, const QString &fallback)
{
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

// A UUID in its 36-character text form, either letter case.
std::optional<QUuid> canonicalUuid(const QString &text)
{
    if (text.size() != 36)
        return std::nullopt;
    const QUuid uuid = QUuid::fromString(text);
    // A failed parse gives the null UUID, so that one is refused too. Writing the value back and
    // comparing refuses text that the parser read more loosely than the plain hyphenated form.
    if (uuid.isNull()
        || uuid.toString(QUuid::WithoutBraces).compare(text, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    return uuid;
}

bool isAsciiAlphanumeric(QChar c)
{
    // Spelled out because QChar::isLetterOrNumber() also accepts letters such as "é", which have
    // to become "-" in a project name.
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9');
}

void setModificationTime(const QString &path, const QDateTime &at)
{
    const qint64 ms = at.toMSecsSinceEpoch();
    timespec times[2];
    // Access and modification time get the same value: 1500 ms becomes 1 second and 500000000 ns.
    times[0].tv_sec = times[1].tv_sec = time_t(ms / 1000);
    times[0].tv_nsec = times[1].tv_nsec = long(ms % 1000) * 1000000L;
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0); // failure ignored
}

bool removeEntry(const QString &path)
{
    const QFileInfo info(path);
    // isDir() follows symbolic links, so a link to a folder is sent to the plain remove, which
    // deletes the link and leaves the folder it points to.
    if (info.isDir() && !info.isSymLink())
        return QDir(path).removeRecursively();
    return QFile::remove(path);
}

std::optional<QString> firstLineOf(const QString &file)
{
    // A first line longer than the head comes back cut off; it then fails to parse as JSON and the
    // file is passed over.
    const std::optional<QString> head = AgentHistory::readHead(file);
    if (!head)
        return std::nullopt;
    for (const QStringView piece : QStringView(*head).split(u'\n'))
        if (!piece.isEmpty())
            return piece.toString();
    return std::nullopt;
}

std::optional<QJsonObject> jsonObject(const QString &line)
{
    const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8());
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

} // namespace

AgentHistoryFolders AgentHistoryFolders::fromEnvironment(const QString &workspacesFolder)
{
    const QString home = QDir::homePath();
    return {workspacesFolder, envFolder("CLAUDE_CONFIG_DIR", home + QStringLiteral("/.claude")),
            envFolder("CODEX_HOME", home + QStringLiteral("/.codex"))};
}

QString AgentHistoryFolders::history() const
{
    // Normalizing first matters: with a trailing "/", path() would return the workspaces folder
    // itself instead of its parent. "/d/App/workspaces/" gives "/d/App/agent-history/claude".
    return QFileInfo(AgentHistory::normalizedPath(workspaces)).path()
        + QStringLiteral("/agent-history/claude");
}

namespace AgentHistory {

std::optional<QString> claudeProjectName(const QString &cwd)
{
    QString path = cwd;
    // "/d/My App/" becomes "-d-My-App". A lone "/" is kept by this loop, turns into "-" and is
    // refused below.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    for (QChar &c : path)
        if (!isAsciiAlphanumeric(c))
            c = QLatin1Char('-');
    if (path.isEmpty() || path.size() > 200 || path == QLatin1String("-"))
        return std::nullopt;
    return path;
}

QString normalizedPath(const QString &path)
{
    // Works on the text of the path: symbolic links are not resolved and the folder need not exist
    // any more. A relative path is taken from the current directory.
    QString normal = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    while (normal.size() > 1 && normal.endsWith(QLatin1Char('/')))
        normal.chop(1);
    return normal;
}

bool isStrictlyInside(const QString &path, const QString &root)
{
    if (root.isEmpty())
        return false;
    const QString r = normalizedPath(root);
    const QString p = normalizedPath(path);
    if (r == QLatin1String("/") || p == r)
        return false;
    // The added "/" keeps siblings out: "/d/ws2" starts with "/d/ws" but is not inside it.
    return p.startsWith(r + QLatin1Char('/'));
}

std::optional<QString> readHead(const QString &file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The cut may fall in the middle of a line or character. Callers parse line by line, so a
    // broken last line is dropped as invalid JSON.
    const QByteArray bytes = in.read(headBytes);
    if (bytes.isEmpty())
        return std::nullopt;
    return QString::fromUtf8(bytes);
}

std::optional<QString> cwdFromTranscriptHead(const QString &head)
{
    for (const QStringView line : QStringView(head).split(u'\n', Qt::SkipEmptyParts)) {
        // A cheap text test that spares parsing the lines that cannot hold the key. It also
        // matches a nested "cwd", hence the lookup at the top level below.
        if (!line.contains(u"\"cwd\""))
            continue;
        const std::optional<QJsonObject> object = jsonObject(line.toString());
        if (!object)
            continue;
        const QJsonValue cwd = object->value(QStringLiteral("cwd"));
        if (cwd.isString() && !cwd.toString().isEmpty())
            return cwd.toString();
    }
    return std::nullopt;
}

std::optional<QString> firstRecordedCwd(const QString &projectFolder)
{
    const QFileInfoList entries
        = QDir(projectFolder)
              .entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                             QDir::Unsorted);
    // Entries come in file-system order, so when transcripts disagree, which folder is returned is
    // not fixed. The sweep checks the answer against the project's name.
    for (const QFileInfo &entry : entries) {
        if (entry.suffix() != QLatin1String("jsonl"))
            continue;
        if (const std::optional<QString> head = readHead(entry.filePath()))
            if (std::optional<QString> cwd = cwdFromTranscriptHead(*head))
                return cwd;
    }
    return std::nullopt;
}

int moveClaudeSessions(const AgentHistoryFolders &folders, const QString &cwd, const QDateTime &now,
                       bool onlyIdle)
{
    const std::optional<QString> project = claudeProjectName(cwd);
    if (!project)
        return 0;
    const QDir source(folders.claudeProjects() + QLatin1Char('/') + *project);
    if (!source.exists())
        return 0;
    const QStringList names = source.entryList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
    const QString destination = folders.history() + QLatin1Char('/') + *project;
    int moved = 0;
    for (const QString &name : names) {
        // A session can be a file "<uuid>.jsonl" or a folder "<uuid>"; both pass with the ending
        // removed. Anything else in the project stays where it is.
        const QString stem = name.endsWith(QLatin1String(".jsonl")) ? name.chopped(6) : name;
        if (!canonicalUuid(stem))
            continue;
        const QString from = source.filePath(name);
        if (onlyIdle) {
            const QDateTime modified = QFileInfo(from).lastModified();
            // 599 seconds since the last change still counts as busy, 600 as idle. A time in the
            // future gives a negative number and so counts as busy, while an unreadable time does
            // not hold the entry back.
            if (modified.isValid() && modified.secsTo(now) < idleSeconds)
                continue;
        }
        const QString to = destination + QLatin1Char('/') + name;
        const auto failed = [&name](const char *what) {
            qCCritical(lcAgentHistory).noquote() << "claude move failed:" << name << what;
        };
        // Made only once there is an entry to move, so a project without sessions leaves no empty
        // history folder. mkpath() also succeeds when the folder is already there.
        if (!QDir().mkpath(destination)) {
            failed("could not create the history folder");
            continue;
        }
        // QDir::rename() does not replace an existing entry, so an older copy has to go first.
        // exists() follows links and reports a dangling one as absent, which is why isSymLink() is
        // asked too.
        if (QFileInfo::exists(to) || QFileInfo(to).isSymLink()) {
            if (!removeEntry(to)) {
                failed("could not remove the older copy");
                continue;
            }
        }
        if (!QDir().rename(from, to)) {
            failed("could not move the entry");
            continue;
        }
        // Starts the 14 days at the move. With its old time kept, a transcript last written 20
        // days ago would be deleted by the prune that follows in the same sweep.
        setModificationTime(to, now);
        ++moved;
    }
    if (moved > 0)
        qCInfo(lcAgentHistory).noquote()
            << QStringLiteral("claude: moved %1 session(s) out of %2").arg(moved).arg(*project);
    return moved;
}

void pruneClaudeHistory(const AgentHistoryFolders &folders, const QDateTime &now)
{
    const QDir history(folders.history());
    if (!history.exists())
        return;
    const QDir::Filters all = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
    for (const QFileInfo &project :
         history.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QDir folder(project.filePath());
        for (const QFileInfo &entry : folder.entryInfoList(all, QDir::Unsorted)) {
            const QDateTime modified = entry.lastModified();
            // Relies on the stamp set by moveClaudeSessions(). An entry exactly 14 days old goes;
            // one whose time cannot be read stays.
            if (modified.isValid() && modified.secsTo(now) >= keepSeconds)
                removeEntry(entry.filePath()); // a failure is ignored
        }
        // Listed afresh after the deletions, hidden entries included, so a folder still holding
        // anything is kept.
        if (folder.entryList(all).isEmpty())
            QDir().rmdir(project.filePath());
    }
}

void sweepClaudeProjects(const AgentHistoryFolders &folders, const QDateTime &now)
{
    const std::optional<QString> workspacesProject = claudeProjectName(folders.workspaces);
    if (!workspacesProject)
        return;
    // The "-" stands for the "/" after the workspaces folder: for "/d/ws" the prefix "-d-ws-"
    // takes "-d-ws-a" but not "-d-ws2-a". It is only a first filter, as "/d/ws/a" and "/d/ws-a"
    // share the name "-d-ws-a".
    const QString prefix = *workspacesProject + QLatin1Char('-');
    const QDir projects(folders.claudeProjects());
    for (const QString &name : projects.entryList(
             QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Unsorted)) {
        if (!name.startsWith(prefix) || name.size() <= prefix.size())
            continue;
        const std::optional<QString> cwd = firstRecordedCwd(projects.filePath(name));
        // A name the lossy naming shares with another working folder is left alone.
        if (!cwd || !isStrictlyInside(*cwd, folders.workspaces) || claudeProjectName(*cwd) != name)
            continue;
        // Idle only, because a sweep does not know whether an agent is still writing there.
        moveClaudeSessions(folders, *cwd, now, true);
    }
}

QStringList codexDateFolders(const QDateTime &from, int days)
{
    QStringList out;
    const QDate today = from.toLocalTime().date();
    // At least one day is listed, so 0 or a negative count still gives today. Three days from 1
    // March in a leap year give 03/01, 02/29 and 02/28.
    for (int offset = 0; offset < std::max(days, 1); ++offset) {
        const QDate day = today.addDays(-offset);
        if (day.isValid())
            out.append(QString::asprintf("%04d/%02d/%02d", day.year(), day.month(), day.day()));
    }
    return out;
}

std::optional<QString> codexSeatThreadID(const QString &firstLine, const QString &cwd)
{
    const std::optional<QJsonObject> record = jsonObject(firstLine);
    if (!record
        || record->value(QStringLiteral("type")).toString() != QLatin1String("session_meta"))
        return std::nullopt;
    const QJsonValue payload = record->value(QStringLiteral("payload"));
    if (!payload.isObject())
        return std::nullopt;
    const QJsonValue recorded = payload.toObject().value(QStringLiteral("cwd"));
    // Both sides are normalized, so a trailing "/" or a ".." does not hide a match; letter case
    // still counts.
    if (!recorded.isString() || normalizedPath(recorded.toString()) != normalizedPath(cwd))
        return std::nullopt;
    const QJsonValue id = payload.toObject().value(QStringLiteral("id"));
    const std::optional<QUuid> uuid = id.isString() ? canonicalUuid(id.toString()) : std::nullopt;
    if (!uuid)
        return std::nullopt;
    return uuid->toString(QUuid::WithoutBraces).toLower();
}

std::optional<QString> codexSeatThreadInWorkspaces(const QString &firstLine,
                                                   const QString &workspaces)
{
    const std::optional<QJsonObject> record = jsonObject(firstLine);
    if (!record)
        return std::nullopt;
    // A missing or non-object payload turns into an empty object here, so the cwd test below
    // covers that case as well.
    const QJsonValue cwd
        = record->value(QStringLiteral("payload")).toObject().value(QStringLiteral("cwd"));
    if (!cwd.isString() || !isStrictlyInside(cwd.toString(), workspaces))
        return std::nullopt;
    // Given the record's own folder, the comparison in there holds by itself; what it adds is the
    // check of the record type and of the id.
    return codexSeatThreadID(firstLine, cwd.toString());
}

QStringList codexThreadsOf(const AgentHistoryFolders &folders, const QString &cwd,
                           const QDateTime &now)
{
    QStringList ids;
    // A thread filed under an earlier day is not found here; idleCodexSeatThreads() walks the
    // whole sessions folder and picks it up in a sweep.
    for (const QString &day : codexDateFolders(now, 3)) {
        const QDir folder(folders.codexSessions() + QLatin1Char('/') + day);
        for (const QFileInfo &file : folder.entryInfoList(QDir::Files | QDir::Hidden)) {
            if (file.suffix() != QLatin1String("jsonl"))
                continue;
            if (const std::optional<QString> line = firstLineOf(file.filePath()))
                if (std::optional<QString> id = codexSeatThreadID(*line, cwd))
                    ids.append(*id);
        }
    }
    return ids;
}

QStringList idleCodexSeatThreads(const AgentHistoryFolders &folders, const QDateTime &now)
{
    QStringList ids;
    QDirIterator walk(folders.codexSessions(), QDir::Files | QDir::Hidden,
                      QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QFileInfo file(walk.next());
        if (file.suffix() != QLatin1String("jsonl"))
            continue;
        const QDateTime modified = file.lastModified();
        // Tested before the file is opened, so busy transcripts are not read at all.
        if (!modified.isValid() || modified.secsTo(now) < idleSeconds)
            continue;
        if (const std::optional<QString> line = firstLineOf(file.filePath()))
            if (std::optional<QString> id = codexSeatThreadInWorkspaces(*line, folders.workspaces))
                ids.append(*id);
    }
    return ids;
}

} // namespace AgentHistory

AgentHistoryCleanup::AgentHistoryCleanup(AgentHistoryFolders folders, std::function<bool()> keepOut,
                                         CLIInvoke &invoke, const TallowinKit::Clock &clock,
                                         QObject *parent)
    : QObject(parent)
    , m_folders(std::move(folders))
    , m_keepOut(std::move(keepOut))
    , m_invoke(invoke)
    , m_clock(clock)
{
    // Two clean-ups of the same folder could otherwise both try to replace the same history entry.
    m_worker.setMaxThreadCount(1);
}

AgentHistoryCleanup::~AgentHistoryCleanup()
{
    // Blocks until queued file work is done. That work holds its own copies of the folders and the
    // time, so it touches no member meanwhile.
    m_worker.waitForDone();
}

void AgentHistoryCleanup::sessionEnded(const std::optional<QString> &cwd, const QString &kind,
                                       bool stillInUse)
{
    // Asked anew for each ended pane, so a changed preference counts from the next one. sweep()
    // and cleanUpAfterSession() do not ask it.
    if (!m_keepOut() || stillInUse || !cwd)
        return;
    if (!AgentHistory::isStrictlyInside(*cwd, m_folders.workspaces))
        return;
    // The task is not awaited: it runs on from the event loop, and sessionCleanedUp() tells when
    // it is through.
    cleanUpAfterSession(*cwd, kind);
}

QCoro::Task<> AgentHistoryCleanup::cleanUpAfterSession(QString cwd, QString kind)
{
    // The object may be destroyed during any co_await, so `self` is tested after each one before a
    // member is used. The parameters are taken by value to outlive the caller's.
    QPointer<AgentHistoryCleanup> self = this;
    const QDateTime now = m_clock.now();
    const AgentHistoryFolders folders = m_folders;
    const CodingTool *tool = CodingTools::withKind(kind);
    // An unknown kind has no tool and so no threads to archive; its Claude transcripts are still
    // moved.
    const bool codex = tool && tool->archivesSessionThreads;
    // A named function, not a temporary: temporaries of a co_await expression are not safe
    // across the suspension with this compiler.
    std::function<QStringList()> work = [folders, cwd, now, codex] {
        AgentHistory::moveClaudeSessions(folders, cwd, now, false); // for every kind
        return codex ? AgentHistory::codexThreadsOf(folders, cwd, now) : QStringList();
    };
    const QStringList ids = co_await runOnPool<QStringList>(m_worker, std::move(work));
    if (!self)
        co_return;
    co_await self->archiveCodexThreads(ids);
    if (self)
        Q_EMIT self->sessionCleanedUp(cwd);
}

QCoro::Task<> AgentHistoryCleanup::sweep()
{
    QPointer<AgentHistoryCleanup> self = this;
    const QDateTime now = m_clock.now();
    const AgentHistoryFolders folders = m_folders;
    std::function<QStringList()> work = [folders, now] {
        // Sweeping comes before pruning: what was just moved carries the time `now` and so
        // survives the prune.
        AgentHistory::sweepClaudeProjects(folders, now);
        AgentHistory::pruneClaudeHistory(folders, now);
        return AgentHistory::idleCodexSeatThreads(folders, now);
    };
    const QStringList ids = co_await runOnPool<QStringList>(m_worker, std::move(work));
    if (self)
        co_await self->archiveCodexThreads(ids);
}

QCoro::Task<> AgentHistoryCleanup::archiveCodexThreads(QStringList ids)
{
    QPointer<AgentHistoryCleanup> self = this;
    CLIInvoke &invoke = m_invoke;
    const auto &tools = CodingTools::all();
    const auto archiver = std::find_if(tools.cbegin(), tools.cend(), [](const CodingTool &tool) {
        return tool.archivesSessionThreads;
    });
    // Without a tool that can archive threads there is no command to run, and the ids are dropped.
    if (archiver == tools.cend())
        co_return;
    const QString executable = archiver->executable;
    // One command per thread, whatever letter case it was collected in.
    QSet<QString> threads;
    for (const QString &id : std::as_const(ids))
        if (const std::optional<QUuid> uuid = canonicalUuid(id))
            threads.insert(uuid->toString(QUuid::WithoutBraces).toLower());
    int archived = 0;
    for (const QString &lower : std::as_const(threads)) {
        const QString command
            = shellQuote(executable) + QStringLiteral(" archive ") + shellQuote(lower);
        // Awaited inside the loop, so one command ends or times out before the next starts.
        const CLIInvoke::CaptureResult result
            = co_await invoke.captureStatus(command, archiveTimeout);
        if (!self)
            co_return;
        // A failure does not stop the loop and is not tried again here. A later sweep collects the
        // thread again if its file is still in the sessions folder.
        if (result.exitOK)
            ++archived;
        else
            qCCritical(lcAgentHistory).noquote()
                << QStringLiteral("codex archive failed for %1: %2")
                       .arg(lower, result.errorOutput.value_or(QStringLiteral("no output")));
    }
    if (archived > 0)
        qCInfo(lcAgentHistory).noquote()
            << QStringLiteral("codex: archived %1 seat thread(s)").arg(archived);
}

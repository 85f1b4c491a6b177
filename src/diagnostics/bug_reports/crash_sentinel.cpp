/*
 * Keeps a small session record on disk while the program runs, and at the next launch turns
 * whatever is left of it into a description of how the previous run ended. The presence of the
 * record is itself the signal: an orderly stop deletes it, so a readable one found later means the
 * run ended some other way. Periodic and debounced coroutines both end in the same write, each
 * holding its own cancellation token, and a stopped flag holds back writes after the files are
 * removed. Evidence must be read before a new run starts, because starting overwrites the record
 * and empties the capture file.
 */
#include "crash_sentinel.h"

#include "bug_claim.h"
#include "bug_report_buffer.h"
#include "crash_capture.h"
#include "diagnostics/debug_mirror/debug_event.h"
#include "foundation/snapshot_file.h"
#include "tallowin_kit/clock.h"
#include "tallowin_kit/iso8601_date_parser.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

#include <unistd.h>

namespace {

constexpr int sessionSchemaVersion = 1;

struct Session
{
    QString appVersion;
    QString build;
    QDateTime launchAt;
    QDateTime updatedAt;
    QList<BugClaim> claims;
};

// Every key is required; a claim that does not read makes the whole record unreadable.
std::optional<Session> readSession(const QByteArray &bytes)
{
    // Bytes that are not valid JSON yield an empty object here, so every lookup below comes back
    // undefined and the combined check rejects the record without a separate parse error.
    const QJsonObject json = QJsonDocument::fromJson(bytes).object();
    const QJsonValue schema = json.value(QLatin1String("schemaVersion"));
    const QJsonValue pid = json.value(QLatin1String("pid"));
    const QJsonValue version = json.value(QLatin1String("appVersion"));
    const QJsonValue build = json.value(QLatin1String("build"));
    const QJsonValue claims = json.value(QLatin1String("claims"));
    const std::optional<QDateTime> launchAt = TallowinKit::ISO8601DateParser::parse(
        std::optional<QString>(json.value(QLatin1String("launchAt")).toString()));
    const std::optional<QDateTime> updatedAt = TallowinKit::ISO8601DateParser::parse(
        std::optional<QString>(json.value(QLatin1String("updatedAt")).toString()));
    // The pid must be present as a number but is not carried into the result. A record with any
    // other schema number is refused whole instead of being read in part.
    if (!schema.isDouble() || schema.toDouble() != sessionSchemaVersion || !pid.isDouble()
        || !version.isString() || !build.isString() || !claims.isArray() || !launchAt || !updatedAt)
        return std::nullopt;
    Session session {version.toString(), build.toString(), *launchAt, *updatedAt, {}};
    for (const QJsonValue &item : claims.toArray()) {
        std::optional<BugClaim> claim = BugClaims::fromJson(item);
        if (!claim)
            return std::nullopt;
        session.claims.append(std::move(*claim));
    }
    return session;
}

} // namespace

// The buffer, clock and sleeper are held by reference and must outlive this object. The launch
// time taken here is provisional, since start() takes it again.
CrashSentinel::CrashSentinel(Facts facts, const BugReportBuffer &buffer,
                             const TallowinKit::Clock &clock, TallowinKit::Sleeper &sleeper,
                             QObject *parent)
    : QObject(parent)
    , m_facts(std::move(facts))
    , m_buffer(buffer)
    , m_clock(clock)
    , m_sleeper(sleeper)
    , m_launchAt(clock.now())
{ }

// Cancels the pending writes but leaves the files alone, so destroying the object without stop()
// makes the next launch see an unclean exit.
CrashSentinel::~CrashSentinel()
{
    for (const TallowinKit::CancellationToken &task : {m_periodic, m_debounce}) {
        if (task)
            task->cancel();
    }
}

QString CrashSentinel::filePath(const QString &name) const
{
    return QDir(m_facts.crashFolder).filePath(name);
}

void CrashSentinel::ensureCrashFolder() const
{
    QDir().mkpath(m_facts.crashFolder);
}

void CrashSentinel::writeSession()
{
    // A write after stop() would recreate the file that stop() deleted, and the next launch would
    // then report an orderly quit as an unclean exit.
    if (m_stopped)
        return;
    QJsonArray claims;
    for (const BugClaim &claim : m_buffer.claims())
        claims.append(BugClaims::toJson(claim));
    const QJsonObject session {{QStringLiteral("schemaVersion"), sessionSchemaVersion},
                               {QStringLiteral("pid"), qint64(::getpid())},
                               {QStringLiteral("appVersion"), m_facts.appVersion},
                               {QStringLiteral("build"), m_facts.build},
                               {QStringLiteral("launchAt"), debugJSONDate(m_launchAt)},
                               {QStringLiteral("updatedAt"), debugJSONDate(m_clock.now())},
                               {QStringLiteral("claims"), claims}};
    // Failures are dropped: the next write tries again.
    SnapshotFile::writeBytes(filePath(sessionFileName),
                             QJsonDocument(session).toJson(QJsonDocument::Compact),
                             SnapshotFile::Privacy::OwnerOnly);
}

void CrashSentinel::start()
{
    m_stopped = false;
    m_launchAt = m_clock.now();
    // The folder has to exist before the capture is installed, because installing opens a file
    // inside it.
    ensureCrashFolder();
    const QByteArray header
        = "=== Tallowin unclean-exit capture ===\npid=" + QByteArray::number(qint64(::getpid()))
        + " v" + m_facts.appVersion.toUtf8() + " (" + m_facts.build.toUtf8() + ")\n";
    installCapture(filePath(captureFileName), header);
    writeSession();
    // A second start() must not leave two periodic loops running, so the earlier loop's token is
    // cancelled before a new one is made.
    if (m_periodic)
        m_periodic->cancel();
    m_periodic = TallowinKit::Cancellation::create();
    runPeriodic(m_periodic);
}

QCoro::Task<> CrashSentinel::runPeriodic(TallowinKit::CancellationToken cancellation)
{
    // The object can be destroyed while this coroutine sleeps. The guarded pointer and the
    // by-value token stay valid in the coroutine's frame, so both are checked before any member is
    // used again.
    QPointer<CrashSentinel> self = this;
    while (!cancellation->isCancelled()) {
        co_await m_sleeper.sleep(periodicFlush, cancellation);
        if (!self || cancellation->isCancelled())
            co_return;
        self->writeSession();
    }
}

void CrashSentinel::scheduleFlush()
{
    if (m_stopped)
        return;
    // Each call replaces the wait in progress. Calls at 0, 1.0 and 1.4 s give one write at about
    // 2.9 s; a burst that never pauses keeps postponing this write, while the periodic one still
    // runs.
    if (m_debounce)
        m_debounce->cancel();
    m_debounce = TallowinKit::Cancellation::create();
    runDebounced(m_debounce);
}

QCoro::Task<> CrashSentinel::runDebounced(TallowinKit::CancellationToken cancellation)
{
    QPointer<CrashSentinel> self = this;
    co_await m_sleeper.sleep(debouncedFlush, cancellation);
    if (!self || cancellation->isCancelled())
        co_return;
    self->writeSession();
}

void CrashSentinel::stop()
{
    // Set before the files are removed, so that no later write can bring the session back.
    m_stopped = true;
    for (TallowinKit::CancellationToken *task : {&m_periodic, &m_debounce}) {
        if (*task)
            (*task)->cancel();
        task->reset();
    }
    QFile::remove(filePath(sessionFileName));
    QFile::remove(filePath(captureFileName));
}

std::optional<CrashEvidence> CrashSentinel::previousRunEvidence()
{
    const QString sessionPath = filePath(sessionFileName);
    const QString capturePath = filePath(captureFileName);
    const QString capturedPath = filePath(capturedFileName);
    const std::optional<QByteArray> bytes = SnapshotFile::readRegularFile(sessionPath);
    const std::optional<Session> session = bytes ? readSession(*bytes) : std::nullopt;
    // Without a readable session a leftover capture cannot be tied to a version or launch time, so
    // all three files go. A second call also lands here and deletes the captured file that the
    // first call's evidence points to.
    if (!session) {
        for (const QString &path : {sessionPath, capturePath, capturedPath})
            QFile::remove(path);
        return std::nullopt;
    }
    const std::optional<QByteArray> capture = SnapshotFile::readRegularFile(capturePath);
    const QString text = capture ? QString::fromUtf8(*capture) : QString();
    // Installing the capture only creates an empty file; its header is written by the signal
    // handler. Blank text therefore means that no handler wrote anything.
    const bool crashed = !text.trimmed().isEmpty();
    // QFile::rename does not overwrite an existing file, so an older captured file has to go
    // first.
    QFile::remove(capturedPath);
    if (crashed)
        QFile::rename(capturePath, capturedPath);
    else
        QFile::remove(capturePath);
    QFile::remove(sessionPath);

    CrashEvidence evidence;
    evidence.kind = crashed ? CrashKind::Crashed : CrashKind::UncleanExit;
    evidence.appVersion = session->appVersion;
    evidence.build = session->build;
    // Measures up to the last session write, not the actual end. A launch at 10:00:00 and a last
    // write at 10:00:42.5 give 42500 ms, so 42.5; a clock set back between the two gives 0 instead
    // of a negative time.
    evidence.sinceLaunch
        = std::max(0.0, double(session->launchAt.msecsTo(session->updatedAt)) / 1000);
    if (!text.isEmpty())
        evidence.signalName = CrashCapture::parseSignalName(text);
    if (crashed)
        evidence.backtracePath = capturedPath;
    evidence.claims = session->claims;
    return evidence;
}

/*
 * Tracks the delivery of messages to agents and passes each accepted change on to a trace file,
 * the log and the outward recorders. DispatchLifecycleBook holds the lifecycles and decides what a
 * report, a reply or a timeout changes; it has no lock. DispatchTelemetry owns the book and a
 * thread, and after construction it uses the book only in tasks posted to that thread. A task
 * changes the book, takes the records appended by it and posts them back to the owner's thread,
 * where recorders, hooks and handlers run. Results therefore arrive later, never as return values.
 */
#include "dispatch_lifecycle_telemetry.h"

#include "agents/ports/delivery_receipts.h"
#include "agents/ports/terminal_recorders.h"
#include "coordination/ports/dispatch_recorders.h"
#include "foundation/app_paths.h"
#include "tallowin_kit/clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QSaveFile>
#include <QUuid>

#include <algorithm>

namespace {

Q_LOGGING_CATEGORY(lcDispatchTerminal, "com.tallowin.dispatch.terminal")
Q_LOGGING_CATEGORY(lcDispatchOllama, "com.tallowin.dispatch.ollama")
Q_LOGGING_CATEGORY(lcDispatchApi, "com.tallowin.dispatch.api")
Q_LOGGING_CATEGORY(lcDispatchEmbedded, "com.tallowin.dispatch.embedded")
Q_LOGGING_CATEGORY(lcDispatchRemote, "com.tallowin.dispatch.remote")
Q_LOGGING_CATEGORY(lcDispatchDiag, "com.tallowin.dispatch.diag")
Q_LOGGING_CATEGORY(lcDispatchLadder, "com.tallowin.dispatch.ladder")

const QLoggingCategory &transitionCategory(DispatchTransport transport)
{
    switch (transport) {
    case DispatchTransport::Terminal:
        return lcDispatchTerminal();
    case DispatchTransport::Ollama:
        return lcDispatchOllama();
    case DispatchTransport::Api:
        return lcDispatchApi();
    case DispatchTransport::Embedded:
        return lcDispatchEmbedded();
    case DispatchTransport::Remote:
        return lcDispatchRemote();
    }
    // Reached only by a value outside the enum; the switch has no default, so a compiler can warn
    // when a new transport is not handled.
    return lcDispatchTerminal();
}

// An empty detail becomes an absent one, which keeps the key out of the trace line.
std::optional<QString> nonEmpty(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// Two absent scopes match; an absent scope and a present but empty one do not.
bool sameScope(const std::optional<QString> &a, const std::optional<QString> &b)
{
    return a == b;
}

// Ascending creation, ties by dispatch id.
bool createdEarlier(const DispatchLifecycle &a, const DispatchLifecycle &b)
{
    if (a.createdAt != b.createdAt)
        return a.createdAt < b.createdAt;
    return a.dispatchId < b.dispatchId;
}

// The phases in which a reply can be matched to a dispatch without being told which one. Queued
// and DeliveredToTransport are open too, but do not qualify.
bool isConfirmedOpen(const DispatchLifecycle &lifecycle)
{
    return lifecycle.phase == DispatchPhase::InputVerified
        || lifecycle.phase == DispatchPhase::SubmittedUnverified;
}

// Meant for failure phases, which the caller checks: every phase other than TimedOut gets the text
// about failed delivery. Each call makes a new id, so calling it twice for one record gives two
// claims.
BugClaim anomalyClaim(const DispatchLifecycleRecord &record)
{
    BugClaim claim;
    claim.id = QUuid::createUuid();
    claim.at = record.at;
    claim.kind = BugClaimKind::DispatchAnomaly;
    claim.agentId = record.agentId;
    claim.summary = record.phase == DispatchPhase::TimedOut
        ? QStringLiteral("a message to it timed out before it was seen")
        : QStringLiteral("a message to it failed to be delivered");
    QString detail = dispatchPhaseName(record.phase);
    if (record.detail && !record.detail->isEmpty())
        detail += QLatin1Char(' ') + *record.detail;
    claim.detail = detail;
    claim.scope = record.scope;
    return claim;
}

} // namespace

// --- The book ---------------------------------------------------------------------------------

DispatchLifecycleBook::DispatchLifecycleBook(std::optional<QString> tracePath)
    : m_tracePath(std::move(tracePath))
{ }

// The separator keeps pairs apart that would otherwise join to the same text, such as "ab" with
// "c" and "a" with "bc".
QString DispatchLifecycleBook::key(const QString &dispatchId, const QString &agentId)
{
    return dispatchId + QChar(0x01) + agentId;
}

// Gives none when a known pair refuses the phase; nothing is then stored, traced or appended. For
// a known pair the transport and scope arguments are ignored: the record carries those given when
// the lifecycle was opened.
std::optional<DispatchLifecycleRecord> DispatchLifecycleBook::transition(
    const QString &dispatchId, DispatchPhase phase, DispatchTransport transport,
    const QString &agentId, const std::optional<QString> &scope,
    const std::optional<QString> &detail, int attempt, const QDateTime &at)
{
    const QString k = key(dispatchId, agentId);
    const auto found = m_lifecycles.find(k);
    if (found != m_lifecycles.end()) {
        DispatchLifecycle lifecycle = *found;
        if (lifecycle.apply(phase, at, attempt) != DispatchLifecycle::Outcome::Applied)
            return std::nullopt;
        *found = lifecycle;
        const DispatchLifecycleRecord record = lifecycle.record(at, detail);
        append(record);
        return record;
    }
    DispatchLifecycle lifecycle
        = DispatchLifecycle::open(dispatchId, transport, agentId, scope, at);
    // The outcome needs no test, since every other phase can be entered from Queued.
    if (phase != DispatchPhase::Queued)
        lifecycle.apply(phase, at, attempt);
    m_lifecycles.insert(k, lifecycle);
    // A newcomer that is already finished can itself be the one dropped when the others are all
    // open. The record is made from the local copy, so it is reported either way.
    prune();
    const DispatchLifecycleRecord record = lifecycle.record(at, detail);
    append(record);
    return record;
}

// Finds the dispatch a reply answers. A named parent that is still open is taken in whatever open
// phase it is, and nothing else changes. Without a parent, or with one that is unknown or already
// finished, the oldest confirmed dispatch of the same agent and scope counts as answered, and
// later ones confirmed by then are folded into it as Coalesced.
QList<DispatchLifecycleRecord>
DispatchLifecycleBook::markResponded(const QString &agentId, const std::optional<QString> &scope,
                                     const QDateTime &at, const std::optional<QString> &parentId)
{
    if (parentId) {
        const auto named = m_lifecycles.find(key(*parentId, agentId));
        if (named != m_lifecycles.end() && !isTerminalPhase(named->phase)) {
            DispatchLifecycle answered = *named;
            if (answered.apply(DispatchPhase::Responded, at, answered.attempt)
                != DispatchLifecycle::Outcome::Applied)
                return {};
            *named = answered;
            const DispatchLifecycleRecord record
                = answered.record(at, QStringLiteral("observed reply"));
            append(record);
            return {record};
        }
    }
    // Copies, so that the inserts below cannot disturb a walk over the map.
    QList<DispatchLifecycle> candidates;
    for (const DispatchLifecycle &lifecycle : std::as_const(m_lifecycles)) {
        if (lifecycle.agentId == agentId && sameScope(lifecycle.scope, scope)
            && isConfirmedOpen(lifecycle))
            candidates << lifecycle;
    }
    if (candidates.isEmpty())
        return {};
    std::sort(candidates.begin(), candidates.end(), createdEarlier);
    DispatchLifecycle answered = candidates.takeFirst();
    if (answered.apply(DispatchPhase::Responded, at, answered.attempt)
        != DispatchLifecycle::Outcome::Applied)
        return {};
    m_lifecycles.insert(key(answered.dispatchId, agentId), answered);
    QList<DispatchLifecycleRecord> records {answered.record(at, QStringLiteral("observed reply"))};
    append(records.first());
    const QString folded
        = QStringLiteral("consumed by the turn that answered ") + answered.dispatchId;
    // Only what was confirmed by the time of the reply can have been part of that turn. Take A, B
    // and C, created in this order and confirmed at 10:00, 10:02 and 10:05, and a reply at 10:04:
    // A is Responded, B is Coalesced and C stays open for a later reply.
    for (DispatchLifecycle lifecycle : std::as_const(candidates)) {
        if (lifecycle.dispatchId == answered.dispatchId || !lifecycle.confirmedAt
            || *lifecycle.confirmedAt > at)
            continue;
        if (lifecycle.advance(DispatchPhase::Coalesced, lifecycle.attempt)
            != DispatchLifecycle::Outcome::Applied)
            continue;
        m_lifecycles.insert(key(lifecycle.dispatchId, agentId), lifecycle);
        records << lifecycle.record(at, folded);
        append(records.last());
    }
    return records;
}

// Times out open dispatches whose armedAt lies at least the timeout back; reaching it exactly
// counts. Dispatches still waiting in a pane's queue are passed over, however old they are.
QList<DispatchLifecycleRecord> DispatchLifecycleBook::sweepTimeouts(const QDateTime &now,
                                                                    double timeoutSeconds)
{
    // The comparison keeps fractions of a second, the text does not: 90.5 gives 90500 ms and "no
    // reply within 90s".
    const qint64 timeoutMs = static_cast<qint64>(timeoutSeconds * 1000);
    const QString detail
        = QStringLiteral("no reply within %1s").arg(static_cast<qint64>(timeoutSeconds));
    QList<DispatchLifecycleRecord> records;
    for (auto it = m_lifecycles.begin(); it != m_lifecycles.end(); ++it) {
        // A reference, so the change lands in the map directly. Nothing is inserted or erased
        // during the walk, which keeps the iterator valid.
        DispatchLifecycle &lifecycle = *it;
        if (isTerminalPhase(lifecycle.phase) || lifecycle.waitsInPaneQueue()
            || lifecycle.armedAt.msecsTo(now) < timeoutMs)
            continue;
        if (lifecycle.advance(DispatchPhase::TimedOut, lifecycle.attempt)
            != DispatchLifecycle::Outcome::Applied)
            continue;
        records << lifecycle.record(now, detail);
        append(records.last());
    }
    return records;
}

// The newest records, oldest of them first. With 10 in the ring, a count of 3 starts at index 7,
// and a count of 20 is held at index 0 and gives all 10.
QList<DispatchLifecycleRecord> DispatchLifecycleBook::recentRecords(int count) const
{
    if (count <= 0)
        return {};
    return m_ring.mid(std::max<qsizetype>(0, m_ring.size() - count));
}

// The one way a record leaves the book: into the ring, the trace file if there is a path, and the
// list collected by takeAppended. The ring drops its oldest entries when full; the list is not
// trimmed here, so each task that changes the book has to take it.
void DispatchLifecycleBook::append(const DispatchLifecycleRecord &record)
{
    m_ring.append(record);
    if (m_ring.size() > maxRing)
        m_ring.remove(0, m_ring.size() - maxRing);
    if (m_tracePath)
        appendToTrace(*m_tracePath, record);
    m_appended.append(record);
}

// A later report for a dropped pair finds nothing and opens a new lifecycle, with createdAt set to
// the time of that report.
void DispatchLifecycleBook::prune()
{
    // Finished ones go first, each group oldest first. One lifecycle comes in at a time, so this
    // drops one: a walk, not a sort of all of them at every dispatch once the book is full.
    const auto goesFirst = [](const DispatchLifecycle &a, const DispatchLifecycle &b) {
        const bool aOpen = !isTerminalPhase(a.phase);
        const bool bOpen = !isTerminalPhase(b.phase);
        if (aOpen != bOpen)
            return !aOpen;
        return a.createdAt < b.createdAt;
    };
    while (m_lifecycles.size() > maxLifecycles) {
        // The loop condition means the map is not empty here, so begin can be dereferenced and
        // advanced.
        auto first = m_lifecycles.begin();
        for (auto it = std::next(first); it != m_lifecycles.end(); ++it) {
            if (goesFirst(*it, *first))
                first = it;
        }
        m_lifecycles.erase(first);
    }
}

// Adds one line to the trace. Failures are silent and cost only the line in the file, because the
// ring already has the record.
void DispatchLifecycleBook::appendToTrace(const QString &path,
                                          const DispatchLifecycleRecord &record)
{
    QByteArray line = record.toJson();
    if (line.isEmpty())
        return;
    // Compact JSON escapes line breaks inside strings, so this is the only one and each record
    // stays on its own line.
    line.append('\n');
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QFileInfo existing(path);
    // An oversized trace is deleted and begun again with this line; no older part is kept. The
    // size is tested before writing, so the file can end up over the limit by the last line
    // written.
    if (existing.exists() && existing.size() > maxTraceBytes)
        QFile::remove(path);
    QFile file(path);
    // The exists test matters: opening for append would create a missing file with default
    // permissions, whereas a new file should go through the branch below and be readable by its
    // owner only.
    if (file.exists() && file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        file.write(line);
        file.close();
        return;
    }
    QSaveFile whole(path);
    whole.setDirectWriteFallback(false);
    if (!whole.open(QIODevice::WriteOnly))
        return;
    // Set on the temporary file before the content goes in, so the line is not exposed to other
    // users while it is being written.
    whole.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    whole.write(line);
    if (whole.commit())
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// --- The telemetry ----------------------------------------------------------------------------

DispatchTelemetry::DispatchTelemetry(std::optional<QString> tracePath,
                                     const TallowinKit::Clock &clock, Outward outward,
                                     QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_outward(outward)
    , m_book(std::make_unique<DispatchLifecycleBook>(std::move(tracePath)))
{
    // The worker has no parent, since an object with a parent cannot be moved to another thread.
    // Its only job is to give posted tasks a place in that thread's event loop, and it is deleted
    // when the thread finishes.
    m_thread.setObjectName(QStringLiteral("dispatch-telemetry"));
    m_worker = new QObject;
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
}

DispatchTelemetry::~DispatchTelemetry()
{
    // The lines already queued still reach the trace file.
    waitForIdle();
    // The thread must have ended before the members go, as its tasks use plain pointers to the
    // book and to this object. Calls they posted back that have not run by then are dropped with
    // this object, so the last records may reach the trace but not the recorders.
    m_thread.quit();
    m_thread.wait();
}

std::optional<QString> DispatchTelemetry::defaultTracePath()
{
    const QString support = AppPaths::applicationSupportDir();
    if (support.isEmpty())
        return std::nullopt;
    return support + QStringLiteral("/dispatch-trace/dispatch.jsonl");
}

// Tasks run one at a time in the order they were posted, which is what lets the book do without a
// lock.
void DispatchTelemetry::onTelemetryThread(std::function<void()> work)
{
    QMetaObject::invokeMethod(m_worker, std::move(work), Qt::QueuedConnection);
}

// Queued even when the caller is already on the owner's thread, so recorders never run inside the
// call that caused them.
void DispatchTelemetry::onOwnerThread(std::function<void()> work)
{
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

// Blocks until the tasks posted before it have run. What those tasks posted back to the owner's
// thread may still be pending.
void DispatchTelemetry::waitForIdle()
{
    // A blocking call from the telemetry thread to itself would deadlock, and with the thread
    // stopped nobody would answer it.
    if (QThread::currentThread() == &m_thread || !m_thread.isRunning())
        return;
    QMetaObject::invokeMethod(
        m_worker, [] {}, Qt::BlockingQueuedConnection);
}

void DispatchTelemetry::logTransition(const QString &dispatchId, DispatchPhase phase,
                                      DispatchTransport transport, const QString &agentId,
                                      const std::optional<QString> &scope, const QString &detail,
                                      int attempt)
{
    qCInfo(transitionCategory(transport)).noquote()
        << QStringLiteral("dispatch %1 %2 agent=%3 scope=%4 attempt=%5 %6")
               .arg(dispatchId, dispatchPhaseName(phase), agentId,
                    scope.value_or(QStringLiteral("-")))
               .arg(attempt)
               .arg(detail);
}

// Every line is logged; only those with one of the three routing prefixes are also offered to the
// mirror.
void DispatchTelemetry::diag(const QString &line)
{
    qCInfo(lcDispatchDiag).noquote() << line;
    const bool routing = line.startsWith(QLatin1String("[deliver]"))
        || line.startsWith(QLatin1String("[poll]"))
        || line.startsWith(QLatin1String("[loop-breaker]"));
    if (!routing)
        return;
    QPointer<DispatchTelemetry> self = this;
    onOwnerThread([self, line] {
        // Whether the mirror is capturing is asked when the posted call runs, not when the line
        // was logged.
        if (self && self->m_outward.mirror.isCapturing())
            self->m_outward.mirror.recordHostRouting(line);
    });
}

void DispatchTelemetry::logLadder(const std::optional<QString> &scope,
                                  const std::optional<QString> &agentId, const QString &text)
{
    qCInfo(lcDispatchLadder).noquote() << QStringLiteral("ladder scope=%1 agent=%2 %3")
                                              .arg(scope.value_or(QStringLiteral("-")),
                                                   agentId.value_or(QStringLiteral("-")), text);
    QPointer<DispatchTelemetry> self = this;
    onOwnerThread([self, scope, agentId, text] {
        if (self && self->m_outward.mirror.isCapturing())
            self->m_outward.mirror.recordLadder(scope, agentId, text);
    });
}

// The log line and the receipt come from the report itself, before the book has judged it. A
// repeated or rejected report is therefore still logged, and a confirming one still marks the
// message as received. The time is taken here, so a wait in the task queue does not shift it.
void DispatchTelemetry::report(const QString &dispatchId, DispatchPhase phase,
                               DispatchTransport transport, const QString &agentId,
                               const std::optional<QString> &scope, const QString &detail,
                               int attempt)
{
    logTransition(dispatchId, phase, transport, agentId, scope, detail, attempt);
    if (confirmsDelivery(phase))
        noteLanded(dispatchId, agentId);
    transition(dispatchId, phase, transport, agentId, scope, detail, attempt, m_clock.now());
}

void DispatchTelemetry::noteLanded(const QString &messageId, const QString &agentId)
{
    QPointer<DispatchTelemetry> self = this;
    onOwnerThread([self, messageId, agentId] {
        if (self)
            self->m_outward.receipts.markReceived(messageId, agentId);
    });
}

void DispatchTelemetry::transition(const QString &dispatchId, DispatchPhase phase,
                                   DispatchTransport transport, const QString &agentId,
                                   const std::optional<QString> &scope, const QString &detail,
                                   int attempt, const QDateTime &at)
{
    DispatchLifecycleBook *book = m_book.get();
    QPointer<DispatchTelemetry> self = this;
    onTelemetryThread([=, this] {
        const auto record = book->transition(dispatchId, phase, transport, agentId, scope,
                                             nonEmpty(detail), attempt, at);
        // Taken in the same task as the change, so records of a later task cannot slip in. When
        // the book refused the report, published is empty.
        const Records appended = book->takeAppended();
        const Records published = record ? Records {*record} : Records {};
        QMetaObject::invokeMethod(
            this,
            [self, appended, published] {
                if (self)
                    self->reportOutward(appended, published);
            },
            Qt::QueuedConnection);
    });
}

// Runs on the owner's thread. Appended records go to the lifecycle recorder, and failures among
// them also become claims. Published ones, which come only from reported transitions, go to the
// mirror and, for Failed alone, to the failure hook. Replies and timeouts found by the book pass
// no published records, so a swept timeout makes a claim but does not call the hook.
void DispatchTelemetry::reportOutward(const Records &appended, const Records &published)
{
    for (const DispatchLifecycleRecord &record : appended) {
        m_outward.lifecycles.recordLifecycle(record);
        if (isFailurePhase(record.phase))
            m_outward.claims.recordClaim(anomalyClaim(record));
    }
    for (const DispatchLifecycleRecord &record : published) {
        if (m_outward.mirror.isCapturing())
            m_outward.mirror.recordDelivery(record);
        if (record.phase == DispatchPhase::Failed)
            m_onFailure(record);
    }
}

// Replaces the previous hook. It is read on the owner's thread without a lock, so it has to be set
// from there.
void DispatchTelemetry::setOnFailure(std::function<void(const DispatchLifecycleRecord &)> hook)
{
    m_onFailure = std::move(hook);
}

void DispatchTelemetry::markResponded(const QString &agentId, const std::optional<QString> &scope,
                                      const QDateTime &at, const std::optional<QString> &parentId,
                                      RecordsHandler done)
{
    decideOnTelemetryThread(
        [agentId, scope, at, parentId](DispatchLifecycleBook &book) {
            return book.markResponded(agentId, scope, at, parentId);
        },
        std::move(done));
}

void DispatchTelemetry::sweepTimeouts(const QDateTime &now, double timeoutSeconds,
                                      RecordsHandler done)
{
    decideOnTelemetryThread(
        [now, timeoutSeconds](DispatchLifecycleBook &book) {
            return book.sweepTimeouts(now, timeoutSeconds);
        },
        std::move(done));
}

// Shared path for decisions the book makes by itself. The recorders hear of the records first,
// then done gets them, also when the list is empty; done is not called once this object is gone.
void DispatchTelemetry::decideOnTelemetryThread(
    std::function<Records(DispatchLifecycleBook &)> decide, RecordsHandler done)
{
    DispatchLifecycleBook *book = m_book.get();
    QPointer<DispatchTelemetry> self = this;
    onTelemetryThread([=, this] {
        const Records records = decide(*book);
        const Records appended = book->takeAppended();
        // These changes do not come through report, so they are logged here, on the telemetry
        // thread.
        for (const DispatchLifecycleRecord &record : records)
            logTransition(record.dispatchId, record.phase, record.transport, record.agentId,
                          record.scope, record.detail.value_or(QString()), record.attempt);
        QMetaObject::invokeMethod(
            this,
            [self, records, appended, done] {
                if (!self)
                    return;
                self->reportOutward(appended, {});
                done(records);
            },
            Qt::QueuedConnection);
    });
}

// Takes its turn behind the tasks already posted, so the answer includes reports made earlier from
// the same thread.
void DispatchTelemetry::recentRecords(int count, RecordsHandler done)
{
    DispatchLifecycleBook *book = m_book.get();
    QPointer<DispatchTelemetry> self = this;
    onTelemetryThread([=, this] {
        const Records records = book->recentRecords(count);
        QMetaObject::invokeMethod(
            this,
            [self, records, done] {
                if (self)
                    done(records);
            },
            Qt::QueuedConnection);
    });
}

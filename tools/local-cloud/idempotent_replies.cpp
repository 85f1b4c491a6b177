/*
 * Answers a repeated write with the reply to the first, found by workspace, caller and key and
 * compared by a digest of the request. An answer goes either into m_held, for this run, or into
 * m_pending, from which unsavedChanges builds the rows of the next save. A lookup tries m_held,
 * then m_pending, then the file, so an unsaved change hides the row it replaces. Once a save ends,
 * changesSaved settles what was pending, while forgetKept takes it back.
 */
#include "idempotent_replies.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <algorithm>

namespace LocalCloud {

namespace {

// Hashing keeps 64 hex characters for a request of whatever size, enough to tell whether a
// repeated key comes with the same write.
QString digest(const QByteArray &request)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(request, QCryptographicHash::Sha256).toHex());
}

} // namespace

// The random number marks the answers of this process, so isPast can tell them from rows that an
// earlier process left in the file.
IdempotentReplies::IdempotentReplies()
    : m_run(QString::number(QRandomGenerator::global()->generate64(), 16))
{ }

QJsonObject IdempotentReplies::rowOf(const Kept &kept)
{
    // Workspace, caller and key are left out, as the row's key carries them; keptOf takes the
    // caller and key back from there.
    return {{QStringLiteral("request"), kept.request},
            {QStringLiteral("status"), kept.answer.status},
            {QStringLiteral("body"), QString::fromUtf8(kept.answer.body)},
            {QStringLiteral("content_type"), QString::fromUtf8(kept.answer.contentType)},
            {QStringLiteral("at"), keptTime(kept.at)},
            {QStringLiteral("run"), kept.run}};
}

IdempotentReplies::Kept IdempotentReplies::keptOf(const KeptRows::Row &row)
{
    const QJsonObject &value = row.object;
    // Segments 2 and 3 are the caller and the key in the order keyOf lays them out, so a change to
    // keyOf must be made here too.
    return {row.segment(2),
            row.segment(3),
            value.value(QStringLiteral("request")).toString(),
            {int(value.value(QStringLiteral("status")).toInteger()),
             value.value(QStringLiteral("body")).toString().toUtf8(),
             value.value(QStringLiteral("content_type")).toString().toUtf8()},
            restoredTime(value.value(QStringLiteral("at"))),
            value.value(QStringLiteral("run")).toString()};
}

// An answer of this run kept at 12:00 still holds at 12:00 the next day and is past a moment
// later; one of another run is past just after 12:10. A time that could not be read back counts as
// past, so such a row cannot stay for good.
bool IdempotentReplies::isPast(const Kept &kept, const QDateTime &now) const
{
    // One of an earlier run is kept only while it is recent.
    return !kept.at.isValid() || kept.at < now.addSecs(-keptSeconds)
        || (kept.run != m_run && kept.at < now.addSecs(-keptAcrossRunsSeconds));
}

void IdempotentReplies::keptIn(StateFile &file)
{
    m_file = file.kept();
    // The counts were partly taken from the former table. m_pending stays, as it may hold what
    // leavingFile carried over for this file.
    m_counts.clear();
}

void IdempotentReplies::leavingFile()
{
    const std::shared_ptr<KeptTable> held = file();
    if (!held)
        return;
    QList<KeptRows::Row> rows;
    held->under(keptAs, {QStringLiteral("reply")}, -1,
                [&](KeptRows::Row row) { rows.append(std::move(row)); });
    for (const KeptRows::Row &row : rows) {
        // A key already noted is newer than its row, be it rewritten or gone, so the row must not
        // replace it.
        if (!m_pending.contains(row.key)) {
            m_pending.insert(row.key, {keptOf(row), false});
            m_order.append(row.key);
        }
    }
    // What the old file held is in no file now.
    for (Pending &pending : m_pending)
        pending.inFile = false;
    m_file.reset();
    // With inFile now false throughout, the next countOf adds up the carried rows as new ones.
    m_counts.clear();
}

KeptChanges IdempotentReplies::unsavedChanges() const
{
    KeptChanges changes;
    QSet<QStringList> listed;
    for (const QStringList &key : m_order) {
        if (listed.contains(key))
            continue;
        listed.insert(key);
        const Pending &pending = m_pending[key];
        // A row written again goes last in the file's order, as the newest.
        if (pending.inFile)
            changes.remove(key);
        // A rewritten row gives a remove and a write, a forgotten one just the remove, a new one
        // just the write. One recorded and forgotten between two saves gives nothing.
        if (pending.kept)
            changes.write({key, rowOf(*pending.kept), {}, false, true});
    }
    return changes;
}

// m_counts is left alone, since it already includes the pending changes that the file now holds.
void IdempotentReplies::changesSaved()
{
    m_pending.clear();
    m_order.clear();
    m_heldUnsaved.clear();
}

void IdempotentReplies::forgetKept()
{
    for (auto list = m_held.begin(); list != m_held.end();) {
        list->removeIf([&](const Kept &kept) {
            return m_heldUnsaved.contains(keyOf(list.key(), kept.caller, kept.key));
        });
        // Erasing hands back the next list, so the loop steps on itself only when the list stays.
        list = list->isEmpty() ? m_held.erase(list) : std::next(list);
    }
    m_heldUnsaved.clear();
    m_pending.clear();
    m_order.clear();
    // The counts include the notes just dropped, so they are taken again from the file when next
    // needed.
    m_counts.clear();
}

// A key noted again keeps its first place in m_order and its first inFile, whatever is passed now,
// because the file has not changed since.
void IdempotentReplies::note(const QStringList &key, std::optional<Kept> kept, bool inFile)
{
    auto pending = m_pending.find(key);
    bool was = inFile;
    if (pending == m_pending.end()) {
        pending = m_pending.insert(key, {std::nullopt, inFile});
        m_order.append(key);
    } else {
        was = pending->kept.has_value();
    }
    // Only a workspace already counted is adjusted; countOf adds the notes of the others later. A
    // new answer gives 1 - 0 = +1, one recorded again 1 - 1 = 0, a forgotten one 0 - 1 = -1.
    if (auto count = m_counts.find(key.at(1)); count != m_counts.end())
        *count += qsizetype(kept.has_value()) - qsizetype(was);
    pending->kept = std::move(kept);
}

qsizetype &IdempotentReplies::countOf(const QString &workspaceId)
{
    auto count = m_counts.find(workspaceId);
    if (count != m_counts.end())
        return *count;
    const std::shared_ptr<KeptTable> held = file();
    qsizetype rows = held ? held->countUnder(keptAs, {QStringLiteral("reply"), workspaceId}) : 0;
    // Each note corrects the file's count by what it will change. With 1000 rows in the file, two
    // new answers, one rewritten and one gone, the sum is 1000 + 2 + 0 - 1 = 1001.
    for (auto pending = m_pending.cbegin(); pending != m_pending.cend(); ++pending) {
        if (pending.key().at(1) == workspaceId)
            rows += qsizetype(pending->kept.has_value()) - qsizetype(pending->inFile);
    }
    return *m_counts.insert(workspaceId, rows);
}

// Covers the answers in memory alone; rows of the file expire in earlier and sweep.
void IdempotentReplies::forgetExpired(const QString &workspaceId, const QDateTime &now)
{
    const auto list = m_held.find(workspaceId);
    if (list == m_held.end())
        return;
    list->removeIf([&](const Kept &kept) { return isPast(kept, now); });
    if (list->isEmpty())
        m_held.erase(list);
}

std::optional<IdempotentReplies::Earlier>
IdempotentReplies::earlier(const QString &workspaceId, const QString &caller, const QString &key,
                           const QByteArray &request, const QDateTime &now)
{
    forgetExpired(workspaceId, now);
    for (const Kept &kept : m_held.value(workspaceId)) {
        // A key that comes with another request still gets its answer back, with sameRequest
        // false, and the caller decides what to do with it.
        if (kept.caller == caller && kept.key == key)
            return Earlier {kept.request == digest(request), kept.answer};
    }
    const QStringList rowKey = keyOf(workspaceId, caller, key);
    std::optional<Kept> found;
    if (const auto pending = m_pending.constFind(rowKey); pending != m_pending.cend()) {
        // A key noted as gone leaves found empty here and does not fall through to the file, which
        // still has the old row until the save.
        found = pending->kept;
    } else if (const std::shared_ptr<KeptTable> held = file()) {
        if (const std::optional<KeptRows::Row> row = held->row(keptAs, rowKey))
            found = keptOf(*row);
    }
    if (!found)
        return std::nullopt;
    if (isPast(*found, now)) {
        // The true matters only for a key not noted yet, and such a key can only have come from
        // the file.
        note(rowKey, std::nullopt, true);
        return std::nullopt;
    }
    return Earlier {found->request == digest(request), found->answer};
}

void IdempotentReplies::sweep(const QString &workspaceId, const QDateTime &now)
{
    const std::shared_ptr<KeptTable> held = file();
    if (!held)
        return;
    // The oldest rows of the file (of any workspace) past their time.
    QList<KeptRows::Row> oldest;
    held->under(keptAs, {QStringLiteral("reply")}, sweptPerRecord,
                [&](KeptRows::Row row) { oldest.append(std::move(row)); });
    for (const KeptRows::Row &row : oldest) {
        if (!m_pending.contains(row.key) && isPast(keptOf(row), now))
            note(row.key, std::nullopt, true);
    }
    // The oldest of the workspace past its number: first those of the file, then those noted.
    qsizetype &count = countOf(workspaceId);
    // count refers to the entry in m_counts that note adjusts, so it falls by itself as rows are
    // forgotten below. Nothing may insert into m_counts while it is in use.
    if (count <= keptPerWorkspace)
        return;
    qsizetype noted = 0;
    for (auto pending = m_pending.cbegin(); pending != m_pending.cend(); ++pending) {
        if (pending.key().at(1) == workspaceId && pending->inFile)
            ++noted;
    }
    QList<QStringList> first;
    // Rows already noted are skipped below, so that many more are asked for. With a count of 1002
    // and 3 noted rows in the file, 5 are read; at most 3 are skipped, which leaves the 2 that
    // must go.
    held->under(keptAs, {QStringLiteral("reply"), workspaceId}, count - keptPerWorkspace + noted,
                [&](KeptRows::Row row) { first.append(std::move(row.key)); });
    for (const QStringList &key : first) {
        if (count <= keptPerWorkspace)
            return;
        if (!m_pending.contains(key))
            note(key, std::nullopt, true);
    }
    // A file made anew holds none yet: those noted go, oldest first.
    for (qsizetype n = 0; n < m_order.size() && count > keptPerWorkspace; ++n) {
        // These keys are all noted already, so note adds nothing to m_order and the index stays
        // right.
        const QStringList key = m_order.at(n);
        if (key.at(1) == workspaceId && m_pending.value(key).kept)
            note(key, std::nullopt, false);
    }
}

void IdempotentReplies::record(const QString &workspaceId, const QString &caller,
                               const QString &key, const QByteArray &request, const Answer &answer,
                               const QDateTime &now, bool acrossRuns)
{
    Kept kept {caller, key, digest(request), answer, now, m_run};
    const std::shared_ptr<KeptTable> held = file();
    // An answer stays in memory when it may not outlive the run, when keeping has not started or
    // when there is no file.
    if (!acrossRuns || !m_keeping || !held) {
        QList<Kept> &list = m_held[workspaceId];
        list.append(kept);
        // Marked so that forgetKept can take it back if the save fails.
        if (m_keeping)
            m_heldUnsaved.insert(keyOf(workspaceId, caller, key));
        while (list.size() > keptPerWorkspace)
            list.removeFirst();
        return;
    }
    const QStringList rowKey = keyOf(workspaceId, caller, key);
    // For a key already noted the file is not read, since note ignores inFile then.
    const bool inFile = m_pending.contains(rowKey) || held->row(keptAs, rowKey).has_value();
    note(rowKey, std::move(kept), inFile);
    // Runs after note, so the new answer counts towards the workspace's limit.
    sweep(workspaceId, now);
}

} // namespace LocalCloud

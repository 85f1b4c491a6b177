/*
 * Works out which rows differ from those last written, and drives one save over the kept areas. A
 * comparison gives each listed row a position, records differences in the change set and in
 * `m_pending`, then forgets rows that were not listed; `settle` moves `m_pending` into `m_written`
 * only when the write went through. `save` follows the same order for the areas: it collects their
 * changes, writes them together, then settles the keepers with the outcome and, if asked, rolls
 * them back.
 */
#include "state_keeping.h"

namespace LocalCloud {

namespace {

// Whether `key` lies in the list `list` (its key without the last segment).
bool inList(const QStringList &key, const QStringList &list)
{
    // Only direct children count: with the list {a}, the key {a, b} lies in it, {a} and {a, b, c}
    // do not.
    if (key.size() != list.size() + 1)
        return false;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (key[i] != list[i])
            return false;
    }
    return true;
}

// Whether `key` starts with the segments of `prefix`.
bool isUnder(const QStringList &key, const QStringList &prefix)
{
    // A key equal to the prefix counts as under it, and an empty prefix takes in every key, which
    // the comparison of a whole area relies on.
    if (key.size() < prefix.size())
        return false;
    for (qsizetype i = 0; i < prefix.size(); ++i) {
        if (key[i] != prefix[i])
            return false;
    }
    return true;
}

} // namespace

void WrittenRows::restored(const KeptRows &rows)
{
    for (const KeptRows::Row &row : rows.rows()) {
        m_written.insert(row.key, Written {row, row.position});
        // New rows must sort after the restored ones: with positions 3 and 7 read back, the next
        // one given out is 8.
        m_next = std::max(m_next, row.position + 1);
    }
}

WrittenRows::Comparison WrittenRows::begin()
{
    // Changes of a comparison that was never settled are dropped here, so a collect and its settle
    // must not have another comparison between them.
    m_pending.clear();
    Comparison comparison;
    // Ids start at 1, so a restored row, whose `seen` is 0, never passes for one already listed.
    comparison.id = ++m_comparison;
    return comparison;
}

void WrittenRows::compareRow(Comparison &comparison, const KeptRows::Row &listed, bool ordered,
                             bool movedLast)
{
    const KeptRows::Row *row = &listed;
    auto written = m_written.find(listed.key);
    // Two rows under one key would be one row in the file: the later one is told apart.
    KeptRows::Row twin;
    if ((written != m_written.end() && written->seen == comparison.id)
        || comparison.added.contains(listed.key)) {
        twin = listed;
        if (twin.key.isEmpty())
            twin.key.append(QString());
        const QString own = twin.key.last();
        // A second row under "a" becomes "a~2", a third "a~3". A twin written by an earlier save
        // is free again until this comparison lists it, so the same listing finds the same names
        // and nothing is rewritten.
        for (int n = 2;; ++n) {
            twin.key.last() = own + QStringLiteral("~%1").arg(n);
            written = m_written.find(twin.key);
            if ((written == m_written.end() || written->seen != comparison.id)
                && !comparison.added.contains(twin.key))
                break;
        }
        row = &twin;
    }
    qint64 position = 0;
    bool write = true;
    if (written == m_written.end()) {
        position = m_next++;
        comparison.added.insert(row->key);
    } else {
        written->seen = comparison.id;
        position = written->position;
        write = !written->row.sameValue(*row);
    }
    // A row not written before has just been given the last position, so only a known one needs a
    // new one.
    if (row->inOrder && movedLast && written != m_written.end()) {
        position = m_next++;
        write = true;
    }
    // Positions must rise strictly within a list. With A, B, C at 1, 2, 3 and the next position 4,
    // listing C, A, B keeps C at 3 and moves A to 4 and B to 5, so two rows are written.
    if (row->inOrder && ordered) {
        if (!comparison.inAList || !inList(row->key, comparison.list)) {
            // The place reached in the list being left is put aside, so the check goes on from
            // there if its rows turn up again later.
            if (comparison.inAList)
                comparison.lastInList.insert(comparison.list, comparison.last);
            comparison.list = row->key.mid(0, row->key.size() - 1);
            comparison.last = comparison.lastInList.value(comparison.list, 0);
            comparison.inAList = true;
        }
        if (position <= comparison.last) {
            position = m_next++;
            write = true;
        }
        comparison.last = position;
    }
    if (write) {
        comparison.changes.write(*row, position);
        m_pending.append({row->key, Written {*row, position, comparison.id}});
    }
}

void WrittenRows::forgetUnseen(Comparison &comparison, const QStringList &prefix, bool under)
{
    const auto forget = [&](const QStringList &key, const Written &written) {
        // This holds only once the listed rows have been compared, as that is what marks them
        // seen.
        if (written.seen != comparison.id) {
            comparison.changes.remove(key);
            m_pending.append({key, std::nullopt});
        }
    };
    if (!under) {
        if (const auto found = m_written.constFind(prefix); found != m_written.cend())
            forget(found.key(), *found);
        return;
    }
    for (auto it = m_written.cbegin(); it != m_written.cend(); ++it) {
        if (isUnder(it.key(), prefix))
            forget(it.key(), *it);
    }
}

KeptChanges WrittenRows::compare(const KeptRows &now)
{
    Comparison comparison = begin();
    for (const KeptRows::Row &listed : now.rows())
        compareRow(comparison, listed, true, false);
    forgetUnseen(comparison, {}, true);
    return std::move(comparison.changes);
}

KeptChanges WrittenRows::compare(const QList<Listed> &listed)
{
    Comparison comparison = begin();
    for (const Listed &under : listed) {
        // Rows listed under a list keep its order; a row listed alone keeps its place, or goes
        // last when it was added again.
        comparison.lastInList.clear();
        comparison.inAList = false;
        for (const KeptRows::Row &row : under.rows.rows())
            compareRow(comparison, row, row.key.size() > under.prefix.size(),
                       under.movedLast && row.key == under.prefix);
    }
    // A loop of its own, so that a row listed under a later key is not forgotten for an earlier
    // one.
    for (const Listed &under : listed)
        forgetUnseen(comparison, under.prefix, under.under);
    return std::move(comparison.changes);
}

void WrittenRows::settle(bool written)
{
    // After a failed write `m_written` still describes the file, so the next comparison finds the
    // same differences again. Positions handed out meanwhile are not reused, which leaves gaps but
    // keeps the order.
    if (written) {
        for (Pending &pending : m_pending) {
            if (pending.written)
                m_written.insert(pending.key, std::move(*pending.written));
            else
                m_written.remove(pending.key);
        }
    }
    m_pending.clear();
}

void StateKeeping::add(const QString &name, std::unique_ptr<AreaKeeper> keeper)
{
    // An area added before there is a file is restored by `keepIn` instead.
    if (m_file)
        keeper->restore(m_file->takeRows(name), *m_file);
    m_keepers.emplace_back(name, std::move(keeper));
}

void StateKeeping::keepIn(std::unique_ptr<StateFile> file)
{
    m_file = std::move(file);
    m_path = m_file->path();
    for (const auto &[name, keeper] : m_keepers)
        keeper->restore(m_file->takeRows(name), *m_file);
}

std::optional<QString> StateKeeping::save(OnFailure onFailure)
{
    m_lastSave = {};
    if (m_path.isEmpty())
        return std::nullopt;
    if (!m_file || m_file->isGone()) {
        // The areas are told while the old file is still open, since they may have to read from
        // it.
        for (const auto &[name, keeper] : m_keepers)
            keeper->leavingFile();
        m_file.reset();
        StateFile::Opened opened = StateFile::open(m_path, true);
        if (!opened.file)
            return QStringLiteral("the state file was removed and cannot be made again: ")
                + opened.refusal;
        // When opening fails, `m_file` stays null but `m_path` remains, so the next save tries
        // again.
        m_file = std::move(opened.file);
        for (const auto &[name, keeper] : m_keepers)
            keeper->forgetWritten(*m_file);
    }
    QList<std::pair<QString, KeptChanges>> changes;
    for (const auto &[name, keeper] : m_keepers) {
        KeptChanges areaChanges = keeper->collect(&m_lastSave.looked);
        if (!areaChanges.isEmpty()) {
            m_lastSave.written += areaChanges.changes().size();
            changes.append({name, std::move(areaChanges)});
        }
    }
    std::optional<QString> error;
    if (!changes.isEmpty())
        error = m_file->write(changes);
    // Keepers without changes are settled too: a row touched but found equal is then no longer
    // listed at each save. Settling comes before rolling back, which replaces what the keeper
    // knows of the file.
    for (const auto &[name, keeper] : m_keepers) {
        keeper->settle(!error);
        if (error && onFailure == OnFailure::RollBack)
            keeper->rollBack(*m_file, name);
    }
    if (error)
        m_lastSave.written = 0;
    return error;
}

void StateKeeping::refuse(OnFailure onFailure)
{
    m_lastSave = {};
    if (!m_file)
        return;
    for (const auto &[name, keeper] : m_keepers) {
        qsizetype looked = 0;
        // Collected only so that the keepers go through the same steps as in a failed save; the
        // count is thrown away and `lastSave` stays at zero.
        keeper->collect(&looked);
        keeper->settle(false);
        if (onFailure == OnFailure::RollBack)
            keeper->rollBack(*m_file, name);
    }
}

QStringList StateKeeping::unsavedAreas()
{
    QStringList names;
    for (const auto &[name, keeper] : m_keepers) {
        if (keeper->differsFromFile())
            names.append(name);
    }
    return names;
}

QStringList StateKeeping::areas() const
{
    QStringList names;
    for (const auto &[name, keeper] : m_keepers)
        names.append(name);
    return names;
}

} // namespace LocalCloud

#include "state_keeping.h"

namespace LocalCloud {

namespace {

// Whether `key` lies in the list `list` (its key without the last segment).
bool inList(const QStringList &key, const QStringList &list)
{
    if (key.size() != list.size() + 1)
        return false;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (key[i] != list[i])
            return false;
    }
    return true;
}

} // namespace

void WrittenRows::restored(const KeptRows &rows)
{
    for (const KeptRows::Row &row : rows.rows()) {
        m_written.insert(row.key, Written {row, row.position});
        m_next = std::max(m_next, row.position + 1);
    }
}

KeptChanges WrittenRows::compare(const KeptRows &now)
{
    KeptChanges changes;
    m_pending.clear();
    const quint64 comparison = ++m_comparison;
    QSet<QStringList> added;
    // Per list, the place of the row listed before: a row found before it is moved after it.
    // Lists mostly come one after the other, so the current one is held aside.
    QHash<QStringList, qint64> lastInList;
    QStringList list;
    qint64 last = 0;
    bool inAList = false;
    for (const KeptRows::Row &listed : now.rows()) {
        const KeptRows::Row *row = &listed;
        auto written = m_written.find(listed.key);
        // Two rows under one key would be one row in the file: the later one is told apart.
        KeptRows::Row twin;
        if ((written != m_written.end() && written->seen == comparison)
            || added.contains(listed.key)) {
            twin = listed;
            if (twin.key.isEmpty())
                twin.key.append(QString());
            const QString own = twin.key.last();
            for (int n = 2;; ++n) {
                twin.key.last() = own + QStringLiteral("~%1").arg(n);
                written = m_written.find(twin.key);
                if ((written == m_written.end() || written->seen != comparison)
                    && !added.contains(twin.key))
                    break;
            }
            row = &twin;
        }
        qint64 position = 0;
        bool write = true;
        if (written == m_written.end()) {
            position = m_next++;
            added.insert(row->key);
        } else {
            written->seen = comparison;
            position = written->position;
            write = !written->row.sameValue(*row);
        }
        if (row->inOrder) {
            if (!inAList || !inList(row->key, list)) {
                if (inAList)
                    lastInList.insert(list, last);
                list = row->key.mid(0, row->key.size() - 1);
                last = lastInList.value(list, 0);
                inAList = true;
            }
            if (position <= last) {
                position = m_next++;
                write = true;
            }
            last = position;
        }
        if (write) {
            changes.write(*row, position);
            m_pending.append({row->key, Written {*row, position, comparison}});
        }
    }
    for (auto it = m_written.cbegin(); it != m_written.cend(); ++it) {
        if (it->seen != comparison) {
            changes.remove(it.key());
            m_pending.append({it.key(), std::nullopt});
        }
    }
    return changes;
}

void WrittenRows::settle(bool written)
{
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
    if (m_file)
        keeper->restore(m_file->takeRows(name));
    m_keepers.emplace_back(name, std::move(keeper));
}

void StateKeeping::keepIn(std::unique_ptr<StateFile> file)
{
    m_file = std::move(file);
    m_path = m_file->path();
    for (const auto &[name, keeper] : m_keepers)
        keeper->restore(m_file->takeRows(name));
}

std::optional<QString> StateKeeping::save(OnFailure onFailure)
{
    if (m_path.isEmpty())
        return std::nullopt;
    if (!m_file || m_file->isGone()) {
        m_file.reset();
        StateFile::Opened opened = StateFile::open(m_path, true);
        if (!opened.file)
            return QStringLiteral("the state file was removed and cannot be made again: ")
                + opened.refusal;
        m_file = std::move(opened.file);
        for (const auto &[name, keeper] : m_keepers)
            keeper->forgetWritten();
    }
    QList<std::pair<QString, KeptChanges>> changes;
    for (const auto &[name, keeper] : m_keepers) {
        KeptChanges areaChanges = keeper->collect();
        if (!areaChanges.isEmpty())
            changes.append({name, std::move(areaChanges)});
    }
    std::optional<QString> error;
    if (!changes.isEmpty())
        error = m_file->write(changes);
    for (const auto &[name, keeper] : m_keepers) {
        keeper->settle(!error);
        if (error && onFailure == OnFailure::RollBack)
            keeper->rollBack(*m_file, name);
    }
    return error;
}

QStringList StateKeeping::unsavedAreas()
{
    QStringList names;
    for (const auto &[name, keeper] : m_keepers) {
        if (!keeper->collect().isEmpty())
            names.append(name);
        keeper->settle(false);
    }
    return names;
}

} // namespace LocalCloud

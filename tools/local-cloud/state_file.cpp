#include "state_file.h"

#include "discussions.h"
#include "event_log.h"
#include "facts.h"
#include "idempotent_replies.h"
#include "memory_objects.h"
#include "task_board.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace LocalCloud {

namespace {

// "TLWC" in the database header: a file of this program, whatever its version.
constexpr qint64 stateApplicationId = 0x544C5743;
// The areas read by key or a few rows at a time, never whole at the start.
const QStringList &areasReadWhenAsked()
{
    static const QStringList areas {IdempotentReplies::keptAs, Facts::keptAs, Discussions::keptAs};
    return areas;
}

// Those of them read a list at a time, and the members of their values each list is searched by.
const QHash<QString, QStringList> &areasInListOrder()
{
    static const QHash<QString, QStringList> areas {
        {Discussions::keptAs, Discussions::indexedMembers()}};
    return areas;
}

// Those of them listed in their keys' order.
const QStringList &areasInKeyOrder()
{
    static const QStringList areas {Facts::keptAs};
    return areas;
}

QString sqlError(const QSqlError &error)
{
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    return text.trimmed();
}

// The one row of a pragma or count, or the error.
std::optional<QVariant> single(QSqlDatabase &database, const QString &statement, QString *error)
{
    QSqlQuery query(database);
    if (!query.exec(statement) || !query.next()) {
        *error = sqlError(query.lastError());
        return std::nullopt;
    }
    return query.value(0);
}

bool run(QSqlDatabase &database, const QString &statement, QString *error)
{
    QSqlQuery query(database);
    if (query.exec(statement))
        return true;
    *error = sqlError(query.lastError());
    return false;
}

// Whether a step that says its error when it fails went well.
bool succeeded(const std::optional<QString> &failed, QString *error)
{
    if (failed)
        *error = *failed;
    return !failed;
}

// The kept rows that are not events, cards, memory objects or revisions (those of an older file
// are moved to their tables).
const QLatin1String notEvents("NOT (area = 'events' AND key >= 'event/' AND key < 'event0') AND "
                              "NOT (area = 'tasks' AND key >= 'task/' AND key < 'task0') AND "
                              "NOT (area = 'memory' AND ((key >= 'object/' AND key < 'object0') OR "
                              "(key >= 'revision/' AND key < 'revision0')))");

// Whether the file's first bytes say it is an SQLite database (an empty file is a new one).
bool looksLikeDatabase(const QString &path)
{
    QFile file(path);
    if (!file.exists() || file.size() == 0)
        return true;
    if (!file.open(QIODevice::ReadOnly))
        return true; // opening it will say why
    return file.read(16) == QByteArray("SQLite format 3\0", 16);
}

// The file a path names, whatever names it: the links of its last part followed and its folder
// made canonical, so every path to one file takes the same lock. A path whose folder is not
// there yet is only made absolute.
QString fileItself(const QString &path)
{
    QString named = QFileInfo(path).absoluteFilePath();
    // A chain of links longer than the system follows is left to opening, which refuses it.
    for (int hop = 0; hop < 40; ++hop) {
        const QFileInfo link(named);
        if (!link.isSymLink())
            break;
        named = QFileInfo(link.absolutePath(), link.symLinkTarget()).absoluteFilePath();
    }
    const QFileInfo info(named);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? named : QDir(folder).filePath(info.fileName());
}

// The process holding the lock of the file `opened` describes (from the kernel's list of
// locks), or 0 when it is not listed.
qint64 holderOf(const struct stat &opened)
{
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray file = QByteArray::number(major(opened.st_dev), 16).rightJustified(2, '0')
        + ':' + QByteArray::number(minor(opened.st_dev), 16).rightJustified(2, '0') + ':'
        + QByteArray::number(quint64(opened.st_ino));
    // "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"; a waiter's line has "->" after the number.
    for (const QByteArray &line : locks.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 6 && fields[1] == "FLOCK" && fields[5] == file)
            return fields[4].toLongLong();
    }
    return 0;
}

} // namespace

StateFile::StateFile(QString path, std::unique_ptr<QLockFile> lock, int held)
    : m_path(std::move(path))
    , m_lock(std::move(lock))
    , m_held(held)
    , m_connection(QStringLiteral("tallowin-local-cloud-state-%1").arg(quintptr(this), 0, 16))
    , m_events(std::make_shared<EventTable>(m_connection))
    , m_cards(std::make_shared<CardTable>(m_connection))
    , m_kept(std::make_shared<KeptTable>(m_connection))
    , m_memory(std::make_shared<MemoryTable>(m_connection))
{ }

struct StateFile::Statements
{
    explicit Statements(const QSqlDatabase &database)
        : begin(database)
        , commit(database)
        , placed(database)
        , kept(database)
        , forgotten(database)
    { }

    // Why one cannot be prepared, or none.
    std::optional<QString> prepare()
    {
        const QString insert = QStringLiteral(
            "INSERT INTO kept (area, key, position, form, value) VALUES (?, ?, ?, ?, ?) "
            "ON CONFLICT (area, key) DO UPDATE SET form = excluded.form, value = excluded.value");
        for (const auto &[query, statement] :
             {std::pair {&begin, QStringLiteral("BEGIN")},
              std::pair {&commit, QStringLiteral("COMMIT")},
              std::pair {&placed, insert + QStringLiteral(", position = excluded.position")},
              std::pair {&kept, insert},
              std::pair {&forgotten,
                         QStringLiteral("DELETE FROM kept WHERE area = ? AND key = ?")}}) {
            if (!query->prepare(statement))
                return sqlError(query->lastError());
        }
        return std::nullopt;
    }

    // A save's transaction (Qt's own prepares its statement at each use).
    QSqlQuery begin;
    QSqlQuery commit;
    QSqlQuery placed; // a row written at a place it is given
    QSqlQuery kept; // a row written where it is (a new one at the place bound)
    QSqlQuery forgotten;
};

StateFile::~StateFile()
{
    // Before their database.
    m_statements.reset();
    m_events.reset();
    m_cards.reset();
    m_kept.reset();
    m_memory.reset();
    if (QSqlDatabase::contains(m_connection)) {
        QSqlDatabase::database(m_connection, false).close();
        QSqlDatabase::removeDatabase(m_connection);
    }
    // After the database: closing a descriptor of the file ends every lock SQLite holds on it.
    if (m_held >= 0)
        ::close(m_held);
}

StateFile::Opened StateFile::open(const QString &path, bool afresh)
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        return {nullptr,
                QStringLiteral("Qt's SQLite driver is not installed "
                               "(the Debian package libqt6sql6-sqlite).")};
    const QString named = fileItself(path);
    const QString folder = QFileInfo(named).absolutePath();
    if (!QFileInfo::exists(folder)) {
        if (!QDir().mkpath(folder))
            return {nullptr, QStringLiteral("its folder %1 cannot be made.").arg(folder)};
        // Tokens' digests and everything a person put into the workspace.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // The lock is the file's own, not the path's: a second stand-in started on a link to the
    // file, or through a linked folder, finds it held.
    const QString absolute = fileItself(named);
    auto lock = std::make_unique<QLockFile>(absolute + QStringLiteral(".lock"));
    // Only a lock whose process has gone is taken over, however old it is.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        qint64 pid = 0;
        QString host;
        QString application;
        if (lock->error() == QLockFile::LockFailedError
            && lock->getLockInfo(&pid, &host, &application))
            return {nullptr,
                    QStringLiteral("it is in use by another %1 (process %2); end that one first.")
                        .arg(application.isEmpty() ? QStringLiteral("program") : application)
                        .arg(pid),
                    true};
        return {nullptr, QStringLiteral("its lock file %1.lock cannot be made.").arg(absolute)};
    }
    // The lock file is the path's; the file itself, whatever other name (a hard link) it has, is
    // held by a lock on its own inode, taken through a descriptor kept open while it is in use.
    const int held = ::open(QFile::encodeName(absolute).constData(),
                            O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (held < 0)
        return {nullptr, QStringLiteral("it cannot be opened: %1.").arg(qt_error_string(errno))};
    if (::flock(held, LOCK_EX | LOCK_NB) != 0) {
        struct stat opened
        {
        };
        const qint64 pid = ::fstat(held, &opened) == 0 ? holderOf(opened) : 0;
        ::close(held);
        return {nullptr,
                QStringLiteral("it is in use by another program (process %1) under another of "
                               "its names; end that one first.")
                    .arg(pid),
                true};
    }
    if (afresh) {
        // The file itself is emptied rather than removed, so its lock stays the one held.
        for (const char *suffix : {"-wal", "-shm", "-journal"}) {
            const QString part = absolute + QLatin1String(suffix);
            if (QFileInfo::exists(part) && !QFile::remove(part)) {
                ::close(held);
                return {nullptr, QStringLiteral("%1 cannot be removed.").arg(part)};
            }
        }
        if (::ftruncate(held, 0) != 0) {
            ::close(held);
            return {nullptr, QStringLiteral("%1 cannot be emptied.").arg(absolute)};
        }
    }
    if (!looksLikeDatabase(absolute)) {
        ::close(held);
        return {nullptr,
                QStringLiteral("it is not a state file of tallowin-local-cloud (not an "
                               "SQLite database).")};
    }
    std::unique_ptr<StateFile> file(new StateFile(absolute, std::move(lock), held));
    if (std::optional<QString> refusal = file->openDatabase())
        return {nullptr, *refusal};
    if (std::optional<QString> refusal = file->readRows())
        return {nullptr, *refusal};
    // Only a file found readable is changed.
    if (std::optional<QString> refusal = file->prepareWrites())
        return {nullptr, *refusal};
    if (std::optional<QString> refusal = file->migrate())
        return {nullptr, *refusal};
    return {std::move(file), QString()};
}

std::optional<QString> StateFile::openDatabase()
{
    const bool existed = QFileInfo::exists(m_path);
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    database.setDatabaseName(m_path);
    // The lock file keeps other stand-ins out; a write that finds the database locked by
    // anything else fails at once rather than holding the request.
    database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
    if (!database.open())
        return QStringLiteral("it cannot be opened: %1.").arg(sqlError(database.lastError()));
    if (!existed)
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
    struct stat opened
    {
    };
    if (::stat(QFile::encodeName(m_path).constData(), &opened) == 0) {
        m_device = quint64(opened.st_dev);
        m_inode = quint64(opened.st_ino);
    }
    QString error;
    const std::optional<QVariant> tables
        = single(database, QStringLiteral("SELECT count(*) FROM sqlite_master"), &error);
    if (!tables)
        return QStringLiteral("it is not a readable state file: %1.").arg(error);
    const qint64 applicationId = single(database, QStringLiteral("PRAGMA application_id"), &error)
                                     .value_or(0)
                                     .toLongLong();
    const qint64 version
        = single(database, QStringLiteral("PRAGMA user_version"), &error).value_or(0).toLongLong();
    const bool empty = tables->toLongLong() == 0 && applicationId == 0 && version == 0;
    m_version = int(version);
    if (!empty) {
        if (applicationId != stateApplicationId)
            return QStringLiteral("it is an SQLite database of another program, not a state "
                                  "file of tallowin-local-cloud.");
        if (version > formatVersion)
            return QStringLiteral("it was written by a newer tallowin-local-cloud (state format "
                                  "%1; this one reads format %2).")
                .arg(version)
                .arg(formatVersion);
        if (version < 1)
            return QStringLiteral("it holds no state of tallowin-local-cloud (state format %1).")
                .arg(version);
        // The kept rows, all read at the start, are checked whole; the tables of events and
        // cards, read a page at a time, are not (a check costs what the file holds, seconds for a
        // year's log), and a page that cannot be read says so when read.
        const std::optional<QVariant> check
            = single(database,
                     version >= 4 ? QStringLiteral("PRAGMA quick_check(kept)")
                                  : QStringLiteral("PRAGMA quick_check"),
                     &error);
        if (!check)
            return QStringLiteral("it is damaged: %1.").arg(error);
        if (check->toString() != QLatin1String("ok"))
            return QStringLiteral("it is damaged: %1.").arg(check->toString());
    }
    if (empty) {
        const bool made = database.transaction()
            && run(database,
                   QStringLiteral("CREATE TABLE kept (area TEXT NOT NULL, key TEXT NOT NULL, "
                                  "position INTEGER NOT NULL, form INTEGER NOT NULL, "
                                  "value BLOB NOT NULL, PRIMARY KEY (area, key)) WITHOUT ROWID"),
                   &error)
            && succeeded(EventTable::make(database), &error)
            && succeeded(CardTable::make(database), &error)
            && succeeded(MemoryTable::make(database), &error)
            && run(database, QStringLiteral("PRAGMA application_id=%1").arg(stateApplicationId),
                   &error)
            && run(database, QStringLiteral("PRAGMA user_version=%1").arg(formatVersion), &error)
            && database.commit();
        if (!made) {
            if (error.isEmpty())
                error = sqlError(database.lastError());
            database.rollback();
            return QStringLiteral("it cannot be written: %1.").arg(error);
        }
        m_version = formatVersion;
    }
    return std::nullopt;
}

std::optional<QString> StateFile::prepareWrites()
{
    QSqlDatabase database = QSqlDatabase::database(m_connection, false);
    QString error;
    // The log makes each transaction all or nothing for a killed process; syncing it at every
    // checkpoint rather than at every commit costs at most the last writes on a power loss.
    // What is sorted while reading an area back after a failed save needs no file of its own on
    // a full disk.
    // A write finds its place in the file's trees without reading them back from the disk: the
    // pages it last went through stay in memory, up to 8 MiB of them (at a year's file a write
    // took the same with 64 MiB, which the process then held); a long run fills them in its first
    // few thousand posts, and its memory stays flat after.
    if (!run(database, QStringLiteral("PRAGMA journal_mode=WAL"), &error)
        || !run(database, QStringLiteral("PRAGMA synchronous=NORMAL"), &error)
        || !run(database, QStringLiteral("PRAGMA temp_store=MEMORY"), &error)
        || !run(database, QStringLiteral("PRAGMA cache_size=-8192"), &error))
        return QStringLiteral("it cannot be written: %1.").arg(error);
    for (const QString &area : areasReadWhenAsked()) {
        if (!succeeded(KeptTable::indexes(database, area, areasInKeyOrder().contains(area)),
                       &error))
            return QStringLiteral("it cannot be written: %1.").arg(error);
        if (const auto listed = areasInListOrder().constFind(area);
            listed != areasInListOrder().cend()
            && !succeeded(KeptTable::listIndexes(database, area, *listed), &error))
            return QStringLiteral("it cannot be written: %1.").arg(error);
    }
    return std::nullopt;
}

KeptChanges StateFile::splitRows(const QString &area, const Split &split)
{
    KeptChanges changes;
    KeptRows migrated;
    qint64 &next = m_nextPosition[area];
    const KeptRows held = m_read.value(area);
    for (KeptRows::Row row : held.rows()) {
        std::optional<QList<KeptRows::Row>> parts = split(row);
        if (!parts) {
            migrated.addRead(std::move(row));
            continue;
        }
        for (KeptRows::Row &part : *parts) {
            part.position = next++;
            changes.write(part, part.position);
            migrated.addRead(std::move(part));
        }
        if (row.object.isEmpty()) {
            changes.remove(row.key);
        } else {
            changes.write(row, row.position);
            migrated.addRead(std::move(row));
        }
    }
    if (!migrated.isEmpty())
        m_read.insert(area, std::move(migrated));
    return changes;
}

std::optional<QString> StateFile::migrate()
{
    if (m_version >= formatVersion)
        return std::nullopt;
    QList<std::pair<QString, KeptChanges>> changes;
    // Format 1 kept each memory object's revisions in its history row, which was written whole
    // at every write of the object: they become rows of their own, in their order.
    if (m_version < 2)
        changes.append(
            {QStringLiteral("memory"), splitRows(QStringLiteral("memory"), [](KeptRows::Row &row) {
                 std::optional<QList<KeptRows::Row>> revisions;
                 if (row.segment(0) != QLatin1String("history")
                     || !row.object.contains(QStringLiteral("revisions")))
                     return revisions;
                 revisions.emplace();
                 const QJsonArray held = row.object.take(QStringLiteral("revisions")).toArray();
                 for (qsizetype n = 0; n < held.size(); ++n)
                     revisions->append(
                         {{QStringLiteral("revision"), row.segment(1), QString::number(n + 1)},
                          held.at(n).toObject(),
                          {},
                          false,
                          true});
                 return revisions;
             })});
    // Format 2 kept every write of a source in one row, written whole at each write: each
    // becomes a row of its own, in the order they were written.
    if (m_version < 3)
        changes.append({QStringLiteral("source-activity"),
                        splitRows(QStringLiteral("source-activity"), [](KeptRows::Row &row) {
                            std::optional<QList<KeptRows::Row>> writes;
                            if (row.segment(0) != QLatin1String("writes"))
                                return writes;
                            writes.emplace();
                            const QJsonArray held
                                = row.object.value(QStringLiteral("at")).toArray();
                            for (qsizetype n = 0; n < held.size(); ++n)
                                writes->append({{QStringLiteral("write"), row.segment(1),
                                                 row.segment(2), QString::number(n + 1)},
                                                QJsonObject {{QStringLiteral("at"), held.at(n)}},
                                                {},
                                                false,
                                                true});
                            row.object = {};
                            return writes;
                        })});
    QSqlDatabase database = QSqlDatabase::database(m_connection, false);
    if (!database.transaction())
        return QStringLiteral("it cannot be written: %1.").arg(sqlError(database.lastError()));
    QString error;
    // The revisions split out of a format-1 file's histories are written to their table.
    std::optional<QString> failed
        = m_version < 5 ? MemoryTable::make(database) : std::optional<QString>();
    if (!failed)
        failed = writeRows(changes);
    // Format 3 kept every event and every card as a row of its area, all read at every start:
    // they move to tables of their own, read a page at a time.
    if (!failed && m_version < 4)
        failed = EventTable::moveFromRows(database);
    if (!failed && m_version < 4)
        failed = CardTable::moveFromRows(database);
    // Format 4 kept every memory object and revision as a row of its area, all read at every
    // start: they move to tables of their own too.
    if (!failed && m_version < 5)
        failed = MemoryTable::moveFromRows(database);
    if (!failed
        && !run(database, QStringLiteral("PRAGMA user_version=%1").arg(formatVersion), &error))
        failed = error;
    if (!failed && !database.commit())
        failed = sqlError(database.lastError());
    if (failed) {
        database.rollback();
        return QStringLiteral("it cannot be written in this version's form: %1.").arg(*failed);
    }
    m_version = formatVersion;
    return std::nullopt;
}

bool StateFile::readWhenAsked(const QString &area)
{
    return areasReadWhenAsked().contains(area);
}

std::optional<QString> StateFile::readRows()
{
    QSqlDatabase database = QSqlDatabase::database(m_connection, false);
    QSqlQuery query(database);
    query.setForwardOnly(true);
    QStringList asked;
    for (const QString &area : areasReadWhenAsked())
        asked.append(QLatin1Char('\'') + area + QLatin1Char('\''));
    if (!query.exec(QStringLiteral("SELECT key, position, form, value, area FROM kept WHERE %1 "
                                   "AND area NOT IN (%2) ORDER BY area, position")
                        .arg(notEvents, asked.join(QLatin1Char(',')))))
        return QStringLiteral("it is damaged: %1.").arg(sqlError(query.lastError()));
    QString error;
    // The events, of either layout, are read where they are kept.
    bool any
        = single(database,
                 m_version < 4       ? QStringLiteral("SELECT EXISTS (SELECT 1 FROM kept)")
                     : m_version < 5 ? QStringLiteral("SELECT EXISTS (SELECT 1 FROM events) "
                                                      "OR EXISTS (SELECT 1 FROM cards) OR "
                                                      "EXISTS (SELECT 1 FROM kept)")
                                     : QStringLiteral("SELECT EXISTS (SELECT 1 FROM events) "
                                                      "OR EXISTS (SELECT 1 FROM cards) OR "
                                                      "EXISTS (SELECT 1 FROM memory_objects) OR "
                                                      "EXISTS (SELECT 1 FROM kept)"),
                 &error)
              .value_or(false)
              .toBool();
    // The rows an older file moves to their tables are not read here: one that cannot be read
    // refuses the file as any other would, before anything of it is changed.
    if (m_version < formatVersion) {
        QSqlQuery damaged(database);
        if (!damaged.exec(QStringLiteral("SELECT key, area FROM kept WHERE NOT (%1) AND form = "
                                         "%2 AND CASE WHEN json_valid(value) THEN "
                                         "json_type(value) <> 'object' ELSE 1 END LIMIT 1")
                              .arg(notEvents)
                              .arg(KeptTable::jsonForm)))
            return QStringLiteral("it is damaged: %1.").arg(sqlError(damaged.lastError()));
        if (damaged.next())
            return QStringLiteral("it is damaged: the row %1 of %2 cannot be read.")
                .arg(damaged.value(0).toString(), damaged.value(1).toString());
    }
    while (query.next()) {
        any = true;
        const QString area = query.value(4).toString();
        QString refusal;
        std::optional<KeptRows::Row> row = KeptTable::rowAt(query, area, &refusal);
        if (!row)
            return refusal;
        qint64 &next = m_nextPosition[area];
        next = std::max(next, row->position + 1);
        m_read[area].addRead(std::move(*row));
    }
    m_new = !any;
    return std::nullopt;
}

std::optional<KeptRows> StateFile::readArea(const QString &area)
{
    // Such an area reads its rows from the file itself, when asked.
    if (readWhenAsked(area))
        return KeptRows();
    QSqlDatabase database = QSqlDatabase::database(m_connection, false);
    QSqlQuery query(database);
    query.setForwardOnly(true);
    if (!query.prepare(QStringLiteral("SELECT key, position, form, value FROM kept WHERE area = ? "
                                      "AND %1 ORDER BY position")
                           .arg(notEvents)))
        return std::nullopt;
    query.addBindValue(area);
    if (!query.exec())
        return std::nullopt;
    KeptRows rows;
    while (query.next()) {
        QString refusal;
        std::optional<KeptRows::Row> row = KeptTable::rowAt(query, area, &refusal);
        if (!row)
            return std::nullopt;
        rows.addRead(std::move(*row));
    }
    return rows;
}

bool StateFile::isGone() const
{
    struct stat now
    {
    };
    if (::stat(QFile::encodeName(m_path).constData(), &now) != 0)
        return true;
    return quint64(now.st_dev) != m_device || quint64(now.st_ino) != m_inode;
}

KeptRows StateFile::takeRows(const QString &area)
{
    return m_read.take(area);
}

std::optional<QString> StateFile::prepareStatements()
{
    if (m_statements)
        return std::nullopt;
    auto statements = std::make_unique<Statements>(QSqlDatabase::database(m_connection, false));
    if (std::optional<QString> error = statements->prepare())
        return error;
    m_statements = std::move(statements);
    return std::nullopt;
}

std::optional<QString> StateFile::write(const QList<std::pair<QString, KeptChanges>> &changes)
{
    if (std::optional<QString> error = prepareStatements())
        return error;
    if (!m_statements->begin.exec()) {
        const QString error = sqlError(m_statements->begin.lastError());
        m_statements.reset();
        return error;
    }
    std::optional<QString> error = writeRows(changes);
    if (!error && !m_statements->commit.exec()) {
        error = sqlError(m_statements->commit.lastError());
        m_statements.reset();
    }
    if (error)
        QSqlDatabase::database(m_connection, false).rollback();
    return error;
}

std::optional<QString> StateFile::writeRows(const QList<std::pair<QString, KeptChanges>> &changes)
{
    if (std::optional<QString> error = prepareStatements())
        return error;
    for (const auto &[area, areaChanges] : changes) {
        if (!m_nextPosition.contains(area) && readWhenAsked(area)) {
            // An area not read at the start: its rows' last place, from its index by place.
            QSqlDatabase database = QSqlDatabase::database(m_connection, false);
            QString error;
            const std::optional<qint64> last = KeptTable::lastPosition(database, area, &error);
            if (!last)
                return error;
            m_nextPosition.insert(area, *last + 1);
        }
        qint64 &next = m_nextPosition[area];
        const bool log = area == EventLog::keptAs;
        const bool board = area == TaskBoard::keptAs;
        const bool memory = area == MemoryObjects::keptAs;
        for (const KeptChanges::Change &change : areaChanges.changes()) {
            if (log && EventTable::isEventKey(change.row.key)) {
                const QString workspaceId = change.row.key.at(1);
                const qint64 seq = change.row.key.at(2).toLongLong();
                if (std::optional<QString> error = change.removed
                        ? m_events->remove(workspaceId, seq)
                        : m_events->write(workspaceId, seq, change.row.object))
                    return error;
                continue;
            }
            if (board && CardTable::isCardKey(change.row.key)) {
                const QString workspaceId = change.row.key.at(1);
                const QString id = change.row.key.at(2);
                if (std::optional<QString> error = change.removed
                        ? m_cards->remove(workspaceId, id)
                        : m_cards->write(workspaceId, id, change.position.value_or(0),
                                         change.row.object))
                    return error;
                continue;
            }
            if (memory && MemoryTable::isObjectKey(change.row.key)) {
                const QString workspaceId = change.row.key.at(1);
                const QString id = change.row.key.at(2);
                if (std::optional<QString> error = change.removed
                        ? m_memory->remove(workspaceId, id)
                        : m_memory->write(workspaceId, id, change.position.value_or(0),
                                          change.row.object))
                    return error;
                continue;
            }
            if (memory && MemoryTable::isRevisionKey(change.row.key)) {
                const QString objectId = change.row.key.at(1);
                const qint64 number = change.row.key.at(2).toLongLong();
                if (std::optional<QString> error = change.removed
                        ? m_memory->removeRevision(objectId, number)
                        : m_memory->writeRevision(objectId, number, change.row.object))
                    return error;
                continue;
            }
            QSqlQuery &query = change.removed ? m_statements->forgotten
                : change.position             ? m_statements->placed
                                              : m_statements->kept;
            query.bindValue(0, area);
            query.bindValue(1, encodedKey(change.row.key));
            if (!change.removed) {
                const qint64 position = change.position.value_or(next);
                next = std::max(next, position + 1);
                query.bindValue(2, position);
                query.bindValue(3, change.row.isBytes ? KeptTable::bytesForm : KeptTable::jsonForm);
                QByteArray value = change.row.isBytes
                    ? change.row.bytes
                    : QJsonDocument(change.row.object).toJson(QJsonDocument::Compact);
                // A null array would be bound as NULL.
                if (value.isNull())
                    value = QByteArray("");
                query.bindValue(4, value);
            }
            if (!query.exec()) {
                const QString error = sqlError(query.lastError());
                m_statements.reset();
                return error;
            }
        }
    }
    return std::nullopt;
}

std::optional<QString> StateFile::takeReadFailure()
{
    std::optional<QString> events = m_events ? m_events->takeReadFailure() : std::nullopt;
    std::optional<QString> cards = m_cards ? m_cards->takeReadFailure() : std::nullopt;
    std::optional<QString> memory = m_memory ? m_memory->takeReadFailure() : std::nullopt;
    std::optional<QString> kept = m_kept ? m_kept->takeReadFailure() : std::nullopt;
    return events ? events : cards ? cards : memory ? memory : kept;
}

} // namespace LocalCloud

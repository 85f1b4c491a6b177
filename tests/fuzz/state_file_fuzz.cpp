// The stand-in's state file as its loader finds it on disk: the input is the file (a real one
// damaged, cut short or made up), or the rows of a well-formed one (areas, keys, positions,
// forms and values from the input). SQLite is the oracle of what the file holds. A file is
// either taken, its rows restored into every area, saved and taken again the same way, or
// refused with a reason and left as it was, byte for byte; never a crash.
#include "local_cloud_server.h"
#include "state_file.h"

#include "fuzz_support.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace {

// In memory where there is a memory file system: the reader syncs what it saves, and so does the
// target writing the input's rows, and on a disk other work keeps busy one sync took over the
// input's second; the input need not outlive the target.
QTemporaryDir &folder()
{
    static QTemporaryDir made(
        (QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath())
        + QStringLiteral("/state_file_fuzz-XXXXXX"));
    return made;
}

QString statePath()
{
    return QDir(folder().path()).filePath(QStringLiteral("state.sqlite"));
}

void removeFiles()
{
    for (const char *suffix : {"", "-wal", "-shm", "-journal", ".lock"})
        QFile::remove(statePath() + QLatin1String(suffix));
}

QByteArray fileBytes()
{
    QFile file(statePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A state file of this build's layout holding the input's rows: "area\1key\1position\1form\1value"
// with a NUL between two rows.
void writeRows(const QByteArray &rows)
{
    const QString connection = QStringLiteral("fuzz-state-rows");
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        database.setDatabaseName(statePath());
        if (!database.open())
            Fuzz::fail("no state file can be made: " + database.lastError().text().toStdString());
        QSqlQuery query(database);
        query.exec(
            QStringLiteral("CREATE TABLE kept (area TEXT NOT NULL, key TEXT NOT NULL, "
                           "position INTEGER NOT NULL, form INTEGER NOT NULL, value BLOB NOT "
                           "NULL, PRIMARY KEY (area, key)) WITHOUT ROWID"));
        query.exec(QStringLiteral("PRAGMA application_id=%1").arg(0x544C5743));
        query.exec(
            QStringLiteral("PRAGMA user_version=%1").arg(LocalCloud::StateFile::formatVersion));
        // One transaction for all rows: a row at a time would sync the file at each one, and
        // a few hundred rows would take seconds of the disk's time, not the loader's.
        database.transaction();
        QSqlQuery insert(database);
        insert.prepare(QStringLiteral("INSERT OR REPLACE INTO kept (area, key, position, form, "
                                      "value) VALUES (?, ?, ?, ?, ?)"));
        for (const QByteArray &row : rows.split('\0')) {
            const QList<QByteArray> fields = row.split('\1');
            if (fields.size() != 5)
                continue;
            insert.addBindValue(QString::fromUtf8(fields[0]));
            insert.addBindValue(QString::fromUtf8(fields[1]));
            insert.addBindValue(fields[2].toLongLong());
            insert.addBindValue(fields[3].toInt());
            insert.addBindValue(fields[4].isNull() ? QByteArray("") : fields[4]);
            insert.exec();
        }
        database.commit();
        database.close();
    }
    QSqlDatabase::removeDatabase(connection);
}

// Opens the file as the stand-in does at its start, restores every area from it and saves;
// the refusal when it was refused.
std::optional<QString> load()
{
    LocalCloud::LocalCloudServer server;
    LocalCloud::StateFile::Opened opened = LocalCloud::StateFile::open(statePath());
    if (!opened.file)
        return opened.refusal;
    server.state().keepIn(std::move(opened.file));
    if (const std::optional<QString> error = server.state().saveChanges())
        Fuzz::fail("a file taken cannot be saved: " + error->toStdString());
    return std::nullopt;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::startApplication(Fuzz::App::Core);
    if (!folder().isValid())
        Fuzz::fail("no folder for the state file");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const bool rows = input.ConsumeBool();
    const std::string rest = input.ConsumeRemainingBytesAsString();
    const QByteArray bytes(rest.data(), qsizetype(rest.size()));
    removeFiles();
    if (rows) {
        writeRows(bytes);
    } else {
        QFile file(statePath());
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            Fuzz::fail("the state file cannot be written");
    }
    const QByteArray before = fileBytes();
    const std::optional<QString> refusal = load();
    if (refusal) {
        Fuzz::ensure(!refusal->trimmed().isEmpty(), "a file is refused with no reason");
        Fuzz::ensure(fileBytes() == before, "a refused file is changed: " + refusal->toStdString());
        for (const char *suffix : {"-wal", "-journal"})
            Fuzz::ensure(!QFile::exists(statePath() + QLatin1String(suffix))
                             || QFile(statePath() + QLatin1String(suffix)).size() == 0,
                         "a refused file is left with a log beside it: " + refusal->toStdString());
    } else {
        // What one run kept, the next one takes.
        const std::optional<QString> again = load();
        Fuzz::ensure(!again,
                     "a file the stand-in saved is refused the next time: "
                         + again.value_or(QString()).toStdString());
    }
    removeFiles();
    Fuzz::settleEvents();
    return 0;
}

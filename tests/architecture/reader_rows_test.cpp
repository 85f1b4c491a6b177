// Every caller in src/ of the shared list readers is a row of the readers' tables, which the
// cloud tests read each row of against the stand-in.
#include "await_arguments.h"
#include "reader_rows.h"
#include "test_environment.h"

#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace reader_rows_test {

namespace {

const QStringList readers {QStringLiteral("readFirstRecords"), QStringLiteral("readListPage"),
                           QStringLiteral("readNewestEvents")};
const QStringList tables {QStringLiteral("ui/shell/records_readers.cpp"),
                          QStringLiteral("ui/shell/cursor_pagers.cpp")};

std::string reportOf(const QList<UnlistedReader> &unlisted)
{
    std::string report;
    for (const UnlistedReader &caller : unlisted)
        report += "src/" + caller.file.toStdString() + " calls " + caller.reader.toStdString()
            + " and is no row of the readers' tables\n";
    return report;
}

TEST(ReaderRows, APlantedCallerThatIsNoRowIsFound)
{
    const QMap<QString, QString> sources {
        {QStringLiteral("api/list_records.h"),
         QStringLiteral("template<typename D> QCoro::Task<APIResult<D>> readFirstRecords(APIClient "
                        "&api, RecordsReading reading);")},
        {QStringLiteral("ui/shell/records_readers.cpp"),
         QStringLiteral("#include \"records_readers.h\"\n#include \"memory/listed.h\"\n"
                        "#include \"realtime/client.h\"\n")},
        {QStringLiteral("ui/shell/records_readers.h"), QStringLiteral("// readFirstRecords(\n")},
        {QStringLiteral("ui/shell/cursor_pagers.cpp"),
         QStringLiteral("readListPage<X>(a);\n{\"Sources\", &SourceList::reading},\n")},
        {QStringLiteral("memory/listed.h"), QString()},
        {QStringLiteral("memory/listed.cpp"),
         QStringLiteral("co_return co_await readFirstRecords<QList<A>>(m_api, reading);")},
        // Its definitions split from the class's header.
        {QStringLiteral("realtime/client.h"), QString()},
        {QStringLiteral("realtime/client_writes.cpp"),
         QStringLiteral("co_return co_await readFirstRecords<QList<A>>(m_api, reading);")},
        // Its list built by a function a row names.
        {QStringLiteral("installers/sources.cpp"),
         QStringLiteral("#include \"installers/sources.h\"\n"
                        "const RecordsReading reading = SourceList::reading(ws);\n"
                        "co_return co_await readFirstRecords<QList<A>>(m_api, reading);")},
        // The planted one: a new list read that no table has a row for.
        {QStringLiteral("rooms/planted.h"), QString()},
        {QStringLiteral("rooms/planted.cpp"),
         QStringLiteral("co_return co_await readFirstRecords<QList<A>>(m_api, reading);\n"
                        "// readNewestEvents(api, list, 3);\n")},
    };
    const QList<UnlistedReader> unlisted = readersNotInTables(sources, readers, tables);
    ASSERT_EQ(unlisted.size(), 1) << reportOf(unlisted);
    EXPECT_EQ(unlisted.first().file, QStringLiteral("rooms/planted.cpp"));
    EXPECT_EQ(unlisted.first().reader, QStringLiteral("readFirstRecords"));
}

TEST(ReaderRows, EveryCallerOfTheSharedListReadersIsARow)
{
    const QString root = TestSupport::buildTreePath(QStringLiteral(TALLOWIN_SOURCE_DIR "/src"));
    QMap<QString, QString> sources;
    QDirIterator files(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        const QString relative = file.fileName().mid(root.size() + 1);
        // The readers' own area, and the kit below it, whose same-named cores they wrap.
        if (relative.startsWith(QLatin1String("api/"))
            || relative.startsWith(QLatin1String("tallowin_kit/")))
            continue;
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << relative.toStdString();
        sources.insert(relative, QString::fromUtf8(file.readAll()));
    }
    for (const QString &table : tables)
        ASSERT_TRUE(sources.contains(table)) << table.toStdString();
    // The check reads them: the readers' callers are there to be found.
    QStringList callers;
    for (auto it = sources.cbegin(); it != sources.cend(); ++it) {
        if (callsAnyOf(it.value(), readers) && !tables.contains(it.key()))
            callers << it.key();
    }
    EXPECT_GT(callers.size(), 20) << callers.join(u' ').toStdString();
    const QList<UnlistedReader> unlisted = readersNotInTables(sources, readers, tables);
    EXPECT_TRUE(unlisted.isEmpty()) << reportOf(unlisted);
}

} // namespace

} // namespace reader_rows_test

#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// The readers' tables (`recordsReaders()`, `cursorPagers()`, `newestEventsReaders()`) are where
// the cloud tests reach every reader of a workspace list through the shared list readers. A
// caller is a row when a table's file includes the caller's header (its own; for a file that
// splits a class's definitions, the class's: "subscription_client_writes.cpp" ->
// "subscription_client.h", or the header it includes first), or names the function the caller
// builds its list from (`SourceActivityList::reading`).
struct UnlistedReader
{
    QString file; // the caller, by its path under src/
    QString reader; // the shared reader it calls
};

// Every call in `sources` (path under src/ -> text) of one of `readers` from a file that is no
// row of the tables in `tableFiles` (paths under src/), in path order. The tables' own files,
// and a reader's own header, are no callers.
QList<UnlistedReader> readersNotInTables(const QMap<QString, QString> &sources,
                                         const QStringList &readers, const QStringList &tableFiles);

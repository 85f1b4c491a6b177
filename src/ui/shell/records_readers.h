#pragma once

#include "api/list_records.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// One of the program's readers of the first records of a workspace list, up to its limit: the
// list and limit it reads, through its own code. Each reads through `readFirstRecords`, so a
// record that does not read costs itself and not the list, and a list larger than one reply is
// read in fewer records a page instead of failing whole.
struct RecordsReader
{
    // The records read as the reader reads them, shown by their ids (a fact by its key, a
    // source's activity by its provider).
    using ReadIds
        = std::function<QCoro::Task<APIResult<QStringList>>(APIClient &api, RecordsReading)>;

    QString name;
    std::function<RecordsReading(const QString &workspaceId)> reading;
    ReadIds readIds;
};

// Every reader of a list's first records in the program. The pagers that show a list page by
// page are `cursorPagers()`.
const QList<RecordsReader> &recordsReaders();

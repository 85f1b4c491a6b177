#pragma once

#include "api/list_pages.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// One of the program's pagers of a workspace list: the list it reads, through its own code, in
// the page size it asks for. Each reads its pages through `readListPage`, so a record that does
// not read costs itself and not the list, and a page larger than the program reads is asked for
// in fewer records.
struct CursorPager
{
    // A page read as the pager reads it, in the records it reads them as, shown by their ids
    // (a fact by its key).
    using ReadIds = std::function<QCoro::Task<APIResult<ListPage<QStringList>>>(
        APIClient &api, CursorList list, std::optional<QString> cursor, int limit)>;

    QString name;
    std::function<CursorList(const QString &workspaceId)> list;
    int pageSize = 0;
    ReadIds readIds;
};

// Every pager of a cursor list in the program. The delivery poll pages the workspace's
// subscription, not a list: it shares `readFittingPage` alone.
const QList<CursorPager> &cursorPagers();

// One of the program's reads of a workspace's newest events: the read it makes, through its own
// code, of the count it reads. Each reads through `readNewestEvents`, so a page larger than the
// program reads is read in fewer events and older pages, and an event too large alone costs
// itself.
struct NewestEventsReader
{
    // The newest events as the reader reads them, oldest first, shown by their ids.
    using ReadIds = std::function<QCoro::Task<APIResult<QStringList>>(
        APIClient &api, NewestEventsList list, int count)>;

    QString name;
    std::function<NewestEventsList(const QString &workspaceId)> list;
    int count = 0;
    ReadIds readIds;
};

// Every read of the newest events in the program.
const QList<NewestEventsReader> &newestEventsReaders();

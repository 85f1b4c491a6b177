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

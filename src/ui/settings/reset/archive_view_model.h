#pragma once

#include "api/api_result.h"
#include "api/list_pages.h"
#include "foundation/cursor_paging.h"
#include "foundation/memory_kind.h"
#include "memory/feature_load_state.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include "ui/kit/fact_reading.h"

#include <optional>

class APIClient;
struct ArchiveBulkResultDTO;

// One archived object as the Archive lists it.
struct ArchiveRow
{
    QString id;
    QString title; // the display title; a fact reads as `fact` says (`shownTitle`)
    MemoryKind kind = MemoryKind::Note; // a note when neither kind nor type names one
    QString type; // the wire type as the server sent it
    std::optional<QString> archivedAtISO; // unparsed
    std::optional<MemoryFactDTO> fact; // a fact object's fact

    static ArchiveRow from(const MemoryObjectDTO &object);
    // The title as every memory screen names the object.
    QString shownTitle(const ObjectNames &names) const;
    bool operator==(const ArchiveRow &) const = default;
};

// The Archive's model: the workspace's archived objects paged in by object-id cursor, narrowed
// by one wire type, a selection that never holds a hidden row, and the bulk restore and
// permanent delete of that selection. A load supersedes what an earlier load or page was
// fetching. Main thread.
class ArchiveViewModel final : public QObject
{
    Q_OBJECT
public:
    // A page's rows and the cursor of the page after it.
    struct Page
    {
        QList<ArchiveRow> rows;
        std::optional<QString> nextCursor;
    };

    ArchiveViewModel(APIClient &api, QString workspaceId, int pageSize, QObject *parent = nullptr);
    ~ArchiveViewModel() override;

    APIClient &api() const { return m_api; }
    const QString &workspaceId() const { return m_workspaceId; }
    int pageSize() const { return m_pageSize; }
    // The workspace's archived objects, in pages that go on from the last id the server sent
    // when the page was full.
    static CursorList archivedList(const QString &workspaceId);

    const QList<ArchiveRow> &rows() const { return m_rows; }
    const FeatureLoadState &state() const { return m_state; }
    bool isLoadingMore() const { return m_isLoadingMore; }
    bool hasMore() const { return m_hasMore; }
    bool busy() const { return m_busy; }
    const std::optional<QString> &error() const { return m_error; }
    const std::optional<QString> &lastResult() const { return m_lastResult; }
    const QSet<QString> &selected() const { return m_selected; }
    // Kept to the ids of the rows shown.
    void setSelected(const QSet<QString> &ids);
    const std::optional<QString> &typeFilter() const { return m_typeFilter; }
    // Every assignment re-applies the filter.
    void setTypeFilter(const std::optional<QString> &type);
    // The distinct wire types of everything loaded, in plain ascending order.
    QStringList availableTypes() const;

    // The first page, replacing everything loaded so far.
    QCoro::Task<> load();
    // The next page appended, when there is one and none is loading.
    QCoro::Task<> loadMore();
    // One page request, read in smaller pages while a page is larger than the program reads.
    QCoro::Task<APIResult<Page>> fetchPage(std::optional<QString> cursor);
    // "restore" or "purge" of the selection; on success the summary, an empty selection and the
    // first page again.
    QCoro::Task<> runBulk(QString action, QString doneVerb);
    // "Restored 3 items.", "Deleted 4 of 6. 2 couldn't be done." and the like.
    static QString bulkResultText(const ArchiveBulkResultDTO &result, const QString &doneVerb);

Q_SIGNALS:
    void rowsChanged(); // rows or the types on offer
    void selectionChanged();
    void typeFilterChanged();
    // state, isLoadingMore, hasMore, busy, error or lastResult
    void statusChanged();

private:
    void applyFilter();
    void setState(const FeatureLoadState &state);
    void setIsLoadingMore(bool loading);
    void setHasMore(bool hasMore);
    void setBusy(bool busy);
    void setError(std::optional<QString> text);
    void setLastResult(std::optional<QString> text);

    APIClient &m_api;
    const QString m_workspaceId;
    const int m_pageSize;

    QList<ArchiveRow> m_rows;
    FeatureLoadState m_state;
    bool m_isLoadingMore = false;
    bool m_hasMore = false;
    bool m_busy = false;
    std::optional<QString> m_error;
    std::optional<QString> m_lastResult;
    QSet<QString> m_selected;
    std::optional<QString> m_typeFilter;
    QList<ArchiveRow> m_allRows;
    CursorPaging m_paging;
};

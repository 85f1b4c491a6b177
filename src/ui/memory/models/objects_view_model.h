#pragma once

#include "api/api_result.h"
#include "foundation/cursor_paging.h"
#include "memory/feature_load_state.h"
#include "memory/memory_records.h"
#include "memory/related_edge.h"
#include "tallowin_kit/clock.h"
#include "ui/memory/models/objects_browser_rules.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class APIClient;

// The objects browser's model: the workspace's memory objects paged in by cursor, narrowed by
// the filters into rows, one selected row with its related context, and the manual save. A
// load takes a generation: an overtaken load's result or failure is dropped, and a later page
// joins the list only when no load started after it. Main thread.
class ObjectsViewModel final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isLoadingMore READ isLoadingMore NOTIFY isLoadingMoreChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY hasMoreChanged)
    Q_PROPERTY(bool isSaving READ isSaving NOTIFY isSavingChanged)
    Q_PROPERTY(bool isOnline READ isOnline NOTIFY isOnlineChanged)
public:
    static inline const QString sessionOnlyLabel
        = QStringLiteral("Couldn't refresh — showing earlier results from this session");

    ObjectsViewModel(APIClient &api, QString workspaceId, int pageSize,
                     const TallowinKit::Clock &clock, QObject *parent = nullptr);
    ~ObjectsViewModel() override;

    APIClient &api() const { return m_api; }
    const QString &workspaceId() const { return m_workspaceId; }
    int pageSize() const { return m_pageSize; }
    const QString &writeDisabledReason() const { return ObjectsBrowser::writeDisabledReason; }

    const QList<ObjectRowModel> &rows() const { return m_rows; }
    const FeatureLoadState &state() const { return m_state; }
    bool isLoadingMore() const { return m_isLoadingMore; }
    bool hasMore() const { return m_hasMore; }
    const std::optional<QString> &selectedId() const { return m_selectedId; }
    const std::optional<SelectedItemContext> &selectedContext() const { return m_selectedContext; }
    const std::optional<QString> &saveError() const { return m_saveError; }
    bool isSaving() const { return m_isSaving; }
    bool isOnline() const { return m_isOnline; }
    const std::optional<QString> &incrementalError() const { return m_incrementalError; }
    // Cleared by the screen before it retries a page; never by the model.
    void setIncrementalError(std::optional<QString> text);

    const ObjectFilters &filters() const { return m_filters; }
    // Narrows the rows at once; sends nothing (the next page or load takes the server's part).
    void setFilters(const ObjectFilters &filters);

    // From the first page: objects and relationships replaced, rows and selection derived.
    QCoro::Task<> load();
    // The next page appended, when there is one and none is loading.
    QCoro::Task<> loadMore();
    // Validates (trimmed: title, type, content, source), creates the object, reloads and
    // selects it; its id, or none with the reason in `saveError`. Refused offline without a
    // request.
    QCoro::Task<std::optional<QString>> saveManual(QString type, QString title, QString body,
                                                   QString source);
    // The person's choice; kept while the object is filtered out, so it comes back.
    void select(const QString &objectId);

Q_SIGNALS:
    void rowsChanged();
    void stateChanged();
    void isLoadingMoreChanged();
    void hasMoreChanged();
    void selectionChanged(); // selectedId or selectedContext
    void saveErrorChanged();
    void isSavingChanged();
    void isOnlineChanged();
    void incrementalErrorChanged();
    void filtersChanged();

private:
    // One page and its next cursor.
    struct Page
    {
        QList<MemoryObjectDTO> objects;
        std::optional<QString> nextCursor;
    };
    static QCoro::Task<APIResult<Page>> fetchPage(APIClient *api, QString workspaceId, int pageSize,
                                                  std::optional<QString> cursor,
                                                  ObjectFilters filters);
    // Every failure is no relationships.
    static QCoro::Task<QList<RelationshipDTO>> fetchRelationships(APIClient *api,
                                                                  QString workspaceId);
    void rebuildRows();
    void refreshSelection();
    void applyLoadError(const APIError &error);
    void setState(const FeatureLoadState &state);
    void setIsLoadingMore(bool loading);
    void setHasMore(bool hasMore);
    void setSaveError(std::optional<QString> text);
    void setIsSaving(bool saving);
    void setIsOnline(bool online);

    APIClient &m_api;
    const QString m_workspaceId;
    const int m_pageSize;
    const TallowinKit::Clock &m_clock;

    QList<ObjectRowModel> m_rows;
    FeatureLoadState m_state;
    bool m_isLoadingMore = false;
    bool m_hasMore = false;
    std::optional<QString> m_selectedId;
    std::optional<SelectedItemContext> m_selectedContext;
    std::optional<QString> m_saveError;
    bool m_isSaving = false;
    ObjectFilters m_filters;
    bool m_isOnline = true;
    QList<MemoryObjectDTO> m_objects;
    QList<RelationshipDTO> m_relationships;
    std::optional<QString> m_explicitSelection;
    std::optional<QString> m_incrementalError;
    CursorPaging m_paging;
};

#pragma once

#include "foundation/hook.h"
#include "tallowin_kit/clock.h"
#include "ui/memory/models/objects_browser_rules.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class CollectionsService;
class ContextPanel;
class ManualSaveForm;
class ObjectRowsModel;
class ObjectsFilterBar;
class ObjectsViewModel;
struct MemoryNames;
class QListView;
class QMenu;
class QPushButton;
class QStackedWidget;
class ShimmerClock;
class TWErrorState;
class TWLoader;
class TWPrivacySignalView;
class TWText;

// The objects browser page: the header ("Objects", the load state's privacy signal, "Save
// manually"), the filter bar, and the content for the load state — a skeleton, the list of at
// most 400 rows beside the selected row's context, or the empty, offline, refused or failed
// message. A click selects a row, a double click opens it, a right click offers to open it or
// add it to one of the workspace's collections (the outcome said in the header). Every showing
// loads from the first page, and so does a change of what the filters ask the server. Built once;
// the model's signals only update it.
class ObjectsView final : public QWidget
{
    Q_OBJECT
public:
    // What the empty page says below "Nothing saved yet.".
    static inline const QString emptyMessage
        = QStringLiteral("Connect a source under Settings → Connections, or save one manually.");

    ObjectsView(ObjectsViewModel &model, Required<void(const QString &objectId)> onOpenObject,
                const TallowinKit::Clock &clock, ShimmerClock &shimmer,
                CollectionsService &collections, QWidget *parent = nullptr);
    ~ObjectsView() override;

    ObjectsViewModel &model() const { return m_model; }
    ObjectsFilterBar *filterBar() const { return m_filters; }
    QListView *list() const { return m_list; }
    ContextPanel *contextPanel() const { return m_context; }
    QPushButton *saveManuallyButton() const { return m_saveManually; }
    TWPrivacySignalView *privacySignalView() const { return m_signal; }
    QStackedWidget *content() const { return m_content; }
    TWText *freshnessNote() const { return m_freshness; }
    // The menu of the row last right-clicked while it is open.
    QMenu *rowMenu() const { return m_rowMenu; }
    // "Added to “<name>”." after an add, or why it failed; hidden before.
    TWText *collectionNote() const { return m_collectionNote; }
    TWText *capNote() const { return m_capNote; }
    QWidget *partialLoadRow() const { return m_partialRow; }
    QPushButton *partialLoadRetry() const { return m_partialRetry; }
    QPushButton *loadMoreButton() const { return m_loadMore; }
    // The open manual save form, if any.
    ManualSaveForm *manualSaveForm() const;

    // Opens the manual save form (the header's button).
    void showManualSave();
    // Reads the fact rows' sentences with these names, and follows them.
    void followNames(const MemoryNames &names);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildLoading(ShimmerClock &shimmer);
    QWidget *buildLoaded();
    QWidget *buildListColumn();
    void startLoad();
    void followFilters();
    void refreshState();
    void refreshRows();
    void refreshPaging();
    void refreshSelection();
    void refreshOnline();
    void showRowMenu(const QPoint &at);

    ObjectsViewModel &m_model;
    Required<void(const QString &)> m_onOpenObject;
    const TallowinKit::Clock &m_clock;
    CollectionsService &m_collections;
    ObjectRowsModel *m_rows;
    ObjectFilters m_serverFilters;
    bool m_syncingSelection = false;

    TWPrivacySignalView *m_signal = nullptr;
    QPushButton *m_saveManually = nullptr;
    ObjectsFilterBar *m_filters = nullptr;
    QStackedWidget *m_content = nullptr;
    QWidget *m_loadingPage = nullptr;
    QWidget *m_loadedPage = nullptr;
    QWidget *m_emptyPage = nullptr;
    TWErrorState *m_failedPage = nullptr;
    QWidget *m_offlinePage = nullptr;
    QWidget *m_deniedPage = nullptr;
    TWText *m_freshness = nullptr;
    QListView *m_list = nullptr;
    TWText *m_capNote = nullptr;
    QWidget *m_partialRow = nullptr;
    TWText *m_partialText = nullptr;
    QPushButton *m_partialRetry = nullptr;
    QPushButton *m_loadMore = nullptr;
    TWLoader *m_loadMoreLoader = nullptr;
    TWText *m_loadMoreText = nullptr;
    ContextPanel *m_context = nullptr;
    QPointer<ManualSaveForm> m_form;
    QPointer<QMenu> m_rowMenu;
    TWText *m_collectionNote = nullptr;
};

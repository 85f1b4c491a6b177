#pragma once

#include "foundation/hook.h"
#include "memory/memory_home.h"
#include "ui/memory/memory_names.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class MemoryHomeViewModel;
class MemoryListModel;
class ObjectNamingStore;
class WorkspaceRosterStore;
class MemoryTopBar;
class QListView;
class QStackedWidget;
class TWEmptyState;
class TWErrorState;

// Where the memory home's taps and searches go, and how its inspector shows an object.
struct MemoryHomeActions
{
    // The narrow layout's tap: a fact's object or an object opens in the chrome.
    Required<void(const QString &objectId)> onOpenObject;
    // "Search whole workspace" with the filter text trimmed.
    Required<void(const QString &query)> onSearchWorkspace;
    // The object pane the wide layout shows beside the list, one per selection.
    Required<QWidget *(const QString &objectId, QWidget *parent)> makeInspector;
};

// The loaded memory home: the 400 px list column (the top bar, a divider, the facts and kind
// groups through the filter and text, or why nothing shows) with a divider and the inspector
// beside it when it is at least 900 px wide; alone and full width below that, where a tap opens
// the object instead of selecting it. Its text, filter and selection start afresh with each one
// made. Main thread.
class MemoryInspectorView final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int splitWidth = 900;
    static constexpr int listWidth = 400;

    MemoryInspectorView(MemoryHomeViewModel &model, MemoryHomeActions actions, MemoryNames names,
                        QWidget *parent = nullptr);

    bool isSplit() const { return m_split; }
    const std::optional<QString> &selectedId() const { return m_selectedId; }
    const QString &filterText() const { return m_filterText; }
    const MemoryFilter &filter() const { return m_filter; }
    // A row's tap: in the split layout the selection (the inspector follows), else the opening.
    void tap(const QString &objectId);

    QWidget *listColumn() const { return m_listColumn; }
    MemoryTopBar *topBar() const { return m_topBar; }
    QListView *list() const { return m_list; }
    MemoryListModel &listModel() const { return *m_listModel; }
    QStackedWidget *listContent() const { return m_listContent; }
    TWEmptyState *noMatches() const { return m_noMatches; }
    TWEmptyState *nothingMatches() const { return m_nothingMatches; }
    QWidget *inspectorArea() const { return m_inspectorArea; }
    // The object pane on show; none before a selection.
    QWidget *inspector() const { return m_inspector; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildListColumn();
    void refreshList();
    void setSplit(bool split);

    MemoryHomeViewModel &m_model;
    MemoryHomeActions m_actions;
    MemoryNames m_names;
    QString m_filterText;
    MemoryFilter m_filter;
    std::optional<QString> m_selectedId;
    MemoryHomeContent m_content;
    bool m_split = false;

    MemoryListModel *m_listModel;
    QWidget *m_listColumn = nullptr;
    MemoryTopBar *m_topBar = nullptr;
    QStackedWidget *m_listContent = nullptr;
    QListView *m_list = nullptr;
    TWEmptyState *m_noMatches = nullptr;
    TWEmptyState *m_nothingMatches = nullptr;
    QWidget *m_divider = nullptr;
    QWidget *m_inspectorArea = nullptr;
    TWEmptyState *m_selectPrompt = nullptr;
    QPointer<QWidget> m_inspector;
};

// The Memory page: "Loading memory", the failure with "Refresh", the empty workspace, or the
// loaded list with its inspector, made anew each time a load succeeds. It loads its model each
// time it comes on screen. Main thread.
class MemoryHomeView final : public QWidget
{
    Q_OBJECT
public:
    MemoryHomeView(MemoryHomeViewModel &model, MemoryHomeActions actions, MemoryNames names,
                   QWidget *parent = nullptr);

    MemoryHomeViewModel &model() const { return m_model; }
    QStackedWidget *content() const { return m_content; }
    // The loaded page's list and inspector; none before a load succeeded.
    MemoryInspectorView *inspectorView() const { return m_inspectorView; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void startLoad();

    MemoryHomeViewModel &m_model;
    MemoryHomeActions m_actions;
    MemoryNames m_names;
    QStackedWidget *m_content;
    QWidget *m_loading;
    TWErrorState *m_failed;
    TWEmptyState *m_empty;
    QWidget *m_loaded;
    QPointer<MemoryInspectorView> m_inspectorView;
};

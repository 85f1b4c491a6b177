#pragma once

#include "ui/kit/object_naming.h"

#include "foundation/hook.h"
#include "memory/search/search_view_model.h"

#include <QAbstractListModel>
#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <functional>

struct DiscussionAgent;
class CollectionsService;
class FilterChip;
class QMenu;
class QListView;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class TWEmptyState;
class TWErrorState;
class TWSearchField;
class TWText;

// The hits as list rows for the kit's row delegate: title, type line, "from <source>", each as
// every memory screen names them through `names` (an agent's id as the roster names it, a fact
// by what its key is about).
class SearchResultRows final : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit SearchResultRows(const SearchViewModel &model, QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    ObjectNames names;
    // Redraws every row after a name became known.
    void renamed();

private:
    const SearchViewModel &m_model;
};

// Workspace search: the header, the field (Down selects the first hit, Return opens the
// selection or searches at once), the Source and Kind chip rows, and below a divider the recent
// and suggested queries, the loader, the hits, the empty state or the failure. The hits take
// Up, Down, Return and Escape (back to the field). It keeps no search state: the model holds it.
// `requestFieldFocus` gives the field the keyboard focus (the host's focus counter). A hit's
// menu (right click) opens it or adds it to one of the workspace's collections, the outcome
// said beside the count. With
// `onOpenConsole`, the header offers "Open MarrowQL Console" for what plain search cannot ask.
// Main thread.
class SearchView final : public QWidget
{
    Q_OBJECT
public:
    SearchView(SearchViewModel &model, Required<void(const SearchResultItem &)> onOpen,
               std::function<void()> onOpenConsole, CollectionsService &collections,
               QWidget *parent = nullptr);

    void requestFieldFocus();
    // Where a hit's names come from ("from Kit" for the agent that sent a page).
    ObjectNames &names() { return m_rows.names; }
    SearchResultRows &rows() { return m_rows; }

    // "3 found for "auth"", "1 found".
    static QString countText(int count, const QString &query);
    static QString emptyMessage(bool filtered);

    TWSearchField *field() const { return m_field; }
    // The header's way to the MarrowQL console.
    QPushButton *consoleButton() const { return m_console; }
    const QList<FilterChip *> &sourceChips() const { return m_sourceChips; }
    const QList<FilterChip *> &kindChips() const { return m_kindChips; }
    QWidget *currentPhaseView() const;
    QListView *resultList() const { return m_results; }
    const SearchViewModel &model() const { return m_model; }
    // The menu of the hit last right-clicked while it is open.
    QMenu *hitMenu() const { return m_hitMenu; }
    // "Added to “<name>”." after an add, or why it failed; hidden before.
    TWText *collectionNote() const { return m_collectionNote; }
    QWidget *idleView() const { return m_idle; }
    QListView *resultsView() const { return m_results; }
    TWText *countView() const { return m_count; }
    TWText *limitNote() const { return m_limitNote; }
    TWEmptyState *emptyState() const { return m_empty; }
    TWErrorState *errorState() const { return m_error; }
    // The idle lists' rows, recent first.
    const QList<QPushButton *> &queryRows() const { return m_queryRows; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildChips(const QString &title, const QList<SearchFilterOption> &options,
                        QList<FilterChip *> &chips, bool source);
    void renderPhase();
    void renderChips();
    void renderIdle();
    void renderResults();
    void openSelected();
    void scrollToSelection();
    void showHitMenu(const QPoint &at);

    SearchViewModel &m_model;
    Required<void(const SearchResultItem &)> m_onOpen;
    CollectionsService &m_collections;
    TWSearchField *m_field;
    QPushButton *m_console = nullptr;
    QList<FilterChip *> m_sourceChips;
    QList<FilterChip *> m_kindChips;
    QStackedWidget *m_phases;
    QWidget *m_idle;
    QVBoxLayout *m_idleLayout;
    QList<QPushButton *> m_queryRows;
    QWidget *m_loading;
    QWidget *m_loaded;
    TWText *m_limitNote;
    TWText *m_collectionNote = nullptr;
    QPointer<QMenu> m_hitMenu;
    TWText *m_count;
    QListView *m_results;
    SearchResultRows m_rows;
    TWEmptyState *m_empty;
    TWErrorState *m_error;
    bool m_focusedOnce = false;
};

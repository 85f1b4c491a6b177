/*
 * Shows the search page as a picture of its SearchViewModel and holds no query, filter or result
 * state of its own. Typing, chips, idle rows and keys call the model, and the model's change
 * signals come back to the render methods, which update the widgets. One stacked page is visible
 * at a time, chosen by the model's phase, and the result list reads its rows through a thin item
 * model over the same results. The highlighted hit is the model's active index, so the search
 * field and the list can both steer it while either has the focus.
 */
#include "search_view.h"

#include "memory/object_detail_records.h"
#include "realtime/workspace_roster_store.h"
#include "ui/kit/controls.h"
#include "ui/kit/empty_states.h"
#include "ui/kit/icons.h"
#include "ui/kit/keyed_list.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/labels.h"
#include "ui/kit/layouts.h"
#include "ui/kit/row_lifetime.h"
#include "ui/kit/tokens.h"
#include "ui/memory/add_to_collection_menu.h"
#include "ui/memory/memory_top_bar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

// The rows are not copied: each call reads the model's current results. A change is therefore
// announced as a full reset, on which attached views drop their selection and current row and ask
// for the row count again.
SearchResultRows::SearchResultRows(const SearchViewModel &model, QObject *parent)
    : QAbstractListModel(parent)
    , m_model(model)
{
    connect(&model, &SearchViewModel::resultsChanged, this, [this] {
        beginResetModel();
        endResetModel();
    });
}

// Titles and sources are worked out from names on each data() call, so after a change of names a
// repaint is enough and the reset, which would lose the selection, is avoided. With no rows there
// is no valid index to report, hence the test.
void SearchResultRows::renamed()
{
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0), index(rowCount() - 1));
}

int SearchResultRows::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is itself a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_model.results().size());
}

QVariant SearchResultRows::data(const QModelIndex &index, int role) const
{
    // The row is checked against the current results, so an index kept from a longer list yields
    // an empty value instead of reading past the end.
    if (!index.isValid() || index.row() >= m_model.results().size())
        return {};
    const SearchResultItem &item = m_model.results().at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return ObjectNaming::title(item.type, item.title, names);
    case TWListRowDelegate::SubtitleRole:
        return item.typeLine();
    case TWListRowDelegate::TrailingRole:
        return QStringLiteral("from ")
            + ObjectNaming::source(item.source, item.type, item.title, names);
    // Speaks the same three parts the row draws, so a change to the title, subtitle or trailing
    // text above has to be made here as well.
    case Qt::AccessibleTextRole:
        return listRowSpokenText(
            {ObjectNaming::title(item.type, item.title, names), item.typeLine(),
             QStringLiteral("from ")
                 + ObjectNaming::source(item.source, item.type, item.title, names)});
    default:
        return {};
    }
}

namespace {

// A row of the idle lists: its symbol and the query text, the whole row a button.
QPushButton *queryRow(const QString &symbol, const QString &text, QWidget *parent)
{
    auto *row = new QPushButton(parent);
    row->setFlat(true);
    // A push button sizes itself by its own text, which is empty here, and not by the layout
    // placed inside it, so the height has to be given.
    row->setMinimumHeight(44);
    row->setCursor(Qt::PointingHandCursor);
    // The button has no text of its own, so without this name assistive technology would find an
    // unnamed button.
    row->setAccessibleName(text);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    auto *icon = new TWSymbolView(symbol, 12, row);
    icon->setColor(Tokens::inkTertiary);
    line->addWidget(icon);
    auto *label = new TWText(text, Tokens::typeBody, Tokens::ink, row);
    // Inside a button a label would take the button's text colour.
    label->setForegroundRole(QPalette::WindowText);
    line->addWidget(label);
    line->addStretch();
    // Mouse events pass through the symbol and the label to the button beneath; otherwise a press
    // on the words could miss the row's click.
    for (QWidget *part : {static_cast<QWidget *>(icon), static_cast<QWidget *>(label)})
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    return row;
}

} // namespace

// The pages are built first, then the model's signals are connected, then everything is rendered
// once. The model and the collections service are held by reference, so both must outlive the
// view.
SearchView::SearchView(SearchViewModel &model, Required<void(const SearchResultItem &)> onOpen,
                       std::function<void()> onOpenConsole, CollectionsService &collections,
                       QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_onOpen(std::move(onOpen))
    , m_collections(collections)
    , m_rows(model)
{
    setObjectName(QStringLiteral("search.view"));
    setWindowTitle(QStringLiteral("Search"));
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *column = new QWidget(this);
    column->setMaximumWidth(760);
    outer->addWidget(column);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(24);

    auto *header = new QWidget(column);
    header->setAccessibleName(QStringLiteral("Search"));
    auto *headerLines = new QVBoxLayout(header);
    headerLines->setContentsMargins(0, 0, 0, 0);
    headerLines->setSpacing(4);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(
        new TWText(QStringLiteral("Search"), TypeToken {34, QFont::DemiBold}, Tokens::ink, header));
    titleRow->addSpacing(8);
    titleRow->addWidget(new TWScopeLabel(QStringLiteral("Everything"), header));
    titleRow->addStretch();
    m_console = new QPushButton(QStringLiteral("Open MarrowQL Console"), header);
    m_console->setObjectName(QStringLiteral("search.openConsole"));
    m_console->setFlat(true);
    m_console->setCursor(Qt::PointingHandCursor);
    // The callback is moved into the connection, which becomes its owner; the view keeps no copy.
    connect(m_console, &QPushButton::clicked, this, std::move(onOpenConsole));
    titleRow->addWidget(m_console);
    headerLines->addLayout(titleRow);
    headerLines->addWidget(new TWText(QStringLiteral("Search everything saved in this workspace "
                                                     "\u2014 including tasks and system items."),
                                      Tokens::typeBody, Tokens::inkSecondary, header));
    layout->addWidget(header);

    auto *controls = new QVBoxLayout;
    controls->setSpacing(12);
    m_field = new TWSearchField(QStringLiteral("Search saved AI data"), false, column);
    m_field->setObjectName(QStringLiteral("search.field"));
    m_field->field()->setAccessibleName(QStringLiteral("Search saved AI data"));
    // Lets eventFilter see Down and Return before the line edit does. The filter goes on the inner
    // line edit, since that is the widget that receives the keys.
    m_field->field()->installEventFilter(this);
    // Ends the loop between field and model. Clicking an idle row sets the model's query, the
    // model's signal writes it into the field, and the field reports it here, where it equals the
    // model's text and is dropped. Without the test that click would schedule a second search
    // beside the immediate one.
    connect(m_field, &TWSearchField::queryChanged, this, [this](const QString &query) {
        // The model's own text shown in the field is not an edit.
        if (query == m_model.query())
            return;
        m_model.setQuery(query);
        m_model.scheduleSearch();
    });
    controls->addWidget(m_field);
    controls->addWidget(buildChips(QStringLiteral("Source"), SearchFilterOption::sourceOptions(),
                                   m_sourceChips, true));
    controls->addWidget(
        buildChips(QStringLiteral("Kind"), SearchFilterOption::typeOptions(), m_kindChips, false));
    layout->addLayout(controls);
    layout->addWidget(new TWDivider(Qt::Horizontal, column));

    m_phases = new QStackedWidget(column);
    layout->addWidget(m_phases, 1);
    auto *idleScroll = new QScrollArea(m_phases);
    idleScroll->setWidgetResizable(true);
    idleScroll->setFrameShape(QFrame::NoFrame);
    m_idle = new QWidget(idleScroll);
    m_idle->setObjectName(QStringLiteral("search.idle"));
    m_idleLayout = new QVBoxLayout(m_idle);
    m_idleLayout->setContentsMargins(0, 0, 0, 0);
    m_idleLayout->setSpacing(24);
    idleScroll->setWidget(m_idle);
    // The idle page must be added first: renderPhase and currentPhaseView know it by index 0,
    // while the other pages are found by their pointers.
    m_phases->addWidget(idleScroll);

    m_loading = new TWLoadingState(QStringLiteral("Searching"), m_phases);
    m_loading->setMinimumHeight(160);
    m_phases->addWidget(m_loading);

    m_loaded = new QWidget(m_phases);
    auto *loaded = new QVBoxLayout(m_loaded);
    loaded->setContentsMargins(0, 0, 0, 0);
    loaded->setSpacing(8);
    auto *resultsHeader = new QHBoxLayout;
    resultsHeader->setSpacing(8);
    resultsHeader->addWidget(new TWSectionLabel(QStringLiteral("Results"), m_loaded));
    m_limitNote = new TWText(QStringLiteral("Showing first 50"), Tokens::typeCaption,
                             Tokens::inkTertiary, m_loaded);
    resultsHeader->addWidget(m_limitNote);
    resultsHeader->addStretch();
    m_collectionNote = new TWText({}, Tokens::typeCaption, Tokens::inkSecondary, m_loaded);
    m_collectionNote->setObjectName(QStringLiteral("search.collectionNote"));
    // Hidden until there is something to report. This view writes no text to it; showHitMenu
    // passes it to the collection menu.
    m_collectionNote->hide();
    resultsHeader->addWidget(m_collectionNote);
    m_count = new TWText({}, Tokens::typeCaption, Tokens::inkTertiary, m_loaded);
    m_count->setObjectName(QStringLiteral("search.count"));
    resultsHeader->addWidget(m_count);
    loaded->addLayout(resultsHeader);
    m_results = new QListView(m_loaded);
    m_results->setObjectName(QStringLiteral("search.results"));
    m_results->setModel(&m_rows);
    // A view does not own its delegate, so the list is made its parent to have it deleted along
    // with the list. The item model is a member of this view and needs no such parent.
    m_results->setItemDelegate(new TWListRowDelegate(m_results));
    m_results->setFrameShape(QFrame::NoFrame);
    m_results->setSelectionMode(QAbstractItemView::SingleSelection);
    m_results->viewport()->setAutoFillBackground(false);
    m_results->installEventFilter(this);
    m_results->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_results, &QWidget::customContextMenuRequested, this, &SearchView::showHitMenu);
    // The row is checked again at the moment of opening, because the results may have become
    // shorter since the index was made.
    KeyedList::attach(m_results, [this](const QModelIndex &index) {
        if (index.row() < m_model.results().size())
            m_onOpen(m_model.results().at(index.row()));
    });
    loaded->addWidget(m_results, 1);
    m_phases->addWidget(m_loaded);

    TWEmptyState::Options empty;
    empty.systemImage = QStringLiteral("text.magnifyingglass");
    empty.title = QStringLiteral("No results yet.");
    // Only a starting text: renderPhase chooses the message anew each time the empty page is
    // shown.
    empty.message = emptyMessage(false);
    m_empty = new TWEmptyState(empty, m_phases);
    m_empty->setObjectName(QStringLiteral("search.empty"));
    m_phases->addWidget(m_empty);
    // The retry action captures the model and not the view, since a new search is all it needs.
    SearchViewModel *shared = &m_model;
    m_error = new TWErrorState(
        QStringLiteral("Search failed"), QString(), QStringLiteral("Refresh"),
        [shared] { shared->searchNow(); }, m_phases);
    m_error->setObjectName(QStringLiteral("search.failed"));
    m_phases->addWidget(m_error);

    connect(&m_model, &SearchViewModel::phaseChanged, this, &SearchView::renderPhase);
    connect(&m_model, &SearchViewModel::resultsChanged, this, &SearchView::renderResults);
    connect(&m_model, &SearchViewModel::recentQueriesChanged, this, &SearchView::renderIdle);
    connect(&m_model, &SearchViewModel::filtersChanged, this, &SearchView::renderChips);
    // Writing only a text that differs keeps the field untouched while the user types, when the
    // model's query already came from it.
    connect(&m_model, &SearchViewModel::queryChanged, this, [this] {
        if (m_field->query() != m_model.query())
            m_field->setQuery(m_model.query());
    });
    // A negative active index means that no hit is chosen. Otherwise setting the current index
    // also selects the row, as the list uses single selection. This is how a Down pressed in the
    // search field shows up in the list.
    connect(&m_model, &SearchViewModel::activeIndexChanged, this, [this] {
        const int index = m_model.activeIndex();
        if (index < 0)
            m_results->clearSelection();
        else
            m_results->setCurrentIndex(m_rows.index(index));
    });
    // The connections above report only later changes, so a model that already has a query,
    // filters or results is drawn here by hand. Setting the field starts no search, because its
    // text then equals the model's query.
    m_field->setQuery(m_model.query());
    renderChips();
    renderIdle();
    renderResults();
    renderPhase();
}

// The position is in viewport coordinates, which both indexAt and the mapping to global
// coordinates expect. A click below the last row finds no valid index and opens no menu.
void SearchView::showHitMenu(const QPoint &at)
{
    const QModelIndex index = m_results->indexAt(at);
    if (!index.isValid() || index.row() >= m_model.results().size())
        return;
    // Taken as a copy, because new results may arrive while the menu is open. Open then still acts
    // on the hit that was clicked and not on whatever has moved into its row.
    const SearchResultItem item = m_model.results().at(index.row());
    auto *menu = new QMenu(m_results);
    // A new menu is made for each request, so each one deletes itself on closing instead of piling
    // up under the list.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("search.hitMenu"));
    menu->addAction(QStringLiteral("Open"), this, [this, item] { m_onOpen(item); });
    menu->addMenu(new AddToCollectionMenu(m_collections, {item.id}, CollectionMemberSource::Search,
                                          this, m_collectionNote, menu));
    m_hitMenu = menu;
    RowLifetime::popupMenu(menu, m_results->viewport()->mapToGlobal(at), m_results);
}

// The query is trimmed for display only. Three hits for " tax " read 3 found for "tax", and a
// blank query leaves just "3 found".
QString SearchView::countText(int count, const QString &query)
{
    QString text = QString::number(count) + QStringLiteral(" found");
    const QString trimmed = query.trimmed();
    if (!trimmed.isEmpty())
        text += QStringLiteral(" for \"") + trimmed + QLatin1Char('"');
    return text;
}

QString SearchView::emptyMessage(bool filtered)
{
    return filtered
        ? QStringLiteral("No items match these filters. Try clearing filters or widening search.")
        : QStringLiteral("Search will work as soon as a source saves data.");
}

// Appends to chips in the order of the options, which renderChips relies on. All chips start
// unselected, and a click does not mark its chip directly: it sets the filter in the model, whose
// signal then leads to renderChips.
QWidget *SearchView::buildChips(const QString &title, const QList<SearchFilterOption> &options,
                                QList<FilterChip *> &chips, bool source)
{
    for (const SearchFilterOption &option : options) {
        auto *chip = new FilterChip(option.label, false, this);
        chip->setObjectName(
            (source ? QStringLiteral("search.source.") : QStringLiteral("search.kind."))
            + option.identity());
        // The handler keeps its own copy of the value, since the options list passed in may be a
        // temporary that is gone by the time of a click.
        const QString value = option.value;
        connect(chip, &FilterChip::clicked, this, [this, value, source] {
            if (source)
                m_model.setSourceFilter(value);
            else
                m_model.setTypeFilter(value);
            m_model.scheduleSearch();
        });
        chips.append(chip);
    }
    return filterChipRow(title, chips, this);
}

// Chips and options are paired by position, so both option lists must come back in the same order
// and length as when the chips were built. Every chip is set, so the previously chosen one loses
// its mark in the same pass.
void SearchView::renderChips()
{
    const auto mark = [](const QList<FilterChip *> &chips, const QList<SearchFilterOption> &options,
                         const QString &value) {
        for (qsizetype i = 0; i < chips.size(); ++i)
            chips.at(i)->setSelected(options.at(i).value == value);
    };
    mark(m_sourceChips, SearchFilterOption::sourceOptions(), m_model.sourceFilter());
    mark(m_kindChips, SearchFilterOption::typeOptions(), m_model.typeFilter());
}

void SearchView::renderIdle()
{
    // The lists change only with the recent queries.
    m_queryRows.clear();
    // The old rows are deleted later and not at once: a click on a row starts a search, and if
    // that changes the recent queries, this runs while the clicked row is still emitting its
    // signal. The row list is emptied first, so it never keeps pointers to rows on their way out.
    clearLayout(*m_idleLayout, ClearedWidgets::DeleteLater);
    const auto section
        = [this](const QString &title, const QString &symbol, const QStringList &queries) {
              auto *block = new QWidget(m_idle);
              auto *rows = new QVBoxLayout(block);
              rows->setContentsMargins(0, 0, 0, 0);
              rows->setSpacing(8);
              rows->addWidget(new TWSectionLabel(title, block));
              for (const QString &query : queries) {
                  QPushButton *row = queryRow(symbol, query, block);
                  // The query is set before the search starts, so the search uses this text. It
                  // runs at once, without the scheduling that typing goes through, because a click
                  // is already a finished choice.
                  connect(row, &QPushButton::clicked, this, [this, query] {
                      m_model.setQuery(query);
                      m_model.searchNow();
                  });
                  rows->addWidget(row);
                  m_queryRows.append(row);
              }
              m_idleLayout->addWidget(block);
          };
    // With no recent queries the section is left out, header included, while the suggestions are
    // always shown.
    if (!m_model.recentQueries().isEmpty())
        section(QStringLiteral("Recent"), QStringLiteral("clock.arrow.circlepath"),
                m_model.recentQueries());
    section(QStringLiteral("Suggested"), QStringLiteral("sparkles"),
            SearchViewModel::suggestedQueries());
    // Added last on each rebuild, so that spare height collects below the sections and not between
    // the rows.
    m_idleLayout->addStretch();
}

// The count line also quotes the query, so it depends on more than the results. That is why
// renderPhase calls this too when a search has loaded.
void SearchView::renderResults()
{
    m_limitNote->setVisible(m_model.limitReached());
    m_count->setText(countText(int(m_model.results().size()), m_model.query()));
}

// Each case updates its page's text before bringing the page to the front, so an old message or
// count is not shown first.
void SearchView::renderPhase()
{
    using Case = SearchViewModel::Phase::Case;
    switch (m_model.phase().kind) {
    case Case::Idle:
        m_phases->setCurrentIndex(0);
        break;
    case Case::Loading:
        m_phases->setCurrentWidget(m_loading);
        break;
    case Case::Loaded:
        renderResults();
        m_phases->setCurrentWidget(m_loaded);
        break;
    case Case::Empty:
        // Either filter alone is enough for the filtered wording; an empty filter value means that
        // the filter is off.
        m_empty->setMessage(
            emptyMessage(!m_model.sourceFilter().isEmpty() || !m_model.typeFilter().isEmpty()));
        m_phases->setCurrentWidget(m_empty);
        break;
    case Case::Failed:
        m_error->setMessage(m_model.phase().message);
        m_phases->setCurrentWidget(m_error);
        break;
    }
}

// The stacked page for idle is the scroll area, so index 0 is translated to the content inside it.
// The other pages are returned as they are.
QWidget *SearchView::currentPhaseView() const
{
    QWidget *current = m_phases->currentWidget();
    return m_phases->currentIndex() == 0 ? m_idle : current;
}

void SearchView::requestFieldFocus()
{
    m_field->field()->setFocus(Qt::OtherFocusReason);
}

// Focuses the field on the first show only. When the page is shown again later, the focus is left
// alone, so a user returning to the result list is not pulled out of it.
void SearchView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_focusedOnce)
        return;
    m_focusedOnce = true;
    requestFieldFocus();
}

void SearchView::openSelected()
{
    if (const std::optional<SearchResultItem> item = m_model.selectedItem())
        m_onOpen(*item);
}

// Without a selected item the active index may be negative, so the check comes before an index is
// made from it.
void SearchView::scrollToSelection()
{
    if (m_model.selectedItem())
        m_results->scrollTo(m_rows.index(m_model.activeIndex()),
                            QAbstractItemView::PositionAtCenter);
}

// Returning true consumes a key, and false lets the watched widget handle it as usual. Events
// other than key presses go straight to the base class.
bool SearchView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (watched == m_field->field()) {
        // The selection moves but the focus stays in the field, so the user can go on typing. Up
        // is not taken here and reaches the line edit.
        if (key == Qt::Key_Down) {
            m_model.moveSelection(1);
            return true;
        }
        // Return has two meanings: with a hit selected it opens that hit, otherwise it searches at
        // once. After typing, a first Return thus searches, and a Return following a Down that
        // selected a hit opens it.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (m_model.selectedItem())
                openSelected();
            else
                m_model.searchNow();
            return true;
        }
        return false;
    }
    if (watched == m_results) {
        switch (key) {
        case Qt::Key_Down:
        case Qt::Key_Up:
            // The model moves the selection, not the list, and the key is consumed below. If the
            // list handled it as well, its current row would move separately from the active
            // index.
            m_model.moveSelection(key == Qt::Key_Down ? 1 : -1);
            scrollToSelection();
            // The list's current row is the one the keys chose, which the list marks.
            if (m_model.selectedItem())
                m_results->selectionModel()->setCurrentIndex(m_rows.index(m_model.activeIndex()),
                                                             QItemSelectionModel::NoUpdate);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // With nothing selected the key is passed on to the list. Otherwise it is consumed, so
            // the list's own handling does not open the row a second time through the callback
            // given to KeyedList::attach.
            if (!m_model.selectedItem())
                return false;
            openSelected();
            return true;
        case Qt::Key_Escape:
            // Dropping the selection also clears the list's mark through activeIndexChanged. With
            // the focus back in the field, the next Return searches again instead of opening the
            // old hit.
            m_model.setActiveIndex(-1);
            requestFieldFocus();
            return true;
        default:
            return false;
        }
    }
    return QWidget::eventFilter(watched, event);
}

/*
 * Shows the memory page in one of four states and, once a load succeeds, a filterable list with an
 * inspector beside it. Coming on screen starts a load in the model, whose phaseChanged then runs
 * MemoryHomeView::refresh to pick the stacked page and create or delete the MemoryInspectorView.
 * Inside that view, changes of text, filter, lists and names end in refreshList, which recomputes
 * m_content and hands it to the list model; resizing goes through setSplit and row taps through
 * tap. Both views keep references to the model and the name stores, so these have to outlive them.
 */
#include "memory_home_view.h"

#include "discussion/object_naming_store.h"
#include "memory/memory_home_view_model.h"
#include "realtime/workspace_roster_store.h"
#include "ui/kit/empty_states.h"
#include "ui/kit/keyed_list.h"
#include "ui/kit/layouts.h"
#include "ui/memory/memory_list_delegate.h"
#include "ui/memory/memory_top_bar.h"
#include "ui/memory/models/memory_list_model.h"

#include <QCoroTask>
#include <QHBoxLayout>
#include <QListView>
#include <QResizeEvent>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

MemoryInspectorView::MemoryInspectorView(MemoryHomeViewModel &model, MemoryHomeActions actions,
                                         MemoryNames names, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_actions(std::move(actions))
    , m_names(names)
    , m_listModel(new MemoryListModel(this))
{
    setObjectName(QStringLiteral("memory.inspectorView"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Needs m_listModel, which the initializer list has already made, because the list is given
    // its model in there.
    m_listColumn = buildListColumn();
    row->addWidget(m_listColumn);
    m_divider = new TWDivider(Qt::Vertical, this);
    row->addWidget(m_divider);
    m_inspectorArea = new QWidget(this);
    m_inspectorArea->setObjectName(QStringLiteral("memory.inspector"));
    auto *area = new QVBoxLayout(m_inspectorArea);
    area->setContentsMargins(0, 0, 0, 0);
    TWEmptyState::Options prompt;
    prompt.systemImage = QStringLiteral("cursorarrow.rays");
    prompt.title = QStringLiteral("Select an item");
    prompt.message = QStringLiteral(
        "Pick a memory on the left to see where it came from and whether it's trusted.");
    prompt.size = TWEmptyState::Size::Embedded;
    m_selectPrompt = new TWEmptyState(prompt, m_inspectorArea);
    m_selectPrompt->setObjectName(QStringLiteral("memory.selectPrompt"));
    area->addWidget(m_selectPrompt);
    row->addWidget(m_inspectorArea, 1);
    connect(&m_model, &MemoryHomeViewModel::listsChanged, this, &MemoryInspectorView::refreshList);
    // Names arriving redraw only the rows whose sentence changed.
    connect(&m_names.objects, &ObjectNamingStore::resolvedChanged, this,
            &MemoryInspectorView::refreshList);
    connect(&m_names.roster, &WorkspaceRosterStore::agentsChanged, this,
            &MemoryInspectorView::refreshList);
    // Has to come after the widgets are built: refreshList switches pages of m_listContent, and
    // setSplit touches the list column, the divider and the inspector area. The view starts narrow
    // until a resize event brings its real width.
    refreshList();
    setSplit(false);
}

QWidget *MemoryInspectorView::buildListColumn()
{
    auto *listColumn = new QWidget(this);
    listColumn->setObjectName(QStringLiteral("memory.listColumn"));
    auto *column = new QVBoxLayout(listColumn);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_topBar = new MemoryTopBar(listColumn);
    // The raw text is kept here; the query that decides between the two empty pages is taken from
    // m_content after the refresh.
    connect(m_topBar, &MemoryTopBar::filterTextChanged, this, [this](const QString &text) {
        m_filterText = text;
        refreshList();
    });
    connect(m_topBar, &MemoryTopBar::filterChanged, this, [this](const MemoryFilter &filter) {
        // The selection stays, also when the filter hides it.
        m_filter = filter;
        m_topBar->setFilter(filter);
        refreshList();
    });
    column->addWidget(m_topBar);
    column->addWidget(new TWDivider(Qt::Horizontal, listColumn));

    m_listContent = new QStackedWidget(listColumn);
    m_list = new QListView(m_listContent);
    m_list->setObjectName(QStringLiteral("memory.list"));
    m_list->setAccessibleName(QStringLiteral("Memory"));
    m_list->setModel(m_listModel);
    m_list->setItemDelegate(new MemoryListDelegate(m_list));
    // Qt's own selection is off because the highlight comes from the list model's selected id,
    // which tap and setSplit set and the delegate paints.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setAutoFillBackground(false);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    applyOverlayScrollers(m_list);
    KeyedList::attach(m_list, [this](const QModelIndex &index) {
        const QString id = index.data(MemoryListModel::IdRole).toString();
        // An item that has no id ignores the tap.
        if (!id.isEmpty())
            tap(id);
    });
    TWEmptyState::Options noMatches;
    noMatches.systemImage = QStringLiteral("text.magnifyingglass");
    noMatches.title = QStringLiteral("No matches in loaded memory.");
    noMatches.message = QStringLiteral("Widen filters or search the whole workspace.");
    noMatches.actionTitle = QStringLiteral("Search whole workspace");
    noMatches.actionID = QStringLiteral("memory.searchWorkspace");
    // The query is read when the button is pressed, so the search uses the text of the latest
    // refresh and not the text at construction.
    noMatches.action = [this] { m_actions.onSearchWorkspace(m_content.query); };
    noMatches.size = TWEmptyState::Size::Embedded;
    m_noMatches = new TWEmptyState(noMatches, m_listContent);
    m_noMatches->setObjectName(QStringLiteral("memory.noMatches"));
    TWEmptyState::Options nothing;
    nothing.systemImage = QStringLiteral("line.3.horizontal.decrease.circle");
    nothing.title = QStringLiteral("Nothing matches these filters.");
    nothing.message
        = QStringLiteral("Try a different kind or trust filter, or turn on operational items.");
    nothing.size = TWEmptyState::Size::Embedded;
    m_nothingMatches = new TWEmptyState(nothing, m_listContent);
    m_nothingMatches->setObjectName(QStringLiteral("memory.nothingMatches"));
    // The casts give the braced list a single element type, without which the loop could not
    // deduce it. Which page shows is decided by refreshList.
    for (QWidget *page : {static_cast<QWidget *>(m_list), static_cast<QWidget *>(m_noMatches),
                          static_cast<QWidget *>(m_nothingMatches)})
        m_listContent->addWidget(page);
    column->addWidget(m_listContent, 1);
    return listColumn;
}

void MemoryInspectorView::refreshList()
{
    // One set of names serves both the search and the rows below, so a fact is matched against the
    // same wording that its row displays.
    const ObjectNames names = m_names.objectNames();
    // A fact is found by the sentence its row reads as well as by what is stored.
    const auto sentence = [&names](const MemoryFactDTO &fact) {
        const FactReading reading = FactReading::of(fact, names);
        return QStringList {reading.title, reading.detail};
    };
    m_content = MemoryHomeContent::make(m_model.facts(), m_model.objects(), m_filterText, m_filter,
                                        sentence);
    // Every fact's rooms, so that a fact is found by its room's name once it is known.
    QStringList rooms;
    for (const MemoryFactDTO &fact : m_model.facts())
        rooms << FactReading::roomIds(fact);
    // Titles that arrive later raise resolvedChanged, which runs this method again, so a fact can
    // start to match the typed text without further typing. Rooms are gathered from the model's
    // facts and not from m_content, since a fact still hidden may match once its room has a title.
    m_names.objects.prefetch(rooms);
    m_listModel->setContent(m_content, names);
    if (!m_content.isEmpty())
        m_listContent->setCurrentWidget(m_list);
    else if (!m_content.query.isEmpty())
        m_listContent->setCurrentWidget(m_noMatches);
    else
        m_listContent->setCurrentWidget(m_nothingMatches);
}

// In the narrow layout the tap goes straight to onOpenObject and leaves m_selectedId as it was. In
// the split layout it records the id, moves the highlight and replaces the inspector pane.
void MemoryInspectorView::tap(const QString &objectId)
{
    if (!m_split) {
        m_actions.onOpenObject(objectId);
        return;
    }
    // The selected row tapped again keeps its pane.
    if (m_selectedId == objectId)
        return;
    m_selectedId = objectId;
    m_listModel->setSelectedId(m_selectedId);
    // m_inspector is a QPointer, so it is null before the first selection, when this delete does
    // nothing. Deleting the old pane also takes it out of the layout, so two panes never share the
    // area.
    delete m_inspector;
    m_selectPrompt->hide();
    m_inspector = m_actions.makeInspector(objectId, m_inspectorArea);
    m_inspectorArea->layout()->addWidget(m_inspector);
}

void MemoryInspectorView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The threshold is inclusive: 900 px gives the split layout and 899 px the narrow one.
    setSplit(event->size().width() >= splitWidth);
}

// Runs on each resize, also when the layout stays the same, so it only sets state that may be set
// repeatedly. m_selectedId and the inspector pane survive a narrow spell: widening the window
// again brings back both the highlight and the pane.
void MemoryInspectorView::setSplit(bool split)
{
    m_split = split;
    if (split) {
        m_listColumn->setFixedWidth(listWidth);
    } else {
        // setFixedWidth set both the minimum and the maximum, so both must be released. With the
        // maximum left at 400 the column could not fill a narrow window of, say, 700 px.
        m_listColumn->setMinimumWidth(0);
        m_listColumn->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    m_divider->setVisible(split);
    m_inspectorArea->setVisible(split);
    // Rows are highlighted beside the inspector only.
    m_listModel->setSelectedId(split ? m_selectedId : std::nullopt);
}

MemoryHomeView::MemoryHomeView(MemoryHomeViewModel &model, MemoryHomeActions actions,
                               MemoryNames names, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_actions(std::move(actions))
    , m_names(names)
{
    setObjectName(QStringLiteral("destination.memory"));
    setWindowTitle(QStringLiteral("Memory"));
    setAccessibleName(QStringLiteral("Memory"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_content = new QStackedWidget(this);
    m_loading = new TWLoadingState(QStringLiteral("Loading memory"), m_content);
    m_loading->setObjectName(QStringLiteral("memory.loading"));
    // The message is empty here and filled in by refresh when a load fails. The button takes the
    // same path as coming on screen.
    m_failed = new TWErrorState(
        QStringLiteral("Couldn't load memory"), QString(), QStringLiteral("Refresh"),
        [this] { startLoad(); }, m_content);
    m_failed->setObjectName(QStringLiteral("memory.failed"));
    TWEmptyState::Options empty;
    empty.systemImage = QStringLiteral("archivebox");
    empty.title = QStringLiteral("Your team's shared memory — nothing here yet.");
    empty.message = QStringLiteral(
        "As agents save facts and decisions, what the AI remembers will appear here.");
    m_empty = new TWEmptyState(empty, m_content);
    m_empty->setObjectName(QStringLiteral("memory.empty"));
    m_loaded = new QWidget(m_content);
    m_loaded->setObjectName(QStringLiteral("memory.loaded"));
    auto *loaded = new QVBoxLayout(m_loaded);
    loaded->setContentsMargins(0, 0, 0, 0);
    for (QWidget *page :
         {m_loading, static_cast<QWidget *>(m_failed), static_cast<QWidget *>(m_empty), m_loaded})
        m_content->addWidget(page);
    column->addWidget(m_content);
    connect(&m_model, &MemoryHomeViewModel::phaseChanged, this, &MemoryHomeView::refresh);
    // Shows the phase the model is already in, since phaseChanged reports later changes only.
    // Nothing is loaded until the page is shown.
    refresh();
}

// Spontaneous show events come from the window system, for instance when a minimized window is
// restored, and do not load again.
void MemoryHomeView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Each time the page comes on screen.
    if (!event->spontaneous())
        startLoad();
}

// The completion callback is empty because the outcome arrives through phaseChanged, which refresh
// handles.
void MemoryHomeView::startLoad()
{
    QCoro::connect(m_model.load(), this, [] {});
}

void MemoryHomeView::refresh()
{
    using Case = MemoryHomeViewModel::Phase::Case;
    const MemoryHomeViewModel::Phase &phase = m_model.phase();
    // Leaving the loaded phase destroys the list together with its text, filter, selection and
    // inspector pane. The QPointer then turns null, which is what makes the Loaded case below
    // build a new view. If phaseChanged comes again while the phase is still Loaded, the existing
    // view and its state are kept.
    if (phase.kind != Case::Loaded)
        delete m_inspectorView;
    switch (phase.kind) {
    case Case::Loading:
        m_content->setCurrentWidget(m_loading);
        break;
    case Case::Failed:
        m_failed->setMessage(phase.failure);
        m_content->setCurrentWidget(m_failed);
        break;
    case Case::Empty:
        m_content->setCurrentWidget(m_empty);
        break;
    case Case::Loaded:
        // Each good load starts the list afresh: no text, the default filter, no selection.
        if (!m_inspectorView) {
            m_inspectorView = new MemoryInspectorView(m_model, m_actions, m_names, m_loaded);
            m_loaded->layout()->addWidget(m_inspectorView);
        }
        m_content->setCurrentWidget(m_loaded);
        break;
    }
}

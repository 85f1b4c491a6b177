/*
 * Shows a workspace's saved objects as a stack of pages for the load states; the loaded page sets
 * the list beside a context panel for the selected object. The view model holds state, rows,
 * selection and paging: user input calls into it, and its signals run the refresh functions, which
 * read the model afresh and rewrite the widgets. A load starts when the page is shown, from a
 * Refresh button on the failed or offline page, or when a filter change alters the server query.
 * Selection runs both ways between list and model, and m_syncingSelection keeps it from looping.
 */
#include "objects_view.h"

#include "discussion/object_naming_store.h"
#include "realtime/workspace_roster_store.h"
#include "ui/kit/empty_states.h"
#include "ui/kit/keyed_list.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/labels.h"
#include "ui/kit/layouts.h"
#include "ui/kit/row_lifetime.h"
#include "ui/kit/skeletons.h"
#include "ui/kit/status_views.h"
#include "ui/memory/add_to_collection_menu.h"
#include "ui/memory/context_panel.h"
#include "ui/memory/manual_save_form.h"
#include "ui/memory/memory_home_view.h"
#include "ui/memory/memory_status_labels.h"
#include "ui/memory/models/object_rows_model.h"
#include "ui/memory/models/objects_view_model.h"
#include "ui/memory/objects_filter_bar.h"

#include <QCoroTask>
#include <QHBoxLayout>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Shared by the context panel and the empty column beside the loading skeleton, so the list area
// keeps its width when the loaded page replaces the loading one.
constexpr int contextWidth = 360;

// A borderless text button in the accent colour.
QPushButton *accentTextButton(const QString &text, const TypeToken &type, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(kitFont(type));
    // The disabled colour is the accent at half opacity. It is written as HexArgb because
    // QColor::name() leaves the alpha out by default, which would make a disabled button look
    // enabled.
    button->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; padding: 0; }"
                       "QPushButton:disabled { color: %2; }")
            .arg(Tokens::accent.light,
                 withAlpha(QColor(Tokens::accent.light), 0.5).name(QColor::HexArgb)));
    return button;
}

} // namespace

ObjectsView::ObjectsView(ObjectsViewModel &model, Required<void(const QString &)> onOpenObject,
                         const TallowinKit::Clock &clock, ShimmerClock &shimmer,
                         CollectionsService &collections, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_onOpenObject(std::move(onOpenObject))
    , m_clock(clock)
    , m_collections(collections)
    , m_rows(new ObjectRowsModel(model, this))
    , m_serverFilters(model.filters())
{
    // The order matters: the header creates m_signal and buildLoaded() creates m_freshness, both
    // of which refreshState() passes on, and m_content has to exist before the pages that take it
    // as parent. The refresh functions may run only once all of these widgets are there.
    setObjectName(QStringLiteral("destination.objects"));
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(24, 24, 24, 24);
    page->setSpacing(16);
    page->addWidget(buildHeader());
    m_filters = new ObjectsFilterBar(m_model, m_clock, this);
    page->addWidget(m_filters);

    m_content = new QStackedWidget(this);
    m_loadingPage = buildLoading(shimmer);
    m_loadedPage = buildLoaded();
    TWEmptyState::Options empty;
    empty.systemImage = QStringLiteral("rectangle.stack");
    empty.title = QStringLiteral("Nothing saved yet.");
    empty.message = emptyMessage;
    m_emptyPage = new TWEmptyState(empty, m_content);
    m_emptyPage->setObjectName(QStringLiteral("objects.empty"));
    m_failedPage = new TWErrorState(
        QStringLiteral("Couldn't load objects"), QString(), QStringLiteral("Refresh"),
        [this] { startLoad(); }, m_content);
    m_failedPage->setObjectName(QStringLiteral("objects.failed"));
    m_offlinePage = new TWErrorState(
        QStringLiteral("You're offline"),
        QStringLiteral(
            "Objects need a connection and there's no cached copy on this computer yet."),
        QStringLiteral("Refresh"), [this] { startLoad(); }, m_content);
    m_offlinePage->setObjectName(QStringLiteral("objects.offline"));
    // Given no button text and an empty callback, unlike the failed and offline pages, whose
    // Refresh runs startLoad().
    m_deniedPage = new TWErrorState(
        QStringLiteral("No access"),
        QStringLiteral("You don't have permission to view this workspace's objects."), std::nullopt,
        {}, m_content);
    m_deniedPage->setObjectName(QStringLiteral("objects.denied"));
    // A braced list in a range-for needs a single element type, hence the cast to QWidget.
    // QStackedWidget makes the first page added its current one, so the stack starts on the
    // loading page until refreshState() runs.
    for (QWidget *shown : {m_loadingPage, m_loadedPage, m_emptyPage,
                           static_cast<QWidget *>(m_failedPage), m_offlinePage, m_deniedPage})
        m_content->addWidget(shown);
    page->addWidget(m_content, 1);

    connect(&m_model, &ObjectsViewModel::stateChanged, this, &ObjectsView::refreshState);
    connect(&m_model, &ObjectsViewModel::rowsChanged, this, &ObjectsView::refreshRows);
    connect(&m_model, &ObjectsViewModel::selectionChanged, this, &ObjectsView::refreshSelection);
    connect(&m_model, &ObjectsViewModel::incrementalErrorChanged, this,
            &ObjectsView::refreshPaging);
    connect(&m_model, &ObjectsViewModel::hasMoreChanged, this, &ObjectsView::refreshPaging);
    connect(&m_model, &ObjectsViewModel::isLoadingMoreChanged, this, &ObjectsView::refreshPaging);
    connect(&m_model, &ObjectsViewModel::isOnlineChanged, this, &ObjectsView::refreshOnline);
    connect(&m_model, &ObjectsViewModel::filtersChanged, this, &ObjectsView::followFilters);
    // The signals report later changes only, and the model may already hold rows, a selection or
    // an error when this view is made, so each part is brought up to date once by hand.
    refreshState();
    refreshRows();
    refreshPaging();
    refreshSelection();
    refreshOnline();
}

ObjectsView::~ObjectsView() = default;

QWidget *ObjectsView::buildHeader()
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(new TWText(QStringLiteral("Objects"), Tokens::typeTitle1, Tokens::ink, header),
                   0, Qt::AlignBottom);
    row->addStretch();
    // Starts hidden and is handed to each AddToCollectionMenu that showRowMenu() opens.
    m_collectionNote = new TWText({}, Tokens::typeCaption, Tokens::inkSecondary, header);
    m_collectionNote->setObjectName(QStringLiteral("objects.collectionNote"));
    m_collectionNote->hide();
    row->addWidget(m_collectionNote, 0, Qt::AlignBottom);
    m_signal = new TWPrivacySignalView(PrivacySignal::cloudWorkspace(), header);
    m_signal->setObjectName(QStringLiteral("objects.privacySignal"));
    row->addWidget(m_signal, 0, Qt::AlignBottom);
    m_saveManually = new QPushButton(QStringLiteral("Save manually"), header);
    m_saveManually->setObjectName(QStringLiteral("objects.saveManually"));
    m_saveManually->setFont(kitFont(Tokens::typeCaption));
    connect(m_saveManually, &QPushButton::clicked, this, &ObjectsView::showManualSave);
    row->addWidget(m_saveManually, 0, Qt::AlignBottom);
    return header;
}

QWidget *ObjectsView::buildLoading(ShimmerClock &shimmer)
{
    // Repeats the loaded page's layout: a stretching list, a divider and a column of contextWidth,
    // with the same 24 px spacing, so that little moves when the real content arrives.
    auto *loading = new QWidget(m_content);
    loading->setObjectName(QStringLiteral("objects.loading"));
    auto *row = new QHBoxLayout(loading);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(24);
    TWListSkeleton::Options options;
    options.glyph = std::nullopt;
    options.subtitle = true;
    options.trailing = true;
    options.rows = 8;
    options.dividers = false;
    options.spacing = 0;
    options.rowHeight = 44;
    options.verticalPadding = 0;
    options.horizontalPadding = 12;
    options.label = QStringLiteral("Loading objects");
    row->addWidget(new TWListSkeleton(shimmer, options, loading), 1, Qt::AlignTop);
    row->addWidget(new TWDivider(Qt::Vertical, loading));
    auto *column = new QWidget(loading);
    column->setFixedWidth(contextWidth);
    row->addWidget(column);
    return loading;
}

QWidget *ObjectsView::buildLoaded()
{
    auto *loaded = new QWidget(m_content);
    loaded->setObjectName(QStringLiteral("objects.loaded"));
    auto *row = new QHBoxLayout(loaded);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(24);
    row->addWidget(buildListColumn(), 1);
    row->addWidget(new TWDivider(Qt::Vertical, loaded));
    // The panel gets the same callback as a double click in the list and the row menu's Open, so
    // an object opened from any of the three takes the same route.
    m_context = new ContextPanel(m_onOpenObject, loaded);
    m_context->setFixedWidth(contextWidth);
    row->addWidget(m_context);
    return loaded;
}

QWidget *ObjectsView::buildListColumn()
{
    auto *listColumn = new QWidget(this);
    auto *column = new QVBoxLayout(listColumn);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_freshness = new TWText(QString(), Tokens::typeCaption, Tokens::inkTertiary, listColumn);
    m_freshness->setObjectName(QStringLiteral("objects.freshness"));
    m_freshness->setContentsMargins(0, 0, 0, 8);
    column->addWidget(m_freshness);

    m_list = new QListView(listColumn);
    m_list->setObjectName(QStringLiteral("objects.list"));
    m_list->setAccessibleName(QStringLiteral("Objects"));
    m_list->setModel(m_rows);
    m_list->setItemDelegate(new TWListRowDelegate(m_list));
    // The model knows one selectedId, so the list must not allow more than one selected row.
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // QListView then takes one item's size for all the rows instead of measuring each. This holds
    // only while the delegate gives every row the same height.
    m_list->setUniformItemSizes(true);
    m_list->setFrameShape(QFrame::NoFrame);
    // Rows on the page's own background.
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setAutoFillBackground(false);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    applyOverlayScrollers(m_list);
    // Rows are passed on by object id, never by row number, because a number may point to another
    // object once the rows change.
    const auto objectAt = [this](const QModelIndex &index) {
        return index.data(ObjectRowsModel::IdRole).toString();
    };
    KeyedList::attach(
        m_list, [this, objectAt](const QModelIndex &index) { m_model.select(objectAt(index)); });
    // A double click has selected the row with its first click.
    connect(m_list, &QListView::doubleClicked, this,
            [this, objectAt](const QModelIndex &index) { m_onOpenObject(objectAt(index)); });
    // Moving through the list with the keys selects as a click does.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this, objectAt](const QModelIndex &current) {
                // While refreshSelection() moves the current row itself, the choice already comes
                // from the model and must not be sent back. An invalid index means the list lost
                // its current row, for instance in a reset, and that must not select an empty id.
                if (!m_syncingSelection && current.isValid())
                    m_model.select(objectAt(current));
            });
    // A model reset makes the view drop its selection and current row. Qt calls slots in the order
    // they were connected, and setModel() above connected the view's own handling first, so this
    // puts the model's selection back after the list has cleared it.
    connect(m_rows, &QAbstractItemModel::modelReset, this, &ObjectsView::refreshSelection);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QWidget::customContextMenuRequested, this, &ObjectsView::showRowMenu);
    column->addWidget(m_list, 1);

    m_capNote = new TWText(QString(), Tokens::typeCaption, Tokens::inkTertiary, listColumn);
    m_capNote->setObjectName(QStringLiteral("objects.capNote"));
    m_capNote->setWordWrap(true);
    m_capNote->setContentsMargins(0, 8, 0, 8);
    column->addWidget(m_capNote);

    m_partialRow = new QWidget(listColumn);
    m_partialRow->setObjectName(QStringLiteral("objects.partialLoad"));
    auto *partial = new QHBoxLayout(m_partialRow);
    partial->setContentsMargins(0, 12, 0, 12);
    partial->setSpacing(8);
    partial->addWidget(
        new TWStatusPill(QStringLiteral("Partial load"), TWStatus::Warning, m_partialRow));
    m_partialText = new TWText(QString(), Tokens::typeCaption, Tokens::inkSecondary, m_partialRow);
    m_partialText->setWordWrap(true);
    partial->addWidget(m_partialText, 1);
    m_partialRetry = accentTextButton(QStringLiteral("Refresh"), Tokens::typeCaption, m_partialRow);
    m_partialRetry->setObjectName(QStringLiteral("objects.partialLoad.refresh"));
    connect(m_partialRetry, &QPushButton::clicked, this, [this] {
        // Clearing the error first hides this row through refreshPaging(); it comes back only if
        // the model reports an error again. The callback of loadMore() is empty because the
        // outcome arrives through the model's signals.
        m_model.setIncrementalError(std::nullopt);
        QCoro::connect(m_model.loadMore(), this, [] {});
    });
    partial->addWidget(m_partialRetry);
    column->addWidget(m_partialRow);

    // Its label is drawn by its children, in the accent colour.
    m_loadMore = new QPushButton(listColumn);
    m_loadMore->setFlat(true);
    m_loadMore->setCursor(Qt::PointingHandCursor);
    m_loadMore->setObjectName(QStringLiteral("objects.loadMore"));
    // QPushButton works out its size from its own text, which is empty here, and not from the
    // layout inside it. The minimum makes room for the label: 44 less the two 12 px margins leaves
    // 20 px.
    m_loadMore->setMinimumHeight(44);
    auto *label = new QHBoxLayout(m_loadMore);
    label->setContentsMargins(0, 12, 0, 12);
    label->setSpacing(8);
    m_loadMoreLoader
        = new TWLoader(TWLoader::Scale::Inline, std::nullopt, std::nullopt, m_loadMore);
    m_loadMoreText = new TWText(QString(), Tokens::typeCallout, Tokens::accent, m_loadMore);
    // Lets clicks on the loader or the text go to the button beneath them.
    for (QWidget *part :
         {static_cast<QWidget *>(m_loadMoreLoader), static_cast<QWidget *>(m_loadMoreText)})
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Inside a button a label would take the button's text colour.
    m_loadMoreText->setForegroundRole(QPalette::WindowText);
    label->addStretch();
    label->addWidget(m_loadMoreLoader);
    label->addWidget(m_loadMoreText);
    label->addStretch();
    // A second click cannot start another page meanwhile, as refreshPaging() disables the button
    // while isLoadingMore() is true.
    connect(m_loadMore, &QPushButton::clicked, this,
            [this] { QCoro::connect(m_model.loadMore(), this, [] {}); });
    column->addWidget(m_loadMore);
    return listColumn;
}

void ObjectsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Each time the page comes on screen (not when its window is merely restored).
    if (!event->spontaneous())
        startLoad();
}

void ObjectsView::startLoad()
{
    // Recorded before the load starts. A QCoro task runs at once up to its first suspension, so a
    // filtersChanged emitted in that stretch would otherwise be compared with the previous query
    // in followFilters() and could start a second load.
    m_serverFilters = m_model.filters();
    QCoro::connect(m_model.load(), this, [] {});
}

// A change that leaves the server query the same starts no load. A hidden page skips the load as
// well, because showEvent() starts one with whatever filters are set by then. A minimised window
// still counts as visible to Qt, so its page does load here.
void ObjectsView::followFilters()
{
    // What the server filters by changed: the list starts again from its first page.
    if (!m_model.filters().sameServerQuery(m_serverFilters) && isVisible())
        startLoad();
}

ManualSaveForm *ObjectsView::manualSaveForm() const
{
    return m_form;
}

void ObjectsView::showManualSave()
{
    // One form at a time: a further click brings the open one to the front, with whatever has been
    // typed into it.
    if (m_form) {
        m_form->raise();
        return;
    }
    m_form = new ManualSaveForm(m_model, this);
    // The form frees itself on closing, so m_form has to read as null from then on for the check
    // above to let a new one be made.
    m_form->setAttribute(Qt::WA_DeleteOnClose);
    m_form->open();
}

void ObjectsView::refreshState()
{
    // The braces fill LoadStatePages by position, so this sequence must follow the struct's
    // members: offline, denied, failed, which is not the order in which the stack received those
    // pages.
    showLoadState(m_model.state(),
                  LoadStatePages {m_content, m_loadingPage, m_loadedPage, m_emptyPage,
                                  m_offlinePage, m_deniedPage, m_failedPage, m_freshness,
                                  m_signal});
}

void ObjectsView::refreshRows()
{
    // The note appears only when listCapNote() has something to say about the number of rows held
    // back; otherwise the label is hidden and emptied.
    const std::optional<QString> note
        = listCapNote(m_rows->hiddenCount(), QStringLiteral("objects"));
    m_capNote->setVisible(note.has_value());
    m_capNote->setText(note.value_or(QString()));
}

void ObjectsView::refreshPaging()
{
    // Runs for three different signals and recomputes everything each time, so it does not matter
    // which of them comes first. The error row and the button are independent: after a failed page
    // with more to fetch, both show.
    const std::optional<QString> &error = m_model.incrementalError();
    m_partialRow->setVisible(error.has_value());
    m_partialText->setText(error.value_or(QString()));
    const bool loading = m_model.isLoadingMore();
    m_loadMore->setVisible(m_model.hasMore());
    // During a load the button stays in place, disabled and reading "Loading…", as long as the
    // model still has more. With nothing more to fetch it is hidden, whatever the loading flag
    // says.
    m_loadMore->setEnabled(!loading);
    m_loadMoreLoader->setVisible(loading);
    m_loadMoreText->setText(loading ? QStringLiteral("Loading…") : QStringLiteral("Load more"));
    // The button has no text of its own, so a screen reader would find it nameless without this.
    m_loadMore->setAccessibleName(m_loadMoreText->text());
}

void ObjectsView::refreshSelection()
{
    const std::optional<QString> &selected = m_model.selectedId();
    // Negative both when nothing is selected and when the selected object is not among the rows
    // shown, for example beyond the cap or filtered out.
    const int row = selected ? m_rows->rowOf(*selected) : -1;
    // Both branches below change the current row and so emit currentChanged at once. Without the
    // flag, that handler would call select() again from inside the reaction to selectionChanged.
    m_syncingSelection = true;
    if (row < 0) {
        // On the selection model, clear() drops the current index as well as the selection, so no
        // row keeps the focus mark.
        m_list->selectionModel()->clear();
    } else {
        const QModelIndex index = m_rows->index(row);
        m_list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    }
    m_syncingSelection = false;
    // Set in either case: the panel follows the model's selection, even when that object has no
    // row in the list.
    m_context->setContext(m_model.selectedContext());
}

void ObjectsView::refreshOnline()
{
    const bool online = m_model.isOnline();
    // The tooltip changes along with the button, so a disabled one gives the model's reason why
    // writing is off.
    m_saveManually->setEnabled(online);
    m_saveManually->setToolTip(online ? QStringLiteral("Save a memory object by hand")
                                      : m_model.writeDisabledReason());
}

void ObjectsView::showRowMenu(const QPoint &at)
{
    // `at` is in viewport coordinates, which is what indexAt() expects and why the menu's position
    // is mapped from the viewport and not from the list. A click below the last row gives an
    // invalid index and opens no menu.
    const QModelIndex index = m_list->indexAt(at);
    if (!index.isValid())
        return;
    // Copied out of the index, because the menu does not block: the rows may change while it is
    // open, and its actions must still mean the object that was clicked.
    const QString id = index.data(ObjectRowsModel::IdRole).toString();
    // Selects the row first, so the highlight and the context panel match the object the menu acts
    // on.
    m_model.select(id);
    auto *menu = new QMenu(m_list);
    // A new menu is made for each request and deletes itself on closing, taking along the
    // collection submenu, which is its child.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("objects.rowMenu"));
    menu->addAction(QStringLiteral("Open"), this, [this, id] { m_onOpenObject(id); });
    menu->addMenu(new AddToCollectionMenu(m_collections, {id}, CollectionMemberSource::Objects,
                                          this, m_collectionNote, menu));
    m_rowMenu = menu;
    RowLifetime::popupMenu(menu, m_list->viewport()->mapToGlobal(at), m_list);
}

// Connects the rows to the stores that resolve names. Each call adds connections, so it is meant
// to be called once per view. `names` is needed only during the call, but the naming store behind
// it must outlive the view, since prefetch keeps a plain pointer to it.
void ObjectsView::followNames(const MemoryNames &names)
{
    m_rows->objectNames() = names.objectNames();
    ObjectNamingStore *store = &names.objects;
    const auto prefetch = [this, store] { store->prefetch(m_rows->factRoomIds()); };
    connect(&m_model, &ObjectsViewModel::rowsChanged, this, prefetch);
    // Covers rows that were there before the connection; later ones are prefetched on rowsChanged.
    prefetch();
    connect(store, &ObjectNamingStore::resolvedChanged, m_rows, &ObjectRowsModel::renamed);
    connect(&names.roster, &WorkspaceRosterStore::agentsChanged, m_rows, &ObjectRowsModel::renamed);
    // Rows already on screen were drawn without these names, so they are renamed now and not only
    // at the stores' next change.
    m_rows->renamed();
}

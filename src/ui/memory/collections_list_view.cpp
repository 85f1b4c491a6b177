/*
 * Drives the page that lists collections and the dialog that names a new one. A search edit stores
 * the query in the model and starts a load, while showing the page resets the model to loading
 * first; `refresh` then turns the model's state into one page of a stack. A name submitted in the
 * dialog runs through the `create` coroutine: the service call, a reload, and only then closing
 * the dialog and passing the new id to the callback that row clicks also use. The model is held by
 * reference and has to outlive the view.
 */
#include "collections_list_view.h"

#include "foundation/text_trimming.h"
#include "memory/collections/collection_texts.h"
#include "memory/collections/collections_list_view_model.h"
#include "ui/kit/controls.h"
#include "ui/kit/empty_states.h"
#include "ui/kit/icons.h"
#include "ui/kit/keyed_list.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/labels.h"
#include "ui/kit/layouts.h"
#include "ui/kit/row_lifetime.h"
#include "ui/kit/skeletons.h"
#include "ui/memory/models/collection_rows_model.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr int createSheetWidth = 420;

} // namespace

CreateCollectionSheet::CreateCollectionSheet(QWidget *parent)
    : QDialog(parent)
{
    // The object names set here and below are plain identifiers, separate from the texts the user
    // sees.
    setObjectName(QStringLiteral("collections.createSheet"));
    setWindowTitle(QStringLiteral("New Collection"));
    setWindowModality(Qt::WindowModal);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    // 420 wide; the wrapped texts take the height they need.
    column->setSizeConstraint(QLayout::SetFixedSize);
    // The side margins of 24 each leave 420 - 48 = 372 for text. The dialog is never given a width
    // of its own: its layout fixes it to the size hint, so these fixed text widths plus the
    // margins are what add up to 420.
    constexpr int textWidth = createSheetWidth - 48;
    column->addWidget(
        new TWText(QStringLiteral("New Collection"), Tokens::typeHeadline, Tokens::ink, this));
    auto *lede = new TWText(
        QStringLiteral("Name a domain to organize memory around \u2014 you can rename it later."),
        Tokens::typeBody, Tokens::inkSecondary, this);
    lede->setWordWrap(true);
    lede->setFixedWidth(textWidth);
    column->addWidget(lede);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("collections.createSheet.name"));
    m_name->setPlaceholderText(QStringLiteral("Collection name"));
    m_name->setAccessibleName(QStringLiteral("Collection name"));
    column->addWidget(m_name);
    m_error = new TWText(QString(), Tokens::typeCaption, Tokens::danger, this);
    m_error->setObjectName(QStringLiteral("collections.createSheet.error"));
    m_error->setWordWrap(true);
    m_error->setFixedWidth(textWidth);
    // A hidden widget takes no room in a layout, so the sheet stays shorter until `setError` has
    // something to show.
    m_error->hide();
    column->addWidget(m_error);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("collections.createSheet.cancel"));
    // Push buttons in a dialog are auto-default, so Return in the name field would also click one
    // of them. With this off on both buttons, Return reaches `submit` only through
    // `returnPressed`.
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(m_cancel);
    m_create = new QPushButton(QStringLiteral("Create"), this);
    m_create->setObjectName(QStringLiteral("collections.createSheet.create"));
    m_create->setAutoDefault(false);
    m_create->setStyleSheet(
        kitButtonStyle(QColor(Tokens::accent.light), Qt::white, QColor(Tokens::accent.light)));
    connect(m_create, &QPushButton::clicked, this, &CreateCollectionSheet::submit);
    buttons->addWidget(m_create);
    column->addLayout(buttons);
    connect(m_name, &QLineEdit::returnPressed, this, &CreateCollectionSheet::submit);
    connect(m_name, &QLineEdit::textChanged, this,
            [this] { m_create->setEnabled(!trimmedName().isEmpty()); });
    // `textChanged` has not fired for the still empty field, so the starting state is set by hand.
    m_create->setEnabled(false);
}

// Both the enabled state of Create and `submit` go through here, so they agree on what counts as
// blank.
QString CreateCollectionSheet::trimmedName() const
{
    return trimSpacesKeepingLineBreaks(m_name->text());
}

// Only nullopt hides the line. A message that is present but empty still shows it and takes up its
// space.
void CreateCollectionSheet::setError(const std::optional<QString> &message)
{
    m_error->setText(message.value_or(QString()));
    m_error->setVisible(message.has_value());
}

// Return arrives here even while Create is disabled, hence the second test of the name. The sheet
// stays open after the signal: its owner closes it once the collection exists, or puts the failure
// into it.
void CreateCollectionSheet::submit()
{
    const QString name = trimmedName();
    if (!name.isEmpty())
        Q_EMIT submitted(name);
}

// The rows model is created in the initializer list because `buildList` hands it to the list view,
// and the stack has to exist before its pages, which take it as parent.
CollectionsListView::CollectionsListView(CollectionsListViewModel &model,
                                         Required<void(const QString &)> onSelect,
                                         const PrivacySignal &privacySignal, ShimmerClock &shimmer,
                                         QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_onSelect(std::move(onSelect))
    , m_rows(new CollectionRowsModel(this))
{
    setObjectName(QStringLiteral("destination.collections"));
    setWindowTitle(QStringLiteral("Collections"));
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(16, 16, 16, 16);
    page->setSpacing(12);
    page->addWidget(buildHeader(privacySignal));

    m_content = new QStackedWidget(this);
    TWListSkeleton::Options skeleton;
    // The placeholder has the parts of a loaded row: a subtitle where the description goes and a
    // trailing text where the object count goes.
    skeleton.glyph = std::nullopt;
    skeleton.subtitle = true;
    skeleton.trailing = true;
    skeleton.rows = 8;
    skeleton.dividers = false;
    skeleton.spacing = 0;
    skeleton.rowHeight = 44;
    skeleton.verticalPadding = 0;
    skeleton.horizontalPadding = 20;
    skeleton.label = QStringLiteral("Loading collections");
    m_loading = new QWidget(m_content);
    m_loading->setObjectName(QStringLiteral("collections.loading"));
    auto *loading = new QVBoxLayout(m_loading);
    loading->setContentsMargins(0, 0, 0, 0);
    loading->addWidget(new TWListSkeleton(shimmer, skeleton, m_loading));
    loading->addStretch();
    // Title and message start empty because `refresh` fills them from the error whenever the state
    // is Failed.
    m_failed = new TWErrorState(
        QString(), QString(), QStringLiteral("Refresh"), [this] { reload(); }, m_content);
    m_failed->setObjectName(QStringLiteral("collections.failed"));
    TWEmptyState::Options empty;
    empty.systemImage = QStringLiteral("folder");
    empty.title = QStringLiteral("No collections yet");
    empty.message = QStringLiteral(
        "Collections group related memory around a domain \u2014 like folders for your work.");
    empty.actionTitle = QStringLiteral("New Collection");
    empty.action = [this] { beginCreate(); };
    m_empty = new TWEmptyState(empty, m_content);
    m_empty->setObjectName(QStringLiteral("collections.empty"));
    // The message is left out here because it quotes the query; `refresh` sets it just before
    // showing the block.
    TWEmptyState::Options noMatch;
    noMatch.systemImage = QStringLiteral("text.magnifyingglass");
    noMatch.title = QStringLiteral("No matching collections");
    m_noMatch = new TWEmptyState(noMatch, m_content);
    m_noMatch->setObjectName(QStringLiteral("collections.noMatch"));
    // A braced list in a range-for needs a single element type, so the derived widgets are cast to
    // the base pointer.
    for (QWidget *shown :
         {m_loading, static_cast<QWidget *>(m_failed), static_cast<QWidget *>(m_empty),
          static_cast<QWidget *>(m_noMatch), buildList()})
        m_content->addWidget(shown);
    page->addWidget(m_content, 1);

    m_sheet = new CreateCollectionSheet(this);
    connect(m_sheet, &CreateCollectionSheet::submitted, this,
            [this](const QString &name) { QCoro::connect(create(name), this, [] {}); });

    // Later states arrive through the signal; the direct call shows the one the model already
    // holds.
    connect(&m_model, &CollectionsListViewModel::stateChanged, this, &CollectionsListView::refresh);
    refresh();
}

QWidget *CollectionsListView::buildHeader(const PrivacySignal &privacySignal)
{
    auto *header = new QWidget(this);
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    m_search = new TWSearchField(QStringLiteral("Search collections"), false, header);
    m_search->setObjectName(QStringLiteral("collections.search"));
    // Every edit reloads, with no pause.
    connect(m_search, &TWSearchField::queryChanged, this, [this](const QString &query) {
        // Nothing is loaded when the field reports the query the model already has.
        if (query == m_model.query())
            return;
        // The query is stored before the load starts, since `refresh` reads it back from the model
        // to choose between the empty and the no-match block.
        m_model.setQuery(query);
        reload();
    });
    row->addWidget(m_search, 1);
    m_new = new QPushButton(QStringLiteral("New Collection"), header);
    m_new->setObjectName(QStringLiteral("collections.new"));
    m_new->setIcon(QIcon(kitIconPixmap(QStringLiteral("folder.badge.plus"), 16, Qt::white, 2)));
    m_new->setToolTip(QStringLiteral("Create a new collection"));
    m_new->setStyleSheet(
        kitButtonStyle(QColor(Tokens::accent.light), Qt::white, QColor(Tokens::accent.light)));
    connect(m_new, &QPushButton::clicked, this, &CollectionsListView::beginCreate);
    row->addWidget(m_new);
    column->addLayout(row);
    auto *signal = new TWPrivacySignalView(privacySignal, header);
    signal->setObjectName(QStringLiteral("collections.privacySignal"));
    column->addWidget(signal, 0, Qt::AlignLeft);
    return header;
}

QWidget *CollectionsListView::buildList()
{
    m_list = new QListView(m_content);
    m_list->setObjectName(QStringLiteral("collections.list"));
    m_list->setAccessibleName(QStringLiteral("Collections"));
    m_list->setModel(m_rows);
    m_list->setItemDelegate(new TWListRowDelegate(m_list));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setFrameShape(QFrame::NoFrame);
    // Neither the list nor its viewport paints a background, so the page behind shows through.
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setAutoFillBackground(false);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    applyOverlayScrollers(m_list);
    const auto idAt = [](const QModelIndex &index) {
        return index.data(CollectionRowsModel::IdRole).toString();
    };
    // The navigation owns the selection: choosing a row opens it, and nothing stays selected.
    KeyedList::attach(m_list, [this, idAt](const QModelIndex &index) {
        m_list->clearSelection();
        m_onSelect(idAt(index));
    });
    connect(m_list, &QWidget::customContextMenuRequested, this, [this, idAt](const QPoint &at) {
        // For a scroll area this position is in viewport coordinates. `indexAt` expects those, and
        // it is why the popup position is mapped from the viewport and not from the list.
        const QModelIndex index = m_list->indexAt(at);
        // A point outside the rows, such as the space below the last one, gets no menu.
        if (!index.isValid())
            return;
        auto *menu = new QMenu(m_list);
        // Each request builds a new menu; without this they would pile up as children of the list.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->setObjectName(QStringLiteral("collections.rowMenu"));
        // The id is copied out now because a reload can replace the rows while the menu is open.
        // "Open" then still leads to the collection that was clicked, whatever row has moved into
        // its place.
        const QString id = idAt(index);
        menu->addAction(QStringLiteral("Open"), this, [this, id] { m_onSelect(id); });
        RowLifetime::popupMenu(menu, m_list->viewport()->mapToGlobal(at), m_list);
    });
    return m_list;
}

void CollectionsListView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimized window is
    // restored. Only a show made by the program itself starts a new load.
    if (event->spontaneous())
        return;
    // A return to the page starts from the loading state and not from the result of the last
    // visit. Search edits and the Refresh button call `reload` alone.
    m_model.setState(CollectionsListViewModel::State::loading());
    reload();
}

// The view is the context of the callback, so nothing is refreshed if it is destroyed before the
// load ends.
void CollectionsListView::reload()
{
    // An empty answer equals the one before, yet the block quotes the newer query.
    QCoro::connect(m_model.load(), this, [this] { refresh(); });
}

void CollectionsListView::beginCreate()
{
    // The one dialog is used again and again, so the last name and failure are removed before it
    // opens. Clearing a filled field also emits `textChanged`, which disables Create.
    m_sheet->nameField()->clear();
    m_sheet->setError(std::nullopt);
    // `open` returns at once and does not wait for an answer; the name comes back later through
    // `submitted`.
    m_sheet->open();
    m_sheet->nameField()->setFocus();
}

// The name is taken by value so that the coroutine keeps its own copy; a reference to the signal's
// argument could be dead after the first suspension.
QCoro::Task<> CollectionsListView::create(QString name)
{
    // The view can be destroyed while either `co_await` below is suspended. The pointer then turns
    // null, so it must be tested after each resume before any member is touched.
    QPointer<CollectionsListView> self(this);
    APIResult<CollectionDetailDTO> created
        = co_await m_model.service().createCollection(name, std::nullopt);
    if (!self)
        co_return;
    // On failure the sheet stays open with the typed name and shows the reason, so the user can
    // try again without retyping.
    if (!created) {
        m_sheet->setError(CollectionsLoadError::fromError(created.error()).message());
        co_return;
    }
    // The list is reloaded while the sheet is still open, so the view is up to date before the new
    // collection is opened.
    co_await m_model.load();
    if (!self)
        co_return;
    m_sheet->accept();
    m_onSelect(created->id);
}

void CollectionsListView::refresh()
{
    const CollectionsListViewModel::State &state = m_model.state();
    switch (state.kind()) {
    // Idle shares the skeleton with Loading, so there is no blank page before the first load.
    case CollectionsListViewModel::State::Case::Idle:
    case CollectionsListViewModel::State::Case::Loading:
        m_content->setCurrentWidget(m_loading);
        return;
    // The error is read only in this case, just as the value is read only after the switch, which
    // nothing but Loaded gets past.
    case CollectionsListViewModel::State::Case::Failed:
        m_failed->setTitle(state.error().title());
        m_failed->setMessage(state.error().message());
        m_content->setCurrentWidget(m_failed);
        return;
    case CollectionsListViewModel::State::Case::Loaded:
        break;
    }
    const QList<CollectionSummaryDTO> &collections = state.value();
    QList<CollectionRowsModel::Row> rows;
    for (const CollectionSummaryDTO &collection : collections)
        rows.append({collection.id,
                     ListRowContent {collection.name, collection.description,
                                     CollectionTexts::objectCountText(collection.objectCount)}});
    // The rows are replaced even when there are none, so the hidden list keeps no entries from an
    // earlier answer.
    m_rows->setRows(std::move(rows));
    // An empty result has two meanings. Without a query there are no collections at all, and the
    // block offers to create one; with a query such as "abc" there may well be collections, only
    // none that match.
    if (!collections.isEmpty()) {
        m_content->setCurrentWidget(m_list);
    } else if (m_model.query().isEmpty()) {
        m_content->setCurrentWidget(m_empty);
    } else {
        m_noMatch->setMessage(CollectionTexts::noMatchMessage(m_model.query()));
        m_content->setCurrentWidget(m_noMatch);
    }
}

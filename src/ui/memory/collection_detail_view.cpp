/*
 * Draws one collection's page as five blocks: header, undo banner, activity, members and related
 * collections. The constructor builds the widgets once and connects one refresh method per block
 * to the view model's signals; a refresh re-reads the model's state and shows the matching block
 * of its panel. User actions go the other way, as coroutines started on the model, and their
 * results come back through those signals. What may be edited is derived from the loaded overview,
 * so refreshPermissions also runs after overview, member and selection changes. The selection
 * lives twice, in the list and as ids in m_selected, with m_syncingSelection marking changes made
 * by code.
 */
#include "collection_detail_view.h"

#include "foundation/text_trimming.h"
#include "memory/collections/collection_detail_view_model.h"
#include "memory/collections/collection_texts.h"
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

#include <QCoroTask>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

constexpr int renameSheetWidth = 420;
// Shared by the members' skeleton and the member list, so that going from loading to a short list
// does not make the page jump.
constexpr int minimumMembersHeight = 200;

// One style for Save in the rename sheet and Undo in the banner, so the two accented buttons stay
// alike.
QString collectionAccentStyle()
{
    return kitButtonStyle(QColor(Tokens::accent.light), Qt::white, QColor(Tokens::accent.light));
}

// The settings the activity and member skeletons have in common; the parameters are what differs.
// Activity asks for 3 rows of 44, which is 132, and members for 4, which is 176 and so stays under
// minimumMembersHeight.
TWListSkeleton::Options collectionPanelSkeleton(bool subtitle, int rows, qreal horizontalPadding,
                                                const QString &label)
{
    TWListSkeleton::Options options;
    options.glyph = std::nullopt;
    options.subtitle = subtitle;
    options.trailing = true;
    options.rows = rows;
    options.dividers = false;
    options.spacing = 0;
    options.rowHeight = 44;
    options.verticalPadding = 0;
    options.horizontalPadding = horizontalPadding;
    options.label = label;
    return options;
}

// The title over its message, both dim, padded 12 above and below.
QWidget *collectionInlineEmpty(const QString &title, const QString &message, QWidget *parent)
{
    auto *block = new QWidget(parent);
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 12, 0, 12);
    column->setSpacing(4);
    column->addWidget(new TWText(title, Tokens::typeBody, Tokens::inkSecondary, block));
    column->addWidget(new TWText(message, Tokens::typeCaption, Tokens::inkTertiary, block));
    return block;
}

// Runs a model operation from a button; the task outlives nothing but the model.
void runOnModel(QCoro::Task<> task, QObject *context)
{
    // The callback is empty because nothing is read from the finished task: what changed reaches
    // the page through the model's signals. The context guards that callback alone; destroying it
    // does not cancel the coroutine, which has already started when its task is passed in here.
    QCoro::connect(std::move(task), context, [] {});
}

} // namespace

// No margins and no spacing, so the panel's size is that of the page it shows. A box layout gives
// hidden widgets no room, which is what lets the panel shrink and grow with its current page.
CollectionPanel::CollectionPanel(QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
}

// The first page added becomes the current one and later ones start hidden, so callers add the
// loading page first. The page joins the layout before its visibility is set, so that it already
// has the panel as its parent and cannot appear as a window of its own.
void CollectionPanel::addWidget(QWidget *page)
{
    layout()->addWidget(page);
    page->setVisible(m_current == nullptr);
    if (!m_current)
        m_current = page;
}

// Expects a page that went through addWidget earlier, since m_current is used without a null
// check. Showing the current page again does nothing, so repeated refreshes in the same state
// cause no hide and show.
void CollectionPanel::setCurrentWidget(QWidget *page)
{
    if (page == m_current)
        return;
    // Hiding the old page first means the layout has no moment with two visible pages, which would
    // ask for the height of both.
    m_current->hide();
    m_current = page;
    m_current->show();
}

RenameCollectionSheet::RenameCollectionSheet(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("collection.renameSheet"));
    setWindowTitle(QStringLiteral("Rename Collection"));
    setWindowModality(Qt::WindowModal);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    // Ties the dialog to its layout's size hint, so it cannot be resized and its width follows
    // from the name field's.
    column->setSizeConstraint(QLayout::SetFixedSize);
    column->addWidget(
        new TWText(QStringLiteral("Rename Collection"), Tokens::typeHeadline, Tokens::ink, this));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("collection.renameSheet.name"));
    m_name->setPlaceholderText(QStringLiteral("Collection name"));
    m_name->setAccessibleName(QStringLiteral("Collection name"));
    // 420 less the 24 margin on either side leaves 372 for the field, which brings the sheet to
    // its full width.
    m_name->setFixedWidth(renameSheetWidth - 48);
    column->addWidget(m_name);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("collection.renameSheet.cancel"));
    // Buttons in a QDialog are auto-default unless told otherwise, and Return would then also
    // click one of them. With it off on both buttons, Return in the field reaches commit through
    // returnPressed alone.
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(m_cancel);
    m_save = new QPushButton(QStringLiteral("Save"), this);
    m_save->setObjectName(QStringLiteral("collection.renameSheet.save"));
    m_save->setAutoDefault(false);
    m_save->setStyleSheet(collectionAccentStyle());
    connect(m_save, &QPushButton::clicked, this, &RenameCollectionSheet::commit);
    buttons->addWidget(m_save);
    column->addLayout(buttons);
    connect(m_name, &QLineEdit::returnPressed, this, &RenameCollectionSheet::commit);
    // Uses the same trimming as commit, so Save is enabled for just the names commit accepts. It
    // also runs when beginRename fills in the name, as setText emits textChanged when the text
    // differs.
    connect(m_name, &QLineEdit::textChanged, this,
            [this] { m_save->setEnabled(!trimSpacesKeepingLineBreaks(m_name->text()).isEmpty()); });
}

// Return gets here without passing through Save, so a blank name has to be turned away again:
// three spaces trim to nothing and the sheet stays open. Otherwise the trimmed name is sent, so "
// Plans " goes out as "Plans".
void RenameCollectionSheet::commit()
{
    const QString name = trimSpacesKeepingLineBreaks(m_name->text());
    if (name.isEmpty())
        return;
    // Closing comes before the signal, so whoever handles the new name runs with the sheet already
    // gone.
    accept();
    Q_EMIT committed(name);
}

// The model and the clock are kept as references and must outlive the page. The order in the body
// matters: build the blocks, then connect, then refresh, because a refresh touches widgets from
// several blocks. refreshOverview, for one, ends in refreshPermissions, which needs the member
// list and the remove button.
CollectionDetailView::CollectionDetailView(CollectionDetailViewModel &model,
                                           Required<void(const QString &)> openObject,
                                           Required<void(const QString &)> openCollection,
                                           const PrivacySignal &privacySignal,
                                           const TallowinKit::Clock &clock, ShimmerClock &shimmer,
                                           MemoryNames names, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_openObject(std::move(openObject))
    , m_openCollection(std::move(openCollection))
    , m_clock(clock)
    , m_names(names)
    , m_memberRows(new CollectionRowsModel(this))
{
    setObjectName(QStringLiteral("collection.page"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("collection.scroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    outer->addWidget(m_scroll);
    auto *content = new QWidget(m_scroll);
    content->setAutoFillBackground(false);
    content->setMaximumWidth(1440);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(32);
    column->addWidget(buildHeader(privacySignal, shimmer));
    column->addWidget(buildBanner());
    column->addWidget(buildActivity(shimmer));
    column->addWidget(buildMembers(shimmer));
    column->addWidget(buildRelated());
    column->addStretch();
    // Set after the layout has been filled, as QScrollArea expects the widget's layout to be in
    // place when it takes the widget over.
    m_scroll->setWidget(content);
    m_scroll->viewport()->setAutoFillBackground(false);

    m_sheet = new RenameCollectionSheet(this);
    // The page does not write the new name into its heading here; refreshOverview does that from
    // the model's overview.
    connect(m_sheet, &RenameCollectionSheet::committed, this,
            [this](const QString &name) { runOnModel(m_model.rename(name), this); });

    // The slots take nothing from the signals and read the model's current state afresh, so an
    // extra or repeated signal does no harm beyond the redraw.
    connect(&m_model, &CollectionDetailViewModel::overviewChanged, this,
            &CollectionDetailView::refreshOverview);
    connect(&m_model, &CollectionDetailViewModel::pendingUndoChanged, this,
            &CollectionDetailView::refreshBanner);
    connect(&m_model, &CollectionDetailViewModel::activityChanged, this,
            &CollectionDetailView::refreshActivity);
    connect(&m_model, &CollectionDetailViewModel::objectsChanged, this,
            &CollectionDetailView::refreshMembers);
    connect(&m_model, &CollectionDetailViewModel::relatedChanged, this,
            &CollectionDetailView::refreshRelated);
    // A fact member reads with its room's name once that is known.
    m_names.follow(this, [this] { refreshMembers(); });
    // The signals report later changes only. These calls show whatever the model holds already,
    // which may be loaded data if it was used before the page was made.
    refreshOverview();
    refreshBanner();
    refreshActivity();
    refreshMembers();
    refreshRelated();
}

// Builds the three pages of the header with empty texts. refreshOverview fills them in, and
// refreshPermissions decides whether Rename and the view-only note are seen.
QWidget *CollectionDetailView::buildHeader(const PrivacySignal &privacySignal,
                                           ShimmerClock &shimmer)
{
    m_header = new CollectionPanel(this);
    m_header->setObjectName(QStringLiteral("collection.header"));

    m_headerLoading = new QWidget(m_header);
    m_headerLoading->setObjectName(QStringLiteral("collection.header.loading"));
    m_headerLoading->setAccessibleName(QStringLiteral("Loading collection"));
    m_headerLoading->setFixedHeight(120);
    auto *lines = new QVBoxLayout(m_headerLoading);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(12);
    auto *first = new QHBoxLayout;
    first->setSpacing(12);
    first->addWidget(new TWSkeleton(shimmer, 8, 22, 22, 0, m_headerLoading));
    first->addWidget(new TWSkeleton(shimmer, 8, 200, 26, 0, m_headerLoading));
    first->addStretch();
    first->addWidget(new TWSkeleton(shimmer, 8, 72, 22, 0.31, m_headerLoading));
    lines->addLayout(first);
    lines->addWidget(new TWSkeleton(shimmer, 8, 320, 13, 0.31, m_headerLoading), 0, Qt::AlignLeft);
    auto *third = new QHBoxLayout;
    third->setSpacing(16);
    third->addWidget(new TWSkeleton(shimmer, 8, 72, 11, 0.62, m_headerLoading));
    third->addWidget(new TWSkeleton(shimmer, 8, 108, 11, 0.62, m_headerLoading));
    third->addStretch();
    lines->addLayout(third);
    lines->addStretch();

    // Title and message stay empty until a load fails; refreshOverview puts the error's own words
    // in before showing this page. Refresh reloads the overview and leaves the other panels as
    // they are.
    m_headerFailed = new TWErrorState(
        QString(), QString(), QStringLiteral("Refresh"),
        [this] { runOnModel(m_model.loadOverview(), this); }, m_header);
    m_headerFailed->setObjectName(QStringLiteral("collection.header.failed"));

    m_headerLoaded = new QWidget(m_header);
    m_headerLoaded->setObjectName(QStringLiteral("collection.header.loaded"));
    auto *column = new QVBoxLayout(m_headerLoaded);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(12);
    auto *symbol = new TWSymbolView(QStringLiteral("folder"), 24, m_headerLoaded);
    symbol->setColor(Tokens::accent);
    titleRow->addWidget(symbol);
    m_name = new TWText(QString(), Tokens::typeTitle2, Tokens::ink, m_headerLoaded);
    m_name->setObjectName(QStringLiteral("collection.name"));
    titleRow->addWidget(m_name, 1);
    m_rename = new QPushButton(QStringLiteral("Rename"), m_headerLoaded);
    m_rename->setObjectName(QStringLiteral("collection.rename"));
    connect(m_rename, &QPushButton::clicked, this, &CollectionDetailView::beginRename);
    titleRow->addWidget(m_rename);
    column->addLayout(titleRow);
    m_description
        = new TWText(QString(), Tokens::typeBodyLarge, Tokens::inkSecondary, m_headerLoaded);
    m_description->setObjectName(QStringLiteral("collection.description"));
    m_description->setWordWrap(true);
    column->addWidget(m_description);
    auto *meta = new QHBoxLayout;
    meta->setSpacing(16);
    m_count = new TWText(QString(), Tokens::typeCaption, Tokens::inkTertiary, m_headerLoaded);
    m_count->setObjectName(QStringLiteral("collection.objectCount"));
    meta->addWidget(m_count);
    meta->addWidget(new TWPrivacySignalView(privacySignal, m_headerLoaded));
    meta->addStretch();
    column->addLayout(meta);
    m_viewOnly = new TWText(
        QStringLiteral("You can view this collection but not change what\u2019s in it."),
        Tokens::typeCaption, Tokens::inkTertiary, m_headerLoaded);
    m_viewOnly->setObjectName(QStringLiteral("collection.viewOnly"));
    column->addWidget(m_viewOnly);

    // The loading page goes first because the panel starts on its first page. The cast gives the
    // braced list a single element type.
    for (QWidget *page : {m_headerLoading, static_cast<QWidget *>(m_headerFailed), m_headerLoaded})
        m_header->addWidget(page);
    return m_header;
}

// The banner is built once and stays in the page's column; refreshBanner shows it while the model
// has something to undo and hides it otherwise.
QWidget *CollectionDetailView::buildBanner()
{
    m_banner = new QFrame(this);
    m_banner->setObjectName(QStringLiteral("collection.undoBanner"));
    m_banner->setAttribute(Qt::WA_StyledBackground);
    // The dot in the object name is escaped in the selector, since a plain dot would start a class
    // selector and the rule would not match the banner.
    m_banner->setStyleSheet(QStringLiteral("#collection\\.undoBanner { border-radius: 12px; "
                                           "background: palette(alternate-base); }"));
    auto *row = new QHBoxLayout(m_banner);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    auto *symbol = new TWSymbolView(QStringLiteral("arrow.uturn.backward.circle"), 18, m_banner);
    symbol->setColor(Tokens::info);
    row->addWidget(symbol);
    m_bannerText = new TWText(QString(), Tokens::typeBody, Tokens::ink, m_banner);
    m_bannerText->setObjectName(QStringLiteral("collection.undoBanner.message"));
    row->addWidget(m_bannerText, 1);
    m_undo = new QPushButton(QStringLiteral("Undo"), m_banner);
    m_undo->setObjectName(QStringLiteral("collection.undo"));
    m_undo->setStyleSheet(collectionAccentStyle());
    connect(m_undo, &QPushButton::clicked, this, [this] { runOnModel(m_model.undo(), this); });
    row->addWidget(m_undo);
    return m_banner;
}

// The four pages stand for the states refreshActivity can meet: loading, failed, loaded but empty,
// and loaded with rows. The rows page starts without rows, which refreshActivity adds to
// m_activityRowsLayout.
QWidget *CollectionDetailView::buildActivity(ShimmerClock &shimmer)
{
    auto *section = new QWidget(this);
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(new TWSectionLabel(QStringLiteral("Recent Activity"), section));
    m_activity = new CollectionPanel(section);
    m_activity->setObjectName(QStringLiteral("collection.activity"));
    m_activityLoading = new TWListSkeleton(
        shimmer, collectionPanelSkeleton(false, 3, 12, QStringLiteral("Loading activity")),
        m_activity);
    m_activityLoading->setObjectName(QStringLiteral("collection.activity.loading"));
    m_activityFailed = new TWErrorState(
        QString(), QString(), QStringLiteral("Refresh"),
        [this] { runOnModel(m_model.loadActivity(), this); }, m_activity);
    m_activityFailed->setObjectName(QStringLiteral("collection.activity.failed"));
    m_activityEmpty = collectionInlineEmpty(
        QStringLiteral("No activity yet"),
        QStringLiteral("Changes to this collection will show up here."), m_activity);
    m_activityEmpty->setObjectName(QStringLiteral("collection.activity.empty"));
    m_activityRows = new QWidget(m_activity);
    m_activityRows->setObjectName(QStringLiteral("collection.activity.rows"));
    m_activityRowsLayout = new QVBoxLayout(m_activityRows);
    m_activityRowsLayout->setContentsMargins(0, 0, 0, 0);
    m_activityRowsLayout->setSpacing(0);
    for (QWidget *page : {m_activityLoading, static_cast<QWidget *>(m_activityFailed),
                          m_activityEmpty, m_activityRows})
        m_activity->addWidget(page);
    column->addWidget(m_activity);
    return section;
}

// The remove button sits in the section's header, outside the panel, so it does not follow the
// page shown there; refreshPermissions alone sets its visibility.
QWidget *CollectionDetailView::buildMembers(ShimmerClock &shimmer)
{
    auto *section = new QWidget(this);
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *header = new QHBoxLayout;
    header->addWidget(new TWSectionLabel(QStringLiteral("Objects"), section));
    header->addStretch();
    m_remove = new QPushButton(QStringLiteral("Remove from Collection"), section);
    m_remove->setObjectName(QStringLiteral("collection.removeSelected"));
    m_remove->setIcon(
        QIcon(kitIconPixmap(QStringLiteral("minus.circle"), 16, QColor(Tokens::danger.light), 2)));
    m_remove->setToolTip(QStringLiteral(
        "Removes from this collection only \u2014 the objects stay in your workspace."));
    connect(m_remove, &QPushButton::clicked, this, &CollectionDetailView::removeSelected);
    header->addWidget(m_remove);
    column->addLayout(header);

    m_members = new CollectionPanel(section);
    m_members->setObjectName(QStringLiteral("collection.members"));
    m_membersLoading = new QWidget(m_members);
    m_membersLoading->setObjectName(QStringLiteral("collection.members.loading"));
    m_membersLoading->setMinimumHeight(minimumMembersHeight);
    auto *loading = new QVBoxLayout(m_membersLoading);
    loading->setContentsMargins(0, 0, 0, 0);
    loading->addWidget(new TWListSkeleton(
        shimmer, collectionPanelSkeleton(true, 4, 20, QStringLiteral("Loading objects")),
        m_membersLoading));
    // Takes up what the skeleton leaves of the minimum height, so its rows stay at the top and are
    // not stretched.
    loading->addStretch();
    m_membersFailed = new TWErrorState(
        QString(), QString(), QStringLiteral("Refresh"),
        [this] { runOnModel(m_model.loadObjects(), this); }, m_members);
    m_membersFailed->setObjectName(QStringLiteral("collection.members.failed"));
    m_membersEmpty = collectionInlineEmpty(
        QStringLiteral("No objects in this collection"),
        QStringLiteral("Add objects from Search or Objects to organize them here."), m_members);
    m_membersEmpty->setObjectName(QStringLiteral("collection.members.empty"));

    m_memberList = new QListView(m_members);
    m_memberList->setObjectName(QStringLiteral("collection.memberList"));
    m_memberList->setAccessibleName(QStringLiteral("Objects"));
    // Has to come before the selection is connected below: setModel gives the view a new selection
    // model, and a connection made earlier would listen to the one it replaced.
    m_memberList->setModel(m_memberRows);
    m_memberList->setItemDelegate(new TWListRowDelegate(m_memberList));
    m_memberList->setFrameShape(QFrame::NoFrame);
    m_memberList->viewport()->setAutoFillBackground(false);
    m_memberList->setAutoFillBackground(false);
    m_memberList->setMinimumHeight(minimumMembersHeight);
    m_memberList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without this policy the view does not emit customContextMenuRequested, and showMemberMenu
    // would not be called.
    m_memberList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_memberList, &QWidget::customContextMenuRequested, this,
            &CollectionDetailView::showMemberMenu);
    KeyedList::attachChoices(m_memberList);
    // Rebuilds the set of ids from the whole selection instead of applying the differences.
    // Changes made by this class, or coming while membership cannot be edited, are passed over so
    // they don't overwrite what the user chose. Ids are kept, not rows, because a refresh replaces
    // the rows and a row number could then mean another object.
    connect(m_memberList->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (m_syncingSelection || !canEditMembership())
            return;
        m_selected.clear();
        for (const QModelIndex &index : m_memberList->selectionModel()->selectedIndexes())
            m_selected.insert(index.data(CollectionRowsModel::IdRole).toString());
        // The remove button appears with the first selected row and goes with the last.
        refreshPermissions();
    });
    for (QWidget *page : {m_membersLoading, static_cast<QWidget *>(m_membersFailed), m_membersEmpty,
                          static_cast<QWidget *>(m_memberList)})
        m_members->addWidget(page);
    column->addWidget(m_members);
    return section;
}

// Unlike the panels above, this section has no loading, failed or empty page: refreshRelated hides
// it whole, label included, unless there is something to list.
QWidget *CollectionDetailView::buildRelated()
{
    m_related = new QWidget(this);
    m_related->setObjectName(QStringLiteral("collection.related"));
    auto *column = new QVBoxLayout(m_related);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(new TWSectionLabel(QStringLiteral("Related Collections"), m_related));
    m_relatedRows = new QVBoxLayout;
    m_relatedRows->setSpacing(0);
    column->addLayout(m_relatedRows);
    return m_related;
}

void CollectionDetailView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, as when a minimised window is restored.
    // Skipping it limits reloading to the times the application itself shows the page.
    if (!event->spontaneous())
        runOnModel(m_model.load(), this);
}

QString CollectionDetailView::title() const
{
    if (const CollectionDetailDTO *detail = m_model.overview().ifLoaded())
        return detail->name;
    return QStringLiteral("Collection");
}

// False while the overview is idle, loading or failed, as well as when the loaded permissions deny
// it. Editing is thus held back until the permission is known, and again during a reload that
// passes through the loading state.
bool CollectionDetailView::canEditMembership() const
{
    const CollectionDetailDTO *detail = m_model.overview().ifLoaded();
    return detail && detail->permissions.canEditMembership;
}

// Does nothing until the overview has loaded, as there is no name to start from.
void CollectionDetailView::beginRename()
{
    const CollectionDetailDTO *detail = m_model.overview().ifLoaded();
    if (!detail)
        return;
    // The sheet is reused, so the field is set on each opening; otherwise it would still show what
    // was typed before an earlier Cancel.
    m_sheet->nameField()->setText(detail->name);
    // open returns at once, unlike exec, so the new name comes later through the committed signal.
    m_sheet->open();
    m_sheet->nameField()->setFocus();
}

// The ids are copied out before the set is cleared, and in no particular order, as they come from
// a QSet. A click brings at least one id, since the button is hidden while the set is empty.
void CollectionDetailView::removeSelected()
{
    const QStringList ids(m_selected.cbegin(), m_selected.cend());
    m_selected.clear();
    m_syncingSelection = true;
    m_memberList->clearSelection();
    m_syncingSelection = false;
    // The selection handler was held off while the list was cleared, so the button has to be
    // hidden by this call.
    refreshPermissions();
    runOnModel(m_model.remove(ids), this);
}

// Opened for the row under the pointer, and both actions work on that row alone: with three rows
// selected, removing from here still sends one id. A click below the last row opens no menu.
void CollectionDetailView::showMemberMenu(const QPoint &at)
{
    const QModelIndex index = m_memberList->indexAt(at);
    if (!index.isValid())
        return;
    // The id is taken now and copied into the actions, because the rows may be replaced while the
    // menu is open and the index would no longer hold.
    const QString id = index.data(CollectionRowsModel::IdRole).toString();
    auto *menu = new QMenu(m_memberList);
    // A new menu is made for each request, so it has to delete itself on closing or they would
    // pile up under the list until the page goes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("collection.memberMenu"));
    // QMenu does not show its actions' tooltips by default; without this the explanation on the
    // remove action would stay unseen.
    menu->setToolTipsVisible(true);
    menu->addAction(QStringLiteral("Open Object"), this, [this, id] { m_openObject(id); });
    if (canEditMembership()) {
        menu->addSeparator();
        QAction *remove = menu->addAction(QStringLiteral("Remove from Collection"), this,
                                          [this, id] { runOnModel(m_model.remove({id}), this); });
        remove->setToolTip(QStringLiteral(
            "Removes from this collection only \u2014 the object stays in your workspace."));
    }
    // For a scroll area the requested position is in the viewport's coordinates, which is why it
    // fits indexAt directly and is mapped through the viewport here.
    RowLifetime::popupMenu(menu, m_memberList->viewport()->mapToGlobal(at), m_memberList);
}

// Idle counts as loading, so the page opens on the skeleton before its first load begins. In the
// other states the texts are set before the page is switched to, so it does not appear with old
// words.
void CollectionDetailView::refreshOverview()
{
    const CollectionDetailViewModel::Overview &overview = m_model.overview();
    switch (overview.kind()) {
    case CollectionDetailViewModel::Overview::Case::Idle:
    case CollectionDetailViewModel::Overview::Case::Loading:
        m_header->setCurrentWidget(m_headerLoading);
        break;
    case CollectionDetailViewModel::Overview::Case::Failed:
        m_headerFailed->setTitle(overview.error().title());
        m_headerFailed->setMessage(overview.error().message());
        m_header->setCurrentWidget(m_headerFailed);
        break;
    case CollectionDetailViewModel::Overview::Case::Loaded: {
        const CollectionDetailDTO &detail = overview.value();
        m_name->setText(detail.name);
        // A missing description and an empty one are treated alike: the label is hidden, which
        // also removes the gap the column would leave for it.
        const bool described = detail.description && !detail.description->isEmpty();
        m_description->setText(described ? *detail.description : QString());
        m_description->setVisible(described);
        m_count->setText(CollectionTexts::objectCountText(detail.objectCount));
        m_header->setCurrentWidget(m_headerLoaded);
        break;
    }
    }
    // Reached from every state, so a failed or restarted load puts the title back to "Collection"
    // and withdraws the editing controls.
    setWindowTitle(title());
    refreshPermissions();
}

// The one place that turns permissions and selection into visible controls. Without a loaded
// overview, Rename, the note and Remove are hidden and the list allows no selection; with one,
// each follows its own permission, and Remove also needs a selected row.
void CollectionDetailView::refreshPermissions()
{
    const CollectionDetailDTO *detail = m_model.overview().ifLoaded();
    const bool editable = canEditMembership();
    m_rename->setVisible(detail && detail->permissions.canRename);
    // Asks for the loaded detail and not just for !editable, which is also true during loading and
    // would then show the note to someone who may edit.
    m_viewOnly->setVisible(detail && !detail->permissions.canEditMembership);
    m_remove->setVisible(editable && !m_selected.isEmpty());
    // Changing the mode leaves rows that are already selected as they are, so they are cleared
    // separately below.
    m_memberList->setSelectionMode(editable ? QAbstractItemView::ExtendedSelection
                                            : QAbstractItemView::NoSelection);
    if (!editable && m_memberList->selectionModel()->hasSelection()) {
        // The set keeps its ids; the list shows none while selection is off.
        m_syncingSelection = true;
        m_memberList->clearSelection();
        m_syncingSelection = false;
    }
}

// Follows the optional pending undo: with one its message is shown, without one the banner is
// hidden and its text emptied.
void CollectionDetailView::refreshBanner()
{
    const auto &pending = m_model.pendingUndo();
    m_banner->setVisible(pending.has_value());
    m_bannerText->setText(pending ? pending->message : QString());
}

void CollectionDetailView::refreshActivity()
{
    const CollectionDetailViewModel::Activity &activity = m_model.activity();
    switch (activity.kind()) {
    case CollectionDetailViewModel::Activity::Case::Idle:
    case CollectionDetailViewModel::Activity::Case::Loading:
        m_activity->setCurrentWidget(m_activityLoading);
        break;
    case CollectionDetailViewModel::Activity::Case::Failed:
        m_activityFailed->setTitle(activity.error().title());
        m_activityFailed->setMessage(activity.error().message());
        m_activity->setCurrentWidget(m_activityFailed);
        break;
    case CollectionDetailViewModel::Activity::Case::Loaded: {
        const QList<CollectionActivityDTO> &items = activity.value();
        // An empty list leaves the earlier rows where they are, out of sight on their hidden page;
        // the next list that isn't empty clears them.
        if (items.isEmpty()) {
            m_activity->setCurrentWidget(m_activityEmpty);
            break;
        }
        // The rows are made again only because the list they show changed.
        clearLayout(*m_activityRowsLayout, ClearedWidgets::DeleteNow);
        // Read once, so the times in the list are measured from the same moment. They are plain
        // texts and do not move on until activityChanged is handled again.
        const QDateTime now = m_clock.now();
        for (const CollectionActivityDTO &item : items)
            m_activityRowsLayout->addWidget(
                new TWListRow(ListRowContent {CollectionTexts::activityPhrase(item), std::nullopt,
                                              CollectionTexts::timeText(item.at, now)},
                              m_activityRows));
        m_activity->setCurrentWidget(m_activityRows);
        break;
    }
    }
}

// Runs when the members change and also when names become known, so it may rebuild the rows of an
// unchanged list. While loading or failed it leaves the old rows in the model, behind the page
// that is shown.
void CollectionDetailView::refreshMembers()
{
    const CollectionDetailViewModel::Members &members = m_model.objects();
    switch (members.kind()) {
    case CollectionDetailViewModel::Members::Case::Idle:
    case CollectionDetailViewModel::Members::Case::Loading:
        m_members->setCurrentWidget(m_membersLoading);
        break;
    case CollectionDetailViewModel::Members::Case::Failed:
        m_membersFailed->setTitle(members.error().title());
        m_membersFailed->setMessage(members.error().message());
        m_members->setCurrentWidget(m_membersFailed);
        break;
    case CollectionDetailViewModel::Members::Case::Loaded: {
        const QDateTime now = m_clock.now();
        const ObjectNames names = m_names.objectNames();
        QList<CollectionRowsModel::Row> rows;
        QStringList rooms;
        for (const CollectionMemberDTO &member : members.value()) {
            // A fact's title serves as its key, from which the room ids are read. They are
            // gathered over the whole loop and asked for together; this pass uses the names known
            // so far, and the callback given to follow runs it again.
            if (member.type == QLatin1String("fact"))
                rooms << FactReading::roomIds(MemoryFactDTO {.key = member.title.trimmed()});
            rows.append({member.objectId,
                         ListRowContent {ObjectNaming::title(member.type, member.title, names),
                                         CollectionTexts::memberSubtitle(member, now),
                                         CollectionTexts::typeLabel(member.type)}});
        }
        m_names.want(rooms);
        // Replacing the rows can change the list's selection by itself; the flag keeps that from
        // being taken for the user's choice and overwriting m_selected.
        m_syncingSelection = true;
        m_memberRows->setRows(std::move(rows));
        m_syncingSelection = false;
        m_members->setCurrentWidget(members.value().isEmpty() ? m_membersEmpty : m_memberList);
        break;
    }
    }
    // The list grows with its rows; the page scrolls, not the list.
    int height = 2 * m_memberList->frameWidth();
    for (int row = 0; row < m_memberRows->rowCount(); ++row)
        height += m_memberList->sizeHintForRow(row);
    // With no frame the height is the sum of the row heights: ten rows of 60 give 600, while two
    // give 120 and are raised to 200. Each row is measured on each refresh, so the cost grows with
    // the collection.
    m_memberList->setFixedHeight(std::max(height, minimumMembersHeight));
    refreshPermissions();
}

// Clears the rows even when nothing is loaded, so a reload or failure leaves none from the
// previous list behind. A failure shows no message here; the section is simply hidden.
void CollectionDetailView::refreshRelated()
{
    const QList<RelatedCollectionDTO> *related = m_model.related().ifLoaded();
    m_related->setVisible(related && !related->isEmpty());
    clearLayout(*m_relatedRows, ClearedWidgets::DeleteNow);
    if (!related)
        return;
    for (const RelatedCollectionDTO &other : *related) {
        auto *row = new TWListRow(ListRowContent {other.name, std::nullopt,
                                                  CollectionTexts::sharesText(other.sharedCount)},
                                  m_related);
        row->setObjectName(QStringLiteral("collection.related.row"));
        row->setCursor(Qt::PointingHandCursor);
        // Copied for the click handler, because the reference points into the model's list, which
        // may have been replaced by the time the row is clicked.
        const QString id = other.id;
        connect(row, &TWListRow::clicked, this, [this, id] { m_openCollection(id); });
        m_relatedRows->addWidget(row);
    }
}

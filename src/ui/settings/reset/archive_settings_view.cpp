/*
 * Builds the archive pane and keeps its widgets in step with the view model it owns. Showing the
 * pane starts a load, and the model's signals then drive the chips, the rows, the selection and
 * the load status. Clicks travel the other way: they change the model, and the widgets follow from
 * the signals it emits. The selection lives in both the list and the model, so m_syncingSelection
 * marks changes made by code and keeps them from being written back. Deleting for good passes
 * through a typed confirmation sheet first, while restoring runs at once.
 */
#include "archive_settings_view.h"

#include "app/settings/settings_texts.h"
#include "memory/memory_records.h"
#include "memory/memory_words.h"
#include "tallowin_kit/clock.h"
#include "ui/kit/controls.h"
#include "ui/kit/empty_states.h"
#include "ui/kit/icons.h"
#include "ui/kit/keyed_list.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/layouts.h"
#include "ui/kit/memory_kind_badge.h"
#include "ui/kit/skeletons.h"
#include "ui/settings/settings_primitives.h"
#include "ui/settings/typed_confirm_sheet.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int listMinimumHeight = 220;
constexpr int listMaximumHeight = 420;
// Shared by the skeleton, each item's size hint and the list's height sum, so the three agree. The
// minimum height holds exactly five such rows (5 × 44 = 220), before the list's frame.
constexpr int rowHeight = 44;

const QString restoreSymbol = QStringLiteral("arrow.uturn.backward");
const QString purgeSymbol = QStringLiteral("trash");

// A chip's label: the kind's word, as every memory screen names it.
QString chipLabel(const QString &type)
{
    return MemoryWords::kind(type);
}

// "Delete 1 item", "Delete 2 items".
QString purgeLabel(qsizetype count)
{
    return QStringLiteral("Delete ") + countedNoun(count, QStringLiteral("item"));
}

// The triangle and a caption in the danger colour.
QWidget *makeErrorNote(TWText *&text, QWidget *parent)
{
    // The label is handed back through text, while the caller gets the whole note. Adding the
    // label to the row makes the note its parent, which refreshStatus relies on when it hides the
    // load error through the label's parentWidget().
    auto *note = new QWidget(parent);
    auto *row = new QHBoxLayout(note);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto *triangle = new TWSymbolView(QStringLiteral("exclamationmark.triangle"), 12, note);
    triangle->setColor(Tokens::danger);
    row->addWidget(triangle, 0, Qt::AlignTop);
    text = makeSettingsText({}, Tokens::typeCaption, Tokens::danger, note);
    row->addWidget(text, 1);
    return note;
}

// One archived object: its kind's badge, its title on one line, and how long ago it was put
// away.
QWidget *makeRowView(const ArchiveRow &row, const QString &title, const QString &age,
                     QWidget *parent)
{
    auto *view = new QWidget(parent);
    // The row widget covers its list item, so mouse events must pass through it; otherwise clicks
    // would land here and not toggle the row's selection.
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *layout = new QHBoxLayout(view);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->setSpacing(8);
    layout->addWidget(new MemoryKindBadge(row.kind, false, view));
    auto *shown = new TWText(title, Tokens::typeBody, Tokens::ink, view);
    shown->setObjectName(QStringLiteral("settings.archiveRowTitle"));
    shown->setElided(true);
    layout->addWidget(shown, 1);
    layout->addSpacing(8);
    auto *ageText = new TWText(age, Tokens::typeCaption, Tokens::inkTertiary, view);
    ageText->setObjectName(QStringLiteral("settings.archiveRowAge"));
    layout->addWidget(ageText);
    return view;
}

} // namespace

// m_clock is kept as a reference, so the clock must outlive the pane. The widgets are built first,
// then the connections, then one refresh by hand, because the model has emitted nothing yet. No
// request leaves until the pane is shown.
ArchiveSettingsView::ArchiveSettingsView(APIClient &api, const QString &workspaceId,
                                         const TallowinKit::Clock &clock, ShimmerClock &shimmer,
                                         ObjectNames names, QWidget *parent)
    : QWidget(parent)
    , m_model(api, workspaceId, pageSize)
    , m_clock(clock)
    , m_names(std::move(names))
{
    setObjectName(QStringLiteral("settings.archive"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *pane = new SettingsPane({title(SettingsSection::Archive), SettingsScope::Workspace,
                                   subtitle(SettingsSection::Archive), std::nullopt, true},
                                  this);
    outer->addWidget(pane);

    auto *archived = new SettingsGroup(
        {QStringLiteral("Archived items"),
         QStringLiteral("Archiving hides something without deleting it. Its tasks, files and "
                        "chat stay exactly where they were — restoring brings the whole thing "
                        "back."),
         nullptr},
        pane);
    m_chips = new QWidget(archived);
    m_chips->setObjectName(QStringLiteral("settings.archiveChips"));
    m_chipRow = new QHBoxLayout(m_chips);
    m_chipRow->setContentsMargins(0, 0, 0, 0);
    m_chipRow->setSpacing(8);
    archived->contentLayout()->addWidget(m_chips);
    archived->contentLayout()->addSpacing(8);

    QWidget *stateError = makeErrorNote(m_stateError, archived);
    stateError->setObjectName(QStringLiteral("settings.archiveLoadError"));
    m_stateError->setObjectName(QStringLiteral("settings.archiveLoadErrorText"));
    archived->contentLayout()->addWidget(stateError);

    TWListSkeleton::Options skeleton;
    skeleton.glyph = 12;
    skeleton.subtitle = false;
    skeleton.trailing = true;
    skeleton.rows = 5;
    skeleton.dividers = false;
    skeleton.spacing = 0;
    skeleton.rowHeight = rowHeight;
    skeleton.verticalPadding = 0;
    skeleton.horizontalPadding = 20;
    skeleton.label = QStringLiteral("Loading archive");
    m_skeleton = new TWListSkeleton(shimmer, skeleton, archived);
    m_skeleton->setMinimumHeight(listMinimumHeight);
    m_skeleton->setMaximumHeight(listMaximumHeight);
    archived->contentLayout()->addWidget(m_skeleton, 0, Qt::AlignTop);

    m_empty
        = makeSettingsText(QStringLiteral("Nothing archived. Anything you put away shows up here."),
                           Tokens::typeBody, Tokens::inkSecondary, archived);
    m_empty->setObjectName(QStringLiteral("settings.archiveEmpty"));
    archived->contentLayout()->addWidget(m_empty);

    m_listColumn = new QWidget(archived);
    auto *column = new QVBoxLayout(m_listColumn);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_list = new QListWidget(m_listColumn);
    m_list->setObjectName(QStringLiteral("settings.archiveList"));
    m_list->setAccessibleName(QStringLiteral("Archived items"));
    // MultiSelection lets each click toggle one row without a modifier key, so a set builds up
    // click by click.
    m_list->setSelectionMode(QAbstractItemView::MultiSelection);
    m_list->setMinimumHeight(listMinimumHeight);
    m_list->setMaximumHeight(listMaximumHeight);
    m_list->setUniformItemSizes(true);
    KeyedList::attachChoices(m_list);
    column->addWidget(m_list);
    m_loadMore = new QPushButton(QStringLiteral("Load more"), m_listColumn);
    m_loadMore->setObjectName(QStringLiteral("settings.archiveLoadMore"));
    m_loadMore->setAutoDefault(false);
    auto *loadMoreInside = new QHBoxLayout(m_loadMore);
    loadMoreInside->setContentsMargins(0, 0, 0, 0);
    m_loadingMore = new TWLoader(TWLoader::Scale::Inline, std::nullopt, std::nullopt, m_loadMore);
    loadMoreInside->addWidget(m_loadingMore, 0, Qt::AlignCenter);
    column->addWidget(m_loadMore, 0, Qt::AlignLeft);
    archived->contentLayout()->addWidget(m_listColumn);
    pane->addContent(archived);

    auto *selected = new SettingsGroup(
        {QStringLiteral("Selected"),
         QStringLiteral("Restore puts items back where they were. Deleting is permanent and "
                        "owner-only."),
         nullptr},
        pane);
    m_selectedGroup = selected;
    auto *actions = new QHBoxLayout;
    actions->setSpacing(12);
    m_restore = new QPushButton(QStringLiteral("Restore"), selected);
    m_restore->setObjectName(QStringLiteral("settings.archiveRestore"));
    m_restore->setAutoDefault(false);
    actions->addWidget(m_restore);
    m_purge = new QPushButton(QStringLiteral("Delete Permanently"), selected);
    m_purge->setObjectName(QStringLiteral("settings.archivePurge"));
    m_purge->setAutoDefault(false);
    tintSettingsButton(m_purge, Tokens::danger, false);
    actions->addWidget(m_purge);
    actions->addStretch(1);
    m_selectedCount = new TWText({}, Tokens::typeCaption, Tokens::inkTertiary, selected);
    m_selectedCount->setObjectName(QStringLiteral("settings.archiveSelectedCount"));
    actions->addWidget(m_selectedCount);
    selected->contentLayout()->addLayout(actions);
    pane->addContent(selected);

    m_lastResult = makeSettingsText({}, Tokens::typeCaption, Tokens::inkSecondary, pane);
    m_lastResult->setObjectName(QStringLiteral("settings.archiveResult"));
    pane->addContent(m_lastResult);
    m_error = makeErrorNote(m_errorText, pane);
    m_error->setObjectName(QStringLiteral("settings.archiveError"));
    m_errorText->setObjectName(QStringLiteral("settings.archiveErrorText"));
    pane->addContent(m_error);

    // The callback does nothing because the outcome arrives through the model's signals, here and
    // in the other QCoro::connect calls.
    connect(m_loadMore, &QPushButton::clicked, this,
            [this] { QCoro::connect(m_model.loadMore(), this, [] {}); });
    // The action serves twice: as the last segment of the request path and in the failure text,
    // here "Couldn't restore the selected items." The second word opens the success text, as in
    // "Restored 2 items."
    connect(m_restore, &QPushButton::clicked, this, [this] {
        QCoro::connect(m_model.runBulk(QStringLiteral("restore"), QStringLiteral("Restored")), this,
                       [] {});
    });
    connect(m_purge, &QPushButton::clicked, this, &ArchiveSettingsView::openPurgeSheet);
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] {
        // Without this check, each item that refreshSelection selects would send a half-restored
        // set back to the model.
        if (m_syncingSelection)
            return;
        QSet<QString> ids;
        for (const QListWidgetItem *item : m_list->selectedItems())
            ids.insert(item->data(Qt::UserRole).toString());
        m_model.setSelected(ids);
    });
    connect(&m_model, &ArchiveViewModel::rowsChanged, this, [this] {
        rebuildChips();
        rebuildList();
    });
    connect(&m_model, &ArchiveViewModel::typeFilterChanged, this,
            &ArchiveSettingsView::rebuildChips);
    connect(&m_model, &ArchiveViewModel::selectionChanged, this,
            &ArchiveSettingsView::refreshSelection);
    connect(&m_model, &ArchiveViewModel::statusChanged, this, &ArchiveSettingsView::refreshStatus);
    rebuildChips();
    rebuildList();
    refreshIcons();
    refreshStatus();
}

TypedConfirmSheet *ArchiveSettingsView::purgeSheet() const
{
    return m_purgeSheet;
}

void ArchiveSettingsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Each time the pane comes on screen, not when the window is restored.
    if (!event->spontaneous())
        QCoro::connect(m_model.load(), this, [] {});
}

void ArchiveSettingsView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The selection wash is stored as resolved colours, so a theme switch would leave it stale.
    // refreshIcons sets a palette on the list, not on the pane, so it doesn't bring the event back
    // here.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        refreshIcons();
}

void ArchiveSettingsView::refreshIcons()
{
    m_restore->setIcon(kitIcon(restoreSymbol, 14, Tokens::ink));
    m_purge->setIcon(kitIcon(purgeSymbol, 14, Tokens::danger));
    // A light wash for selected rows, as the kit's lists mark them, so the badge and the age
    // stay readable.
    QPalette palette = m_list->palette();
    palette.setColor(QPalette::Highlight, withAlpha(Tokens::accent.resolve(this), 0.16));
    palette.setColor(QPalette::HighlightedText, Tokens::ink.resolve(this));
    m_list->setPalette(palette);
}

void ArchiveSettingsView::rebuildChips()
{
    // The types come from all loaded rows, not the filtered ones, so picking a chip doesn't change
    // them. That matters beyond speed: old chips are deleted at once, and a rebuild on a filter
    // change would destroy a chip in the middle of its own click.
    const QStringList types = m_model.availableTypes();
    // The chips are made again only when the types on offer change; otherwise only which one
    // is on.
    if (types != m_chipTypes || m_chipRow->count() == 0) {
        // The count test covers the first call, when both type lists can be empty and would
        // compare equal, leaving no "All" chip.
        m_chipTypes = types;
        clearLayout(*m_chipRow, ClearedWidgets::DeleteNow);
        auto *all = new FilterChip(QStringLiteral("All"), false, m_chips);
        all->setObjectName(QStringLiteral("settings.archiveChip.all"));
        connect(all, &FilterChip::clicked, this, [this] { m_model.setTypeFilter(std::nullopt); });
        m_chipRow->addWidget(all);
        for (const QString &type : types) {
            auto *chip = new FilterChip(chipLabel(type), false, m_chips);
            chip->setObjectName(QStringLiteral("settings.archiveChip.") + type);
            // The raw type rides on the chip so the loop below can match it to the filter. The
            // "All" chip has no such property, and the missing value marks it.
            chip->setProperty("wireType", type);
            connect(chip, &FilterChip::clicked, this, [this, type] {
                // The chip of the type in force clears it, like "All".
                m_model.setTypeFilter(m_model.typeFilter() == type ? std::nullopt
                                                                   : std::optional(type));
            });
            m_chipRow->addWidget(chip);
        }
        m_chipRow->addStretch(1);
    }
    const std::optional<QString> &filter = m_model.typeFilter();
    for (int i = 0; i < m_chipRow->count(); ++i) {
        auto *chip = qobject_cast<FilterChip *>(m_chipRow->itemAt(i)->widget());
        if (!chip)
            continue;
        const QVariant type = chip->property("wireType");
        // With the filter at "note", the chip carrying "note" turns on and the rest go off.
        // Without a filter, the empty optional equals no string, so only "All" is on.
        chip->setSelected(type.isValid() ? filter == type.toString() : !filter.has_value());
    }
    m_chips->setVisible(!types.isEmpty());
}

void ArchiveSettingsView::rebuildList()
{
    // Clearing the list drops its selection and signals it, so the guard must be up before
    // clear(). The model still holds the chosen ids, and refreshSelection puts them back on the
    // new items.
    m_syncingSelection = true;
    m_list->clear();
    const QDateTime now = m_clock.now();
    for (const ArchiveRow &row : m_model.rows()) {
        auto *item = new QListWidgetItem(m_list);
        item->setData(Qt::UserRole, row.id);
        const QString age = shortRelativeAgeText(row.archivedAtISO, QStringLiteral("—"), now);
        const QString title = row.shownTitle(m_names);
        // The item itself has no text, as the widget set on it draws the row; assistive technology
        // gets the title and age from this role.
        item->setData(Qt::AccessibleTextRole, title + QStringLiteral(", ") + age);
        item->setSizeHint(QSize(0, rowHeight));
        m_list->setItemWidget(item, makeRowView(row, title, age, m_list));
    }
    m_syncingSelection = false;
    // As tall as the rows, within the list's bounds.
    const int frame = 2 * m_list->frameWidth();
    // With a frame of 1 pixel, 3 rows need 132 + 2 = 134 and get 220, 7 rows get 308 + 2 = 310,
    // and 12 rows need 530 but stop at 420 and scroll. setFixedHeight replaces the bounds set in
    // the constructor.
    m_list->setFixedHeight(std::clamp(int(m_model.rows().size()) * rowHeight + frame,
                                      listMinimumHeight, listMaximumHeight));
    refreshSelection();
}

void ArchiveSettingsView::refreshSelection()
{
    // Runs after the user's own clicks as well: the handler writes the model, the model signals,
    // and this sets the same state again. The guard stops that from going round once more.
    m_syncingSelection = true;
    const QSet<QString> &selected = m_model.selected();
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem *item = m_list->item(i);
        item->setSelected(selected.contains(item->data(Qt::UserRole).toString()));
    }
    m_syncingSelection = false;
    m_selectedCount->setText(QString::number(selected.size()) + QStringLiteral(" selected"));
    const bool enabled = !m_model.busy() && !selected.isEmpty();
    m_restore->setEnabled(enabled);
    m_purge->setEnabled(enabled);
}

void ArchiveSettingsView::refreshStatus()
{
    const FeatureLoadState &state = m_model.state();
    const FeatureLoadState::Case kind = state.kind();
    m_stateError->parentWidget()->setVisible(kind == FeatureLoadState::Case::ServerError);
    m_stateError->setText(state.message());
    // Each load starts with InitialLoading, so a return to the pane or the reload after a bulk
    // action swaps the list for the skeleton until the answer comes.
    m_skeleton->setVisible(kind == FeatureLoadState::Case::InitialLoading);
    m_empty->setVisible(kind == FeatureLoadState::Case::Empty);
    m_listColumn->setVisible(kind != FeatureLoadState::Case::ServerError
                             && kind != FeatureLoadState::Case::InitialLoading
                             && kind != FeatureLoadState::Case::Empty);
    m_loadMore->setVisible(m_model.hasMore());
    m_loadMore->setEnabled(!m_model.isLoadingMore());
    m_loadMore->setText(m_model.isLoadingMore() ? QString() : QStringLiteral("Load more"));
    m_loadingMore->setVisible(m_model.isLoadingMore());
    m_selectedGroup->setVisible(kind == FeatureLoadState::Case::Loaded);
    m_lastResult->setText(m_model.lastResult().value_or(QString()));
    m_lastResult->setVisible(m_model.lastResult().has_value());
    m_errorText->setText(m_model.error().value_or(QString()));
    m_error->setVisible(m_model.error().has_value());
    refreshSelection();
}

void ArchiveSettingsView::openPurgeSheet()
{
    // One sheet at a time: the QPointer turns null when the closed sheet is deleted, which lets
    // the next one open.
    if (m_purgeSheet)
        return;
    QPointer<ArchiveSettingsView> self(this);
    // The count in the label is taken now, as the sheet opens; the ids to delete are gathered when
    // the user confirms.
    m_purgeSheet = new TypedConfirmSheet(
        {QStringLiteral("Delete permanently"), Tokens::danger,
         QStringLiteral("This cannot be undone. Deleting a room or board also deletes the tasks "
                        "it owns and its chat history. Files attached to it are unlinked, not "
                        "deleted."),
         purgeLabel(m_model.selected().size()), QStringLiteral("delete permanently"),
         QStringLiteral("Type “delete permanently” to confirm"), std::nullopt,
         [self]() -> QCoro::Task<> {
             if (!self)
                 co_return;
             // The lambda's captures live in the closure, not in the coroutine's frame, so self is
             // read before the wait and not after it.
             QCoro::Task<> running = self->runPurge();
             co_await running;
         }},
        this);
    m_purgeSheet->setObjectName(QStringLiteral("settings.archivePurgeSheet"));
    m_purgeSheet->setAttribute(Qt::WA_DeleteOnClose);
    m_purgeSheet->open();
}

QCoro::Task<> ArchiveSettingsView::runPurge()
{
    // The pane can be destroyed while the request runs, so self is tested before the members
    // m_model and m_purgeSheet are read. The sheet may also have been closed by then.
    QPointer<ArchiveSettingsView> self(this);
    // Once it has ids to send, runBulk drops the earlier error. If the purge works but the reload
    // after it fails, that goes to the load state and not to the error, so the sheet still closes.
    QCoro::Task<> purging = m_model.runBulk(QStringLiteral("purge"), QStringLiteral("Deleted"));
    co_await purging;
    // A failure keeps the sheet open; its text shows below the groups.
    if (self && !m_model.error() && m_purgeSheet)
        m_purgeSheet->accept();
}

/*
 * Shows one workspace's files as a page: a hero with a toolbar on top, and below it a stack in
 * which one state at a time is current. Changes to the store, the roster, the room scope or the
 * query end in refresh(), which updates the hero and picks the state from the store and the two
 * filters. The list is built anew only when the groups to draw differ from those drawn last, kept
 * in m_listed. Loading starts in showEvent(), not in the constructor, and its outcome comes back
 * through the store's signals.
 */
#include "files_destination.h"

#include "diagnostics/bug_reports/bug_report_subject.h"
#include "memory/artifacts/artifact_nav_store.h"
#include "realtime/workspace_roster_store.h"
#include "teams/recipe_store.h"
#include "ui/agents/agent_avatar.h"
#include "ui/artifacts/artifact_authors.h"
#include "ui/artifacts/file_rows.h"
#include "ui/kit/controls.h"
#include "ui/kit/dashboard_router.h"
#include "ui/kit/empty_states.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/labels.h"
#include "ui/kit/layouts.h"
#include "ui/kit/pinned_headers.h"
#include "ui/kit/report_bug_menu.h"
#include "ui/kit/row_lifetime.h"
#include "ui/kit/skeletons.h"
#include "ui/kit/tokens.h"

#include <QCoroTask>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Caps both the hero and the list's content, which share a left margin of 32, so their edges line
// up on a wide window.
constexpr int filesPageMeasure = 760;

int fileCount(const QList<ArtifactNav::Group> &groups)
{
    int count = 0;
    for (const ArtifactNav::Group &group : groups)
        count += int(group.files.size());
    return count;
}

// Only exactly 1 takes the singular: 1 gives "1 file", 0 gives "0 files".
QString counted(int count, const QString &one, const QString &many)
{
    return QString::number(count) + QLatin1Char(' ') + (count == 1 ? one : many);
}

} // namespace

// The router and the services are kept as references and have to outlive the page. The store is
// built from m_workspaceId, as the parameter has been moved from by then; that relies on
// m_workspaceId being declared before m_store.
FilesDestination::FilesDestination(APIClient &api, QString workspaceId, DashboardRouter &router,
                                   const ArtifactScreenServices &services,
                                   Required<void(const QString &)> onOpen, QWidget *parent)
    : QWidget(parent)
    , m_workspaceId(std::move(workspaceId))
    , m_router(router)
    , m_services(services)
    , m_onOpen(std::move(onOpen))
    , m_store(new ArtifactNavStore(api, m_workspaceId, this))
{
    setObjectName(QStringLiteral("files"));
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_hero = new TWPageHero(quietEyebrow, title, lede, std::nullopt, 560, this);
    m_hero->setMaximumWidth(filesPageMeasure);
    // buildToolbar() creates m_chip and m_filter. refresh() uses the chip without a null check, so
    // this has to come before the first refresh() below.
    m_hero->setTrailing(buildToolbar());
    auto *heroRow = new QHBoxLayout;
    heroRow->setContentsMargins(32, 28, 32, 20);
    heroRow->addWidget(m_hero, 1);
    // Takes the width left over once the hero has reached its maximum, which keeps the hero at the
    // left.
    heroRow->addStretch(0);
    column->addLayout(heroRow);
    column->addWidget(new TWDivider(Qt::Horizontal, this));

    m_states = new QStackedWidget(this);
    // The message is empty here because refresh() fills it with the store's error just before this
    // state is shown.
    m_error = new TWErrorState(
        QStringLiteral("Files unavailable"), QString(), QStringLiteral("Refresh"),
        [this] { refreshFiles(); }, m_states);
    m_error->setObjectName(QStringLiteral("files.error"));
    m_loading = new TWFilesSkeleton(m_services.shimmer, 3, {4, 2, 3},
                                    QStringLiteral("Loading files"), m_states);
    m_loading->setObjectName(QStringLiteral("files.loading"));
    m_roomEmpty
        = makeEmpty(QStringLiteral("tray"), QStringLiteral("No files from this room here."),
                    QStringLiteral("Clear the room filter to see everything your team has made."),
                    QStringLiteral("files.roomEmpty"));
    // The title stays empty until refresh() writes the query into it.
    m_noMatch = makeEmpty(QStringLiteral("text.magnifyingglass"), QString(),
                          QStringLiteral("Try a different part of the filename."),
                          QStringLiteral("files.noMatch"));
    m_noFiles = makeEmpty(QStringLiteral("tray"), QStringLiteral("No files yet."),
                          QStringLiteral("Files your team produces show up here, grouped by the "
                                         "room that made them."),
                          QStringLiteral("files.noFiles"));
    m_list = new QScrollArea(m_states);
    m_list->setObjectName(QStringLiteral("files.list"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setWidgetResizable(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_list->viewport()->setAutoFillBackground(false);
    m_pins = new PinnedHeaders(*m_list);
    // The casts give the list one element type. The order does not matter: refresh() picks a page
    // by its pointer, not by its index.
    for (QWidget *page : {static_cast<QWidget *>(m_error), m_loading,
                          static_cast<QWidget *>(m_roomEmpty), static_cast<QWidget *>(m_noMatch),
                          static_cast<QWidget *>(m_noFiles), static_cast<QWidget *>(m_list)})
        m_states->addWidget(page);
    column->addWidget(m_states, 1);

    // One reload can fire several of these signals. That costs little, since refresh() reads the
    // whole state again each time and leaves an unchanged list alone.
    connect(m_store, &ArtifactNavStore::groupsChanged, this, &FilesDestination::refresh);
    connect(m_store, &ArtifactNavStore::isLoadingChanged, this, &FilesDestination::refresh);
    connect(m_store, &ArtifactNavStore::errorChanged, this, &FilesDestination::refresh);
    connect(&m_services.roster, &WorkspaceRosterStore::agentsChanged, this, [this] {
        // The author chips follow the roster.
        m_listed.reset();
        // The groups are still equal after a roster change, so without the reset refresh() would
        // keep the rows with their old authors. If another state is showing, the rebuild waits
        // until the list is next due.
        refresh();
    });
    // Gives the page a valid state before its first show, from whatever the store holds at this
    // point.
    refresh();
}

FilesDestination::~FilesDestination() = default;

// Builds the state as a child of m_states but does not add it as a page; the constructor's loop
// does that. m_states has to exist before the call.
TWEmptyState *FilesDestination::makeEmpty(const QString &symbol, const QString &title,
                                          const QString &message, const QString &name)
{
    TWEmptyState::Options options;
    options.systemImage = symbol;
    options.title = title;
    options.message = message;
    auto *empty = new TWEmptyState(options, m_states);
    empty->setObjectName(name);
    return empty;
}

QWidget *FilesDestination::buildToolbar()
{
    auto *toolbar = new QWidget;
    auto *row = new QHBoxLayout(toolbar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_chip = new QPushButton(toolbar);
    m_chip->setObjectName(QStringLiteral("files.clearRoomScope"));
    m_chip->setCursor(Qt::PointingHandCursor);
    m_chip->setToolTip(QStringLiteral("Show files from every room"));
    m_chip->setIcon(kitIcon(QStringLiteral("xmark"), 24, Tokens::inkSecondary));
    // The mirrored layout puts the xmark after the label instead of before it.
    m_chip->setLayoutDirection(Qt::RightToLeft);
    m_chip->setStyleSheet(QStringLiteral(
        "QPushButton { border: 1px solid palette(mid); border-radius: 13px; padding: 4px 12px; }"));
    // refresh() shows the chip once a room scope is set.
    m_chip->hide();
    connect(m_chip, &QPushButton::clicked, this, &FilesDestination::clearRoomScope);
    row->addWidget(m_chip);
    m_filter = new TWSearchField(QStringLiteral("Filter files"), false, toolbar);
    m_filter->setObjectName(QStringLiteral("files.filter"));
    m_filter->setFixedWidth(240);
    connect(m_filter, &TWSearchField::queryChanged, this, &FilesDestination::setQuery);
    row->addWidget(m_filter);
    // Without it the row spreads its slack around the filter, which then floats mid-page.
    row->addStretch(1);
    return toolbar;
}

// Files without a room count as files but not as a room: groups of 5 and 2 files from two rooms
// and 1 file without a room give "8 files, 2 rooms".
QString FilesDestination::eyebrowText(const QList<ArtifactNav::Group> &groups, bool isLoading,
                                      const std::optional<QString> &roomScope)
{
    if (isLoading || groups.isEmpty())
        return quietEyebrow;
    const QList<ArtifactNav::Group> scoped = ArtifactNav::groups(groups, roomScope);
    int rooms = 0;
    for (const ArtifactNav::Group &group : scoped)
        rooms += group.roomID ? 1 : 0;
    return counted(fileCount(scoped), QStringLiteral("file"), QStringLiteral("files"))
        + QStringLiteral(", ") + counted(rooms, QStringLiteral("room"), QStringLiteral("rooms"));
}

// Gets all the store's groups from refresh(), not the filtered ones, so the room keeps its name in
// the chip even when the query hides its files. A group without a room never equals the scope.
QString FilesDestination::chipLabel(const QList<ArtifactNav::Group> &groups,
                                    const QString &roomScope)
{
    for (const ArtifactNav::Group &group : groups)
        if (group.roomID == roomScope)
            return QStringLiteral("Room: ") + group.roomName;
    return QStringLiteral("One room");
}

// Narrows by room first, then by file name. refresh() compares the result with m_listed, so it is
// taken before the cap on drawn files.
QList<ArtifactNav::Group> FilesDestination::visibleGroups() const
{
    return ArtifactNav::filtered(ArtifactNav::groups(m_store->groups(), m_roomScope), m_query);
}

void FilesDestination::adoptPendingRoomScope()
{
    if (!m_router.pendingFilesRoomID)
        return;
    // The exchange empties the router's slot, so a later show does not bring back a scope the user
    // has cleared. With nothing pending the page keeps the scope it has.
    m_roomScope = std::exchange(m_router.pendingFilesRoomID, std::nullopt);
    refresh();
}

// Drops the room only; a query that is set goes on filtering.
void FilesDestination::clearRoomScope()
{
    if (!m_roomScope)
        return;
    m_roomScope.reset();
    refresh();
}

// Reached both from the field's signal and from callers. m_query is set before the field is
// updated, so if the field reports the same text back, the comparison at the top ends the round
// trip.
void FilesDestination::setQuery(const QString &query)
{
    if (m_query == query)
        return;
    m_query = query;
    if (m_filter->query() != query)
        m_filter->setQuery(query);
    refresh();
}

void FilesDestination::refreshFiles()
{
    // The continuation is empty because groups, loading and error reach the page through the
    // store's signals. Passing this ties the continuation to the page's lifetime.
    QCoro::connect(m_store->reload(), this, [] {});
}

void FilesDestination::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, as when a minimized window is restored;
    // they start no reload and adopt no scope.
    if (event->spontaneous())
        return;
    adoptPendingRoomScope();
    refreshFiles();
}

// The error page passes the cast too, so it is ruled out by identity. For the list and the
// skeleton the cast itself gives nullptr.
TWEmptyState *FilesDestination::emptyState() const
{
    return qobject_cast<TWEmptyState *>(m_states->currentWidget()) == m_error
        ? nullptr
        : qobject_cast<TWEmptyState *>(m_states->currentWidget());
}

// The first state that applies wins: error, loading, no files at all, the list, an empty room, no
// match. The hero's line and the chip are set before that choice, so they are up to date in every
// state.
void FilesDestination::refresh()
{
    const QList<ArtifactNav::Group> &groups = m_store->groups();
    m_hero->eyebrowView()->setText(eyebrowText(groups, m_store->isLoading(), m_roomScope));
    m_chip->setVisible(m_roomScope.has_value());
    if (m_roomScope)
        m_chip->setText(literalButtonText(chipLabel(groups, *m_roomScope)));
    // An error hides the list even when the store still holds groups.
    if (m_store->error()) {
        m_error->setMessage(*m_store->error());
        m_states->setCurrentWidget(m_error);
        return;
    }
    if (m_store->isLoading()) {
        m_states->setCurrentWidget(m_loading);
        return;
    }
    if (groups.isEmpty()) {
        m_states->setCurrentWidget(m_noFiles);
        return;
    }
    const QList<ArtifactNav::Group> visible = visibleGroups();
    if (!visible.isEmpty()) {
        // An m_listed without a value differs from any list and forces a build. Skipping an equal
        // one keeps the row widgets, and m_listed survives the other states, so coming back to the
        // same list builds nothing.
        if (m_listed != visible)
            rebuildList(visible);
        m_states->setCurrentWidget(m_list);
        return;
    }
    // The room alone is to blame only when no query is set. With a room and the query "abc" both
    // in force, the no-match state below is shown instead.
    if (m_roomScope && m_query.isEmpty()) {
        m_states->setCurrentWidget(m_roomEmpty);
        return;
    }
    m_noMatch->setTitle(QStringLiteral("No file matches “") + m_query + QStringLiteral("”."));
    m_states->setCurrentWidget(m_noMatch);
}

void FilesDestination::rebuildList(const QList<ArtifactNav::Group> &groups)
{
    // Stores the groups uncapped, as refresh() compares them with visibleGroups(), which is
    // uncapped too.
    m_listed = groups;
    // Has to come before setWidget() at the end, which deletes the old frame and with it the
    // headers pinned so far.
    m_pins->clear();
    auto *frame = new QWidget;
    auto *centre = new QHBoxLayout(frame);
    centre->setContentsMargins(32, 20, 32, 32);
    auto *content = new QWidget(frame);
    content->setObjectName(QStringLiteral("files.sections"));
    content->setMaximumWidth(filesPageMeasure);
    centre->addWidget(content, 1);
    centre->addStretch(0);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);
    const ArtifactNav::CappedGroups cap = ArtifactNav::capped(groups);
    // Groups are drawn whole, so the number in each header agrees with the rows under it; the
    // files of the groups left out are counted in the note below the list.
    for (int g = 0; g < cap.shownGroups; ++g) {
        const ArtifactNav::Group &group = groups.at(g);
        auto *section = new QWidget(content);
        section->setObjectName(QStringLiteral("files.section"));
        auto *rows = new QVBoxLayout(section);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(2);
        auto *header = new QWidget(section);
        header->setObjectName(QStringLiteral("files.sectionHeader"));
        header->setToolTip(plainToolTip(
            group.roomID ? group.roomName : QStringLiteral("Files no room has attached")));
        auto *line = new QHBoxLayout(header);
        line->setContentsMargins(0, 0, 0, 6);
        line->setSpacing(8);
        if (!group.roomID) {
            auto *tray = new TWSymbolView(QStringLiteral("tray"), 12, header);
            tray->setColor(Tokens::inkSecondary);
            line->addWidget(tray);
        }
        auto *name = new TWText(group.roomName.toUpper(), TypeToken {11, QFont::DemiBold, true},
                                group.roomID ? Tokens::ink : Tokens::inkSecondary, header);
        name->setTracking(1.6);
        line->addWidget(name);
        line->addWidget(new TWText(QString::number(group.files.size()), Tokens::typeCaption,
                                   Tokens::inkTertiary, header));
        // Its stretch of 1 fills the header line to the right of the count.
        line->addWidget(new TWDivider(Qt::Horizontal, header), 1, Qt::AlignVCenter);
        rows->addWidget(header);
        for (const ArtifactNav::File &file : group.files)
            rows->addWidget(buildRow(file, section));
        column->addWidget(section);
        m_pins->add(header, section);
    }
    // The old note belongs to the frame about to be replaced, so the pointer is cleared even when
    // no new note follows.
    m_capNote = nullptr;
    if (const std::optional<QString> note = listCapNote(cap.hiddenFiles, QStringLiteral("files"))) {
        m_capNote = new TWText(*note, Tokens::typeCaption, Tokens::inkTertiary, content);
        m_capNote->setObjectName(QStringLiteral("files.capNote"));
        m_capNote->setWordWrap(true);
        column->addSpacing(12 - 24);
        column->addWidget(m_capNote);
    }
    // Keeps a short list at the top instead of spreading its sections over the viewport.
    column->addStretch();
    // QScrollArea deletes the widget it held before, so the previous rows go with their frame.
    m_list->setWidget(frame);
}

// Builds the row from the kind, name and subtitle of forFile(), then adds the author and a
// chevron. What the row needs later is copied into its handlers, which can run long after `file`
// is gone.
QWidget *FilesDestination::buildRow(const ArtifactNav::File &file, QWidget *parent)
{
    // The values follow the order of Look's fields: corner radius 12, margins, spacing 10, icon
    // side 15, object name. Reordering that struct would silently change these rows.
    FileRowButton *row = FileRowButton::forFile(
        file.ref, {12, QMargins(10, 8, 10, 8), 10, 15, QStringLiteral("files.row")}, parent);
    // One width for every symbol, so the names start at the same place whatever the file's kind.
    row->icon()->setFixedWidth(18);
    QHBoxLayout *cells = row->cells();
    cells->addSpacing(12);
    // The author, when the roster or the persona store knows them.
    std::optional<ArtifactAuthors::Author> author;
    if (file.authorSource) {
        const QHash<QString, QString> retired = m_services.recipes.retiredNamesByAgentKey();
        const QList<ArtifactAuthors::Author> authors = ArtifactAuthors::resolve(
            {*file.authorSource},
            {m_services.roster.agents(), retired, m_services.claims, m_services.clock});
        // An unresolved author counts as none: the row gets no chip, and the bug report below
        // names no agent.
        if (!authors.isEmpty() && authors.first().isResolved)
            author = authors.first();
    }
    if (author) {
        auto *chip = new QWidget(row);
        chip->setObjectName(QStringLiteral("files.author"));
        auto *chipRow = new QHBoxLayout(chip);
        chipRow->setContentsMargins(0, 0, 0, 0);
        chipRow->setSpacing(6);
        // A person gets the name alone, without an avatar.
        if (!author->isHuman)
            chipRow->addWidget(
                authorAvatar(*author, m_services.roster.agents(), m_services.recipes, 18, chip));
        chipRow->addWidget(
            new TWText(author->displayName, Tokens::typeCaption, Tokens::inkSecondary, chip));
        cells->addWidget(chip);
    }
    auto *chevron = new TWSymbolView(QStringLiteral("chevron.right"), 10, row);
    chevron->setColor(Tokens::inkTertiary);
    cells->addWidget(chevron);
    // Runs after the last child is added, because findChildren() sees only what exists now. It
    // searches all depths, so the labels inside the author chip are covered too.
    for (QWidget *part : row->findChildren<QWidget *>())
        FileRowButton::passClicks(part);
    const QString objectId = file.ref.objectId;
    connect(row, &QAbstractButton::clicked, this, [this, objectId] { m_onOpen(objectId); });
    // "Report this as a bug", about the file and the agent that wrote it.
    const std::optional<QString> agentId
        = author && !author->isHuman ? file.authorSource : std::nullopt;
    const BugReportSubject subject = BugReportSubject::file(objectId, agentId, file.ref.filename);
    row->setContextMenuPolicy(Qt::CustomContextMenu);
    // The row is the context object, so the connection ends with the row when the list is rebuilt.
    connect(row, &QWidget::customContextMenuRequested, row, [this, row, subject](const QPoint &at) {
        auto *menu = new QMenu(row);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        if (QAction *item
            = m_services.reports.makeItem(subject, BugClaimKind::AttributionFallback, menu))
            menu->addAction(item);
        // makeItem() can return null, which leaves the menu empty. It is deleted by hand then,
        // since a menu that never opens never closes and so would not delete itself.
        if (menu->isEmpty()) {
            delete menu;
            return;
        }
        RowLifetime::popupMenu(menu, row->mapToGlobal(at), row);
    });
    return row;
}

/*
 * Shows a store's files as a filterable list of collapsible sections, switching a stack between a
 * message, a loading placeholder and the list. Store signals and filter edits both end in refresh,
 * which picks the page from the store's state and rebuilds the section widgets only if the
 * filtered groups differ from those last built. Folding and the highlight change existing widgets
 * in place. The section list and the row hash hold plain pointers into the scroll area's content,
 * so they are refilled whenever that content is replaced.
 */
#include "artifact_nav_rail.h"

#include "memory/artifacts/artifact_nav_store.h"
#include "ui/artifacts/file_rows.h"
#include "ui/kit/controls.h"
#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/layouts.h"
#include "ui/kit/pinned_headers.h"
#include "ui/kit/skeletons.h"
#include "ui/kit/tokens.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr int railLoadingRows = 7;
constexpr int railLoadingWidths[] = {140, 110, 160, 90, 150, 120, 100};

} // namespace

ArtifactNavRail::ArtifactNavRail(ArtifactNavStore &store, QString selectedID,
                                 Required<void(const QString &)> onSelect, ShimmerClock &shimmer,
                                 QWidget *parent)
    : ArtifactFilesRail(parent)
    , m_store(store)
    , m_selectedID(std::move(selectedID))
    , m_onSelect(std::move(onSelect))
    , m_shimmer(shimmer)
{
    setObjectName(QStringLiteral("objectPane.rail"));
    setFixedWidth(railWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_filter = new TWSearchField(QStringLiteral("Filter files"), true, this);
    m_filter->setObjectName(QStringLiteral("filesRail.filter"));
    connect(m_filter, &TWSearchField::queryChanged, this, &ArtifactNavRail::setQuery);
    column->addWidget(m_filter);
    column->addWidget(new TWDivider(Qt::Horizontal, this));

    m_states = new QStackedWidget(this);
    m_messagePage = new QWidget(m_states);
    auto *messageColumn = new QVBoxLayout(m_messagePage);
    messageColumn->setContentsMargins(16, 16, 16, 16);
    m_message = new TWText(QString(), Tokens::typeCaption, Tokens::inkSecondary, m_messagePage);
    m_message->setObjectName(QStringLiteral("filesRail.message"));
    m_message->setWordWrap(true);
    messageColumn->addWidget(m_message);
    messageColumn->addStretch();
    // buildLoading parents its page to m_states, so the stack has to exist by now.
    m_loading = buildLoading();
    m_list = new QScrollArea(m_states);
    m_list->setObjectName(QStringLiteral("filesRail.list"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setWidgetResizable(true);
    m_pins = new PinnedHeaders(*m_list);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->viewport()->setAutoFillBackground(false);
    for (QWidget *page : {m_messagePage, m_loading, static_cast<QWidget *>(m_list)})
        m_states->addWidget(page);
    column->addWidget(m_states, 1);

    // Seeding comes before refresh because refresh reads m_expanded to decide which sections are
    // open; the other way round, the first list would be drawn with its sections closed.
    connect(&m_store, &ArtifactNavStore::groupsChanged, this, [this] {
        seedExpansion();
        refresh();
    });
    connect(&m_store, &ArtifactNavStore::isLoadingChanged, this, &ArtifactNavRail::refresh);
    connect(&m_store, &ArtifactNavStore::errorChanged, this, &ArtifactNavRail::refresh);
    // Picks the first page from the state the store is already in, without waiting for a signal.
    refresh();
}

QString ArtifactNavRail::fileIcon(const ArtifactRef &ref)
{
    return fileRowIcon(ref);
}

QWidget *ArtifactNavRail::buildLoading()
{
    auto *page = new QWidget(m_states);
    page->setObjectName(QStringLiteral("filesRail.loading"));
    page->setAccessibleName(QStringLiteral("Loading files"));
    auto *rows = new QVBoxLayout(page);
    rows->setContentsMargins(16, 16, 16, 16);
    rows->setSpacing(12);
    for (int i = 0; i < railLoadingRows; ++i) {
        // Staggers the shimmer down the rows: row 0 gets phase 0, row 3 gets 0.31 and row 6 gets
        // 0.62. With seven rows neither the min nor the % 7 below changes anything; they cap the
        // phase and keep the width index in range if the row count grows.
        const qreal phase = std::min(i, 6) * 0.62 / 6;
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(new TWSkeleton(m_shimmer, 3, 12, 12, phase, page));
        row->addWidget(new TWSkeleton(m_shimmer, 4, railLoadingWidths[i % 7], 12, phase, page));
        row->addStretch();
        rows->addLayout(row);
    }
    rows->addStretch();
    return page;
}

// Recolours the existing rows instead of rebuilding, since the selection is no part of what
// refresh compares. Rows built later read m_selectedID themselves. The expanded set is left alone,
// so a file in a closed section stays out of sight.
void ArtifactNavRail::setSelectedID(const QString &objectId)
{
    if (m_selectedID == objectId)
        return;
    m_selectedID = objectId;
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
        const bool selected = it.key() == m_selectedID;
        it.value()->setSelected(selected);
        // The icon takes the accent colour with the highlight.
        it.value()->icon()->setColor(selected ? Tokens::accent : Tokens::inkSecondary);
    }
}

void ArtifactNavRail::setQuery(const QString &query)
{
    if (m_query == query)
        return;
    // Stored before the field is updated: if the field reports the new text back through
    // queryChanged, the nested call finds it equal and returns at once.
    m_query = query;
    if (m_filter->query() != query)
        m_filter->setQuery(query);
    refresh();
}

void ArtifactNavRail::toggle(const QString &groupId)
{
    // QSet::remove returns true when the id was there, so one call both tests and closes; only an
    // absent id is inserted. During filtering the sections stay open, and the flipped choice shows
    // once the filter is empty.
    if (!m_expanded.remove(groupId))
        m_expanded.insert(groupId);
    refreshSections();
}

void ArtifactNavRail::seedExpansion()
{
    // An empty store does not use up the one seeding, so it waits for the first groups that
    // arrive. Later reloads return here and leave the person's choices as they are.
    if (m_didSeedExpansion || m_store.groups().isEmpty())
        return;
    m_expanded = ArtifactNav::initialExpansion(m_store.groups(), m_selectedID);
    m_didSeedExpansion = true;
}

// Finds sections of the last list built, even while a message or the placeholder covers it. A
// group cut off by the cap has no header and gives nullptr.
QAbstractButton *ArtifactNavRail::sectionHeader(const QString &groupId) const
{
    for (const Section &section : m_sections)
        if (section.id == groupId)
            return section.header;
    return nullptr;
}

void ArtifactNavRail::refresh()
{
    // The order of these checks sets which state wins: an error shows even during loading, and
    // loading hides a list already built. "Empty" is tested on the unfiltered groups, so a filter
    // without matches gets its own message.
    if (m_store.error()) {
        m_message->setText(*m_store.error());
        m_states->setCurrentWidget(m_messagePage);
        return;
    }
    if (m_store.isLoading()) {
        m_states->setCurrentWidget(m_loading);
        return;
    }
    if (m_store.groups().isEmpty()) {
        m_message->setText(emptyText);
        m_states->setCurrentWidget(m_messagePage);
        return;
    }
    const QList<ArtifactNav::Group> groups = ArtifactNav::filtered(m_store.groups(), m_query);
    if (groups.isEmpty()) {
        m_message->setText(noMatchText);
        m_states->setCurrentWidget(m_messagePage);
        return;
    }
    // The sections are made again only when what they list changes.
    if (m_shownGroups != groups)
        rebuildSections(groups);
    // Needed even when nothing was rebuilt: a filter that matches all the files leaves the groups
    // equal, yet must open the closed sections.
    refreshSections();
    m_states->setCurrentWidget(m_list);
}

void ArtifactNavRail::rebuildSections(const QList<ArtifactNav::Group> &groups)
{
    // Keeps the whole filtered list, not the capped part, so that refresh compares like with like.
    m_shownGroups = groups;
    m_sections.clear();
    m_rows.clear();
    // The pins, rows and sections refer to widgets that setWidget deletes below, so they are
    // dropped first.
    m_pins->clear();
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("filesRail.sections"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(8, 8, 8, 12);
    column->setSpacing(2);
    // Only the first shownGroups groups get widgets; the files in the rest are counted in the note
    // at the end.
    const ArtifactNav::CappedGroups cap = ArtifactNav::capped(groups);
    for (int g = 0; g < cap.shownGroups; ++g) {
        const ArtifactNav::Group &group = groups.at(g);
        auto *header = new FileRowButton(6, content);
        header->setObjectName(QStringLiteral("filesRail.section"));
        header->setAccessibleName(group.roomName);
        header->setToolTip(plainToolTip(group.roomID ? group.roomName : QString(unfiledToolTip)));
        auto *line = new QHBoxLayout(header);
        line->setContentsMargins(6, 6, 6, 6);
        line->setSpacing(6);
        auto *chevron = new TWSymbolView(QStringLiteral("chevron.down"), 10, header);
        chevron->setColor(Tokens::inkSecondary);
        line->addWidget(chevron);
        auto *name
            = new TWText(group.roomName, TypeToken {12, QFont::DemiBold}, Tokens::ink, header);
        name->setElided(true);
        line->addWidget(name, 1);
        line->addSpacing(4);
        auto *count = new TWText(QString::number(group.files.size()), Tokens::typeCaption,
                                 Tokens::inkTertiary, header);
        line->addWidget(count);
        for (QWidget *part : {static_cast<QWidget *>(chevron), static_cast<QWidget *>(name),
                              static_cast<QWidget *>(count)})
            FileRowButton::passClicks(part);
        header->setMinimumHeight(line->sizeHint().height());
        // Copied for the click handler, because the group belongs to a list local to refresh that
        // is gone by the time of a click.
        const QString id = group.id();
        connect(header, &QAbstractButton::clicked, this, [this, id] { toggle(id); });
        column->addWidget(header);

        auto *body = new QWidget(content);
        auto *rows = new QVBoxLayout(body);
        rows->setContentsMargins(0, 0, 0, 6);
        rows->setSpacing(1);
        for (const ArtifactNav::File &file : group.files) {
            FileRowButton *row = FileRowButton::forFile(
                file.ref, {8, QMargins(8, 5, 8, 5), 8, 13, QStringLiteral("filesRail.file")}, body);
            const bool selected = file.ref.objectId == m_selectedID;
            row->icon()->setColor(selected ? Tokens::accent : Tokens::inkSecondary);
            row->setSelected(selected);
            const QString objectId = file.ref.objectId;
            // A click only reports the id. The highlight moves when setSelectedID is called.
            connect(row, &QAbstractButton::clicked, this,
                    [this, objectId] { m_onSelect(objectId); });
            rows->addWidget(row);
            m_rows.insert(objectId, row);
        }
        column->addWidget(body);
        m_pins->add(header, body);
        m_sections.append({id, header, chevron, body});
    }
    m_capNote = nullptr;
    if (const std::optional<QString> note = listCapNote(cap.hiddenFiles, QStringLiteral("files"))) {
        m_capNote = new TWText(*note, Tokens::typeCaption, Tokens::inkTertiary, content);
        m_capNote->setObjectName(QStringLiteral("filesRail.capNote"));
        m_capNote->setWordWrap(true);
        column->addSpacing(12);
        column->addWidget(m_capNote);
    }
    // The content is stretched to the viewport's height, so this takes up the spare room and keeps
    // a short list at the top.
    column->addStretch();
    // The old sections go with the old content.
    m_list->setWidget(content);
}

void ArtifactNavRail::refreshSections()
{
    const bool filtering = !m_query.isEmpty();
    for (const Section &section : std::as_const(m_sections)) {
        // Filter text overrides m_expanded without changing it, so clearing the filter brings back
        // the earlier folding.
        const bool open = filtering || m_expanded.contains(section.id);
        section.body->setVisible(open);
        section.chevron->setSymbol(open ? QStringLiteral("chevron.down")
                                        : QStringLiteral("chevron.right"));
    }
}

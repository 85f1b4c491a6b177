/*
 * Draws the journal digest as a column: board cards first, then room cards under day headings.
 * setDigest stores the data, asks for room names and calls rebuild, which discards the old widgets
 * and makes new ones through makeBoardCard and makeRoomCard. The two "show all" flags and the set
 * of expanded rooms belong to the view, not to the widgets, so they outlast a rebuild. Names may
 * arrive late: makeRoomChip registers each label, and the naming store's signal rewrites those
 * labels in place. Clicks that open a room or an object leave through the services' callbacks.
 */
#include "ui/journal/journal_digest_view.h"

#include "agents/adapters/agent_client_texts.h"
#include "discussion/object_naming_store.h"
#include "foundation/agent_id.h"
#include "foundation/locale_dates.h"
#include "realtime/workspace_roster_store.h"
#include "tallowin_kit/board_lanes.h"
#include "ui/journal/journal_parts.h"
#include "ui/journal/journal_preview_tile.h"
#include "ui/kit/accessibility_ids.h"
#include "ui/kit/icons.h"
#include "ui/kit/labels.h"
#include "ui/kit/layouts.h"
#include "ui/kit/memory_kind_badge.h"
#include "ui/kit/status_views.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Limit on room cards while they are folded. With 8 rooms, 5 are drawn and the toggle reads "3
// more".
constexpr int shownRooms = 5;

// Shape and colour both follow from the memory kind, so an item carries the same mark in the
// card's head and in its full list; only the size differs.
TWSymbolView *kindSymbol(MemoryKind kind, int side, QWidget *parent)
{
    auto *symbol = new TWSymbolView(journalKindSymbol(kind), side, parent);
    symbol->setColor(memoryKindTint(kind));
    return symbol;
}

// Serves both a card without items, where it takes the place of the lead, and the last row of a
// room's full list. 1 gives "1 code change linked", 3 gives "3 code changes linked".
QString codeChangesText(int count)
{
    return QString::number(count)
        + (count == 1 ? QStringLiteral(" code change linked")
                      : QStringLiteral(" code changes linked"));
}

// The dividers between parts of a card.
TWDivider *hairlineRule(QWidget *parent)
{
    return new TWDivider(Qt::Horizontal, parent);
}

} // namespace

JournalDigestView::JournalDigestView(JournalDigestServices services, QString workspaceId,
                                     QTimeZone zone, QWidget *parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_workspaceId(std::move(workspaceId))
    , m_zone(std::move(zone))
{
    setObjectName(QStringLiteral("journal.digestView"));
    m_stack = new QVBoxLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    // A resolved name changes label texts only and causes no rebuild, so the widgets stay as they
    // are.
    connect(&m_services.naming, &ObjectNamingStore::resolvedChanged, this,
            &JournalDigestView::refreshNames);
}

// Compares the new data with the stored data and redraws only on a difference, so callers may
// repeat a call with equal data at little cost. The first call draws even when the lists are
// empty, because there is no content yet.
void JournalDigestView::setDigest(const QList<JournalDigestRoom> &rooms,
                                  const QHash<QString, JournalBoardSummary> &boards,
                                  const QList<DiscussionAgent> &roster, const QDateTime &now)
{
    const bool changed = rooms != m_rooms || boards != m_boards || roster != m_roster || !m_content;
    // Stored ahead of the early return, so that the next rebuild, including one started by a
    // toggle, words its ages against the latest time. A new time alone doesn't redraw.
    m_now = now;
    if (!changed)
        return;
    m_rooms = rooms;
    m_boards = boards;
    m_roster = roster;
    // Reads the ids from m_rooms, so it has to follow the assignment above. A name still unknown
    // at the rebuild is drawn as "Room" and replaced when the store signals.
    prefetchNames();
    rebuild();
}

// Works from what the naming store has at the moment of the call. A title counts only if the
// object's kind is "Room" and the title isn't empty; otherwise the general word "Room" stands in.
// The unfiled group is no real room, so it is handled before the store is asked.
QString JournalDigestView::roomName(const QString &roomId) const
{
    if (roomId == unfiledRoomID)
        return QStringLiteral("Unfiled");
    const std::optional<DiscussionObjectLinks::Naming> naming = m_services.naming.naming(roomId);
    if (naming && naming->kind == QStringLiteral("Room") && naming->title
        && !naming->title->isEmpty())
        return *naming->title;
    return QStringLiteral("Room");
}

void JournalDigestView::prefetchNames()
{
    QStringList ids;
    for (const JournalDigestRoom &room : m_rooms) {
        if (room.id != unfiledRoomID)
            ids.append(room.id);
    }
    // Sorting makes the key depend on which rooms there are and not on their order: b, a and later
    // a, b both give "a|b", and the second is not asked for again.
    std::sort(ids.begin(), ids.end());
    // Asked again only when the set of rooms changes.
    const QString key = ids.join(QLatin1Char('|'));
    if (key == m_prefetched)
        return;
    m_prefetched = key;
    m_services.naming.prefetch(ids);
}

// The pairs hold a room id and a chip's label. A room with both a board card and a room card
// appears twice, and both labels are updated.
void JournalDigestView::refreshNames()
{
    for (const auto &[roomId, text] : m_nameTexts)
        text->setText(roomName(roomId));
}

// Starts afresh each time: deleting the content widget takes all cards, headings and toggles with
// it, and the new ones are made from the stored data and fold state. Nothing that must last may
// therefore be kept in a widget alone.
void JournalDigestView::rebuild()
{
    delete m_content;
    // These labels were children of the deleted content. Their pointers must go too, or the next
    // refreshNames would write to widgets that no longer exist.
    m_nameTexts.clear();
    m_content = new QWidget(this);
    auto *stack = new QVBoxLayout(m_content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(16);
    m_stack->addWidget(m_content);

    QList<JournalDigestRoom> boardRooms;
    // Walks m_rooms and not m_boards, since a hash has no order and the cards should follow the
    // rooms. A room without a summary, or whose board total is 0, gets no board card.
    for (const JournalDigestRoom &room : m_rooms) {
        if (const auto board = m_boards.constFind(room.id);
            board != m_boards.cend() && board->total() > 0)
            boardRooms.append(room);
    }
    // Reads as (all || size <= 1) ? size : 1, so folded boards show just the first. With 4 boards,
    // 1 is drawn and the toggle says "3 more boards"; with 2 it says "1 more board".
    const qsizetype shownBoards = m_allBoards || boardRooms.size() <= 1 ? boardRooms.size() : 1;
    for (qsizetype i = 0; i < shownBoards; ++i)
        stack->addWidget(makeBoardCard(boardRooms.at(i), m_boards.value(boardRooms.at(i).id)));
    // Once unfolded no board is hidden, so the flag itself has to keep the toggle in place, or
    // there would be no way to fold the boards again.
    if (m_allBoards || boardRooms.size() > shownBoards) {
        const qsizetype hidden = boardRooms.size() - shownBoards;
        auto *toggle = makeToggle(m_allBoards ? QStringLiteral("Show less")
                                              : QString::number(hidden)
                                          + (hidden == 1 ? QStringLiteral(" more board")
                                                         : QStringLiteral(" more boards")),
                                  m_allBoards, m_content);
        toggle->setObjectName(QStringLiteral("journal.moreBoards"));
        connect(toggle, &QAbstractButton::clicked, this, [this] {
            m_allBoards = !m_allBoards;
            rebuild();
        });
        stack->addWidget(toggle, 0, Qt::AlignLeft);
    }

    // The cut is made before the grouping by day. It therefore counts rooms, not days, and the
    // last day drawn may show only some of its rooms until the list is unfolded.
    const QList<JournalDigestRoom> shown
        = m_allCards || m_rooms.size() <= shownRooms ? m_rooms : m_rooms.mid(0, shownRooms);
    for (const JournalDayGroup &group : JournalDigest::digestDays(shown, m_zone)) {
        auto *header = new QWidget(m_content);
        auto *line = new QHBoxLayout(header);
        line->setContentsMargins(0, 4, 0, 0);
        line->setSpacing(12);
        // A group can come without a day; it is headed "Code changes" in place of a date.
        const QString label = group.day
            ? QLocale().toString(*group.day, LocaleDates::dayMonthFormat(QLocale()))
            : QStringLiteral("Code changes");
        line->addWidget(
            new TWText(label, {14, QFont::DemiBold}, JournalPalette::textPrimary, header));
        line->addWidget(hairlineRule(header), 1, Qt::AlignVCenter);
        header->setAccessibleName(label);
        stack->addWidget(header);
        for (const JournalDigestRoom &room : group.rooms)
            stack->addWidget(makeRoomCard(room));
    }
    // As with the boards, the flag keeps the toggle in place while all cards are shown.
    if (m_allCards || m_rooms.size() > shown.size()) {
        auto *toggle = makeToggle(m_allCards ? QStringLiteral("Show less")
                                             : QString::number(m_rooms.size() - shown.size())
                                          + QStringLiteral(" more"),
                                  m_allCards, m_content);
        toggle->setObjectName(QStringLiteral("journal.moreCards"));
        connect(toggle, &QAbstractButton::clicked, this, [this] {
            m_allCards = !m_allCards;
            rebuild();
        });
        stack->addWidget(toggle, 0, Qt::AlignLeft);
    }
}

// Gives only the look. The chevron points up when the part is unfolded; the caller sets the object
// name and connects the click that flips its own flag.
JournalPlainButton *JournalDigestView::makeToggle(const QString &title, bool unfolded,
                                                  QWidget *parent)
{
    auto *toggle = makeJournalLinkButton(
        title, unfolded ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"),
        {13, QFont::Medium}, JournalPalette::accent, parent);
    toggle->row()->setContentsMargins(4, 6, 4, 6);
    return toggle;
}

// Heads both kinds of card. For a real room it is a button that opens the room; for the unfiled
// group the same widget is a plain label with no click connected.
QWidget *JournalDigestView::makeRoomChip(const QString &roomId, QWidget *parent)
{
    const bool unfiled = roomId == unfiledRoomID;
    auto *chip = new JournalPlainButton(parent);
    chip->row()->setContentsMargins(9, 4, 9, 4);
    chip->row()->setSpacing(5);
    const DynamicColor &color
        = unfiled ? JournalPalette::textSecondary : JournalPalette::textPrimary;
    chip->addSymbol(unfiled ? QStringLiteral("tray") : QStringLiteral("square.grid.2x2"), 10,
                    color);
    TWText *name = chip->addText(roomName(roomId), {12, QFont::Medium}, color);
    // Registered so that a name resolved after drawing still reaches this label. The unfiled chip
    // is listed as well, but roomName gives it the same text each time.
    m_nameTexts.append({roomId, name});
    chip->setBackground(JournalPlainButton::Background {JournalPalette::chipFill, 1,
                                                        JournalPalette::hairline, 1, std::nullopt});
    if (unfiled) {
        // Not a button: it only explains itself on hover.
        chip->setCursor(Qt::ArrowCursor);
        chip->setFocusPolicy(Qt::NoFocus);
        chip->setToolTip(plainToolTip(QStringLiteral("Outputs whose room couldn't be resolved.")));
        return chip;
    }
    chip->setObjectName(QStringLiteral("journal.roomOpen.") + accessibilitySlug(roomId));
    chip->setAccessibleName(QStringLiteral("Open room ") + roomName(roomId));
    connect(chip, &QAbstractButton::clicked, this,
            [this, roomId] { m_services.onOpenRoom(roomId); });
    return chip;
}

// Sets the board's lanes side by side with equal stretch, followed by a button that opens the
// room. The object names carry a slug of the room id, which tells one room's widgets from
// another's.
QWidget *JournalDigestView::makeBoardCard(const JournalDigestRoom &room,
                                          const JournalBoardSummary &board)
{
    const QString slug = accessibilitySlug(room.id);
    auto *card = new TWCardSurface(m_content);
    card->setObjectName(QStringLiteral("journal.roomBoardCard.") + slug);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(makeRoomChip(room.id, card));
    const int total = board.total();
    header->addWidget(
        new TWText(QStringLiteral("Board · ") + QString::number(total)
                       + (total == 1 ? QStringLiteral(" card") : QStringLiteral(" cards")),
                   Tokens::typeCaption, JournalPalette::textTertiary, card));
    header->addStretch(1);
    column->addLayout(header);
    auto *lanes = new QWidget(card);
    lanes->setObjectName(QStringLiteral("journal.roomBoard.") + slug);
    auto *laneRow = new QHBoxLayout(lanes);
    laneRow->setContentsMargins(0, 0, 0, 0);
    laneRow->setSpacing(12);
    QStringList spoken;
    for (const JournalBoardSummary::Lane &lane : board.lanes) {
        // Collects the title and count of each lane for the accessible name set further down,
        // which then reads like "Board: Planned 3, Done 2".
        spoken.append(lane.title + QLatin1Char(' ') + QString::number(lane.count));
        auto *box = new TWInsetSurface(JournalPalette::insetFill, 12, lanes);
        auto *laneColumn = new QVBoxLayout(box);
        laneColumn->setContentsMargins(12, 12, 12, 12);
        laneColumn->setSpacing(6);
        auto *title = new QHBoxLayout;
        title->setSpacing(6);
        title->addWidget(
            new TWText(lane.title, {13, QFont::Medium}, JournalPalette::textSecondary, box));
        title->addWidget(new TWText(QString::number(lane.count), Tokens::typeCaption,
                                    JournalPalette::textTertiary, box));
        title->addStretch(1);
        laneColumn->addLayout(title);
        for (const RoomBoardTask &task : lane.cards) {
            auto *chip = new TWInsetSurface(JournalPalette::cardFill, 8, box);
            auto *line = new QHBoxLayout(chip);
            line->setContentsMargins(10, 7, 10, 7);
            line->setSpacing(8);
            // Cards in progress get a dot for the agent at work; cards in other lanes get a symbol
            // for their state.
            if (lane.key == TallowinKit::BoardLane::progressKey) {
                // Stays an invalid QColor when the task has no agent, when the roster doesn't list
                // that agent, or when the agent has no avatar colour.
                QColor color;
                if (task.agentID()) {
                    for (const DiscussionAgent &agent : m_roster) {
                        // Both ids are brought to canonical form before they are compared, so two
                        // spellings of one id still match. The first match ends the search, even
                        // if that agent has no colour.
                        if (canonicalAgentID(agent.agentId) == canonicalAgentID(*task.agentID())) {
                            if (agent.avatarColor && !agent.avatarColor->isEmpty())
                                color = colorFromHex(*agent.avatarColor);
                            break;
                        }
                    }
                }
                {
                    // A lane's card mark: the agent's colour for cards in progress.
                    auto *dot = new TWDot(10, JournalPalette::accent, chip);
                    dot->setFill(color);
                    line->addWidget(dot);
                }
            } else {
                // Lanes are told apart by key, not by title. A lane that is neither done nor
                // blocked falls through to the plain document mark in the quiet text colour.
                const bool done = lane.key == TallowinKit::BoardLane::doneKey;
                const bool blocked = lane.key == TallowinKit::BoardLane::blockedKey;
                auto *mark
                    = new TWSymbolView(done          ? QStringLiteral("checkmark.circle.fill")
                                           : blocked ? QStringLiteral("exclamationmark.circle")
                                                     : QStringLiteral("doc.text"),
                                       done || blocked ? 13 : 12, chip);
                mark->setColor(done          ? JournalPalette::success
                                   : blocked ? JournalPalette::warning
                                             : JournalPalette::textTertiary);
                line->addWidget(mark);
            }
            auto *name
                = new TWText(task.title(), Tokens::typeCaption, JournalPalette::textPrimary, chip);
            name->setElided(true);
            line->addWidget(name, 1);
            chip->setAccessibleName(task.title());
            laneColumn->addWidget(chip);
        }
        // A lane's count may be higher than the number of cards the summary carries. A count of 9
        // with 4 cards adds "+5 more"; when the two agree there is no such line.
        if (lane.count > lane.cards.size()) {
            auto *more
                = new TWText(QStringLiteral("+") + QString::number(lane.count - lane.cards.size())
                                 + QStringLiteral(" more"),
                             Tokens::typeCaption, JournalPalette::textTertiary, box);
            more->setContentsMargins(2, 0, 0, 0);
            laneColumn->addWidget(more);
        }
        // Holds the cards at the top of the lane when a neighbouring lane is taller.
        laneColumn->addStretch(1);
        laneRow->addWidget(box, 1);
    }
    auto *open = makeJournalPillButton(QStringLiteral("Open board"), lanes);
    open->setObjectName(QStringLiteral("journal.roomBoardOpen.") + slug);
    open->setAccessibleName(QStringLiteral("Open board ") + roomName(room.id));
    // The id is copied into the handler: `room` refers to an entry of a list local to rebuild,
    // which is gone long before a click.
    connect(open, &QAbstractButton::clicked, this,
            [this, id = room.id] { m_services.onOpenRoom(id); });
    laneRow->addWidget(open, 0, Qt::AlignBottom);
    lanes->setAccessibleName(QStringLiteral("Board: ") + spoken.join(QStringLiteral(", ")));
    column->addWidget(lanes);
    return card;
}

// Builds the grey line under a title from type, age, author and place, joined by " · ". Type and
// age come first; author and place are left out when there is nothing to say. The age is measured
// against m_now, so it is fixed at the time of drawing.
QString JournalDigestView::metaLine(const JournalDeliverable &item) const
{
    QStringList parts {journalTypeCaption(item),
                       AgentClientText::relativeAgeText(item.date, m_now)};
    QStringList names;
    for (const QString &id : item.cast) {
        const std::optional<DiscussionAgent> agent
            = WorkspaceRosterStore::resolveAgent(id, m_roster);
        // Ids the roster can't resolve and names that are blank after trimming are skipped, so no
        // raw id reaches the reader.
        if (agent && !agent->displayName.trimmed().isEmpty())
            names.append(agent->displayName.trimmed());
    }
    // The person goes before the agents: with byThePerson set, the cast's names are left out even
    // when some were found.
    if (item.byThePerson)
        parts.append(JournalDigest::fromThePersonText);
    else if (!names.isEmpty())
        parts.append(names.join(QStringLiteral(", ")));
    if (const std::optional<QString> where = JournalDigest::livesInPhrase(item))
        parts.append(*where);
    return parts.join(QStringLiteral(" · "));
}

// Builds a card from three parts: a head that features the room's first item, the full list, and a
// footer button that folds and unfolds that list. The order of room.items therefore decides which
// item leads. A room without items shows its number of code changes instead and gets no preview
// tile.
QWidget *JournalDigestView::makeRoomCard(const JournalDigestRoom &room)
{
    const QString slug = accessibilitySlug(room.id);
    const bool unfiled = room.id == unfiledRoomID;
    auto *card = new TWCardSurface(m_content);
    card->setObjectName(QStringLiteral("journal.roomGroup.") + slug);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *head = new QHBoxLayout;
    head->setContentsMargins(16, 16, 16, 16);
    head->setSpacing(16);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(8);
    auto *titleLine = new QHBoxLayout;
    titleLine->setSpacing(8);
    titleLine->addWidget(makeRoomChip(room.id, card));
    auto *counts = new TWText(JournalDigest::roomCountLine(room.items, room.codeLinked),
                              Tokens::typeCaption, JournalPalette::textTertiary, card);
    counts->setElided(true);
    titleLine->addWidget(counts, 1);
    texts->addLayout(titleLine);
    if (!room.items.isEmpty()) {
        const JournalDeliverable &lead = room.items.first();
        texts->addWidget(new TWClampedText(lead.title, Tokens::typeTitle3,
                                           JournalPalette::textPrimary, 2, card));
        auto *meta = new QHBoxLayout;
        meta->setSpacing(6);
        meta->addWidget(kindSymbol(lead.kind, 11, card));
        auto *metaText
            = new TWText(metaLine(lead), Tokens::typeCaption, JournalPalette::textSecondary, card);
        metaText->setElided(true);
        meta->addWidget(metaText, 1);
        texts->addLayout(meta);
        if (lead.excerpt)
            texts->addWidget(new TWClampedText(*lead.excerpt, Tokens::typeCallout,
                                               JournalPalette::textSecondary, 3, card));
        // Only artifacts can be opened. The head, the short list, the preview and the full list
        // all make this same test before they offer an action.
        if (lead.isArtifact()) {
            auto *open = makeJournalPillButton(QStringLiteral("Open artifact"), card);
            open->setObjectName(QStringLiteral("journal.output.") + accessibilitySlug(lead.id));
            open->setAccessibleName(QStringLiteral("Open ") + lead.title);
            connect(open, &QAbstractButton::clicked, this,
                    [this, id = lead.id] { m_services.onOpenObject(id); });
            texts->addSpacing(4);
            texts->addWidget(open, 0, Qt::AlignLeft);
        }
    } else {
        texts->addWidget(new TWText(codeChangesText(room.codeLinked), {14, QFont::Medium},
                                    JournalPalette::textSecondary, card));
    }
    const QList<JournalDeliverable> others = JournalDigest::otherItems(room.items);
    if (!others.isEmpty()) {
        auto *also = new QVBoxLayout;
        also->setSpacing(3);
        auto *heading = new TWText(
            (unfiled ? QStringLiteral("Also unfiled") : QStringLiteral("Also in this room"))
                .toUpper(),
            {11, QFont::Medium}, JournalPalette::textTertiary, card);
        heading->setTracking(1);
        heading->setContentsMargins(0, 2, 0, 0);
        also->addWidget(heading);
        for (const JournalDeliverable &other : others) {
            auto *row = new JournalPlainButton(card);
            row->row()->setSpacing(6);
            row->row()->addWidget(kindSymbol(other.kind, 11, row));
            TWText *title
                = row->addText(other.title, {13, QFont::Medium}, JournalPalette::textPrimary);
            title->setElided(true);
            // The title takes the spare width and is elided when that runs out, so the arrow or
            // the place after it keeps its own room.
            row->row()->setStretchFactor(title, 1);
            if (other.isArtifact()) {
                row->addSymbol(QStringLiteral("arrow.up.right"), 9, JournalPalette::accent);
                row->setObjectName(QStringLiteral("journal.output.") + accessibilitySlug(other.id));
                row->setAccessibleName(QStringLiteral("Open ") + other.title);
                connect(row, &QAbstractButton::clicked, this,
                        [this, id = other.id] { m_services.onOpenObject(id); });
            } else {
                const QString where = JournalDigest::livesInPhrase(other).value_or(QString());
                row->addText(where, Tokens::typeCaption, JournalPalette::textTertiary);
                // This row has no click connected, so it also gives up the button's cursor and
                // keyboard focus. Its accessible name says where the item lives in place of
                // "Open".
                row->setCursor(Qt::ArrowCursor);
                row->setFocusPolicy(Qt::NoFocus);
                row->setAccessibleName(other.title + QStringLiteral(", ") + where);
            }
            also->addWidget(row);
        }
        texts->addLayout(also);
    }
    texts->addStretch(1);
    head->addLayout(texts, 1);
    if (!room.items.isEmpty()) {
        const JournalDeliverable &lead = room.items.first();
        // Left empty for a lead that is not an artifact, so the tile is given no open action.
        std::optional<std::function<void()>> open;
        if (lead.isArtifact())
            open = [this, id = lead.id] { m_services.onOpenObject(id); };
        auto *tile = new JournalPreviewTile(lead, m_workspaceId, m_services.api,
                                            m_services.previews, m_services.shimmer, open, card);
        // The tile's width is fixed and the texts have the stretch, so a change in the card's
        // width goes to the texts.
        tile->setFixedWidth(340);
        head->addWidget(tile, 0, Qt::AlignTop);
    }
    column->addLayout(head);

    // The room's full list, folded away until asked for.
    auto *list = new QWidget(card);
    list->setObjectName(QStringLiteral("journal.roomList.") + slug);
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    rows->addWidget(hairlineRule(list));
    for (qsizetype i = 0; i < room.items.size(); ++i) {
        const JournalDeliverable &item = room.items.at(i);
        auto *row = new QWidget(list);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(16, 10, 16, 10);
        line->setSpacing(12);
        auto *symbol = kindSymbol(item.kind, 14, row);
        // The same width as for the code changes symbol below, so the titles line up whatever the
        // shape of the symbol.
        symbol->setFixedWidth(16);
        line->addWidget(symbol);
        auto *words = new QVBoxLayout;
        words->setSpacing(1);
        auto *title = new TWText(item.title, {13, QFont::Medium}, JournalPalette::textPrimary, row);
        title->setElided(true);
        auto *meta
            = new TWText(metaLine(item), Tokens::typeCaption, JournalPalette::textTertiary, row);
        meta->setElided(true);
        words->addWidget(title);
        words->addWidget(meta);
        line->addLayout(words, 1);
        line->addSpacing(8);
        if (item.isArtifact()) {
            const DynamicColor &tint = memoryKindTint(item.kind);
            auto *open
                = makeJournalLinkButton(QStringLiteral("Open"), QStringLiteral("arrow.up.right"),
                                        {12, QFont::Medium}, tint, row);
            open->row()->setContentsMargins(10, 5, 10, 5);
            open->setBackground(JournalPlainButton::Background {tint, 0.14, tint, 0, std::nullopt});
            open->setObjectName(QStringLiteral("journal.outputRow.") + accessibilitySlug(item.id));
            open->setAccessibleName(QStringLiteral("Open ") + item.title);
            connect(open, &QAbstractButton::clicked, this,
                    [this, id = item.id] { m_services.onOpenObject(id); });
            line->addWidget(open);
        }
        rows->addWidget(row);
        // Draws a rule between rows but none after the last. Two items alone have one rule between
        // them; with code changes linked, the second item gets one too, as another row follows.
        if (i + 1 < room.items.size() || room.codeLinked >= 1)
            rows->addWidget(hairlineRule(list));
    }
    // The code changes share one closing row, and it isn't part of the number in "Show all".
    if (room.codeLinked >= 1) {
        auto *row = new QWidget(list);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(16, 10, 16, 10);
        line->setSpacing(12);
        auto *symbol
            = new TWSymbolView(QStringLiteral("chevron.left.forwardslash.chevron.right"), 13, row);
        symbol->setColor(JournalPalette::textTertiary);
        symbol->setFixedWidth(16);
        line->addWidget(symbol);
        line->addWidget(new TWText(codeChangesText(room.codeLinked), {13, QFont::Medium},
                                   JournalPalette::textSecondary, row));
        line->addStretch(1);
        rows->addWidget(row);
    }
    column->addWidget(list);

    // Read from the view's own set, so a room the user unfolded is still unfolded after a rebuild.
    const bool expanded = m_expanded.contains(room.id);
    list->setVisible(expanded);
    // `expanded` has to count here: if a room was left open and its items then drop to 3 or fewer,
    // the button is still there to fold it. A folded room with 3 items and no code changes has no
    // footer; with 4 it offers "Show all 4".
    const bool footer = expanded || room.codeLinked >= 1 || room.items.size() > 3;
    if (footer) {
        column->addWidget(hairlineRule(card));
        auto *line = new QHBoxLayout;
        line->setContentsMargins(0, 0, 0, 0);
        line->addStretch(1);
        const QString showAll = QStringLiteral("Show all ") + QString::number(room.items.size());
        auto *unfold = makeJournalLinkButton(expanded ? QStringLiteral("Show less") : showAll,
                                             expanded ? QStringLiteral("chevron.up")
                                                      : QStringLiteral("chevron.down"),
                                             {12, QFont::Medium}, JournalPalette::accent, card);
        unfold->row()->setContentsMargins(16, 8, 16, 8);
        unfold->setObjectName(QStringLiteral("journal.roomExpand.") + slug);
        // Relies on makeJournalLinkButton placing the text first and the symbol second in the row.
        // A change to that order has to be matched here, since the click handler updates both.
        auto *label = qobject_cast<TWText *>(unfold->row()->itemAt(0)->widget());
        auto *chevron = qobject_cast<TWSymbolView *>(unfold->row()->itemAt(1)->widget());
        // Changes this card in place, with no rebuild. The captured widgets all belong to the card
        // and go when the button goes, so they are there for each click. isHidden() looks at the
        // list's own state, whereas isVisible() would also be false when a parent is hidden.
        connect(unfold, &QAbstractButton::clicked, this,
                [this, id = room.id, list, label, chevron, showAll, unfold] {
                    // Folds as drawn: the list shown decides.
                    const bool open = list->isHidden();
                    // m_expanded is kept in step with what is shown, because the next rebuild
                    // draws the list from it.
                    if (open)
                        m_expanded.insert(id);
                    else
                        m_expanded.remove(id);
                    list->setVisible(open);
                    label->setText(open ? QStringLiteral("Show less") : showAll);
                    chevron->setSymbol(open ? QStringLiteral("chevron.up")
                                            : QStringLiteral("chevron.down"));
                    // Follows setText, so that the spoken name is the new wording.
                    unfold->setAccessibleName(label->text());
                });
        line->addWidget(unfold);
        column->addLayout(line);
    }
    return card;
}

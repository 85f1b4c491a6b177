/*
 * Turns the room's board data into what the board view shows and passes the user's actions on to
 * the owner. Setters store their input and signal a change; lanes, pages, tiles and card facts are
 * then computed on request from that stored state. Moves, deletes and adds are first put to the
 * stop rules, moves also to the kit's transition table, and the cards themselves change only when
 * setColumns brings new ones. setOwner has to run before any of these actions, since they all use
 * the owner. Glows and refusals are ended by cancellable timers.
 */
#include "rooms/board/room_board_view_model.h"

#include "agents/adapters/agent_client_texts.h"
#include "agents/ports/terminal_recorders.h"
#include "coordination/delivery/interrupted_work.h"
#include "foundation/agent_id.h"
#include "foundation/text_trimming.h"
#include "realtime/workspace_roster_store.h"
#include "rooms/board/room_board_rule_evaluation.h"
#include "rooms/board/room_board_rule_wording.h"
#include "rooms/board/room_board_verbs.h"
#include "rooms/setup/web_url.h"
#include "tallowin_kit/coordination_contract.h"

#include <QPointer>
#include <QUuid>

#include <algorithm>

using TallowinKit::TaskStatus;
using TallowinKit::taskStatusOf;

namespace {

const QString &progressLane = TallowinKit::BoardLane::progressKey;

std::optional<QString> presentText(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional(text);
}

} // namespace

const QString RoomBoardViewModel::deleteBody = QStringLiteral(
    "It leaves this board and stops counting toward the room's progress. Agents can no longer "
    "claim or see it. This can only be undone host-side.");

// Dispatches and holds live in other objects yet feed the card facts, so their changes are passed
// on as boardChanged; otherwise a card would show an old agent or pickup name until some other
// input changed.
RoomBoardViewModel::RoomBoardViewModel(Collaborators collaborators, QObject *parent)
    : QObject(parent)
    , m_c(collaborators)
{
    connect(&m_c.dispatches, &CardDispatchRegistry::changed, this,
            &RoomBoardViewModel::boardChanged);
    connect(&m_c.interrupted, &InterruptedWork::stateChanged, this,
            &RoomBoardViewModel::boardChanged);
}

RoomBoardViewModel::~RoomBoardViewModel()
{
    for (const TallowinKit::CancellationToken &token : {m_arrivalClear, m_refusalDismissal}) {
        if (token)
            token->cancel();
    }
}

// --- Inputs ---

void RoomBoardViewModel::setOwner(RoomBoardOwner &owner)
{
    // Only the address is kept, so the owner must outlive its use here.
    m_owner = &owner;
    Q_EMIT boardChanged();
}

void RoomBoardViewModel::setColumns(const QList<RoomBoardColumn> &columns)
{
    if (columns == m_columns)
        return;
    // While a card is typed, the add-card field lives at the foot of To Do's last page; a card
    // that opens a new page takes the lane there too, so the field stays on screen.
    const auto toDoPage = [this]() -> std::optional<LanePage> {
        for (const RoomBoardColumn &column : filteredColumns()) {
            if (column.key == TallowinKit::BoardLane::readyKey)
                return lanePage(column);
        }
        return std::nullopt;
    };
    // The page has to be read before m_columns is replaced. With two pages and the lane on index
    // 1, a card that opens a third page takes the lane to index 2; on index 0 it stays where it
    // is.
    const std::optional<LanePage> before = m_composing ? toDoPage() : std::nullopt;
    m_columns = columns;
    // The test is >= because a stored page is not pulled back when its lane shrinks and may lie
    // past the last one.
    if (before && before->page >= before->pageCount - 1) {
        if (const std::optional<LanePage> after = toDoPage();
            after && after->pageCount > before->pageCount)
            m_pageByColumn.insert(TallowinKit::BoardLane::readyKey, after->pageCount - 1);
    }
    noteArrivals();
    Q_EMIT boardChanged();
}

void RoomBoardViewModel::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    m_loading = loading;
    // The end of loading takes the present placements as the baseline, so cards that came with the
    // load do not glow.
    if (!loading)
        m_seen = RoomBoardEntrance::Seen {m_boardID, placements()};
    Q_EMIT boardChanged();
}

void RoomBoardViewModel::setBoardID(const std::optional<QString> &boardID)
{
    if (boardID == m_boardID)
        return;
    // m_seen still names the old board, so the next change of placements finds a mismatch, marks
    // no arrivals and takes a new baseline.
    m_boardID = boardID;
    Q_EMIT boardChanged();
}

void RoomBoardViewModel::setRoster(const QList<DiscussionAgent> &roster)
{
    if (roster == m_roster)
        return;
    m_roster = roster;
    Q_EMIT boardChanged();
}

void RoomBoardViewModel::setCast(const QList<DiscussionAgent> &cast)
{
    if (cast == m_cast)
        return;
    m_cast = cast;
    Q_EMIT boardChanged();
}

void RoomBoardViewModel::setCoordinatorID(const std::optional<QString> &coordinatorID)
{
    if (coordinatorID == m_coordinatorID)
        return;
    m_coordinatorID = coordinatorID;
    Q_EMIT boardChanged();
}

void RoomBoardViewModel::setJustCompletedIDs(const QSet<QString> &ids)
{
    if (ids == m_justCompleted)
        return;
    m_justCompleted = ids;
    Q_EMIT boardChanged();
}

void RoomBoardViewModel::setSelectedTaskID(const std::optional<QString> &id)
{
    if (id == m_selectedTaskID)
        return;
    m_selectedTaskID = id;
    Q_EMIT boardChanged();
}

void RoomBoardViewModel::setRules(const std::optional<RoomRulesBinding> &rules)
{
    // Reset and emplace needs only copy construction of the binding, not assignment. The old
    // binding is not compared, so each call signals.
    m_rules.reset();
    if (rules)
        m_rules.emplace(*rules);
    if (!m_rules) {
        m_hoveredLaneHeader.reset();
        m_rulesLane.reset();
    }
    Q_EMIT boardChanged();
    Q_EMIT laneHeaderChanged();
}

void RoomBoardViewModel::setSearch(const QString &search)
{
    if (search == m_search)
        return;
    m_search = search;
    // Stored pages refer to the lanes as the old search filtered them, so a new search starts each
    // lane at page 0.
    m_pageByColumn.clear();
    Q_EMIT boardChanged();
}

void RoomBoardViewModel::setReduceMotion(bool reduce)
{
    if (reduce == m_reduceMotion)
        return;
    m_reduceMotion = reduce;
    Q_EMIT boardChanged();
}

// --- Lanes, search and paging ---

QList<RoomBoardColumn> RoomBoardViewModel::filteredColumns() const
{
    // A search of only blanks counts as none. Otherwise columns without a match stay in the
    // result, empty, so no lane vanishes while searching. The name of the agent shown on a card is
    // looked up so that it can match too.
    if (trimSpacesAndTabs(m_search).isEmpty())
        return m_columns;
    QList<RoomBoardColumn> filtered;
    for (const RoomBoardColumn &column : m_columns) {
        RoomBoardColumn kept {column.key, column.title, {}};
        for (const RoomBoardTask &task : column.tasks) {
            QStringList names;
            if (const auto agent = resolved(workingAgentID(task)))
                names.append(agent->displayName);
            if (roomBoardTaskMatches(task, m_search, names))
                kept.tasks.append(task);
        }
        filtered.append(kept);
    }
    return filtered;
}

std::optional<QString> RoomBoardViewModel::emptyText() const
{
    const auto hasCards = [](const QList<RoomBoardColumn> &columns) {
        return std::any_of(columns.cbegin(), columns.cend(),
                           [](const RoomBoardColumn &column) { return !column.tasks.isEmpty(); });
    };
    // The unfiltered lanes are tested first, so an empty board is not blamed on the search.
    if (!hasCards(m_columns))
        return QStringLiteral("Tasks the team creates for this room appear here by state.");
    if (!hasCards(filteredColumns()))
        return QStringLiteral("No cards match “") + m_search + QStringLiteral("”.");
    return std::nullopt;
}

RoomBoardViewModel::LanePage RoomBoardViewModel::lanePage(const RoomBoardColumn &column) const
{
    LanePage page;
    // Pages count from 0, which is also the value for a lane with none stored. The index is not
    // clamped here; showNewerPage and showOlderPage keep it in range when they store it.
    page.page = m_pageByColumn.value(column.key);
    page.pageCount = boardLanePageCount(int(column.tasks.size()), pageSize);
    page.cards = boardLanePage(column.tasks, page.page, pageSize);
    return page;
}

void RoomBoardViewModel::showNewerPage(const QString &lane, int page)
{
    m_pageByColumn.insert(lane, qMax(page - 1, 0));
    Q_EMIT boardChanged();
}

void RoomBoardViewModel::showOlderPage(const QString &lane, int page, int pageCount)
{
    // With a pageCount of 3, page 1 goes to 2 and page 2 stays; a pageCount of 0 gives index 0
    // rather than -1.
    m_pageByColumn.insert(lane, qMin(page + 1, qMax(pageCount - 1, 0)));
    Q_EMIT boardChanged();
}

std::optional<RoomBoardRules::LaneRuleStatus>
RoomBoardViewModel::laneStatus(const QString &lane) const
{
    if (!m_rules)
        return std::nullopt;
    // The store is asked for the binding's whole scope and laneStatus picks out the lane. No value
    // means there is no rules binding, which differs from a status with a total of 0.
    const QList<RoomBoardRules::RoomRule> rules = m_rules->store.rules(m_rules->scope);
    return RoomBoardRules::laneStatus(rules, RoomBoardRules::Scope::forLane(lane),
                                      m_rules->context());
}

// --- Arrivals ---

QHash<QString, QString> RoomBoardViewModel::placements() const
{
    QHash<QString, QString> placed;
    for (const RoomBoardColumn &column : m_columns) {
        for (const RoomBoardTask &task : column.tasks) {
            // A card listed in two columns keeps the first, so each id has one lane to compare.
            if (!placed.contains(task.taskObjectId()))
                placed.insert(task.taskObjectId(), column.key);
        }
    }
    return placed;
}

void RoomBoardViewModel::noteArrivals()
{
    // The keys record lane, card and order. When they are equal, as after a mere change of title,
    // the glow is not restarted and the last arrivals are kept.
    QStringList keys;
    for (const RoomBoardColumn &column : std::as_const(m_columns)) {
        for (const RoomBoardTask &task : column.tasks)
            keys.append(column.key + u'/' + task.taskObjectId());
    }
    if (keys == m_placementKeys)
        return;
    m_placementKeys = keys;
    m_lastArrivals.clear();
    // The keys are already stored, but nothing is compared while loading; setLoading takes the
    // baseline at the end.
    if (m_loading)
        return;
    const QHash<QString, QString> current = placements();
    QSet<QString> arrivedLanes;
    if (!m_reduceMotion && m_seen && m_seen->board == m_boardID) {
        const QHash<QString, QString> arrived = changedEntries(current, m_seen->placements);
        for (auto it = arrived.cbegin(); it != arrived.cend(); ++it) {
            m_lastArrivals.insert(it.key());
            arrivedLanes.insert(it.value());
        }
    }
    // The baseline moves on even when reduced motion or a board switch kept arrivals from being
    // marked, so those cards do not glow later.
    m_seen = RoomBoardEntrance::Seen {m_boardID, current};
    if (m_lastArrivals.isEmpty())
        return;
    // New arrivals join those still glowing and the timer restarts, so a second batch prolongs the
    // glow of the first and both go out together.
    m_glowing.unite(m_lastArrivals);
    m_bumped.unite(arrivedLanes);
    if (m_arrivalClear)
        m_arrivalClear->cancel();
    m_arrivalClear = TallowinKit::Cancellation::create();
    clearArrivalsLater(m_arrivalClear);
    Q_EMIT arrivalsChanged();
}

QCoro::Task<> RoomBoardViewModel::clearArrivalsLater(TallowinKit::CancellationToken token)
{
    // This object may be destroyed during the sleep, which the QPointer reveals. The token is a
    // by-value parameter, so the coroutine keeps its own copy when m_arrivalClear is replaced.
    QPointer<RoomBoardViewModel> self(this);
    TallowinKit::Sleeper &sleeper = m_c.sleeper;
    const bool slept = co_await sleeper.sleep(arrivalDuration, token);
    // The token is looked at again because it may be cancelled after the sleep has ended; an old
    // timer would otherwise put out the glow of a newer batch.
    if (!self || !slept || token->isCancelled())
        co_return;
    self->m_glowing.clear();
    self->m_bumped.clear();
    Q_EMIT self->arrivalsChanged();
}

QHash<QString, QString> RoomBoardViewModel::changedEntries(const QHash<QString, QString> &current,
                                                           const QHash<QString, QString> &since)
{
    QHash<QString, QString> changed;
    // Only current cards are walked, so a card that has left the board is not reported.
    for (auto it = current.cbegin(); it != current.cend(); ++it) {
        if (RoomBoardEntrance::isArrival(it.key(), it.value(), since))
            changed.insert(it.key(), it.value());
    }
    return changed;
}

// --- The move gate ---

std::optional<RoomBoardRules::Stop>
RoomBoardViewModel::stopRule(const RoomBoardRules::BeforeChange &change) const
{
    // No value means either no rules binding or no objection, and callers go on in both cases.
    if (!m_rules)
        return std::nullopt;
    return m_rules->runner.refusal(change, m_rules->scope, m_rules->context());
}

void RoomBoardViewModel::recordClaim(const QString &from, const QString &to, const QString &reason,
                                     const QString &cardID)
{
    BugClaim claim;
    claim.id = QUuid::createUuid();
    claim.at = m_c.clock.now();
    claim.kind = BugClaimKind::BoardMove;
    claim.summary = QStringLiteral("a card could not be moved between those lanes");
    // A move from lane a to lane b gives a detail such as “a→b illegal transition”.
    claim.detail = from + QStringLiteral("→") + to + u' ' + reason;
    claim.scope = cardID;
    m_c.claims.recordClaim(claim);
}

void RoomBoardViewModel::showRefusal(const QString &title, const QString &words,
                                     std::optional<QString> help)
{
    // Each refusal gets a new id and a new timer, even with the same words, so a repeated one
    // stays up for the full refusalDuration.
    m_refusal = Refusal {QUuid::createUuid().toString(QUuid::WithoutBraces), title, words,
                         std::move(help)};
    if (m_refusalDismissal)
        m_refusalDismissal->cancel();
    m_refusalDismissal = TallowinKit::Cancellation::create();
    dismissRefusalLater(m_refusal->id, m_refusalDismissal);
    Q_EMIT refusalChanged();
}

QCoro::Task<> RoomBoardViewModel::dismissRefusalLater(QString id,
                                                      TallowinKit::CancellationToken token)
{
    QPointer<RoomBoardViewModel> self(this);
    TallowinKit::Sleeper &sleeper = m_c.sleeper;
    const bool slept = co_await sleeper.sleep(refusalDuration, token);
    // The id check makes sure a timer takes down only the refusal it was started for.
    if (!self || !slept || token->isCancelled() || !self->m_refusal || self->m_refusal->id != id)
        co_return;
    self->m_refusal.reset();
    Q_EMIT self->refusalChanged();
}

void RoomBoardViewModel::endDrag()
{
    if (!m_dragging && !m_hoveredColumn)
        return;
    m_dragging.reset();
    m_hoveredColumn.reset();
    Q_EMIT dragChanged();
}

// The checks go from the fixed table to the stop rules and then to the need for an agent. True
// means the move was accepted, which includes one still waiting for an assignee, so a caller must
// not take it to mean that the card has moved.
bool RoomBoardViewModel::attemptMove(const QString &taskID, const QString &from, const QString &to)
{
    // Comes first so that every way out, refusals included, leaves no lane highlighted.
    endDrag();
    const QString refusedTitle
        = QStringLiteral("Can't move to ") + RoomBoardRules::laneTitle(to) + u'.';
    if (!TallowinKit::BoardTransition::verbs(from, to)) {
        recordClaim(from, to, QStringLiteral("illegal transition"), taskID);
        showRefusal(refusedTitle,
                    QStringLiteral("Work moves To Do to In Progress to Done. Move it into In "
                                   "Progress and pick who takes it."),
                    QStringLiteral("board.illegalMove"));
        return false;
    }
    if (const auto stop = stopRule(RoomBoardRules::BeforeChange::move(taskID, from, to))) {
        showRefusal(refusedTitle, stop->words, std::nullopt);
        return false;
    }
    if (TallowinKit::BoardTransition::needsAgent(from, to)) {
        if (m_cast.isEmpty()) {
            recordClaim(from, to, QStringLiteral("no cast"), taskID);
            return false;
        }
        // The owner hears nothing until chooseAssignee sends the move with its agent. The stop
        // rules have been asked by now and are not asked again there.
        setPendingAssign(RoomBoardDragRef {taskID, from});
        return true;
    }
    if (m_owner->offers(RoomBoardOwner::Action::Move))
        m_owner->moveTask(taskID, from, to, std::nullopt);
    return true;
}

QList<std::pair<QString, QString>> RoomBoardViewModel::moveTargets(const QString &from) const
{
    QList<std::pair<QString, QString>> targets;
    for (const RoomBoardColumn &column : m_columns) {
        // Moves that need an agent are listed too. Stop rules are not asked here, so attemptMove
        // may still refuse a listed lane.
        if (TallowinKit::BoardTransition::verbs(from, column.key))
            targets.append({column.key, column.title});
    }
    return targets;
}

QString RoomBoardViewModel::dragPayload(const RoomBoardTask &card, const QString &lane)
{
    // The returned text carries the card to the drop, while m_dragging tells isDropTarget the lane
    // of origin during the hover.
    m_dragging = RoomBoardDragRef {card.taskObjectId(), lane};
    Q_EMIT dragChanged();
    return roomBoardDragPayload(lane, card.taskObjectId());
}

void RoomBoardViewModel::setDropTargeted(bool targeted, const QString &lane)
{
    if (targeted) {
        if (m_hoveredColumn == lane)
            return;
        m_hoveredColumn = lane;
    } else {
        // Only the lane that holds the hover may end it. If lane b is entered before lane a
        // reports its leave, the late leave finds b stored and is ignored, so b stays highlighted.
        if (m_hoveredColumn != lane)
            return;
        m_hoveredColumn.reset();
    }
    Q_EMIT dragChanged();
}

bool RoomBoardViewModel::isDropTarget(const QString &lane) const
{
    return m_hoveredColumn == lane && m_dragging
        && TallowinKit::BoardTransition::verbs(m_dragging->from, lane).has_value();
}

// --- Deleting ---

void RoomBoardViewModel::requestDelete(const RoomBoardTask &card)
{
    // The rules are asked before the confirmation opens, so nobody confirms a deletion only to
    // have it refused.
    if (const auto stop = stopRule(RoomBoardRules::BeforeChange::remove(card.taskObjectId()))) {
        showRefusal(QStringLiteral("Can't delete “") + card.title() + QStringLiteral("”."),
                    stop->words, std::nullopt);
        return;
    }
    m_pendingDelete = card;
    Q_EMIT pendingDeleteChanged();
}

// The card is taken by value because dismissDelete resets m_pendingDelete; a reference to that
// stored card would dangle before deleteTask is reached.
void RoomBoardViewModel::confirmDelete(RoomBoardTask card)
{
    dismissDelete();
    if (m_owner->offers(RoomBoardOwner::Action::Delete))
        m_owner->deleteTask(card.taskObjectId(), card.title());
}

void RoomBoardViewModel::dismissDelete()
{
    if (!m_pendingDelete)
        return;
    m_pendingDelete.reset();
    Q_EMIT pendingDeleteChanged();
}

QString RoomBoardViewModel::deleteTitle(const RoomBoardTask &card)
{
    return QStringLiteral("Delete “") + card.title() + QStringLiteral("”?");
}

// --- The assign sheet ---

void RoomBoardViewModel::setPendingAssign(std::optional<RoomBoardDragRef> pending)
{
    if (pending == m_pendingAssign)
        return;
    m_pendingAssign = std::move(pending);
    Q_EMIT pendingAssignChanged();
}

std::optional<QString> RoomBoardViewModel::pendingAssignTitle() const
{
    if (!m_pendingAssign)
        return std::nullopt;
    // The title is looked up in the current columns rather than stored, so it follows a rename and
    // is gone once the card leaves the board.
    for (const RoomBoardColumn &column : m_columns) {
        for (const RoomBoardTask &task : column.tasks) {
            if (task.taskObjectId() == m_pendingAssign->taskObjectID)
                return task.title();
        }
    }
    return std::nullopt;
}

QList<RoomBoardViewModel::AssigneeTile> RoomBoardViewModel::assigneeTiles() const
{
    const auto progress
        = std::find_if(m_columns.cbegin(), m_columns.cend(),
                       [](const RoomBoardColumn &column) { return column.key == progressLane; });
    // Ids are compared in canonical form, since the cast, the cards and the coordinator id may
    // spell one agent differently. An empty result is kept from matching below, so it marks nobody
    // as coordinator.
    const QString coordinator = m_coordinatorID ? canonicalAgentID(*m_coordinatorID) : QString();
    QList<AssigneeTile> tiles;
    for (const DiscussionAgent &agent : m_cast) {
        AssigneeTile tile;
        tile.agent = agent;
        const QString id = canonicalAgentID(agent.agentId);
        tile.coordinator = !coordinator.isEmpty() && id == coordinator;
        tile.online = agent.effectiveStatus == QLatin1String("online");
        // The first case that fits wins: coordinator, first role, client kind, then plain “agent”.
        // A role “code-reviewer” is shown as “code reviewer”.
        if (tile.coordinator)
            tile.roleLine = QStringLiteral("coordinator");
        else if (agent.roles && !agent.roles->isEmpty() && !agent.roles->front().isEmpty())
            tile.roleLine = QString(agent.roles->front()).replace(u'-', u' ');
        else if (agent.kind && !agent.kind->trimmed().isEmpty()) {
            // The tool by its name ("Codex"), never its stored kind.
            const QString kind = agent.kind->trimmed().toLower();
            tile.roleLine = clientDisplayName(kind);
            // An unchanged result means no other display name was found, so the kind itself gets a
            // capital: “foo” becomes “Foo”. Index 0 exists because blank kinds were ruled out
            // above.
            if (tile.roleLine == kind)
                tile.roleLine[0] = tile.roleLine.at(0).toUpper();
        } else
            tile.roleLine = QStringLiteral("agent");
        qsizetype running = 0;
        if (progress != m_columns.cend()) {
            // Counts only cards whose own agent field names this agent, whereas soleWorkingAgentID
            // goes by the agent shown on the card.
            running = std::count_if(progress->tasks.cbegin(), progress->tasks.cend(),
                                    [&id](const RoomBoardTask &t) {
                                        return t.agentID() && canonicalAgentID(*t.agentID()) == id;
                                    });
        }
        // Running cards outrank presence: an offline agent with two cards reads “2 running”, not
        // “offline”.
        if (running > 0)
            tile.runningLine = QString::number(running) + QStringLiteral(" running");
        else
            tile.runningLine = tile.online ? QStringLiteral("free") : QStringLiteral("offline");
        tile.help = tile.online
            ? QStringLiteral("Assign to ") + agent.displayName
            : agent.displayName + QStringLiteral(" is offline — assigning wakes them");
        tile.accessibleLabel
            = QStringList {agent.displayName, tile.roleLine, tile.runningLine}.join(
                QStringLiteral(", "));
        tiles.append(tile);
    }
    return tiles;
}

void RoomBoardViewModel::chooseAssignee(const QString &agentID)
{
    if (!m_pendingAssign)
        return;
    // Copied first, so the values stay valid even if m_pendingAssign changes during moveTask.
    const RoomBoardDragRef pending = *m_pendingAssign;
    if (m_owner->offers(RoomBoardOwner::Action::Move))
        m_owner->moveTask(pending.taskObjectID, pending.from, progressLane, agentID);
    setPendingAssign(std::nullopt);
}

void RoomBoardViewModel::cancelAssign()
{
    setPendingAssign(std::nullopt);
}

// --- Adding a card ---

void RoomBoardViewModel::startComposing()
{
    if (m_composing)
        return;
    m_composing = true;
    Q_EMIT composingChanged();
}

void RoomBoardViewModel::setNewTitle(const QString &title)
{
    if (title == m_newTitle)
        return;
    m_newTitle = title;
    Q_EMIT composingChanged();
}

void RoomBoardViewModel::submitNewCard()
{
    const QString title = m_newTitle.trimmed();
    if (title.isEmpty()) {
        cancelNewCard();
        return;
    }
    if (const auto stop = stopRule(RoomBoardRules::BeforeChange::add(title))) {
        // The typed title and the open field are kept, so the user can reword and submit again.
        // The refusal text goes with the next accepted title or a cancel.
        m_addRefusal = stop->words;
        Q_EMIT composingChanged();
        return;
    }
    m_addRefusal.reset();
    if (m_owner->offers(RoomBoardOwner::Action::Add))
        m_owner->addTask(title);
    // m_composing stays true, so the next card can be typed at once.
    m_newTitle.clear();
    Q_EMIT composingChanged();
}

void RoomBoardViewModel::cancelNewCard()
{
    m_composing = false;
    m_newTitle.clear();
    m_addRefusal.reset();
    Q_EMIT composingChanged();
}

// --- Hover and the lane rules popover ---

void RoomBoardViewModel::setCardHovered(bool hovered, const QString &cardID)
{
    if (hovered) {
        if (m_hoveredTaskID == cardID)
            return;
        m_hoveredTaskID = cardID;
    } else {
        // A late leave from the previous card must not clear the hover of the one entered since.
        if (m_hoveredTaskID != cardID)
            return;
        m_hoveredTaskID.reset();
    }
    Q_EMIT hoverChanged();
}

void RoomBoardViewModel::setLaneHeaderHovered(bool hovered, const QString &lane)
{
    if (!m_rules)
        return;
    if (hovered) {
        if (m_hoveredLaneHeader == lane)
            return;
        m_hoveredLaneHeader = lane;
    } else {
        if (m_hoveredLaneHeader != lane)
            return;
        m_hoveredLaneHeader.reset();
    }
    Q_EMIT laneHeaderChanged();
}

void RoomBoardViewModel::openLaneRules(RulesTab tab, const QString &lane)
{
    // There is no early return, since a change of tab on the lane already open has to signal too.
    m_rulesTab = tab;
    m_rulesLane = lane;
    Q_EMIT laneHeaderChanged();
}

void RoomBoardViewModel::closeLaneRules()
{
    if (!m_rulesLane)
        return;
    m_rulesLane.reset();
    Q_EMIT laneHeaderChanged();
}

// --- Card rows ---

std::optional<QString> RoomBoardViewModel::workingAgentID(const RoomBoardTask &card) const
{
    // Search, card facts and the sole-agent count all ask here, so they agree on who is shown for
    // a card.
    return CardDispatchRegistry::shownAgent(m_c.dispatches.dispatched(card.taskObjectId()),
                                            card.status(), card.agentID(), card.assigneeID());
}

std::optional<DiscussionAgent>
RoomBoardViewModel::resolved(const std::optional<QString> &agentID) const
{
    return WorkspaceRosterStore::resolveAgent(agentID, m_roster);
}

RoomBoardViewModel::CardFacts RoomBoardViewModel::cardFacts(const RoomBoardTask &card,
                                                            const QString &lane,
                                                            const QDateTime &now) const
{
    CardFacts facts;
    facts.dispatch = m_c.dispatches.dispatched(card.taskObjectId());
    facts.workingAgentID = workingAgentID(card);
    facts.agent = resolved(facts.workingAgentID);
    facts.selected = m_selectedTaskID == card.taskObjectId();
    facts.justCompleted = m_justCompleted.contains(card.taskObjectId());
    facts.glowing = m_glowing.contains(card.taskObjectId());
    facts.inProgressLane = lane == progressLane;
    // An agent is shown though the card names none, so it comes from a dispatch or the assignee
    // and has not claimed the card.
    facts.handed = !card.agentID() && facts.agent;
    // A pickup name is given only for a ready card that nobody has and nothing holds. The
    // coordinator must also be online or of a server-hosted kind, for which presence is not looked
    // at.
    if (taskStatusOf(card.status().trimmed().toLower()) == TaskStatus::Ready
        && !facts.workingAgentID && !card.held() && !m_c.interrupted.isHeld(card.taskObjectId())) {
        const std::optional<DiscussionAgent> coordinator = resolved(m_coordinatorID);
        if (coordinator
            && (TallowinKit::CoordinationContract::isServerHostedKind(coordinator->kind)
                || coordinator->effectiveStatus == QLatin1String("online")))
            facts.pickupName = coordinator->displayName;
    }
    if (facts.inProgressLane && facts.agent)
        facts.soleAgentID = soleWorkingAgentID(facts.agent->agentId);
    if (CardDispatchRegistry::isStaleDispatch(facts.dispatch, card.status(), now)) {
        // Reading the dispatch relies on isStaleDispatch being true only when there is one. An
        // agent that does not resolve gives the text without a name.
        const std::optional<DiscussionAgent> sentTo = resolved(facts.dispatch->agentID);
        facts.notPickedUp = sentTo
            ? QStringLiteral("Sent to ") + sentTo->displayName + QStringLiteral(" — not picked up")
            : QStringLiteral("Sent — not picked up");
    }
    if (card.taskStatus() == TaskStatus::Blocked) {
        // Trimming comes before presentText, so a reason of only blanks counts as none.
        facts.blockerReason = presentText(
            trimSpacesAndTabs(RoomBoardRules::oneLine(card.blockerReason().value_or(QString()))));
        // The age runs from updatedAt, the only time read here; a missing or unreadable date
        // leaves blockedSince unset.
        if (const auto since = card.updatedAt()
                ? AgentClientText::parseFlexibleDate(*card.updatedAt())
                : std::nullopt)
            facts.blockedSince
                = QStringLiteral("Blocked ") + AgentClientText::relativeAgeText(*since, now);
    }
    facts.accessibleLabel
        = card.title() + QStringLiteral(", ") + WPTaskState::statusLabel(card.status());
    if (!card.agentID() && facts.agent)
        facts.accessibleLabel += QStringLiteral(", handed to ") + facts.agent->displayName
            + QStringLiteral(", not claimed yet");
    return facts;
}

RoomBoardViewModel::CardMenu RoomBoardViewModel::cardMenu(const RoomBoardTask &card,
                                                          const QString &lane) const
{
    CardMenu menu;
    // An empty moveTo can mean that the owner does not offer Move or that no lane can be reached
    // from this one.
    if (m_owner->offers(RoomBoardOwner::Action::Move))
        menu.moveTo = moveTargets(lane);
    if (card.ingestSource())
        menu.sourceLink = webURL(card.ingestSource()->url);
    menu.fileDefect = m_owner->offers(RoomBoardOwner::Action::FileDefect);
    menu.deleteTask = m_owner->offers(RoomBoardOwner::Action::Delete);
    return menu;
}

void RoomBoardViewModel::selectCard(const RoomBoardTask &card)
{
    // Only the owner is told. The highlight changes when setSelectedTaskID brings the id in, so a
    // selection the owner ignores leaves the board as it was.
    if (m_owner->offers(RoomBoardOwner::Action::Select))
        m_owner->selectTask(card.taskObjectId(), card.title());
}

std::optional<QString>
RoomBoardViewModel::soleWorkingAgentID(const std::optional<QString> &agentID) const
{
    if (!agentID)
        return std::nullopt;
    const auto progress
        = std::find_if(m_columns.cbegin(), m_columns.cend(),
                       [](const RoomBoardColumn &column) { return column.key == progressLane; });
    if (progress == m_columns.cend())
        return std::nullopt;
    // The unfiltered lane is counted, so a search cannot make an agent look sole. The id must be
    // spelled as in the roster, because the comparison is exact. One matching card returns the id;
    // none or two return nothing.
    const auto kept = std::count_if(progress->tasks.cbegin(), progress->tasks.cend(),
                                    [&](const RoomBoardTask &task) {
                                        const auto agent = resolved(workingAgentID(task));
                                        return agent && agent->agentId == *agentID;
                                    });
    return kept == 1 ? agentID : std::nullopt;
}

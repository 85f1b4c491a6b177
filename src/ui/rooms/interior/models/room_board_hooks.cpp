/*
 * Turns the presence's board signals and the model's selection signals into calls on the rules
 * runner, the token attribution and the room's completions. The observers of the board, its
 * completion and its done cards each remember what they last acted on and stop when it is
 * unchanged. An unset memory equals no value, which is how appear makes each of them act once. New
 * completions come back through recentChanged, which starts their timed clearing.
 */
#include "ui/rooms/interior/models/room_board_hooks.h"

#include "realtime/workspace_roster_store.h"
#include "rooms/board/room_completions.h"
#include "rooms/setup/task_token_attribution.h"
#include "rooms/supervision/room_rules_runner.h"
#include "rooms/supervision/room_watch_verdicts.h"
#include "rooms/work_packages_view_model.h"
#include "tallowin_kit/clock.h"
#include "ui/rooms/interior/models/open_room.h"
#include "ui/rooms/interior/models/room_rules_context.h"

#include <QPointer>

RoomBoardHooks::RoomBoardHooks(OpenRoom &room, Services services, QObject *parent)
    : QObject(parent)
    , m_room(room)
    , m_services(services)
{
    const RoomPresence *presence = &room.presence();
    connect(presence, &RoomPresence::boardColumnsChanged, this, &RoomBoardHooks::boardChanged);
    connect(presence, &RoomPresence::boardScopeIDChanged, this, &RoomBoardHooks::boardChanged);
    connect(presence, &RoomPresence::boardCompleteChanged, this,
            &RoomBoardHooks::observeCompletion);
    connect(&room.completions(), &RoomRecentCompletions::recentChanged, this,
            &RoomBoardHooks::expireCompletions);
    WorkPackagesViewModel &model = room.model();
    connect(&model, &WorkPackagesViewModel::selectedBoardIDChanged, this,
            &RoomBoardHooks::selectionChanged);
    connect(&model, &WorkPackagesViewModel::selectedIDChanged, this,
            &RoomBoardHooks::selectionChanged);
}

RoomBoardHooks::~RoomBoardHooks()
{
    m_expiry.cancel();
}

void RoomBoardHooks::appear()
{
    if (m_shown)
        return;
    m_shown = true;
    // The current selection becomes the baseline, so a signal that only repeats it does not wipe
    // the completions. The other three memories are emptied so that the calls below run in full.
    m_selection = shownSelection();
    m_boardKey.reset();
    m_complete.reset();
    m_doneIDs.reset();
    boardChanged();
    observeCompletion();
    expireCompletions();
}

void RoomBoardHooks::disappear()
{
    m_shown = false;
    // Only the wait stops here. Completions still listed stay with the room, and appear calls
    // expireCompletions for them again.
    m_expiry.cancel();
}

void RoomBoardHooks::boardChanged()
{
    if (!m_shown)
        return;
    observeBoard();
    // Stands outside the key check in observeBoard, so costs are updated at each signal even when
    // the board key is the same.
    m_services.attribution.update(m_room.board().columns(), m_services.usage);
    detectCompletions();
}

void RoomBoardHooks::observeBoard()
{
    const QString key
        = RoomWatchVerdicts::boardKey(m_room.board().scopeID(), m_room.board().columns());
    if (key == m_boardKey)
        return;
    m_boardKey = key;
    m_room.rulesRunner().observe(m_room.board().columns(), m_room.board().scopeID(),
                                 m_services.rulesContext.context());
}

void RoomBoardHooks::observeCompletion()
{
    if (!m_shown)
        return;
    const bool complete = m_room.board().complete();
    // An unset m_complete differs from false as well as true, so the first look after appear also
    // reports an incomplete board.
    if (complete == m_complete)
        return;
    m_complete = complete;
    m_room.rulesRunner().observeCompletion(complete, m_room.board().scopeID(),
                                           m_services.rulesContext.context());
}

void RoomBoardHooks::detectCompletions()
{
    const QList<RoomBoardColumn> columns = m_room.board().columns();
    const QSet<QString> done = doneTaskIDs(columns);
    // Compares sets, so order does not matter: {A, B} after {B, A} stops here, while {A, B, C}
    // goes on. A card leaving the set goes on too.
    if (done == m_doneIDs)
        return;
    m_doneIDs = done;
    const RoomCompletions::Look look = RoomCompletions::look(
        {m_room.completions().scopeID(), m_room.completions().seenDoneIDs()},
        m_room.board().scopeID(), columns, m_room.services().roster.agents());
    // The tracking is written back even when nothing new finished, so the next look compares with
    // this one.
    m_room.completions().setScopeID(look.tracking.scopeID);
    m_room.completions().setSeenDoneIDs(look.tracking.seenDoneIDs);
    if (!look.completions.isEmpty())
        m_room.completions().setRecent(
            RoomCompletions::merged(look.completions, m_room.completions().recent()));
}

// Another board on screen: what was learned of the previous one's done lane goes, at once.
void RoomBoardHooks::selectionChanged()
{
    const std::optional<QString> selection = shownSelection();
    // Both selection signals lead here; when one change raises both, the second finds the same
    // selection and stops.
    if (selection == m_selection)
        return;
    m_selection = selection;
    m_room.completions().setSeenDoneIDs(std::nullopt);
    m_room.completions().setRecent({});
    // The next look learns the new board even when its done lane reads as the old one did, so
    // its first card to finish is announced.
    m_doneIDs.reset();
}

void RoomBoardHooks::expireCompletions()
{
    if (!m_shown)
        return;
    const QList<RoomTaskCompletion> &shown = m_room.completions().recent();
    // The wait is keyed by the first listed completion; an empty list gives no key.
    m_expiry.run(shown.isEmpty() ? std::nullopt : std::optional(shown.first().id),
                 [this](TallowinKit::CancellationToken token) { return expiry(token); });
}

QCoro::Task<> RoomBoardHooks::expiry(TallowinKit::CancellationToken cancellation)
{
    const QPointer<RoomBoardHooks> self = this;
    QCoro::Task<bool> showing = m_room.services().sleeper.sleep(completionShown, cancellation);
    co_await std::move(showing);
    // This object may have been deleted during the sleep, so self is checked before any member is
    // used. A cancelled wait must not empty a list that a later wait is timing.
    if (!self || TallowinKit::isCancelled(cancellation))
        co_return;
    m_room.completions().setRecent({});
}

std::optional<QString> RoomBoardHooks::shownSelection() const
{
    const WorkPackagesViewModel &model = m_room.model();
    // The board's ID comes before selectedID, so moving between two boards is a change even while
    // selectedID stays the same.
    return model.selectedBoardID() ? model.selectedBoardID() : model.selectedID();
}

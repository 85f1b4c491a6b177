// A card moved between lanes: the lane table's verbs sent one after another under one acting
// agent, the shown detail patched at once when all were accepted, and a refused verb recorded
// as a board-move claim.
#include "rooms/work_packages_view_model.h"

#include "agents/ports/terminal_recorders.h"
#include "coordination/board/coordination_service.h"
#include "rooms/board/room_board_lanes.h"
#include "tallowin_kit/clock.h"

#include <QPointer>

namespace {

// Drops the value of an accepted reply and keeps only success or the error, which is all moveCard
// needs to go on or stop.
APIResult<void> outcome(const TaskResult &result)
{
    if (!result)
        return result.error();
    return {};
}

BoardAgentChange agentChange(const QList<TallowinKit::BoardVerb> &verbs,
                             const std::optional<QString> &agentID)
{
    // Release and Reopen come first: they leave the card without an agent even when the caller
    // named one. Otherwise a named agent is set, and with none named the card keeps the agent it
    // has.
    if (verbs.contains(TallowinKit::BoardVerb::Release)
        || verbs.contains(TallowinKit::BoardVerb::Reopen))
        return BoardAgentChange::clear();
    if (agentID)
        return BoardAgentChange::set(*agentID);
    return BoardAgentChange::keep();
}

} // namespace

QCoro::Task<APIResult<void>> WorkPackagesViewModel::sendVerb(TallowinKit::BoardVerb verb,
                                                             QString cardId, QString agentId,
                                                             std::optional<QString> reason,
                                                             bool releaseHold)
{
    CoordinationServicing &board = *m_coordination;
    const QString workspace = m_workspaceId;
    // Every case has to fill this, because it is dereferenced after the switch; a new verb needs a
    // case of its own.
    std::optional<QCoro::Task<TaskResult>> sending;
    switch (verb) {
    case TallowinKit::BoardVerb::Claim:
        // Only Claim passes on releaseHold, and only Block uses the reason, with a default when
        // none is given.
        sending = board.claimTask(workspace, cardId, agentId, claimLeaseSeconds, releaseHold);
        break;
    case TallowinKit::BoardVerb::Start:
        sending = board.startTask(workspace, cardId, agentId);
        break;
    case TallowinKit::BoardVerb::Block:
        sending = board.blockTask(workspace, cardId, agentId, reason.value_or(defaultBlockReason));
        break;
    case TallowinKit::BoardVerb::Unblock:
        sending = board.unblockTask(workspace, cardId, agentId);
        break;
    case TallowinKit::BoardVerb::Release:
        sending = board.releaseTask(workspace, cardId, agentId);
        break;
    case TallowinKit::BoardVerb::Complete:
        sending = board.completeTask(workspace, cardId, agentId);
        break;
    case TallowinKit::BoardVerb::Reopen:
        sending = board.reopenTask(workspace, cardId, agentId);
        break;
    }
    // No member is touched after this wait, so the check that the view model still exists is left
    // to moveCard.
    const TaskResult sent = co_await std::move(*sending);
    co_return outcome(sent);
}

QCoro::Task<bool> WorkPackagesViewModel::moveCard(QString cardId, QString from, QString to,
                                                  std::optional<QString> agentID,
                                                  std::optional<QString> reason, bool releaseHold)
{
    if (!m_selectedBoardID && !m_selectedID)
        co_return false;
    const std::optional<QList<TallowinKit::BoardVerb>> verbs
        = TallowinKit::BoardTransition::verbs(from, to);
    // Claiming needs a named agent; the other verbs can go out under consoleAgentId. These early
    // exits come before setBusy, so they leave the busy and error state as it was.
    if (!verbs || (verbs->contains(TallowinKit::BoardVerb::Claim) && !agentID))
        co_return false;
    const QString actor = agentID.value_or(consoleAgentId);
    // The view model can be destroyed while a verb is awaited, so the loop checks this pointer
    // before it touches a member again.
    QPointer<WorkPackagesViewModel> self(this);
    setBusy(true);
    // Each verb waits for the one before it to be accepted, and the first refusal ends the move.
    // If the second of two verbs is refused, the first remains in effect.
    for (TallowinKit::BoardVerb verb : *verbs) {
        QCoro::Task<APIResult<void>> sending = sendVerb(verb, cardId, actor, reason, releaseHold);
        const APIResult<void> sent = co_await std::move(sending);
        if (!self)
            co_return false;
        if (sent)
            continue;
        // The verbs already accepted stay; the cards are left as the server has them.
        const QString text = errorText(sent.error());
        BugClaim claim;
        claim.id = QUuid::createUuid();
        claim.at = m_shared.clock.now();
        claim.kind = BugClaimKind::BoardMove;
        claim.summary = moveClaimSummary;
        const QString lanes = from + QStringLiteral("\u2192") + to;
        // A move from "ready" to "blocked" refused with "denied" is recorded as "ready→blocked
        // denied"; without an error text only the lanes are kept.
        claim.detail = text.isEmpty() ? lanes : lanes + u' ' + text;
        claim.scope = cardId;
        m_shared.claims.recordClaim(claim);
        setError(text);
        setBusy(false);
        co_return false;
    }
    // An earlier error is cleared only once all verbs were accepted.
    setError(std::nullopt);
    // The card shows its new lane before any reply.
    if (const std::optional<QString> status = TallowinKit::BoardLane::landingStatus(to);
        status && shownDetail()) {
        // Patches a copy of the detail shown now, after the waits, and stores it whole. Without a
        // landing status for the lane or a shown detail this step is skipped, and only the reread
        // below follows.
        WorkPackageDetailDTO moved = *shownDetail();
        moved.links = linksAfterMove(moved.links, cardId, *status, agentChange(*verbs, agentID));
        storeShownDetail(moved);
    }
    QCoro::Task<> rereading = rereadAfterCardChange();
    co_await std::move(rereading);
    // True means that the verbs were accepted; it says nothing about how the reread went.
    co_return true;
}

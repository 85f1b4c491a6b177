// The board, room, memory, decision and consult tools of the workspace tool executor.
#include "workspace_tool_executor.h"

#include "agents/terminal/dispatch_telemetry.h"
#include "coordination/delivery/delivery_predicates.h"
#include "coordination/pipeline/room_brief_sessions.h"
#include "coordination/ports/seat_reading.h"
#include "coordination/supervision/board_scope.h"
#include "coordination/supervision/consult_profile.h"
#include "coordinator_tool.h"
#include "expert_consult_service.h"
#include "realtime/subscription_servicing.h"
#include "tool_arguments.h"

namespace {

// The moves updateTask lets through. The list is also joined into the refusal text, so a wrong
// action is answered with "action must be one of block, complete, release, unblock", and an entry
// added here shows up in that message as well.
const QStringList toolAllowedMoves {QStringLiteral("block"), QStringLiteral("complete"),
                                    QStringLiteral("release"), QStringLiteral("unblock")};

} // namespace

// Puts a card on a room's board by linking it with a "contains" edge. True means the service
// confirmed the link; a missing card or room id, a failed request and an executor that went during
// the wait all give false, so a caller that must tell these apart has to check the executor
// itself.
QCoro::Task<bool> WorkspaceToolExecutor::attachTask(std::optional<QString> cardId,
                                                    std::optional<QString> room)
{
    if (!cardId || cardId->isEmpty() || !room || room->isEmpty())
        co_return false;
    const QString edge = QStringLiteral("contains");
    // Taken before the wait, because afterwards even reading m_alive would touch a destroyed
    // object. The other coroutines here follow the same order: copy what is needed, wait, check
    // gone, then use members again.
    const std::weak_ptr<bool> alive = m_alive;
    const APIResult<void> attached
        = co_await m_s.subscriptions.attachToWorkPackage(m_s.workspaceId, *room, *cardId, edge);
    if (gone(alive))
        co_return false;
    if (attached)
        co_return true;
    // The failure goes to telemetry, and the caller just learns that the card is not attached.
    // This uses m_s, so it has to stay behind the gone check.
    m_s.telemetry.diag(QStringLiteral("[tool] attach task ") + *cardId + QStringLiteral(" → ")
                       + *room + QStringLiteral(" failed: ") + attached.error().errorDescription());
    co_return false;
}

// Works in two steps, creating the card and then attaching it to a board. The second step may fail
// without undoing the first, so the answer is still "ok" but carries a warning that the card is on
// no board.
QCoro::Task<QString> WorkspaceToolExecutor::createTask(Call call)
{
    const std::optional<QString> title
        = ToolArguments::required(call.args, QStringLiteral("title"));
    if (!title)
        co_return errorText(QStringLiteral("title is required"));
    const std::optional<QString> description
        = ToolArguments::content(call.args, QStringLiteral("description"));
    const std::optional<QString> asked
        = ToolArguments::content(call.args, QStringLiteral("room_id"));
    // A room_id given by the model wins over the room the call came from. With neither, attachTask
    // returns false without sending a request.
    const std::optional<QString> boardRoom = asked ? asked : call.room;
    const std::weak_ptr<bool> alive = m_alive;
    const APIResult<std::optional<QString>> created
        = co_await m_s.subscriptions.createTask(m_s.workspaceId, *title, description);
    if (gone(alive))
        co_return unavailable();
    if (!created)
        co_return errorText(created.error().errorDescription());
    // The card exists from here on, whatever comes of the attaching, so the log is marked before
    // the second wait.
    call.log->didExecute = true;
    const std::optional<QString> taskId = *created;
    const bool attached = co_await attachTask(taskId, boardRoom);
    if (gone(alive))
        co_return unavailable();
    QVariantMap result {{QStringLiteral("ok"), true}};
    if (attached) {
        result.insert(QStringLiteral("message"),
                      QStringLiteral("created task ") + *title
                          + QStringLiteral(" and attached to the board"));
        call.log->confirmations << QStringLiteral("created task “") + *title
                + QStringLiteral("” and attached to the board");
    } else {
        // Reached both when there was no room to attach to and when attaching failed. The warning
        // names the tools that can put it right.
        result.insert(QStringLiteral("message"),
                      QStringLiteral("created task ") + *title
                          + QStringLiteral(" — not on any board"));
        result.insert(QStringLiteral("warning"),
                      QStringLiteral("task is on no board — attach it via create_task with "
                                     "room_id, or create a room first with create_room"));
        call.log->confirmations << QStringLiteral("created task “") + *title
                + QStringLiteral("” — not on any board; use create_task with room_id or "
                                 "create_room");
    }
    // The service can succeed without returning an id. Then nothing could be attached either, and
    // the answer leaves task_id out.
    if (taskId)
        result.insert(QStringLiteral("task_id"), *taskId);
    co_return jsonText(result);
}

// Checks the arguments first, then whether the card may be moved from this room, and sends the
// move last. Each refusal returns before the update closure is called, so a refused move changes
// no card.
QCoro::Task<QString> WorkspaceToolExecutor::updateTask(Call call)
{
    const std::optional<QString> taskId
        = ToolArguments::required(call.args, QStringLiteral("task_id"));
    if (!taskId)
        co_return errorText(QStringLiteral("task_id is required"));
    // Case and surrounding blanks are forgiven: " Block" becomes "block". A missing action becomes
    // an empty string, which the list of allowed moves refuses.
    const QString action
        = trimSpacesAndTabs(
              ToolArguments::text(call.args, QStringLiteral("action")).value_or(QString()))
              .toLower();
    // Tested ahead of the list so that the model is told how to hand the card off, instead of just
    // seeing which actions are accepted.
    if (action == u"claim" || action == u"start")
        co_return errorText(
            QStringLiteral("a coordinator does not ") + action
            + QStringLiteral(" tasks — that opens a lease only the working agent can")
            + QStringLiteral(" keep alive. Hand the card off by @mentioning an "
                             "agent with its task_id instead."));
    if (!toolAllowedMoves.contains(action))
        co_return errorText(QStringLiteral("action must be one of ")
                            + toolAllowedMoves.join(QStringLiteral(", ")));
    const std::optional<QString> reason
        = ToolArguments::content(call.args, QStringLiteral("reason"));
    if (action == u"block" && !reason)
        co_return errorText(
            QStringLiteral("block needs a reason — it is what the card shows while it waits"));
    // The id is dereferenced when the move is sent, so this check must come before that call.
    if (!call.coordinatorId || call.coordinatorId->isEmpty())
        co_return errorText(QStringLiteral(
            "no coordinator resolved for this discussion — cannot attribute the move"));
    const std::weak_ptr<bool> alive = m_alive;
    // A call that resolves to no board room skips the guard and goes straight to the update.
    if (BoardScope::roomID(call.resolvedRoom)) {
        const std::optional<QString> noStatus;
        // A copy: the closure's captures must outlive the wait.
        const auto listTasks = m_s.closures.listTasks;
        // Asks without a status filter, since a filter could leave out the very card being moved.
        // The limit of 50 is passed to the parser too, whose result says whether the list was cut
        // short; change both numbers together.
        const QString listing = co_await listTasks(noStatus, 50, call.resolvedRoom);
        if (gone(alive))
            co_return unavailable();
        const std::optional<BoardScope::TaskIDs> board = BoardScope::parseTaskIDs(listing, 50);
        // The listing is kept before the verdict is known, so even a refused move leaves a fresh
        // board for the next brief.
        if (RoomBriefSessions *briefs = m_s.briefs())
            briefs->cacheBoard(call.resolvedRoom, listing);
        // A listing that can't be parsed is passed as no ids at all, not as an empty board, so the
        // guard can tell "unknown" from "not on this board".
        const BoardScope::CardMoveVerdict verdict = BoardScope::guardCardMove(
            *taskId, call.resolvedRoom, board ? std::optional(board->ids) : std::nullopt,
            board && board->truncated);
        if (const std::optional<QString> refusal = verdict.message())
            co_return errorText(*refusal);
    }
    const auto update = m_s.closures.updateTask;
    const QString result = co_await update(*taskId, action, reason, *call.coordinatorId);
    if (gone(alive))
        co_return unavailable();
    // A failed move is not logged, but its text still reaches the model unchanged through the
    // return below.
    if (toolResultSucceeded(result)) {
        call.log->didExecute = true;
        call.log->confirmations << CoordinatorTool::movePastTense(action) + QStringLiteral(" task ")
                + *taskId;
    }
    co_return result;
}

QCoro::Task<QString> WorkspaceToolExecutor::createRoom(Call call)
{
    const std::optional<QString> objective
        = ToolArguments::required(call.args, QStringLiteral("objective"));
    if (!objective)
        co_return errorText(QStringLiteral("objective is required"));
    const std::optional<QString> name = ToolArguments::content(call.args, QStringLiteral("name"));
    const std::weak_ptr<bool> alive = m_alive;
    const auto create = m_s.closures.createRoom;
    const QString result = co_await create(*objective, name);
    if (gone(alive))
        co_return unavailable();
    if (toolResultSucceeded(result)) {
        call.log->didExecute = true;
        // Without a name the confirmation quotes the objective, while the service is still passed
        // the missing name as it is.
        call.log->confirmations << QStringLiteral("created room “") + name.value_or(*objective)
                + QStringLiteral("”");
    }
    co_return result;
}

QCoro::Task<QString> WorkspaceToolExecutor::listTasks(Call call)
{
    std::optional<QString> status = ToolArguments::text(call.args, QStringLiteral("status"));
    // An empty status counts as no filter, and "Open" is sent as "open". The limit falls back to
    // 25 when the model gives none.
    status = status && !status->isEmpty() ? std::optional(status->toLower()) : std::nullopt;
    const int limit = ToolArguments::integer(call.args, QStringLiteral("limit"), 25);
    const std::weak_ptr<bool> alive = m_alive;
    const auto list = m_s.closures.listTasks;
    const QString listing = co_await list(status, limit, call.resolvedRoom);
    co_return gone(alive) ? unavailable() : listing;
}

// Nothing is required here: a missing query is sent as an empty string and an empty type as no
// type. As a read it leaves the execution log alone, as do listTasks and workspaceContext.
QCoro::Task<QString> WorkspaceToolExecutor::searchMemory(Call call)
{
    const QString query
        = ToolArguments::text(call.args, QStringLiteral("query")).value_or(QString());
    std::optional<QString> type = ToolArguments::text(call.args, QStringLiteral("type"));
    if (type && type->isEmpty())
        type.reset();
    const int limit = ToolArguments::integer(call.args, QStringLiteral("limit"), 20);
    const std::weak_ptr<bool> alive = m_alive;
    const auto search = m_s.closures.searchMemory;
    const QString found = co_await search(query, type, limit);
    co_return gone(alive) ? unavailable() : found;
}

QCoro::Task<QString> WorkspaceToolExecutor::workspaceContext(Call call)
{
    const QString query
        = ToolArguments::text(call.args, QStringLiteral("query")).value_or(QString());
    const std::weak_ptr<bool> alive = m_alive;
    const auto fetch = m_s.closures.fetchWorkspaceContext;
    const QString context = co_await fetch(query);
    co_return gone(alive) ? unavailable() : context;
}

// Serves two tools, told apart by the flag: a decision takes its text from "rationale", a note
// from "content". Just the title is compulsory; a missing text is saved as an empty string.
QCoro::Task<QString> WorkspaceToolExecutor::saveMemory(Call call, bool decision)
{
    const std::optional<QString> title
        = ToolArguments::required(call.args, QStringLiteral("title"));
    if (!title)
        co_return errorText(QStringLiteral("title is required"));
    QString type;
    QJsonObject payload;
    if (decision) {
        // A decision is stored as a knowledge proposal whose status is already "binding".
        type = QStringLiteral("knowledge_proposal");
        payload
            = {{QStringLiteral("proposal_type"), QStringLiteral("decision")},
               {QStringLiteral("rationale"),
                ToolArguments::text(call.args, QStringLiteral("rationale")).value_or(QString())},
               {QStringLiteral("status"), QStringLiteral("binding")}};
    } else {
        type = QStringLiteral("note");
        payload = {{QStringLiteral("body"),
                    ToolArguments::text(call.args, QStringLiteral("content")).value_or(QString())}};
    }
    const std::weak_ptr<bool> alive = m_alive;
    const auto save = m_s.closures.saveMemory;
    const QString result = co_await save(type, *title, payload);
    if (gone(alive))
        co_return unavailable();
    if (toolResultSucceeded(result)) {
        call.log->didExecute = true;
        call.log->confirmations << (decision ? QStringLiteral("recorded decision “")
                                             : QStringLiteral("saved note “"))
                + *title + QStringLiteral("”");
    }
    co_return result;
}

// Starts a consultation and returns at once with a notice, not with the expert's answer. There is
// no wait in here, so the call can be taken by reference and needs no gone check.
QString WorkspaceToolExecutor::consultExpert(const Call &call)
{
    const std::optional<QString> expert
        = ToolArguments::required(call.args, QStringLiteral("expert"));
    if (!expert)
        return errorText(QStringLiteral("expert is required"));
    const std::optional<QString> question
        = ToolArguments::required(call.args, QStringLiteral("question"));
    if (!question)
        return errorText(QStringLiteral("question is required"));
    // The count goes up after a consult has started, so refused attempts don't use up the
    // allowance. With counts 0 and 1 the call goes ahead; at 2 it is refused.
    if (call.log->consultCount > 1)
        return errorText(QStringLiteral("consult limit reached for this turn (")
                         + QStringLiteral("2") + QStringLiteral(") — ")
                         + QStringLiteral("work with the answers you have, or delegate to an "
                                          "agent on the team"));
    // The same seated set is used for the lookup and for the list of names below, so the names
    // offered follow the same rule as the search.
    const QSet<QString> seated
        = m_s.consults ? m_s.consults->seatedPersonaIds(call.room) : QSet<QString>();
    const QList<AgentRecipe> personas = m_s.recipes.allRecipes();
    const std::optional<AgentRecipe> profile = ConsultProfile::find(*expert, personas, seated);
    // Past this block both the profile and the consult service are known to exist, which the
    // dereferences below rely on.
    if (!profile || !m_s.consults) {
        QStringList names;
        for (const AgentRecipe &persona : ConsultProfile::consultable(personas, seated))
            names << persona.name;
        if (names.isEmpty() || !m_s.consults)
            return errorText(QStringLiteral("no experts are available to consult"));
        return errorText(QStringLiteral("no expert named “") + *expert
                         + QStringLiteral("” — consultable: ") + names.join(QStringLiteral(", ")));
    }
    // A returned text is the service's reason for not starting; no value means the consult is
    // under way.
    if (const std::optional<QString> refusal
        = m_s.consults->startConsult(*profile, *question, call.scope, call.coordinatorId))
        return errorText(*refusal);
    call.log->consultCount += 1;
    call.log->didExecute = true;
    call.log->confirmations << QStringLiteral("consulted ") + profile->name
            + (profile->role.isEmpty()
                   ? QString()
                   : QStringLiteral(" (") + profile->role + QStringLiteral(")"));
    return jsonText({{QStringLiteral("ok"), true},
                     {QStringLiteral("message"),
                      ConsultProfile::consultingNotice(profile->name, profile->role)}});
}

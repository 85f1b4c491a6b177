/*
 * Carries out the actions of a room's rules: a note in the chat, a message to an agent, a
 * follow-up card or a move between lanes. install() gives the runner one callback for each, and
 * they answer an optional text, which holds the reason when the action failed. Messages to agents
 * share one path: the text is written, packed into an AgentMessage, turned into JSON and posted to
 * the workspace's events. Chat notes go through the note publisher instead, and cards through the
 * rooms model.
 */
#include "ui/rooms/interior/models/room_lane_rule_executor.h"

#include "api/api_client.h"
#include "coordination/delivery/host_note_publisher.h"
#include "rooms/room_kickoff.h"
#include "rooms/supervision/room_rules_runner.h"
#include "rooms/supervision/room_rules_store.h"
#include "rooms/work_packages_view_model.h"
#include "tallowin_kit/url_encoding.h"
#include "tallowin_kit/wire_records.h"
#include "teams/recipe_store.h"
#include "ui/rooms/interior/models/open_room.h"
#include "ui/rooms/interior/models/room_rules_context.h"

#include <QJsonArray>
#include <QPointer>

namespace {

const QString topic = QStringLiteral("agent.message");

} // namespace

RoomLaneRuleExecutor::RoomLaneRuleExecutor(OpenRoom &room, Services services, QObject *parent)
    : QObject(parent)
    , m_room(room)
    , m_services(std::move(services))
{ }

void RoomLaneRuleExecutor::install(RoomRulesRunner &runner)
{
    RoomRulesRunner::Executor &executor = runner.executor();
    // The runner holds these callbacks and may call one after this object is gone, so they capture
    // a QPointer and not the bare pointer. They take references, but the methods behind them take
    // values, so the strings are copied into the coroutine and last across its awaits.
    const QPointer<RoomLaneRuleExecutor> self = this;
    // A firing that outlives the room answers as the runner's own default does.
    executor.postInChat = [self](const QString &text) {
        return self ? self->postInChat(text) : RoomRulesRunner::Executor::none();
    };
    executor.dispatch = [self](const QString &agent, const QString &card, const QString &title) {
        return self ? self->dispatch(agent, card, title) : RoomRulesRunner::Executor::none();
    };
    executor.ask = [self](const QString &agent, const QString &question) {
        return self ? self->ask(agent, question) : RoomRulesRunner::Executor::none();
    };
    executor.createFollowUp = [self](const QString &title) {
        return self ? self->createFollowUp(title) : RoomRulesRunner::Executor::none();
    };
    executor.move = [self](const QString &card, const QString &from, const QString &to) {
        return self ? self->move(card, from, to) : RoomRulesRunner::Executor::none();
    };
}

RoomLaneRuleExecutor::Answer RoomLaneRuleExecutor::postInChat(QString text)
{
    if (text.isEmpty())
        co_return nothingToSay;
    // Asked for at each post, as the publisher can be null. The rule then gets a reason back and
    // nothing is sent.
    HostNotePublisher *notes = m_services.notes();
    if (!notes)
        co_return deliveryNotRunning;
    const QString scope = m_room.board().scopeID();
    // An empty scope is handed over as none, not as an empty id.
    QCoro::Task<std::optional<APIError>> posting = notes->post(
        text, scope.isEmpty() ? std::nullopt : std::optional(scope), chatNotePayload());
    const std::optional<APIError> failure = co_await std::move(posting);
    // Nothing of this object is used after the await, which is why there is no check here that it
    // still exists.
    if (failure)
        co_return WorkPackagesViewModel::errorText(failure);
    co_return std::nullopt;
}

RoomLaneRuleExecutor::Answer RoomLaneRuleExecutor::dispatch(QString agentID, QString cardID,
                                                            QString cardTitle)
{
    Answer posting = postDispatchNotice(agentID, cardID, cardTitle);
    co_return co_await std::move(posting);
}

RoomLaneRuleExecutor::Answer RoomLaneRuleExecutor::ask(QString agentID, QString question)
{
    Answer posting = postAgentAsk(agentID, question);
    co_return co_await std::move(posting);
}

RoomLaneRuleExecutor::Answer RoomLaneRuleExecutor::createFollowUp(QString title)
{
    if (title.isEmpty())
        co_return noTitle;
    const QPointer<RoomLaneRuleExecutor> self = this;
    WorkPackagesViewModel &model = m_room.model();
    // The model is watched apart from this object, because the local reference to it would dangle
    // if the model went away during the await.
    const QPointer<WorkPackagesViewModel> watched = &model;
    QCoro::Task<> adding = model.addTask(title, QString(), std::nullopt);
    co_await std::move(adding);
    if (!self || !watched)
        co_return std::nullopt;
    // addTask gives no result of its own, so the model's error, as it stands after the call, is
    // the answer. With either object gone there is no error to read, and the answer is none.
    co_return model.error();
}

RoomLaneRuleExecutor::Answer RoomLaneRuleExecutor::move(QString cardID, QString fromLane,
                                                        QString toLane)
{
    const QPointer<RoomLaneRuleExecutor> self = this;
    WorkPackagesViewModel &model = m_room.model();
    const QPointer<WorkPackagesViewModel> watched = &model;
    QCoro::Task<bool> moving
        = model.moveCard(cardID, fromLane, toLane, std::nullopt, std::nullopt, false);
    const bool accepted = co_await std::move(moving);
    // An accepted move needs neither this object nor the model, so it is answered before their
    // existence is checked.
    if (accepted)
        co_return std::nullopt;
    if (!self || !watched)
        co_return moveRefused;
    const std::optional<QString> error = model.error();
    // A refusal has to carry a text, since none would read as success. A missing or empty error is
    // therefore replaced by moveRefused.
    co_return error && !error->isEmpty() ? *error : moveRefused;
}

RoomLaneRuleExecutor::Answer
RoomLaneRuleExecutor::postDispatchNotice(QString agentID, QString cardID, QString cardTitle)
{
    // roomID stays empty, so the body has no room_id and the board is named only as the event's
    // subject. The card goes along as task_id.
    AgentMessage message {.text = dispatchNoticeText(agentID, cardID, cardTitle),
                          .agentID = agentID,
                          .scope = m_room.board().scopeID(),
                          .discussionName = discussionName(),
                          .roomID = {},
                          .taskID = cardID};
    Answer posting = postAgentMessage(std::move(message));
    co_return co_await std::move(posting);
}

RoomLaneRuleExecutor::Answer RoomLaneRuleExecutor::postAgentAsk(QString agentID, QString question)
{
    // Read once and used twice, as the event's subject and as room_id, so the two always agree. An
    // ask concerns no single card, so taskID is left empty.
    const QString scope = m_room.board().scopeID();
    AgentMessage message {.text = askText(agentID, question),
                          .agentID = agentID,
                          .scope = scope,
                          .discussionName = discussionName(),
                          .roomID = scope,
                          .taskID = {}};
    Answer posting = postAgentMessage(std::move(message));
    co_return co_await std::move(posting);
}

RoomLaneRuleExecutor::Answer RoomLaneRuleExecutor::postAgentMessage(AgentMessage message)
{
    APIClient &api = m_room.inputs().api;
    const QString path
        = TallowinKit::workspacePath(m_room.inputs().workspaceId) + QStringLiteral("/events");
    QCoro::Task<APIResult<TallowinKit::CoordinationEvent>> posting
        = api.requestData<TallowinKit::CoordinationEvent>(
            APIRequest::withJson(HTTPMethod::Post, path, agentMessageBody(message)));
    // The returned event is not used; only whether the request succeeded matters. As in
    // postInChat, no member is touched after this await.
    const APIResult<TallowinKit::CoordinationEvent> posted = co_await std::move(posting);
    if (!posted)
        co_return WorkPackagesViewModel::errorText(posted.error());
    co_return std::nullopt;
}

RoomRulesBinding RoomLaneRuleExecutor::rulesBinding() const
{
    // The personas are copied when the binding is made, so recipes added later are not in it. The
    // context is different: it is read anew each time the callback runs.
    QList<RoomRulesBinding::Persona> personas;
    for (const AgentRecipe &persona : m_room.services().recipes.allRecipes())
        personas.append({persona.id, persona.name, persona.role});
    // The callback captures the reader behind this local reference, so it still works after the
    // method returns, but only while that reader lives. The binding must not be used for longer
    // than that.
    const RoomRulesContextReader &reader = m_services.context;
    return RoomRulesBinding {.scope = m_room.board().scopeID(),
                             .store = m_room.services().rules,
                             .runner = m_room.rulesRunner(),
                             .context = [&reader] { return reader.context(); },
                             .personas = personas};
}

QString RoomLaneRuleExecutor::discussionName() const
{
    // Chooses as the board's title() does: the child board's title when its summary is known, else
    // the room's. A selected child without a summary is thus posted under the room's name.
    if (const std::optional<WorkPackageSummaryDTO> board = m_room.board().selectedBoardSummary())
        return board->displayTitle();
    return m_room.summary().title;
}

QString RoomLaneRuleExecutor::dispatchNoticeText(const QString &agentID, const QString &cardID,
                                                 const QString &cardTitle)
{
    // Agent "a1", card "c7" and title "Fix login" give "@a1 you're on “Fix login” (c7) — it's
    // assigned to you and started.", followed by the request to report back in the room.
    return QStringLiteral("@") + agentID + QStringLiteral(" you're on “") + cardTitle
        + QStringLiteral("” (") + cardID + QStringLiteral(") — it's assigned to you and started. ")
        + QStringLiteral("Pick it up when you can, and say here when it's done.");
}

QString RoomLaneRuleExecutor::askText(const QString &agentID, const QString &question)
{
    // The question goes through oneLine before it is joined to the mention. The id after the "@"
    // is the one agentMessageBody lists under mentions.
    return QStringLiteral("@") + agentID + QLatin1Char(' ') + RoomKickoff::oneLine(question);
}

QJsonObject RoomLaneRuleExecutor::agentMessageBody(const AgentMessage &message)
{
    // The agent's id is sent both inside the text and in mentions, so the receiver need not parse
    // the text to find out who is addressed.
    QJsonObject payload {{QStringLiteral("text"), message.text},
                         {QStringLiteral("mentions"), QJsonArray {message.agentID}}};
    // Empty fields are left out of the payload, not sent as empty strings. With a title and a
    // scope at hand, a dispatch notice carries discussion_name and task_id, an ask discussion_name
    // and room_id.
    if (!message.discussionName.isEmpty())
        payload.insert(QStringLiteral("discussion_name"), message.discussionName);
    if (!message.roomID.isEmpty())
        payload.insert(QStringLiteral("room_id"), message.roomID);
    if (!message.taskID.isEmpty())
        payload.insert(QStringLiteral("task_id"), message.taskID);
    // The subject is written even when the scope is empty, unlike the optional keys of the
    // payload.
    return {{QStringLiteral("topic"), topic},
            {QStringLiteral("type"), QStringLiteral("human.message")},
            {QStringLiteral("payload"), payload},
            {QStringLiteral("subject_object_id"), message.scope}};
}

QJsonObject RoomLaneRuleExecutor::chatNotePayload()
{
    // Holds only the note's kind and settings; the rule's text is handed to the publisher
    // separately in postInChat.
    return HostNotePublisher::makePayload(QStringLiteral("board_rule"), QString(), QString(),
                                          false);
}

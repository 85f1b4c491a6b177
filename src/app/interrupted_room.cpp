#include "interrupted_room.h"

#include "api/api_client.h"
#include "api/sign_in_services.h"
#include "api/workspace_session.h"
#include "coordination/coordination_services.h"
#include "coordination/delivery/agent_delivery_service.h"
#include "foundation/agent_id.h"
#include "rooms/room_services.h"
#include "tallowin_kit/coordination_contract.h"
#include "tallowin_kit/url_encoding.h"

#include <QJsonArray>
#include <QPointer>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

namespace {

// The person's "Continue" to the room's question, as a workspace event.
QJsonObject continueAnswerBody(const QString &agentId, const std::optional<QString> &subjectId,
                               const QString &key, const QString &question)
{
    const QString label = QStringLiteral("Continue");
    QJsonObject payload {
        {QStringLiteral("text"),
         label + QStringLiteral(" \u2014 answering \"") + question.trimmed() + QLatin1Char('"')},
        {QStringLiteral("mentions"), QJsonArray {canonicalAgentID(agentId)}},
        {QStringLiteral("decision_answer"),
         QJsonObject {
             {QStringLiteral("request_id"), key},
             {QStringLiteral("option_id"), TallowinKit::CoordinationContract::continueAnswer},
             {QStringLiteral("label"), label}}}};
    if (subjectId && !subjectId->isEmpty())
        payload.insert(QStringLiteral("room_id"), *subjectId);
    QJsonObject body {{QStringLiteral("topic"), QStringLiteral("agent.message")},
                      {QStringLiteral("type"), QStringLiteral("human.message")},
                      {QStringLiteral("payload"), payload}};
    if (subjectId)
        body.insert(QStringLiteral("subject_object_id"), *subjectId);
    return body;
}

} // namespace

InterruptedRoom::InterruptedRoom(Around around)
    : m_a(std::move(around))
{ }

QCoro::Task<> InterruptedRoom::continueRoom(QString agentId, std::optional<QString> subjectId,
                                            QString roomId, QString title)
{
    QPointer<InterruptedRoom> self = this;
    const Around a = m_a;
    RoomResumeRegistry *resumes = &a.rooms.resumes;
    const std::optional<WorkspaceDTO> &selected = a.signIn.workspace.selected();
    const std::optional<QString> workspaceId
        = selected ? std::optional<QString>(selected->id) : std::nullopt;
    QPointer<AgentDeliveryService> delivery = a.delivery();
    if (!workspaceId || !delivery)
        co_return;
    const QString key = resumes->key(roomId);
    if (resumes->answerState(key) == RoomResume::State::Continued)
        co_return;
    const bool asked = co_await delivery->askResume(agentId, subjectId, roomId, title);
    if (!self || !asked)
        co_return;
    resumes->markAsked(key);
    const QJsonObject body = continueAnswerBody(
        agentId, subjectId, key, RoomResume::questionText(title, resumes->lastRunEnd()));
    APIRequest apiRequest = APIRequest::withJson(
        HTTPMethod::Post, TallowinKit::workspacePath(*workspaceId) + QStringLiteral("/events"),
        body);
    const APIResult<TallowinKit::CoordinationEvent> posted
        = co_await a.signIn.api.requestData<TallowinKit::CoordinationEvent>(std::move(apiRequest));
    if (!self)
        co_return;
    if (posted) {
        resumes->recordAnswer(key, TallowinKit::CoordinationContract::continueAnswer);
        co_return;
    }
    // Still asked: the next opening of the room asks again.
    a.coordination.telemetry.diag(QStringLiteral("[resume] Continue for room ") + roomId
                                  + QStringLiteral(" did not publish: ")
                                  + posted.error().errorDescription());
}

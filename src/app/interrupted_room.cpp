// Continuing a room whose work stopped at the last quit, when the person opens it.
#include "api/api_client.h"
#include "api/sign_in_services.h"
#include "app/app_context.h"
#include "coordination/coordination_services.h"
#include "coordination/delivery/agent_delivery_service.h"
#include "foundation/agent_id.h"
#include "rooms/room_services.h"
#include "tallowin_kit/coordination_contract.h"
#include "tallowin_kit/url_encoding.h"

#include <QJsonArray>
#include <QPointer>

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

QCoro::Task<> AppContext::continueInterruptedRoom(QString agentId, std::optional<QString> subjectId,
                                                  QString roomId, QString title)
{
    QPointer<AppContext> self = this;
    const std::optional<QString> workspaceId = selectedWorkspaceId();
    QPointer<AgentDeliveryService> delivery = deliveryService();
    if (!workspaceId || !delivery)
        co_return;
    const QString key = m_rooms->resumes.key(roomId);
    if (m_rooms->resumes.answerState(key) == RoomResume::State::continued)
        co_return;
    const bool asked = co_await delivery->askResume(agentId, subjectId, roomId, title);
    if (!self || !asked)
        co_return;
    m_rooms->resumes.markAsked(key);
    const QJsonObject body
        = continueAnswerBody(agentId, subjectId, key, RoomResume::questionText(title));
    APIRequest apiRequest = APIRequest::withJson(
        HTTPMethod::Post, TallowinKit::workspacePath(*workspaceId) + QStringLiteral("/events"),
        body);
    const APIResult<TallowinKit::CoordinationEvent> posted
        = co_await m_signIn->api.requestData<TallowinKit::CoordinationEvent>(std::move(apiRequest));
    if (!self)
        co_return;
    if (posted) {
        m_rooms->resumes.recordAnswer(key, TallowinKit::CoordinationContract::continueAnswer);
        co_return;
    }
    // Still asked: the next opening of the room asks again.
    m_coordination->telemetry.diag(QStringLiteral("[resume] Continue for room ") + roomId
                                   + QStringLiteral(" did not publish: ")
                                   + posted.error().errorDescription());
}

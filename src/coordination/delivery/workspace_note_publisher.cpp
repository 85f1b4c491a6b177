/*
 * Posts coordinator notes to the workspace's feed by two routes. publish returns at once and
 * leaves the work to send on a later turn of the event loop, where failures are not reported back;
 * post sends directly and hands its caller the error. Both use the same topic and type.
 */
#include "workspace_note_publisher.h"

#include "coordination/ports/service_status_reading.h"
#include "realtime/subscription_servicing.h"

#include <QTimer>

namespace {

const QString noteTopic = QStringLiteral("agent.message");
const QString noteType = QStringLiteral("coordinator.note");

// "__general__" is the key for events without a subject, so it is turned back into no subject
// here.
std::optional<QString> noteSubject(const QString &scope)
{
    if (scope.isEmpty() || scope == QLatin1String("__general__"))
        return std::nullopt;
    return scope;
}

} // namespace

WorkspaceNotePublisher::WorkspaceNotePublisher(SubscriptionServicing &subscriptions,
                                               QString workspaceId, QString subscriber,
                                               ServiceStatusReading *status, QObject *parent)
    : QObject(parent)
    , m_subscriptions(subscriptions)
    , m_workspaceId(std::move(workspaceId))
    , m_subscriber(std::move(subscriber))
    , m_status(status)
{ }

void WorkspaceNotePublisher::publish(const Supervision::CoordinatorNote &note)
{
    QPointer<WorkspaceNotePublisher> self = this;
    // Its own turn of the event loop, as a task started on the main thread.
    QTimer::singleShot(0, this, [self, note] { send(self, note); });
}

// Static, with its parameters by value, because the coroutine can outlive both the publisher and
// the timer's lambda; the copies live in its own frame.
QCoro::Task<> WorkspaceNotePublisher::send(QPointer<WorkspaceNotePublisher> self,
                                           Supervision::CoordinatorNote note)
{
    if (!self)
        co_return;
    QString text = note.text;
    // Only this kind of note waits for the refresh, so a note published after it can go out first.
    if (note.kind == Supervision::CoordinatorNoteKind::ReplyTimeout && self->m_status) {
        ServiceStatusReading *status = self->m_status;
        co_await status->refresh();
        // The publisher may have been destroyed during the wait, so self is tested again before
        // its members are read. The status object is read too, so it must outlive the wait.
        if (!self)
            co_return;
        const auto severity = status->severity();
        if (severity == ServiceStatusReading::Severity::Minor
            || severity == ServiceStatusReading::Severity::Major)
            text += incidentSentence;
    }
    SubscriptionServicing &subscriptions = self->m_subscriptions;
    const QString workspaceId = self->m_workspaceId;
    // A note with a gate question takes the plain route even when it has an onBehalfOf, since that
    // route carries gatedPayload().
    if (!note.onBehalfOf.isEmpty() && !note.gateQuestion) {
        SubscriptionServicing::EventPost post;
        post.senderAgentId = note.onBehalfOf;
        post.hostSessionId = self->m_subscriber;
        post.topic = noteTopic;
        post.type = noteType;
        post.text = text;
        post.subjectObjectId = noteSubject(note.scope);
        post.mentions = note.mentions;
        post.payloadFields = note.payload();
        co_await subscriptions.publishEvent(workspaceId, post);
        co_return;
    }
    co_await subscriptions.publishPayload(workspaceId, noteTopic, noteType, text,
                                          noteSubject(note.scope), note.gatedPayload());
}

// The scope is passed on unchanged, without the mapping publish applies, so a caller with no
// subject passes nullopt. An empty result means the post succeeded.
QCoro::Task<std::optional<APIError>>
WorkspaceNotePublisher::post(QString text, std::optional<QString> scope, QJsonObject payload)
{
    const APIResult<std::optional<QString>> posted = co_await m_subscriptions.publishPayload(
        m_workspaceId, noteTopic, noteType, text, scope, payload);
    if (!posted)
        co_return posted.error();
    co_return std::nullopt;
}

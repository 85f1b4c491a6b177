/*
 * Loads a workspace's objects and facts at once and publishes them as two lists and a phase.
 * load() waits for both answers, then either replaces both lists or reports the failure of the
 * objects request. A counter marks the newest load, and an older one stops before it touches the
 * lists or the phase.
 */
#include "memory_home_view_model.h"

#include "api/api_client.h"
#include "memory_lists.h"
#include "tallowin_kit/text_rules.h"
#include "tallowin_kit/url_encoding.h"

#include <QPointer>

MemoryHomeViewModel::MemoryHomeViewModel(APIClient &api, QString workspaceId, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_workspaceId(std::move(workspaceId))
{ }

QCoro::Task<> MemoryHomeViewModel::load()
{
    // The model can be destroyed while the coroutine is suspended; the QPointer then turns null,
    // where a plain this would dangle.
    QPointer<MemoryHomeViewModel> self(this);
    const int token = ++m_loadToken;
    setPhase({});
    // Both in flight at once; the objects first.
    QCoro::Task<APIResult<QList<MemoryObjectDTO>>> objectsRequest
        = readFirstRecords<QList<MemoryObjectDTO>>(m_api, objectsReading(m_workspaceId));
    QCoro::Task<APIResult<QList<MemoryFactDTO>>> factsRequest
        = readFirstRecords<QList<MemoryFactDTO>>(m_api, factsReading(m_workspaceId));
    APIResult<QList<MemoryFactDTO>> facts = co_await std::move(factsRequest);
    APIResult<QList<MemoryObjectDTO>> objects = co_await std::move(objectsRequest);
    // self is tested first because m_loadToken is itself a member. If load() runs twice, the first
    // holds token 1 while the member is 2, so the first ends here without a change.
    if (!self || token != m_loadToken)
        co_return;
    if (!objects) {
        // The lists of the last good load stay.
        if (const std::optional<QString> text = failureText(objects.error()))
            setPhase(Phase::failed(*text));
        co_return;
    }
    // A failed facts request is no facts, and is not shown.
    m_facts = facts ? std::move(facts).value() : QList<MemoryFactDTO>();
    m_objects = std::move(objects).value();
    // Sent only after both members are replaced, so a slot reading facts() and objects() sees one
    // and the same load.
    Q_EMIT listsChanged();
    // One object is enough for Loaded, even when the facts request failed; Empty needs both lists
    // empty.
    setPhase(
        {m_facts.isEmpty() && m_objects.isEmpty() ? Phase::Case::Empty : Phase::Case::Loaded, {}});
}

RecordsReading MemoryHomeViewModel::objectsReading(const QString &workspaceId)
{
    return {MemoryLists::objects(workspaceId, true), listLimit};
}

RecordsReading MemoryHomeViewModel::factsReading(const QString &workspaceId)
{
    return {MemoryLists::facts(workspaceId), listLimit};
}

std::optional<QString> MemoryHomeViewModel::failureText(const APIError &error)
{
    switch (error.kind()) {
    case APIError::Kind::Unauthorized:
        return QStringLiteral("Your session expired. Sign in to view this.");
    case APIError::Kind::Forbidden:
        return QStringLiteral("You don't have access to this workspace's memory.");
    case APIError::Kind::NotFound:
        return QStringLiteral("This workspace no longer exists.");
    case APIError::Kind::RateLimited:
        return QStringLiteral("Too many requests. Try again in a moment.");
    case APIError::Kind::Server:
        return TallowinKit::TextRules::shownMessage(error.message());
    case APIError::Kind::Offline:
        return QStringLiteral("You're offline. Reconnect to load what the AI remembers.");
    case APIError::Kind::Decoding:
        return QStringLiteral("This memory couldn't be read.");
    case APIError::Kind::Cancelled:
        break;
    }
    return std::nullopt;
}

void MemoryHomeViewModel::setPhase(const Phase &phase)
{
    // Calling load() while the phase is already Loading therefore emits no phaseChanged.
    if (m_phase == phase)
        return;
    m_phase = phase;
    Q_EMIT phaseChanged();
}

/*
 * Drives the credentials sheet: a change marks the model busy, calls the service, publishes the
 * outcome and, on success, reloads the listing before it clears busy. A creation or rotation
 * reveals its URL before that reload, so a failed listing can't lose it. Calls that wait hold a
 * QPointer and test it before touching the model again, because the model may be destroyed
 * meanwhile. `changed` doesn't say what changed, so listeners have to reread the model.
 */
#include "rooms/setup/room_credentials_model.h"

#include <QPointer>

RoomCredentialsModel::RoomCredentialsModel(RoomCredentialService &service, QString workspaceId,
                                           QString roomId, QObject *parent)
    : QObject(parent)
    , m_service(service)
    , m_workspaceId(std::move(workspaceId))
    , m_roomId(std::move(roomId))
{ }

// An equal value is ignored, so `changed` goes out only for a real change; the three setters below
// do the same.
void RoomCredentialsModel::setConfirming(std::optional<Confirming> confirming)
{
    if (confirming == m_confirming)
        return;
    m_confirming = std::move(confirming);
    Q_EMIT changed();
}

void RoomCredentialsModel::setRevealed(std::optional<Revealed> revealed)
{
    if (revealed == m_revealed)
        return;
    m_revealed = std::move(revealed);
    Q_EMIT changed();
}

void RoomCredentialsModel::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    Q_EMIT changed();
}

void RoomCredentialsModel::setError(std::optional<QString> error)
{
    if (error == m_error)
        return;
    m_error = std::move(error);
    Q_EMIT changed();
}

RoomCredentialsModel::Revealed
RoomCredentialsModel::revealing(const RoomCredentialCreatedDTO &created) const
{
    return Revealed {created.credential.name, created.url,
                     kind().guided ? remoteAgentGuideURL(created) : QString()};
}

QCoro::Task<> RoomCredentialsModel::load()
{
    QPointer<RoomCredentialsModel> self(this);
    // Numbers this request: if a second load starts while the first waits, the counter reads 2 and
    // the first, holding 1, is dropped whichever reply comes back first.
    const quint64 listing = ++m_listing;
    QCoro::Task<APIResult<QList<RoomCredentialDTO>>> listed
        = m_service.list(m_workspaceId, m_roomId);
    APIResult<QList<RoomCredentialDTO>> result = co_await listed;
    // `self` is tested first, since `m_listing` can't be read from a destroyed model.
    if (!self || listing != m_listing)
        co_return;
    if (result) {
        m_credentials = std::move(result.value());
        m_unavailable = false;
        m_error.reset();
    } else {
        // Other failures leave `m_unavailable` as it was, and no failure clears the credentials
        // already listed.
        if (result.error().kind() == APIError::Kind::NotFound)
            m_unavailable = true;
        m_error = kind().errorText(result.error(), true);
    }
    // Set after a failure too: it says that a listing has ended, not that it worked.
    m_loaded = true;
    Q_EMIT changed();
}

QCoro::Task<bool> RoomCredentialsModel::create(QString name)
{
    const std::optional<QString> tidied = kind().tidiedName(name);
    if (!tidied || m_busy)
        co_return false;
    QPointer<RoomCredentialsModel> self(this);
    setBusy(true);
    QCoro::Task<APIResult<RoomCredentialCreatedDTO>> creating
        = m_service.create(m_workspaceId, m_roomId, *tidied);
    const APIResult<RoomCredentialCreatedDTO> result = co_await creating;
    if (!self)
        co_return false;
    if (!result) {
        setError(kind().errorText(result.error(), false));
        setBusy(false);
        co_return false;
    }
    setRevealed(revealing(result.value()));
    setError(std::nullopt);
    QCoro::Task<> reload = load();
    co_await reload;
    // The server has already created the credential, so the answer is true even if the model has
    // gone.
    if (!self)
        co_return true;
    setBusy(false);
    co_return true;
}

QCoro::Task<> RoomCredentialsModel::confirm()
{
    if (!m_confirming || m_busy)
        co_return;
    // Copied because `setConfirming` below clears the member it comes from.
    const Confirming pending = *m_confirming;
    QPointer<RoomCredentialsModel> self(this);
    setConfirming(std::nullopt);
    setBusy(true);
    QCoro::Task<std::optional<APIError>> performing = perform(pending.verb, pending.id);
    const std::optional<APIError> failure = co_await performing;
    if (!self)
        co_return;
    if (failure) {
        setError(kind().errorText(*failure, false));
        setBusy(false);
        co_return;
    }
    setError(std::nullopt);
    QCoro::Task<> reload = load();
    co_await reload;
    if (!self)
        co_return;
    setBusy(false);
}

// An empty result means success. The record a revocation returns goes unused, because `confirm`
// reloads the listing afterwards.
QCoro::Task<std::optional<APIError>> RoomCredentialsModel::perform(Verb verb, QString id)
{
    QPointer<RoomCredentialsModel> self(this);
    if (verb == Verb::Revoke) {
        QCoro::Task<APIResult<RoomCredentialDTO>> revoking
            = m_service.revoke(m_workspaceId, m_roomId, id);
        const APIResult<RoomCredentialDTO> result = co_await revoking;
        if (!result)
            co_return result.error();
        co_return std::nullopt;
    }
    QCoro::Task<APIResult<RoomCredentialCreatedDTO>> rotating
        = m_service.rotate(m_workspaceId, m_roomId, id);
    const APIResult<RoomCredentialCreatedDTO> result = co_await rotating;
    if (!result)
        co_return result.error();
    // The check covers `revealing` as well, which reads the kind through `this`; if the model is
    // gone, the rotation still counts as done.
    if (self)
        self->setRevealed(revealing(result.value()));
    co_return std::nullopt;
}

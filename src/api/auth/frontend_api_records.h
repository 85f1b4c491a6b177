#pragma once

#include "hosted_auth_client.h"
#include "hosted_auth_records.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>
#include <utility>

// Reading and writing the hosted service's Frontend API: its origin from the publishable key,
// form bodies, and the records of its replies. Pure functions; lenient where the service may add
// members, so an unknown strategy or status stays as its text.
namespace FrontendApi {

// "https://<host>" from a key "pk_test_<base64 of host$>" (or "pk_live_"); "http" for a loopback
// host. None when the key does not decode to a host.
std::optional<QUrl> originFromPublishableKey(const QString &publishableKey);

// "application/x-www-form-urlencoded": every name and value percent-encoded.
QByteArray formEncoded(const QList<std::pair<QString, QString>> &fields);

// What one client record says: the client, its active session and user, its current attempts.
struct ClientRecord
{
    QString id;
    std::optional<QString> activeSessionId;
    std::optional<HostedAuthClient::User> user;
    std::optional<HostedAuth::SignIn> signIn;
};

std::optional<ClientRecord> clientRecord(const QJsonObject &client);
HostedAuth::SignIn signIn(const QJsonObject &attempt);
HostedAuth::SignUp signUp(const QJsonObject &attempt);
HostedAuth::InstanceSettings instanceSettings(const QJsonObject &environment);

// The refusal an error body {"errors": [{code, message, long_message}]} describes: the first
// error's long message, else its message, else a generic text.
HostedAuth::AuthError serviceError(int httpStatus, const QByteArray &body);

// The "exp" claim of a session token (a JWT), when it has one.
std::optional<QDateTime> tokenExpiry(const QString &token);

} // namespace FrontendApi

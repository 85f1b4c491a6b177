#include "hosted_auth.h"

#include "cloud_state.h"

#include <QUuid>

namespace LocalCloud {

QString HostedAuthStandIn::publishableKey(const QUrl &origin)
{
    const QString hostAndPort = origin.host()
        + (origin.port() > 0 ? QStringLiteral(":%1").arg(origin.port()) : QString());
    return QStringLiteral("pk_test_")
        + QString::fromLatin1((hostAndPort + QLatin1Char('$')).toUtf8().toBase64());
}

const AuthAccount &HostedAuthStandIn::addAccount(AuthAccount account)
{
    if (account.id.isEmpty())
        account.id = QStringLiteral("user_") + QUuid::createUuid().toString(QUuid::Id128);
    if (account.firstFactors.isEmpty()) {
        if (account.password)
            account.firstFactors.append(QStringLiteral("password"));
        account.firstFactors.append(QStringLiteral("email_code"));
    }
    UserRecord record;
    record.emailAddress = {QStringLiteral("idn_%1").arg(nextIdentification++), account.email};
    if (account.phone)
        record.phoneNumber
            = Identification {QStringLiteral("idn_%1").arg(nextIdentification++), *account.phone};
    record.account = std::move(account);
    users.append(std::move(record));
    return users.last().account;
}

void HostedAuthStandIn::setProviderAccount(const QString &provider, const QString &email)
{
    providerAccounts.insert(provider, email);
}

std::optional<QString> HostedAuthStandIn::lastCode(const QString &address) const
{
    const auto it = sentCodes.constFind(address);
    return it == sentCodes.constEnd() ? std::nullopt : std::optional<QString>(*it);
}

std::optional<QUrl> HostedAuthStandIn::lastEmailLink(const QString &email) const
{
    const auto it = sentLinks.constFind(email);
    return it == sentLinks.constEnd() ? std::nullopt : std::optional<QUrl>(*it);
}

std::optional<QString> HostedAuthStandIn::sessionStatus(const QString &sessionId) const
{
    const auto it = sessions.constFind(sessionId);
    return it == sessions.constEnd() ? std::nullopt : std::optional<QString>(it->status);
}

std::optional<QString> HostedAuthStandIn::userIdForEmail(const QString &email) const
{
    for (const UserRecord &user : users) {
        if (user.emailAddress.value.compare(email, Qt::CaseInsensitive) == 0)
            return user.account.id;
    }
    return std::nullopt;
}

void HostedAuthStandIn::expireSessionTokens()
{
    if (!cloud)
        return;
    for (const QString &token : std::as_const(m_issuedTokens))
        cloud->expireUserToken(token);
}

HostedAuthStandIn::UserRecord *HostedAuthStandIn::userById(const QString &id)
{
    for (UserRecord &user : users) {
        if (user.account.id == id)
            return &user;
    }
    return nullptr;
}

HostedAuthStandIn::UserRecord *HostedAuthStandIn::userByEmail(const QString &email)
{
    for (UserRecord &user : users) {
        if (user.emailAddress.value.compare(email, Qt::CaseInsensitive) == 0)
            return &user;
    }
    return nullptr;
}

QString HostedAuthStandIn::issueClientToken(const QString &clientId)
{
    // Older tokens of the client stay valid: replies to overlapping requests each rotate it.
    const QString token = QStringLiteral("ct_") + QUuid::createUuid().toString(QUuid::Id128);
    clientTokens.insert(token, clientId);
    m_lastClientToken = token;
    return token;
}

} // namespace LocalCloud

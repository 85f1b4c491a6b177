#include "hosted_auth.h"

#include "cloud_state.h"

#include <QJsonArray>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QUuid>

namespace LocalCloud {

namespace {

// Applies to new digests only. Each digest carries its own round count, so changing this leaves
// existing ones verifiable.
constexpr int passwordRounds = 100'000;

QByteArray passwordKey(const QString &password, const QByteArray &salt, int rounds)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                              rounds, 32);
}

QString newPasswordDigest(const QString &password)
{
    QByteArray salt(16, Qt::Uninitialized);
    // Fills the 16 bytes as four 32-bit words. The salt's size must stay a multiple of 4, or the
    // last bytes would remain uninitialized.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()),
                                          salt.size() / 4);
    // Gives four parts divided by "$": scheme, rounds, salt and key. Hex never contains "$", so
    // passwordMatches can split on it and expect exactly four.
    return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
        .arg(passwordRounds)
        .arg(QString::fromLatin1(salt.toHex()),
             QString::fromLatin1(passwordKey(password, salt, passwordRounds).toHex()));
}

QJsonObject keptIdentification(const HostedAuthStandIn::Identification &identification)
{
    return {{QStringLiteral("id"), identification.id},
            {QStringLiteral("value"), identification.value}};
}

HostedAuthStandIn::Identification restoredIdentification(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    return {object.value(QStringLiteral("id")).toString(),
            object.value(QStringLiteral("value")).toString()};
}

} // namespace

// A clear password, when set, decides alone and the digest is not consulted. An account with
// neither matches no password, and a digest that does not parse counts as a mismatch rather than
// an error.
bool HostedAuthStandIn::passwordMatches(const AuthAccount &account, const QString &password)
{
    if (account.password)
        return *account.password == password;
    if (!account.passwordDigest)
        return false;
    const QStringList parts = account.passwordDigest->split(u'$');
    if (parts.size() != 4 || parts[0] != QLatin1String("pbkdf2-sha256"))
        return false;
    bool numeric = false;
    // Uses the rounds stored with the digest, not passwordRounds, since the key only comes out the
    // same with the count it was made with.
    const int rounds = parts[1].toInt(&numeric);
    if (!numeric || rounds <= 0)
        return false;
    // toHex writes lower case, as it did when the digest was made, so the two texts can be
    // compared directly.
    return passwordKey(password, QByteArray::fromHex(parts[2].toLatin1()), rounds).toHex()
        == parts[3].toLatin1();
}

// Builds the row a user is kept as. A clear password is never written: its digest goes in its
// place, made on first need and remembered per account id.
QJsonObject HostedAuthStandIn::userRow(const UserRecord &user) const
{
    const AuthAccount &account = user.account;
    std::optional<QString> digest = account.passwordDigest;
    if (account.password) {
        auto &made = m_passwordDigests[account.id];
        // Each new digest has a random salt and costs 100,000 rounds, so without this memory an
        // unchanged user would yield a different row, slowly, at every call. A changed password no
        // longer equals the remembered one and forces a new digest.
        if (made.first != *account.password || made.second.isEmpty())
            made = {*account.password, newPasswordDigest(*account.password)};
        digest = made.second;
    }
    QJsonObject row {
        {QStringLiteral("id"), account.id},
        {QStringLiteral("email"), account.email},
        {QStringLiteral("password_digest"), keptText(digest)},
        {QStringLiteral("first_factors"), QJsonArray::fromStringList(account.firstFactors)},
        {QStringLiteral("second_factors"), QJsonArray::fromStringList(account.secondFactors)},
        {QStringLiteral("phone"), keptText(account.phone)},
        {QStringLiteral("needs_new_password"), account.needsNewPassword},
        {QStringLiteral("needs_device_verification"), account.needsDeviceVerification},
        {QStringLiteral("device_verification_factors"),
         QJsonArray::fromStringList(account.deviceVerificationFactors)},
        {QStringLiteral("email_address"), keptIdentification(user.emailAddress)}};
    // The key is left out when there is no phone number, and restore relies on its presence to
    // tell the two cases apart.
    if (user.phoneNumber)
        row.insert(QStringLiteral("phone_number"), keptIdentification(*user.phoneNumber));
    return row;
}

void HostedAuthStandIn::keep(KeptRows &rows) const
{
    for (const char *kind :
         {"identifications", "user", "client", "client-token", "session", "provider-account"})
        keepUnder({QLatin1String(kind)}, rows);
}

// Writes the rows whose key begins with the prefix. The first segment names the kind and an
// optional second one narrows it: {"user"} writes every user, {"user", id} just that one. keep
// covers everything by calling this once per kind, so a new kind must be added to its list as well
// as here and in restore.
void HostedAuthStandIn::keepUnder(const QStringList &prefix, KeptRows &rows) const
{
    const QString kind = prefix.value(0);
    if (kind == QLatin1String("identifications")) {
        rows.put({kind}, {{QStringLiteral("next"), nextIdentification}});
    } else if (kind == QLatin1String("user")) {
        for (const UserRecord &user : users) {
            if (prefix.size() < 2 || prefix[1] == user.account.id)
                rows.append({kind, user.account.id}, userRow(user));
        }
    }
    clients.keepUnder(prefix, rows, [](const ClientRecord &client) {
        return QJsonObject {
            {QStringLiteral("id"), client.id},
            {QStringLiteral("last_active_session_id"), client.lastActiveSessionId},
            {QStringLiteral("trusted"), client.trusted},
            {QStringLiteral("transferable_email"), keptText(client.transferableEmail)},
            {QStringLiteral("transferable_provider"), keptText(client.transferableProvider)}};
    });
    // The row's value holds only the client id; the token's digest is in the row's key, from which
    // restore reads it.
    clientTokens.keepUnder(prefix, rows, [](const QString &clientId) {
        return QJsonObject {{QStringLiteral("client_id"), clientId}};
    });
    sessions.keepUnder(prefix, rows, [](const SessionRecord &session) {
        return QJsonObject {
            {QStringLiteral("id"), session.id},
            {QStringLiteral("client_id"), session.clientId},
            {QStringLiteral("user_id"), session.userId},
            {QStringLiteral("status"), session.status},
            {QStringLiteral("token_digests"), QJsonArray::fromStringList(session.tokenDigests)}};
    });
    providerAccounts.keepUnder(prefix, rows, [](const QString &email) {
        return QJsonObject {{QStringLiteral("email"), email}};
    });
}

// Returns the kept state to empty so that restore can fill it. m_tokensOfClient is derived from
// the client tokens and has to be cleared with them, or it would list digests that no longer
// exist.
void HostedAuthStandIn::forgetKept()
{
    users.clear();
    clients.forget();
    clientTokens.forget();
    m_tokensOfClient.clear();
    sessions.forget();
    providerAccounts.forget();
    nextIdentification = 1;
}

// Rebuilds the records from rows, choosing by the first key segment; a row of an unknown kind is
// passed over. Users are appended without a check for an existing id, so restoring over a filled
// state would duplicate them.
void HostedAuthStandIn::restore(const KeptRows &rows)
{
    for (const KeptRows::Row &row : rows.rows()) {
        const QString kind = row.segment(0);
        const QJsonObject &value = row.object;
        const auto text
            = [&value](const char *key) { return value.value(QLatin1String(key)).toString(); };
        if (kind == QLatin1String("identifications")) {
            // Taking the larger value keeps the counter from moving back and handing out an
            // identification id twice. A missing number reads as 0 and changes nothing.
            nextIdentification
                = std::max(nextIdentification, value.value(QStringLiteral("next")).toInt());
        } else if (kind == QLatin1String("user")) {
            UserRecord user;
            user.account.id = text("id");
            user.account.email = text("email");
            // Only the digest comes back. The account's clear password stays unset, which sends
            // passwordMatches down its digest path.
            user.account.passwordDigest
                = restoredText(value.value(QStringLiteral("password_digest")));
            user.account.firstFactors
                = restoredStrings(value.value(QStringLiteral("first_factors")));
            user.account.secondFactors
                = restoredStrings(value.value(QStringLiteral("second_factors")));
            user.account.phone = restoredText(value.value(QStringLiteral("phone")));
            user.account.needsNewPassword
                = value.value(QStringLiteral("needs_new_password")).toBool();
            user.account.needsDeviceVerification
                = value.value(QStringLiteral("needs_device_verification")).toBool();
            user.account.deviceVerificationFactors
                = restoredStrings(value.value(QStringLiteral("device_verification_factors")));
            user.emailAddress
                = restoredIdentification(value.value(QStringLiteral("email_address")));
            if (value.contains(QStringLiteral("phone_number")))
                user.phoneNumber
                    = restoredIdentification(value.value(QStringLiteral("phone_number")));
            users.append(user);
        } else if (kind == QLatin1String("client")) {
            ClientRecord client;
            client.id = text("id");
            client.lastActiveSessionId = text("last_active_session_id");
            client.trusted = value.value(QStringLiteral("trusted")).toBool();
            client.transferableEmail
                = restoredText(value.value(QStringLiteral("transferable_email")));
            client.transferableProvider
                = restoredText(value.value(QStringLiteral("transferable_provider")));
            clients.restored(client.id, client);
        } else if (kind == QLatin1String("client-token")) {
            clientTokens.restored(row.segment(1), text("client_id"));
            // No row holds this per-client list, so it is rebuilt from the token rows.
            // issueClientToken needs it to count and retire a client's tokens.
            m_tokensOfClient[text("client_id")].append(row.segment(1));
        } else if (kind == QLatin1String("session")) {
            sessions.restored(
                text("id"),
                SessionRecord {text("id"), text("client_id"), text("user_id"), text("status"),
                               restoredStrings(value.value(QStringLiteral("token_digests")))});
        } else if (kind == QLatin1String("provider-account")) {
            providerAccounts.restored(row.segment(1), text("email"));
        }
    }
}

// Encodes the host, the port if there is one, and a closing "$" in base64 after the prefix: host
// localhost with port 8080 encodes "localhost:8080$". QUrl reports -1 for an absent port, which
// drops the colon too.
QString HostedAuthStandIn::publishableKey(const QUrl &origin)
{
    const QString hostAndPort = origin.host()
        + (origin.port() > 0 ? QStringLiteral(":%1").arg(origin.port()) : QString());
    return QStringLiteral("pk_test_")
        + QString::fromLatin1((hostAndPort + QLatin1Char('$')).toUtf8().toBase64());
}

// Completes the account with an id and sign-in factors where these are empty, then stores it. The
// returned reference points into users, so it should not be held across later changes to that
// list.
const AuthAccount &HostedAuthStandIn::addAccount(AuthAccount account)
{
    if (account.id.isEmpty())
        account.id = QStringLiteral("user_") + QUuid::createUuid().toString(QUuid::Id128);
    // Factors the caller chose are left alone. Otherwise email_code is always offered, with
    // password ahead of it only if a clear password is set.
    if (account.firstFactors.isEmpty()) {
        if (account.password)
            account.firstFactors.append(QStringLiteral("password"));
        account.firstFactors.append(QStringLiteral("email_code"));
    }
    UserRecord record;
    // The email takes its number before the phone: on a fresh state they get idn_1 and idn_2. Both
    // are read from account here because it is moved from below.
    record.emailAddress = {QStringLiteral("idn_%1").arg(nextIdentification++), account.email};
    if (account.phone)
        record.phoneNumber
            = Identification {QStringLiteral("idn_%1").arg(nextIdentification++), *account.phone};
    record.account = std::move(account);
    // The counter has its own row, so it must be marked too; if it were not saved, ids could
    // repeat after a restart. The user's id is read before record is moved away.
    changes.touch({QStringLiteral("identifications")});
    changes.appended({QStringLiteral("user"), record.account.id});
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

// Has no effect until a cloud is set. The issued tokens stay listed, so a second call passes the
// same ones again.
void HostedAuthStandIn::expireSessionTokens()
{
    if (!cloud)
        return;
    for (const QString &token : std::as_const(m_issuedTokens))
        cloud->expireUserToken(token);
}

// Marks the user's row as changed before handing out the pointer, because edits made through it
// cannot be noticed here. A caller that only reads therefore still causes a save; userIdForEmail
// avoids this by not going through here.
HostedAuthStandIn::UserRecord *HostedAuthStandIn::changedUser(UserRecord &user)
{
    changes.touch({QStringLiteral("user"), user.account.id});
    return &user;
}

HostedAuthStandIn::UserRecord *HostedAuthStandIn::userById(const QString &id)
{
    for (UserRecord &user : users) {
        if (user.account.id == id)
            return changedUser(user);
    }
    return nullptr;
}

// Compares without regard to case and returns the first match, or null. The pointer leads into
// users and lasts only while that list is not altered.
HostedAuthStandIn::UserRecord *HostedAuthStandIn::userByEmail(const QString &email)
{
    for (UserRecord &user : users) {
        if (user.emailAddress.value.compare(email, Qt::CaseInsensitive) == 0)
            return changedUser(user);
    }
    return nullptr;
}

HostedAuthStandIn::ClientRecord *HostedAuthStandIn::clientOfToken(const QString &token)
{
    if (token.isEmpty())
        return nullptr;
    // Tokens are stored under their digest, so the presented one has to be digested the same way
    // before the lookup.
    const auto id = clientTokens.constFind(secretDigest(token));
    if (id == clientTokens.constEnd())
        return nullptr;
    // Asks for the record through edit rather than a const lookup, since callers receive a pointer
    // they may write through.
    return clients.edit(*id);
}

// Only the digest enters the table. The clear token exists in the return value and
// m_lastClientToken, and cannot be recovered from the kept rows.
QString HostedAuthStandIn::issueClientToken(const QString &clientId)
{
    const QString token = QStringLiteral("ct_") + QUuid::createUuid().toString(QUuid::Id128);
    const QString digest = secretDigest(token);
    clientTokens.insert(digest, clientId);
    QStringList &issued = m_tokensOfClient[clientId];
    issued.append(digest);
    // Retires the oldest tokens from the front, in the list and the table together. With a cap of
    // 3, issuing a fourth token ends the first, while the other two keep working beside the new
    // one.
    while (issued.size() > keptClientTokens)
        clientTokens.remove(issued.takeFirst());
    m_lastClientToken = token;
    return token;
}

} // namespace LocalCloud

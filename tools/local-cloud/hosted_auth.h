#pragma once

#include "kept_records.h"
#include "kept_rows.h"
#include "state_keeping.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <optional>

namespace LocalCloud {

class CloudState;

// An account of the hosted-authentication stand-in and the factors it offers.
struct AuthAccount
{
    QString id; // "user_<uuid>" when left empty
    QString email;
    std::optional<QString> password;
    // What the state file keeps of a password ("pbkdf2-sha256$<rounds>$<salt>$<key>", the last
    // two in hexadecimal): an account restored from it has this and no password.
    std::optional<QString> passwordDigest;
    // First factors offered after the identifier, in order: "password", "email_code",
    // "email_link", "phone_code", "passkey", "enterprise_sso", "oauth_<provider>".
    QStringList firstFactors;
    // Second factors: "totp", "email_code", "phone_code", "backup_code".
    QStringList secondFactors;
    std::optional<QString> phone;
    QString totpCode = QStringLiteral("123456"); // what the authenticator app shows
    QStringList backupCodes;
    bool needsNewPassword = false;
    // A new client must verify the device after the first factor, with these second factors.
    bool needsDeviceVerification = false;
    QStringList deviceVerificationFactors {QStringLiteral("email_code")};
};

// One social connection of the instance settings.
struct AuthSocialConnection
{
    QString strategy; // "oauth_google"
    QString name; // empty: none sent
    bool enabled = true;
    bool authenticatable = true;
};

// The instance settings the environment record carries.
struct AuthInstanceSettings
{
    QString preferredSignInStrategy = QStringLiteral("password");
    QList<AuthSocialConnection> socialConnections {
        {QStringLiteral("oauth_google"), QStringLiteral("Google")},
        {QStringLiteral("oauth_github"), QStringLiteral("GitHub")}};
    bool legalConsentRequired = true;
    // Fields a new account needs beyond a verified e-mail address ("phone_number").
    QStringList signUpRequires;
};

// The stand-in of the hosted-authentication service: the subset of its Frontend API that the
// desktop client speaks, served under "/v1" by the same server (its address is the origin the
// publishable key names). Reach it as server.auth(); tests read what it "sent" here. Kept in the
// state file: accounts (passwords by their digests, the authenticator's code and backup codes
// left to the run that seeded them), clients with their tokens' digests, sessions and the
// providers' accounts; a sign-in or sign-up under way, what was "sent" and the settings start
// afresh in every run.
class HostedAuthStandIn
{
public:
    static inline const QString keptAs = QStringLiteral("hosted-auth");
    void keep(KeptRows &rows) const;
    void keepUnder(const QStringList &prefix, KeptRows &rows) const;
    void restore(const KeptRows &rows);
    ChangedRows &changedRows() { return changes; }
    void forgetKept();
    // Whether `password` is the account's (its own, or the one its digest was made of).
    static bool passwordMatches(const AuthAccount &account, const QString &password);

    // "pk_test_" + base64 of "<host>:<port>$": the key whose Frontend API is `origin`.
    static QString publishableKey(const QUrl &origin);

    AuthInstanceSettings settings;
    std::chrono::seconds sessionTokenLifetime {60};

    // Adds an account; its e-mail address (and phone) get identification ids.
    const AuthAccount &addAccount(AuthAccount account);
    // The account the provider's login page signs in as (its e-mail address); none: the page
    // refuses.
    void setProviderAccount(const QString &provider, const QString &email);

    // The last code "sent" to an e-mail address or phone number.
    std::optional<QString> lastCode(const QString &address) const;
    // The last sign-in link "sent" to an e-mail address.
    std::optional<QUrl> lastEmailLink(const QString &email) const;
    // The last client token handed out ("Authorization" of a reply).
    QString lastClientToken() const { return m_lastClientToken; }
    // The session tokens issued, in order.
    const QStringList &issuedSessionTokens() const { return m_issuedTokens; }
    // "active", "ended", or none for an unknown session.
    std::optional<QString> sessionStatus(const QString &sessionId) const;
    std::optional<QString> userIdForEmail(const QString &email) const;

    // Every session token issued so far stops being accepted.
    void expireSessionTokens();

    // The routes' state (auth_routes.cpp).
    struct Identification
    {
        QString id;
        QString value;
    };
    struct UserRecord
    {
        AuthAccount account;
        Identification emailAddress;
        std::optional<Identification> phoneNumber;
    };
    struct ClientRecord
    {
        QString id;
        QString signInId;
        QString signUpId;
        QString lastActiveSessionId;
        bool trusted = false; // verified as a device of its user
        // An external account that signed in with no user behind it, until a transfer.
        std::optional<QString> transferableEmail;
        std::optional<QString> transferableProvider;
    };
    struct Verification
    {
        QString status; // "unverified", "verified", "transferable", "failed"
        QString strategy;
        std::optional<QString> code;
        std::optional<QUrl> externalUrl;
    };
    struct SignInRecord
    {
        QString id;
        QString clientId;
        QString status;
        std::optional<QString> identifier;
        std::optional<QString> userId;
        std::optional<Verification> firstFactor;
        std::optional<Verification> secondFactor;
        std::optional<QString> createdSessionId;
        QString redirectUrl;
        QString oauthState;
        QString provider;
        std::optional<QString> nonce;
        std::optional<QString> externalEmail;
        std::optional<QString> linkToken;
    };
    struct SignUpRecord
    {
        QString id;
        QString clientId;
        QString status;
        QString email;
        std::optional<QString> password;
        bool legalAccepted = false;
        bool emailVerified = false;
        std::optional<QString> pendingCode;
        std::optional<QString> provider;
        std::optional<QString> createdSessionId;
        std::optional<QString> createdUserId;
    };
    struct SessionRecord
    {
        QString id;
        QString clientId;
        QString userId;
        QString status;
        QStringList tokenDigests; // of the session tokens still accepted
    };

    // A record changed is reached through these, which record it for the next save (a user
    // through userById or userByEmail).
    ChangedRows changes;
    QList<UserRecord> users;
    KeptMap<ClientRecord> clients {changes, QStringLiteral("client")};
    // the token's digest -> client id
    KeptMap<QString> clientTokens {changes, QStringLiteral("client-token")};
    QHash<QString, SignInRecord> signIns;
    QHash<QString, SignUpRecord> signUps;
    KeptMap<SessionRecord> sessions {changes, QStringLiteral("session")};
    // provider key -> e-mail address
    KeptMap<QString> providerAccounts {changes, QStringLiteral("provider-account")};
    QHash<QString, QString> sentCodes; // address -> code
    QHash<QString, QUrl> sentLinks; // e-mail address -> link
    int nextIdentification = 1;

    // The user to change (recorded for the next save), or null.
    UserRecord *userById(const QString &id);
    UserRecord *userByEmail(const QString &email);
    // The client a client token names, or null.
    ClientRecord *clientOfToken(const QString &token);
    // A fresh client token for the client, remembered as the last one handed out. The client's
    // tokens stay valid for its next rotations too (replies to overlapping requests each rotate
    // it), and the one rotated past the newest `keptClientTokens` is let go: a client's tokens
    // stay few however often it calls, rather than growing by one at every reply.
    QString issueClientToken(const QString &clientId);
    static constexpr qsizetype keptClientTokens = 16;
    void recordSessionToken(const QString &token) { m_issuedTokens.append(token); }
    // Where session tokens are accepted (set when the routes are registered).
    CloudState *cloud = nullptr;

private:
    QJsonObject userRow(const UserRecord &user) const;
    UserRecord *changedUser(UserRecord &user);

    QString m_lastClientToken;
    // Client id -> the digests of its tokens in clientTokens, the oldest first (as the file
    // orders them when read back).
    QHash<QString, QStringList> m_tokensOfClient;
    QStringList m_issuedTokens;
    // The digest last made of each account's password, by account id (made once, not per save).
    mutable QHash<QString, std::pair<QString, QString>> m_passwordDigests;
};

} // namespace LocalCloud

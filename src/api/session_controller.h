#pragma once

#include "authentication_provider.h"
#include "token_providing.h"

#include "foundation/hook.h"
#include "tallowin_kit/clock.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class Keyring;
class UserDefaults;

// The sign-in state views observe.
struct AuthState
{
    enum class Kind { Loading, SignedOut, Authenticating, SignedIn, Error };

    Kind kind = Kind::Loading;
    std::optional<AuthUser> user; // SignedIn
    QString message; // Error

    static AuthState loading() { return {Kind::Loading, std::nullopt, {}}; }
    static AuthState signedOut() { return {Kind::SignedOut, std::nullopt, {}}; }
    static AuthState authenticating() { return {Kind::Authenticating, std::nullopt, {}}; }
    static AuthState signedIn(AuthUser user) { return {Kind::SignedIn, std::move(user), {}}; }
    static AuthState error(QString message)
    {
        return {Kind::Error, std::nullopt, std::move(message)};
    }
    bool operator==(const AuthState &) const = default;
};

// Where the hosted-authentication client kept its session items in the keyring. The session
// keeps no token of its own; sign-out only deletes those leftovers.
class TokenStore
{
public:
    virtual ~TokenStore() = default;
    virtual std::optional<QString> accessGroup() const = 0;
    virtual QString serviceId() const = 0;
};

class KeychainTokenStore final : public TokenStore
{
public:
    static inline const QString developmentServiceId
        = QStringLiteral("com.tallowin.session.v1.dev");
    static inline const QString productionServiceId = QStringLiteral("com.tallowin.session.v1");

    explicit KeychainTokenStore(QString serviceId = developmentServiceId,
                                std::optional<QString> accessGroup = std::nullopt)
        : m_serviceId(std::move(serviceId))
        , m_accessGroup(std::move(accessGroup))
    { }
    std::optional<QString> accessGroup() const override { return m_accessGroup; }
    QString serviceId() const override { return m_serviceId; }

private:
    QString m_serviceId;
    std::optional<QString> m_accessGroup;
};

// The application's sign-in session and the bearer-token source of its cloud clients. Lives on
// the main thread for the whole run.
class SessionController
    : public QObject
    , public TokenProviding
{
    Q_OBJECT
    Q_PROPERTY(bool signedIn READ isSignedIn NOTIFY stateChanged)
public:
    static inline const QString lastSignedInUserIdKey
        = QStringLiteral("tallowin.lastSignedInUserId");
    static inline const QString signInFailedMessage
        = QStringLiteral("Sign-in didn't complete. Try again.");
    static constexpr int readinessPolls = 50;
    static constexpr std::chrono::milliseconds readinessPollInterval {100};

    using Callback = std::function<QCoro::Task<>()>;
    // Awaits nothing until its step is installed (the sign-in services install the program's).
    using Step = Hook<QCoro::Task<>()>;

    // Everything given must outlive the controller.
    SessionController(AuthenticationProvider &auth, const TokenStore &tokenStore,
                      UserDefaults &defaults, const Keyring &keyring, TallowinKit::Sleeper &sleeper,
                      QObject *parent = nullptr);
    ~SessionController() override;

    const AuthState &state() const { return m_state; }
    bool isSignedIn() const { return m_state.kind == AuthState::Kind::SignedIn; }
    // A sign-out runs (its purge among its steps), rather than another person's sign-in.
    bool isSigningOut() const { return m_isSigningOut; }

    // Discards everything bound to the previous account; awaited before another user is
    // published and at the end of every sign-out.
    void setOnPurgeIdentity(Callback callback) { m_onPurgeIdentity = std::move(callback); }
    // Hands the client state to its sync at the start of a user-initiated sign-out.
    void setOnSignOutFlush(Callback callback) { m_onSignOutFlush = std::move(callback); }

    // Restores the session, starts observing the provider and settles the first state.
    QCoro::Task<> start();
    // An interactive sign-in; never fails to its caller.
    QCoro::Task<> signIn();
    // The sign-out sequence; a second one while one runs returns at once.
    QCoro::Task<> signOut(bool sessionExpired = false);

    // Deletes the hosted-authentication client's session items of `service` and of the
    // production service. Keyring items have no access groups here; `accessGroup` is unused.
    void purgeAuthKeychainItems(const std::optional<QString> &accessGroup,
                                const QString &service) const;

    QCoro::Task<std::optional<QString>> currentToken() override;
    QCoro::Task<TokenRefreshResult> refreshToken() override;
    QCoro::Task<> handleUnauthorized() override;

Q_SIGNALS:
    void stateChanged();

private:
    QCoro::Task<> refreshState();
    QCoro::Task<> applySignedInUser(AuthUser user);
    void startObserving();
    QCoro::Task<> observe(AuthSignalStream stream);
    void setState(AuthState state);

    AuthenticationProvider &m_auth;
    const TokenStore &m_tokenStore;
    UserDefaults &m_defaults;
    const Keyring &m_keyring;
    TallowinKit::Sleeper &m_sleeper;
    AuthState m_state;
    Step m_onPurgeIdentity {[]() -> QCoro::Task<> { co_return; }};
    Step m_onSignOutFlush {[]() -> QCoro::Task<> { co_return; }};
    bool m_isSigningOut = false;
    AuthSignalStream m_observedStream = AuthSignalStream::finishedQueue();
    // Last: its waits are cut short first as it goes.
    TallowinKit::OwnerLifetime m_lifetime;
};

/*
 * Turns the answers of an authentication provider into one published AuthState, and runs the steps
 * around a sign-in, a change of user and a sign-out. start() restores the session, begins to
 * listen and settles the first state. From then on a signal leads through observe() to
 * refreshState(), which asks the provider afresh and ignores what the signal says. Coroutines that
 * use members after a wait hold a QPointer and check it first, since the controller may be
 * destroyed while they are suspended.
 */
#include "session_controller.h"

#include "api/credentials/keyring.h"
#include "api_logging.h"
#include "foundation/user_defaults.h"

#include <QPointer>

namespace {
const QString productionSessionService = QStringLiteral("com.tallowin.session.v1");
const QString sessionTokenAccount = QStringLiteral("clerk-session-token");
const QString sessionIdAccount = QStringLiteral("clerk-session-id");
} // namespace

SessionController::SessionController(AuthenticationProvider &auth, const TokenStore &tokenStore,
                                     UserDefaults &defaults, const Keyring &keyring,
                                     TallowinKit::Sleeper &sleeper, QObject *parent)
    : QObject(parent)
    , m_auth(auth)
    , m_tokenStore(tokenStore)
    , m_defaults(defaults)
    , m_keyring(keyring)
    , m_sleeper(sleeper)
{ }

SessionController::~SessionController()
{
    m_observedStream.close();
}

void SessionController::setState(AuthState state)
{
    // Observers are told even when the same user is published again.
    m_state = std::move(state);
    Q_EMIT stateChanged();
}

QCoro::Task<> SessionController::start()
{
    QPointer<SessionController> self = this;
    co_await m_auth.restoreSession();
    if (!self)
        co_return;
    startObserving();
    const std::optional<AuthUser> user = co_await m_auth.currentUser();
    if (!self)
        co_return;
    if (!user) {
        // Without a user the provider may still be loading, so it is asked up to 50 times, 100 ms
        // apart: about five seconds of sleeping at most.
        for (int poll = 0; poll < readinessPolls; ++poll) {
            const bool loaded = co_await m_auth.isLoaded();
            if (!self)
                co_return;
            if (loaded)
                break;
            const TallowinKit::CancellationToken going = m_lifetime.token();
            co_await m_sleeper.sleep(readinessPollInterval, going);
            if (!self)
                co_return;
        }
    }
    co_await refreshState();
}

QCoro::Task<> SessionController::refreshState()
{
    QPointer<SessionController> self = this;
    const std::optional<AuthUser> user = co_await m_auth.currentUser();
    if (!self)
        co_return;
    if (user) {
        co_await applySignedInUser(*user);
        co_return;
    }
    // No user means signed out only once the provider has loaded; before that the state stays at
    // loading.
    const bool loaded = co_await m_auth.isLoaded();
    if (self)
        setState(loaded ? AuthState::signedOut() : AuthState::loading());
}

QCoro::Task<> SessionController::applySignedInUser(AuthUser user)
{
    QPointer<SessionController> self = this;
    const QString previous = m_defaults.stringValue(lastSignedInUserIdKey);
    // With "a" stored, "b" signing in purges first; "a" again, or nothing stored, does not.
    if (!previous.isEmpty() && previous != user.id) {
        const Step purge = m_onPurgeIdentity;
        co_await purge();
        if (!self)
            co_return;
    }
    // Stored only after the purge, so if the controller goes during it, the old id remains and the
    // next sign-in of another user purges again.
    m_defaults.setValue(lastSignedInUserIdKey, user.id);
    setState(AuthState::signedIn(std::move(user)));
}

void SessionController::startObserving()
{
    // The previous observation ends (a second start), as it does when the controller goes.
    m_observedStream.close();
    m_observedStream = m_auth.authEvents();
    // Not awaited: the loop runs on beside start() until its stream ends.
    observe(m_observedStream);
}

QCoro::Task<> SessionController::observe(AuthSignalStream stream)
{
    QPointer<SessionController> self = this;
    for (;;) {
        const std::optional<AuthSignal> signal = co_await stream.next();
        if (!signal || !self)
            co_return;
        co_await refreshState();
    }
}

QCoro::Task<> SessionController::signIn()
{
    QPointer<SessionController> self = this;
    setState(AuthState::authenticating());
    const APIResult<AuthUser> outcome = co_await m_auth.signIn();
    if (!self)
        co_return;
    if (outcome) {
        co_await applySignedInUser(outcome.value());
    } else if (outcome.error().kind() == APIError::Kind::Cancelled) {
        // A cancelled sign-in is no error; the provider's answer replaces the authenticating
        // state.
        co_await refreshState();
    } else {
        setState(AuthState::error(signInFailedMessage));
    }
}

QCoro::Task<> SessionController::signOut(bool sessionExpired)
{
    if (sessionExpired && m_state.kind == AuthState::Kind::SignedOut)
        co_return;
    if (m_isSigningOut)
        co_return;
    // Set before the first wait, so a call arriving during any later step returns above.
    m_isSigningOut = true;
    QPointer<SessionController> self = this;
    // The flush comes before the provider's sign-out, while the session still exists; an expired
    // one skips it.
    if (!sessionExpired) {
        const Step flush = m_onSignOutFlush;
        co_await flush();
        if (!self)
            co_return;
    }
    co_await m_auth.signOut();
    if (!self)
        co_return;
    purgeAuthKeychainItems(m_tokenStore.accessGroup(), m_tokenStore.serviceId());
    const Step purge = m_onPurgeIdentity;
    co_await purge();
    if (!self)
        co_return;
    // The purge has just run, so the next sign-in finds no previous user and does not repeat it.
    m_defaults.remove(lastSignedInUserIdKey);
    setState(AuthState::signedOut());
    // Cleared after the state is published, so slots called directly by stateChanged still see
    // isSigningOut() as true.
    m_isSigningOut = false;
}

void SessionController::purgeAuthKeychainItems(const std::optional<QString> &accessGroup,
                                               const QString &service) const
{
    Q_UNUSED(accessGroup)
    for (const QString &itemService : {service, productionSessionService}) {
        for (const QString &account : {sessionTokenAccount, sessionIdAccount})
            m_keyring.remove(itemService, account); // the outcome does not matter
    }
}

QCoro::Task<std::optional<QString>> SessionController::currentToken()
{
    std::optional<QString> token = co_await m_auth.sessionToken();
    co_return token;
}

QCoro::Task<TokenRefreshResult> SessionController::refreshToken()
{
    TokenRefreshResult result = co_await m_auth.refreshSessionToken();
    co_return result;
}

QCoro::Task<> SessionController::handleUnauthorized()
{
    QPointer<SessionController> self = this;
    const std::optional<AuthUser> user = co_await m_auth.currentUser();
    // While the provider still names a user, an unauthorized reply does not end the session.
    if (!self || user)
        co_return;
    co_await signOut(true);
}

/*
 * Adapts the hosted-authentication client to the interface the session controller drives. User,
 * token and loaded state are read from the client at each call, and its Qt signals are turned into
 * queues a coroutine can await. Signing in starts nothing here: it waits on such a queue until a
 * completion event finds a current user. The client is held weakly, so it is checked before use
 * and its loss gives an empty or finished result.
 */
#include "clerk_sdk_auth_provider.h"

#include "tallowin_kit/cancellation.h"

ClerkSDKAuthProvider::ClerkSDKAuthProvider(HostedAuthClient &client)
    : m_client(&client)
{ }

// Shared by sessionToken() and refreshSessionToken(), which differ only in how they read the
// outcome.
HostedAuthClient::TokenOptions ClerkSDKAuthProvider::tokenOptions()
{
    return HostedAuthClient::TokenOptions {std::nullopt, true, std::chrono::seconds(10)};
}

AsyncQueue<HostedAuthClient::EventKind> ClerkSDKAuthProvider::clientEvents() const
{
    AsyncQueue<HostedAuthClient::EventKind> queue;
    // Without a client, or after its events have ended, no signal would come to finish the queue,
    // so it is finished here and a reader does not wait forever.
    if (!m_client || m_client->eventsEnded()) {
        queue.producer().finish();
        return queue;
    }
    // The forwarding connection lives as long as someone reads the queue.
    auto context = std::make_shared<QObject>();
    const auto producer = queue.producer();
    QObject::connect(m_client, &HostedAuthClient::authEvent, context.get(),
                     [producer](HostedAuthClient::EventKind kind) { producer.push(kind); });
    QObject::connect(m_client, &HostedAuthClient::eventsFinished, context.get(),
                     [producer] { producer.finish(); });
    QObject::connect(m_client, &QObject::destroyed, context.get(),
                     [producer] { producer.finish(); });
    // The queue must hold the context: otherwise the last shared_ptr goes at the return, and Qt
    // drops all three connections with it.
    queue.keepAlive(context);
    return queue;
}

std::optional<AuthUser> ClerkSDKAuthProvider::userOfClient() const
{
    if (!m_client)
        return std::nullopt;
    const std::optional<HostedAuthClient::User> user = m_client->currentUser();
    if (!user)
        return std::nullopt;
    // A user without a primary address is still a signed-in user, with an empty string in its
    // place.
    return AuthUser {user->id, user->primaryEmailAddress.value_or(QString())};
}

QCoro::Task<APIResult<AuthUser>> ClerkSDKAuthProvider::signIn()
{
    TallowinKit::CancellationToken none;
    APIResult<AuthUser> outcome = co_await signIn(none);
    co_return outcome;
}

QCoro::Task<APIResult<AuthUser>>
ClerkSDKAuthProvider::signIn(TallowinKit::CancellationToken cancellation)
{
    const AsyncQueue<HostedAuthClient::EventKind> events = clientEvents();
    if (cancellation) {
        const auto producer = events.producer();
        cancellation->onCancel([producer] { producer.finish(); });
    }
    for (;;) {
        const std::optional<HostedAuthClient::EventKind> event = co_await events.next();
        // Tested after each wake-up, since an event queued earlier may be read after the
        // cancellation; a cancelled wait must not report a sign-in.
        if (!event || TallowinKit::isCancelled(cancellation))
            co_return APIError::cancelled();
        if (*event != HostedAuthClient::EventKind::SignInCompleted
            && *event != HostedAuthClient::EventKind::SignUpCompleted)
            continue;
        // A completion event that finds no current user does not end the wait; the loop goes on to
        // the next event.
        if (std::optional<AuthUser> user = userOfClient())
            co_return *user;
    }
}

QCoro::Task<> ClerkSDKAuthProvider::signOut()
{
    if (m_client)
        co_await m_client->signOut(); // a failed sign-out is ignored
}

QCoro::Task<std::optional<QString>> ClerkSDKAuthProvider::sessionToken()
{
    if (!m_client)
        co_return std::nullopt;
    const HostedAuthClient::TokenResult result = co_await m_client->sessionToken(tokenOptions());
    if (result.outcome != HostedAuthClient::TokenResult::Outcome::Token)
        co_return std::nullopt;
    co_return result.token;
}

QCoro::Task<TokenRefreshResult> ClerkSDKAuthProvider::refreshSessionToken()
{
    if (!m_client)
        co_return TokenRefreshResult::noToken();
    const HostedAuthClient::TokenResult result = co_await m_client->sessionToken(tokenOptions());
    // Only Failed leaves the switch and becomes unreachable, which lets the caller tell a failed
    // request from a session that has no token. sessionToken() folds all three of these outcomes
    // into nullopt.
    switch (result.outcome) {
    case HostedAuthClient::TokenResult::Outcome::Token:
        co_return TokenRefreshResult::refreshed(result.token);
    case HostedAuthClient::TokenResult::Outcome::NoToken:
    case HostedAuthClient::TokenResult::Outcome::RefusedByService:
        co_return TokenRefreshResult::noToken();
    case HostedAuthClient::TokenResult::Outcome::Failed:
        break;
    }
    co_return TokenRefreshResult::unreachable();
}

QCoro::Task<> ClerkSDKAuthProvider::restoreSession()
{
    co_return;
}

QCoro::Task<std::optional<AuthUser>> ClerkSDKAuthProvider::currentUser()
{
    co_return userOfClient();
}

QCoro::Task<bool> ClerkSDKAuthProvider::isLoaded()
{
    co_return m_client && m_client->isLoaded();
}

AuthSignalStream ClerkSDKAuthProvider::authEvents()
{
    // Every client event of any kind becomes one signal.
    AuthSignalStream signalsOut;
    if (!m_client || m_client->eventsEnded()) {
        signalsOut.producer().finish();
        return signalsOut;
    }
    auto context = std::make_shared<QObject>();
    const auto producer = signalsOut.producer();
    // The event's kind is dropped, so a reader has to ask currentUser() or sessionToken() what
    // changed.
    QObject::connect(m_client, &HostedAuthClient::authEvent, context.get(),
                     [producer](HostedAuthClient::EventKind) { producer.push(AuthSignal {}); });
    QObject::connect(m_client, &HostedAuthClient::eventsFinished, context.get(),
                     [producer] { producer.finish(); });
    QObject::connect(m_client, &QObject::destroyed, context.get(),
                     [producer] { producer.finish(); });
    signalsOut.keepAlive(context);
    return signalsOut;
}

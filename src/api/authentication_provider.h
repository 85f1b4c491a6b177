#pragma once

#include "api_result.h"
#include "async_queue.h"
#include "token_providing.h"

#include <QCoroTask>

#include <optional>

// One signal per change of a provider's authentication state; carries nothing.
struct AuthSignal
{
};
using AuthSignalStream = AsyncQueue<AuthSignal>;

// What the session controller drives to sign the user in and out.
class AuthenticationProvider
{
public:
    virtual ~AuthenticationProvider() = default;

    // Completes when an interactive sign-in or sign-up has finished with a signed-in user.
    virtual QCoro::Task<APIResult<AuthUser>> signIn() = 0;
    // Ends the current session; failures are not reported.
    virtual QCoro::Task<> signOut() = 0;
    // The bearer token to send now; none when there is none or it cannot be had.
    virtual QCoro::Task<std::optional<QString>> sessionToken() = 0;
    virtual QCoro::Task<TokenRefreshResult> refreshSessionToken() = 0;
    // Start-of-run restore, awaited before anything else.
    virtual QCoro::Task<> restoreSession() = 0;
    virtual QCoro::Task<std::optional<AuthUser>> currentUser() = 0;
    virtual QCoro::Task<bool> isLoaded() = 0;
    // A new stream of change signals; it may end.
    virtual AuthSignalStream authEvents() = 0;
};

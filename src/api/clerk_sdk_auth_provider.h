#pragma once

#include "auth/hosted_auth_client.h"
#include "authentication_provider.h"
#include "tallowin_kit/cancellation.h"

#include <QPointer>

// The production sign-in provider: watches the hosted-authentication client. Runs on the main
// thread.
class ClerkSDKAuthProvider final : public AuthenticationProvider
{
public:
    explicit ClerkSDKAuthProvider(HostedAuthClient &client);

    // Waits for a completed sign-in or sign-up with a current user; `cancelled` when the
    // client's event stream ends first or `cancellation` fires.
    QCoro::Task<APIResult<AuthUser>> signIn() override;
    QCoro::Task<APIResult<AuthUser>> signIn(TallowinKit::CancellationToken cancellation);
    QCoro::Task<> signOut() override;
    QCoro::Task<std::optional<QString>> sessionToken() override;
    QCoro::Task<TokenRefreshResult> refreshSessionToken() override;
    QCoro::Task<> restoreSession() override;
    QCoro::Task<std::optional<AuthUser>> currentUser() override;
    QCoro::Task<bool> isLoaded() override;
    AuthSignalStream authEvents() override;

    static HostedAuthClient::TokenOptions tokenOptions();

private:
    AsyncQueue<HostedAuthClient::EventKind> clientEvents() const;
    std::optional<AuthUser> userOfClient() const;

    QPointer<HostedAuthClient> m_client;
};

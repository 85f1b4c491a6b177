#pragma once

#include "api/auth/frontend_api_auth_client.h"
#include "api/authentication_provider.h"
#include "api/credentials/credential_broker.h"
#include "api/credentials/keyring.h"
#include "api/session_controller.h"
#include "api/setup_token_client.h"
#include "api/stable_device_id.h"
#include "api/url_session_api_client.h"
#include "api/workspace_session.h"
#include "tallowin_kit/clock.h"

#include <QNetworkAccessManager>

#include <memory>

class ApplicationInfo;
class UserDefaults;

// The account's reach to the cloud, built once in this order: the keyring, the network, the
// sign-in provider and session, the one API client, the workspace list, this computer's id, the
// workspace credentials and the setup-token client. Main thread.
struct SignInServices
{
    // `keyringSchema` empty: the application's own schema. `openBrowser` opens the hosted
    // sign-in's pages. The session awaits `purgeIdentity` before another user is published and
    // at the end of every sign-out, and `signOutFlush` at the start of a user-initiated one.
    SignInServices(const ApplicationInfo &info, UserDefaults &defaults, TallowinKit::Clock &clock,
                   TallowinKit::Sleeper &sleeper, const QString &keyringSchema,
                   FrontendApiAuthClient::BrowserOpener openBrowser,
                   Required<QCoro::Task<>()> purgeIdentity, Required<QCoro::Task<>()> signOutFlush);
    ~SignInServices();
    SignInServices(const SignInServices &) = delete;
    SignInServices &operator=(const SignInServices &) = delete;

    // The keyring scope credentials are written to and the tools' helper reads: the shared one
    // when a team is configured, else development.
    static std::optional<QString> keychainGroup(const ApplicationInfo &info);

    Keyring keyring;
    QNetworkAccessManager network;
    // The hosted sign-in client; none without a publishable key (the development provider signs
    // in then, and there is no sign-in sheet).
    std::unique_ptr<FrontendApiAuthClient> hostedAuth;
    std::unique_ptr<AuthenticationProvider> authProvider;
    // Session items always live in the development service, whatever the configuration.
    KeychainTokenStore tokenStore;
    SessionController session;
    // The one API client of every application-wide service.
    URLSessionAPIClient api;
    // Nothing is loaded here; the start-up bootstrap loads the list once signed in.
    WorkspaceSession workspace;
    StableDeviceID deviceID;
    // Workspace credentials in the keyring scope this build uses.
    CredentialBroker credentials;
    // Workspace and per-agent keys of the AI tools, provisioned with the user's session.
    SetupTokenClient setupTokens;
};

/*
 * Builds the sign-in, session and cloud services as members of one struct, handing the later ones
 * references to earlier ones. A publishable key in the application info decides between hosted
 * sign-in and the development provider. The chosen provider feeds the session, the session
 * supplies the API client's tokens, and the API client serves the workspace list and key
 * provisioning.
 */
#include "sign_in_services.h"

#include "api/clerk_sdk_auth_provider.h"
#include "api/credentials/keychain_store.h"
#include "api/dev_auth_provider.h"
#include "foundation/application_info.h"

namespace {

// The client token lives under the application id; browser steps come back to it.
std::unique_ptr<FrontendApiAuthClient>
makeHostedAuth(const ApplicationInfo &info, QNetworkAccessManager &network, const Keyring &keyring,
               TallowinKit::Clock &clock, TallowinKit::Sleeper &sleeper,
               FrontendApiAuthClient::BrowserOpener open)
{
    const std::optional<QString> key = info.trimmedValue(ApplicationInfo::clerkPublishableKeyKey);
    if (!key)
        return nullptr;
    const QString applicationId = info.bundleIdentifier();
    FrontendApiAuthClient::Configuration configuration {
        *key, applicationId, QUrl(applicationId + QStringLiteral("://callback"))};
    return std::make_unique<FrontendApiAuthClient>(std::move(configuration), network, keyring,
                                                   clock, sleeper, std::move(open));
}

// The constructor dereferences the result at once, so it must not be null. The hosted client stays
// owned by SignInServices.
std::unique_ptr<AuthenticationProvider> makeAuthProvider(const ApplicationInfo &info,
                                                         FrontendApiAuthClient *hosted)
{
    if (hosted)
        return std::make_unique<ClerkSDKAuthProvider>(*hosted);
    return DevAuthProvider::fromApplicationInfo(info);
}

} // namespace

// Members are built in the order the header declares them, whatever the order written here, and
// destroyed in reverse. Declaring one above something it uses would hand it an object not yet
// built. The lambda reads the device id only when a key is provisioned, not during construction.
SignInServices::SignInServices(const ApplicationInfo &info, UserDefaults &defaults,
                               TallowinKit::Clock &clock, TallowinKit::Sleeper &sleeper,
                               const QString &keyringSchema,
                               FrontendApiAuthClient::BrowserOpener openBrowser,
                               Required<QCoro::Task<>()> purgeIdentity,
                               Required<QCoro::Task<>()> signOutFlush)
    : keyring(keyringSchema.isEmpty() ? Keyring() : Keyring(keyringSchema))
    , hostedAuth(makeHostedAuth(info, network, keyring, clock, sleeper, std::move(openBrowser)))
    , authProvider(makeAuthProvider(info, hostedAuth.get()))
    , tokenStore(KeychainTokenStore::developmentServiceId)
    , session(*authProvider, tokenStore, defaults, keyring, sleeper)
    , api(URLSessionAPIClient::defaultBaseURL(info), network, session, sleeper)
    , workspace(api, defaults)
    , deviceID(defaults)
    , credentials(KeychainStore::forAccessGroup(keychainGroup(info)), keyring)
    , setupTokens(
          api, URLSessionAPIClient::defaultBaseURL(info), [this] { return deviceID.value(); },
          network, clock, sleeper)
{
    session.setOnPurgeIdentity(std::move(purgeIdentity));
    session.setOnSignOutFlush(std::move(signOutFlush));
}

SignInServices::~SignInServices() = default;

std::optional<QString> SignInServices::keychainGroup(const ApplicationInfo &info)
{
    return KeychainStore::sharedAccessGroup(info.value(ApplicationInfo::teamIDKey));
}

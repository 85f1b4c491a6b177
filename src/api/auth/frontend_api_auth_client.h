#pragma once

#include "frontend_api_records.h"
#include "hosted_auth_client.h"

#include "tallowin_kit/cancellation.h"
#include "tallowin_kit/clock.h"

#include <QJsonObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>

class Keyring;
class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

// The hosted-authentication client over the service's own Frontend API, in native mode: the
// client token lives in the Secret Service and travels in "Authorization"; every reply may
// replace it, and every reply's client record updates the one observable state (loaded flag,
// instance settings, current user, completion events). Browser steps open the provider's page
// through the injected opener and wait for the redirect that handleRedirect hands back. Never
// logs a token. Main thread only.
class FrontendApiAuthClient final : public HostedAuthClient
{
    Q_OBJECT
public:
    // What the shell configures: the key, the keyring service that keeps the client token (the
    // application id) and the redirect address of browser steps (application id + "://callback").
    struct Configuration
    {
        QString publishableKey;
        QString keychainService;
        QUrl redirectURL;
    };
    // Opens a web page in the user's browser; false when it could not.
    using BrowserOpener = std::function<bool(const QUrl &url)>;

    static inline const QString clientTokenAccount = QStringLiteral("frontend-api-client-token");
    // A browser step nobody came back from ends as the user's cancellation.
    static constexpr std::chrono::minutes browserWaitLimit {10};
    static constexpr std::chrono::seconds requestTimeout {30};

    // Everything given must outlive the client; `openBrowser` is required.
    FrontendApiAuthClient(Configuration configuration, QNetworkAccessManager &network,
                          const Keyring &keyring, TallowinKit::Clock &clock,
                          TallowinKit::Sleeper &sleeper, BrowserOpener openBrowser,
                          QObject *parent = nullptr);
    ~FrontendApiAuthClient() override;

    // The Frontend API's origin; none when the key does not decode (the client never loads).
    const std::optional<QUrl> &origin() const { return m_origin; }
    // Loads the environment and the client record (creating a client when there is none). A
    // load in flight or done is not started again; a failed one may be.
    void load();

    std::optional<User> currentUser() const override { return m_user; }
    bool isLoaded() const override { return m_loaded; }
    QCoro::Task<bool> signOut() override;
    // Deletes every item of the client's keyring service and forgets the client token held.
    void clearKeychainItems();
    QCoro::Task<TokenResult> sessionToken(TokenOptions options) override;
    bool eventsEnded() const override { return false; }

    std::optional<HostedAuth::InstanceSettings> instanceSettings() const override
    {
        return m_settings;
    }
    QCoro::Task<bool> refreshInstanceSettings() override;
    std::optional<SocialProvider> socialProvider(const Strategy &strategy) const override;

    QCoro::Task<Result<SignIn>> createSignIn(QString identifier) override;
    QCoro::Task<Result<SignIn>> attemptPassword(SignIn signIn, QString password) override;
    QCoro::Task<Result<SignIn>> prepareEmailCode(SignIn signIn, QString emailAddressId) override;
    QCoro::Task<Result<SignIn>> prepareEmailLink(SignIn signIn, QString emailAddressId) override;
    QCoro::Task<Result<SignIn>> attemptFirstFactorCode(SignIn signIn, QString code) override;
    QCoro::Task<Result<SignIn>> prepareSecondFactor(SignIn signIn, Factor factor) override;
    QCoro::Task<Result<SignIn>> attemptSecondFactor(SignIn signIn, Strategy strategy,
                                                    QString code) override;
    QCoro::Task<Result<TransferResult>> authenticateWithProvider(SignIn signIn,
                                                                 SocialProvider provider) override;
    QCoro::Task<Result<TransferResult>> authenticateWithEnterpriseSSO(SignIn signIn) override;
    QCoro::Task<Result<TransferResult>> signInWithProvider(SocialProvider provider) override;
    QCoro::Task<Result<SignUp>> createSignUp(QString emailAddress, QString password,
                                             bool legalAccepted) override;
    QCoro::Task<Result<SignUp>> prepareSignUpEmailVerification(SignUp signUp) override;
    QCoro::Task<Result<SignUp>> attemptSignUpEmailVerification(SignUp signUp,
                                                               QString code) override;
    QCoro::Task<Result<void>> activateSession(QString sessionId) override;

    void handleRedirect(const QUrl &url) override;
    bool isWaitingForBrowser() const override { return bool(m_browserWait); }
    void cancelBrowserStep() override;

private:
    using Form = QList<std::pair<QString, QString>>;
    // One reply: the JSON body of a success, or what failed.
    struct Reply
    {
        QJsonObject body;
        std::optional<HostedAuth::AuthError> error;
    };
    // A browser step waiting for its redirect.
    struct BrowserWait
    {
        QString signInId;
        TallowinKit::CancellationToken stop;
        std::optional<QString> nonce;
    };

    QCoro::Task<> doLoad();
    QCoro::Task<Reply> call(QByteArray method, QString path, Form form = {},
                            QList<std::pair<QString, QString>> query = {});
    // The one place a request is dressed for the Frontend API and its reply's token taken.
    QNetworkRequest decorated(const QString &path,
                              const QList<std::pair<QString, QString>> &query) const;
    void takeClientToken(const QNetworkReply &reply);

    // Applies the reply's client record; gives its "response" as an attempt.
    QCoro::Task<Result<SignIn>> signInCall(QByteArray method, QString path, Form form,
                                           QList<std::pair<QString, QString>> query = {});
    QCoro::Task<Result<SignUp>> signUpCall(QString path, Form form);
    QCoro::Task<Result<TransferResult>> runBrowserStep(SignIn signIn, Strategy strategy,
                                                       bool createAttempt);
    QCoro::Task<> finishEmailLink(QString signInId);
    void applyClient(const QJsonValue &client);
    void setLoaded(bool loaded);
    void endBrowserWait();
    static QString signInPath(const QString &id, const QString &action = {});
    static QString signUpPath(const QString &id, const QString &action);

    const Configuration m_configuration;
    const std::optional<QUrl> m_origin;
    QNetworkAccessManager &m_network;
    const Keyring &m_keyring;
    TallowinKit::Clock &m_clock;
    TallowinKit::Sleeper &m_sleeper;
    const BrowserOpener m_openBrowser;

    QString m_clientToken;
    bool m_loaded = false;
    bool m_loading = false;
    std::optional<HostedAuth::InstanceSettings> m_settings;
    std::optional<User> m_user;
    std::optional<QString> m_sessionId;
    // The last session token and when it expires.
    struct CachedToken
    {
        QString sessionId;
        QString token;
        QDateTime expiresAt;
    };
    std::optional<CachedToken> m_token;
    std::shared_ptr<BrowserWait> m_browserWait;
    // The sign-in attempt whose e-mail link is out.
    std::optional<QString> m_emailLinkSignIn;
};

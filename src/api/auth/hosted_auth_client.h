#pragma once

#include "hosted_auth_records.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

// The client of the hosted-authentication service: the service that owns the accounts, their
// sessions and the session tokens the cloud API accepts. The composition root creates the one
// shared instance; the sign-in sheet drives its interactive flows, the sign-in provider watches
// the outcome. Main thread only.
class HostedAuthClient : public QObject
{
    Q_OBJECT
public:
    struct User
    {
        QString id;
        std::optional<QString> primaryEmailAddress;
        bool operator==(const User &) const = default;
    };

    enum class EventKind {
        SignInCompleted,
        SignUpCompleted,
        SignInNeedsAnotherStep,
        SignUpNeedsAnotherStep,
        SignedOut,
        SessionChanged,
        TokenRefreshed,
        AccountDeleted,
    };
    Q_ENUM(EventKind)

    struct TokenOptions
    {
        std::optional<QString> tokenTemplate;
        bool allowCachedToken = true;
        // A token expiring sooner than this is renewed first.
        std::chrono::seconds expirationBuffer {10};
    };

    struct TokenResult
    {
        enum class Outcome {
            Token, // `token` holds it
            NoToken, // success, but there is no session
            RefusedByService, // the service's own API refused the request
            Failed, // transport failure, cancellation, anything else
        };
        Outcome outcome = Outcome::NoToken;
        QString token;
    };

    template<typename T> using Result = HostedAuth::Result<T>;
    using SignIn = HostedAuth::SignIn;
    using SignUp = HostedAuth::SignUp;
    using Factor = HostedAuth::Factor;
    using Strategy = HostedAuth::Strategy;
    using SocialProvider = HostedAuth::SocialProvider;
    using TransferResult = HostedAuth::TransferResult;

    using QObject::QObject;

    virtual std::optional<User> currentUser() const = 0;
    // Whether it has finished loading its stored environment and client records.
    virtual bool isLoaded() const = 0;
    // Signs out of the current session; false when that failed.
    virtual QCoro::Task<bool> signOut() = 0;
    virtual QCoro::Task<TokenResult> sessionToken(TokenOptions options) = 0;
    // True once the event stream has ended; no authEvent follows.
    virtual bool eventsEnded() const = 0;

    // The instance settings, once read.
    virtual std::optional<HostedAuth::InstanceSettings> instanceSettings() const = 0;
    // Reads the instance settings again; false when that failed.
    virtual QCoro::Task<bool> refreshInstanceSettings() = 0;
    // The provider of an OAuth strategy, named as the instance settings name it.
    virtual std::optional<SocialProvider> socialProvider(const Strategy &strategy) const = 0;

    // Sign-in. Each request takes the attempt it works on and gives the updated attempt.
    virtual QCoro::Task<Result<SignIn>> createSignIn(QString identifier) = 0;
    virtual QCoro::Task<Result<SignIn>> attemptPassword(SignIn signIn, QString password) = 0;
    virtual QCoro::Task<Result<SignIn>> prepareEmailCode(SignIn signIn, QString emailAddressId) = 0;
    // Sends a sign-in link; opening it on this computer completes the sign-in in the client.
    virtual QCoro::Task<Result<SignIn>> prepareEmailLink(SignIn signIn, QString emailAddressId) = 0;
    // The code of the attempt's current first-factor verification.
    virtual QCoro::Task<Result<SignIn>> attemptFirstFactorCode(SignIn signIn, QString code) = 0;
    // "email_code" with the factor's e-mail address id, or "phone_code" with its phone id.
    virtual QCoro::Task<Result<SignIn>> prepareSecondFactor(SignIn signIn, Factor factor) = 0;
    virtual QCoro::Task<Result<SignIn>> attemptSecondFactor(SignIn signIn, Strategy strategy,
                                                            QString code)
        = 0;

    // Browser steps: the provider's or the single-sign-on page opens in the browser, and the
    // redirect back (handleRedirect) continues the attempt.
    virtual QCoro::Task<Result<TransferResult>> authenticateWithProvider(SignIn signIn,
                                                                         SocialProvider provider)
        = 0;
    virtual QCoro::Task<Result<TransferResult>> authenticateWithEnterpriseSSO(SignIn signIn) = 0;
    virtual QCoro::Task<Result<TransferResult>> signInWithProvider(SocialProvider provider) = 0;

    // Sign-up.
    virtual QCoro::Task<Result<SignUp>> createSignUp(QString emailAddress, QString password,
                                                     bool legalAccepted)
        = 0;
    virtual QCoro::Task<Result<SignUp>> prepareSignUpEmailVerification(SignUp signUp) = 0;
    virtual QCoro::Task<Result<SignUp>> attemptSignUpEmailVerification(SignUp signUp, QString code)
        = 0;

    // Makes the session the active one; afterwards the client has its user.
    virtual QCoro::Task<Result<void>> activateSession(QString sessionId) = 0;

    // A URL the system asked the application to open (the redirect of a browser step).
    virtual void handleRedirect(const QUrl &url) = 0;
    // Whether a browser step waits for the redirect.
    virtual bool isWaitingForBrowser() const = 0;
    // Ends the browser step that waits, as the user's cancellation.
    virtual void cancelBrowserStep() = 0;

Q_SIGNALS:
    void authEvent(HostedAuthClient::EventKind kind);
    void eventsFinished();
    void currentUserChanged();
    void loadedChanged();
    void instanceSettingsChanged();
    void browserWaitChanged();
};

#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>
#include <optional>

// The client of the hosted-authentication service: the service that owns the accounts, their
// sessions and the session tokens the cloud API accepts. The composition root creates the one
// shared instance; the sign-in sheet drives its interactive flows, the sign-in provider watches
// the outcome.
class HostedAuthClient : public QObject
{
    Q_OBJECT
public:
    struct User
    {
        QString id;
        std::optional<QString> primaryEmailAddress;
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

    using QObject::QObject;

    virtual std::optional<User> currentUser() const = 0;
    // Whether it has finished loading its stored environment and client records.
    virtual bool isLoaded() const = 0;
    // Signs out of the current session; false when that failed.
    virtual QCoro::Task<bool> signOut() = 0;
    virtual QCoro::Task<TokenResult> sessionToken(TokenOptions options) = 0;
    // True once the event stream has ended; no authEvent follows.
    virtual bool eventsEnded() const = 0;

Q_SIGNALS:
    void authEvent(HostedAuthClient::EventKind kind);
    void eventsFinished();
};

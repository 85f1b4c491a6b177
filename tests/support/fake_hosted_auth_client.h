/*
 * Answers hosted-authentication requests from values and scripts that a test sets beforehand.
 * Sign-in, sign-up and browser requests go through one of three private steps, which add a line to
 * the shared call list, look up a script by request name and return its answer or a default. User
 * and session state sits in public fields, which a test changes directly or through the small
 * helpers that also emit the matching signal. The coroutines await nothing, so a request is
 * recorded and answered by the time its call returns, and its script has to be in place before
 * that.
 */
#pragma once

#include "api/auth/hosted_auth_client.h"

#include <QHash>
#include <QStringList>

#include <functional>

namespace TestSupport {

// A scripted hosted-authentication client. Every request is recorded as one line ("name" or
// "name(argument, ...)") and answered by the script stored under its name; without one, an
// attempt request answers with the attempt it was given (a new sign-in or sign-up when it
// creates one) and a browser step fails as the user's cancellation.
class FakeHostedAuthClient : public HostedAuthClient
{
public:
    using SignInScript = std::function<Result<SignIn>(const SignIn &given)>;
    using SignUpScript = std::function<Result<SignUp>(const SignUp &given)>;
    using TransferScript = std::function<Result<TransferResult>()>;

    std::optional<User> currentUser() const override { return user; }
    bool isLoaded() const override { return loaded; }
    QCoro::Task<bool> signOut() override
    {
        // Signing out leaves `user` as it is and sends no signal, whatever the answer; a test that
        // needs the signed-out state clears the field itself.
        ++signOuts;
        co_return signOutSucceeds;
    }
    QCoro::Task<TokenResult> sessionToken(TokenOptions options) override
    {
        // Token requests are not listed in `calls`. The latest options replace earlier ones, and
        // an empty `lastOptions` means that no token has been asked for.
        lastOptions = options;
        co_return TokenResult(tokenResult);
    }
    bool eventsEnded() const override { return ended; }

    std::optional<HostedAuth::InstanceSettings> instanceSettings() const override
    {
        return settings;
    }
    QCoro::Task<bool> refreshInstanceSettings() override
    {
        // Leaves `settings` untouched, even when the answer is true: new settings appear when the
        // test assigns them.
        calls.append(QStringLiteral("refreshInstanceSettings"));
        co_return refreshSucceeds;
    }
    std::optional<SocialProvider> socialProvider(const Strategy &strategy) const override
    {
        return HostedAuth::socialProviderFor(strategy.wireValue());
    }

    QCoro::Task<Result<SignIn>> createSignIn(QString identifier) override
    {
        co_return signInStep(QStringLiteral("createSignIn"), {identifier}, SignIn {});
    }
    QCoro::Task<Result<SignIn>> attemptPassword(SignIn signIn, QString password) override
    {
        co_return signInStep(QStringLiteral("attemptPassword"), {password}, signIn);
    }
    QCoro::Task<Result<SignIn>> prepareEmailCode(SignIn signIn, QString emailAddressId) override
    {
        co_return signInStep(QStringLiteral("prepareEmailCode"), {emailAddressId}, signIn);
    }
    QCoro::Task<Result<SignIn>> prepareEmailLink(SignIn signIn, QString emailAddressId) override
    {
        co_return signInStep(QStringLiteral("prepareEmailLink"), {emailAddressId}, signIn);
    }
    QCoro::Task<Result<SignIn>> attemptFirstFactorCode(SignIn signIn, QString code) override
    {
        co_return signInStep(QStringLiteral("attemptFirstFactorCode"), {code}, signIn);
    }
    QCoro::Task<Result<SignIn>> prepareSecondFactor(SignIn signIn, Factor factor) override
    {
        // The email address id wins over the phone number id. A factor with neither gives an empty
        // string, which is still recorded as an argument: for a wire value "x" the line is
        // "prepareSecondFactor(x, )".
        const QString id = factor.emailAddressId.value_or(factor.phoneNumberId.value_or(QString()));
        co_return signInStep(QStringLiteral("prepareSecondFactor"),
                             {factor.strategy.wireValue(), id}, signIn);
    }
    QCoro::Task<Result<SignIn>> attemptSecondFactor(SignIn signIn, Strategy strategy,
                                                    QString code) override
    {
        co_return signInStep(QStringLiteral("attemptSecondFactor"), {strategy.wireValue(), code},
                             signIn);
    }
    QCoro::Task<Result<TransferResult>> authenticateWithProvider(SignIn,
                                                                 SocialProvider provider) override
    {
        // The sign-in attempt is neither recorded nor handed to the script, since a TransferScript
        // takes no argument.
        co_return transferStep(QStringLiteral("authenticateWithProvider"), {provider.key});
    }
    QCoro::Task<Result<TransferResult>> authenticateWithEnterpriseSSO(SignIn) override
    {
        co_return transferStep(QStringLiteral("authenticateWithEnterpriseSSO"), {});
    }
    QCoro::Task<Result<TransferResult>> signInWithProvider(SocialProvider provider) override
    {
        co_return transferStep(QStringLiteral("signInWithProvider"), {provider.key});
    }
    QCoro::Task<Result<SignUp>> createSignUp(QString emailAddress, QString password,
                                             bool legalAccepted) override
    {
        // The flag is recorded as a word, so a call reads "createSignUp(mail, pw, true)".
        co_return signUpStep(QStringLiteral("createSignUp"),
                             {emailAddress, password,
                              legalAccepted ? QStringLiteral("true") : QStringLiteral("false")},
                             SignUp {});
    }
    QCoro::Task<Result<SignUp>> prepareSignUpEmailVerification(SignUp signUp) override
    {
        co_return signUpStep(QStringLiteral("prepareSignUpEmailVerification"), {}, signUp);
    }
    QCoro::Task<Result<SignUp>> attemptSignUpEmailVerification(SignUp signUp, QString code) override
    {
        co_return signUpStep(QStringLiteral("attemptSignUpEmailVerification"), {code}, signUp);
    }
    QCoro::Task<Result<void>> activateSession(QString sessionId) override
    {
        // No script is looked up here, and the answer is success for any id. The user is replaced
        // before the signal goes out, so a slot that reads currentUser() sees the new one.
        calls.append(line(QStringLiteral("activateSession"), {sessionId}));
        if (userAfterActivation) {
            user = userAfterActivation;
            Q_EMIT currentUserChanged();
        }
        co_return Result<void>();
    }

    void handleRedirect(const QUrl &url) override { redirects.append(url); }
    bool isWaitingForBrowser() const override { return false; }
    void cancelBrowserStep() override { calls.append(QStringLiteral("cancelBrowserStep")); }

    void emitEvent(EventKind kind) { Q_EMIT authEvent(kind); }
    void endEvents()
    {
        // Set before the signal, so that a slot asking eventsEnded() gets true.
        ended = true;
        Q_EMIT eventsFinished();
    }
    void signInAs(User signedIn)
    {
        user = std::move(signedIn);
        Q_EMIT currentUserChanged();
    }

    std::optional<User> user;
    // Who is signed in once a session is activated; none leaves the user as it is.
    std::optional<User> userAfterActivation;
    bool loaded = true;
    bool ended = false;
    bool refreshSucceeds = true;
    bool signOutSucceeds = false;
    int signOuts = 0;
    TokenResult tokenResult;
    std::optional<TokenOptions> lastOptions;
    std::optional<HostedAuth::InstanceSettings> settings;

    // Keyed by the bare request name, without arguments: one entry under "createSignIn" answers
    // for every identifier, and it stays in force for repeated calls.
    QHash<QString, SignInScript> signInScripts;
    QHash<QString, SignUpScript> signUpScripts;
    QHash<QString, TransferScript> transferScripts;
    // One list for the three kinds of step, in the order the requests came, so a test can compare
    // a whole sequence. signOut, sessionToken and handleRedirect leave no line here.
    QStringList calls;
    QList<QUrl> redirects;

private:
    static QString line(const QString &name, const QStringList &arguments)
    {
        // What counts is whether there is an argument, not whether it has text: no arguments give
        // "name", one empty argument gives "name()".
        return arguments.isEmpty()
            ? name
            : name + QLatin1Char('(') + arguments.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    Result<SignIn> signInStep(const QString &name, const QStringList &arguments, SignIn given)
    {
        // Recorded before the script runs, so a script can already see its own request in `calls`.
        calls.append(line(name, arguments));
        // value() returns a copy, or an empty function when no script is stored, which tests false
        // below. Because of the copy, a script may replace or remove its own entry while it runs.
        const SignInScript script = signInScripts.value(name);
        return script ? script(given) : Result<SignIn>(given);
    }
    Result<SignUp> signUpStep(const QString &name, const QStringList &arguments, SignUp given)
    {
        calls.append(line(name, arguments));
        const SignUpScript script = signUpScripts.value(name);
        return script ? script(given) : Result<SignUp>(given);
    }
    Result<TransferResult> transferStep(const QString &name, const QStringList &arguments)
    {
        calls.append(line(name, arguments));
        const TransferScript script = transferScripts.value(name);
        // There is no given attempt to hand back here, so the default has to be an error rather
        // than a success.
        return script ? script() : Result<TransferResult>(HostedAuth::AuthError::cancelled());
    }
};

} // namespace TestSupport

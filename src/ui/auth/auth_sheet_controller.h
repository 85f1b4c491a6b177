#pragma once

#include "api/auth/hosted_auth_client.h"
#include "auth_sheet_rules.h"
#include "foundation/hook.h"

#include "tallowin_kit/cancellation.h"
#include "tallowin_kit/clock.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <optional>

// The sign-in sheet's state and every operation that changes it, without a window: the wait for
// the client, the guarded runner all buttons go through, sign-in by identifier with its first-
// factor, second-factor and device-verification steps, social sign-in and its hand-over to
// sign-up, sign-up with e-mail verification, going back, switching modes and finishing. Talks
// only to the hosted-authentication client. Main thread only; `changed` after every change.
class AuthSheetController : public QObject
{
    Q_OBJECT
public:
    using Step = AuthSheet::Step;
    using Field = AuthSheet::Field;
    using SignIn = HostedAuth::SignIn;
    using SignUp = HostedAuth::SignUp;
    using Factor = HostedAuth::Factor;
    using SocialProvider = HostedAuth::SocialProvider;
    using Outcome = HostedAuth::Result<void>;

    // The wait for the client: up to 150 checks, 100 ms apart.
    static constexpr int loadChecks = 150;
    static constexpr std::chrono::milliseconds loadCheckInterval {100};

    // `client` and `sleeper` must outlive the controller. `websiteHost` names the terms and
    // privacy pages and the website of two dead-end messages.
    AuthSheetController(HostedAuthClient &client, TallowinKit::Sleeper &sleeper,
                        QString websiteHost, Required<void()> onComplete,
                        QObject *parent = nullptr);
    ~AuthSheetController() override;

    HostedAuthClient &client() const { return m_client; }
    Step step() const { return m_step; }
    const std::optional<SignIn> &signIn() const { return m_signIn; }
    const std::optional<SignUp> &signUp() const { return m_signUp; }
    const QString &identifier() const { return m_identifier; }
    const QString &password() const { return m_password; }
    const QString &code() const { return m_code; }
    bool agreedToTerms() const { return m_agreedToTerms; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    bool isWorking() const { return m_isWorking; }
    const std::optional<SocialProvider> &activeOAuthProvider() const
    {
        return m_activeOAuthProvider;
    }
    const QList<SocialProvider> &socialProviders() const { return m_socialProviders; }
    std::optional<Field> focusedField() const { return m_focusedField; }
    bool isSubmitDisabled() const;
    QUrl termsURL() const { return AuthSheet::termsURL(m_websiteHost); }
    QUrl privacyURL() const { return AuthSheet::privacyURL(m_websiteHost); }

    // What the user types (no redraw is asked for).
    void setIdentifier(const QString &text) { m_identifier = text; }
    void setPassword(const QString &text) { m_password = text; }
    void setCode(const QString &text) { m_code = text; }
    void setAgreedToTerms(bool agreed);
    void setFocusedField(std::optional<Field> field);

    // Waits for the client, loads the social providers, shows the identifier step or finishes.
    QCoro::Task<> prepareSignIn();

    // The primary button: the current step's operation.
    void submit();
    // Return in a field: the step's own operation, whatever the primary button's state.
    void submitIdentifier();
    void submitPassword();
    void verifyCode();
    void createAccount();
    void verifySignUpCode();
    void continueWithProvider(const SocialProvider &provider);
    void backToIdentifier();
    void switchMode(bool toSignUp);
    // Calls the completion, then asks to be closed.
    void finish();
    // Escape while a browser step waits ends that step as the user's cancellation.
    void cancelBrowserWait();

Q_SIGNALS:
    void changed();
    // The sheet should close.
    void finished();

private:
    using Operation = std::function<QCoro::Task<Outcome>()>;

    QCoro::Task<> perform(Operation operation, std::optional<SocialProvider> provider = {});
    QCoro::Task<Outcome> doSubmitIdentifier();
    QCoro::Task<Outcome> doSubmitPassword(SignIn signIn);
    QCoro::Task<Outcome> doVerifyCode(SignIn signIn);
    QCoro::Task<Outcome> doCreateAccount();
    QCoro::Task<Outcome> doVerifySignUpCode();
    QCoro::Task<Outcome> doContinueWithProvider(SocialProvider provider);
    QCoro::Task<Outcome> handleSignIn(SignIn signIn);
    QCoro::Task<Outcome> handleTransfer(HostedAuth::TransferResult result);
    QCoro::Task<Outcome> startFirstFactor(SignIn signIn);
    QCoro::Task<Outcome> prepareFirstFactor(Factor factor, SignIn signIn);
    QCoro::Task<Outcome> startSecondFactor(SignIn signIn);
    QCoro::Task<Outcome> startClientTrust(Factor factor, SignIn signIn);
    QCoro::Task<Outcome> handleSignUp(SignUp signUp);
    QCoro::Task<Outcome> activateAndFinish(std::optional<QString> sessionId,
                                           QString withoutSessionMessage);
    // Awaits a sign-in request and stores the attempt it gives, or passes its failure on.
    QCoro::Task<Outcome> storeSignIn(QCoro::Task<HostedAuth::Result<SignIn>> request);
    // The same, then goes on by the attempt's status.
    QCoro::Task<Outcome> continueSignIn(QCoro::Task<HostedAuth::Result<SignIn>> request);
    // Awaits a social or single-sign-on step and goes on with the attempt it ends in.
    QCoro::Task<Outcome>
    continueTransfer(QCoro::Task<HostedAuth::Result<HostedAuth::TransferResult>> request);
    void returnToIdentifier(const QString &message);
    void setStep(Step step, std::optional<Field> focus);
    void clientUserChanged();

    HostedAuthClient &m_client;
    TallowinKit::Sleeper &m_sleeper;
    const QString m_websiteHost;
    Required<void()> m_onComplete;
    TallowinKit::CancellationToken m_lifetime;

    Step m_step = Step::Loading;
    std::optional<SignIn> m_signIn;
    std::optional<SignUp> m_signUp;
    bool m_agreedToTerms = false;
    QString m_identifier;
    QString m_password;
    QString m_code;
    std::optional<QString> m_errorMessage;
    bool m_isWorking = false;
    std::optional<SocialProvider> m_activeOAuthProvider;
    QList<SocialProvider> m_socialProviders;
    std::optional<Field> m_focusedField;
};

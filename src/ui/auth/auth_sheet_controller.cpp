/*
 * Drives a sign-in and sign-up sheet as a state machine over `m_step`. `prepareSignIn` waits for
 * the client and opens the identifier step; after that `submit` picks an operation by step and
 * `perform` runs it, one at a time, as a coroutine. The operations send a request, keep the
 * returned attempt in `m_signIn` or `m_signUp`, and let its status choose the next step, a return
 * to the identifier with a message, or `activateAndFinish`. Since the sheet can be destroyed
 * during a wait, the coroutines hold a `QPointer` and test it before touching members again.
 */
#include "auth_sheet_controller.h"

#include "ui/ui_logging.h"

using HostedAuth::AuthError;
using StrategyKind = HostedAuth::Strategy::Kind;

namespace {

const QLatin1String emailAddressField("email_address");

// Prefers the client's own entry for Google and falls back to a fixed id and name, so the caller
// always gets a provider to offer.
HostedAuth::SocialProvider googleProvider(const HostedAuthClient &client)
{
    const HostedAuth::Strategy google(QStringLiteral("oauth_google"));
    return client.socialProvider(google).value_or(
        HostedAuth::SocialProvider {QStringLiteral("google"), QStringLiteral("Google")});
}

} // namespace

AuthSheetController::AuthSheetController(HostedAuthClient &client, TallowinKit::Sleeper &sleeper,
                                         QString websiteHost, Required<void()> onComplete,
                                         QObject *parent)
    : QObject(parent)
    , m_client(client)
    , m_sleeper(sleeper)
    , m_websiteHost(std::move(websiteHost))
    , m_onComplete(std::move(onComplete))
    , m_lifetime(TallowinKit::Cancellation::create())
{
    // A user who appears by whatever route, not just through this sheet's own steps, completes it.
    // The client is used by reference and must outlive the sheet.
    connect(&m_client, &HostedAuthClient::currentUserChanged, this,
            &AuthSheetController::clientUserChanged);
}

AuthSheetController::~AuthSheetController()
{
    // The load wait ends with the sheet.
    m_lifetime->cancel();
}

bool AuthSheetController::isSubmitDisabled() const
{
    return m_isWorking
        || AuthSheet::isSubmitDisabled(m_step, m_identifier, m_password, m_code, m_agreedToTerms);
}

void AuthSheetController::setAgreedToTerms(bool agreed)
{
    // Setting the same value again emits nothing, so a view that writes the value back on
    // `changed` does not loop.
    if (m_agreedToTerms == agreed)
        return;
    m_agreedToTerms = agreed;
    Q_EMIT changed();
}

void AuthSheetController::setFocusedField(std::optional<Field> field)
{
    if (m_focusedField == field)
        return;
    m_focusedField = field;
    Q_EMIT changed();
}

// Emits nothing itself: the caller, or the end of `perform`, announces the step together with the
// other fields that changed. An empty focus clears the current one.
void AuthSheetController::setStep(Step step, std::optional<Field> focus)
{
    m_step = step;
    m_focusedField = focus;
}

void AuthSheetController::clientUserChanged()
{
    // The signal also comes when the user goes away, and that must not complete the sheet.
    if (m_client.currentUser())
        finish();
}

void AuthSheetController::finish()
{
    m_onComplete();
    Q_EMIT finished();
}

QCoro::Task<> AuthSheetController::prepareSignIn()
{
    // Once the sheet has left the loading step, calling this again does nothing, so it cannot
    // throw the user back to the first step.
    if (m_step != Step::Loading)
        co_return;
    if (m_client.currentUser()) {
        finish();
        co_return;
    }
    QPointer<AuthSheetController> self = this;
    const TallowinKit::CancellationToken lifetime = m_lifetime;
    // Looks before it sleeps, so a client that is already loaded costs no wait. Otherwise the
    // total wait is at most about `loadChecks` times `loadCheckInterval`.
    for (int check = 0; check < loadChecks && !m_client.isLoaded(); ++check) {
        // A wait cut short counts as done.
        co_await m_sleeper.sleep(loadCheckInterval, lifetime);
        if (!self)
            co_return;
    }
    // When the client never loads, the form is opened anyway with an error message, so the sheet
    // is not stuck in its loading step. The provider list and the focus are left as they were.
    if (!m_client.isLoaded()) {
        m_errorMessage = AuthSheet::loadFailedMessage;
        m_step = Step::Identifier;
        Q_EMIT changed();
        co_return;
    }
    co_await m_client.refreshInstanceSettings(); // a failure leaves the settings as they were
    if (!self)
        co_return;
    const std::optional<HostedAuth::InstanceSettings> settings = m_client.instanceSettings();
    if (settings) {
        HostedAuthClient &client = m_client;
        m_socialProviders
            = AuthSheet::socialProviders(*settings, [&client](const HostedAuth::Strategy &s) {
                  return client.socialProvider(s);
              });
    }
    // With no settings, or settings that yield no provider, the list would be empty; Google is
    // then offered alone.
    if (m_socialProviders.isEmpty())
        m_socialProviders = {googleProvider(m_client)};
    // The waits above give other work a chance to run, so a user may have arrived since the first
    // check.
    if (m_client.currentUser()) {
        finish();
        co_return;
    }
    setStep(Step::Identifier, Field::Identifier);
    Q_EMIT changed();
}

QCoro::Task<> AuthSheetController::perform(Operation operation,
                                           std::optional<SocialProvider> provider)
{
    // A second request during a running one is dropped, not queued. `operation` is taken by value,
    // so its captures live in this coroutine until the awaited work is over.
    if (m_isWorking)
        co_return;
    QPointer<AuthSheetController> self = this;
    m_isWorking = true;
    m_activeOAuthProvider = std::move(provider);
    // The old message is cleared before the operation starts, so whatever message is there
    // afterwards belongs to this run.
    m_errorMessage.reset();
    Q_EMIT changed();
    const Outcome outcome = co_await operation();
    if (!self)
        co_return;
    // A successful outcome leaves `m_errorMessage` alone. Handlers rely on this: they set their
    // own message through `returnToIdentifier` and then return success. A cancellation by the user
    // shows no message.
    if (!outcome && !outcome.error().isUserCancellation())
        m_errorMessage = outcome.error().description();
    m_isWorking = false;
    m_activeOAuthProvider.reset();
    Q_EMIT changed();
}

void AuthSheetController::submit()
{
    switch (m_step) {
    case Step::Loading:
        return;
    case Step::Identifier:
        submitIdentifier();
        return;
    case Step::Password:
        submitPassword();
        return;
    case Step::SignUpDetails:
        createAccount();
        return;
    case Step::SignUpEmailCode:
        verifySignUpCode();
        return;
    // The remaining steps are the code entries of a sign-in; `doVerifyCode` looks at `m_step`
    // again to tell them apart.
    default:
        verifyCode();
        return;
    }
}

void AuthSheetController::submitIdentifier()
{
    perform([this] { return doSubmitIdentifier(); });
}

void AuthSheetController::submitPassword()
{
    if (!m_signIn)
        return;
    // The lambda takes a copy of the attempt, so the request does not depend on `m_signIn`, which
    // can be reset or replaced later.
    perform([this, signIn = *m_signIn] { return doSubmitPassword(signIn); });
}

void AuthSheetController::verifyCode()
{
    if (!m_signIn)
        return;
    perform([this, signIn = *m_signIn] { return doVerifyCode(signIn); });
}

void AuthSheetController::createAccount()
{
    perform([this] { return doCreateAccount(); });
}

void AuthSheetController::verifySignUpCode()
{
    perform([this] { return doVerifySignUpCode(); });
}

void AuthSheetController::continueWithProvider(const SocialProvider &provider)
{
    // The provider is passed twice: once for the request, and once so that `perform` can expose it
    // as the active one while the request runs.
    perform([this, provider] { return doContinueWithProvider(provider); }, provider);
}

void AuthSheetController::cancelBrowserWait()
{
    if (m_client.isWaitingForBrowser())
        m_client.cancelBrowserStep();
}

QCoro::Task<AuthSheetController::Outcome>
AuthSheetController::storeSignIn(QCoro::Task<HostedAuth::Result<SignIn>> request)
{
    // Awaits a request and keeps its attempt in `m_signIn`. On an error the earlier attempt stays,
    // so the same step can be submitted again. If the sheet is gone the result is a cancellation,
    // but callers still test their own pointer before using members.
    QPointer<AuthSheetController> self = this;
    const HostedAuth::Result<SignIn> result = co_await std::move(request);
    if (!self)
        co_return AuthError::cancelled();
    if (!result)
        co_return result.error();
    m_signIn = result.value();
    co_return Outcome();
}

QCoro::Task<AuthSheetController::Outcome>
AuthSheetController::continueSignIn(QCoro::Task<HostedAuth::Result<SignIn>> request)
{
    QPointer<AuthSheetController> self = this;
    const Outcome stored = co_await storeSignIn(std::move(request));
    // `stored` belongs to this coroutine and can be returned even after the sheet has been
    // destroyed.
    if (!self || !stored)
        co_return stored;
    // Handling works on a copy because `returnToIdentifier` may reset `m_signIn` on the way.
    SignIn signIn = *m_signIn;
    Outcome outcome = co_await handleSignIn(std::move(signIn));
    co_return outcome;
}

QCoro::Task<AuthSheetController::Outcome> AuthSheetController::continueTransfer(
    QCoro::Task<HostedAuth::Result<HostedAuth::TransferResult>> request)
{
    QPointer<AuthSheetController> self = this;
    const HostedAuth::Result<HostedAuth::TransferResult> result = co_await std::move(request);
    if (!self)
        co_return AuthError::cancelled();
    if (!result)
        co_return result.error();
    HostedAuth::TransferResult transfer = result.value();
    Outcome outcome = co_await handleTransfer(std::move(transfer));
    co_return outcome;
}

QCoro::Task<AuthSheetController::Outcome> AuthSheetController::doSubmitIdentifier()
{
    // The trimmed text is written back and announced, so the field shows what is sent: " name "
    // becomes "name".
    m_identifier = m_identifier.trimmed();
    Q_EMIT changed();
    // Named, not temporaries of the co_await expression: GCC 12 destroys those twice.
    QCoro::Task<HostedAuth::Result<SignIn>> request = m_client.createSignIn(m_identifier);
    Outcome outcome = co_await continueSignIn(std::move(request));
    co_return outcome;
}

QCoro::Task<AuthSheetController::Outcome> AuthSheetController::doSubmitPassword(SignIn signIn)
{
    // The password as typed.
    QCoro::Task<HostedAuth::Result<SignIn>> request
        = m_client.attemptPassword(std::move(signIn), m_password);
    Outcome outcome = co_await continueSignIn(std::move(request));
    co_return outcome;
}

QCoro::Task<AuthSheetController::Outcome> AuthSheetController::doVerifyCode(SignIn signIn)
{
    // The code as typed, as the first factor or as the step's second factor.
    std::optional<QString> secondFactor;
    switch (m_step) {
    case Step::FirstFactorCode:
        break;
    case Step::MfaEmailCode:
        secondFactor = QStringLiteral("email_code");
        break;
    case Step::MfaPhoneCode:
        secondFactor = QStringLiteral("phone_code");
        break;
    case Step::MfaTotp:
        secondFactor = QStringLiteral("totp");
        break;
    case Step::MfaBackupCode:
        secondFactor = QStringLiteral("backup_code");
        break;
    default:
        // A step without a code sends nothing and reports success, leaving the sheet as it is.
        co_return Outcome();
    }
    QCoro::Task<HostedAuth::Result<SignIn>> request = secondFactor
        ? m_client.attemptSecondFactor(std::move(signIn), HostedAuth::Strategy(*secondFactor),
                                       m_code)
        : m_client.attemptFirstFactorCode(std::move(signIn), m_code);
    Outcome outcome = co_await continueSignIn(std::move(request));
    co_return outcome;
}

QCoro::Task<AuthSheetController::Outcome>
AuthSheetController::doContinueWithProvider(SocialProvider provider)
{
    // Apple signs in on the web like every other provider here.
    QCoro::Task<HostedAuth::Result<HostedAuth::TransferResult>> request
        = m_client.signInWithProvider(std::move(provider));
    Outcome outcome = co_await continueTransfer(std::move(request));
    co_return outcome;
}

QCoro::Task<AuthSheetController::Outcome>
AuthSheetController::handleTransfer(HostedAuth::TransferResult result)
{
    // A provider's result may be either kind of attempt. A sign-up is not stored here;
    // `handleSignUp` stores it if requirements are still missing.
    if (SignUp *signUp = std::get_if<SignUp>(&result)) {
        SignUp attempt = *signUp;
        Outcome outcome = co_await handleSignUp(std::move(attempt));
        co_return outcome;
    }
    SignIn signIn = std::get<SignIn>(result);
    // Must be stored before it is handled: if the next step asks for a password or code,
    // `submitPassword` and `verifyCode` do nothing without `m_signIn`.
    m_signIn = signIn;
    Outcome outcome = co_await handleSignIn(std::move(signIn));
    co_return outcome;
}

QCoro::Task<AuthSheetController::Outcome> AuthSheetController::handleSignIn(SignIn signIn)
{
    using Status = HostedAuth::SignInStatus::Kind;
    // Each status either starts the next stage or ends at the identifier step with a message. The
    // latter counts as success, so `perform` keeps that message.
    switch (signIn.status.kind) {
    case Status::Complete: {
        Outcome outcome = co_await activateAndFinish(signIn.createdSessionId,
                                                     AuthSheet::signInWithoutSessionMessage);
        co_return outcome;
    }
    case Status::NeedsIdentifier:
        returnToIdentifier(AuthSheet::unsupportedMethodMessage(m_socialProviders));
        co_return Outcome();
    case Status::NeedsFirstFactor: {
        Outcome outcome = co_await startFirstFactor(std::move(signIn));
        co_return outcome;
    }
    case Status::NeedsSecondFactor: {
        Outcome outcome = co_await startSecondFactor(std::move(signIn));
        co_return outcome;
    }
    case Status::NeedsNewPassword:
        returnToIdentifier(AuthSheet::newPasswordMessage(m_websiteHost));
        co_return Outcome();
    case Status::NeedsClientTrust: {
        const std::optional<Factor> factor = AuthSheet::clientTrustFactor(signIn);
        if (!factor) {
            returnToIdentifier(AuthSheet::verifyDeviceMessage(m_websiteHost));
            co_return Outcome();
        }
        Factor trust = *factor;
        Outcome outcome = co_await startClientTrust(std::move(trust), std::move(signIn));
        co_return outcome;
    }
    case Status::Other:
        break;
    }
    // An unrecognised status can still be continued if the attempt lists first factors; only
    // without them is the method reported as unsupported.
    if (signIn.supportedFirstFactors && !signIn.supportedFirstFactors->isEmpty()) {
        Outcome outcome = co_await startFirstFactor(std::move(signIn));
        co_return outcome;
    }
    returnToIdentifier(AuthSheet::unsupportedMethodMessage(m_socialProviders));
    co_return Outcome();
}

QCoro::Task<AuthSheetController::Outcome> AuthSheetController::startFirstFactor(SignIn signIn)
{
    const std::optional<Factor> factor
        = AuthSheet::preferredFirstFactor(signIn, m_client.instanceSettings());
    if (!factor) {
        returnToIdentifier(AuthSheet::unsupportedMethodMessage(m_socialProviders));
        co_return Outcome();
    }
    Factor chosen = *factor;
    Outcome outcome = co_await prepareFirstFactor(std::move(chosen), std::move(signIn));
    co_return outcome;
}

QCoro::Task<AuthSheetController::Outcome> AuthSheetController::prepareFirstFactor(Factor factor,
                                                                                  SignIn signIn)
{
    QPointer<AuthSheetController> self = this;
    const QString emailAddressId = factor.emailAddressId.value_or(QString());
    switch (factor.strategy.kind()) {
    case StrategyKind::OAuth: {
        const std::optional<SocialProvider> provider = m_client.socialProvider(factor.strategy);
        // A strategy the client has no provider for leaves the switch and ends in the
        // unsupported-method message below.
        if (!provider)
            break;
        QCoro::Task<HostedAuth::Result<HostedAuth::TransferResult>> request
            = m_client.authenticateWithProvider(std::move(signIn), *provider);
        Outcome outcome = co_await continueTransfer(std::move(request));
        co_return outcome;
    }
    case StrategyKind::EnterpriseSSO: {
        QCoro::Task<HostedAuth::Result<HostedAuth::TransferResult>> request
            = m_client.authenticateWithEnterpriseSSO(std::move(signIn));
        Outcome outcome = co_await continueTransfer(std::move(request));
        co_return outcome;
    }
    case StrategyKind::Password:
        // A password needs no request beforehand. The attempt already held in `m_signIn` is what
        // `submitPassword` sends it with.
        setStep(Step::Password, Field::Password);
        co_return Outcome();
    case StrategyKind::EmailCode: {
        QCoro::Task<HostedAuth::Result<SignIn>> request
            = m_client.prepareEmailCode(std::move(signIn), emailAddressId);
        const Outcome sent = co_await storeSignIn(std::move(request));
        // The code step opens only once the request has succeeded; after a failure the current
        // step stays and `perform` shows the error.
        if (self && sent)
            setStep(Step::FirstFactorCode, Field::Code);
        co_return sent;
    }
    case StrategyKind::EmailLink: {
        QCoro::Task<HostedAuth::Result<SignIn>> request
            = m_client.prepareEmailLink(std::move(signIn), emailAddressId);
        const Outcome sent = co_await storeSignIn(std::move(request));
        if (self && sent) {
            // There is nothing to type for a link, so the sheet goes back to the identifier step.
            // The notice travels in `m_errorMessage`, and unlike `returnToIdentifier` this keeps
            // the attempt and the typed fields.
            m_errorMessage = AuthSheet::emailLinkNotice;
            m_step = Step::Identifier;
        }
        co_return sent;
    }
    default:
        break;
    }
    // A factor the sheet cannot continue with never starts another provider's sign-in.
    returnToIdentifier(AuthSheet::unsupportedMethodMessage(m_socialProviders));
    co_return Outcome();
}

QCoro::Task<AuthSheetController::Outcome> AuthSheetController::startSecondFactor(SignIn signIn)
{
    QPointer<AuthSheetController> self = this;
    const std::optional<AuthSheet::SecondFactorStart> start = AuthSheet::secondFactorStart(signIn);
    if (!start) {
        returnToIdentifier(AuthSheet::unsupportedVerificationMessage);
        co_return Outcome();
    }
    // Some factors need a request before a code can be entered; the others go straight to their
    // step. `start` is a separate value, so it stays usable after `signIn` is moved.
    if (start->prepare) {
        QCoro::Task<HostedAuth::Result<SignIn>> request
            = m_client.prepareSecondFactor(std::move(signIn), *start->prepare);
        const Outcome sent = co_await storeSignIn(std::move(request));
        if (!self || !sent)
            co_return sent;
    }
    setStep(start->step, Field::Code);
    co_return Outcome();
}

QCoro::Task<AuthSheetController::Outcome> AuthSheetController::startClientTrust(Factor factor,
                                                                                SignIn signIn)
{
    QPointer<AuthSheetController> self = this;
    // Read now because `factor` is moved into the request, while the kind is still needed
    // afterwards to pick the step.
    const StrategyKind kind = factor.strategy.kind();
    if (kind != StrategyKind::PhoneCode && kind != StrategyKind::EmailCode) {
        returnToIdentifier(AuthSheet::verifyDeviceMessage(m_websiteHost));
        co_return Outcome();
    }
    QCoro::Task<HostedAuth::Result<SignIn>> request
        = m_client.prepareSecondFactor(std::move(signIn), std::move(factor));
    const Outcome sent = co_await storeSignIn(std::move(request));
    // The step chosen here decides the strategy later: a phone code opens `MfaPhoneCode`, which
    // `doVerifyCode` sends as "phone_code".
    if (self && sent)
        setStep(kind == StrategyKind::PhoneCode ? Step::MfaPhoneCode : Step::MfaEmailCode,
                Field::Code);
    co_return sent;
}

QCoro::Task<AuthSheetController::Outcome> AuthSheetController::doCreateAccount()
{
    QPointer<AuthSheetController> self = this;
    m_identifier = m_identifier.trimmed();
    Q_EMIT changed();
    QString email = m_identifier;
    QString password = m_password;
    const HostedAuth::Result<SignUp> created
        = co_await m_client.createSignUp(std::move(email), std::move(password), m_agreedToTerms);
    if (!self)
        co_return AuthError::cancelled();
    if (!created)
        co_return created.error();
    // Kept so that `doVerifySignUpCode` has an attempt to verify against; the copy below goes on
    // to be handled.
    m_signUp = created.value();
    SignUp signUp = created.value();
    Outcome outcome = co_await handleSignUp(std::move(signUp));
    co_return outcome;
}

QCoro::Task<AuthSheetController::Outcome> AuthSheetController::doVerifySignUpCode()
{
    // Returned as an error, so `perform` shows the message and the step stays unchanged.
    if (!m_signUp)
        co_return AuthError::local(AuthSheet::restartSignUpMessage);
    QPointer<AuthSheetController> self = this;
    SignUp signUp = *m_signUp;
    QString code = m_code.trimmed(); // the field keeps what was typed
    const HostedAuth::Result<SignUp> attempted
        = co_await m_client.attemptSignUpEmailVerification(std::move(signUp), std::move(code));
    if (!self)
        co_return AuthError::cancelled();
    if (!attempted)
        co_return attempted.error();
    m_signUp = attempted.value();
    SignUp next = attempted.value();
    // Goes through the same handler as a new sign-up. If the email address is still unverified,
    // that prepares another verification and empties the code field.
    Outcome outcome = co_await handleSignUp(std::move(next));
    co_return outcome;
}

QCoro::Task<AuthSheetController::Outcome> AuthSheetController::handleSignUp(SignUp signUp)
{
    using Status = HostedAuth::SignUpStatus::Kind;
    QPointer<AuthSheetController> self = this;
    switch (signUp.status.kind) {
    case Status::MissingRequirements: {
        m_signUp = signUp;
        // An emailed code can settle only the email address. If that is not among the unverified
        // fields, something else is missing that this sheet does not ask for.
        if (!signUp.unverifiedFields.contains(emailAddressField)) {
            returnToIdentifier(AuthSheet::needsMoreDetailsMessage);
            co_return Outcome();
        }
        const HostedAuth::Result<SignUp> prepared
            = co_await m_client.prepareSignUpEmailVerification(std::move(signUp));
        if (!self)
            co_return AuthError::cancelled();
        if (!prepared)
            co_return prepared.error();
        m_signUp = prepared.value();
        // Cleared only after the preparation succeeded, so a code typed for an earlier attempt is
        // not sent with the new one.
        m_code.clear();
        setStep(Step::SignUpEmailCode, Field::Code);
        co_return Outcome();
    }
    case Status::Complete: {
        Outcome outcome = co_await activateAndFinish(signUp.createdSessionId,
                                                     AuthSheet::signUpWithoutSessionMessage);
        co_return outcome;
    }
    case Status::Abandoned:
    case Status::Other:
        break;
    }
    returnToIdentifier(AuthSheet::finishInBrowserMessage);
    co_return Outcome();
}

QCoro::Task<AuthSheetController::Outcome>
AuthSheetController::activateAndFinish(std::optional<QString> sessionId,
                                       QString withoutSessionMessage)
{
    // A completed attempt may come without a session. This returns an error and leaves the step
    // alone, where `returnToIdentifier` would move it.
    if (!sessionId)
        co_return AuthError::local(withoutSessionMessage);
    QPointer<AuthSheetController> self = this;
    QString id = *sessionId;
    const Outcome activated = co_await m_client.activateSession(std::move(id));
    if (!self)
        co_return AuthError::cancelled();
    // Completion waits for the activation to succeed; a failure goes back to `perform` as an
    // ordinary error and the sheet stays open.
    if (!activated)
        co_return activated;
    finish();
    co_return Outcome();
}

void AuthSheetController::returnToIdentifier(const QString &message)
{
    // Drops the attempt and the secrets typed for it but keeps the identifier, so the user can
    // correct it or try again. No `changed` here, since `perform` emits it when the operation
    // ends.
    m_signIn.reset();
    m_password.clear();
    m_code.clear();
    m_errorMessage = message;
    setStep(Step::Identifier, Field::Identifier);
}

void AuthSheetController::backToIdentifier()
{
    // Unlike `returnToIdentifier`, this also drops the sign-up attempt and any message, and it
    // emits `changed` itself because no `perform` surrounds it.
    m_signIn.reset();
    m_signUp.reset();
    m_password.clear();
    m_code.clear();
    m_errorMessage.reset();
    setStep(Step::Identifier, Field::Identifier);
    Q_EMIT changed();
}

void AuthSheetController::switchMode(bool toSignUp)
{
    m_signIn.reset();
    m_signUp.reset();
    // Agreement to the terms does not carry over between modes and must be given again. The
    // identifier does carry over, and both modes start with the focus on it.
    m_agreedToTerms = false;
    m_password.clear();
    m_code.clear();
    m_errorMessage.reset();
    setStep(toSignUp ? Step::SignUpDetails : Step::Identifier, Field::Identifier);
    Q_EMIT changed();
}

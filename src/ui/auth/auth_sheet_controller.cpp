#include "auth_sheet_controller.h"

#include "ui/ui_logging.h"

using HostedAuth::AuthError;
using StrategyKind = HostedAuth::Strategy::Kind;

namespace {

const QLatin1String emailAddressField("email_address");

HostedAuth::SocialProvider googleProvider(const HostedAuthClient &client)
{
    const HostedAuth::Strategy google(QStringLiteral("oauth_google"));
    return client.socialProvider(google).value_or(
        HostedAuth::SocialProvider {QStringLiteral("google"), QStringLiteral("Google")});
}

} // namespace

AuthSheetController::AuthSheetController(HostedAuthClient &client, TallowinKit::Sleeper &sleeper,
                                         QString websiteHost, std::function<void()> onComplete,
                                         QObject *parent)
    : QObject(parent)
    , m_client(client)
    , m_sleeper(sleeper)
    , m_websiteHost(std::move(websiteHost))
    , m_onComplete(std::move(onComplete))
    , m_lifetime(TallowinKit::Cancellation::create())
{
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

void AuthSheetController::setStep(Step step, std::optional<Field> focus)
{
    m_step = step;
    m_focusedField = focus;
}

void AuthSheetController::clientUserChanged()
{
    if (m_client.currentUser())
        finish();
}

void AuthSheetController::finish()
{
    if (m_onComplete)
        m_onComplete();
    Q_EMIT finished();
}

QCoro::Task<> AuthSheetController::prepareSignIn()
{
    if (m_step != Step::loading)
        co_return;
    if (m_client.currentUser()) {
        finish();
        co_return;
    }
    QPointer<AuthSheetController> self = this;
    const TallowinKit::CancellationToken lifetime = m_lifetime;
    for (int check = 0; check < loadChecks && !m_client.isLoaded(); ++check) {
        // A wait cut short counts as done.
        co_await m_sleeper.sleep(loadCheckInterval, lifetime);
        if (!self)
            co_return;
    }
    if (!m_client.isLoaded()) {
        m_errorMessage = AuthSheet::loadFailedMessage;
        m_step = Step::identifier;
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
    if (m_socialProviders.isEmpty())
        m_socialProviders = {googleProvider(m_client)};
    if (m_client.currentUser()) {
        finish();
        co_return;
    }
    setStep(Step::identifier, Field::identifier);
    Q_EMIT changed();
}

QCoro::Task<> AuthSheetController::perform(Operation operation,
                                           std::optional<SocialProvider> provider)
{
    if (m_isWorking)
        co_return;
    QPointer<AuthSheetController> self = this;
    m_isWorking = true;
    m_activeOAuthProvider = std::move(provider);
    m_errorMessage.reset();
    Q_EMIT changed();
    const Outcome outcome = co_await operation();
    if (!self)
        co_return;
    if (!outcome && !outcome.error().isUserCancellation())
        m_errorMessage = outcome.error().description();
    m_isWorking = false;
    m_activeOAuthProvider.reset();
    Q_EMIT changed();
}

void AuthSheetController::submit()
{
    switch (m_step) {
    case Step::loading:
        return;
    case Step::identifier:
        submitIdentifier();
        return;
    case Step::password:
        submitPassword();
        return;
    case Step::signUpDetails:
        createAccount();
        return;
    case Step::signUpEmailCode:
        verifySignUpCode();
        return;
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
    perform([this, provider] { return doContinueWithProvider(provider); }, provider);
}

void AuthSheetController::cancelBrowserWait()
{
    if (m_client.isWaitingForBrowser())
        m_client.cancelBrowserStep();
}

bool AuthSheetController::takeSignIn(const HostedAuth::Result<SignIn> &result)
{
    if (!result)
        return false;
    m_signIn = result.value();
    return true;
}

QCoro::Task<AuthSheetController::Outcome> AuthSheetController::doSubmitIdentifier()
{
    QPointer<AuthSheetController> self = this;
    m_identifier = m_identifier.trimmed();
    Q_EMIT changed();
    QString identifier = m_identifier;
    const HostedAuth::Result<SignIn> created
        = co_await m_client.createSignIn(std::move(identifier));
    if (!self)
        co_return AuthError::cancelled();
    if (!takeSignIn(created))
        co_return created.error();
    SignIn signIn = created.value();
    Outcome outcome = co_await handleSignIn(std::move(signIn));
    co_return outcome;
}

QCoro::Task<AuthSheetController::Outcome> AuthSheetController::doSubmitPassword(SignIn signIn)
{
    QPointer<AuthSheetController> self = this;
    QString password = m_password;
    const HostedAuth::Result<SignIn> attempted
        = co_await m_client.attemptPassword(std::move(signIn), std::move(password));
    if (!self)
        co_return AuthError::cancelled();
    if (!takeSignIn(attempted))
        co_return attempted.error();
    SignIn next = attempted.value();
    Outcome outcome = co_await handleSignIn(std::move(next));
    co_return outcome;
}

QCoro::Task<AuthSheetController::Outcome> AuthSheetController::doVerifyCode(SignIn signIn)
{
    QPointer<AuthSheetController> self = this;
    QString code = m_code; // as typed
    std::optional<HostedAuth::Result<SignIn>> attempted;
    if (m_step == Step::firstFactorCode) {
        attempted = co_await m_client.attemptFirstFactorCode(std::move(signIn), std::move(code));
    } else {
        QString wire;
        switch (m_step) {
        case Step::mfaEmailCode:
            wire = QStringLiteral("email_code");
            break;
        case Step::mfaPhoneCode:
            wire = QStringLiteral("phone_code");
            break;
        case Step::mfaTotp:
            wire = QStringLiteral("totp");
            break;
        case Step::mfaBackupCode:
            wire = QStringLiteral("backup_code");
            break;
        default:
            co_return Outcome();
        }
        HostedAuth::Strategy strategy(wire);
        attempted = co_await m_client.attemptSecondFactor(std::move(signIn), std::move(strategy),
                                                          std::move(code));
    }
    if (!self)
        co_return AuthError::cancelled();
    if (!takeSignIn(*attempted))
        co_return attempted->error();
    SignIn next = attempted->value();
    Outcome outcome = co_await handleSignIn(std::move(next));
    co_return outcome;
}

QCoro::Task<AuthSheetController::Outcome>
AuthSheetController::doContinueWithProvider(SocialProvider provider)
{
    QPointer<AuthSheetController> self = this;
    // Apple signs in on the web like every other provider here.
    const HostedAuth::Result<HostedAuth::TransferResult> result
        = co_await m_client.signInWithProvider(std::move(provider));
    if (!self)
        co_return AuthError::cancelled();
    if (!result)
        co_return result.error();
    HostedAuth::TransferResult transfer = result.value();
    Outcome outcome = co_await handleTransfer(std::move(transfer));
    co_return outcome;
}

QCoro::Task<AuthSheetController::Outcome>
AuthSheetController::handleTransfer(HostedAuth::TransferResult result)
{
    if (SignUp *signUp = std::get_if<SignUp>(&result)) {
        SignUp attempt = *signUp;
        Outcome outcome = co_await handleSignUp(std::move(attempt));
        co_return outcome;
    }
    SignIn signIn = std::get<SignIn>(result);
    m_signIn = signIn;
    Outcome outcome = co_await handleSignIn(std::move(signIn));
    co_return outcome;
}

QCoro::Task<AuthSheetController::Outcome> AuthSheetController::handleSignIn(SignIn signIn)
{
    using Status = HostedAuth::SignInStatus::Kind;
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
    switch (factor.strategy.kind()) {
    case StrategyKind::OAuth: {
        const std::optional<SocialProvider> provider = m_client.socialProvider(factor.strategy);
        if (!provider)
            break;
        SocialProvider chosen = *provider;
        const HostedAuth::Result<HostedAuth::TransferResult> result
            = co_await m_client.authenticateWithProvider(std::move(signIn), std::move(chosen));
        if (!self)
            co_return AuthError::cancelled();
        if (!result)
            co_return result.error();
        HostedAuth::TransferResult transfer = result.value();
        Outcome outcome = co_await handleTransfer(std::move(transfer));
        co_return outcome;
    }
    case StrategyKind::EnterpriseSSO: {
        const HostedAuth::Result<HostedAuth::TransferResult> result
            = co_await m_client.authenticateWithEnterpriseSSO(std::move(signIn));
        if (!self)
            co_return AuthError::cancelled();
        if (!result)
            co_return result.error();
        HostedAuth::TransferResult transfer = result.value();
        Outcome outcome = co_await handleTransfer(std::move(transfer));
        co_return outcome;
    }
    case StrategyKind::Password:
        setStep(Step::password, Field::password);
        co_return Outcome();
    case StrategyKind::EmailCode: {
        QString emailAddressId = factor.emailAddressId.value_or(QString());
        const HostedAuth::Result<SignIn> prepared
            = co_await m_client.prepareEmailCode(std::move(signIn), std::move(emailAddressId));
        if (!self)
            co_return AuthError::cancelled();
        if (!takeSignIn(prepared))
            co_return prepared.error();
        setStep(Step::firstFactorCode, Field::code);
        co_return Outcome();
    }
    case StrategyKind::EmailLink: {
        QString emailAddressId = factor.emailAddressId.value_or(QString());
        const HostedAuth::Result<SignIn> prepared
            = co_await m_client.prepareEmailLink(std::move(signIn), std::move(emailAddressId));
        if (!self)
            co_return AuthError::cancelled();
        if (!takeSignIn(prepared))
            co_return prepared.error();
        m_errorMessage = AuthSheet::emailLinkNotice;
        m_step = Step::identifier;
        co_return Outcome();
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
    if (start->prepare) {
        Factor factor = *start->prepare;
        const HostedAuth::Result<SignIn> prepared
            = co_await m_client.prepareSecondFactor(std::move(signIn), std::move(factor));
        if (!self)
            co_return AuthError::cancelled();
        if (!takeSignIn(prepared))
            co_return prepared.error();
    }
    setStep(start->step, Field::code);
    co_return Outcome();
}

QCoro::Task<AuthSheetController::Outcome> AuthSheetController::startClientTrust(Factor factor,
                                                                                SignIn signIn)
{
    QPointer<AuthSheetController> self = this;
    const StrategyKind kind = factor.strategy.kind();
    if (kind != StrategyKind::PhoneCode && kind != StrategyKind::EmailCode) {
        returnToIdentifier(AuthSheet::verifyDeviceMessage(m_websiteHost));
        co_return Outcome();
    }
    const HostedAuth::Result<SignIn> prepared
        = co_await m_client.prepareSecondFactor(std::move(signIn), std::move(factor));
    if (!self)
        co_return AuthError::cancelled();
    if (!takeSignIn(prepared))
        co_return prepared.error();
    setStep(kind == StrategyKind::PhoneCode ? Step::mfaPhoneCode : Step::mfaEmailCode, Field::code);
    co_return Outcome();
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
    m_signUp = created.value();
    SignUp signUp = created.value();
    Outcome outcome = co_await handleSignUp(std::move(signUp));
    co_return outcome;
}

QCoro::Task<AuthSheetController::Outcome> AuthSheetController::doVerifySignUpCode()
{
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
        m_code.clear();
        setStep(Step::signUpEmailCode, Field::code);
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
    if (!sessionId)
        co_return AuthError::local(withoutSessionMessage);
    QPointer<AuthSheetController> self = this;
    QString id = *sessionId;
    const Outcome activated = co_await m_client.activateSession(std::move(id));
    if (!self)
        co_return AuthError::cancelled();
    if (!activated)
        co_return activated;
    finish();
    co_return Outcome();
}

void AuthSheetController::returnToIdentifier(const QString &message)
{
    m_signIn.reset();
    m_password.clear();
    m_code.clear();
    m_errorMessage = message;
    setStep(Step::identifier, Field::identifier);
}

void AuthSheetController::backToIdentifier()
{
    m_signIn.reset();
    m_signUp.reset();
    m_password.clear();
    m_code.clear();
    m_errorMessage.reset();
    setStep(Step::identifier, Field::identifier);
    Q_EMIT changed();
}

void AuthSheetController::switchMode(bool toSignUp)
{
    m_signIn.reset();
    m_signUp.reset();
    m_agreedToTerms = false;
    m_password.clear();
    m_code.clear();
    m_errorMessage.reset();
    setStep(toSignUp ? Step::signUpDetails : Step::identifier, Field::identifier);
    Q_EMIT changed();
}

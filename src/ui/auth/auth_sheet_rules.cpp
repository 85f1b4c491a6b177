/*
 * Decides what the sign-in sheet shows and which factor a sign-in attempt continues with, as free
 * functions that keep no state between calls. The text and button functions map a step, with what
 * the fields hold, to wording or a flag; the sheet's render() asks for them again at each redraw,
 * so they have to stay cheap. The factor functions read the lists of an attempt and return copies,
 * with an empty optional when nothing fits. A new step means going through the switches here,
 * since several have a default branch that takes an unknown value in silence.
 */
#include "auth_sheet_rules.h"

#include <algorithm>

namespace AuthSheet {

namespace {

using Kind = HostedAuth::Strategy::Kind;

// Built from parts, so `websiteHost` must be a bare host name without scheme or path. `path` needs
// its leading slash: QUrl treats a relative path behind a host as invalid.
QUrl websitePage(const QString &websiteHost, const QString &path)
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(websiteHost);
    url.setPath(path);
    return url;
}

// Points into `factors`, so the result lives no longer than the caller's list; the callers keep
// that list in a local and copy the factor out. With several factors of one kind the list's own
// order decides, and null means there is none.
const HostedAuth::Factor *firstOf(const QList<HostedAuth::Factor> &factors, Kind kind)
{
    const auto it
        = std::find_if(factors.cbegin(), factors.cend(),
                       [kind](const HostedAuth::Factor &f) { return f.strategy.kind() == kind; });
    return it == factors.cend() ? nullptr : &*it;
}

} // namespace

QString newPasswordMessage(const QString &websiteHost)
{
    return QStringLiteral("Set a new password at ") + websiteHost
        + QStringLiteral(", then sign in here.");
}

QString verifyDeviceMessage(const QString &websiteHost)
{
    return QStringLiteral("Verify this device at ") + websiteHost
        + QStringLiteral(", then try again.");
}

QString unsupportedMethodMessage(const QList<HostedAuth::SocialProvider> &providers)
{
    // Has to come before first(), which needs a non-empty list.
    if (providers.isEmpty())
        return QStringLiteral("That sign-in method isn't supported in the desktop app.");
    return QStringLiteral("This account uses social sign-in. Tap Continue with ")
        + providers.first().displayName + QStringLiteral(" above.");
}

QUrl termsURL(const QString &websiteHost)
{
    return websitePage(websiteHost, QStringLiteral("/terms"));
}

QUrl privacyURL(const QString &websiteHost)
{
    return websitePage(websiteHost, QStringLiteral("/privacy"));
}

bool isSignInCodeStep(Step step)
{
    // SignUpEmailCode is left out although it shows a code field too: its code belongs to a
    // sign-up, and the sheet sends it to verifySignUpCode() instead of verifyCode().
    switch (step) {
    case Step::FirstFactorCode:
    case Step::MfaEmailCode:
    case Step::MfaPhoneCode:
    case Step::MfaTotp:
    case Step::MfaBackupCode:
        return true;
    default:
        return false;
    }
}

bool showsCodeField(Step step)
{
    return isSignInCodeStep(step) || step == Step::SignUpEmailCode;
}

QString title(Step step)
{
    switch (step) {
    case Step::Loading:
    case Step::Identifier:
        return QStringLiteral("Welcome to Tallowin");
    case Step::SignUpDetails:
        return QStringLiteral("Create your account");
    case Step::SignUpEmailCode:
        return QStringLiteral("Check your email");
    // Password and the sign-in code steps share this title; only their subtitles tell them apart.
    default:
        return QStringLiteral("Verify your identity");
    }
}

QString subtitle(Step step, const QString &identifier)
{
    // Has no default branch, so a compiler that checks switches over enums can point out a step
    // without a subtitle. The empty text after the switch is for a value outside the enum.
    switch (step) {
    case Step::Loading:
    case Step::Identifier:
        return QStringLiteral("Sign in to continue to your workspace");
    case Step::Password:
        return QStringLiteral("Enter the password for ") + identifier;
    case Step::FirstFactorCode:
        return QStringLiteral("Enter the code sent to ") + identifier;
    case Step::MfaEmailCode:
        return QStringLiteral("Enter the security code sent to your email");
    case Step::MfaPhoneCode:
        return QStringLiteral("Enter the security code sent to your phone");
    case Step::MfaTotp:
        return QStringLiteral("Enter the code from your authenticator app");
    case Step::MfaBackupCode:
        return QStringLiteral("Enter one of your backup codes");
    case Step::SignUpDetails:
        return QStringLiteral("Your workspace memory lives in the cloud, tied to this account");
    case Step::SignUpEmailCode:
        return QStringLiteral("Enter the code we sent to ") + identifier;
    }
    return {};
}

std::optional<QString> primaryButtonTitle(Step step)
{
    switch (step) {
    case Step::Loading:
        // render() hides the button when there is no title.
        return std::nullopt;
    case Step::Identifier:
        return QStringLiteral("Continue");
    case Step::SignUpDetails:
        return QStringLiteral("Create account");
    case Step::SignUpEmailCode:
        return QStringLiteral("Verify");
    default:
        return QStringLiteral("Sign in");
    }
}

QString codePlaceholder(Step step)
{
    return step == Step::MfaBackupCode ? QStringLiteral("Backup code")
                                       : QStringLiteral("Verification code");
}

bool isSubmitDisabled(Step step, const QString &identifier, const QString &password,
                      const QString &code, bool agreedToTerms)
{
    // The identifier is trimmed and the password is not, because spaces may belong to a password:
    // two spaces leave Continue disabled on Identifier but enable Sign in on Password. The default
    // branch covers the six code steps and asks only for a non-empty code, whatever its length.
    switch (step) {
    case Step::Loading:
        return true;
    case Step::Identifier:
        return identifier.trimmed().isEmpty();
    case Step::Password:
        return password.isEmpty();
    case Step::SignUpDetails:
        return identifier.trimmed().isEmpty() || password.isEmpty() || !agreedToTerms;
    default:
        return code.isEmpty();
    }
}

QList<HostedAuth::SocialProvider> socialProviders(
    const HostedAuth::InstanceSettings &settings,
    const std::function<std::optional<HostedAuth::SocialProvider>(const HostedAuth::Strategy &)>
        &providerOf)
{
    QList<HostedAuth::SocialProvider> providers;
    for (const HostedAuth::SocialConnection &connection : settings.socialConnections) {
        if (!connection.enabled || !connection.authenticatable)
            continue;
        // A connection that `providerOf` can't turn into a provider is dropped without an error,
        // so the result may be shorter than the number of usable connections.
        if (const std::optional<HostedAuth::SocialProvider> provider
            = providerOf(HostedAuth::Strategy(connection.strategy)))
            providers.append(*provider);
    }
    // Providers with the same name keep the order of their connections. The comparison goes by
    // character code and ignores the locale, so "Zeta" comes before "alpha".
    std::stable_sort(providers.begin(), providers.end(),
                     [](const HostedAuth::SocialProvider &a, const HostedAuth::SocialProvider &b) {
                         return a.displayName < b.displayName;
                     });
    return providers;
}

bool canPrepareFirstFactor(const HostedAuth::Strategy &strategy)
{
    switch (strategy.kind()) {
    case Kind::OAuth:
    case Kind::Password:
    case Kind::EmailCode:
    case Kind::EmailLink:
    case Kind::EnterpriseSSO:
        return true;
    // Kinds not listed are refused, among them a phone code, which secondFactorStart() does accept
    // as a second factor.
    default:
        return false;
    }
}

// Take the factors phone code, e-mail code, password. The phone code is filtered out; an instance
// that prefers passwords gets the password; otherwise an e-mail code whose safe identifier equals
// the attempt's identifier wins, and without a match the e-mail code is still taken as the first
// candidate left.
std::optional<HostedAuth::Factor>
preferredFirstFactor(const HostedAuth::SignIn &signIn,
                     const std::optional<HostedAuth::InstanceSettings> &settings)
{
    // Only factors the sheet can continue with: a passkey or a phone code chosen here would
    // otherwise send the user to a social provider they never picked.
    QList<HostedAuth::Factor> candidates;
    for (const HostedAuth::Factor &factor :
         signIn.supportedFirstFactors.value_or(QList<HostedAuth::Factor>())) {
        if (canPrepareFirstFactor(factor.strategy))
            candidates.append(factor);
    }
    // Without settings, or without a password among the candidates, the choice falls through to
    // the identifier.
    if (settings && settings->prefersPassword()) {
        if (const HostedAuth::Factor *password = firstOf(candidates, Kind::Password))
            return *password;
    }
    if (signIn.identifier) {
        const auto it = std::find_if(
            candidates.cbegin(), candidates.cend(),
            [&](const HostedAuth::Factor &f) { return f.safeIdentifier == signIn.identifier; });
        if (it != candidates.cend())
            return *it;
    }
    if (candidates.isEmpty())
        return std::nullopt;
    return candidates.first();
}

// The order of the checks ranks the kinds, not the order of the list: backup code followed by
// phone code gives the phone step. Only the e-mail and phone steps carry a factor to prepare,
// since their code must first be sent; authenticator and backup codes are already with the user.
std::optional<SecondFactorStart> secondFactorStart(const HostedAuth::SignIn &signIn)
{
    const QList<HostedAuth::Factor> factors
        = signIn.supportedSecondFactors.value_or(QList<HostedAuth::Factor>());
    if (firstOf(factors, Kind::Totp))
        return SecondFactorStart {Step::MfaTotp, std::nullopt};
    if (const HostedAuth::Factor *email = firstOf(factors, Kind::EmailCode))
        return SecondFactorStart {Step::MfaEmailCode, *email};
    if (const HostedAuth::Factor *phone = firstOf(factors, Kind::PhoneCode))
        return SecondFactorStart {Step::MfaPhoneCode, *phone};
    if (firstOf(factors, Kind::BackupCode))
        return SecondFactorStart {Step::MfaBackupCode, std::nullopt};
    return std::nullopt;
}

// Ranks differently from secondFactorStart(): TOTP plus e-mail code gives the e-mail code here and
// TOTP there. The last resort may be of any kind, so TOTP alone is returned as it is, and a caller
// can't assume that a code can be sent for the result.
std::optional<HostedAuth::Factor> clientTrustFactor(const HostedAuth::SignIn &signIn)
{
    const QList<HostedAuth::Factor> factors
        = signIn.supportedSecondFactors.value_or(QList<HostedAuth::Factor>());
    if (const HostedAuth::Factor *email = firstOf(factors, Kind::EmailCode))
        return *email;
    if (const HostedAuth::Factor *phone = firstOf(factors, Kind::PhoneCode))
        return *phone;
    if (factors.isEmpty())
        return std::nullopt;
    return factors.first();
}

} // namespace AuthSheet

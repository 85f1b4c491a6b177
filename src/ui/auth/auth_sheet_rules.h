#pragma once

#include "api/auth/hosted_auth_records.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// The sign-in sheet's decisions over plain values: its steps and their texts, when the primary
// button is enabled, which factor a sign-in attempt continues with, and the messages of its dead
// ends. The sheet's controller applies them; tests read them as tables.
namespace AuthSheet {

// Which form the sheet shows.
enum class Step {
    Loading,
    Identifier,
    Password,
    FirstFactorCode,
    MfaEmailCode,
    MfaPhoneCode,
    MfaTotp,
    MfaBackupCode,
    SignUpDetails,
    SignUpEmailCode,
};

enum class Field { Identifier, Password, Code };

inline const QString loadFailedMessage
    = QStringLiteral("Sign-in services didn't load. Check your connection and try again.");
inline const QString emailLinkNotice
    = QStringLiteral("Check your email for a sign-in link and open it on this computer.");
inline const QString unsupportedVerificationMessage
    = QStringLiteral("That verification method isn't supported here. Try another factor.");
inline const QString signInWithoutSessionMessage
    = QStringLiteral("Clerk completed sign in without creating a session.");
inline const QString signUpWithoutSessionMessage
    = QStringLiteral("Clerk completed sign-up without creating a session.");
inline const QString restartSignUpMessage = QStringLiteral("Start creating your account again.");
inline const QString needsMoreDetailsMessage
    = QStringLiteral("This account needs more details than Dizuri can collect here. Finish "
                     "creating it in a browser, then sign in.");
inline const QString finishInBrowserMessage
    = QStringLiteral("Finish creating your account in a browser, then try signing in here again.");

// "Set a new password at <host>, then sign in here."
QString newPasswordMessage(const QString &websiteHost);
// "Verify this device at <host>, then try again."
QString verifyDeviceMessage(const QString &websiteHost);
// The desktop-app text without providers, else the pointer to the first provider's button.
QString unsupportedMethodMessage(const QList<HostedAuth::SocialProvider> &providers);

QUrl termsURL(const QString &websiteHost);
QUrl privacyURL(const QString &websiteHost);

bool isSignInCodeStep(Step step);
// The steps that show a code field: the sign-in code steps and the sign-up code step.
bool showsCodeField(Step step);

QString title(Step step);
// Four subtitles end with the identifier as typed.
QString subtitle(Step step, const QString &identifier);
// None on `loading`.
std::optional<QString> primaryButtonTitle(Step step);
QString codePlaceholder(Step step);

// Whether the primary button is disabled by what the fields hold (the busy state aside).
bool isSubmitDisabled(Step step, const QString &identifier, const QString &password,
                      const QString &code, bool agreedToTerms);

// The social providers of the instance: enabled and authenticatable connections, each made a
// provider through `providerOf`, sorted by display name.
QList<HostedAuth::SocialProvider> socialProviders(
    const HostedAuth::InstanceSettings &settings,
    const std::function<std::optional<HostedAuth::SocialProvider>(const HostedAuth::Strategy &)>
        &providerOf);

// Whether the sheet has a way to continue with a first factor of this strategy: a provider's
// page, a password, an e-mail code or link, enterprise single sign-on.
bool canPrepareFirstFactor(const HostedAuth::Strategy &strategy);

// The first factor a sign-in continues with: of the factors the sheet can use, the password
// when the instance prefers passwords, else the one whose safe identifier is the attempt's
// identifier, else the first. None when it can use none of them.
std::optional<HostedAuth::Factor>
preferredFirstFactor(const HostedAuth::SignIn &signIn,
                     const std::optional<HostedAuth::InstanceSettings> &settings);

// How a second factor goes on: the step it shows, and the factor to send a code for first.
struct SecondFactorStart
{
    Step step;
    std::optional<HostedAuth::Factor> prepare;
};
// None when none of TOTP, e-mail code, phone code or backup code is offered.
std::optional<SecondFactorStart> secondFactorStart(const HostedAuth::SignIn &signIn);

// The factor a device verification uses: the first e-mail code, else the first phone code,
// else the first second factor offered.
std::optional<HostedAuth::Factor> clientTrustFactor(const HostedAuth::SignIn &signIn);

} // namespace AuthSheet

#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <utility>
#include <variant>

// The records of the hosted-authentication client: sign-in and sign-up attempts, their factors
// and the instance settings, as the sign-in sheet reads them. Values the service may add later
// (strategies, statuses) are kept as their wire text.
namespace HostedAuth {

// A sign-in or verification strategy.
class Strategy
{
public:
    enum class Kind {
        Password,
        EmailCode,
        EmailLink,
        PhoneCode,
        Passkey,
        Totp,
        BackupCode,
        Ticket,
        ResetPasswordEmailCode,
        ResetPasswordPhoneCode,
        Saml,
        EnterpriseSSO,
        OAuthTokenApple,
        OAuth, // "oauth_" + the provider's key
        Other,
    };

    Strategy() = default;
    // From the wire value ("email_code", "oauth_google", ...).
    explicit Strategy(QString wireValue);

    Kind kind() const { return m_kind; }
    const QString &wireValue() const { return m_wire; }
    // The provider's key of an OAuth strategy ("google"); empty otherwise.
    QString oauthProvider() const;
    bool isRecognised() const { return m_kind != Kind::Other; }

    bool operator==(const Strategy &other) const { return m_wire == other.m_wire; }

private:
    Kind m_kind = Kind::Other;
    QString m_wire;
};

// One way of proving who the user is, as the attempt offers it.
struct Factor
{
    Strategy strategy;
    std::optional<QString> emailAddressId;
    std::optional<QString> phoneNumberId;
    // The masked or plain identifier the factor belongs to.
    std::optional<QString> safeIdentifier;
};

// The state of one verification of an attempt.
struct Verification
{
    QString status; // "unverified", "verified", "transferable", "failed", ...
    Strategy strategy;
    // The page a browser step opens.
    std::optional<QUrl> externalVerificationRedirectURL;
};

struct SignInStatus
{
    enum class Kind {
        Complete,
        NeedsIdentifier,
        NeedsFirstFactor,
        NeedsSecondFactor,
        NeedsNewPassword,
        NeedsClientTrust,
        Other,
    };
    static SignInStatus fromWire(const QString &wire);

    Kind kind = Kind::Other;
    QString wire;
};

struct SignIn
{
    QString id;
    SignInStatus status;
    std::optional<QString> identifier;
    std::optional<QList<Factor>> supportedFirstFactors;
    std::optional<QList<Factor>> supportedSecondFactors;
    std::optional<Verification> firstFactorVerification;
    std::optional<Verification> secondFactorVerification;
    std::optional<QString> createdSessionId;
};

struct SignUpStatus
{
    enum class Kind { MissingRequirements, Complete, Abandoned, Other };
    static SignUpStatus fromWire(const QString &wire);

    Kind kind = Kind::Other;
    QString wire;
};

struct SignUp
{
    QString id;
    SignUpStatus status;
    // Field kinds ("email_address", "phone_number", ...).
    QStringList unverifiedFields;
    QStringList missingFields;
    std::optional<QString> createdSessionId;
};

// A social sign-in provider. Well-known providers carry their own display name; a provider the
// client does not know is named by the instance settings, else by its key.
struct SocialProvider
{
    QString key; // "google"
    QString displayName; // "Google"

    Strategy strategy() const { return Strategy(QStringLiteral("oauth_") + key); }
    bool isApple() const { return key == QLatin1String("apple"); }
    bool operator==(const SocialProvider &other) const { return key == other.key; }
};

// The provider of an OAuth strategy ("oauth_github"), named `name` when the settings give one;
// none for a strategy that is not OAuth.
std::optional<SocialProvider> socialProviderFor(const QString &strategy,
                                                const std::optional<QString> &name = std::nullopt);

struct SocialConnection
{
    bool enabled = false;
    bool required = false;
    bool authenticatable = false;
    QString strategy;
    bool notSelectable = false;
    std::optional<QString> name;
    std::optional<QString> logoURL;
};

// The instance settings the sheet reads.
struct InstanceSettings
{
    // The display settings' preferred sign-in strategy ("password", "otp", or another value).
    QString preferredSignInStrategy;
    // Keyed by connection key ("oauth_google").
    QMap<QString, SocialConnection> socialConnections;

    bool prefersPassword() const { return preferredSignInStrategy == QLatin1String("password"); }
};

// Social and single-sign-on flows end in a sign-in, or in a sign-up when no account exists yet.
using TransferResult = std::variant<SignIn, SignUp>;

// What a request of the client fails with. The description is what the user reads.
class AuthError
{
public:
    enum class Kind {
        Service, // the service's own API refused the request
        Transport, // the service could not be reached or answered unreadably
        Cancelled, // the user ended a browser step (no message is shown for it)
        Local, // the client's or the sign-in flow's own failure
    };

    // The description is the service's text, kept as one plain line of at most
    // TextRules::maxShownMessageLength characters.
    static AuthError service(QString description, QString code = {}, int httpStatus = 0);
    static AuthError transport(QString description);
    static AuthError cancelled();
    static AuthError local(QString description);

    Kind kind() const { return m_kind; }
    const QString &description() const { return m_description; }
    // The service's error code ("form_password_incorrect"); empty for other kinds.
    const QString &code() const { return m_code; }
    int httpStatus() const { return m_httpStatus; }
    bool isUserCancellation() const { return m_kind == Kind::Cancelled; }

    bool operator==(const AuthError &) const = default;

private:
    AuthError(Kind kind, QString description, QString code = {}, int httpStatus = 0);

    Kind m_kind;
    QString m_description;
    QString m_code;
    int m_httpStatus;
};

// A value, or the AuthError the request failed with.
template<typename T> class Result
{
public:
    Result(T value)
        : m_outcome(std::in_place_index<0>, std::move(value))
    { }
    Result(AuthError error)
        : m_outcome(std::in_place_index<1>, std::move(error))
    { }

    bool ok() const { return m_outcome.index() == 0; }
    explicit operator bool() const { return ok(); }
    const T &value() const & { return std::get<0>(m_outcome); }
    T &&value() && { return std::get<0>(std::move(m_outcome)); }
    const T *operator->() const { return &std::get<0>(m_outcome); }
    const AuthError &error() const { return std::get<1>(m_outcome); }

private:
    std::variant<T, AuthError> m_outcome;
};

template<> class Result<void>
{
public:
    Result() = default;
    Result(AuthError error)
        : m_error(std::move(error))
    { }

    bool ok() const { return !m_error.has_value(); }
    explicit operator bool() const { return ok(); }
    const AuthError &error() const { return *m_error; }

private:
    std::optional<AuthError> m_error;
};

} // namespace HostedAuth

#include "hosted_auth_records.h"

#include "tallowin_kit/text_rules.h"

#include <QHash>

namespace HostedAuth {

namespace {

const QLatin1String oauthPrefix("oauth_");

// The display names of the providers the service offers by name.
const QHash<QString, QString> &wellKnownProviders()
{
    static const QHash<QString, QString> names {
        {QStringLiteral("apple"), QStringLiteral("Apple")},
        {QStringLiteral("atlassian"), QStringLiteral("Atlassian")},
        {QStringLiteral("bitbucket"), QStringLiteral("Bitbucket")},
        {QStringLiteral("box"), QStringLiteral("Box")},
        {QStringLiteral("coinbase"), QStringLiteral("Coinbase")},
        {QStringLiteral("discord"), QStringLiteral("Discord")},
        {QStringLiteral("dropbox"), QStringLiteral("Dropbox")},
        {QStringLiteral("enstall"), QStringLiteral("Enstall")},
        {QStringLiteral("facebook"), QStringLiteral("Facebook")},
        {QStringLiteral("github"), QStringLiteral("GitHub")},
        {QStringLiteral("gitlab"), QStringLiteral("GitLab")},
        {QStringLiteral("google"), QStringLiteral("Google")},
        {QStringLiteral("hubspot"), QStringLiteral("HubSpot")},
        {QStringLiteral("huggingface"), QStringLiteral("Hugging Face")},
        {QStringLiteral("instagram"), QStringLiteral("Instagram")},
        {QStringLiteral("line"), QStringLiteral("LINE")},
        {QStringLiteral("linear"), QStringLiteral("Linear")},
        {QStringLiteral("linkedin"), QStringLiteral("LinkedIn")},
        {QStringLiteral("linkedin_oidc"), QStringLiteral("LinkedIn")},
        {QStringLiteral("microsoft"), QStringLiteral("Microsoft")},
        {QStringLiteral("notion"), QStringLiteral("Notion")},
        {QStringLiteral("slack"), QStringLiteral("Slack")},
        {QStringLiteral("spotify"), QStringLiteral("Spotify")},
        {QStringLiteral("tiktok"), QStringLiteral("TikTok")},
        {QStringLiteral("twitch"), QStringLiteral("Twitch")},
        {QStringLiteral("twitter"), QStringLiteral("Twitter")},
        {QStringLiteral("x"), QStringLiteral("X")},
        {QStringLiteral("xero"), QStringLiteral("Xero")},
    };
    return names;
}

} // namespace

Strategy::Strategy(QString wireValue)
    : m_wire(std::move(wireValue))
{
    static const QHash<QString, Kind> kinds {
        {QStringLiteral("password"), Kind::Password},
        {QStringLiteral("email_code"), Kind::EmailCode},
        {QStringLiteral("email_link"), Kind::EmailLink},
        {QStringLiteral("phone_code"), Kind::PhoneCode},
        {QStringLiteral("passkey"), Kind::Passkey},
        {QStringLiteral("totp"), Kind::Totp},
        {QStringLiteral("backup_code"), Kind::BackupCode},
        {QStringLiteral("ticket"), Kind::Ticket},
        {QStringLiteral("reset_password_email_code"), Kind::ResetPasswordEmailCode},
        {QStringLiteral("reset_password_phone_code"), Kind::ResetPasswordPhoneCode},
        {QStringLiteral("saml"), Kind::Saml},
        {QStringLiteral("enterprise_sso"), Kind::EnterpriseSSO},
        {QStringLiteral("oauth_token_apple"), Kind::OAuthTokenApple},
    };
    if (const auto it = kinds.constFind(m_wire); it != kinds.constEnd())
        m_kind = *it;
    else if (m_wire.startsWith(oauthPrefix) && m_wire.size() > oauthPrefix.size())
        m_kind = Kind::OAuth;
}

QString Strategy::oauthProvider() const
{
    return m_kind == Kind::OAuth ? m_wire.mid(oauthPrefix.size()) : QString();
}

SignInStatus SignInStatus::fromWire(const QString &wire)
{
    static const QHash<QString, Kind> kinds {
        {QStringLiteral("complete"), Kind::Complete},
        {QStringLiteral("needs_identifier"), Kind::NeedsIdentifier},
        {QStringLiteral("needs_first_factor"), Kind::NeedsFirstFactor},
        {QStringLiteral("needs_second_factor"), Kind::NeedsSecondFactor},
        {QStringLiteral("needs_new_password"), Kind::NeedsNewPassword},
        {QStringLiteral("needs_client_trust"), Kind::NeedsClientTrust},
    };
    return {kinds.value(wire, Kind::Other), wire};
}

SignUpStatus SignUpStatus::fromWire(const QString &wire)
{
    static const QHash<QString, Kind> kinds {
        {QStringLiteral("missing_requirements"), Kind::MissingRequirements},
        {QStringLiteral("complete"), Kind::Complete},
        {QStringLiteral("abandoned"), Kind::Abandoned},
    };
    return {kinds.value(wire, Kind::Other), wire};
}

std::optional<SocialProvider> socialProviderFor(const QString &strategy,
                                                const std::optional<QString> &name)
{
    const Strategy parsed(strategy);
    if (parsed.kind() != Strategy::Kind::OAuth)
        return std::nullopt;
    const QString key = parsed.oauthProvider();
    if (name && !name->trimmed().isEmpty())
        return SocialProvider {key, name->trimmed()};
    return SocialProvider {key, wellKnownProviders().value(key, key)};
}

AuthError::AuthError(Kind kind, QString description, QString code, int httpStatus)
    : m_kind(kind)
    , m_description(std::move(description))
    , m_code(std::move(code))
    , m_httpStatus(httpStatus)
{ }

AuthError AuthError::service(QString description, QString code, int httpStatus)
{
    // The service's own words reach the sign-in sheet: one plain line of a sane length.
    return AuthError(Kind::Service, TallowinKit::TextRules::shownMessage(description),
                     std::move(code), httpStatus);
}

AuthError AuthError::transport(QString description)
{
    return AuthError(Kind::Transport, std::move(description));
}

AuthError AuthError::cancelled()
{
    return AuthError(Kind::Cancelled, QString());
}

AuthError AuthError::local(QString description)
{
    return AuthError(Kind::Local, std::move(description));
}

} // namespace HostedAuth

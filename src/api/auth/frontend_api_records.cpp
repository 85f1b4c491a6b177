#include "frontend_api_records.h"

#include "tallowin_kit/json_reading.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>

namespace FrontendApi {

namespace {

std::optional<QString> textMember(const QJsonObject &object, QLatin1String key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

QStringList textList(const QJsonValue &value)
{
    QStringList texts;
    for (const QJsonValue &item : value.toArray()) {
        if (item.isString())
            texts.append(item.toString());
    }
    return texts;
}

std::optional<QList<HostedAuth::Factor>> factors(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    QList<HostedAuth::Factor> list;
    for (const QJsonValue &item : value.toArray()) {
        const QJsonObject factor = item.toObject();
        list.append({HostedAuth::Strategy(factor.value(QLatin1String("strategy")).toString()),
                     textMember(factor, QLatin1String("email_address_id")),
                     textMember(factor, QLatin1String("phone_number_id")),
                     textMember(factor, QLatin1String("safe_identifier"))});
    }
    return list;
}

std::optional<HostedAuth::Verification> verification(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    HostedAuth::Verification out {
        object.value(QLatin1String("status")).toString(),
        HostedAuth::Strategy(object.value(QLatin1String("strategy")).toString()), std::nullopt};
    if (const std::optional<QString> page
        = textMember(object, QLatin1String("external_verification_redirect_url"))) {
        const QUrl url(*page, QUrl::StrictMode);
        if (url.isValid())
            out.externalVerificationRedirectURL = url;
    }
    return out;
}

std::optional<HostedAuthClient::User> userOf(const QJsonObject &user)
{
    const std::optional<QString> id = textMember(user, QLatin1String("id"));
    if (!id || id->isEmpty())
        return std::nullopt;
    HostedAuthClient::User out {*id, std::nullopt};
    const std::optional<QString> primary
        = textMember(user, QLatin1String("primary_email_address_id"));
    for (const QJsonValue &item : user.value(QLatin1String("email_addresses")).toArray()) {
        const QJsonObject address = item.toObject();
        if (primary && address.value(QLatin1String("id")).toString() == *primary)
            out.primaryEmailAddress = textMember(address, QLatin1String("email_address"));
    }
    return out;
}

} // namespace

std::optional<QUrl> originFromPublishableKey(const QString &publishableKey)
{
    const QString key = publishableKey.trimmed();
    QString encoded;
    for (const QLatin1String prefix : {QLatin1String("pk_test_"), QLatin1String("pk_live_")}) {
        if (key.startsWith(prefix))
            encoded = key.mid(prefix.size());
    }
    if (encoded.isEmpty())
        return std::nullopt;
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        encoded.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || !decoded.decoded.endsWith('$'))
        return std::nullopt;
    const QString authority = QString::fromUtf8(decoded.decoded.chopped(1));
    if (authority.isEmpty() || authority.contains(QLatin1Char('/'))
        || authority.contains(QLatin1Char('@')))
        return std::nullopt;
    QUrl origin(QStringLiteral("https://") + authority, QUrl::StrictMode);
    if (!origin.isValid() || origin.host().isEmpty() || !origin.path().isEmpty())
        return std::nullopt;
    const QHostAddress address(origin.host());
    if (origin.host() == QLatin1String("localhost") || (!address.isNull() && address.isLoopback()))
        origin.setScheme(QStringLiteral("http"));
    return origin;
}

QByteArray formEncoded(const QList<std::pair<QString, QString>> &fields)
{
    QByteArray body;
    for (const auto &[name, value] : fields) {
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return body;
}

std::optional<ClientRecord> clientRecord(const QJsonObject &client)
{
    const std::optional<QString> id = textMember(client, QLatin1String("id"));
    if (!id)
        return std::nullopt;
    ClientRecord record {*id, textMember(client, QLatin1String("last_active_session_id")),
                         std::nullopt, std::nullopt};
    for (const QJsonValue &item : client.value(QLatin1String("sessions")).toArray()) {
        const QJsonObject session = item.toObject();
        if (record.activeSessionId
            && session.value(QLatin1String("id")).toString() == *record.activeSessionId
            && session.value(QLatin1String("status")).toString() == QLatin1String("active"))
            record.user = userOf(session.value(QLatin1String("user")).toObject());
    }
    // A last-active id without its active session names nobody.
    if (!record.user)
        record.activeSessionId.reset();
    if (client.value(QLatin1String("sign_in")).isObject())
        record.signIn = signIn(client.value(QLatin1String("sign_in")).toObject());
    return record;
}

HostedAuth::SignIn signIn(const QJsonObject &attempt)
{
    HostedAuth::SignIn out;
    out.id = attempt.value(QLatin1String("id")).toString();
    out.status
        = HostedAuth::SignInStatus::fromWire(attempt.value(QLatin1String("status")).toString());
    out.identifier = textMember(attempt, QLatin1String("identifier"));
    out.supportedFirstFactors = factors(attempt.value(QLatin1String("supported_first_factors")));
    out.supportedSecondFactors = factors(attempt.value(QLatin1String("supported_second_factors")));
    out.firstFactorVerification
        = verification(attempt.value(QLatin1String("first_factor_verification")));
    out.secondFactorVerification
        = verification(attempt.value(QLatin1String("second_factor_verification")));
    out.createdSessionId = textMember(attempt, QLatin1String("created_session_id"));
    return out;
}

HostedAuth::SignUp signUp(const QJsonObject &attempt)
{
    HostedAuth::SignUp out;
    out.id = attempt.value(QLatin1String("id")).toString();
    out.status
        = HostedAuth::SignUpStatus::fromWire(attempt.value(QLatin1String("status")).toString());
    out.unverifiedFields = textList(attempt.value(QLatin1String("unverified_fields")));
    out.missingFields = textList(attempt.value(QLatin1String("missing_fields")));
    out.createdSessionId = textMember(attempt, QLatin1String("created_session_id"));
    return out;
}

HostedAuth::InstanceSettings instanceSettings(const QJsonObject &environment)
{
    // Some replies wrap the record as {"response": ...}.
    if (environment.value(QLatin1String("response")).isObject())
        return instanceSettings(environment.value(QLatin1String("response")).toObject());
    HostedAuth::InstanceSettings settings;
    settings.preferredSignInStrategy = environment.value(QLatin1String("display_config"))
                                           .toObject()
                                           .value(QLatin1String("preferred_sign_in_strategy"))
                                           .toString();
    const QJsonObject social = environment.value(QLatin1String("user_settings"))
                                   .toObject()
                                   .value(QLatin1String("social"))
                                   .toObject();
    for (auto it = social.constBegin(); it != social.constEnd(); ++it) {
        const QJsonObject entry = it.value().toObject();
        HostedAuth::SocialConnection connection;
        connection.enabled = entry.value(QLatin1String("enabled")).toBool();
        connection.required = entry.value(QLatin1String("required")).toBool();
        connection.authenticatable = entry.value(QLatin1String("authenticatable")).toBool();
        connection.strategy = entry.value(QLatin1String("strategy")).toString(it.key());
        connection.notSelectable = entry.value(QLatin1String("not_selectable")).toBool();
        connection.name = textMember(entry, QLatin1String("name"));
        connection.logoURL = textMember(entry, QLatin1String("logo_url"));
        settings.socialConnections.insert(it.key(), connection);
    }
    return settings;
}

HostedAuth::AuthError serviceError(int httpStatus, const QByteArray &body)
{
    const QJsonObject first = QJsonDocument::fromJson(body)
                                  .object()
                                  .value(QLatin1String("errors"))
                                  .toArray()
                                  .first()
                                  .toObject();
    QString description = first.value(QLatin1String("long_message")).toString().trimmed();
    if (description.isEmpty())
        description = first.value(QLatin1String("message")).toString().trimmed();
    if (description.isEmpty())
        description
            = QStringLiteral("The sign-in service refused the request (HTTP %1).").arg(httpStatus);
    return HostedAuth::AuthError::service(
        description, first.value(QLatin1String("code")).toString(), httpStatus);
}

std::optional<QDateTime> tokenExpiry(const QString &token)
{
    const QStringList parts = token.split(QLatin1Char('.'));
    if (parts.size() != 3)
        return std::nullopt;
    const QByteArray::FromBase64Result payload = QByteArray::fromBase64Encoding(
        parts[1].toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    if (!payload)
        return std::nullopt;
    const QJsonValue exp
        = QJsonDocument::fromJson(payload.decoded).object().value(QLatin1String("exp"));
    // A number no date can hold (1e300, 2^63) is no expiry at all.
    const std::optional<double> seconds = TallowinKit::StrictObject::dateSecondsOf(exp);
    if (!seconds)
        return std::nullopt;
    return QDateTime::fromSecsSinceEpoch(qint64(*seconds), Qt::UTC);
}

} // namespace FrontendApi

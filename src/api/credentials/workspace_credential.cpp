/*
 * Converts a workspace credential to the compact JSON kept in the keyring and back. Writing does
 * not check the fields, while reading checks the type of each one and returns a
 * CredentialDecodeError for the first problem instead of a partly filled record. Dates pass
 * through the two helpers, which keep them in UTC with whole seconds.
 */
#include "workspace_credential.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>

namespace {

// An internet date-time with whole seconds: "2025-01-31T12:00:00Z" or with a "+hh:mm" offset.
std::optional<QDateTime> parseInternetDate(const QString &text)
{
    // The pattern fixes the shape, because Qt::ISODate alone accepts other forms too, such as a
    // date without a time. It checks digits only, so month 13 passes here and is refused by
    // isValid() below.
    static const QRegularExpression form(
        QStringLiteral(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(Z|[+-]\d{2}:\d{2})$)"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    const QDateTime date = QDateTime::fromString(text, Qt::ISODate);
    if (!date.isValid())
        return std::nullopt;
    // Normalises offsets: "2025-01-31T12:00:00+02:00" becomes 10:00:00 UTC.
    return date.toUTC();
}

QString formatInternetDate(const QDateTime &date)
{
    // Milliseconds are dropped, so a date with a fraction of a second does not compare equal after
    // a round trip.
    return date.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

} // namespace

QByteArray WorkspaceCredential::toJson() const
{
    QJsonObject object {
        {QStringLiteral("schemaVersion"), schemaVersion},
        {QStringLiteral("apiKey"), apiKey},
        {QStringLiteral("apiUrl"), apiUrl},
        {QStringLiteral("workspaceId"), workspaceId},
        {QStringLiteral("createdAt"), formatInternetDate(createdAt)},
    };
    // Absent optional fields are left out rather than written as null; fromJson accepts both
    // forms.
    if (client)
        object.insert(QStringLiteral("client"), *client);
    if (keyId)
        object.insert(QStringLiteral("keyId"), *keyId);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::variant<WorkspaceCredential, CredentialDecodeError>
WorkspaceCredential::fromJson(const QByteArray &json)
{
    QJsonParseError parseError {};
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    // Covers empty input, malformed JSON and a top-level array alike, since none of them yields an
    // object.
    if (!document.isObject())
        return CredentialDecodeError {QStringLiteral("the record is not a JSON object")};
    const QJsonObject object = document.object();

    auto requiredString
        = [&](const char *key, QString *out) -> std::optional<CredentialDecodeError> {
        const QJsonValue value = object.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull())
            return CredentialDecodeError {QStringLiteral("missing \"%1\"").arg(QLatin1String(key))};
        if (!value.isString())
            return CredentialDecodeError {
                QStringLiteral("\"%1\" is not a string").arg(QLatin1String(key))};
        *out = value.toString();
        return std::nullopt;
    };
    auto optionalString = [&](const char *key,
                              std::optional<QString> *out) -> std::optional<CredentialDecodeError> {
        const QJsonValue value = object.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        // A present value of the wrong type is an error even for an optional field; only a missing
        // or null one counts as absent.
        if (!value.isString())
            return CredentialDecodeError {
                QStringLiteral("\"%1\" is not a string").arg(QLatin1String(key))};
        *out = value.toString();
        return std::nullopt;
    };

    WorkspaceCredential credential;
    const QJsonValue version = object.value(QLatin1String("schemaVersion"));
    const double number = version.toDouble(std::nan(""));
    // JSON numbers arrive as doubles. 1.5 fails because trunc gives 1, the text "1" fails
    // isDouble(), and the size limit keeps the cast to int in range.
    if (!version.isDouble() || std::trunc(number) != number || std::abs(number) > 2147483647.0)
        return CredentialDecodeError {QStringLiteral("\"schemaVersion\" is not an integer")};
    credential.schemaVersion = int(number);

    QString createdAt;
    // The list runs all six reads, in this order, before the loop starts. The first failure in the
    // list is the one reported, and createdAt is filled before it is parsed.
    for (auto failure :
         {requiredString("apiKey", &credential.apiKey),
          requiredString("apiUrl", &credential.apiUrl),
          requiredString("workspaceId", &credential.workspaceId),
          optionalString("client", &credential.client), optionalString("keyId", &credential.keyId),
          requiredString("createdAt", &createdAt)}) {
        if (failure)
            return *failure;
    }
    const auto date = parseInternetDate(createdAt);
    if (!date)
        return CredentialDecodeError {QStringLiteral("\"createdAt\" is not an ISO 8601 date")};
    credential.createdAt = *date;
    return credential;
}

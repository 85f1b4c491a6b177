#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>
#include <variant>

// Why a stored record did not decode. The reason names keys and types only, never a value.
struct CredentialDecodeError
{
    QString reason;
    friend bool operator==(const CredentialDecodeError &, const CredentialDecodeError &) = default;
};

// One workspace API key as the keyring item holds it: a JSON object with camel-case keys,
// absent optional fields left out, dates as ISO 8601 UTC with whole seconds.
struct WorkspaceCredential
{
    static constexpr int currentSchemaVersion = 2;

    int schemaVersion = currentSchemaVersion;
    QString apiKey;
    QString apiUrl;
    QString workspaceId;
    std::optional<QString> client;
    std::optional<QString> keyId;
    QDateTime createdAt;

    QByteArray toJson() const;
    static std::variant<WorkspaceCredential, CredentialDecodeError>
    fromJson(const QByteArray &json);

    friend bool operator==(const WorkspaceCredential &, const WorkspaceCredential &) = default;
};

#pragma once

#include <QString>

#include <optional>

// One chat message handed to a model.
struct InferenceChatMessage
{
    enum class Role { System, User, Assistant };
    Role role = Role::User;
    QString content;

    bool operator==(const InferenceChatMessage &) const = default;

    // The role's wire text: "system", "user" or "assistant".
    static QString roleName(Role role)
    {
        switch (role) {
        case Role::System:
            return QStringLiteral("system");
        case Role::Assistant:
            return QStringLiteral("assistant");
        case Role::User:
            break;
        }
        return QStringLiteral("user");
    }
    // The role of an exact lower-case wire text; any other text names none.
    static std::optional<Role> roleFromRaw(const QString &raw)
    {
        for (const Role candidate : {Role::System, Role::User, Role::Assistant}) {
            if (raw == roleName(candidate))
                return candidate;
        }
        return std::nullopt;
    }
};

enum class EmbeddedModelFamily { Gemma4, GptOSS, Other };

// The family of a model id, case-blind: Gemma 4 models are the ones whose coordinator text
// spells out the tool-call lines.
inline EmbeddedModelFamily embeddedModelFamily(const QString &model)
{
    const QString lowered = model.toLower();
    if (lowered.contains(QLatin1String("gemma-4")) || lowered.contains(QLatin1String("gemma4")))
        return EmbeddedModelFamily::Gemma4;
    if (lowered.contains(QLatin1String("gpt-oss")))
        return EmbeddedModelFamily::GptOSS;
    return EmbeddedModelFamily::Other;
}

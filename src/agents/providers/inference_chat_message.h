#pragma once

#include <QString>

#include <optional>

// One chat message handed to a model.
struct InferenceChatMessage
{
    enum class Role { system, user, assistant };
    Role role = Role::user;
    QString content;

    bool operator==(const InferenceChatMessage &) const = default;

    // The role's wire text: "system", "user" or "assistant".
    static QString roleName(Role role)
    {
        switch (role) {
        case Role::system:
            return QStringLiteral("system");
        case Role::assistant:
            return QStringLiteral("assistant");
        case Role::user:
            break;
        }
        return QStringLiteral("user");
    }
    // The role of an exact lower-case wire text; any other text names none.
    static std::optional<Role> roleFromRaw(const QString &raw)
    {
        for (const Role candidate : {Role::system, Role::user, Role::assistant}) {
            if (raw == roleName(candidate))
                return candidate;
        }
        return std::nullopt;
    }
};

enum class EmbeddedModelFamily { gemma4, gptOSS, other };

// The family of a model id, case-blind: Gemma 4 models are the ones whose coordinator text
// spells out the tool-call lines.
inline EmbeddedModelFamily embeddedModelFamily(const QString &model)
{
    const QString lowered = model.toLower();
    if (lowered.contains(QLatin1String("gemma-4")) || lowered.contains(QLatin1String("gemma4")))
        return EmbeddedModelFamily::gemma4;
    if (lowered.contains(QLatin1String("gpt-oss")))
        return EmbeddedModelFamily::gptOSS;
    return EmbeddedModelFamily::other;
}

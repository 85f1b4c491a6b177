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

// Gemma 4 models are the ones whose coordinator text spells out the tool-call lines.
inline bool isGemmaFourModel(const QString &model)
{
    const QString lowered = model.toLower();
    return lowered.contains(QLatin1String("gemma-4")) || lowered.contains(QLatin1String("gemma4"));
}

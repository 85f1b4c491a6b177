#pragma once

#include <QString>

// One chat message handed to a model.
struct InferenceChatMessage
{
    enum class Role { system, user, assistant };
    Role role = Role::user;
    QString content;

    bool operator==(const InferenceChatMessage &) const = default;

    // The role as the interaction log writes it.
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
};

// Gemma 4 models are the ones whose coordinator text spells out the tool-call lines.
inline bool isGemmaFourModel(const QString &model)
{
    const QString lowered = model.toLower();
    return lowered.contains(QLatin1String("gemma-4")) || lowered.contains(QLatin1String("gemma4"));
}

#pragma once

#include <QString>

// One chat message handed to a model.
struct InferenceChatMessage
{
    enum class Role { system, user, assistant };
    Role role = Role::user;
    QString content;

    bool operator==(const InferenceChatMessage &) const = default;
};

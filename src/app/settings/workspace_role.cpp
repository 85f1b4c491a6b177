/*
 * Translates between the server's role text and the enumeration. The two directions aren't exact
 * inverses: unrecognised text becomes Unknown, which is labelled "Viewer".
 */
#include "app/settings/workspace_role.h"

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

namespace WorkspaceRoles {

WorkspaceRole fromString(const std::optional<QString> &text)
{
    if (!text)
        return WorkspaceRole::Unknown;
    // Lowered once for all the comparisons: "OWNER" matches, while " owner" with its space ends as
    // Unknown.
    const QString lower = text->toLower();
    if (lower == QLatin1String("owner"))
        return WorkspaceRole::Owner;
    if (lower == QLatin1String("admin"))
        return WorkspaceRole::Admin;
    if (lower == QLatin1String("member"))
        return WorkspaceRole::Member;
    if (lower == QLatin1String("viewer"))
        return WorkspaceRole::Viewer;
    // Unknown passes neither `canRename` nor `isOwner`, so a role this code doesn't recognise
    // opens no gate.
    return WorkspaceRole::Unknown;
}

QString label(WorkspaceRole role)
{
    switch (role) {
    case WorkspaceRole::Owner:
        return QStringLiteral("Owner");
    case WorkspaceRole::Admin:
        return QStringLiteral("Admin");
    case WorkspaceRole::Member:
        return QStringLiteral("Member");
    case WorkspaceRole::Viewer:
    case WorkspaceRole::Unknown:
        break;
    }
    return QStringLiteral("Viewer");
}

} // namespace WorkspaceRoles

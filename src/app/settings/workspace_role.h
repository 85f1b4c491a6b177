#pragma once

#include <QString>

#include <optional>

// The user's role in the current workspace, as the workspace record's "role" names it.
enum class WorkspaceRole { Owner, Admin, Member, Viewer, Unknown };

namespace WorkspaceRoles {

// "owner", "admin", "member" or "viewer" in any case, compared whole (nothing is trimmed);
// unknown for anything else and for no string.
WorkspaceRole fromString(const std::optional<QString> &text);
// "Owner", "Admin", "Member", and "Viewer" for a viewer and every other role.
QString label(WorkspaceRole role);

} // namespace WorkspaceRoles

// What the user may do in the current workspace. Replaced whole, never edited.
struct WorkspaceCapabilities
{
    WorkspaceRole role = WorkspaceRole::Viewer;

    // Renaming the workspace.
    bool canRename() const { return role == WorkspaceRole::Owner || role == WorkspaceRole::Admin; }
    // Resetting its discussions, deleting it, deleting every room.
    bool isOwner() const { return role == WorkspaceRole::Owner; }

    bool operator==(const WorkspaceCapabilities &) const = default;
};

#pragma once

#include <QString>

// A place in a workspace that a link names: the destination to show and what to open there.
// The link parser of the status area fills it; the main window's router follows it.
struct DeepLinkRoute
{
    enum class Target { Workspace, Object, Task, Artifact };
    Target target = Target::Workspace;
    // The workspace, and for objects, tasks and artifacts the item in it.
    QString workspaceId;
    QString itemId;
    // The raw value of the destination to select ("objects", "work", ...).
    QString destination;

    bool operator==(const DeepLinkRoute &) const = default;
};

#pragma once

#include <QString>

// A place in a workspace: the destination to show and what to open there. The main window
// follows one posted as "com.tallowin.shell.deepLinkRoute"; nothing turns a notification's
// link into a route (a click on a notification only brings the application forward).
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

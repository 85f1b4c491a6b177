#pragma once

#include "api/session_controller.h"

#include <QString>

#include <optional>

// What the dashboard says about the sign-in and the workspace list.
struct DashboardStatus
{
    AuthState auth;
    bool workspacesLoaded = false;
    int workspaceCount = 0;
    // The last load's failure, as the user reads it.
    std::optional<QString> loadError;

    // The line under the title: who is signed in, or why nobody is.
    QString statusText() const;
    // The line above the list; empty when the list speaks for itself.
    QString workspaceNote() const;
};

/*
 * Turns the sign-in state and the workspace load result into two lines of user-facing text,
 * computed afresh from the struct's fields on each call.
 */
#include "dashboard_status.h"

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

QString DashboardStatus::statusText() const
{
    switch (auth.kind) {
    case AuthState::Kind::Loading:
        return QStringLiteral("Connecting…");
    case AuthState::Kind::Authenticating:
        return QStringLiteral("Signing in…");
    case AuthState::Kind::SignedOut:
        return QStringLiteral("Not signed in");
    case AuthState::Kind::SignedIn: {
        // A missing user becomes an empty one; an empty email falls back to the id, so id "u1"
        // gives "Signed in as u1".
        const AuthUser user = auth.user.value_or(AuthUser {});
        return QStringLiteral("Signed in as ") + (user.email.isEmpty() ? user.id : user.email);
    }
    case AuthState::Kind::Error:
        return auth.message;
    }
    return {};
}

QString DashboardStatus::workspaceNote() const
{
    if (auth.kind != AuthState::Kind::SignedIn)
        return QStringLiteral("Sign in to see your workspaces.");
    // Tested before the loaded flag, so a failed first load shows its error, not "Loading".
    if (loadError)
        return QStringLiteral("Couldn't load your workspaces. ") + *loadError;
    if (!workspacesLoaded)
        return QStringLiteral("Loading your workspaces…");
    if (workspaceCount == 0)
        return QStringLiteral("You have no workspaces yet.");
    return {};
}

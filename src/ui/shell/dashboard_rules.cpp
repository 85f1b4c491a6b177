/*
 * Works out what the shell shows from plain values alone: the page of the detail area, its waiting
 * text, the sidebar's width and the title. The functions keep no state and change nothing, so
 * `applyUpdate` can ask them again on every pass. What they share is the one constant set of
 * exempt destinations.
 */
#include "dashboard_rules.h"

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

const QSet<AppDestination> &setupGateExemptDestinations()
{
    static const QSet<AppDestination> destinations {AppDestination::Settings};
    return destinations;
}

DetailRoot detailRootFor(const DetailRootInputs &in)
{
    switch (in.session) {
    case AuthState::Kind::Loading:
        return DetailRoot::RestoringSession;
    case AuthState::Kind::Authenticating:
        return DetailRoot::SigningIn;
    case AuthState::Kind::SignedOut:
    case AuthState::Kind::Error:
        return DetailRoot::SignInGate;
    case AuthState::Kind::SignedIn:
        break;
    }
    if (!in.hasWorkspace)
        return DetailRoot::WorkspaceBootstrap;
    if (in.firstRun == FirstRunStage::Welcome)
        return DetailRoot::Welcome;
    // Signed in at the ConnectCLI stage, a selection of Settings falls through to the dashboard,
    // while Journal stays behind the connect page.
    if (in.firstRun == FirstRunStage::ConnectCLI
        && !setupGateExemptDestinations().contains(in.selection))
        return DetailRoot::ConnectCLI;
    return DetailRoot::Dashboard;
}

QString progressMessage(DetailRoot root)
{
    switch (root) {
    case DetailRoot::RestoringSession:
        return QStringLiteral("Restoring your session…");
    case DetailRoot::SigningIn:
        return QStringLiteral("Signing in…");
    default:
        return {};
    }
}

int sidebarWidth(bool navSidebarShown, FirstRunStage firstRun, bool signedIn)
{
    return navSidebarShown && firstRun != FirstRunStage::Welcome && signedIn ? 260 : 0;
}

WorkspaceTitle workspaceTitle(const std::optional<QString> &name, const QString &fallback)
{
    const QString trimmed = name ? name->trimmed() : QString();
    if (trimmed.isEmpty())
        return {fallback, std::nullopt};
    // The match takes any case and any position: " Acme " gives "Acme" with the suffix, and "my
    // workspace 2" stands alone.
    if (trimmed.contains(QLatin1String("Workspace"), Qt::CaseInsensitive))
        return {trimmed, std::nullopt};
    return {trimmed, QStringLiteral("Workspace")};
}

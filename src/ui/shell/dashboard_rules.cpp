#include "dashboard_rules.h"

const QSet<AppDestination> &setupGateExemptDestinations()
{
    static const QSet<AppDestination> destinations {AppDestination::settings};
    return destinations;
}

DetailRoot detailRootFor(const DetailRootInputs &in)
{
    switch (in.session) {
    case AuthState::Kind::Loading:
        return DetailRoot::restoringSession;
    case AuthState::Kind::Authenticating:
        return DetailRoot::signingIn;
    case AuthState::Kind::SignedOut:
    case AuthState::Kind::Error:
        return DetailRoot::signInGate;
    case AuthState::Kind::SignedIn:
        break;
    }
    if (!in.hasWorkspace)
        return DetailRoot::workspaceBootstrap;
    if (in.firstRun == FirstRunStage::welcome)
        return DetailRoot::welcome;
    if (in.firstRun == FirstRunStage::connectCLI
        && !setupGateExemptDestinations().contains(in.selection))
        return DetailRoot::connectCLI;
    return DetailRoot::dashboard;
}

QString progressMessage(DetailRoot root)
{
    switch (root) {
    case DetailRoot::restoringSession:
        return QStringLiteral("Restoring your session…");
    case DetailRoot::signingIn:
        return QStringLiteral("Signing in…");
    default:
        return {};
    }
}

int sidebarWidth(bool navSidebarShown, FirstRunStage firstRun, bool signedIn)
{
    return navSidebarShown && firstRun != FirstRunStage::welcome && signedIn ? 260 : 0;
}

WorkspaceTitle workspaceTitle(const std::optional<QString> &name, const QString &fallback)
{
    const QString trimmed = name ? name->trimmed() : QString();
    if (trimmed.isEmpty())
        return {fallback, std::nullopt};
    if (trimmed.contains(QLatin1String("Workspace"), Qt::CaseInsensitive))
        return {trimmed, std::nullopt};
    return {trimmed, QStringLiteral("Workspace")};
}

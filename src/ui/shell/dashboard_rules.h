#pragma once

#include "api/session_controller.h"
#include "first_run_gate.h"
#include "ui/kit/app_destination.h"

#include <QSet>
#include <QString>

#include <optional>

// What fills the main window's detail area.
enum class DetailRoot {
    RestoringSession, // "Restoring your session…"
    SigningIn, // "Signing in…"
    SignInGate,
    WorkspaceBootstrap,
    Welcome,
    ConnectCLI,
    Dashboard,
};

struct DetailRootInputs
{
    AuthState::Kind session = AuthState::Kind::Loading;
    bool hasWorkspace = false;
    FirstRunStage firstRun = FirstRunStage::None;
    AppDestination selection = AppDestination::Journal;
};

// The sidebar destinations the setup gate leaves open: Settings alone.
const QSet<AppDestination> &setupGateExemptDestinations();

// By the session first; signed in, the bootstrap while no workspace is selected, then the
// first-run pages (the connect page steps aside for the destinations the setup gate leaves open),
// then the dashboard.
DetailRoot detailRootFor(const DetailRootInputs &inputs);
// The progress text of the two waiting roots; empty for the others.
QString progressMessage(DetailRoot root);

// The sidebar column: 260 while shown, signed in and not on the welcome page; else 0.
int sidebarWidth(bool navSidebarShown, FirstRunStage firstRun, bool signedIn);

// The title bar's workspace title: the trimmed name and, unless it already says so, the suffix
// "Workspace"; a blank or missing name gives the fallback alone.
struct WorkspaceTitle
{
    QString primary;
    std::optional<QString> suffix;
    QString tooltip() const { return suffix ? primary + QLatin1Char(' ') + *suffix : primary; }
    bool operator==(const WorkspaceTitle &) const = default;
};
WorkspaceTitle workspaceTitle(const std::optional<QString> &name, const QString &fallback);

#pragma once

#include "ui/participants/models/participants_sidebar_model.h"

#include <functional>
#include <optional>

class AppContext;
class ParticipantsSidebar;
class QWidget;
class UIContext;

// What the window around a roster does for it: show an agent's console or toggle it, wake or
// shut down a group (the main window's bulk wake with its notice), open team management, and
// tell whether an agent's console window exists and is on screen.
struct ParticipantsSidebarRoutes
{
    Required<void(const QString &agentId)> revealConsole;
    Required<void(const QString &agentId)> toggleConsole;
    Required<void(const QList<DiscussionAgent> &, ParticipantBulkKind)> bulk;
    Required<void(const std::optional<QString> &teamId)> manageTeams;
    Required<bool(const QString &agentId)> hasConsoleWindow;
    Required<bool(const QString &agentId)> consoleVisible;
};

// The participants roster of a scope, over the program's shared roster, team library, room
// overrides, live-state registries, usage readings, loading counts and interaction log; its
// per-agent actions go to the agent lifecycle, its wake to the lifecycle's launch, Copy Log to
// the clipboard; a row's console button toggles the console, and its attention button shows
// the console and clears the pane's attention (its mark and the tray's count).
ParticipantsSidebar *makeParticipantsSidebar(AppContext &context, UIContext &ui,
                                             ParticipantsSidebarScope scope,
                                             ParticipantsSidebarRoutes routes,
                                             QWidget *parent = nullptr, bool showsChrome = true);

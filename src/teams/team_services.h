#pragma once

#include "foundation/hook.h"
#include "realtime/managed_coordinator_name.h"
#include "teams/casting/library_team_casting.h"
#include "teams/casting/persona_library_store.h"
#include "teams/catalog/cli_catalog_store.h"
#include "teams/recipe_store.h"
#include "teams/steps/steps_progress_sync.h"
#include "teams/steps/steps_sync_gate.h"
#include "teams/steps/workflow_recipe.h"
#include "teams/steps/workflow_recipe_folder_store.h"
#include "teams/team_casting.h"

#include <QString>
#include <QUrl>

#include <memory>

class QNetworkAccessManager;
class RoomBoardIndex;
class RoomCoordinatorOverrideRegistry;
class UserDefaults;

// The persona and team library's side of the program, one of each for the run: the CLI catalog,
// the persona and team store in the recipes folder, the Steps sync gate, casting and the
// server's persona library. Main thread.
struct TeamServices
{
    struct Around
    {
        QUrl apiBase;
        QNetworkAccessManager &network;
        // The login shell's runs the catalog asks the CLIs through.
        CLIInvoke &invoke;
        const TallowinKit::Clock &clock;
        QString recipesFolder;
        // The rooms' board index and coordinator overrides, which the store reads and keeps in
        // step.
        const RoomBoardIndex &boardIndex;
        RoomCoordinatorOverrideRegistry &coordinatorOverrides;
        // Where the persona library keeps the revisions the person has seen.
        UserDefaults &defaults;
        // Where the library's applied retirement plans go.
        Required<void(const TeamRetirement::Plan &plan, const QString &reason)> retireAgents;
        // One sync of a workspace's Steps objects, the gate's run.
        Required<QCoro::Task<>(QString workspaceId)> syncSteps;
        // What casting reads of the workspace roster, and how it starts a roster row's agent.
        Required<QList<DiscussionAgent>()> rosterAgents;
        Required<void(const DiscussionAgent &row)> startAgent;
    };

    explicit TeamServices(Around around);
    TeamServices(const TeamServices &) = delete;
    TeamServices &operator=(const TeamServices &) = delete;

    // The live display name of the workspace-hosted coordinator the roster writes.
    ManagedCoordinatorName managedCoordinatorName;
    // The agent CLIs' models, efforts and launch settings.
    CLICatalogStore catalog;

private:
    const std::unique_ptr<WorkflowRecipeFolderStore> m_steps;

public:
    // The personas, teams, seats and bindings.
    RecipeStore recipes;
    // The Steps lists, each scope's armed list and its run, in the recipes folder.
    WorkflowRecipeFolderStore &steps;
    // Each room's run shared with the workspace's other computers.
    StepsProgressSync stepsProgress;
    // One Steps object sync at a time; the bootstrap's requests and the Steps publisher share it.
    StepsSyncGate stepsSync;
    // Casting personas into seats, over the roster and agent starts the program gives.
    LibraryTeamCasting casting;
    // The server's persona library, which replaces the store's built-in personas.
    PersonaLibraryStore personaLibrary;
};

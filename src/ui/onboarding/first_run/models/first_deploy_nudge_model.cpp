/*
 * Decides whether the first-deploy nudge is due and keeps its overlay flag in step with the
 * answer. Signals from the surroundings, the recipe store and three preference keys all lead into
 * reevaluate(), which compares fresh readings with the remembered ones, writes what changed and
 * emits changed(). A team that appears after the nudge showed and a dismissal store the same two
 * preferences.
 */
#include "ui/onboarding/first_run/models/first_deploy_nudge_model.h"

#include "foundation/settings/app_preferences.h"
#include "foundation/user_defaults.h"
#include "teams/recipe_store.h"
#include "ui/kit/dashboard_router.h"
#include "ui/onboarding/first_run/first_run_overlays.h"
#include "ui/onboarding/first_run/models/first_run_surroundings.h"

FirstDeployNudgeModel::FirstDeployNudgeModel(Services services, QObject *parent)
    : QObject(parent)
    , m_services(services)
{
    const auto follow = [this] { reevaluate(); };
    connect(&m_services.world, &FirstRunSurroundings::changed, this, follow);
    connect(&m_services.recipes, &RecipeStore::deployedTeamsChanged, this, follow);
    connect(&m_services.recipes, &RecipeStore::savedTeamsChanged, this, follow);
    connect(&m_services.defaults, &UserDefaults::changed, this, [this](const QString &key) {
        if (key == AppPreferences::firstDeployNudgeSeenKey
            || key == AppPreferences::firstRunReplayKey || key == AppPreferences::welcomeSeenKey)
            reevaluate();
    });
    // The first readings are stored without emitting changed(). A team that already exists here
    // becomes the baseline, so it does not count later as one made in answer to the nudge.
    m_hadTeam = hasTeam();
    m_eligible = shouldShow();
    m_wasShown = m_eligible;
    m_services.overlays.setFirstDeployVisible(m_eligible);
}

bool FirstDeployNudgeModel::shouldShow() const
{
    const FirstRunSurroundings &world = m_services.world;
    const UserDefaults &defaults = m_services.defaults;
    FirstDeployNudge::Facts facts;
    facts.setup = {.signedIn = world.signedIn(),
                   .hasWorkspace = world.workspaceId().has_value(),
                   .hasProbed = world.cliHasProbed(),
                   .welcomeSeen = defaults.boolValue(AppPreferences::welcomeSeenKey),
                   .hasReadyTool = world.hasReadyTool()};
    facts.finishSetupRowVisible = world.finishSetupRowVisible();
    facts.nudgeSeen = defaults.boolValue(AppPreferences::firstDeployNudgeSeenKey);
    facts.replayRequested = defaults.boolValue(AppPreferences::firstRunReplayKey);
    facts.hydration = world.hydration();
    facts.hasDeployedTeam = !m_services.recipes.deployedTeams().isEmpty();
    facts.hasSavedTeam = !m_services.recipes.savedTeams().isEmpty();
    return FirstDeployNudge::shouldShow(facts);
}

bool FirstDeployNudgeModel::hasTeam() const
{
    return !m_services.recipes.deployedTeams().isEmpty()
        || !m_services.recipes.savedTeams().isEmpty();
}

// The overlay flag is written only when eligibility flips, but changed() goes out on every pass.
void FirstDeployNudgeModel::reevaluate()
{
    const bool team = hasTeam();
    if (team != m_hadTeam) {
        // Stored before the preferences are written: those writes can lead back into reevaluate(),
        // and a nested pass must find no team change left to handle. Deploying a team that was
        // already saved keeps hasTeam() true, so it does not count as a change.
        m_hadTeam = team;
        // A team made or deployed after the nudge showed retires it: that is what it asked for.
        if (team && m_wasShown) {
            m_services.defaults.setValue(AppPreferences::firstDeployNudgeSeenKey, true);
            m_services.defaults.setValue(AppPreferences::firstRunReplayKey, false);
        }
    }
    const bool eligible = shouldShow();
    if (eligible != m_eligible) {
        m_eligible = eligible;
        if (eligible)
            m_wasShown = true;
        m_services.overlays.setFirstDeployVisible(eligible);
    }
    Q_EMIT changed();
}

void FirstDeployNudgeModel::create()
{
    m_services.router.manageActiveTeam(m_services.recipes);
}

void FirstDeployNudgeModel::dismiss()
{
    m_services.defaults.setValue(AppPreferences::firstDeployNudgeSeenKey, true);
    m_services.defaults.setValue(AppPreferences::firstRunReplayKey, false);
    reevaluate();
}

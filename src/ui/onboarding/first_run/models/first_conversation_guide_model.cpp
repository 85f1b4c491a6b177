/*
 * Drives the first-conversation guide by recomputing it from live facts whenever a source it
 * listens to changes. reevaluate() is the single pass: it advances the reached step, updates
 * eligibility, records the guide as seen once it is done, publishes the card's visibility to the
 * shared overlay flags and then emits changed(). The queries compute afresh and store nothing; the
 * stored fields serve to detect changes between passes. The card's buttons come in through
 * performPrimary(), performRecover() and dismiss(), which act on the state at the moment of the
 * click.
 */
#include "ui/onboarding/first_run/models/first_conversation_guide_model.h"

#include "app/shell_notifications.h"
#include "discussion/first_message_milestone.h"
#include "foundation/settings/app_preferences.h"
#include "foundation/user_defaults.h"
#include "rooms/rooms_nav.h"
#include "teams/recipe_store.h"
#include "ui/kit/dashboard_router.h"
#include "ui/onboarding/first_run/first_run_composer_prefill.h"
#include "ui/onboarding/first_run/first_run_overlays.h"
#include "ui/onboarding/first_run/models/first_run_surroundings.h"

using namespace FirstConversationGuide;

FirstConversationGuideModel::FirstConversationGuideModel(Services services, QObject *parent)
    : QObject(parent)
    , m_services(services)
{
    const auto follow = [this] { reevaluate(); };
    connect(&m_services.world, &FirstRunSurroundings::changed, this, follow);
    connect(&m_services.recipes, &RecipeStore::deployedTeamsChanged, this, follow);
    connect(&m_services.recipes, &RecipeStore::currentTeamIdChanged, this, follow);
    connect(&m_services.milestone, &FirstMessageMilestone::hasOccurredChanged, this, follow);
    connect(&m_services.milestone, &FirstMessageMilestone::replyReceivedChanged, this, follow);
    connect(&m_services.nav, &RoomsNav::changed, this, follow);
    connect(&m_services.overlays, &FirstRunOverlayState::changed, this, follow);
    connect(&m_services.overlays, &FirstRunOverlayState::conversationReplayEpochChanged, this,
            &FirstConversationGuideModel::restart);
    connect(&m_services.defaults, &UserDefaults::changed, this, [this](const QString &key) {
        // Only these two keys feed shouldShow(), through seen() and setupFacts(); other settings
        // cannot change the outcome.
        if (key == AppPreferences::firstConversationGuideSeenKey
            || key == AppPreferences::welcomeSeenKey)
            reevaluate();
    });
    // Comes on screen: the step and eligibility as they are now.
    m_reached = currentStep(m_reached, currentSignals());
    m_displayed = m_reached;
    m_eligible = shouldShow();
    m_wasActive = m_eligible;
    // Stored before the flag is written: the write can emit changed(), which is already connected
    // and runs reevaluate() from inside this constructor. That pass must find these fields filled.
    m_visible = cardVisible();
    m_services.overlays.setFirstConversationVisible(m_visible);
}

std::optional<DeployedTeam> FirstConversationGuideModel::activeTeam() const
{
    // The qualifier is needed, as the member of the same name would otherwise hide the free
    // function. The same goes for shouldShow() below.
    return FirstConversationGuide::activeTeam(m_services.recipes.deployedTeams(),
                                              m_services.recipes.currentTeamId());
}

Signals FirstConversationGuideModel::currentSignals() const
{
    Facts facts;
    facts.deployedTeams = m_services.recipes.deployedTeams();
    facts.currentTeamId = m_services.recipes.currentTeamId();
    facts.participants = m_services.world.participants();
    facts.firstMessageSent = m_services.milestone.hasOccurred();
    facts.replyReceived = m_services.milestone.replyReceived();
    facts.readiness = m_services.world.cliReadiness();
    facts.attentionAgentIDs = m_services.nav.attentionAgentIDs();
    FirstRunSurroundings &world = m_services.world;
    FirstRunOverlays &overlays = m_services.overlays;
    // Passed as a callable, so the clock's instant is fixed only when signalsFrom() first asks for
    // it.
    return signalsFrom(
        facts, [&world](const QSet<QString> &ids) { return world.launchFailure(ids); },
        [&overlays] { return overlays.guideReferenceInstant(); });
}

Step FirstConversationGuideModel::displayedStep() const
{
    // Worked out anew instead of returning m_displayed, so a caller between two passes gets the
    // step that fits the present signals.
    return currentStep(m_reached, currentSignals());
}

SetupFacts FirstConversationGuideModel::setupFacts() const
{
    const FirstRunSurroundings &world = m_services.world;
    return {.signedIn = world.signedIn(),
            .hasWorkspace = world.workspaceId().has_value(),
            .hasProbed = world.cliHasProbed(),
            .welcomeSeen = m_services.defaults.boolValue(AppPreferences::welcomeSeenKey),
            .hasReadyTool = world.hasReadyTool()};
}

bool FirstConversationGuideModel::seen() const
{
    return m_services.defaults.boolValue(AppPreferences::firstConversationGuideSeenKey);
}

bool FirstConversationGuideModel::shouldShow() const
{
    // One snapshot serves both the deployed-team fact and the step, so the two cannot disagree
    // within a call.
    const Signals current = currentSignals();
    return FirstConversationGuide::shouldShow(setupFacts(), current.hasDeployedTeam,
                                              m_services.world.hydration(), seen(),
                                              currentStep(m_reached, current));
}

bool FirstConversationGuideModel::cardVisible() const
{
    // Eligibility and visibility are kept apart: while the deploy card is up, shouldShow() may be
    // true and this false. The guide then still counts as active, and its card appears once the
    // other flag drops.
    return shouldShow() && !m_services.overlays.firstDeployVisible();
}

void FirstConversationGuideModel::reevaluate()
{
    // Writing the overlay flag or the seen preference comes back here; one pass is enough.
    if (m_reevaluating)
        return;
    m_reevaluating = true;
    // Must come first, because shouldShow() and displayedStep() both start from m_reached.
    m_reached = currentStep(m_reached, currentSignals());
    const bool eligible = shouldShow();
    if (eligible != m_eligible) {
        m_eligible = eligible;
        // Stays set when eligibility is lost again; only restart() clears it.
        if (eligible)
            m_wasActive = true;
    }
    const Step displayed = displayedStep();
    if (displayed != m_displayed) {
        m_displayed = displayed;
        // Reaching Done marks the guide as seen only if it was eligible at some point. If the
        // model starts out at Done, m_displayed already equals it and nothing is written here.
        if (displayed == Step::Done && m_wasActive)
            m_services.defaults.setValue(AppPreferences::firstConversationGuideSeenKey, true);
    }
    // Read after the seen preference may have been written, so the card's visibility takes that
    // into account in this same pass.
    const bool visible = cardVisible();
    if (visible != m_visible) {
        m_visible = visible;
        m_services.overlays.setFirstConversationVisible(visible);
    }
    m_reevaluating = false;
    // Emitted on each completed pass, even when no stored field changed, because listeners also
    // read live values such as the blocker.
    Q_EMIT changed();
}

void FirstConversationGuideModel::restart()
{
    // reevaluate() hands m_reached to currentStep(), so resetting it beforehand makes the step
    // follow from Deploy and the present signals, not from where the guide stood.
    m_reached = Step::Deploy;
    m_wasActive = false;
    reevaluate();
}

void FirstConversationGuideModel::performPrimary()
{
    switch (displayedStep()) {
    case Step::Deploy:
    case Step::Done:
        return;
    case Step::BringOnline:
        m_services.hub.post(ShellNotification::startActiveTeam);
        return;
    case Step::SendMessage:
    // A message already sent does not change the action: the button leads to the conversation and
    // proposes the text in both steps.
    case Step::AwaitReply:
        startFirstConversation();
        return;
    }
}

void FirstConversationGuideModel::startFirstConversation()
{
    const std::optional<DeployedTeam> team = activeTeam();
    if (!team)
        return;
    const RoomSelection target
        = targetRoom(team->id, m_services.recipes.teamByRoom(), m_services.nav.recentRoomIDs());
    // The room is selected before the router switches, so the selection is in place when Work
    // comes up.
    m_services.nav.setSelection(target);
    m_services.router.select(AppDestination::Work);
    const PrefillTarget prefillTarget
        = target.isRoom() ? PrefillTarget::room(target.id) : PrefillTarget::lobby();
    // Without a workspace the navigation above still happens, but no message is proposed.
    if (const std::optional<QString> workspace = m_services.world.workspaceId())
        m_services.prefill.propose(*workspace, {prefillTarget, firstMessageText});
}

void FirstConversationGuideModel::performRecover()
{
    // A local copy taken at the click: a blocker that has cleared since the card was drawn leads
    // to nothing, and the calls below cannot change the agent id midway.
    const std::optional<Blocker> current = currentSignals().blocker;
    if (!current)
        return;
    switch (current->kind) {
    case Blocker::Kind::TerminalNeedsAttention:
        m_services.world.revealConsole(*current->agentID);
        m_services.world.clearAttention(*current->agentID);
        return;
    case Blocker::Kind::LaunchFailed:
        // A launch failure may name no agent, and then there is no console to reveal.
        if (current->agentID)
            m_services.world.revealConsole(*current->agentID);
        return;
    case Blocker::Kind::CliSignedOut:
        m_services.hub.post(ShellNotification::openSetup);
        return;
    }
}

void FirstConversationGuideModel::dismiss()
{
    m_services.defaults.setValue(AppPreferences::firstConversationGuideSeenKey, true);
    // Called directly, so the card goes even if the write reports no change, as when the
    // preference was already true. A repeated pass is harmless.
    reevaluate();
}

/*
 * Works on services it holds only by reference, so they must all outlive it.
 */
#include "onboarding_replay.h"

#include "app/shell_notifications.h"
#include "discussion/first_message_milestone.h"
#include "foundation/settings/app_preferences.h"
#include "ui/onboarding/first_run/first_run_overlays.h"

OnboardingReplay::OnboardingReplay(UserDefaults &defaults, FirstMessageMilestone &milestone,
                                   FirstRunOverlays &overlays, ShellNotificationHub &hub)
    : m_defaults(defaults)
    , m_milestone(milestone)
    , m_overlays(overlays)
    , m_hub(hub)
{ }

void OnboardingReplay::run()
{
    AppPreferences::resetOnboardingHints(m_defaults);
    m_milestone.reset();
    m_overlays.raiseConversationReplayEpoch();
    // Posted last, so that a listener acting on it finds the three steps above already done.
    m_hub.post(ShellNotification::openSetup);
}

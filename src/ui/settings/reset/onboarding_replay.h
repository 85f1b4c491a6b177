#pragma once

class FirstMessageMilestone;
class FirstRunOverlays;
class ShellNotificationHub;
class UserDefaults;

// "Run onboarding": the one-time hints come back, the first conversation counts as not yet
// had, the first-conversation guide starts over and the main window opens setup at step one.
// Nothing the person answered is deleted.
class OnboardingReplay final
{
public:
    OnboardingReplay(UserDefaults &defaults, FirstMessageMilestone &milestone,
                     FirstRunOverlays &overlays, ShellNotificationHub &hub);

    void run();

private:
    UserDefaults &m_defaults;
    FirstMessageMilestone &m_milestone;
    FirstRunOverlays &m_overlays;
    ShellNotificationHub &m_hub;
};

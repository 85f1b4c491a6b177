#pragma once

#include "ui/onboarding/first_run/first_conversation_guide.h"

#include <QObject>

class DashboardRouter;
class FirstMessageMilestone;
class FirstRunComposerPrefill;
class FirstRunOverlays;
class FirstRunSurroundings;
class PersonaReading;
class RoomsNav;
class ShellNotificationHub;
class UserDefaults;

// The first-conversation guide without a window: the signals gathered fresh from the stores at
// every read, the step it has reached while it lives, whether it is eligible and whether its
// card shows (the first-deploy nudge wins), and the card's actions. It follows every store it
// reads and the replay epoch, writes the guide's flag of the first-run overlays and marks the
// guide seen when the first reply arrives during a run it was eligible in. Main thread.
class FirstConversationGuideModel final : public QObject
{
    Q_OBJECT
public:
    struct Services
    {
        FirstRunSurroundings &world;
        const PersonaReading &recipes;
        FirstMessageMilestone &milestone;
        RoomsNav &nav;
        DashboardRouter &router;
        FirstRunComposerPrefill &prefill;
        FirstRunOverlays &overlays;
        UserDefaults &defaults;
        ShellNotificationHub &hub;
    };

    explicit FirstConversationGuideModel(Services services, QObject *parent = nullptr);

    std::optional<DeployedTeam> activeTeam() const;
    FirstConversationGuide::Signals currentSignals() const;
    FirstConversationGuide::Step reachedStep() const { return m_reached; }
    FirstConversationGuide::Step displayedStep() const;
    bool shouldShow() const;
    bool cardVisible() const;
    bool wasActiveThisSession() const { return m_wasActive; }
    bool seen() const;

    // The card's actions.
    void performPrimary();
    void performRecover();
    void startFirstConversation();
    void dismiss();

Q_SIGNALS:
    // The step, the blocker or the card's visibility may have changed.
    void changed();

private:
    void reevaluate();
    void restart();
    FirstConversationGuide::SetupFacts setupFacts() const;

    Services m_services;
    FirstConversationGuide::Step m_reached = FirstConversationGuide::Step::Deploy;
    bool m_wasActive = false;
    bool m_eligible = false;
    bool m_visible = false;
    FirstConversationGuide::Step m_displayed = FirstConversationGuide::Step::Deploy;
    bool m_reevaluating = false;
};

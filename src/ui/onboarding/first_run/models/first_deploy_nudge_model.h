#pragma once

#include "ui/onboarding/first_run/first_conversation_guide.h"

#include <QObject>

class DashboardRouter;
class FirstRunOverlays;
class FirstRunSurroundings;
class RecipeStore;
class UserDefaults;

// The first-deploy nudge without a window: whether it is eligible (read fresh), the nudge's flag
// of the first-run overlays, its retirement when a team gets made or deployed after it showed
// (its own "Create your first team" makes one), and its two actions. Main thread.
class FirstDeployNudgeModel final : public QObject
{
    Q_OBJECT
public:
    struct Services
    {
        FirstRunSurroundings &world;
        RecipeStore &recipes;
        DashboardRouter &router;
        FirstRunOverlays &overlays;
        UserDefaults &defaults;
    };

    explicit FirstDeployNudgeModel(Services services, QObject *parent = nullptr);

    bool shouldShow() const;
    bool wasShownThisSession() const { return m_wasShown; }

    // "Create your first team": the team to deploy next opens; no preference changes.
    void create();
    // The close button and "Not now".
    void dismiss();

Q_SIGNALS:
    void changed();

private:
    void reevaluate();
    // A team made and kept, or deployed.
    bool hasTeam() const;

    Services m_services;
    bool m_eligible = false;
    bool m_wasShown = false;
    bool m_hadTeam = false;
};

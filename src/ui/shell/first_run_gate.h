#pragma once

#include "app/client_state_sync.h"
#include "foundation/hook.h"
#include "foundation/settings/app_preferences.h"

#include <QObject>

#include <functional>

class AttentionCueLedger;
class UserDefaults;

// What a first run asks of the main window's detail area.
enum class FirstRunStage { SignedOut, Welcome, ConnectCLI, None };

struct FirstRunInputs
{
    bool signedIn = false;
    bool hasWorkspace = false;
    bool welcomeSeen = false;
    bool firstRunReplay = false;
    ClientStateSync::HydrationOutcome hydration = ClientStateSync::HydrationOutcome::NotAttempted;
    bool hasProbed = false;
    bool hasUsableTool = false;
    bool hasAnyTeam = false;
    bool lookAroundDismissed = false;
};

// A new person meets the welcome (once the hydration answered) and then the connect page until a
// coding tool is usable or they look around; a person whose state came back skips the welcome.
FirstRunStage firstRunStage(const FirstRunInputs &inputs);

// The first-run flags of one main window and their stored halves ("tallowin.prefs.welcomeSeen",
// "tallowin.prefs.firstRunReplay"), and the retirement of the one-shot attention cues.
class FirstRunGate final : public QObject
{
    Q_OBJECT
public:
    static inline const QString &welcomeSeenKey = AppPreferences::welcomeSeenKey;
    static inline const QString &firstRunReplayKey = AppPreferences::firstRunReplayKey;
    static inline const QString everyCueKey = QStringLiteral("*");
    static inline const QString firstRunCueKey = QStringLiteral("~first-run");

    // `hasAnyTeam`: the persona store holds a saved or deployed team.
    FirstRunGate(UserDefaults &defaults, AttentionCueLedger &ledger, Required<bool()> hasAnyTeam,
                 QObject *parent = nullptr);

    bool welcomeSeen() const;
    bool firstRunReplay() const;
    ClientStateSync::HydrationOutcome hydration() const { return m_hydration; }

    void handleHydration(ClientStateSync::HydrationOutcome outcome);
    void retireFirstRunCues();
    // The welcome page's connect action.
    void completeWelcome();

Q_SIGNALS:
    void changed();

private:
    bool restoredOrHasTeam() const;

    UserDefaults &m_defaults;
    AttentionCueLedger &m_ledger;
    Required<bool()> m_hasAnyTeam;
    ClientStateSync::HydrationOutcome m_hydration = ClientStateSync::HydrationOutcome::NotAttempted;
};

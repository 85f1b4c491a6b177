/*
 * Works out which first-run page is due and keeps the stored welcome flag and the cue ledger in
 * step with it. firstRunStage is a pure function of its inputs, while FirstRunGate remembers the
 * hydration outcome, reads the stored flags afresh on each call and emits changed() when a reader
 * should ask again.
 */
#include "first_run_gate.h"

#include "foundation/user_defaults.h"
#include "ui/kit/attention_cues.h"

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

using Outcome = ClientStateSync::HydrationOutcome;

// The first check that matches wins, and None also means "still waiting". For a signed-in new
// person with a workspace and no team, NotAttempted gives None and Failed skips the welcome; with
// the probe done and no usable tool, the result is then ConnectCLI.
FirstRunStage firstRunStage(const FirstRunInputs &in)
{
    if (!in.signedIn)
        return FirstRunStage::SignedOut;
    if (!in.hasWorkspace)
        return FirstRunStage::None;
    bool seen = in.welcomeSeen;
    bool restoredUser = false;
    // During a replay neither restored state nor a team stands in for the welcome; only the stored
    // flag does.
    if (!in.firstRunReplay) {
        if (in.hydration == Outcome::Restored) {
            if (!in.hasProbed)
                return FirstRunStage::None;
            restoredUser = true;
        } else {
            seen = seen || in.hasAnyTeam;
        }
    }
    if (!restoredUser) {
        // The welcome waits for the hydration's answer; a failed one skips it and goes on to
        // the connect page.
        if (!seen && in.hydration == Outcome::NotAttempted)
            return FirstRunStage::None;
        if (!seen && in.hydration != Outcome::Failed)
            return FirstRunStage::Welcome;
        // Before the probe, hasUsableTool is false merely for lack of an answer, so ConnectCLI
        // would be premature.
        if (!in.hasProbed)
            return FirstRunStage::None;
    }
    if (in.lookAroundDismissed)
        return FirstRunStage::None;
    return in.hasUsableTool ? FirstRunStage::None : FirstRunStage::ConnectCLI;
}

FirstRunGate::FirstRunGate(UserDefaults &defaults, AttentionCueLedger &ledger,
                           Required<bool()> hasAnyTeam, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_ledger(ledger)
    , m_hasAnyTeam(std::move(hasAnyTeam))
{
    connect(&m_defaults, &UserDefaults::changed, this, [this](const QString &key) {
        if (key == welcomeSeenKey || key == firstRunReplayKey)
            Q_EMIT changed();
    });
}

bool FirstRunGate::welcomeSeen() const
{
    return m_defaults.boolValue(welcomeSeenKey);
}

bool FirstRunGate::firstRunReplay() const
{
    return m_defaults.boolValue(firstRunReplayKey);
}

bool FirstRunGate::restoredOrHasTeam() const
{
    return m_hydration == Outcome::Restored || m_hasAnyTeam();
}

void FirstRunGate::handleHydration(ClientStateSync::HydrationOutcome outcome)
{
    const bool changedOutcome = m_hydration != outcome;
    m_hydration = outcome;
    // Reads the outcome stored just above, and must run before retireFirstRunCues(), which does
    // nothing until the welcome counts as seen.
    if (!firstRunReplay() && !welcomeSeen() && restoredOrHasTeam())
        m_defaults.setValue(welcomeSeenKey, true);
    retireFirstRunCues();
    if (changedOutcome)
        Q_EMIT changed();
}

void FirstRunGate::retireFirstRunCues()
{
    if (welcomeSeen() && !firstRunReplay() && !m_ledger.played().contains(firstRunCueKey)
        && restoredOrHasTeam())
        m_ledger.markPlayed(everyCueKey);
}

void FirstRunGate::completeWelcome()
{
    m_defaults.setValue(welcomeSeenKey, true);
    // With no team and nothing restored, the first-run key is recorded instead. It blocks
    // retireFirstRunCues() from then on, so a team made later does not silence this person's cues.
    if (!firstRunReplay() && restoredOrHasTeam())
        retireFirstRunCues();
    else
        m_ledger.markPlayed(firstRunCueKey);
}

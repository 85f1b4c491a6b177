/*
 * Turns the two choices of a reset into its ordered list of steps and into the sentences that
 * describe it, and gives each step a log name and a progress text. FactoryResetPlan::steps() alone
 * decides what runs and in which order; the runner walks that list and writes the raw names to the
 * log. summaryLines() reads the same two flags separately, so an option that changes the steps has
 * to be reflected there too. Nothing here keeps state or carries out a step.
 */
#include "factory_reset_plan.h"

#include "outside_entries.h"

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

namespace FactoryResetSteps {

QList<FactoryResetStep> all()
{
    // This is the enumeration's order, not that of a run: a plan with both optional steps puts the
    // remote deletion before the disconnect. fromRawValue searches this list, so a step left out
    // here could not be read back from its name.
    return {FactoryResetStep::DisconnectExternalClients,
            FactoryResetStep::DeleteRemoteWorkspace,
            FactoryResetStep::StopLiveServices,
            FactoryResetStep::SignOut,
            FactoryResetStep::PurgeKeychain,
            FactoryResetStep::PurgeApplicationSupport,
            FactoryResetStep::PurgeUserDefaults,
            FactoryResetStep::Relaunch};
}

QString rawValue(FactoryResetStep step)
{
    // Without a default case, a compiler that warns about unhandled enumerators can point out a
    // step added without a name.
    switch (step) {
    case FactoryResetStep::DisconnectExternalClients:
        return QStringLiteral("disconnectExternalClients");
    case FactoryResetStep::DeleteRemoteWorkspace:
        return QStringLiteral("deleteRemoteWorkspace");
    case FactoryResetStep::StopLiveServices:
        return QStringLiteral("stopLiveServices");
    case FactoryResetStep::SignOut:
        return QStringLiteral("signOut");
    case FactoryResetStep::PurgeKeychain:
        return QStringLiteral("purgeKeychain");
    case FactoryResetStep::PurgeApplicationSupport:
        return QStringLiteral("purgeApplicationSupport");
    case FactoryResetStep::PurgeUserDefaults:
        return QStringLiteral("purgeUserDefaults");
    case FactoryResetStep::Relaunch:
        return QStringLiteral("relaunch");
    }
    // Reached only by a value outside the enumeration, which gets a null string.
    return {};
}

// Searches the names rawValue gives, so the two directions cannot drift apart. The match is exact
// and case-sensitive: "signOut" finds SignOut, "SignOut" finds nothing.
std::optional<FactoryResetStep> fromRawValue(const QString &text)
{
    for (FactoryResetStep step : all()) {
        if (rawValue(step) == text)
            return step;
    }
    return std::nullopt;
}

QString progressLabel(FactoryResetStep step)
{
    switch (step) {
    case FactoryResetStep::DisconnectExternalClients:
        return QStringLiteral("Disconnecting Claude, Cursor and Codex\u2026");
    case FactoryResetStep::DeleteRemoteWorkspace:
        return QStringLiteral("Deleting the workspace on the server\u2026");
    case FactoryResetStep::StopLiveServices:
        return QStringLiteral("Stopping agents\u2026");
    case FactoryResetStep::SignOut:
        return QStringLiteral("Signing you out\u2026");
    case FactoryResetStep::PurgeKeychain:
        return QStringLiteral("Removing credentials and API keys\u2026");
    case FactoryResetStep::PurgeApplicationSupport:
        return QStringLiteral("Deleting local data\u2026");
    case FactoryResetStep::PurgeUserDefaults:
        return QStringLiteral("Clearing preferences\u2026");
    case FactoryResetStep::Relaunch:
        return QStringLiteral("Restarting\u2026");
    }
    return {};
}

} // namespace FactoryResetSteps

// With both flags off the list has six steps and starts at StopLiveServices. With both on it has
// eight: the remote deletion, the disconnect, then the same six.
QList<FactoryResetStep> FactoryResetPlan::steps() const
{
    QList<FactoryResetStep> steps;
    // The remote deletion leads because its failure aborts the run with a message that nothing on
    // this computer was changed. Any local step placed before it would make that message untrue.
    if (deletesRemoteWorkspace)
        steps.append(FactoryResetStep::DeleteRemoteWorkspace);
    if (disconnectsExternalClients)
        steps.append(FactoryResetStep::DisconnectExternalClients);
    // The sign-out flushes client state, so it comes before the purges that take the credentials
    // and the local data away.
    steps.append({FactoryResetStep::StopLiveServices, FactoryResetStep::SignOut,
                  FactoryResetStep::PurgeKeychain, FactoryResetStep::PurgeApplicationSupport,
                  FactoryResetStep::PurgeUserDefaults, FactoryResetStep::Relaunch});
    return steps;
}

QStringList FactoryResetPlan::summaryLines() const
{
    // The first two sentences and the restart at the end describe the six fixed steps, so they
    // depend on no flag.
    QStringList lines {
        QStringLiteral("Signs you out and removes every stored credential and provider API key "
                       "from this computer."),
        QStringLiteral("Deletes all local data: personas, saved teams, room layouts, caches, "
                       "managed agent folders, and this device's identity.")};
    if (disconnectsExternalClients)
        lines.append(QStringLiteral(
            "Removes Tallowin's MCP setup from Claude Code, Claude Desktop, Cursor and Codex."));
    // Both branches add a sentence, so the person is told what becomes of the workspace whichever
    // way the flag is set.
    if (deletesRemoteWorkspace)
        lines.append(QStringLiteral(
            "Schedules this workspace for deletion on the server \u2014 its agents, rooms, tasks "
            "and memory \u2014 for every device and member. The server removes it after 7 days; "
            "until then, signing back in shows a notice with a Restore button that cancels the "
            "deletion."));
    else
        lines.append(QStringLiteral(
            "Leaves your workspace on the server intact; signing back in downloads it again."));
    // Built from the same table the reset walks when it clears what lies outside the data folder,
    // so a row changed to stay behind shows up here without an edit.
    lines.append(outsideEntriesLeftSentence());
    lines.append(QStringLiteral("Restarts the app, which then runs setup from scratch."));
    return lines;
}

QString errorDescription(FactoryResetError error)
{
    switch (error) {
    case FactoryResetError::NoWorkspaceSelected:
        return QStringLiteral("No workspace is selected on this computer, so there is nothing to "
                              "delete on the server.");
    }
    return {};
}

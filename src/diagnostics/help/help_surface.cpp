/*
 * Maps help surfaces to the strings the registry uses, and back. One table serves all three
 * functions, with the enumerator's number as the index, so the enum and the table have to change
 * together.
 */
#include "diagnostics/help/help_surface.h"

#include <array>

namespace {
// The order must be that of HelpSurface: "chat.lostSight" at 1 belongs to ChatLostSight. A new
// surface needs its string at the same position and a larger array size; with too few strings the
// rest would be null pointers.
constexpr std::array<const char *, 40> helpSurfaceValues {
    "chat.placeholder.hidden",  "chat.lostSight",
    "chat.workingElsewhere",    "participants.managedSeatHint",
    "settings.signOut",         "auth.signIn",
    "settings.localIntake",     "settings.hosting",
    "settings.providerMemory",  "settings.agentHistory",
    "settings.recipes",         "settings.hostedProjects",
    "settings.accountDeletion", "setup.cliMissing",
    "setup.cliSignedOut",       "setup.cliUnverified",
    "setup.cliCannotRun",       "welcome.howItWorks",
    "teams.firstDeploy",        "permissions.approvalSheet",
    "setup.approvalsRow",       "settings.approvals",
    "rooms.lobbyEmpty",         "teams.recommend",
    "chat.firstConversation",   "board.illegalMove",
    "room.boardEmpty",          "chat.stallClause",
    "chat.workOverrun",         "platform.cloudflareIncident",
    "dock.networkOffline",      "connection.fixDialog",
    "chat.toolUsageLimit",      "chat.toolTooOld",
    "chat.toolUpdatePrompt",    "workspace.pendingDeletion",
    "journal.digest",           "dialog.resumeInterrupted",
    "room.incomingWebhooks",    "room.remoteAgents",
};
} // namespace

QString helpSurfaceRawValue(HelpSurface surface)
{
    return QString::fromLatin1(helpSurfaceValues.at(std::size_t(surface)));
}

std::optional<HelpSurface> helpSurfaceFromRawValue(const QString &raw)
{
    // Scans for an exact match: "settings.signOut" is found at 4 and becomes SettingsSignOut.
    for (std::size_t i = 0; i < helpSurfaceValues.size(); ++i) {
        if (raw == QLatin1String(helpSurfaceValues[i]))
            return HelpSurface(i);
    }
    return std::nullopt;
}

const QList<HelpSurface> &allHelpSurfaces()
{
    // The list is built on the first call, from the table's size, and then shared; the returned
    // reference stays valid between calls.
    static const QList<HelpSurface> all = [] {
        QList<HelpSurface> list;
        for (std::size_t i = 0; i < helpSurfaceValues.size(); ++i)
            list.append(HelpSurface(i));
        return list;
    }();
    return all;
}

#pragma once

#include <QList>
#include <QString>

#include <optional>

// The places of the user interface that carry help. Raw values are what the help registry's
// entries list; converting a string accepts exactly these, case-sensitive.
enum class HelpSurface {
    ChatPlaceholderHidden,
    ChatLostSight,
    ChatWorkingElsewhere,
    ParticipantsManagedSeatHint,
    SettingsSignOut,
    AuthSignIn,
    SettingsLocalIntake,
    SettingsHosting,
    SettingsProviderMemory,
    SettingsAgentHistory,
    SettingsRecipes,
    SettingsHostedProjects,
    SettingsAccountDeletion,
    SetupCLIMissing,
    SetupCLISignedOut,
    SetupCLIUnverified,
    SetupCLICannotRun,
    WelcomeHowItWorks,
    TeamsFirstDeploy,
    PermissionsApprovalSheet,
    SetupApprovalsRow,
    SettingsApprovals,
    RoomsLobbyEmpty,
    TeamsRecommend,
    ChatFirstConversation,
    BoardIllegalMove,
    RoomBoardEmpty,
    ChatStallClause,
    ChatWorkOverrun,
    PlatformCloudflareIncident,
    DockNetworkOffline,
    ConnectionFixDialog,
    ChatToolUsageLimit,
    ChatToolTooOld,
    ChatToolUpdatePrompt,
    WorkspacePendingDeletion,
    JournalDigest,
    DialogResumeInterrupted,
    RoomIncomingWebhooks,
    RoomRemoteAgents,
};

QString helpSurfaceRawValue(HelpSurface surface);
std::optional<HelpSurface> helpSurfaceFromRawValue(const QString &raw);
const QList<HelpSurface> &allHelpSurfaces();

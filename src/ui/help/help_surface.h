#pragma once

#include <QList>
#include <QString>

#include <optional>

// The places of the user interface that carry help. Raw values are what the help registry's
// pages list; converting a string accepts exactly these, case-sensitive.
enum class HelpSurface {
    chatPlaceholderHidden,
    chatLostSight,
    chatWorkingElsewhere,
    participantsManagedSeatHint,
    settingsSignOut,
    authSignIn,
    settingsLocalIntake,
    settingsHosting,
    settingsProviderMemory,
    settingsAgentHistory,
    settingsRecipes,
    settingsHostedProjects,
    settingsAccountDeletion,
    setupCLIMissing,
    setupCLISignedOut,
    setupCLIUnverified,
    setupCLICannotRun,
    welcomeHowItWorks,
    teamsFirstDeploy,
    permissionsApprovalSheet,
    setupApprovalsRow,
    settingsApprovals,
    roomsLobbyEmpty,
    teamsRecommend,
    chatFirstConversation,
    boardIllegalMove,
    roomBoardEmpty,
    chatStallClause,
    chatWorkOverrun,
    platformCloudflareIncident,
    dockNetworkOffline,
    connectionFixDialog,
    chatToolUsageLimit,
    chatToolTooOld,
    chatToolUpdatePrompt,
    workspacePendingDeletion,
    journalDigest,
    dialogResumeInterrupted,
    roomIncomingWebhooks,
    roomRemoteAgents,
};

QString helpSurfaceRawValue(HelpSurface surface);
std::optional<HelpSurface> helpSurfaceFromRawValue(const QString &raw);
const QList<HelpSurface> &allHelpSurfaces();

#pragma once

#include "agents/adapters/cli_readiness_store.h"
#include "foundation/notif_permission.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// The setup wizard's three phases: find the coding tools, sign them in, grant access.
enum class SetupPhase { Detect = 0, SignIn = 1, Access = 2 };
inline constexpr std::array<SetupPhase, 3> allSetupPhases {SetupPhase::Detect, SetupPhase::SignIn,
                                                           SetupPhase::Access};
// None for 3 or more, or a negative value.
std::optional<SetupPhase> setupPhaseFromRaw(int raw);

// The six access items, in the order they are listed and granted.
enum class SetupAccessItem {
    Helper,
    Keychain,
    WorkspaceFolder,
    ConnectCLIs,
    Approvals,
    Notifications
};
inline constexpr std::array<SetupAccessItem, 6> allSetupAccessItems {
    SetupAccessItem::Helper,      SetupAccessItem::Keychain,  SetupAccessItem::WorkspaceFolder,
    SetupAccessItem::ConnectCLIs, SetupAccessItem::Approvals, SetupAccessItem::Notifications};
// "helper", "keychain", "workspaceFolder", "connectCLIs", "approvals", "notifications".
QString setupAccessItemRaw(SetupAccessItem item);
std::optional<SetupAccessItem> setupAccessItemFromRaw(const QString &raw);
inline size_t qHash(SetupAccessItem item, size_t seed = 0)
{
    return ::qHash(static_cast<int>(item), seed);
}

// How one access item is shown.
enum class SetupItemStatus { Pending, Blocked, Done };
// Done when granted; blocked for notifications while no notification service answers (this
// desktop's only way to refuse them); pending otherwise.
SetupItemStatus setupItemStatus(SetupAccessItem item, const QSet<SetupAccessItem> &granted,
                                NotifPermission notificationPermission);

// What the wizard knows of this computer. `ready` and `unknownAuth` both count as a usable tool.
struct SetupState
{
    CLIReadinessMap readiness; // tool name -> readiness, as the readiness store last reported
    QSet<SetupAccessItem> granted;
    NotifPermission notificationPermission = NotifPermission::NotDetermined;
    bool mcpVerified = false; // an AI tool was seen connected through the sources view
    std::optional<QString> degradedHelper; // the helper deployment's fallback note
    bool helperCannotRun = false; // the helper is in place but the system will not run it

    bool operator==(const SetupState &) const = default;

    // The tools the setup page offers (the coding tools' table's first-run kinds).
    static const QStringList &supportedTools();

    // The supported tools that are usable, sorted by name.
    QStringList readyTools() const;
    // Any entry, under any name, usable.
    bool anyToolReady() const;
    CLIReadinessMap signedOutTools() const;
    // The items not granted, in declaration order.
    QList<SetupAccessItem> remainingItems() const;
    // The remaining items this computer can grant: notifications are left out while no
    // notification service answers, since nothing here can allow them.
    QList<SetupAccessItem> outstandingItems() const;
    // (1 if any tool is usable + usable entries + granted items) / (entries found + 1 + the
    // items this computer can grant), at most 1. A tool that is not on this computer is not
    // counted: a person with one tool, connected, with every item allowed, is done.
    double progress() const;
    // Sign-in while any tool is signed out, else access once a supported tool is usable.
    SetupPhase suggestedPhase() const;
};

// The wizard's footer for a phase and a state.
struct SetupFooterPlan
{
    enum class Action { Finish, AllowAllRemaining, AdvancePhase };

    QString primaryLabel;
    bool offersDeferral = false; // the footer also offers "Do this later"
    Action primary = Action::Finish;

    bool operator==(const SetupFooterPlan &) const = default;

    static SetupFooterPlan make(SetupPhase phase, const SetupState &state);
};

// The busy keys of the wizard's actions.
QString setupItemBusyKey(SetupAccessItem item); // "item:<raw value>"
QString setupToolBusyKey(const QString &tool); // "auth:<tool>"

// The text shown when an install or sign-in window could not be opened.
QString setupScriptFailureText(const QString &command);

// How the notification centre's status and the person's answer set the stored permission.
NotifPermission notificationPermissionAfterRequest(NotifPermission centreStatus, bool allowed);

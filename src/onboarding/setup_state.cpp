/*
 * Derives everything the wizard shows from a SetupState value: the status of an item, the items
 * left, the progress, the next phase and the footer. None of these functions changes the state, so
 * each answer follows from what is passed in. outstandingItems() narrows remainingItems(), and
 * both progress() and the footer build on it, so a change to what counts as outstanding moves all
 * of them.
 */
#include "setup_state.h"

#include "agents/adapters/coding_tools.h"

#include <algorithm>

std::optional<SetupPhase> setupPhaseFromRaw(int raw)
{
    // The range is tested before the cast, which relies on the phases being numbered from 0
    // without gaps: 2 gives Access, while 3 and -1 give none.
    if (raw < 0 || raw >= int(allSetupPhases.size()))
        return std::nullopt;
    return static_cast<SetupPhase>(raw);
}

QString setupAccessItemRaw(SetupAccessItem item)
{
    switch (item) {
    case SetupAccessItem::Helper:
        return QStringLiteral("helper");
    case SetupAccessItem::Keychain:
        return QStringLiteral("keychain");
    case SetupAccessItem::WorkspaceFolder:
        return QStringLiteral("workspaceFolder");
    case SetupAccessItem::ConnectCLIs:
        return QStringLiteral("connectCLIs");
    case SetupAccessItem::Approvals:
        return QStringLiteral("approvals");
    case SetupAccessItem::Notifications:
        return QStringLiteral("notifications");
    }
    return {};
}

std::optional<SetupAccessItem> setupAccessItemFromRaw(const QString &raw)
{
    // Searches through the forward mapping instead of keeping a second table, so the two
    // directions cannot disagree. The comparison is case-sensitive, and unknown text gives none.
    for (const SetupAccessItem item : allSetupAccessItems) {
        if (setupAccessItemRaw(item) == raw)
            return item;
    }
    return std::nullopt;
}

SetupItemStatus setupItemStatus(SetupAccessItem item, const QSet<SetupAccessItem> &granted,
                                NotifPermission notificationPermission)
{
    // Tested first, so a granted notifications item stays Done even while the permission reads
    // Denied.
    if (granted.contains(item))
        return SetupItemStatus::Done;
    if (item == SetupAccessItem::Notifications && notificationPermission == NotifPermission::Denied)
        return SetupItemStatus::Blocked;
    return SetupItemStatus::Pending;
}

namespace {

bool usable(CLIReadiness readiness)
{
    return readiness == CLIReadiness::Ready || readiness == CLIReadiness::UnknownAuth;
}

} // namespace

const QStringList &SetupState::supportedTools()
{
    static const QStringList tools = CodingTools::firstRunKinds();
    return tools;
}

QStringList SetupState::readyTools() const
{
    QStringList tools;
    for (auto it = readiness.cbegin(); it != readiness.cend(); ++it) {
        // The map may hold names the setup page does not offer; those count for anyToolReady() but
        // not here.
        if (usable(it.value()) && supportedTools().contains(it.key()))
            tools.append(it.key());
    }
    // Makes the result independent of the map's iteration order.
    std::sort(tools.begin(), tools.end());
    return tools;
}

bool SetupState::anyToolReady() const
{
    return std::any_of(readiness.cbegin(), readiness.cend(), usable);
}

CLIReadinessMap SetupState::signedOutTools() const
{
    CLIReadinessMap tools;
    for (auto it = readiness.cbegin(); it != readiness.cend(); ++it) {
        if (it.value() == CLIReadiness::SignedOut)
            tools.insert(it.key(), it.value());
    }
    return tools;
}

QList<SetupAccessItem> SetupState::remainingItems() const
{
    QList<SetupAccessItem> items;
    for (const SetupAccessItem item : allSetupAccessItems) {
        if (!granted.contains(item))
            items.append(item);
    }
    return items;
}

QList<SetupAccessItem> SetupState::outstandingItems() const
{
    QList<SetupAccessItem> items = remainingItems();
    if (setupItemStatus(SetupAccessItem::Notifications, granted, notificationPermission)
        == SetupItemStatus::Blocked)
        items.removeAll(SetupAccessItem::Notifications);
    return items;
}

double SetupState::progress() const
{
    const int usableEntries = int(std::count_if(readiness.cbegin(), readiness.cend(), usable));
    const int foundEntries
        = int(std::count_if(readiness.cbegin(), readiness.cend(),
                            [](CLIReadiness r) { return r != CLIReadiness::Missing; }));
    // With one tool ready, one missing, two items granted and four outstanding this is 1 + 1 + 2 =
    // 4 over 1 + 1 + 6 = 8, so 0.5. With notifications blocked and the other five granted it is 7
    // over 7, so a blocked item does not keep the bar from filling.
    const int numerator = (anyToolReady() ? 1 : 0) + usableEntries + int(granted.size());
    const int grantable = int(granted.size() + outstandingItems().size());
    const int denominator = foundEntries + 1 + grantable;
    if (denominator <= 0)
        return 0;
    return std::min(1.0, double(numerator) / double(denominator));
}

SetupPhase SetupState::suggestedPhase() const
{
    // Any signed-out entry wins over a ready one: one tool ready and another signed out still
    // gives SignIn.
    if (!signedOutTools().isEmpty())
        return SetupPhase::SignIn;
    if (!readyTools().isEmpty())
        return SetupPhase::Access;
    return SetupPhase::Detect;
}

SetupFooterPlan SetupFooterPlan::make(SetupPhase phase, const SetupState &state)
{
    if (phase != SetupPhase::Access)
        return {QStringLiteral("Continue"), true, Action::AdvancePhase};
    // An item nothing here can grant keeps no "Allow all remaining" that would do nothing.
    const bool remaining = !state.outstandingItems().isEmpty();
    // When nothing is outstanding but no supported tool is ready, or none was verified, the last
    // case applies: it finishes too, but still offers to defer.
    if (!state.readyTools().isEmpty() && !remaining && state.mcpVerified)
        return {QStringLiteral("Done"), false, Action::Finish};
    if (remaining)
        return {QStringLiteral("Allow all remaining"), true, Action::AllowAllRemaining};
    return {QStringLiteral("Open Dizuri"), true, Action::Finish};
}

QString setupItemBusyKey(SetupAccessItem item)
{
    return QStringLiteral("item:") + setupAccessItemRaw(item);
}

QString setupToolBusyKey(const QString &tool)
{
    return QStringLiteral("auth:") + tool;
}

QString setupScriptFailureText(const QString &command)
{
    return QStringLiteral("Couldn't open the install window. Run “") + command
        + QStringLiteral("” yourself, then choose ") + QStringLiteral("Check again")
        + QStringLiteral(".");
}

NotifPermission notificationPermissionAfterRequest(NotifPermission centreStatus, bool allowed)
{
    // The centre's own answer outranks `allowed`, which decides only while the centre is
    // undetermined: NotDetermined with true gives Authorized, Denied with true stays Denied.
    switch (centreStatus) {
    case NotifPermission::NotDetermined:
        return allowed ? NotifPermission::Authorized : NotifPermission::NotDetermined;
    case NotifPermission::Denied:
        return NotifPermission::Denied;
    case NotifPermission::Authorized:
        return NotifPermission::Authorized;
    case NotifPermission::Provisional:
        return NotifPermission::Provisional;
    }
    return allowed ? NotifPermission::Authorized : NotifPermission::Denied;
}

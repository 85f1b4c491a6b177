#pragma once

#include "discussion/approvals/permission_request_stack_item.h"
#include "discussion/permission_decision.h"
#include "ui/kit/status_views.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// What a permission row recorded itself: the option it sent and how the server took it.
struct PermissionLocalOutcome
{
    QString option;
    PermissionDecisionOutcome outcome = PermissionDecisionOutcome::Recorded;

    bool operator==(const PermissionLocalOutcome &) const = default;
};

// The state of one inline permission row, derived afresh on every draw.
struct PermissionRowState
{
    enum class Kind { DecidedByServer, Expired, DecidedHere, Deciding, Pending };

    Kind kind = Kind::Pending;
    // The outcome pill, when settled.
    QString outcomeText;
    TWStatus outcomeStatus = TWStatus::Neutral;
    // "by …" and "— …" beside a server decision.
    std::optional<QString> decidedByText;
    std::optional<QString> reasonText;

    bool settled() const { return kind != Kind::Deciding && kind != Kind::Pending; }
    bool operator==(const PermissionRowState &) const = default;
};

// The server's decision wins; then the deadline; then what this row recorded. A decision the
// server refused as expired or already decided reads "Expired" or "Decided elsewhere", never the
// option the person picked.
PermissionRowState permissionRowState(const ParsedPermissionRequest &parsed,
                                      const std::optional<PermissionDecision> &decision,
                                      const std::optional<PermissionLocalOutcome> &local,
                                      bool submitting, const QDateTime &now);

// A request's reason as sent, from the sheet or the row: as typed when it holds anything but
// blanks, else none.
std::optional<QString> permissionReason(const QString &typed);

// The header values of a folded run of permission requests.
struct PermissionStackHeader
{
    QString title;
    int pendingCount = 0;
    QString risk;
    QString agentsLabel;
    // "· all decided" (muted) or "· N pending" (warning).
    QString pendingText;
    bool pendingIsWarning = false;
    QString accessibleLabel;

    bool operator==(const PermissionStackHeader &) const = default;
};

PermissionStackHeader permissionStackHeader(const QList<PermissionRequestStackItem> &items,
                                            const QDateTime &now);

#pragma once

#include "tallowin_kit/wire_records.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QStringList>

#include <optional>

struct PermissionDecision;

// An agent's ask for permission as a "permission.requested" event carries it.
struct ParsedPermissionRequest
{
    QString permId;
    QString agentId;
    QString action;
    QString detail;
    QString risk;
    QStringList options;
    std::optional<QDateTime> expiresAt;

    bool operator==(const ParsedPermissionRequest &) const = default;

    // None unless the event is "permission.requested" with an id, action and detail that are
    // not blank (spaces and tabs).
    static std::optional<ParsedPermissionRequest>
    fromEvent(const TallowinKit::CoordinationEvent &event);
    // The non-blank text options, in order; "approve", "deny" when that leaves none.
    static QStringList optionsOf(const TallowinKit::CoordinationEvent &event);
    // Undecided and past (or at) its expiry.
    bool isExpired(const std::optional<PermissionDecision> &decision, const QDateTime &now) const;
};

// The answer a "permission.decided" event carries; the decider is the event's actor.
struct PermissionDecision
{
    QString decision;
    QString status;
    std::optional<QString> reason;
    std::optional<QString> decidedBy;

    bool operator==(const PermissionDecision &) const = default;

    // By request id; a later decision replaces an earlier one.
    static QHash<QString, PermissionDecision>
    byRequestID(const QList<TallowinKit::CoordinationEvent> &events);
};

// Runs of consecutive requests (decisions inside a run neither join nor break it), as indexes
// into `types`; only runs of at least max(2, minimum) are kept.
QList<QList<qsizetype>> permissionRequestRuns(const QStringList &types, qsizetype minimum);

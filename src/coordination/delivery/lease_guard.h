#pragma once

#include "api/api_result.h"
#include "coordination/board/coordination_records.h"
#include "tallowin_kit/cancellation.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

class CoordinationServicing;

namespace TallowinKit {
class Sleeper;
}

// One pass of the lease keeper: list the cards held in a workspace, keep those whose owner
// this computer observes working, and heartbeat them a few at a time. No state between passes.
namespace LeaseGuard {

using namespace std::chrono_literals;

// One held card and the agent holding it, its id as the card's claim writes it ("claude-mcp"):
// the server checks a heartbeat against exactly that holder.
struct Held
{
    QString taskID;
    QString ownerID;

    bool operator==(const Held &) const = default;
};

struct ScanResult
{
    QStringList renewed; // in completion order
    int seen = 0; // distinct held cards
    bool complete = true; // false when a status's listing stopped short
    bool aborted = false; // stopped because the pass was no longer current

    bool operator==(const ScanResult &) const = default;
};

struct Page
{
    QList<Held> held;
    std::optional<QString> nextCursor;
};

inline constexpr int pageSize = 250;
inline constexpr int attemptsPerPage = 3;
inline constexpr std::chrono::milliseconds retryPause = 2s;
inline constexpr std::chrono::seconds renewalSpacing = 90s;
inline constexpr int maxInFlight = 8;

// Claimed, then running; the order a pass lists them in.
const QList<TaskStatus> &heldStatuses();

using Log = std::function<void(const QString &line)>;
using IsCurrent = std::function<bool()>;
// Whether the agent (canonical id) is observed working at the time.
using IsWorking = std::function<bool(const QString &agentId, const QDateTime &at)>;
using Heartbeat
    = std::function<QCoro::Task<std::optional<APIError>>(QString taskID, QString ownerID)>;

// The held cards of one page, in page order: cards listed in another status than claimed or
// running, and cards whose claim names no agent, are left out.
QCoro::Task<APIResult<Page>> fetchHeld(CoordinationServicing &service, QString workspaceID,
                                       TaskStatus status, std::optional<QString> cursor);

// Heartbeats the cards, at most 8 at once; a new one starts only while the pass is current.
// The task ids whose heartbeat succeeded, in completion order.
QCoro::Task<QStringList> renewAll(QList<Held> cards, Heartbeat heartbeat, Log log,
                                  IsCurrent isCurrent);

// Every member is required.
struct ScanInputs
{
    CoordinationServicing &service;
    QString workspaceID;
    QDateTime now; // every age in the pass is measured from it
    QHash<QString, QDateTime> lastRenewedAt;
    IsCurrent isCurrent;
    IsWorking isWorking;
    TallowinKit::Sleeper &sleeper;
    Log log;
    // Cuts the pauses between a page's attempts short; the retry then follows at once.
    TallowinKit::CancellationToken cancellation = {};
};
QCoro::Task<ScanResult> scan(ScanInputs inputs);

} // namespace LeaseGuard

#pragma once

#include "approvals/permission_request_stack_item.h"
#include "conversation_message.h"
#include "decision_asks.h"
#include "feed_filter.h"
#include "foundation/hook.h"
#include "permission_asks.h"
#include "recovery_affordance.h"
#include "staffing_plans.h"
#include "wake_notes.h"

#include <QHash>
#include <QMap>
#include <QSet>

#include <functional>
#include <optional>

// What projecting a transcript asks of the subsystems above: whether a consult reply's string
// members name an expert (none does by default), and where the answers to resume asks are
// recorded (nowhere by default).
struct TimelineNeighbours
{
    Hook<bool(const QHash<QString, QString> &payload)> readsAsConsultProfile {
        [](const QHash<QString, QString> &) { return false; }};
    Hook<void(const QString &requestId, bool continued)> recordResumeAnswer;
    BugReportRecording *claims = nullptr;
    const HostedProjectStampReading *hostedStamps = nullptr;
};

// The text members of a JSON object (every other member left out); empty for anything else.
QHash<QString, QString> stringMembers(const std::optional<TallowinKit::JSONValue> &value);

// The one value a conversation screen draws: which events show, as which rows, what each row
// carries, which asks wait, which permission requests stack, where days divide, which headers
// fold into the message above, and which event is the newest. Row indexes are positions in
// `rows`.
struct DiscussionTimelineSnapshot
{
    QStringList senderOptions;
    QList<TallowinKit::CoordinationEvent> visibleEvents;
    int unknownSenderDrops = 0;
    QList<DiscussionTimelineRow> rows;
    QList<std::optional<DiscussionMessage>> projected;
    QHash<qsizetype, ParsedPermissionRequest> parsedRequests;
    // The payload's text members of consult replies that name an expert.
    QHash<qsizetype, QHash<QString, QString>> consults;
    QHash<QString, PermissionDecision> permissionDecisions;
    QMap<qsizetype, ParsedDecisionRequest> parsedDecisions;
    QHash<qsizetype, RecoveryAffordance> recoveries;
    QHash<QString, DecisionAnswer> decisionAnswers;
    QList<ParsedDecisionRequest> pendingDecisions;
    QSet<QString> askedCardIDs;
    QMap<qsizetype, ParsedStaffingPlan> parsedStaffing;
    QHash<QString, StaffingAnswer> staffingAnswers;
    QList<ParsedStaffingPlan> pendingStaffing;
    QHash<qsizetype, QList<PermissionRequestStackItem>> stacksByFirstIndex;
    QSet<qsizetype> absorbed;
    QHash<qsizetype, QString> dividerLabels;
    QSet<qsizetype> groupedHeaderHidden;
    std::optional<QString> newestScrollTargetID;
    int drawnRows = 0;
    QHash<qsizetype, QDateTime> datesByRowIndex;

    // `hiddenNoteIds`: the notes the screen retired or withholds; `retiredNames` and
    // `knownNames` by client id (a retired name wins); `now` labels the day dividers.
    static DiscussionTimelineSnapshot
    build(const QList<TallowinKit::CoordinationEvent> &events, const QList<DiscussionAgent> &agents,
          const DiscussionFilterState &filters, const QSet<QString> &hiddenNoteIds,
          const std::optional<QString> &currentUserId, const QHash<QString, QString> &retiredNames,
          const QHash<QString, QString> &knownNames, const QDateTime &now,
          const TimelineNeighbours &neighbours = {});
};

// The event the feed treats as newest: the greatest seq (the first on a tie), decisions aside.
std::optional<TallowinKit::CoordinationEvent>
newestEvent(const QList<TallowinKit::CoordinationEvent> &events);
// A row is drawn unless it is a decision or folded into a permission stack.
bool isDrawnRow(const DiscussionTimelineRow &row, qsizetype index, const QSet<qsizetype> &absorbed);

// What a snapshot was built from: version counters instead of lists.
struct DiscussionTimelineKey
{
    qint64 eventsVersion = 0;
    qint64 agentsVersion = 0;
    qint64 retiredNamesVersion = 0;
    qint64 knownNamesVersion = 0;
    DiscussionFilterState filters;
    QSet<QString> retiredNotes;
    std::optional<QString> currentUserId;

    bool operator==(const DiscussionTimelineKey &) const = default;
};

// One screen's memo of its last snapshot: rebuilt only when the key changes.
class DiscussionTimelineCache
{
public:
    const DiscussionTimelineSnapshot &
    snapshot(const DiscussionTimelineKey &key,
             const std::function<DiscussionTimelineSnapshot()> &build);
    int buildCount() const { return m_buildCount; }

private:
    std::optional<DiscussionTimelineKey> m_key;
    std::optional<DiscussionTimelineSnapshot> m_snapshot;
    int m_buildCount = 0;
};

/*
 * Groups the snapshot into small plain structs, one per area of the program, which
 * DebugStateSnapshot gathers into lists and single values. Nothing here computes or checks
 * anything: a producer fills the fields and debugStateJSON turns the finished value into one
 * document. Per-agent facts sit in separate lists that refer to an agent by id instead of nesting
 * inside AgentState. A default-built snapshot is therefore valid, with empty lists and the initial
 * values given below.
 */
#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// A point-in-time picture of the program's live state for a developer watching from outside:
// built afresh for every "/state" request and dropped once written. Its JSON keys are the
// camelCase member names; an optional member without a value is left out, never null.
struct DebugStateSnapshot
{
    struct AgentState
    {
        QString id;
        QString name;
        bool isOnline = false;
        // The optional members from here on tell "not known or not applicable" apart from an empty
        // string: an empty string is still a value and keeps its key, while a missing one drops
        // the key.
        std::optional<QString> effectiveStatus;
        std::optional<QString> kind;
        QStringList roles;
        std::optional<QString> hostedBy;
        std::optional<QString> room;
        std::optional<QString> roomTitle;
    };

    // Joined to an agent by `agentId`, not by position, so this list may be shorter than `agents`
    // or ordered differently.
    struct TerminalState
    {
        QString agentId;
        bool isExited = false;
        // Separate from `isExited`, so a terminal that has ended without a known exit code can
        // still be described: the flag is true and the key is absent.
        std::optional<int> exitCode;
        bool hasLiveView = false;
        bool needsAttention = false;
        // Not optional, so it is not left out when unset; a default-built QDateTime is an invalid
        // date, not the current time.
        QDateTime lastActivity;
    };

    // `contextUsed`, `contextWindow` and `usedPercent` are set together or not at all.
    struct UsageState
    {
        QString agentId;
        std::optional<QString> model;
        std::optional<qint64> contextUsed;
        std::optional<qint64> contextWindow;
        // Stored beside the two numbers it relates to, not computed by this struct, so whoever
        // changes one of the three has to set the others as well.
        std::optional<qint64> usedPercent;
        std::optional<qint64> lifetimeTokens;
    };

    // Four independent counts. Nothing in the struct derives one from another, so the producer has
    // to take them at the same moment for them to agree.
    struct TerminalChildren
    {
        qint64 owned = 0;
        qint64 spawned = 0;
        qint64 exited = 0;
        qint64 unaccounted = 0;
    };

    struct ReplyArcSummary
    {
        QString eventId;
        QString scope;
        QString stage;
        bool terminal = false;
    };

    struct CacheCounters
    {
        // Unsigned 64-bit counters, while QJsonValue takes signed 64-bit integers or doubles; the
        // JSON writer has to convert them explicitly.
        struct Entry
        {
            quint64 hits = 0;
            quint64 misses = 0;
            quint64 bypasses = 0;
        };
        Entry markdownContent;
        Entry linkify;
        Entry linkableRanges;
    };

    struct Settings
    {
        std::optional<QString> workspaceId;
        QString deviceUserID;
        QString apiBaseURL;
        bool useDevAuth = false;
        QString approvalMode;
        // Starts as true, unlike the other flags in this struct, so a producer that forgets to
        // fill it reports true.
        bool appManagedDelivery = true;
        bool debugMirrorEnabled = false;
        bool remoteDebuggerEnabled = false;
        bool embeddedEnabled = false;
        std::optional<QString> resolvedPATH;
        // QMap keeps its keys sorted, so walking the flags gives the same order for the same
        // content.
        QMap<QString, QString> launchFlags;
        bool hostingMode = false;
        bool hostingLaunch = false;
        QString loginItemStatus;
        bool dashboardOpen = false;
    };

    struct CredentialState
    {
        QString agentId;
        bool requiresOwnKey = false;
        QString status;
    };

    struct ClientConfigState
    {
        QString clientId;
        bool installed = false;
        QString status;
        std::optional<QString> configuredWorkspace;
        // Also true until set otherwise; only a producer that found a problem needs to write to
        // it.
        bool helperPathOK = true;
        std::optional<QString> repairSkipped;
    };

    struct Health
    {
        bool helperExecutable = false;
        bool runtimeExecutable = false;
        std::optional<QString> helperGroup;
        bool helperEntitled = false;
        std::optional<QString> helperError;
        std::optional<QString> provisionError;
        std::optional<QString> degradedFallback;
        QList<CredentialState> credentials;
        QList<ClientConfigState> clients;
    };

    // The realtime wake socket.
    struct RealtimeStatus
    {
        bool connected = false;
        qint64 framesReceived = 0;
        qint64 disconnects = 0;
        // Absent until there is a frame to date, which keeps "no frame yet" apart from an old time
        // stamp.
        std::optional<QDateTime> lastFrameAt;
        std::optional<int> lastHandshakeStatus;
    };

    // The delivery poll loop.
    struct DeliveryStatus
    {
        std::optional<QDateTime> tickStartedAt;
        std::optional<QDateTime> tickFinishedAt;
        qint64 abandonedTicks = 0;
    };

    // One stretch of time, folded into a single record: the `worst` members hold extremes and the
    // counters hold totals, so its size does not grow with the number of samples.
    struct BlankEpisode
    {
        QString reason;
        QDateTime startedAt;
        // No value means the episode has no recorded end, and its key is then missing from the
        // JSON.
        std::optional<QDateTime> endedAt;
        // Starts at one, not zero, because the sample that opens an episode already counts.
        qint64 samples = 1;
        double worstOvershoot = 0;
        double viewportHeight = 0;
        double contentHeight = 0;
        qint64 rawEvents = 0;
        qint64 visibleRows = 0;
        qint64 drawnRows = 0;
        QString placeholder;
        bool followTail = false;
        bool hasGap = false;
        bool gapEverArmed = false;
        qint64 typingRows = 0;
        double worstShrink = 0;
        std::optional<double> scopeAgeMsAtStart;
        qint64 rowBuildsDuring = 0;
        bool windowOccluded = false;
    };

    struct FeedState
    {
        QString scope;
        // The doubles in this struct and in BlankEpisode are the snapshot's only floating-point
        // members, so a NaN or infinity in one of them is what makes debugStateJSON return none
        // for the whole document.
        double viewportHeight = 0;
        double contentHeight = 0;
        double sentinelInViewport = 0;
        double scrollOffset = 0;
        double maxOffset = 0;
        bool parkedPastEnd = false;
        bool atBottom = false;
        bool followTail = false;
        bool hasGap = false;
        qint64 rawEvents = 0;
        qint64 visibleRows = 0;
        qint64 drawnRows = 0;
        qint64 unknownDrops = 0;
        QString placeholder;
        QString phase;
        bool switchingScope = false;
        QDateTime at;
        qint64 rowBuildsSinceLastSample = 0;
        qint64 rowBuildsThisScope = 0;
        qint64 typingRows = 0;
        bool windowOccluded = false;
        QList<BlankEpisode> blankEpisodes;
    };

    struct WorkState
    {
        QString agentId;
        std::optional<QDateTime> startedAt;
        std::optional<QDateTime> lastProgressAt;
        std::optional<QDateTime> unobservedSince;
        std::optional<QString> scope;
        std::optional<qint64> horizonMinutes;
        std::optional<QDateTime> horizonDeclaredAt;
        std::optional<QDateTime> horizonUntil;
        std::optional<qint64> horizonFill;
        std::optional<QString> horizonEstimatedBy;
        bool barShown = false;
        // Three states: true, false, and no value when there is no answer to give.
        std::optional<bool> awaitingBackgroundTask;
    };

    struct Coordination
    {
        struct RoomSeat
        {
            QString room;
            std::optional<QString> roomTitle;
            std::optional<QString> boundTeam;
            std::optional<QString> boundLead;
            std::optional<QString> pin;
            std::optional<QString> liveLead;
            std::optional<QString> persistedLead;
            // No list and an empty list differ: the first drops the key, the second is written as
            // an empty array.
            std::optional<QStringList> reachCast;
            std::optional<bool> held;
            std::optional<QString> recordState;
            std::optional<QString> recordReason;
            std::optional<QString> recordSetBy;
            // Held as text, unlike the QDateTime stamps elsewhere in the snapshot, so it carries
            // no guarantee of being a parsable date.
            std::optional<QString> recordSetAt;
        };
        std::optional<QString> workspaceDefault;
        // Kept apart from `workspaceDefault`, since a missing default alone could not say whether
        // it had been resolved at all.
        bool workspaceDefaultResolved = false;
        std::optional<QString> selectedTeamId;
        std::optional<QString> selectedTeamName;
        std::optional<QString> selectedTeamLead;
        QList<RoomSeat> rooms;
        std::optional<bool> roomRecordsResolved;
    };

    QDateTime at;
    QList<AgentState> agents;
    QStringList liveHostIDs;
    QList<TerminalState> terminals;
    QList<UsageState> usage;
    QStringList attention;
    QStringList paused;
    QStringList waking;
    QStringList busy;
    QStringList thinking;
    Health health;
    Settings settings;
    // Optional as a whole, so the entire object can be missing; `delivery` below is always
    // present, even with no tick times in it.
    std::optional<RealtimeStatus> realtime;
    DeliveryStatus delivery;
    QString deliveryVerdict;
    CacheCounters caches;
    TerminalChildren terminalChildren;
    QList<ReplyArcSummary> replyArcs;
    Coordination coordination;
    QList<WorkState> work;
    std::optional<FeedState> feed;
};

// The snapshot's JSON document; none when a number in it is not finite, so that nothing partial
// leaves the program.
std::optional<QJsonObject> debugStateJSON(const DebugStateSnapshot &snapshot);

#pragma once

#include "rooms/supervision/room_watch_verdicts.h"
#include "ui/rooms/interior/models/room_keyed_task.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <chrono>
#include <optional>

class AgentWorkingState;
class DispatchStallRegistry;
class OpenRoom;
class RoomLaneRuleExecutor;
class RoomPulseRegistry;
class RoomRulesContextReader;
class RoomWatchContext;

// What an open room keeps running while it is on screen: its set-up (it takes the rooms model,
// wires its lane rules and loads its detail), its place as the watch's open room, one watch pass
// 3 s after each board change, a pass every 30 s while cards are open, the timed lane rules every
// minute while an enabled timed rule exists, and the watcher pulse over its conversation. Each
// keyed task restarts when its key changes; `disappear` cancels them all. Main thread.
class RoomOpenTasks final : public QObject
{
    Q_OBJECT
public:
    struct Services
    {
        RoomWatchContext &watchContext; // the watch's reads and one pass's services
        RoomPulseRegistry &pulses;
        const DispatchStallRegistry &stalls;
        const AgentWorkingState &working;
        const RoomRulesContextReader &rulesContext;
        RoomLaneRuleExecutor &executor;
    };

    static constexpr std::chrono::milliseconds boardSettle {3000};
    static constexpr std::chrono::milliseconds cadence {30000};
    static constexpr std::chrono::milliseconds rulesInterval {60000};
    static constexpr std::chrono::milliseconds checkPause {1100};
    static constexpr std::chrono::milliseconds verdictHold {4000};
    static constexpr std::chrono::milliseconds pulseInterval {2000};
    // A watch pass of the pulse loop's own is due this long after its last.
    static constexpr qint64 pulseTickSeconds = 30;

    RoomOpenTasks(OpenRoom &room, Services services, QObject *parent = nullptr);
    ~RoomOpenTasks() override;

    // The room came on screen: every task starts. Gone: every task is cancelled.
    void appear();
    void disappear();

    // One pass of the room watch over the shown board.
    RoomWatchVerdicts::Outcome tickWatch();
    // The runner reads the rules store and acts through the room's executor.
    void wireRulesRunner();
    bool hasTimedLaneRules() const;
    QString watchMemoryKey() const;
    QString watchCadenceKey() const;
    // The dispatch monitor's stall of the room, its agents by name.
    std::optional<RoomWatchVerdicts::RoomStall> roomStall() const;
    int openCardCount() const;
    bool verdictIsDue(const QDateTime &now) const;
    RoomWatchVerdicts::Verdict watchVerdictText(const RoomWatchVerdicts::Outcome &outcome) const;

Q_SIGNALS:
    // A watch pass ran, and what it did; the timed lane rules ran.
    void watchTicked(const RoomWatchVerdicts::Outcome &outcome);
    void rulesTicked();

private:
    QCoro::Task<> setUp();
    void rekey();
    std::optional<QString> boardTickKey() const;
    QString rulesKey() const;
    QCoro::Task<> boardChangeTick(TallowinKit::CancellationToken cancellation);
    QCoro::Task<> watchCadence(TallowinKit::CancellationToken cancellation);
    QCoro::Task<> rulesTick(TallowinKit::CancellationToken cancellation);
    QCoro::Task<> pulseLoop(TallowinKit::CancellationToken cancellation);
    void setPulse(const RoomPulse::State &state);

    OpenRoom &m_room;
    Services m_services;
    const QString m_roomID;
    bool m_shown = false;
    TallowinKit::CancellationToken m_setUp;
    RoomKeyedTask m_boardTick;
    RoomKeyedTask m_cadence;
    RoomKeyedTask m_rules;
    RoomKeyedTask m_pulse;
    // The pulse shows "checking" or a verdict, which stay when the room closes.
    bool m_pulseHeld = false;
};

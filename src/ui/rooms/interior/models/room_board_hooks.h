#pragma once

#include "ui/rooms/interior/models/room_keyed_task.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>
#include <optional>

class AgentUsageSnapshots;
class OpenRoom;
class RoomRulesContextReader;
class TaskTokenAttribution;

// What the open room does at each change of its board: tells its lane rules of the new board and
// of the board becoming complete, records what the cards cost in tokens, and collects the cards
// that just reached "done" as the room's recent completions, which clear 6 s after the newest
// arrived or when another board is shown. Each fires once when the room appears. Main thread.
class RoomBoardHooks final : public QObject
{
    Q_OBJECT
public:
    struct Services
    {
        const RoomRulesContextReader &rulesContext;
        TaskTokenAttribution &attribution;
        const AgentUsageSnapshots &usage;
    };

    static constexpr std::chrono::milliseconds completionShown {6000};

    RoomBoardHooks(OpenRoom &room, Services services, QObject *parent = nullptr);
    ~RoomBoardHooks() override;

    void appear();
    void disappear();

private:
    void boardChanged();
    void observeBoard();
    void observeCompletion();
    void detectCompletions();
    void selectionChanged();
    void expireCompletions();
    QCoro::Task<> expiry(TallowinKit::CancellationToken cancellation);
    std::optional<QString> shownSelection() const;

    OpenRoom &m_room;
    Services m_services;
    bool m_shown = false;
    std::optional<QString> m_boardKey;
    std::optional<bool> m_complete;
    std::optional<QSet<QString>> m_doneIDs;
    std::optional<QString> m_selection;
    RoomKeyedTask m_expiry;
};

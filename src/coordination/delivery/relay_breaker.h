#pragma once

#include "coordination/board/work_package_summary.h"
#include "tallowin_kit/wire_records.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

class CoordinatorActions;
class CoordinatorDirectory;
class DispatchTelemetrySink;
class HostNotePublisher;

namespace TallowinKit {
class Clock;
}

// The scope whose relay streak an event counts in: its trimmed subject, or "__general__".
QString feedScopeKey(const TallowinKit::CoordinationEvent &event);

// What a wedged scope's board says, and the texts about it.
namespace RelayWedge {

// Scopes whose wedge has been handled and not cleared.
struct Ledger
{
    QSet<QString> handled;
};

struct BoardCounts
{
    int total = 0;
    int done = 0;
    int active = 0;
    int blocked = 0;
    int cancelled = 0;
    bool operator==(const BoardCounts &) const = default;
};

struct Response
{
    enum class Kind { WakeForOpenCards, BoardFinished, NoBoard };
    Kind kind = Kind::NoBoard;
    BoardCounts counts; // for the first two
    bool nobodyToWake = false; // for NoBoard
    bool operator==(const Response &) const = default;
};

// The room's roll-up plus its open children's; none for a blank id, an unknown, archived or
// closed room.
std::optional<BoardCounts> boardCounts(const QString &roomId,
                                       const QList<WorkPackageSummaryDTO> &rooms);
// Archived, shipped or abandoned; false without an id, a list or a matching room.
bool isRoomClosed(const std::optional<QString> &roomId,
                  const std::optional<QList<WorkPackageSummaryDTO>> &rooms);
Response classifyWedge(const std::optional<BoardCounts> &counts, bool roomClosed,
                       bool coordinatorPresent);

int openCards(const BoardCounts &counts);
QString boardSummary(const BoardCounts &counts);
QString boardDoneNote(int streak, int total);
QString pauseNote(int streak, bool hasCoordinator);
QString openBoardWakeText(int streak, const BoardCounts &counts);
QString unreadableBoardWakeText(int streak);

} // namespace RelayWedge

// Stops agents relaying to each other forever: per feed scope it counts the agent events
// delivered since the last person's or coordinator's turn, drops the seventh, and on the first
// drop of a wedge wakes the scope's coordinator or posts a pause note. Main thread; nothing of
// it is kept on disk.
class RelayBreaker final : public QObject
{
    Q_OBJECT
public:
    struct RelayState
    {
        int streak = 0;
        int coordinatorResets = 0;
        bool operator==(const RelayState &) const = default;
    };

    static constexpr int maxConsecutiveAgentRelays = 6;
    static constexpr int maxCoordinatorRelayResets = 3;

    RelayBreaker(CoordinatorActions &coordinatorActions, CoordinatorDirectory &directory,
                 HostNotePublisher &notePublisher, DispatchTelemetrySink &telemetry,
                 const TallowinKit::Clock &clock, QObject *parent = nullptr);

    // A person's event, or one the coordinator of the event's room sent.
    bool isCoordinatorEvent(const TallowinKit::CoordinationEvent &event, bool human) const;
    // Counts the event in its scope; true when it must not be delivered.
    bool shouldDrop(const TallowinKit::CoordinationEvent &event, const QString &scopeKey,
                    bool human, bool coordinator);

    RelayState state(const QString &scopeKey) const { return m_streaks.value(scopeKey); }
    const RelayWedge::Ledger &wedges() const { return m_wedges; }

private:
    void beginWedge(const TallowinKit::CoordinationEvent &event, int streak,
                    const QString &scopeKey);
    QCoro::Task<> handleWedge(TallowinKit::CoordinationEvent event,
                              std::optional<QString> coordinatorId, int streak, QString scopeKey);
    void wakeOrNote(const TallowinKit::CoordinationEvent &event, const QString &coordinatorId,
                    int streak, const QString &text, const QString &wokeLine,
                    const QString &failedLine);
    void postNote(const TallowinKit::CoordinationEvent &event,
                  const std::optional<QString> &coordinatorId, const QString &text,
                  const QString &detail);
    void diag(const QString &line) const;

    CoordinatorActions &m_coordinatorActions;
    CoordinatorDirectory &m_directory;
    HostNotePublisher &m_notePublisher;
    DispatchTelemetrySink &m_telemetry;
    const TallowinKit::Clock &m_clock;
    QHash<QString, RelayState> m_streaks;
    RelayWedge::Ledger m_wedges;
};

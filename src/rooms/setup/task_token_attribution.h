#pragma once

#include "agents/ports/agent_usage.h"
#include "rooms/board/room_board_lanes.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

// The claim-to-done estimate of what each card cost: the claiming agent's lifetime token count
// when the card was first seen in progress, and its growth by the time the card was seen done.
// Entries are written once and never removed; nothing is stored, so a restart starts empty. One
// for the run, filled by the open rooms' boards. Main thread.
class TaskTokenAttribution final : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Card id to its estimated tokens.
    const QHash<QString, qint64> &estimate() const { return m_estimate; }
    // Card id to its agent's lifetime count when the card was first seen in progress.
    const QHash<QString, qint64> &claimTotal() const { return m_claimTotal; }

    // One pass over a board: cards in progress get their claim total, cards done their estimate.
    // A card without an agent, or whose agent has no reading, is skipped.
    void update(const QList<RoomBoardColumn> &columns, const AgentUsageSnapshots &usage);

    // Input, output and cache writes; cache reads are not counted.
    static qint64 countedTokens(const TokenUsage &usage);

Q_SIGNALS:
    void estimateChanged();

private:
    QHash<QString, qint64> m_estimate;
    QHash<QString, qint64> m_claimTotal;
};

// What a board's token caption adds up. Pure.
namespace BoardTokens {

// The tokens the agents' own logs attributed to the card, summed over agents; none when no
// agent had an entry for it.
std::optional<qint64> loggedTokens(const QString &cardID,
                                   const QHash<QString, AgentUsageSnapshots::Snapshot> &byAgent);
// Each card's logged figure when above 0, else its estimate; none when no card has a figure.
std::optional<qint64> total(const QStringList &taskIDs, const QHash<QString, qint64> &estimate,
                            const QHash<QString, AgentUsageSnapshots::Snapshot> &byAgent);
// "843", "2.4k", "12k", "2.4M".
QString format(qint64 tokens);
// "· ~12k tokens".
QString captionText(qint64 tokens);
QString accessibleText(qint64 tokens);
const QString &toolTip();

} // namespace BoardTokens

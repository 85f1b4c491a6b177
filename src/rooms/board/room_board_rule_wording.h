#pragma once

#include "rooms/board/room_board_rules.h"

#include <QHash>
#include <QString>

// Lane rules in plain English, as the rules menu, the composer, the activity list and the
// board's own messages show them. Not localised. Pure.
namespace RoomBoardRules {

// The lane table's title of the key; "Failed" for "failed", any other key as it is.
QString laneTitle(const QString &lane);
// The moment's title in the composer; only BeforeMove names the lane.
QString momentTitle(RuleMoment moment, const QString &lane);
QString momentExplanation(RuleMoment moment);
// "1 minute" under two minutes, whole minutes below an hour or off the hour, else whole hours.
QString durationText(qint64 seconds);
// A verb phrase about the card: "has a title under 10 characters", "has a file", ...
QString filterPhrase(RuleFilter::Kind kind, const QString &value);
// The whole rule in one sentence ending in "."; either map may be empty (lanes then fall back to
// their table titles, personas to their keys).
QString sentence(const RoomRule &rule, const QHash<QString, QString> &laneTitles,
                 const QHash<QString, QString> &personaNames);

} // namespace RoomBoardRules

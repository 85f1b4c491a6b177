#pragma once

#include "discussion/decision_record.h"
#include "tallowin_kit/wire_records.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The one-line summary of a room that a dispatch carries: the asks the room still waits on,
// its binding decisions and the room messages the agent has not been shown. Lengths count
// user-perceived characters.
struct RoomBriefInput
{
    bool isFirstBrief = false;
    QStringList messageLines; // oldest first
    int omittedCount = 0;
    QStringList waitingOn;
    QStringList decisionTitles;
};

struct BriefEvents
{
    QList<TallowinKit::CoordinationEvent> events;
    int omitted = 0;
};

struct BriefDecisions
{
    QList<DecisionRecord> decisions; // newest first
    std::optional<QDateTime> highWater;
};

// The message-like events between the high-water and the trigger seq, not the agent's own and
// not excluded, oldest first; the newest `limit`, with the number left out.
BriefEvents selectBriefEvents(const QList<TallowinKit::CoordinationEvent> &events,
                              std::optional<qint64> highWater, qint64 triggerSeq,
                              const QString &receivingAgent, const QSet<QString> &excluded,
                              int limit);
// The decisions in force that are new since the high-water date (all on a first brief), the
// oldest `limit` of them newest first, and the date of the newest one shown.
BriefDecisions selectBriefDecisions(const QList<DecisionRecord> &decisions, bool firstBrief,
                                    const std::optional<QDateTime> &highWater, int limit);
std::optional<QString> roomMessagesBlock(bool firstBrief, const QStringList &lines, int omitted);
// Empty when there is nothing to report.
QString roomBriefText(const RoomBriefInput &input);

#pragma once

#include "coordination/board/coordination_records.h"
#include "tallowin_kit/wire_records.h"

#include <QDateTime>
#include <QList>
#include <QSet>

#include <optional>

// What in a workspace waits on the person: questions agents asked them that nobody answered,
// and blocked cards. Pure; any thread.
struct JournalNeedsYou
{
    int questionsWaiting = 0;
    int cardsBlocked = 0;
    std::optional<QDateTime> oldestBlockedAt;

    bool operator==(const JournalNeedsYou &) const = default;

    // `knownAgentIDs` (canonical ids): when given, only questions from those agents count.
    static JournalNeedsYou compute(const QList<TallowinKit::CoordinationEvent> &events,
                                   const QList<CoordinationTask> &tasks,
                                   const std::optional<QSet<QString>> &knownAgentIDs);
    // Asks to the person, each request id once, none answered within `events`.
    static int countQuestionsWaiting(const QList<TallowinKit::CoordinationEvent> &events,
                                     const std::optional<QSet<QString>> &knownAgentIDs);
    // The events that carry those asks, in the order given.
    static QList<TallowinKit::CoordinationEvent>
    waitingQuestions(const QList<TallowinKit::CoordinationEvent> &events,
                     const std::optional<QSet<QString>> &knownAgentIDs);

    // "2 questions waiting · 3 cards blocked (oldest 5 hours ago)"; empty when nothing waits.
    QString summaryText(const QDateTime &now) const;
};

/*
 * Works out what is waiting for a person: decision requests addressed to the human role that have
 * no answer yet, and cards that are blocked. One function holds the rule for an open question, and
 * the count is the size of its list, so the two cannot disagree. The result keeps numbers and the
 * oldest blocked time, from which the summary line is put together later against a given time.
 */
#include "rooms/journal/journal_needs_you.h"

#include "agents/adapters/agent_client_texts.h"
#include "discussion/decision_asks.h"
#include "foundation/agent_id.h"
#include "tallowin_kit/coordination_contract.h"

#include <QStringList>

JournalNeedsYou JournalNeedsYou::compute(const QList<TallowinKit::CoordinationEvent> &events,
                                         const QList<CoordinationTask> &tasks,
                                         const std::optional<QSet<QString>> &knownAgentIDs)
{
    JournalNeedsYou summary;
    summary.questionsWaiting = countQuestionsWaiting(events, knownAgentIDs);
    for (const CoordinationTask &task : tasks) {
        if (task.content.status != TaskStatus::Blocked)
            continue;
        ++summary.cardsBlocked;
        // A card whose time does not read still counts; it only cannot be the oldest.
        const std::optional<QDateTime> at = AgentClientText::parseFlexibleDate(task.updated_at);
        // Blocked cards timed 9:00, unreadable and 8:00 give a count of 3 and an oldest time of
        // 8:00.
        if (at && (!summary.oldestBlockedAt || *at < *summary.oldestBlockedAt))
            summary.oldestBlockedAt = at;
    }
    return summary;
}

int JournalNeedsYou::countQuestionsWaiting(const QList<TallowinKit::CoordinationEvent> &events,
                                           const std::optional<QSet<QString>> &knownAgentIDs)
{
    return int(waitingQuestions(events, knownAgentIDs).size());
}

QList<TallowinKit::CoordinationEvent>
JournalNeedsYou::waitingQuestions(const QList<TallowinKit::CoordinationEvent> &events,
                                  const std::optional<QSet<QString>> &knownAgentIDs)
{
    // Answers are gathered from the whole list first, so it does not matter whether an answer
    // stands before or after its question.
    const QHash<QString, DecisionAnswer> answers = DiscussionDecisions::answersByRequest(events);
    QSet<QString> seen;
    QList<TallowinKit::CoordinationEvent> waiting;
    for (const TallowinKit::CoordinationEvent &event : events) {
        const std::optional<ParsedDecisionRequest> request
            = ParsedDecisionRequest::fromEvent(event);
        if (!request || request->to != TallowinKit::CoordinationContract::humanRole)
            continue;
        // The first ask of an id decides: a later one never counts, whatever became of it.
        if (seen.contains(request->requestId))
            continue;
        // The id is marked before the answer and roster checks, so an ask that fails them still
        // uses up its id and a repeat cannot bring it back.
        seen.insert(request->requestId);
        if (answers.contains(request->requestId))
            continue;
        // Without a roster no asker is filtered out, whereas an empty roster filters out every
        // one.
        if (knownAgentIDs && !knownAgentIDs->contains(canonicalAgentID(request->agentId)))
            continue;
        waiting.append(event);
    }
    return waiting;
}

QString JournalNeedsYou::summaryText(const QDateTime &now) const
{
    QStringList parts;
    if (questionsWaiting >= 1)
        parts.append(questionsWaitingText(questionsWaiting));
    if (cardsBlocked >= 1) {
        QString blocked = QString::number(cardsBlocked)
            + (cardsBlocked == 1 ? QStringLiteral(" card blocked")
                                 : QStringLiteral(" cards blocked"));
        if (oldestBlockedAt)
            blocked += QStringLiteral(" (oldest ")
                + AgentClientText::relativeAgeText(*oldestBlockedAt, now) + QLatin1Char(')');
        parts.append(blocked);
    }
    // Joining only the parts that exist leaves no stray separator, and with nothing waiting the
    // text is empty.
    return parts.join(QStringLiteral(" · "));
}

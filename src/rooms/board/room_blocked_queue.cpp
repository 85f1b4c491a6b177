#include "room_blocked_queue.h"

#include "tallowin_kit/coordination_contract.h"

#include <QRegularExpression>

namespace Contract = TallowinKit::CoordinationContract;

namespace {

QString oneLine(const QString &text)
{
    static const QRegularExpression breaks(QStringLiteral("[\\n\\r\\t]+"));
    QString line = text;
    line.replace(breaks, QStringLiteral(" "));
    qsizetype start = 0;
    qsizetype end = line.size();
    while (start < end && line.at(start) == u' ')
        ++start;
    while (end > start && line.at(end - 1) == u' ')
        --end;
    return line.mid(start, end - start);
}

DecisionOption blockedCardOption(const QString &id, const QString &label, const QString &detail)
{
    DecisionOption option;
    option.id = id;
    option.label = label;
    option.detail = detail;
    return option;
}

} // namespace

QString clippedLine(const QString &text, int limit)
{
    const QString line = oneLine(text);
    if (line.size() <= limit)
        return line;
    return line.left(limit - 1) + QStringLiteral("…");
}

namespace RoomBlockedQueue {

std::optional<Action> action(const QString &optionId)
{
    if (optionId == unblockOptionId)
        return Action::unblock;
    if (optionId == releaseOptionId)
        return Action::release;
    return std::nullopt;
}

ParsedDecisionRequest ask(const BlockedCard &card)
{
    ParsedDecisionRequest request;
    request.requestId
        = Contract::cardKeyPrefix + card.id + u':' + card.updatedAt.value_or(QString());
    request.question = QStringLiteral("“") + clippedLine(card.title, 80)
        + QStringLiteral("” is blocked — ") + clippedLine(card.reason, 240);
    request.options
        = {blockedCardOption(
               unblockOptionId, QStringLiteral("Let it continue"),
               QStringLiteral("Moves it back to In Progress and tells its agent to carry on.")),
           blockedCardOption(
               releaseOptionId, QStringLiteral("Back to To Do"),
               QStringLiteral("Frees the card so the coordinator can hand it to someone."))};
    request.agentId = card.agentID.value_or(QString());
    request.to = Contract::humanRole;
    request.taskId = card.id;
    request.needs = QStringLiteral("decision");
    return request;
}

QList<ParsedDecisionRequest> asks(const QList<BlockedCard> &cards, const QSet<QString> &excluded)
{
    QList<ParsedDecisionRequest> requests;
    for (const BlockedCard &card : cards) {
        if (!excluded.contains(card.id))
            requests.append(ask(card));
    }
    return requests;
}

QString unblockMessage(const BlockedCard &card)
{
    return QStringLiteral("I unblocked “") + oneLine(card.title) + QStringLiteral("” (") + card.id
        + QStringLiteral(") — carry on with it, and say here if it is still stuck.");
}

} // namespace RoomBlockedQueue

/*
 * Converts between a stored rule and the draft that is edited in its place. A draft starts either
 * blank for a scope or unpacked from a stored rule, and is packed back into a rule once its moment
 * and verb are chosen.
 */
#include "ui/rooms/lane_rules/rule_draft.h"

#include <QUuid>

using namespace RoomBoardRules;

RuleDraft RuleDraft::forScope(const Scope &scope, const QDateTime &now)
{
    RuleDraft draft;
    draft.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    draft.scope = scope;
    draft.createdAt = now.toUTC().toString(Qt::ISODate);
    return draft;
}

RuleDraft RuleDraft::fromRule(const RoomRule &rule)
{
    // The moment alone decides the scope: a rule for OnBoardComplete gets the board scope and its
    // own lane is not read, while any other moment takes the rule's lane.
    const bool board = rule.moment == RuleMoment::OnBoardComplete;
    return RuleDraft {.id = rule.id,
                      .scope = board ? Scope::board() : Scope::forLane(rule.lane),
                      .moment = rule.moment,
                      .verb = rule.action.verb,
                      .agent = rule.action.agent,
                      .text = rule.action.text,
                      .targetLane = rule.action.lane,
                      .filter = rule.filter,
                      .words = rule.words,
                      .durationSeconds = rule.durationSeconds,
                      .isExisting = true,
                      .runCount = rule.runCount,
                      .enabled = rule.enabled,
                      .createdAt = rule.createdAt};
}

std::optional<RoomRule> RuleDraft::toRule() const
{
    // Only these two choices are checked here. A missing agent, empty text or an empty target lane
    // passes into the rule as it is.
    if (!moment || !verb)
        return std::nullopt;
    return RoomRule {.id = id,
                     .moment = *moment,
                     .lane = scope.kind == Scope::Kind::Board ? QString() : scope.lane,
                     .filter = filter,
                     .action = {.verb = *verb, .agent = agent, .text = text, .lane = targetLane},
                     .words = words,
                     .durationSeconds = durationSeconds,
                     .enabled = enabled,
                     .runCount = runCount,
                     .createdAt = createdAt};
}

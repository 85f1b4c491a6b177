/*
 * Turns a coordinator note's payload into the kind of fix it offers and the agents it is for,
 * reading the kind first since a note without one offers nothing.
 */
#include "recovery_affordance.h"

#include "foundation/text_trimming.h"
#include "tallowin_kit/coordination_contract.h"

std::optional<RecoveryAffordance>
RecoveryAffordance::fromEvent(const TallowinKit::CoordinationEvent &event)
{
    if (event.type != TallowinKit::CoordinationContract::coordinatorNoteType || !event.payload
        || !event.payload->isObject())
        return std::nullopt;
    const std::optional<QString> kind
        = TallowinKit::stringMember(event.payload, QStringLiteral("recovery"));
    if (!kind || kind->isEmpty())
        return std::nullopt;
    RecoveryAffordance affordance {*kind, {}};
    const QString targets
        = TallowinKit::stringMember(event.payload, QStringLiteral("target_agent_id"))
              .value_or(QString());
    // "a1, ,b2" gives "a1" and "b2"; with no target named, the affordance stands with an empty
    // list.
    for (const QString &piece : targets.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString target = trimSpacesAndTabs(piece);
        if (!target.isEmpty())
            affordance.targetAgentIds.append(target);
    }
    return affordance;
}

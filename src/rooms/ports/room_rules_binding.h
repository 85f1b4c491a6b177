#pragma once

#include "rooms/board/room_board_rules.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// What the board reads of the lane-rule store: a scope's rules in stored order. The lane-rule
// store implements it; the default stores none.
class RoomRulesReading
{
public:
    virtual ~RoomRulesReading() = default;
    virtual QList<RoomBoardRules::RoomRule> rules(const QString &scope) const
    {
        Q_UNUSED(scope)
        return {};
    }
};

// The lane-rule runner's gate before the board adds, moves or deletes a card: the refusing stop
// rule of the scope, recorded in the rules' activity. The runner implements it; the default
// refuses nothing.
class RoomRuleRefusalGate
{
public:
    virtual ~RoomRuleRefusalGate() = default;
    virtual std::optional<RoomBoardRules::Stop> refusal(const RoomBoardRules::BeforeChange &change,
                                                        const QString &scope,
                                                        const RoomBoardRules::Context &context)
    {
        Q_UNUSED(change)
        Q_UNUSED(scope)
        Q_UNUSED(context)
        return std::nullopt;
    }
};

// What a board gets when its room runs lane rules: the room's rule scope, the store it reads,
// the runner's gate, the current rule context (made fresh at each ask) and the library's
// personas (of which a rule offers those seated in the room: `RoomBoardRules::offeredAgents`).
struct RoomRulesBinding
{
    using Persona = RoomBoardRules::PersonaLabel;

    QString scope;
    const RoomRulesReading &store;
    RoomRuleRefusalGate &runner;
    std::function<RoomBoardRules::Context()> context;
    QList<Persona> personas;
};

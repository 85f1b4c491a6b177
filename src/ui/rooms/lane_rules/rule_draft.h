#pragma once

#include "rooms/board/room_board_rules.h"

#include <QDateTime>
#include <QString>

#include <optional>

// The editable form of one lane or board rule while the composer is open: the moment and the
// verb may still be unchosen, and it knows whether it came from a stored rule. It carries the
// rule's run count, creation time and enabled flag through the edit. Plain value.
struct RuleDraft
{
    QString id;
    RoomBoardRules::Scope scope;
    std::optional<RoomBoardRules::RuleMoment> moment;
    std::optional<RoomBoardRules::RuleAction::Verb> verb;
    std::optional<RoomBoardRules::RuleAgentRef> agent;
    QString text;
    QString targetLane;
    std::optional<RoomBoardRules::RuleFilter> filter;
    QString words;
    qint64 durationSeconds = 600;
    bool isExisting = false;
    qint64 runCount = 0;
    bool enabled = true;
    QString createdAt;

    bool operator==(const RuleDraft &) const = default;

    // A new rule of the scope, made at `now`: a fresh upper-case id, nothing chosen, 10 minutes.
    static RuleDraft forScope(const RoomBoardRules::Scope &scope, const QDateTime &now);
    static RuleDraft fromRule(const RoomBoardRules::RoomRule &rule);
    // None while the moment or the verb is unchosen.
    std::optional<RoomBoardRules::RoomRule> toRule() const;
};

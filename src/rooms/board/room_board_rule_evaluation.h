#pragma once

#include "rooms/board/room_board_rules.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// Which lane rules apply to a board and what each would do: the moments a lane reacts to, the
// card snapshot and its changes, the firings of changes, deletions, ticks and completion, the
// stop rule refusing a change, filters, agent references, the call a firing becomes and a
// lane's rule summary. Pure: what has fired and when cards entered their lanes is the runner's
// and passed in. Rules are always the board's whole list in stored order.
namespace RoomBoardRules {

enum class FilterOutcome { Matches, DoesNotMatch, CannotTell };

// The moments a rule of the lane may use, in menu order (OnBoardComplete is the board's).
QList<RuleMoment> moments(const QString &lane);
// Some lane of the lane table can move a card into it (moves that begin with a claim count).
bool isReachable(const QString &lane);
// The cards of every column in order, held cards left out.
QList<CardLite> cards(const QList<RoomBoardColumn> &columns);
// "<lane>:<card id>|" for every card in order, held cards included; "" for no card.
QString boardSignature(const QList<RoomBoardColumn> &columns);
// Each current card not seen before appeared, each one whose lane changed moved; gone cards
// give nothing. Of two previous cards with one id the later counts.
QList<LaneChange> laneChanges(const QList<CardLite> &previous, const QList<CardLite> &current);
// The filter against the card (or, without one, the title): no filter matches; a test that
// needs what is missing cannot tell. Lengths count user-perceived characters.
FilterOutcome filterMatches(const std::optional<RuleFilter> &filter,
                            const std::optional<CardLite> &card,
                            const std::optional<QString> &title, const Context &context);
// The cast member the action addresses; NotNeeded for verbs that address nobody.
Referent resolveAgent(const RuleAction &action, const Context &context,
                      const std::optional<CardLite> &card);
// The room's agents a rule may name, in the library's order: each persona of `library` that
// holds a seat in the room whose agent is in its cast, once per agent (never a persona of the
// bench, never one agent twice). Two that would read alike are told apart by their agent.
QList<OfferedAgent> offeredAgents(const Context &context, const QList<PersonaLabel> &library);
// The scope's enabled rules and how many of them are paused (their agent cannot be resolved
// in this room at all).
LaneRuleStatus laneStatus(const QList<RoomRule> &rules, const Scope &scope, const Context &context);
// The rules a list of lane changes fires: OnExitLane and OnEnterLane for moves, OnAdd for new
// cards, each when its filter matches.
QList<Firing> changeFirings(const QList<RoomRule> &rules, const QList<LaneChange> &changes,
                            const Context &context);
// The OnDelete rules of the deleted card's lane whose filter matches it.
QList<Firing> deleteFirings(const QList<RoomRule> &rules, const CardLite &card,
                            const Context &context);
// At a tick: OnLaneEmpty rules of empty lanes not latched, and OnLaneStale rules for each card
// sitting in their lane at least the rule's duration whose stale key has not fired.
QList<Firing> tickFirings(const QList<RoomRule> &rules, const QList<RoomBoardColumn> &columns,
                          const QHash<QString, QDateTime> &laneSince,
                          const QSet<QString> &firedStale, const QSet<QString> &emptyLatched,
                          const Context &context);
// Once the board is complete, its OnBoardComplete rules not latched.
QList<Firing> completionFirings(const QList<RoomRule> &rules, bool complete,
                                const QSet<QString> &latched, const Context &context);
// The first enabled, runnable stop rule that refuses the change: stop unless the card meets
// the filter (a filter that cannot tell lets it through).
std::optional<Stop> stopRule(const QList<RoomRule> &rules, const BeforeChange &change,
                             const Context &context);
// What running the firing of `rule` amounts to, or why it cannot run.
Call call(const RoomRule &rule, const std::optional<QString> &cardID, const QString &cardTitle,
          const Context &context);

// The text split at line feeds, carriage returns and tabs, empty pieces dropped, joined with
// single spaces.
QString oneLine(const QString &text);
// The rule's id, U+001F and the card's id: one stale firing already made.
QString staleKey(const QString &ruleID, const QString &cardID);

} // namespace RoomBoardRules

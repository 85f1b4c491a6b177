#pragma once

#include "discussion/discussion_agent.h"
#include "rooms/board/room_board_lanes.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// Lane rules automate a room's board: a rule of a lane reacts when a card enters, leaves, sits
// too long in or is deleted from the lane, when the lane empties or the whole board is done,
// or refuses a change before it happens. This is the model every part of the feature shares:
// the stored rule, its JSON form (as the lane-rule store keeps it), the values evaluation takes
// and returns, whether a rule can run, where a rule may move a card, and the rules of a lane.
// Plain data and pure functions.
namespace RoomBoardRules {

// When a rule is considered. The before-moments may only refuse the change (verb Stop).
enum class RuleMoment {
    OnAdd,
    OnEnterLane,
    OnExitLane,
    OnDelete,
    OnLaneStale,
    OnLaneEmpty,
    BeforeAdd,
    BeforeMove,
    BeforeDelete,
    OnBoardComplete
};
// Every moment, in this order.
const QList<RuleMoment> &allMoments();
// The stored text: the case name ("onAdd", ...).
QString rawValue(RuleMoment moment);
std::optional<RuleMoment> momentFromRawValue(const QString &raw);
bool isBeforeMoment(RuleMoment moment);

struct RuleFilter
{
    enum class Kind {
        TitleShorterThan,
        TitleAtLeast,
        TitleContains,
        HasWorkProduct,
        IsUnassigned,
        SomeoneIsWorkingIt
    };
    Kind kind = Kind::HasWorkProduct;
    // Read only by the kinds that take a value.
    QString value;

    bool operator==(const RuleFilter &) const = default;

    static const QList<Kind> &allKinds();
    // True for the two title lengths and the title text.
    static bool takesValue(Kind kind);
};
QString rawValue(RuleFilter::Kind kind);
std::optional<RuleFilter::Kind> filterKindFromRawValue(const QString &raw);

// Whom an action addresses.
struct RuleAgentRef
{
    enum class Kind { Persona, AnyFree, Coordinator, Claimant };
    Kind kind = Kind::AnyFree;
    QString personaKey; // Persona only

    bool operator==(const RuleAgentRef &) const = default;

    static RuleAgentRef persona(QString key) { return {Kind::Persona, std::move(key)}; }
    static RuleAgentRef anyFree() { return {Kind::AnyFree, {}}; }
    static RuleAgentRef coordinator() { return {Kind::Coordinator, {}}; }
    static RuleAgentRef claimant() { return {Kind::Claimant, {}}; }
};

struct RuleAction
{
    enum class Verb { PostInChat, DispatchAgent, AskAgent, CreateFollowUp, MoveCard, Stop };
    Verb verb = Verb::PostInChat;
    std::optional<RuleAgentRef> agent; // DispatchAgent and AskAgent
    QString text; // the chat line, the request or the follow-up card's title
    QString lane; // MoveCard's target lane key

    bool operator==(const RuleAction &) const = default;

    static const QList<Verb> &allVerbs();
};
QString rawValue(RuleAction::Verb verb);
std::optional<RuleAction::Verb> verbFromRawValue(const QString &raw);

// One rule (identity: `id`).
struct RoomRule
{
    QString id;
    RuleMoment moment = RuleMoment::OnEnterLane;
    // The lane the rule belongs to; not read for OnBoardComplete rules, which are the board's.
    QString lane;
    std::optional<RuleFilter> filter; // none: no condition
    RuleAction action;
    QString words; // what a stop rule says when it refuses
    qint64 durationSeconds = 0; // OnLaneStale's sitting time
    bool enabled = true;
    qint64 runCount = 0;
    QString createdAt; // ISO 8601 text, kept and compared as text

    bool operator==(const RoomRule &) const = default;
};

// Why a rule's JSON could not be read: where in the document and what was wrong.
struct ReadFailure
{
    QString path; // dotted member path from the rule, "" for the rule itself
    QString description;

    bool operator==(const ReadFailure &) const = default;
};

struct RuleReading
{
    std::optional<RoomRule> rule;
    std::optional<ReadFailure> failure; // set exactly when `rule` is not
};

// The rule as one JSON object, its members named like the fields; "filter" and the action's
// "agent" only when present, empty texts as empty texts.
QJsonObject toJson(const RoomRule &rule);
// Strict: no defaults, unknown members ignored at every level, a raw text naming no case fails
// the rule; an agent reference must hold exactly one of the four case names.
RuleReading readRule(const QJsonValue &value);

// What a list of rules belongs to: one lane (by key) or the whole board.
struct Scope
{
    enum class Kind { Lane, Board };
    Kind kind = Kind::Lane;
    QString lane;

    bool operator==(const Scope &) const = default;

    static Scope forLane(QString key) { return {Kind::Lane, std::move(key)}; }
    static Scope board() { return {Kind::Board, {}}; }
};

// A scope's enabled rules, and how many of them address an agent this room cannot provide.
// A persona of the library as a rule names it.
struct PersonaLabel
{
    QString id;
    QString name;
    QString role;

    bool operator==(const PersonaLabel &) const = default;
};

// An agent a rule may be handed to, as the composer offers it: a persona seated in the room
// whose agent is in the room's cast, and whether that agent is offline now.
struct OfferedAgent
{
    QString personaKey;
    QString label; // "<name> · <role>", with the agent's name after it when two read alike
    bool offline = false;

    bool operator==(const OfferedAgent &) const = default;
};

struct LaneRuleStatus
{
    int total = 0;
    int paused = 0;

    bool operator==(const LaneRuleStatus &) const = default;
};

// Whether the board counts as finished (the room view builds it).
struct BoardState
{
    bool complete = false;

    bool operator==(const BoardState &) const = default;
};

// A card as rules see it.
struct CardLite
{
    QString id;
    QString title;
    QString lane; // the key of the column it stands in
    std::optional<QString> agentID;
    bool hasWorkProduct = false;
    QString createdAt;

    bool operator==(const CardLite &) const = default;
};

// One card's change between two snapshots of a board.
struct LaneChange
{
    enum class Kind { Appeared, Moved };
    Kind kind = Kind::Appeared;
    CardLite card; // as it stands in the newer snapshot
    QString from; // Moved only
    QString to;

    bool operator==(const LaneChange &) const = default;

    static LaneChange appeared(CardLite card) { return {Kind::Appeared, std::move(card), {}, {}}; }
    static LaneChange moved(CardLite card, QString from, QString to)
    {
        return {Kind::Moved, std::move(card), std::move(from), std::move(to)};
    }
};

// What evaluation may know of the room now.
struct Context
{
    QList<RoomBoardColumn> columns;
    QList<DiscussionAgent> cast;
    std::optional<QString> coordinatorID;
    QSet<QString> workingAgentIDs; // canonical
    QHash<QString, QString> seatByPersona; // persona key -> seated agent id
    QHash<QString, QString> personaNames; // persona key -> display name
    QDateTime now;
};

// What an agent reference resolves to.
struct Referent
{
    enum class Kind { Resolved, Unavailable, Broken, NotNeeded };
    Kind kind = Kind::NotNeeded;
    QString agentID; // Resolved: canonical
    QString displayName; // Resolved
    // Unavailable: why nobody fits now; Broken: the persona's name, or for the coordinator why.
    QString reason;

    bool operator==(const Referent &) const = default;

    static Referent resolved(QString agentID, QString displayName)
    {
        return {Kind::Resolved, std::move(agentID), std::move(displayName), {}};
    }
    static Referent unavailable(QString reason) { return {Kind::Unavailable, {}, {}, reason}; }
    static Referent broken(QString reason) { return {Kind::Broken, {}, {}, reason}; }
    static Referent notNeeded() { return {}; }
};

// A rule that should run now.
struct Firing
{
    QString ruleID;
    std::optional<QString> cardID; // none for a lane or board firing
    QString cardTitle; // "" without a card

    bool operator==(const Firing &) const = default;
};

// What running a firing amounts to, for the runner's executor.
struct Call
{
    enum class Kind { PostInChat, Dispatch, Ask, CreateFollowUp, Move, Cannot };
    Kind kind = Kind::Cannot;
    QString agentID; // Dispatch, Ask
    QString taskID; // Dispatch, Move
    QString text; // PostInChat, Ask; CreateFollowUp's title; Dispatch's card title; the reason
    QString from; // Move
    QString to;

    bool operator==(const Call &) const = default;

    static Call postInChat(QString text) { return {Kind::PostInChat, {}, {}, text, {}, {}}; }
    static Call dispatch(QString agentID, QString taskID, QString taskTitle)
    {
        return {Kind::Dispatch, agentID, taskID, taskTitle, {}, {}};
    }
    static Call ask(QString agentID, QString text)
    {
        return {Kind::Ask, agentID, {}, text, {}, {}};
    }
    static Call createFollowUp(QString title)
    {
        return {Kind::CreateFollowUp, {}, {}, title, {}, {}};
    }
    static Call move(QString taskID, QString from, QString to)
    {
        return {Kind::Move, {}, taskID, {}, from, to};
    }
    static Call cannot(QString reason) { return {Kind::Cannot, {}, {}, reason, {}, {}}; }
};

// The change a before-moment rule is asked about.
struct BeforeChange
{
    enum class Kind { Add, Move, Delete };
    Kind kind = Kind::Add;
    QString title; // Add
    QString cardID; // Move, Delete
    QString from; // Move
    QString to;

    bool operator==(const BeforeChange &) const = default;

    static BeforeChange add(QString title) { return {Kind::Add, title, {}, {}, {}}; }
    static BeforeChange move(QString cardID, QString from, QString to)
    {
        return {Kind::Move, {}, cardID, from, to};
    }
    static BeforeChange remove(QString cardID) { return {Kind::Delete, {}, cardID, {}, {}}; }
};

// The stop rule that refused a change: its id and its trimmed words.
struct Stop
{
    QString ruleID;
    QString words;

    bool operator==(const Stop &) const = default;
};

// Whether the rule is complete and consistent enough to run (`enabled` is not looked at).
bool isRunnable(const RoomRule &rule);
// The lanes a MoveCard rule of the lane may send a card to, in lane-table order: the moves of
// the board's table that need no claim.
QStringList moveTargets(const QString &lane);
// The rules of a lane (every moment but OnBoardComplete, lane compared exactly) or of the board
// (OnBoardComplete alone), disabled ones included, in list order.
QList<RoomRule> rulesInScope(const QList<RoomRule> &rules, const Scope &scope);

} // namespace RoomBoardRules

/*
 * Decides which room rules apply to a board and what each should do, handing back plain values and
 * carrying nothing out. Board columns are flattened by `cards` into snapshots, two snapshots are
 * compared by `laneChanges`, and the `...Firings` functions turn changes, a deletion, a clock tick
 * or a finished board into firings, which `call` then resolves into a concrete action or a reason
 * it cannot run. `stopRule` is the separate path for changes not yet made, and reads filters the
 * other way round. Nothing is remembered between calls, so the caller keeps the previous snapshot,
 * the lane times and the sets of rules that have already fired.
 */
#include "rooms/board/room_board_rule_evaluation.h"

#include "foundation/agent_id.h"
#include "foundation/text_trimming.h"
#include "rooms/board/room_board_verbs.h"
#include "rooms/supervision/room_hot_potato.h"
#include "tallowin_kit/text_rules.h"

#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <limits>

namespace RoomBoardRules {

namespace {

using M = RuleMoment;
using K = RuleFilter::Kind;
using V = RuleAction::Verb;

// Bound as references, so no string is copied at start-up and the kit's keys need not be
// constructed before this file's statics.
const QString &ready = TallowinKit::BoardLane::readyKey;
const QString &done = TallowinKit::BoardLane::doneKey;
const QString &failed = TallowinKit::BoardLane::failedKey;

// A decimal integer with an optional sign and nothing else, fitting 64 bits.
std::optional<qint64> wholeNumber(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    qsizetype at = 0;
    const bool negative = text.front() == u'-';
    if (text.front() == u'+' || negative)
        ++at;
    // A lone sign has no digits, so "-" and "+" are refused rather than read as 0.
    if (at == text.size())
        return std::nullopt;
    // Accumulated as a negative number so that the smallest value fits too.
    qint64 value = 0;
    constexpr qint64 lowest = std::numeric_limits<qint64>::min();
    for (; at < text.size(); ++at) {
        const char16_t c = text.at(at).unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c - u'0';
        // Tests before multiplying, because signed overflow is undefined. Division rounds toward
        // zero, which gives the exact bound: with value at -922337203685477580, digit 8 still fits
        // and lands on the lowest value, while digit 9 is refused.
        if (value < (lowest + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        // The lowest value has no positive counterpart, so "9223372036854775808" without a minus
        // is refused here, before the negation would overflow.
        if (value == lowest)
            return std::nullopt;
        value = -value;
    }
    return value;
}

// For tests that had all they needed; a missing card, title or usable value has to be returned as
// CannotTell instead, because `stopRule` treats that differently from DoesNotMatch.
FilterOutcome fromBool(bool matches)
{
    return matches ? FilterOutcome::Matches : FilterOutcome::DoesNotMatch;
}

// Serves both length filters, which split at the same limit: with "10", a 9-long title is shorter
// and a 10-long one is at least. A limit that is not a whole number above zero gives CannotTell,
// so a half-typed filter neither fires nor stops anything.
FilterOutcome titleLength(const RuleFilter &filter, const std::optional<QString> &title)
{
    if (!title)
        return FilterOutcome::CannotTell;
    const std::optional<qint64> limit = wholeNumber(trimSpacesAndTabs(filter.value));
    if (!limit || *limit <= 0)
        return FilterOutcome::CannotTell;
    // Surrounding whitespace is dropped first, so padding cannot lengthen a title: "  Fix bug  "
    // counts as 7.
    const qint64 length = TallowinKit::TextRules::graphemeCount(title->trimmed());
    return fromBool(filter.kind == K::TitleShorterThan ? length < *limit : length >= *limit);
}

// Absent, empty and made only of spaces or tabs all count as nobody.
bool isBlank(const std::optional<QString> &text)
{
    return !text || trimSpacesAndTabs(*text).isEmpty();
}

// Enabled, runnable, and its agent (resolved without a card) not broken.
bool isLive(const RoomRule &rule, const Context &context)
{
    // Only Broken takes a rule out of play. A claimant reference resolves to Unavailable here,
    // since no card is passed, and "nobody is free" is Unavailable too; both rules stay live, and
    // `call` resolves the agent again when it runs them.
    return rule.enabled && isRunnable(rule)
        && resolveAgent(rule.action, context, std::nullopt).kind != Referent::Kind::Broken;
}

// Returns a copy, so the result outlives a temporary snapshot such as the one `call` passes in.
// With duplicate ids the first card wins.
std::optional<CardLite> findCard(const QList<CardLite> &snapshot, const QString &id)
{
    const auto found = std::find_if(snapshot.cbegin(), snapshot.cend(),
                                    [&id](const CardLite &card) { return card.id == id; });
    return found == snapshot.cend() ? std::nullopt : std::optional(*found);
}

Firing firingFor(const RoomRule &rule, const CardLite &card)
{
    return {rule.id, card.id, card.title};
}

// Calls `then` only with a resolved agent; every other outcome becomes a refusal with its reason.
// NotNeeded is reached when the verb wants an agent but the action names none.
Call callWithAgent(const Referent &referent, const std::function<Call(const Referent &)> &then)
{
    switch (referent.kind) {
    case Referent::Kind::Unavailable:
    case Referent::Kind::Broken:
        return Call::cannot(referent.reason);
    case Referent::Kind::NotNeeded:
        return Call::cannot(QStringLiteral("no agent chosen"));
    case Referent::Kind::Resolved:
        break;
    }
    return then(referent);
}

} // namespace

// The moments a rule on this lane may choose, in the order they are listed. Done and failed offer
// neither leaving nor going stale, only the ready lane offers the two add moments, and BeforeMove
// is offered only where a card can be moved in.
QList<RuleMoment> moments(const QString &lane)
{
    const bool terminal = lane == done || lane == failed;
    QList<RuleMoment> list;
    if (lane == ready)
        list.append(M::OnAdd);
    list.append(M::OnEnterLane);
    if (!terminal)
        list << M::OnExitLane << M::OnLaneStale;
    list << M::OnLaneEmpty << M::OnDelete;
    if (lane == ready)
        list.append(M::BeforeAdd);
    if (isReachable(lane))
        list.append(M::BeforeMove);
    list.append(M::BeforeDelete);
    return list;
}

// True when at least one core lane has a transition into this lane.
bool isReachable(const QString &lane)
{
    const QList<TallowinKit::BoardLane::Lane> &table = TallowinKit::BoardLane::coreLanes();
    return std::any_of(table.cbegin(), table.cend(),
                       [&lane](const TallowinKit::BoardLane::Lane &from) {
                           return TallowinKit::BoardTransition::verbs(from.key, lane).has_value();
                       });
}

QList<CardLite> cards(const QList<RoomBoardColumn> &columns)
{
    QList<CardLite> snapshot;
    for (const RoomBoardColumn &column : columns) {
        for (const RoomBoardTask &task : column.tasks) {
            // Held cards are left out, so they cause no stale firing, and `stopRule` and `call` do
            // not find them by id.
            if (task.held())
                continue;
            // Only the card's files make it count as having a work product; its defects do not.
            snapshot.append({task.taskObjectId(), task.title(), column.key, task.agentID(),
                             !task.files().isEmpty(), task.createdAt()});
        }
    }
    return snapshot;
}

// Changes when a card is added, removed, moved between lanes or reordered, but not when only its
// title, claimant or files change. Held cards are included, unlike in `cards`.
QString boardSignature(const QList<RoomBoardColumn> &columns)
{
    QString signature;
    for (const RoomBoardColumn &column : columns) {
        for (const RoomBoardTask &task : column.tasks)
            signature += column.key + u':' + task.taskObjectId() + u'|';
    }
    return signature;
}

// Compares by card id and follows the order of `current`. Cards that have gone produce no change,
// since deletions go through `deleteFirings`. An empty `previous` makes every card an appearance,
// so a caller without an earlier snapshot should not treat the result as news.
QList<LaneChange> laneChanges(const QList<CardLite> &previous, const QList<CardLite> &current)
{
    QHash<QString, CardLite> before;
    for (const CardLite &card : previous)
        before.insert(card.id, card);
    QList<LaneChange> changes;
    for (const CardLite &card : current) {
        const auto known = before.constFind(card.id);
        if (known == before.cend())
            changes.append(LaneChange::appeared(card));
        else if (known->lane != card.lane)
            changes.append(LaneChange::moved(card, known->lane, card.lane));
    }
    return changes;
}

// Three-way on purpose: firings need Matches, while `stopRule` acts on DoesNotMatch, so CannotTell
// leads to no action in either. Without a filter the answer is Matches.
FilterOutcome filterMatches(const std::optional<RuleFilter> &filter,
                            const std::optional<CardLite> &card,
                            const std::optional<QString> &title, const Context &context)
{
    if (!filter)
        return FilterOutcome::Matches;
    // A card's own title takes precedence; `title` matters only for a card that does not exist
    // yet.
    const std::optional<QString> underTest = card ? std::optional(card->title) : title;
    switch (filter->kind) {
    case K::TitleShorterThan:
    case K::TitleAtLeast:
        return titleLength(*filter, underTest);
    case K::TitleContains: {
        const QString needle = filter->value.trimmed();
        // Every string contains the empty string, so a blank needle would otherwise match every
        // title.
        if (!underTest || needle.isEmpty())
            return FilterOutcome::CannotTell;
        return fromBool(underTest->contains(needle, Qt::CaseInsensitive));
    }
    case K::HasWorkProduct:
        if (!card)
            return FilterOutcome::CannotTell;
        return fromBool(card->hasWorkProduct);
    case K::IsUnassigned:
        if (!card)
            return FilterOutcome::CannotTell;
        return fromBool(isBlank(card->agentID));
    case K::SomeoneIsWorkingIt:
        if (!card || !card->agentID || card->agentID->isEmpty())
            return FilterOutcome::CannotTell;
        return fromBool(context.workingAgentIDs.contains(canonicalAgentID(*card->agentID)));
    }
    return FilterOutcome::CannotTell;
}

// Unavailable is a state that may pass, such as nobody being free or the moment having no card;
// Broken means the room lacks the seat the rule names. `isLive` and `laneStatus` depend on that
// difference, so a new failure must be put in the right group.
Referent resolveAgent(const RuleAction &action, const Context &context,
                      const std::optional<CardLite> &card)
{
    if ((action.verb != V::DispatchAgent && action.verb != V::AskAgent) || !action.agent)
        return Referent::notNeeded();
    const RuleAgentRef &agent = *action.agent;
    switch (agent.kind) {
    case RuleAgentRef::Kind::AnyFree: {
        const QList<RoomHotPotato::Free> free
            = RoomHotPotato::freeAgents(context.columns, context.cast, context.workingAgentIDs, {});
        if (free.isEmpty())
            return Referent::unavailable(QStringLiteral("nobody is free right now"));
        // The first entry wins, so the order of `freeAgents` decides who gets the work.
        return Referent::resolved(free.front().agentID, free.front().displayName);
    }
    case RuleAgentRef::Kind::Coordinator: {
        const auto seat = RoomHotPotato::coordinatorSeat(context.coordinatorID, context.cast);
        if (!seat)
            return Referent::broken(QStringLiteral("this room has no coordinator"));
        return Referent::resolved(seat->first, seat->second);
    }
    case RuleAgentRef::Kind::Claimant: {
        if (!card)
            return Referent::unavailable(
                QStringLiteral("this moment has no card to read a holder from"));
        if (isBlank(card->agentID))
            return Referent::unavailable(QStringLiteral("nobody is holding this card"));
        // Both sides are put in canonical form before comparing, as the card and the roster may
        // write the same id differently.
        const QString holder = canonicalAgentID(trimSpacesAndTabs(*card->agentID));
        for (const DiscussionAgent &member : context.cast) {
            if (canonicalAgentID(member.agentId) == holder)
                return Referent::resolved(holder, member.displayName);
        }
        return Referent::unavailable(
            QStringLiteral("whoever's holding this card isn't in this room"));
    }
    case RuleAgentRef::Kind::Persona: {
        // A persona without a label falls back to its key, so the broken reason still names
        // something.
        const QString name = context.personaNames.value(agent.personaKey, agent.personaKey);
        const auto seat = context.seatByPersona.constFind(agent.personaKey);
        if (seat == context.seatByPersona.cend())
            return Referent::broken(name);
        const QString seated = canonicalAgentID(*seat);
        for (const DiscussionAgent &member : context.cast) {
            if (canonicalAgentID(member.agentId) == seated)
                return Referent::resolved(seated, member.displayName);
        }
        // A seat whose agent is no longer in the cast is as broken as a persona with no seat.
        return Referent::broken(name);
    }
    }
    return Referent::notNeeded();
}

// Lists personas whose seat is held by a cast member, in library order. When several personas
// share one agent, only the first is offered.
QList<OfferedAgent> offeredAgents(const Context &context, const QList<PersonaLabel> &library)
{
    QList<OfferedAgent> offered;
    QStringList agents; // canonical, to offer each once
    QStringList shownIds; // as the roster writes them, to tell two alike apart
    QHash<QString, int> readings;
    for (const PersonaLabel &persona : library) {
        const auto seat = context.seatByPersona.constFind(persona.id);
        if (seat == context.seatByPersona.cend())
            continue;
        const QString seated = canonicalAgentID(*seat);
        const auto member
            = std::find_if(context.cast.cbegin(), context.cast.cend(), [&](const auto &agent) {
                  return canonicalAgentID(agent.agentId) == seated;
              });
        if (member == context.cast.cend() || agents.contains(seated))
            continue;
        const QString name
            = trimSpacesAndTabs(persona.name).isEmpty() ? member->displayName : persona.name;
        const QString role = trimSpacesAndTabs(persona.role);
        offered.append({persona.id, role.isEmpty() ? name : name + QStringLiteral(" · ") + role,
                        !member->isOnline()});
        agents.append(seated);
        shownIds.append(member->agentId);
        // Counted on the finished label, so the same name with different roles needs no id to tell
        // it apart.
        ++readings[offered.last().label];
    }
    for (qsizetype i = 0; i < offered.size(); ++i) {
        // Runs after all labels are counted, so every one of the alike entries gets its id, the
        // first included. Counts stay keyed by the plain label, which each entry still has when it
        // is looked up.
        if (readings.value(offered[i].label) > 1)
            offered[i].label += QStringLiteral(" (") + shownIds[i] + QLatin1Char(')');
    }
    return offered;
}

// `total` counts the enabled rules in scope and `paused` those among them whose agent is broken,
// so `paused` never exceeds `total`.
LaneRuleStatus laneStatus(const QList<RoomRule> &rules, const Scope &scope, const Context &context)
{
    LaneRuleStatus status;
    for (const RoomRule &rule : rulesInScope(rules, scope)) {
        if (!rule.enabled)
            continue;
        ++status.total;
        if (resolveAgent(rule.action, context, std::nullopt).kind == Referent::Kind::Broken)
            ++status.paused;
    }
    return status;
}

// Firings come out grouped by rule, then in change order. One move from ready to done can fire
// both an exit rule on ready and an enter rule on done.
QList<Firing> changeFirings(const QList<RoomRule> &rules, const QList<LaneChange> &changes,
                            const Context &context)
{
    QList<Firing> firings;
    for (const RoomRule &rule : rules) {
        if (!isLive(rule, context))
            continue;
        for (const LaneChange &change : changes) {
            // A card that appears fires only OnAdd, never OnEnterLane. Filters see the card as it
            // is after the change.
            const bool fires = change.kind == LaneChange::Kind::Moved
                ? (rule.moment == M::OnExitLane && change.from == rule.lane)
                    || (rule.moment == M::OnEnterLane && change.to == rule.lane)
                : rule.moment == M::OnAdd && change.card.lane == rule.lane;
            if (fires
                && filterMatches(rule.filter, change.card, change.card.title, context)
                    == FilterOutcome::Matches)
                firings.append(firingFor(rule, change.card));
        }
    }
    return firings;
}

// Takes the card itself rather than looking it up in the context, so it also works once the card
// has left the board.
QList<Firing> deleteFirings(const QList<RoomRule> &rules, const CardLite &card,
                            const Context &context)
{
    QList<Firing> firings;
    for (const RoomRule &rule : rules) {
        if (isLive(rule, context) && rule.moment == M::OnDelete && rule.lane == card.lane
            && filterMatches(rule.filter, card, card.title, context) == FilterOutcome::Matches)
            firings.append(firingFor(rule, card));
    }
    return firings;
}

// Reads the two latch sets but does not update them. The caller must record what fired, by rule id
// for empty lanes and by `staleKey` for stale cards, or the same firing returns on every tick.
QList<Firing> tickFirings(const QList<RoomRule> &rules, const QList<RoomBoardColumn> &columns,
                          const QHash<QString, QDateTime> &laneSince,
                          const QSet<QString> &firedStale, const QSet<QString> &emptyLatched,
                          const Context &context)
{
    const QList<CardLite> snapshot = cards(columns);
    QList<Firing> firings;
    for (const RoomRule &rule : rules) {
        if (!isLive(rule, context))
            continue;
        if (rule.moment == M::OnLaneEmpty) {
            if (emptyLatched.contains(rule.id))
                continue;
            const auto column
                = std::find_if(columns.cbegin(), columns.cend(),
                               [&rule](const RoomBoardColumn &c) { return c.key == rule.lane; });
            // Looks at the column rather than the snapshot, so a lane with only held cards is not
            // empty. There is no card here, and the rule's filter is not consulted.
            if (column != columns.cend() && column->tasks.isEmpty())
                firings.append({rule.id, std::nullopt, QString()});
        } else if (rule.moment == M::OnLaneStale) {
            for (const CardLite &card : snapshot) {
                if (card.lane != rule.lane || firedStale.contains(staleKey(rule.id, card.id)))
                    continue;
                // A card with no recorded lane time is skipped, since its age is unknown.
                const auto since = laneSince.constFind(card.id);
                if (since == laneSince.cend())
                    continue;
                // Kept in fractions of a second: with a duration of 60, a card 59.9 seconds in its
                // lane waits and one at exactly 60 fires.
                const double elapsed = since->msecsTo(context.now) / 1000.0;
                if (elapsed >= double(rule.durationSeconds)
                    && filterMatches(rule.filter, card, card.title, context)
                        == FilterOutcome::Matches)
                    firings.append(firingFor(rule, card));
            }
        }
    }
    return firings;
}

// Fires once per rule for as long as the caller keeps the rule's id in `latched`. Lane and filter
// play no part.
QList<Firing> completionFirings(const QList<RoomRule> &rules, bool complete,
                                const QSet<QString> &latched, const Context &context)
{
    QList<Firing> firings;
    if (!complete)
        return firings;
    for (const RoomRule &rule : rules) {
        if (isLive(rule, context) && rule.moment == M::OnBoardComplete
            && !latched.contains(rule.id))
            firings.append({rule.id, std::nullopt, QString()});
    }
    return firings;
}

// The first rule in list order that objects wins. `context.columns` must still show the board
// before the change, because cards are looked up there.
std::optional<Stop> stopRule(const QList<RoomRule> &rules, const BeforeChange &change,
                             const Context &context)
{
    const QList<CardLite> snapshot = cards(context.columns);
    for (const RoomRule &rule : rules) {
        if (!rule.enabled || !isRunnable(rule) || rule.action.verb != V::Stop)
            continue;
        std::optional<CardLite> card;
        std::optional<QString> title;
        if (rule.moment == M::BeforeDelete && change.kind == BeforeChange::Kind::Delete) {
            card = findCard(snapshot, change.cardID);
            // A delete is judged by the lane the card is in, a move by the lane it is going to.
            if (!card || card->lane != rule.lane)
                continue;
        } else if (rule.moment == M::BeforeMove && change.kind == BeforeChange::Kind::Move) {
            if (change.to != rule.lane)
                continue;
            card = findCard(snapshot, change.cardID);
            if (!card)
                continue;
        } else if (rule.moment == M::BeforeAdd && change.kind == BeforeChange::Kind::Add) {
            if (rule.lane != ready)
                continue;
            // No card exists yet, so filters that need one give CannotTell and let the add
            // through; only title filters, or no filter at all, can stop it.
            title = change.title;
        } else {
            continue;
        }
        // The filter is a requirement the change has to meet. With TitleAtLeast 10, adding "Fix
        // bug" (7) is stopped and a 12-long title passes; without a filter the change is always
        // stopped.
        if (!rule.filter
            || filterMatches(rule.filter, card, title, context) == FilterOutcome::DoesNotMatch)
            return Stop {rule.id, rule.words.trimmed()};
    }
    return std::nullopt;
}

// Resolves the agent against the present context, so a rule that fired can still be refused here
// if, say, nobody is free any more.
Call call(const RoomRule &rule, const std::optional<QString> &cardID, const QString &cardTitle,
          const Context &context)
{
    // Trimmed after joining, because `oneLine` keeps spaces at the ends.
    const QString taskTitle = trimSpacesAndTabs(oneLine(cardTitle));
    const std::optional<CardLite> card
        = cardID ? findCard(cards(context.columns), *cardID) : std::nullopt;
    const QString text = trimSpacesAndTabs(oneLine(rule.action.text));
    switch (rule.action.verb) {
    case V::PostInChat:
        if (text.isEmpty())
            return Call::cannot(QStringLiteral("the rule has nothing to say"));
        return Call::postInChat(text);
    case V::DispatchAgent:
        return callWithAgent(resolveAgent(rule.action, context, card), [&](const Referent &agent) {
            if (!cardID)
                return Call::cannot(QStringLiteral("this moment has no card to hand over"));
            return Call::dispatch(agent.agentID, *cardID, taskTitle);
        });
    case V::AskAgent:
        // Checked before the agent is resolved, so an empty request is the reason given even when
        // the agent is missing too.
        if (text.isEmpty())
            return Call::cannot(QStringLiteral("the rule has nothing to ask for"));
        return callWithAgent(resolveAgent(rule.action, context, card),
                             [&](const Referent &agent) { return Call::ask(agent.agentID, text); });
    case V::CreateFollowUp:
        if (text.isEmpty())
            return Call::cannot(QStringLiteral("the rule has no title for the card"));
        return Call::createFollowUp(text);
    case V::MoveCard:
        if (!cardID)
            return Call::cannot(QStringLiteral("this moment has no card to move"));
        return Call::move(*cardID, rule.lane, rule.action.lane);
    case V::Stop:
        break;
    }
    return Call::cannot(QStringLiteral("a stop rule cannot run after the fact"));
}

// Runs of breaks and tabs collapse to one space and those at the ends vanish: "Fix\r\n\tbug"
// becomes "Fix bug". Ordinary spaces are kept as they are.
QString oneLine(const QString &text)
{
    static const QRegularExpression breaks(QStringLiteral("[\\n\\r\\t]"));
    return text.split(breaks, Qt::SkipEmptyParts).join(QLatin1Char(' '));
}

// The control character keeps pairs apart that would otherwise join to the same text, such as "a"
// with "bc" and "ab" with "c". Callers filling `firedStale` must build their entries with this
// function.
QString staleKey(const QString &ruleID, const QString &cardID)
{
    return ruleID + QChar(0x1F) + cardID;
}

} // namespace RoomBoardRules

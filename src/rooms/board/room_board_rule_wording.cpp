/*
 * Builds the English text for lane rules by picking a fixed phrase for each enum value and joining
 * the phrases. sentence() is the longest path: opening() supplies the moment, filterPhrase() the
 * condition, and agentPhrase() or laneName() whom or where the action points to. momentTitle() and
 * momentExplanation() word the same moments separately, so a new moment needs its text in those
 * two and in opening(). The functions share no changing state and can be called in any order.
 */
#include "rooms/board/room_board_rule_wording.h"

#include "foundation/text_trimming.h"
#include "rooms/board/room_board_rule_evaluation.h"
#include "tallowin_kit/board_lanes.h"

namespace RoomBoardRules {

namespace {

using M = RuleMoment;
using K = RuleFilter::Kind;
using V = RuleAction::Verb;

// Fills the gap where a choice has not been made, such as an action without an agent or a length
// filter with a blank value, so an unfinished rule still reads as a sentence.
const QString ellipsis = QStringLiteral("…");

// An entry in the map wins even when its title is empty; only a missing key falls back to
// laneTitle(). Searching with constFind keeps those two cases apart.
QString laneName(const QString &lane, const QHash<QString, QString> &laneTitles)
{
    const auto entry = laneTitles.constFind(lane);
    return entry == laneTitles.cend() ? laneTitle(lane) : *entry;
}

QString quoted(const QString &text)
{
    return QStringLiteral("“") + text + QStringLiteral("”");
}

// Line breaks and tabs in a rule's text would split the sentence, so oneLine() folds them first
// and the trim then removes blanks left at the ends. Blank text comes out empty, and quoted() then
// shows a bare pair of quotation marks.
QString flat(const QString &text)
{
    return trimSpacesAndTabs(oneLine(text));
}

// Expects the title to show, already looked up by the caller, and not the lane's key. The phrase
// has no closing punctuation because sentence() continues it with a filter or a comma.
QString opening(const RoomRule &rule, const QString &lane)
{
    switch (rule.moment) {
    case M::OnAdd:
        return QStringLiteral("When a card is added");
    case M::OnEnterLane:
        return QStringLiteral("When a card enters ") + lane;
    case M::OnExitLane:
        return QStringLiteral("When a card leaves ") + lane;
    case M::OnDelete:
        return QStringLiteral("When a card in ") + lane + QStringLiteral(" is deleted");
    case M::OnLaneStale:
        return QStringLiteral("When a card has sat in ") + lane + QStringLiteral(" for ")
            + durationText(rule.durationSeconds);
    case M::OnLaneEmpty:
        return QStringLiteral("When ") + lane + QStringLiteral(" empties");
    case M::BeforeAdd:
        return QStringLiteral("Before a card is added");
    case M::BeforeMove:
        return QStringLiteral("Before a card enters ") + lane;
    case M::BeforeDelete:
        return QStringLiteral("Before a card in ") + lane + QStringLiteral(" is deleted");
    // Leaves the switch for the return below it. A moment added without a case here would end
    // there too and read as a finished board.
    case M::OnBoardComplete:
        break;
    }
    return QStringLiteral("When every card on this board is done");
}

QString agentPhrase(const std::optional<RuleAgentRef> &agent,
                    const QHash<QString, QString> &personaNames)
{
    if (!agent)
        return ellipsis;
    switch (agent->kind) {
    case RuleAgentRef::Kind::AnyFree:
        return QStringLiteral("whoever's free");
    case RuleAgentRef::Kind::Coordinator:
        return QStringLiteral("the room's coordinator");
    case RuleAgentRef::Kind::Claimant:
        return QStringLiteral("whoever's holding it");
    case RuleAgentRef::Kind::Persona:
        break;
    }
    // The key serves both for the lookup and as the fallback, so a persona missing from the map
    // can still be told apart in the sentence.
    return personaNames.value(agent->personaKey, agent->personaKey);
}

} // namespace

QString laneTitle(const QString &lane)
{
    return TallowinKit::BoardLane::title(lane);
}

// Speaks of the lane as "here" where opening() names it, so these titles make sense only next to
// the lane they belong to.
QString momentTitle(RuleMoment moment, const QString &lane)
{
    switch (moment) {
    case M::OnAdd:
        return QStringLiteral("When a card is added");
    case M::OnEnterLane:
        return QStringLiteral("When a card lands here from another lane");
    case M::OnExitLane:
        return QStringLiteral("When a card leaves here");
    case M::OnDelete:
        return QStringLiteral("When a card here is deleted");
    case M::OnLaneStale:
        return QStringLiteral("When a card has sat here too long");
    case M::OnLaneEmpty:
        return QStringLiteral("When this lane empties");
    case M::BeforeAdd:
        return QStringLiteral("Before a card is added");
    case M::BeforeMove:
        return QStringLiteral("Before a card enters ") + laneTitle(lane);
    case M::BeforeDelete:
        return QStringLiteral("Before a card here is deleted");
    case M::OnBoardComplete:
        break;
    }
    return QStringLiteral("When every card is done");
}

QString momentExplanation(RuleMoment moment)
{
    switch (moment) {
    case M::OnAdd:
        return QStringLiteral("Someone or an agent files a new card here");
    case M::OnEnterLane:
        return QStringLiteral("Released, dragged, or moved by an agent");
    case M::OnExitLane:
        return QStringLiteral("The card moved on to another lane");
    case M::OnDelete:
        return QStringLiteral("Leave a trace — a card vanishing silently is the complaint");
    case M::OnLaneStale:
        return QStringLiteral("Nobody picked it up within a window you set");
    case M::OnLaneEmpty:
        return QStringLiteral("The last card left — time to plan the next batch");
    case M::BeforeAdd:
        return QStringLiteral("Check it first, and refuse with a reason");
    case M::BeforeMove:
        return QStringLiteral("Require something before the card may land here");
    case M::BeforeDelete:
        return QStringLiteral("Protect work someone is holding");
    case M::OnBoardComplete:
        break;
    }
    return QStringLiteral("Nothing left outside Done on this board");
}

QString durationText(qint64 seconds)
{
    // Hours are used only when nothing is lost: 7200 gives "2 hours", while 5400 is off the hour
    // and gives "90 minutes".
    if (seconds < 3600 || seconds % 3600 != 0) {
        // The division drops spare seconds, so 119 gives "1 minute". Anything below 60, zero and
        // negative values included, becomes 1, which keeps "0 minutes" out of the text.
        const qint64 minutes = seconds < 60 ? 1 : seconds / 60;
        return QString::number(minutes) + QStringLiteral(" minute")
            + (minutes == 1 ? QString() : QStringLiteral("s"));
    }
    const qint64 hours = seconds / 3600;
    return QString::number(hours) + QStringLiteral(" hour")
        + (hours == 1 ? QString() : QStringLiteral("s"));
}

// Each phrase begins with a verb whose subject is "it", because sentence() places it after "only
// if it" or "stop unless it". A phrase worded otherwise would break both forms.
QString filterPhrase(RuleFilter::Kind kind, const QString &value)
{
    const QString typed = trimSpacesAndTabs(value);
    // The value is shown as typed and not checked to be a number; only a blank one is replaced.
    const QString number = typed.isEmpty() ? ellipsis : typed;
    switch (kind) {
    case K::TitleShorterThan:
        return QStringLiteral("has a title under ") + number + QStringLiteral(" characters");
    case K::TitleAtLeast:
        return QStringLiteral("has a title of at least ") + number + QStringLiteral(" characters");
    case K::TitleContains:
        // Takes the untrimmed value because flat() trims it anyway and also folds line breaks
        // inside it.
        return QStringLiteral("mentions ") + quoted(flat(value));
    case K::HasWorkProduct:
        return QStringLiteral("has a file");
    case K::IsUnassigned:
        return QStringLiteral("has nobody on it");
    case K::SomeoneIsWorkingIt:
        break;
    }
    return QStringLiteral("is being worked on right now");
}

// Works from the moment, filter and action alone: rule.words is not part of the result, nor is
// whether the rule is enabled or runnable.
QString sentence(const RoomRule &rule, const QHash<QString, QString> &laneTitles,
                 const QHash<QString, QString> &personaNames)
{
    const QString start = opening(rule, laneName(rule.lane, laneTitles));
    const std::optional<QString> filter = rule.filter
        ? std::optional(filterPhrase(rule.filter->kind, rule.filter->value))
        : std::nullopt;
    const RuleAction &action = rule.action;
    // A stop rule's filter says what the card must satisfy to pass, hence "unless" where other
    // verbs say "only if". A BeforeAdd rule with TitleAtLeast and "10" reads "Before a card is
    // added, stop unless it has a title of at least 10 characters."
    if (action.verb == V::Stop)
        return filter ? start + QStringLiteral(", stop unless it ") + *filter + u'.'
                      : start + QStringLiteral(", stop.");
    const QString text = flat(action.text);
    QString phrase;
    switch (action.verb) {
    case V::PostInChat:
        phrase = QStringLiteral("post in chat ") + quoted(text);
        break;
    case V::DispatchAgent:
        phrase = QStringLiteral("offer it to ") + agentPhrase(action.agent, personaNames);
        break;
    case V::AskAgent:
        phrase = QStringLiteral("ask ") + agentPhrase(action.agent, personaNames)
            + QStringLiteral(" to ") + quoted(text);
        break;
    case V::CreateFollowUp:
        phrase = QStringLiteral("create a follow-up card ") + quoted(text);
        break;
    case V::MoveCard:
        phrase = QStringLiteral("move it to ") + laneName(action.lane, laneTitles);
        break;
    // Stop has already returned above; the case is here so that the switch covers each verb.
    case V::Stop:
        break;
    }
    // An OnAdd rule with IsUnassigned that dispatches to AnyFree becomes "When a card is added
    // only if it has nobody on it, offer it to whoever's free."
    return start + (filter ? QStringLiteral(" only if it ") + *filter : QString())
        + QStringLiteral(", ") + phrase + u'.';
}

} // namespace RoomBoardRules

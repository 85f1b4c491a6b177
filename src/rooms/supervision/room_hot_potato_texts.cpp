/*
 * Builds the fixed English messages about cards that wait, are blocked or have stopped moving.
 * Each public function turns a board label and card data into one string and changes nothing, so
 * the caller decides when and to whom it goes. Notes are short and mostly give counts, while
 * nudges add full instructions and a capped card list. mostlyBlocked chooses between the general
 * and the unblocking wording in stallNote, stallNudge and exhaustedNote, so for the same cards the
 * three agree on what is asked.
 */
#include "rooms/supervision/room_hot_potato_texts.h"

#include "agents/adapters/agent_client_texts.h"
#include "tallowin_kit/board_lanes.h"

#include <QStringList>

#include <algorithm>
#include <limits>

namespace RoomHotPotato {

namespace {

// Card lists stop after this many entries and end in a count of the rest, so a large board doesn't
// make the card part of a message grow without limit.
constexpr qsizetype listedCards = 8;
constexpr int titleLimit = 80;
constexpr int reasonLimit = 200;

// Flattened, never clipped: a clip far past any text.
QString flat(const QString &text)
{
    return clip(text, std::numeric_limits<int>::max());
}

QString quoted(const QString &text)
{
    return QStringLiteral("\u201C") + text + QStringLiteral("\u201D");
}

QString count(qsizetype n)
{
    return QString::number(n);
}

QString plural(qsizetype n, const char *one, const char *many)
{
    // Only exactly 1 takes the singular, so zero reads as "0 cards".
    return QString::fromUtf8(n == 1 ? one : many);
}

QString cards(qsizetype n)
{
    // The leading space belongs to the word, so callers write count(n) + cards(n) with nothing
    // between: 1 gives "1 card" and 3 gives "3 cards".
    return plural(n, " card", " cards");
}

qsizetype inLane(const QList<Card> &cards, const QString &lane)
{
    // Lane keys are compared exactly, including case; a card with another key simply isn't
    // counted.
    return std::count_if(cards.cbegin(), cards.cend(),
                         [lane](const Card &card) { return card.lane == lane; });
}

QString listed(const QList<Card> &cards, QString (*entry)(const Card &))
{
    // The formatter is passed in so that plain entries and blocked lines share one cap. Eleven
    // cards give eight entries and then "; +3 more", exactly eight give no suffix, and an empty
    // list gives an empty string.
    QStringList entries;
    for (qsizetype i = 0; i < std::min(cards.size(), listedCards); ++i)
        entries.append(entry(cards.at(i)));
    QString list = entries.join(QStringLiteral("; "));
    if (cards.size() > listedCards)
        list += QStringLiteral("; +") + count(cards.size() - listedCards) + QStringLiteral(" more");
    return list;
}

QString cardEntry(const Card &card)
{
    // Only the title is clipped. The id stays whole because the nudges tell the reader to pass it
    // on in tool calls, where a shortened one would not match.
    return quoted(clip(card.title, titleLimit)) + QStringLiteral(" (") + card.id
        + QStringLiteral(")");
}

const QString &poseClause()
{
    // Built on the first call and kept for the rest of the run, which is why a reference can be
    // returned. It starts in lower case and has no closing period because callers splice it into
    // the middle of a sentence and add the period themselves.
    static const QString clause = QStringLiteral(
        "if it needs the person, POSE it \u2014 never describe it in prose: "
        "tallowin_publish_event on topic \"agent.message\" with payload.decision_request {id, "
        "question, options, to: \"human\", task_id: \"<that card's id>\", needs, recommended}, "
        "the question its agent's reason put as a choice, 2-5 options that are the ways out, "
        "recommended your pick; one question per room at a time, oldest block first");
    return clause;
}

} // namespace

bool mostlyBlocked(const QList<Card> &cards)
{
    // Cards in other lanes don't weigh on either side. Two blocked, two To Do and five in progress
    // give true; three blocked against four To Do give false, and so does a single blocked card on
    // its own.
    const qsizetype blocked = inLane(cards, TallowinKit::BoardLane::blockedKey);
    return blocked >= 2 && blocked >= inLane(cards, TallowinKit::BoardLane::readyKey);
}

QList<Card> blockedOldestFirst(const QList<Card> &cards)
{
    // Each date is parsed once and kept beside its card, so the comparator below doesn't parse
    // text again on every comparison.
    QList<std::pair<std::optional<QDateTime>, Card>> blocked;
    for (const Card &card : cards) {
        if (card.lane != TallowinKit::BoardLane::blockedKey)
            continue;
        // A missing update time and one that can't be parsed both become nullopt, so the sort
        // treats them alike.
        blocked.append(
            {card.updatedAt ? AgentClientText::parseFlexibleDate(*card.updatedAt) : std::nullopt,
             card});
    }
    // A stable sort keeps cards with equal times, and those with no time, in the order they came
    // in.
    std::stable_sort(blocked.begin(), blocked.end(), [](const auto &a, const auto &b) {
        // A dated card goes before an undated one, and two undated cards compare as equal.
        // Answering true both ways for such a pair would break the strict ordering
        // std::stable_sort requires. Past this test both times exist and can be dereferenced.
        if (!a.first || !b.first)
            return a.first && !b.first;
        return *a.first < *b.first;
    });
    QList<Card> ordered;
    for (const auto &entry : blocked)
        ordered.append(entry.second);
    return ordered;
}

QString cardList(const QList<Card> &cards)
{
    // Nothing is sorted here: cards appear in the order given, so a nudge that says "oldest first"
    // depends on the order of the list it was handed.
    return listed(cards, cardEntry);
}

QString blockedLine(const Card &card)
{
    // An absent reason and one that is empty after clipping end up the same, and both read "no
    // reason given".
    const QString reason = card.blockerReason ? clip(*card.blockerReason, reasonLimit) : QString();
    return cardEntry(card) + QStringLiteral(" \u2014 ")
        + (reason.isEmpty() ? QStringLiteral("no reason given")
                            : QStringLiteral("waiting on: ") + reason);
}

QString blockedList(const QList<Card> &cards)
{
    // The cap from listed applies here too, so the reasons of at most eight cards are spelled out.
    return listed(cards, blockedLine);
}

QString pickupNote(const QString &boardLabel, const QList<Card> &unstarted, const QList<Free> &free,
                   const QString &coordinatorName)
{
    // Unlike cards, the free agents are all named, without a cap.
    QStringList names;
    for (const Free &agent : free)
        names.append(flat(agent.displayName));
    // The totals come from the full lists. Three cards and two agents read "3 cards waiting in To
    // Do", then the board, then "with 2 agents free" and both names in brackets.
    return QStringLiteral("\U0001F954 ") + count(unstarted.size()) + cards(unstarted.size())
        + QStringLiteral(" waiting in To Do on ") + quoted(flat(boardLabel))
        + QStringLiteral(" with ") + count(free.size()) + plural(free.size(), " agent", " agents")
        + QStringLiteral(" free (") + names.join(QStringLiteral(", ")) + QStringLiteral("). Asked ")
        + flat(coordinatorName) + QStringLiteral(" to hand them out.");
}

QString pickupNudge(const QString &boardLabel, const QList<Card> &unstarted,
                    const QList<Free> &free)
{
    // The id comes first and unchanged, since it identifies the agent to be mentioned; only the
    // display name is flattened.
    QStringList agents;
    for (const Free &agent : free)
        agents.append(agent.agentID + QStringLiteral(" (") + flat(agent.displayName)
                      + QStringLiteral(")"));
    // One card goes to each agent, so the smaller side sets the number: five cards and two agents
    // ask for 2 cards, one card and three agents ask for 1. The list at the end still shows the
    // waiting cards beyond that number, up to the cap.
    const qsizetype handOut = std::min(free.size(), unstarted.size());
    return QStringLiteral("Board check on ") + quoted(flat(boardLabel)) + QStringLiteral(" \u2014 ")
        + count(unstarted.size()) + cards(unstarted.size())
        + QStringLiteral(" sitting in To Do, and these agents are free right now: ")
        + agents.join(QStringLiteral(", "))
        + QStringLiteral(". A card in To Do is work nobody has started, so it should not stay "
                         "there: hand out ")
        + count(handOut) + cards(handOut)
        + QStringLiteral(
               " NOW, one to each free agent, whoever fits each best, ONE CARD PER MESSAGE, by "
               "calling tallowin_publish_event with that agent @mentioned in the text and "
               "payload.task_id set to that card's id \u2014 naming the card in prose alone does "
               "not "
               "hand it over. Cards, oldest first: ")
        + cardList(unstarted)
        + QStringLiteral(". If a card genuinely has nobody suited to it, say so in the room rather "
                         "than leaving it silent.");
}

QString blockedReviewNote(const QString &boardLabel, const QList<Card> &stale,
                          const QString &coordinatorName)
{
    // The count also picks the verbs: 1 gives "1 card has" and "whether it is", 2 gives "2 cards
    // have" and "whether they are".
    const qsizetype n = stale.size();
    return QStringLiteral("\U0001F9CA ") + count(n) + cards(n) + QStringLiteral(" ")
        + plural(n, "has", "have") + QStringLiteral(" been sitting in Blocked on ")
        + quoted(flat(boardLabel)) + QStringLiteral(" for a while. Asked ") + flat(coordinatorName)
        + QStringLiteral(" to check whether ") + plural(n, "it is", "they are")
        + QStringLiteral(" still stuck.");
}

QString blockedReviewNudge(const QString &boardLabel, const QList<Card> &stale)
{
    // The list is printed with cardList, so it carries titles and ids but no blocker reasons;
    // unblockNudge is the one that shows those. Cards appear in the caller's order, which
    // therefore has to be longest wait first.
    const qsizetype n = stale.size();
    return QStringLiteral("Blocked review on ") + quoted(flat(boardLabel))
        + QStringLiteral(" \u2014 ") + count(n) + cards(n) + QStringLiteral(" ")
        + plural(n, "has", "have")
        + QStringLiteral(
               " been in Blocked a while, and a blocker that has gone stale looks exactly like one "
               "that is still real. For each, work out whether it still holds: if it can go on "
               "now, "
               "call tallowin_unblock_task with that card's id (or hand it to whoever can, ONE "
               "CARD "
               "PER MESSAGE, with payload.task_id set); if it is waiting on something that will "
               "never arrive, call tallowin_release_task so it goes back to To Do; ")
        + poseClause()
        + QStringLiteral(". Do not leave a card blocked without an answer. Cards, longest wait "
                         "first: ")
        + cardList(stale) + QStringLiteral(".");
}

QString stallNote(const QString &boardLabel, const QList<Card> &open,
                  const QString &coordinatorName)
{
    // Left without a period because the two endings go on differently, one with a comma and one
    // with a new sentence.
    const QString opening = QStringLiteral("\U0001F570\uFE0F Nothing is moving on ")
        + quoted(flat(boardLabel)) + QStringLiteral(" and nobody is working \u2014 ")
        + count(open.size()) + cards(open.size()) + QStringLiteral(" still open");
    // The same test as in stallNudge, so the note tells the room about the ask the coordinator
    // really gets. With five open cards, three of them blocked, it reads "5 cards still open, 3 of
    // them Blocked".
    if (mostlyBlocked(open))
        return opening + QStringLiteral(", ")
            + count(inLane(open, TallowinKit::BoardLane::blockedKey))
            + QStringLiteral(" of them Blocked. Asked ") + flat(coordinatorName)
            + QStringLiteral(" to unblock them.");
    return opening + QStringLiteral(". Asked ") + flat(coordinatorName)
        + QStringLiteral(" to take stock.");
}

QString stallNudge(const QString &boardLabel, const QList<Card> &open)
{
    // The whole open list is passed on, not just the blocked cards, because unblockNudge splits it
    // itself and also needs the total and the To Do cards.
    if (mostlyBlocked(open))
        return unblockNudge(boardLabel, open);
    // The general text covers To Do, In Progress and Blocked in turn, since here no single remedy
    // fits the board. All open cards follow in one list, in the order given.
    return QStringLiteral("Board check on ") + quoted(flat(boardLabel))
        + QStringLiteral(
               " \u2014 nothing is moving and nobody is working right now, but the board is not "
               "finished. Move it NOW, this turn: hand every To Do card to an agent who fits (ONE "
               "CARD PER MESSAGE, with the agent @mentioned and payload.task_id set \u2014 wake "
               "them "
               "with tallowin_wake_agents if nobody is online). For anything In Progress whose "
               "agent "
               "has gone quiet, first check whether it is genuinely stuck or just mid-turn; if it "
               "is "
               "stuck or gone, re-deal it the same way or block it with the reason. For anything "
               "Blocked, its agent is waiting on an answer: give it, hand the card to someone who "
               "can clear it, or ")
        + poseClause()
        + QStringLiteral(". Do not end your turn with a To Do card that has no owner. Cards, "
                         "oldest first: ")
        + cardList(open) + QStringLiteral(".");
}

QString unblockNudge(const QString &boardLabel, const QList<Card> &open)
{
    // Sorted here, so "longest wait first" holds whatever order the open cards came in.
    const QList<Card> blocked = blockedOldestFirst(open);
    QList<Card> ready;
    // copy_if keeps the input order, so the To Do list is oldest first only if the open list was.
    std::copy_if(open.cbegin(), open.cend(), std::back_inserter(ready),
                 [](const Card &card) { return card.lane == TallowinKit::BoardLane::readyKey; });
    const bool inProgress = inLane(open, TallowinKit::BoardLane::progressKey) > 0;
    // The noun follows the total and the verb follows the blocked count: one blocked out of five
    // reads "1 of 5 open cards is Blocked".
    QString text
        = QStringLiteral("Unblock check on ") + quoted(flat(boardLabel))
        + QStringLiteral(" \u2014 nothing is moving and nobody is working right now, and ")
        + count(blocked.size()) + QStringLiteral(" of ") + count(open.size())
        + plural(open.size(), " open card", " open cards") + QStringLiteral(" ")
        + plural(blocked.size(), "is", "are")
        + QStringLiteral(
              " Blocked. Unblock them NOW, this turn, one card at a time. Each blocked card's "
              "agent "
              "is waiting on an answer: read its reason; if the answer is yours, give it to that "
              "agent and call tallowin_unblock_task with the card's id; if someone else can clear "
              "it, hand it to them (ONE CARD PER MESSAGE, with the agent @mentioned and "
              "payload.task_id set); if it waits on something that will never arrive, call "
              "tallowin_release_task so it goes back to To Do, then deal it; ")
        + poseClause() + QStringLiteral(". Then hand every To Do card to an agent who fits.");
    // Cards in progress are counted in the total but not listed below, so this advice is added
    // only when there is at least one.
    if (inProgress)
        text += QStringLiteral(" For anything In Progress whose agent has gone quiet, first check "
                               "whether it is genuinely stuck or just mid-turn before you re-deal "
                               "it.");
    text += QStringLiteral(" Do not end your turn with a card still Blocked and no answer given. "
                           "Blocked, longest wait first: ")
        + blockedList(blocked) + QStringLiteral(".");
    // Left out when no card is ready, so the text doesn't end in a heading with nothing under it.
    if (!ready.isEmpty())
        text += QStringLiteral(" To Do, oldest first: ") + cardList(ready) + QStringLiteral(".");
    return text;
}

QString exhaustedNote(const QString &boardLabel, const QList<Card> &open,
                      const QString &coordinatorName)
{
    // The 3 is part of the wording and is not read from a counter, so it has to be kept in step
    // with whatever decides that the asks are used up.
    const QString opening = QStringLiteral("\U0001F6D1 Asked ") + flat(coordinatorName)
        + QStringLiteral(" 3 times to ");
    // Follows the same choice as the stall texts: when unblocking was asked for, only the blocked
    // cards are counted, otherwise all open ones.
    if (mostlyBlocked(open)) {
        const qsizetype blocked = inLane(open, TallowinKit::BoardLane::blockedKey);
        return opening + QStringLiteral("unblock ") + quoted(flat(boardLabel))
            + QStringLiteral(" and ") + count(blocked) + cards(blocked) + QStringLiteral(" ")
            + plural(blocked, "is", "are") + QStringLiteral(" still Blocked. Needs a human.");
    }
    return opening + QStringLiteral("move ") + quoted(flat(boardLabel)) + QStringLiteral(" and ")
        + count(open.size()) + cards(open.size()) + QStringLiteral(" still ")
        + plural(open.size(), "has", "have") + QStringLiteral(" not moved. Needs a human.");
}

QString notRunningNote(const QString &boardLabel, qsizetype cardCount,
                       const QString &coordinatorName)
{
    // Flattened once because the name appears twice, at the start and in the closing request. Only
    // a count is taken, as this note lists no cards.
    const QString name = flat(coordinatorName);
    return QStringLiteral("\u23F8 ") + name
        + QStringLiteral(" isn\u2019t running, so nobody was asked to move ")
        + quoted(flat(boardLabel)) + QStringLiteral(" \u2014 ") + count(cardCount)
        + cards(cardCount) + QStringLiteral(" still ") + plural(cardCount, "needs", "need")
        + QStringLiteral(" attention. Start ") + name + QStringLiteral(" to continue.");
}

} // namespace RoomHotPotato

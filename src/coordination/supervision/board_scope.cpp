/*
 * Reads the JSON of a board listing into counts, card ids and live items, turns those into the
 * texts agents are shown, and decides which room a scope means and whether a card may be moved.
 * The three parsers share listingCards, so an unreadable listing gives none, while a readable
 * board without cards gives an empty result. Callers have to keep the two apart: guardCardMove
 * answers "unverifiable" for missing ids but refuses on an empty, complete set. Room ids pass
 * through roomID before they are looked up or compared as a candidate.
 */
#include "board_scope.h"

#include "coordination/delivery/coordinator_prompt_texts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

using TallowinKit::TaskStatus;
using TallowinKit::taskStatusOf;

namespace {

// Compiled once, when the program starts: a pattern that does not compile stops it there.
QRegularExpression compiledRoomIdPattern()
{
    // Anchored at both ends, so a room id inside a longer text does not match.
    QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("obj_[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-"
                       "[0-9a-fA-F]{12}")));
    if (!pattern.isValid())
        qFatal("the room id pattern does not compile: %s", qPrintable(pattern.errorString()));
    pattern.optimize();
    return pattern;
}

// Built during static initialisation, so the initialisers of statics in other source files can't
// count on it being ready.
const QRegularExpression roomIdPattern = compiledRoomIdPattern();

// The cards of a listing: the objects of its "tasks" array; none for anything else.
std::optional<QList<QJsonObject>> listingCards(const QString &json)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue tasks = document.object().value(QStringLiteral("tasks"));
    if (!tasks.isArray())
        return std::nullopt;
    QList<QJsonObject> cards;
    for (const QJsonValue &card : tasks.toArray()) {
        // A single entry that is not an object rejects the whole listing, so counts and ids never
        // come from part of a board.
        if (!card.isObject())
            return std::nullopt;
        cards.append(card.toObject());
    }
    return cards;
}

// A member that is a string; empty when missing or of another type.
QString cardText(const QJsonObject &card, const QString &key)
{
    const QJsonValue value = card.value(key);
    return value.isString() ? value.toString() : QString();
}

// The card's status, its text read in any letter case.
TaskStatus cardStatus(const QJsonObject &card)
{
    return taskStatusOf(cardText(card, QStringLiteral("status")).toLower());
}

// These are the statuses the groups in roomBoardText cover. A status added here but to no group
// there would leave its cards unlisted and counted only in the "more" figure.
bool isLiveStatus(TaskStatus status)
{
    return status == TaskStatus::Ready || status == TaskStatus::Claimed
        || status == TaskStatus::Running || status == TaskStatus::Blocked;
}

} // namespace

namespace BoardGranularity {

std::optional<Stats> parseStats(const QString &json)
{
    const std::optional<QList<QJsonObject>> cards = listingCards(json);
    if (!cards)
        return std::nullopt;
    Stats stats;
    for (const QJsonObject &card : *cards) {
        switch (cardStatus(card)) {
        case TaskStatus::Ready:
            ++stats.open;
            break;
        case TaskStatus::Claimed:
        case TaskStatus::Running:
            ++stats.active;
            break;
        case TaskStatus::Blocked:
            ++stats.blocked;
            break;
        case TaskStatus::Completed:
            ++stats.done;
            break;
        // These cards show up in held alone, so held can exceed the sum of the other counts: one
        // ready, one running and one failed card give open 1, active 1, held 3.
        case TaskStatus::Failed:
        case TaskStatus::Cancelled:
        case TaskStatus::Unknown:
            break;
        }
        ++stats.held;
    }
    return stats;
}

std::optional<QString> readout(const std::optional<Stats> &stats,
                               const std::optional<QDateTime> &fetchedAt, const QDateTime &now,
                               bool isRoom)
{
    // Without a fetch time the note could not say how old its counts are, so it is left out.
    if (!stats || !fetchedAt)
        return std::nullopt;
    // Finished cards don't count as live: a board with 20 completed cards and nothing else still
    // reads as "no cards" live.
    const int live = stats->open + stats->active + stats->blocked;
    const QString freshness = freshnessText(fetchedAt, now);
    if (live <= 1) {
        return QStringLiteral("  (Board readout, ") + freshness + QStringLiteral(": ")
            + (live == 0 ? QStringLiteral("no cards") : QStringLiteral("1 card"))
            + QStringLiteral(" live on ")
            + (isRoom ? QStringLiteral("this room's board") : QStringLiteral("the workspace board"))
            + QStringLiteral(". If what you're handling has more than one deliverable, the missing "
                             "cards should be filed now — the board is what the human watches.)");
    }
    const int waiting = stats->open + stats->blocked;
    // Blocked cards count as waiting: 6 ready and 2 blocked make 8 and bring the note, but a
    // single claimed or running card suppresses it. Boards with 2 to 7 live cards get no note at
    // all.
    if (waiting < 8 || stats->active != 0)
        return std::nullopt;
    return QStringLiteral("  (Board readout, ") + freshness + QStringLiteral(": ")
        + QString::number(waiting)
        + QStringLiteral(" cards filed and none in progress. If adjacent cards share one agent and "
                         "one sitting with nothing checkable between them, merge them — and hand "
                         "off the card that's ready.)");
}

} // namespace BoardGranularity

namespace BoardScope {

std::optional<QString> CardMoveVerdict::message() const
{
    switch (m_kind) {
    case Kind::Allow:
        return std::nullopt;
    case Kind::Unverifiable:
        return QStringLiteral("couldn't read this room's board to confirm that card — try again "
                              "in a moment");
    case Kind::Refuse:
        return QStringLiteral("that card is not on this room's board — a coordinator only moves "
                              "cards on its own room's board");
    }
    return std::nullopt;
}

std::optional<TaskIDs> parseTaskIDs(const QString &json, int limit)
{
    const std::optional<QList<QJsonObject>> cards = listingCards(json);
    if (!cards)
        return std::nullopt;
    TaskIDs result;
    for (const QJsonObject &card : *cards) {
        const QString id = cardText(card, QStringLiteral("id")).trimmed();
        if (!id.isEmpty())
            result.ids.insert(id);
    }
    // Measured on the cards, not on the collected ids, which shrink when an id is missing or
    // repeated. With a limit of 50, a listing of 50 cards with one lacking an id gives 49 ids and
    // is still truncated. A board of exactly 50 cards counts as truncated too.
    result.truncated = cards->size() >= limit;
    return result;
}

std::optional<QList<BoardItem>> parseItems(const QString &json, int limit)
{
    const std::optional<QList<QJsonObject>> cards = listingCards(json);
    if (!cards)
        return std::nullopt;
    QList<BoardItem> items;
    for (const QJsonObject &card : *cards) {
        // The limit applies to the live cards kept, so finished cards earlier in the listing take
        // up no places.
        if (items.size() >= limit)
            break;
        const TaskStatus status = cardStatus(card);
        if (!isLiveStatus(status))
            continue;
        const QString title = cardText(card, QStringLiteral("title")).trimmed();
        items.append({title.isEmpty() ? QStringLiteral("(untitled card)") : title, status});
    }
    return items;
}

// Fills the groups in their fixed order under one shared limit, so later groups are the first to
// be cut. With a limit of 3 and 2 ready, 2 running and 1 blocked card, it lists both ready cards
// and one running card, skips Blocked and reports "(+2 more)".
std::optional<QString> roomBoardText(const std::optional<QList<BoardItem>> &items,
                                     const std::optional<QString> &ownerName,
                                     std::optional<int> done, bool truncated, int limit)
{
    if (!items)
        return std::nullopt;
    struct Group
    {
        QString name;
        QList<TaskStatus> statuses;
    };
    const QList<Group> groups {
        {QStringLiteral("To do"), {TaskStatus::Ready}},
        {QStringLiteral("In progress"), {TaskStatus::Claimed, TaskStatus::Running}},
        {QStringLiteral("Blocked"), {TaskStatus::Blocked}}};
    QStringList lines;
    qsizetype listed = 0;
    for (const Group &group : groups) {
        if (listed >= limit)
            break;
        QStringList titles;
        for (const BoardItem &item : *items) {
            if (listed >= limit)
                break;
            if (!group.statuses.contains(item.status))
                continue;
            titles.append(u'“' + item.title + u'”');
            ++listed;
        }
        if (!titles.isEmpty())
            lines.append(QStringLiteral("    ") + group.name + QStringLiteral(": ")
                         + titles.join(QStringLiteral(", ")));
    }
    const std::optional<QString> doneText
        = done ? std::optional<QString>(doneLine(*done, truncated)) : std::nullopt;
    // A known done count is enough for a text, even a count of 0; the live part then reads "(no
    // live cards)".
    if (lines.isEmpty() && !doneText)
        return std::nullopt;
    // Counts only what was passed in. Cards that parseItems already cut off at its own limit are
    // not part of this number.
    const QString more = items->size() > listed
        ? QStringLiteral(" (+%1 more)").arg(items->size() - listed)
        : QString();
    const QString board
        = ownerName ? *ownerName + QStringLiteral("’s board") : QStringLiteral("this room’s board");
    if (lines.isEmpty())
        lines.append(QStringLiteral("    (no live cards)"));
    if (doneText)
        lines.append(*doneText);
    return QStringLiteral("\n  (Board items on ") + board + more
        + QStringLiteral(" — this is the room you are coordinating, so use these even if your own "
                         "list_tasks is scoped elsewhere:\n")
        + lines.join(u'\n') + u')';
}

QString doneLine(int done, bool truncated)
{
    if (!truncated)
        return QStringLiteral("    Done: %1 completed").arg(done);
    return QStringLiteral("    Done: at least %1 completed (the board list was truncated, so this "
                          "is a floor — say so if asked for an exact total)")
        .arg(done);
}

// The order of the checks matters. An id that was found allows the move even on a truncated
// listing, but a missing id proves something only when the listing is complete; otherwise the card
// may lie past the cut, and the answer is "unverifiable" rather than "refuse".
CardMoveVerdict guardCardMove(const QString &cardId, const std::optional<QString> &roomId,
                              const std::optional<QSet<QString>> &roomCardIds, bool truncated)
{
    // The guard applies only when roomId is a well-formed room id; with any other scope the move
    // is allowed without looking at the ids.
    if (!BoardScope::roomID(roomId))
        return CardMoveVerdict::allow();
    if (!roomCardIds)
        return CardMoveVerdict::unverifiable();
    // parseTaskIDs trims the ids it collects, whereas cardId is compared exactly as it arrives.
    if (roomCardIds->contains(cardId))
        return CardMoveVerdict::allow();
    if (truncated)
        return CardMoveVerdict::unverifiable();
    return CardMoveVerdict::refuse();
}

std::optional<QString> roomID(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    // Hex digits match in either case, but the id keeps the case it came in. Later lookups and
    // comparisons are exact, so two spellings of one UUID count as different rooms.
    return roomIdPattern.match(trimmed).hasMatch() ? std::optional<QString>(trimmed) : std::nullopt;
}

std::optional<QString> firstRoomID(const std::optional<QString> &first,
                                   const std::optional<QString> &second)
{
    if (const std::optional<QString> room = roomID(first))
        return room;
    return roomID(second);
}

std::optional<QString> lookupRoom(const QString &key, const QHash<QString, QString> &rooms,
                                  const QSet<QString> &known)
{
    // The map goes first: a key that is both mapped and known resolves to its mapped room, not to
    // itself.
    if (const auto found = rooms.constFind(key); found != rooms.cend())
        return found.value();
    return known.contains(key) ? std::optional<QString>(key) : std::nullopt;
}

std::optional<QString> resolveRoom(const std::optional<QString> &scope,
                                   const std::optional<QString> &fallback,
                                   const QHash<QString, QString> &rooms, const QSet<QString> &known)
{
    // The fallback stands in only for a well-formed room id that the lookup does not find. A scope
    // that is missing or not a room id ends here, and the fallback is not tried.
    const std::optional<QString> room = roomID(scope);
    if (!room)
        return std::nullopt;
    if (const std::optional<QString> found = lookupRoom(*room, rooms, known))
        return found;
    if (const std::optional<QString> second = roomID(fallback))
        return lookupRoom(*second, rooms, known);
    return std::nullopt;
}

bool isOtherRoom(const std::optional<QString> &candidate, const std::optional<QString> &own)
{
    const std::optional<QString> room = roomID(candidate);
    // False whenever either side is unknown, so a true result means two rooms that really differ.
    // The candidate is trimmed by roomID, but own is compared as given and has to be trimmed
    // already.
    return room && own && !own->isEmpty() && *room != *own;
}

} // namespace BoardScope

/*
 * Writes a scope's open dispatches as compact JSON and reads them back, tests whether a board hold
 * covers a scope, and words one open ask as a briefing line. Encoding and decoding mirror each
 * other key by key, so a key renamed on one side must be renamed on the other. Decoding is all or
 * nothing: one bad ask or steps object rejects the whole record. SupervisionDispatchStateReading
 * forwards to the static functions, adding the held set and the board index.
 */
#include "dispatch_state_fact.h"

#include "board_hold_registry.h"
#include "coordination/ports/room_board_index.h"
#include "coordinator_briefing_texts.h"
#include "foundation/json_decoding.h"
#include "tallowin_kit/iso8601_date_parser.h"
#include "tallowin_kit/text_rules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// An absent value leaves its key out instead of writing null; a present but empty string is still
// written, so the two stay distinct in the text.
void insertPresent(QJsonObject &object, const QString &key, const std::optional<QString> &value)
{
    if (value)
        object.insert(key, *value);
}

QJsonObject outstandingJson(const DispatchStateFact::Outstanding &ask)
{
    QJsonObject object {{QStringLiteral("targets"), QJsonArray::fromStringList(ask.targets)},
                        {QStringLiteral("waiting_on"), QJsonArray::fromStringList(ask.waitingOn)},
                        {QStringLiteral("age_min"), ask.ageMin}};
    insertPresent(object, QStringLiteral("task_id"), ask.taskId);
    insertPresent(object, QStringLiteral("ask"), ask.ask);
    insertPresent(object, QStringLiteral("since"), ask.since);
    insertPresent(object, QStringLiteral("deadline"), ask.deadline);
    insertPresent(object, QStringLiteral("declared_by"), ask.declaredBy);
    // Written only when true; outstandingFromJson takes a missing key as false, so the flag
    // survives the round trip.
    if (ask.humanOrigin)
        object.insert(QStringLiteral("human_origin"), true);
    return object;
}

std::optional<DispatchStateFact::Outstanding> outstandingFromJson(const QJsonValue &value)
{
    Json::ObjectReader json(value);
    DispatchStateFact::Outstanding ask;
    ask.targets = json.required<QList<QString>>(QLatin1String("targets"));
    ask.waitingOn = json.required<QList<QString>>(QLatin1String("waiting_on"));
    ask.ageMin = json.required<int>(QLatin1String("age_min"));
    ask.taskId = json.optional<QString>(QLatin1String("task_id"));
    ask.ask = json.optional<QString>(QLatin1String("ask"));
    ask.since = json.optional<QString>(QLatin1String("since"));
    ask.deadline = json.optional<QString>(QLatin1String("deadline"));
    ask.declaredBy = json.optional<QString>(QLatin1String("declared_by"));
    ask.humanOrigin = json.optional<bool>(QLatin1String("human_origin")).value_or(false);
    // The lookups above do not leave the function on a bad key; the verdict comes here, so a new
    // field has to be read before this call.
    return json.finish(std::move(ask));
}

std::optional<DispatchStateFact::Steps> stepsFromJson(const QJsonValue &value)
{
    Json::ObjectReader json(value);
    DispatchStateFact::Steps steps;
    steps.recipeId = json.required<QString>(QLatin1String("recipe_id"));
    steps.name = json.required<QString>(QLatin1String("name"));
    steps.run = json.required<int>(QLatin1String("run"));
    steps.step = json.required<int>(QLatin1String("step"));
    steps.count = json.required<int>(QLatin1String("count"));
    return json.finish(std::move(steps));
}

} // namespace

std::optional<QString> DispatchStateFact::jsonText() const
{
    // The asks keep their list order, so the same asks in another order give a different text.
    QJsonArray asks;
    for (const Outstanding &ask : outstanding)
        asks.append(outstandingJson(ask));
    QJsonObject object {{QStringLiteral("v"), v},
                        {QStringLiteral("scope"), scope},
                        {QStringLiteral("coordinator"), coordinator},
                        {QStringLiteral("updated_at"), updatedAt},
                        {QStringLiteral("updated_by_host"), updatedByHost},
                        {QStringLiteral("outstanding"), asks},
                        {QStringLiteral("resume_brief"), resumeBrief}};
    insertPresent(object, QStringLiteral("acting_for"), actingFor);
    insertPresent(object, QStringLiteral("plan_pointer"), planPointer);
    insertPresent(object, QStringLiteral("carried_from"), carriedFrom);
    if (steps) {
        object.insert(QStringLiteral("steps"),
                      QJsonObject {{QStringLiteral("recipe_id"), steps->recipeId},
                                   {QStringLiteral("name"), steps->name},
                                   {QStringLiteral("run"), steps->run},
                                   {QStringLiteral("step"), steps->step},
                                   {QStringLiteral("count"), steps->count}});
    }
    // A JSON object keeps its keys sorted, so the compact text is the same every time.
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

std::optional<DispatchStateFact> DispatchStateFact::decode(const QString &jsonText)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(jsonText.toUtf8(), &error);
    // JSON whose top level is an array or a plain value ends here too, since the field lookups
    // need an object.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    Json::ObjectReader json(document.object());
    DispatchStateFact fact;
    // The version is kept as read and not compared with the struct's default of 2: a record with v
    // 1 decodes if its keys fit.
    fact.v = json.required<int>(QLatin1String("v"));
    fact.scope = json.required<QString>(QLatin1String("scope"));
    fact.coordinator = json.required<QString>(QLatin1String("coordinator"));
    fact.actingFor = json.optional<QString>(QLatin1String("acting_for"));
    fact.updatedAt = json.required<QString>(QLatin1String("updated_at"));
    fact.updatedByHost = json.required<QString>(QLatin1String("updated_by_host"));
    // Read as a raw value so that each item can go through outstandingFromJson; that does not ask
    // for an array, hence the test below. An empty array passes and leaves no asks.
    const QJsonValue asks = json.required<QJsonValue>(QLatin1String("outstanding"));
    if (!asks.isArray())
        return std::nullopt;
    for (const QJsonValue &item : asks.toArray()) {
        // One bad ask rejects the record instead of being skipped, so a caller never gets a
        // shortened list of what is awaited.
        auto ask = outstandingFromJson(item);
        if (!ask)
            return std::nullopt;
        fact.outstanding.append(std::move(*ask));
    }
    fact.planPointer = json.optional<QString>(QLatin1String("plan_pointer"));
    fact.resumeBrief = json.required<QString>(QLatin1String("resume_brief"));
    // Absent steps leave the field empty, while malformed ones reject the record, so a damaged
    // recipe state is not mistaken for no recipe.
    if (const auto steps = json.optional<QJsonValue>(QLatin1String("steps"))) {
        fact.steps = stepsFromJson(*steps);
        if (!fact.steps)
            return std::nullopt;
    }
    fact.carriedFrom = json.optional<QString>(QLatin1String("carried_from"));
    return json.finish(std::move(fact));
}

QString DispatchStateFact::factKey(const QString &scope)
{
    return QStringLiteral("dispatch-state:") + scope;
}

bool DispatchStateFact::isScopeHeld(const std::optional<QString> &scope, const QSet<QString> &held,
                                    const RoomBoardIndex &boardIndex)
{
    if (!scope)
        return false;
    // A direct match costs one set lookup; the walk over the held boards is needed only when it
    // misses.
    if (!scope->isEmpty() && held.contains(*scope))
        return true;
    // A held child board holds its parent's scope too.
    for (const QString &board : held) {
        // The test runs from child to parent only. With c1 a child of r1, holding c1 holds scope
        // r1, but holding r1 does not hold scope c1.
        if (!board.isEmpty() && boardIndex.parentBoard(board) == *scope)
            return true;
    }
    return false;
}

// Both are kept by reference, so they must outlive this reading.
SupervisionDispatchStateReading::SupervisionDispatchStateReading(const BoardHoldRegistry &holds,
                                                                 const RoomBoardIndex &boardIndex)
    : m_holds(holds)
    , m_boardIndex(boardIndex)
{ }

std::optional<DispatchStateFact> SupervisionDispatchStateReading::decode(const QString &value) const
{
    return DispatchStateFact::decode(value);
}

bool SupervisionDispatchStateReading::isBoardHeld(const std::optional<QString> &scope) const
{
    // The held set is fetched on each call, so a hold placed or released since the last call
    // counts.
    return DispatchStateFact::isScopeHeld(scope, m_holds.held(), m_boardIndex);
}

QString singleLine(const QString &text)
{
    QString flattened;
    flattened.reserve(text.size());
    // Walks whole code points instead of UTF-16 units, so a character stored as a surrogate pair
    // is classed and copied in one piece.
    for (const char32_t scalar : text.toUcs4()) {
        switch (QChar::category(scalar)) {
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
        case QChar::Other_Control:
            // A space and not nothing, so the words on either side of a line break do not merge.
            flattened.append(u' ');
            break;
        // Dropped without a space, because such characters can sit inside a word: a zero-width
        // space in "inbox" leaves "inbox".
        case QChar::Other_Format:
            break;
        default:
            flattened.append(TallowinKit::TextRules::textOfCodePoint(scalar));
        }
    }
    // Skipping empty parts also trims both ends: a newline, "a", two tabs and "b" become "a b".
    // Text of separators alone becomes empty, which line() tests for.
    return flattened.split(u' ', Qt::SkipEmptyParts).join(u' ');
}

QString DispatchStateFact::Outstanding::line(const QDateTime &now) const
{
    // Once nobody is listed in waitingOn, all the targets are named instead.
    QString who
        = singleLine((waitingOn.isEmpty() ? targets : waitingOn).join(QStringLiteral(", ")));
    if (who.isEmpty())
        who = QStringLiteral("A teammate");
    QString text = who;
    if (const QString flat = singleLine(ask.value_or(QString())); ask && !flat.isEmpty()) {
        // Exactly 160 graphemes are shown whole; 161 or more are cut to 159 plus the ellipsis, 160
        // in all. Counting graphemes keeps an accented letter or emoji from being split.
        const QString shown = TallowinKit::TextRules::graphemeCount(flat) > 160
            ? TallowinKit::TextRules::graphemePrefix(flat, 159) + u'…'
            : flat;
        text += QStringLiteral(" — \"") + shown + u'"';
    }
    if (taskId && !taskId->isEmpty())
        text += QStringLiteral(" (card ") + *taskId + u')';
    // The stored age is the fallback; a since that parses gives the age as of now. Asked at
    // 10:00:00 and read at 10:07:59, that is 479 seconds, so 7 minutes. The clamp gives 0 when
    // since lies ahead of now.
    qint64 minutes = ageMin;
    if (const std::optional<QDateTime> asked = TallowinKit::ISO8601DateParser::parse(since))
        minutes = std::max<qint64>(0, asked->secsTo(now) / 60);
    text += QStringLiteral(", waiting %1m").arg(minutes);
    if (const std::optional<QDateTime> due = TallowinKit::ISO8601DateParser::parse(deadline)) {
        text += QStringLiteral(", ") + CoordinatorBriefing::dueText(*due, now);
        if (const QString name = singleLine(declaredBy.value_or(QString())); !name.isEmpty())
            text += QStringLiteral(" (") + name + QStringLiteral("'s estimate)");
    }
    return text;
}

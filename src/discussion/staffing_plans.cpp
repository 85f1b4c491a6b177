/*
 * Reads staffing plans and their answers out of coordination events, finds the plans that still
 * wait, and words the outcome for people and for the coordinator. Parsing is lenient about single
 * rows and strict about the whole: malformed or repeated entries are skipped, but a plan or answer
 * without its essentials gives nothing. Plans and answers meet through the plan id, rows and
 * assignments through the row key. An assignment with an empty recipe id means the row was left
 * unassigned on purpose, which differs from having no assignment at all.
 */
#include "staffing_plans.h"

#include "tallowin_kit/coordination_contract.h"
#include "tallowin_kit/text_rules.h"

#include <QJsonArray>

#include <algorithm>

using TallowinKit::CoordinationEvent;
using TallowinKit::JSONValue;
namespace Contract = TallowinKit::CoordinationContract;

namespace {

// Absent and blank members both come back as empty text, so callers have one case to test.
QString trimmedText(const std::optional<JSONValue> &object, const QString &key)
{
    return TallowinKit::stringMember(object, key).value_or(QString()).trimmed();
}

// For optional texts: blank becomes no value, anything else is cut to the staffing limit.
std::optional<QString> clampedMember(const std::optional<JSONValue> &object, const QString &key)
{
    const QString text = StaffingRow::clampedText(trimmedText(object, key));
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// The payload is a non-empty object whose member under `key` is an object.
std::optional<JSONValue> staffingObject(const CoordinationEvent &event, const QString &key)
{
    if (!event.payload)
        return std::nullopt;
    const std::optional<JSONValue::Object> payload = event.payload->objectDictionary();
    if (!payload || payload->isEmpty())
        return std::nullopt;
    std::optional<JSONValue> member = (*event.payload)[key];
    if (!member || !member->isObject())
        return std::nullopt;
    return member;
}

} // namespace

QString StaffingRow::clampedText(const QString &text)
{
    const QString trimmed = text.trimmed();
    // Length is counted in graphemes, so the cut never splits a visible character.
    if (TallowinKit::TextRules::graphemeCount(trimmed) <= Contract::staffingTextLimit)
        return trimmed;
    // One place is kept for the ellipsis, so the result stays within the limit: were it 10, a text
    // of 12 would keep 9 and gain "…". The second trim removes a space left at the cut.
    return TallowinKit::TextRules::graphemePrefix(trimmed, Contract::staffingTextLimit - 1)
               .trimmed()
        + QString::fromUtf8("…");
}

std::optional<StaffingRow> StaffingRow::fromValue(const JSONValue &value, qsizetype index)
{
    if (!value.isObject())
        return std::nullopt;
    const std::optional<JSONValue> object(value);
    StaffingRow row;
    row.workType = trimmedText(object, QStringLiteral("work_type"));
    row.proposedRecipeId = trimmedText(object, QStringLiteral("recipe_id"));
    // A row needs both a work type and a proposed recipe; the other members are optional.
    if (row.workType.isEmpty() || row.proposedRecipeId.isEmpty())
        return std::nullopt;
    row.key = trimmedText(object, QStringLiteral("key"));
    // The fallback key comes from the position in the list as sent, not among the rows kept: the
    // third element without a key is "row_3" even if the second was dropped.
    if (row.key.isEmpty())
        row.key = QStringLiteral("row_") + QString::number(index + 1);
    row.description = clampedMember(object, QStringLiteral("description"));
    row.rationale = clampedMember(object, QStringLiteral("rationale"));
    return row;
}

std::optional<ParsedStaffingPlan> ParsedStaffingPlan::fromEvent(const CoordinationEvent &event)
{
    const std::optional<JSONValue> plan = staffingObject(event, Contract::staffingPlanKey);
    if (!plan)
        return std::nullopt;
    ParsedStaffingPlan parsed;
    parsed.boardScope = trimmedText(plan, QStringLiteral("board_scope"));
    if (parsed.boardScope.isEmpty())
        return std::nullopt;
    const std::optional<JSONValue> rows = (*plan)[QStringLiteral("rows")];
    const std::optional<JSONValue::Array> elements = rows ? rows->arrayValue() : std::nullopt;
    if (!elements)
        return std::nullopt;
    // The cap counts rows kept, so skipped elements do not use it up; once it is reached, the
    // remaining elements are not read.
    for (qsizetype i = 0; i < elements->size() && parsed.rows.size() < Contract::maxStaffingRows;
         ++i) {
        std::optional<StaffingRow> row = StaffingRow::fromValue(elements->at(i), i);
        // The first row with a key wins. Keys must be unique within a plan, because assignments
        // refer to rows by key alone.
        if (!row
            || std::any_of(parsed.rows.cbegin(), parsed.rows.cend(),
                           [&row](const StaffingRow &taken) { return taken.key == row->key; }))
            continue;
        parsed.rows.append(std::move(*row));
    }
    // Checked after the skipping, so a plan long enough as sent can still be refused for having
    // too few usable rows.
    if (parsed.rows.size() < Contract::minStaffingRows)
        return std::nullopt;
    parsed.planId = trimmedText(plan, QStringLiteral("id"));
    // The event's own id stands in for a missing plan id. A plan with neither is refused, since no
    // answer could name it.
    if (parsed.planId.isEmpty())
        parsed.planId = event.id;
    if (parsed.planId.isEmpty())
        return std::nullopt;
    parsed.agentId = trimmedText(plan, QStringLiteral("agent_id"));
    if (parsed.agentId.isEmpty())
        parsed.agentId = event.source;
    return parsed;
}

std::optional<StaffingAnswer> StaffingAnswer::fromEvent(const CoordinationEvent &event)
{
    const std::optional<JSONValue> body = staffingObject(event, Contract::staffingAnswerKey);
    if (!body)
        return std::nullopt;
    StaffingAnswer answer;
    answer.planId = trimmedText(body, QStringLiteral("plan_id"));
    if (answer.planId.isEmpty())
        return std::nullopt;
    const std::optional<JSONValue> list = (*body)[QStringLiteral("assignments")];
    const std::optional<JSONValue::Array> elements = list ? list->arrayValue() : std::nullopt;
    if (!elements)
        return std::nullopt;
    for (const JSONValue &element : *elements) {
        if (!element.isObject())
            continue;
        const std::optional<JSONValue> object(element);
        const QString rowKey = trimmedText(object, QStringLiteral("row_key"));
        // The first assignment for a row wins, as with duplicate keys in a plan.
        if (rowKey.isEmpty()
            || std::any_of(answer.assignments.cbegin(), answer.assignments.cend(),
                           [&rowKey](const StaffingAssignment &a) { return a.rowKey == rowKey; }))
            continue;
        // An empty recipe id is kept on purpose: it records that the person left the row
        // unassigned.
        answer.assignments.append({rowKey, trimmedText(object, QStringLiteral("recipe_id"))});
    }
    // An answer with no usable assignment counts as none, so it does not take its plan off the
    // waiting list.
    if (answer.assignments.isEmpty())
        return std::nullopt;
    // An empty actor id is treated as absent, leaving the answer without a known author.
    if (event.actor_id && !event.actor_id->isEmpty())
        answer.answeredBy = event.actor_id;
    return answer;
}

// Builds only the inner object; fromEvent looks for it under Contract::staffingAnswerKey, so the
// sender has to wrap it. Both must use the same member names.
QJsonObject StaffingAnswer::payload(const QString &planId,
                                    const QList<StaffingAssignment> &assignments)
{
    QJsonArray rows;
    for (const StaffingAssignment &assignment : assignments)
        rows.append(QJsonObject {{QStringLiteral("row_key"), assignment.rowKey},
                                 {QStringLiteral("recipe_id"), assignment.recipeId}});
    return {{QStringLiteral("plan_id"), planId}, {QStringLiteral("assignments"), rows}};
}

QHash<QString, StaffingAnswer> staffingAnswersByPlan(const QList<CoordinationEvent> &events)
{
    QHash<QString, StaffingAnswer> answers;
    for (const CoordinationEvent &event : events) {
        // Inserting replaces an earlier answer to the same plan, so the last one in the list's
        // order stands.
        if (std::optional<StaffingAnswer> answer = StaffingAnswer::fromEvent(event))
            answers.insert(answer->planId, std::move(*answer));
    }
    return answers;
}

QList<ParsedStaffingPlan> pendingStaffingPlans(const QMap<qsizetype, ParsedStaffingPlan> &parsed,
                                               const QHash<QString, StaffingAnswer> &answers)
{
    // The newest plan per board (a QMap walks row indexes in ascending order).
    QHash<QString, qsizetype> newestRow;
    // Later inserts overwrite earlier ones, which leaves the highest row index for each board.
    for (auto it = parsed.cbegin(); it != parsed.cend(); ++it)
        newestRow.insert(it->boardScope, it.key());
    QList<ParsedStaffingPlan> waiting;
    for (auto it = parsed.cbegin(); it != parsed.cend(); ++it) {
        // An older plan never comes back: with plans for one board at rows 3 and 8, answering the
        // one at 8 leaves nothing waiting for that board.
        if (newestRow.value(it->boardScope) == it.key() && !answers.contains(it->planId))
            waiting.append(*it);
    }
    return waiting;
}

// Gives no value both for a row without an assignment and for one left unassigned; a caller that
// must tell them apart has to search the list itself, as staffingConfirmationText does.
std::optional<QString> chosenRecipeId(const QString &rowKey,
                                      const QList<StaffingAssignment> &assignments)
{
    const auto first
        = std::find_if(assignments.cbegin(), assignments.cend(),
                       [&rowKey](const StaffingAssignment &a) { return a.rowKey == rowKey; });
    if (first == assignments.cend() || first->recipeId.isEmpty())
        return std::nullopt;
    return first->recipeId;
}

QString staffingWaitingLabel(qsizetype count)
{
    return count == 1 ? QStringLiteral("1 staffing plan waiting")
                      : QString::number(count) + QStringLiteral(" staffing plans waiting");
}

QString staffingAnswerSummary(const QList<StaffingAssignment> &assignments,
                              const std::optional<QString> &answeredBy,
                              const std::optional<QString> &currentUserId)
{
    // Rows left unassigned do not count: three assignments with one emptied give "2 owners".
    const auto owners
        = std::count_if(assignments.cbegin(), assignments.cend(),
                        [](const StaffingAssignment &a) { return !a.recipeId.isEmpty(); });
    const QString ownersText = owners == 1 ? QStringLiteral("1 owner")
                                           : QString::number(owners) + QStringLiteral(" owners");
    // Requires a signed-in user first, since two absent ids would compare equal and claim the
    // answer as "You".
    const bool mine = currentUserId && !currentUserId->isEmpty() && answeredBy == currentUserId;
    return (mine ? QString::fromUtf8("You set staffing — ") : QString::fromUtf8("Staffing set — "))
        + ownersText;
}

QString staffingConfirmationText(const QList<StaffingRow> &rows,
                                 const QList<StaffingAssignment> &assignments,
                                 const std::function<QString(const QString &recipeId)> &nameOf)
{
    QStringList items;
    for (const StaffingRow &row : rows) {
        // A row the person emptied stays unassigned: naming the proposed owner would tell the
        // coordinator to staff it after all.
        const auto assignment
            = std::find_if(assignments.cbegin(), assignments.cend(),
                           [&row](const StaffingAssignment &a) { return a.rowKey == row.key; });
        // Three outcomes for a row proposing "r1": an assignment of "r2" names r2's owner, an
        // empty one says "unassigned", and no assignment keeps r1.
        const QString recipeId
            = assignment != assignments.cend() ? assignment->recipeId : row.proposedRecipeId;
        // nameOf is never asked about an empty id, but it must be callable as soon as one row has
        // a recipe.
        const QString owner = recipeId.isEmpty() ? QStringLiteral("unassigned") : nameOf(recipeId);
        items << row.workType + QStringLiteral(": ") + owner;
    }
    return QString::fromUtf8("Staffing for this board — ") + items.join(QStringLiteral("; "))
        + QStringLiteral(". Record this and create the cards with these owners.");
}

// Lists every row with an empty recipe instead of returning an empty list: fromEvent would refuse
// an answer without assignments, and staffingConfirmationText would fall back to the proposed
// owners.
QList<StaffingAssignment> unassignedStaffing(const ParsedStaffingPlan &plan)
{
    QList<StaffingAssignment> assignments;
    for (const StaffingRow &row : plan.rows)
        assignments.append({row.key, QString()});
    return assignments;
}

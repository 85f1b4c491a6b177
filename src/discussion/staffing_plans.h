#pragma once

#include "tallowin_kit/wire_records.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>

#include <functional>
#include <optional>

// One kind of work of a staffing plan with the persona recipe the coordinator proposes.
struct StaffingRow
{
    QString key;
    QString workType;
    std::optional<QString> description;
    QString proposedRecipeId;
    std::optional<QString> rationale;

    bool operator==(const StaffingRow &) const = default;

    // An object with a non-blank "work_type" and "recipe_id"; a blank "key" becomes
    // "row_<index + 1>".
    static std::optional<StaffingRow> fromValue(const TallowinKit::JSONValue &value,
                                                qsizetype index);
    // Trimmed, and at most 160 characters ("…" ends a cut one).
    static QString clampedText(const QString &text);
};

// A coordinator's proposal of owners for a board that has no cards yet ("staffing_plan").
struct ParsedStaffingPlan
{
    QString planId;
    QString boardScope;
    QList<StaffingRow> rows; // 2 to 8, keys distinct
    QString agentId;

    bool operator==(const ParsedStaffingPlan &) const = default;

    static std::optional<ParsedStaffingPlan> fromEvent(const TallowinKit::CoordinationEvent &event);
};

// The person's owner for one row; an empty recipe id leaves the row unassigned.
struct StaffingAssignment
{
    QString rowKey;
    QString recipeId;

    bool operator==(const StaffingAssignment &) const = default;
};

// The person's answer to one plan ("staffing_answer"); the answerer is the event's actor.
struct StaffingAnswer
{
    QString planId;
    QList<StaffingAssignment> assignments;
    std::optional<QString> answeredBy;

    bool operator==(const StaffingAnswer &) const = default;

    static std::optional<StaffingAnswer> fromEvent(const TallowinKit::CoordinationEvent &event);
    // {"plan_id", "assignments": [{"row_key", "recipe_id"}, ...]}.
    static QJsonObject payload(const QString &planId, const QList<StaffingAssignment> &assignments);
};

// The latest answer per plan id, in event order.
QHash<QString, StaffingAnswer>
staffingAnswersByPlan(const QList<TallowinKit::CoordinationEvent> &events);
// The newest plan of each board that has no answer, oldest first.
QList<ParsedStaffingPlan> pendingStaffingPlans(const QMap<qsizetype, ParsedStaffingPlan> &parsed,
                                               const QHash<QString, StaffingAnswer> &answers);
// The recipe the first assignment of the row chose; none when it left the row empty.
std::optional<QString> chosenRecipeId(const QString &rowKey,
                                      const QList<StaffingAssignment> &assignments);
// "1 staffing plan waiting", "<n> staffing plans waiting".
QString staffingWaitingLabel(qsizetype count);
// "You set staffing — 2 owners" for the signed-in answerer, else "Staffing set — …".
QString staffingAnswerSummary(const QList<StaffingAssignment> &assignments,
                              const std::optional<QString> &answeredBy,
                              const std::optional<QString> &currentUserId);
// The message that tells the coordinator the owners: each row's work type and the chosen
// persona's name, "unassigned" for a row left empty.
QString staffingConfirmationText(const QList<StaffingRow> &rows,
                                 const QList<StaffingAssignment> &assignments,
                                 const std::function<QString(const QString &recipeId)> &nameOf);
// One empty assignment per row: the cancelled plan.
QList<StaffingAssignment> unassignedStaffing(const ParsedStaffingPlan &plan);

/*
 * Tallies task, defect and practice rows into one count record per agent and task type, then words
 * the finished cells for display. cells() runs three passes over one shared hash, where the first
 * counted row of a key creates its zeroed entry, and copies the tallies into cells at the end. The
 * fractions and texts read finished cells alone, so nothing is kept between calls.
 */
#include "defect_fitness.h"

#include "tallowin_kit/coordination_contract.h"

#include <algorithm>

namespace DefectFitness {

namespace {

struct Counts
{
    qint64 opportunities = 0;
    qint64 caught = 0;
    qint64 escaped = 0;
    double severityWeightedEscape = 0;
    qint64 completedCards = 0;
    qint64 reviewedCards = 0;
    qint64 cleanCompletions = 0;
};

// An absent and an empty id count alike, so no cell is ever keyed by an empty agent or task type.
bool present(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

// An open dispute keeps a row out until it is settled either way.
bool openlyDisputed(bool disputed, const QString &resolution)
{
    return disputed && resolution == QLatin1String("open");
}

QString number(qint64 value)
{
    return QString::number(value);
}

} // namespace

double Cell::progress() const
{
    // 3 checkpoints of 6 give 0.5, and 9 are capped at 1.0.
    return std::min(1.0, double(opportunities) / double(tooEarlyThreshold));
}

double Cell::escapeFraction() const
{
    return opportunities > 0 ? double(escaped) / double(opportunities) : 0.0;
}

double Cell::cleanFraction() const
{
    // Clean completions are counted from practice rows, not from cards, so they can outnumber the
    // completed cards. 3 clean against 2 completed gives 0 here instead of 1.5.
    if (completedCards < 1 || cleanCompletions > completedCards)
        return 0.0;
    return double(cleanCompletions) / double(completedCards);
}

QHash<Key, Cell> cells(const QList<DefectRow> &defects, const QList<PracticeRow> &practices,
                       const QList<TaskRow> &tasks, const QSet<QString> &reviewedTaskIds)
{
    QHash<Key, Counts> counts;
    for (const TaskRow &task : tasks) {
        if (!task.completed || !present(task.agentID) || !present(task.taskType))
            continue;
        Counts &cell = counts[Key {*task.agentID, *task.taskType}];
        // A negative total is raised to 0 so that it cannot eat into other cards' checkpoints.
        // Cards with 4, -1 and 3 criteria give 7 opportunities and still 3 completed cards.
        cell.opportunities += std::max<qint64>(0, task.criteriaTotal);
        ++cell.completedCards;
        if (reviewedTaskIds.contains(task.objectId))
            ++cell.reviewedCards;
    }
    for (const DefectRow &defect : defects) {
        if (defect.isClaim || openlyDisputed(defect.disputed, defect.resolution)
            || !present(defect.agentID) || !present(defect.taskType))
            continue;
        // A defect can be the first row of its key. The cell then has 0 opportunities and reads as
        // too early.
        Counts &cell = counts[Key {*defect.agentID, *defect.taskType}];
        if (TallowinKit::CoordinationContract::isEscapedDefectPhase(defect.foundAt)) {
            ++cell.escaped;
            cell.severityWeightedEscape
                += TallowinKit::CoordinationContract::severityWeight(defect.severity);
        } else {
            // Whatever phase isEscapedDefectPhase() does not accept lands here, so each counted
            // defect is either escaped or caught, never both.
            ++cell.caught;
        }
    }
    for (const PracticeRow &practice : practices) {
        if (practice.isClaim || openlyDisputed(practice.disputed, practice.resolution)
            || !present(practice.agentID) || !present(practice.taskType))
            continue;
        ++counts[Key {*practice.agentID, *practice.taskType}].cleanCompletions;
    }
    QHash<Key, Cell> result;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const Counts &c = it.value();
        // The values are matched to Cell's fields by position. Neighbours share a type, so a
        // swapped pair would still compile and give wrong figures.
        result.insert(it.key(),
                      Cell {it.key(), c.opportunities, c.caught, c.escaped,
                            c.severityWeightedEscape, c.completedCards, c.reviewedCards,
                            c.cleanCompletions});
    }
    return result;
}

QString laneExplanation(const Cell &cell)
{
    if (cell.tooEarly()) {
        return QStringLiteral("Not enough completed work to judge this lane yet (")
            + number(cell.opportunities) + QStringLiteral(" of ") + number(tooEarlyThreshold)
            + QStringLiteral(" checkpoints). \"Too early\" is a real answer, not zero.");
    }
    QString text;
    // The clean clause is dropped when no card was completed or when more clean completions than
    // cards are on record, as "5 of 3" would make no sense.
    if (cell.completedCards >= 1 && cell.completedCards >= cell.cleanCompletions) {
        text += number(cell.cleanCompletions) + QStringLiteral(" of ") + number(cell.completedCards)
            + QStringLiteral(" completions landed clean · ");
    }
    text += number(cell.escaped) + QStringLiteral(" needed rework after being called done ");
    text += QStringLiteral("(caught ") + number(cell.caught) + QStringLiteral(" before that) · ");
    if (cell.reviewedCards != 0) {
        text += number(cell.reviewedCards) + QStringLiteral(" of ") + number(cell.completedCards)
            + QStringLiteral(" reviewed");
    } else {
        text += QStringLiteral("none reviewed yet, so treat this as unproven");
    }
    return text + QLatin1Char('.');
}

std::optional<QString> trackRecordLine(const QList<Cell> &cells)
{
    qint64 completed = 0;
    qint64 clean = 0;
    qint64 notes = 0;
    for (const Cell &cell : cells) {
        completed += cell.completedCards;
        clean += cell.cleanCompletions;
        notes += cell.escaped;
    }
    // The threshold is measured here in completed cards, not in checkpoints as in
    // Cell::tooEarly().
    if (completed < tooEarlyThreshold)
        return std::nullopt;
    const QString notesPhrase = notes == 1 ? QStringLiteral("1 improvement note")
                                           : number(notes) + QStringLiteral(" improvement notes");
    // The clean count is capped for the same mismatch: 9 clean over 7 completed reads "7 of 7".
    return QStringLiteral("Track record in this workspace: ") + number(std::min(clean, completed))
        + QStringLiteral(" of ") + number(completed)
        + QStringLiteral(" recent completions landed clean; ") + notesPhrase
        + QStringLiteral(" on file.");
}

std::optional<QString> trackRecordLine(const QHash<QString, Cell> &cellsByTaskType)
{
    // The hash yields its cells in no fixed order, which does not matter because they are only
    // summed.
    return trackRecordLine(cellsByTaskType.values());
}

} // namespace DefectFitness

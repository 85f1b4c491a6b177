#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// How reliable each agent's finished work has been in a workspace, per kind of work: escaped
// defects (found after the card was called done) against caught ones and clean completions.
// Pure values; any thread.
namespace DefectFitness {

// Cells fewer than this many checkpoints show progress instead of a judgement.
inline constexpr qint64 tooEarlyThreshold = 6;

struct Key
{
    QString agentID; // as written in the corpus, not canonicalised
    QString taskType;
    bool operator==(const Key &) const = default;
};

inline size_t qHash(const Key &key, size_t seed = 0)
{
    return ::qHashMulti(seed, key.agentID, key.taskType);
}

struct Cell
{
    Key key;
    qint64 opportunities = 0; // acceptance criteria of the completed cards
    qint64 caught = 0;
    qint64 escaped = 0;
    double severityWeightedEscape = 0;
    qint64 completedCards = 0;
    qint64 reviewedCards = 0;
    qint64 cleanCompletions = 0;
    bool operator==(const Cell &) const = default;

    bool tooEarly() const { return opportunities < tooEarlyThreshold; }
    // Towards the threshold, capped at 1.
    double progress() const;
    // Read only when not too early, so the divisor is at least the threshold.
    double escapeFraction() const;
    // 0 without completed cards, and when the record claims more clean than completed.
    double cleanFraction() const;
    bool unproven() const { return reviewedCards == 0; }
};

struct DefectRow
{
    std::optional<QString> agentID;
    std::optional<QString> taskType;
    QString foundAt;
    QString severity = QStringLiteral("rework");
    bool disputed = false;
    QString resolution = QStringLiteral("open");
    bool isClaim = false;
};

struct PracticeRow
{
    std::optional<QString> agentID;
    std::optional<QString> taskType;
    bool disputed = false;
    QString resolution = QStringLiteral("open");
    bool isClaim = false;
};

struct TaskRow
{
    QString objectId;
    std::optional<QString> agentID;
    std::optional<QString> taskType;
    qint64 criteriaTotal = 0;
    bool completed = false;
};

// One cell for every key a counted row touched.
QHash<Key, Cell> cells(const QList<DefectRow> &defects, const QList<PracticeRow> &practices,
                       const QList<TaskRow> &tasks, const QSet<QString> &reviewedTaskIds);

// The row tooltip that explains one cell.
QString laneExplanation(const Cell &cell);

// The one-line record over one agent's cells; none below the threshold of completed cards.
std::optional<QString> trackRecordLine(const QList<Cell> &cells);
std::optional<QString> trackRecordLine(const QHash<QString, Cell> &cellsByTaskType);

} // namespace DefectFitness

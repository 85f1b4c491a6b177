#pragma once

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <array>
#include <optional>

// How the person likes decisions made, on seven axes of working style, and the directives agents
// are given from it. Pure values and functions.

// Declaration order is the axis order used everywhere; the names are the file and wire values.
enum class DecisionAxis {
    Reversibility,
    Thoroughness,
    Recommendation,
    Interruption,
    Novelty,
    Horizon,
    Detail
};

enum class AxisScope { Output, Process, Communication };

inline constexpr std::array<DecisionAxis, 7> decisionAxes {
    DecisionAxis::Reversibility, DecisionAxis::Thoroughness, DecisionAxis::Recommendation,
    DecisionAxis::Interruption,  DecisionAxis::Novelty,      DecisionAxis::Horizon,
    DecisionAxis::Detail};

QString decisionAxisName(DecisionAxis axis);
// None for anything but the seven names, compared exactly.
std::optional<DecisionAxis> decisionAxisFromName(const QString &name);
AxisScope scopeOf(DecisionAxis axis);
QString axisScopeName(AxisScope scope);

// One axis of a profile on a 0..1 scale, 0.5 meaning no preference: the value set on a slider,
// and the mean of the scenario answers with how far they agree (present together).
struct AxisReading
{
    std::optional<double> stated;
    std::optional<double> inferred;
    std::optional<double> confidence;

    bool operator==(const AxisReading &) const = default;

    struct Inference
    {
        double inferred = 0.5;
        double confidence = 0.5;
        bool operator==(const Inference &) const = default;
    };
    // The mean of the answers and 1 - 2 x their mean absolute deviation (0.5 for one answer);
    // none for no answers.
    static std::optional<Inference> infer(const QList<double> &values);
};

// One answered scenario question: the item's id and the chosen option's value.
struct IntakeAnswer
{
    QString itemId;
    double value = 0.5;
    bool operator==(const IntakeAnswer &) const = default;
};

struct UserDecisionProfile
{
    int version = 1;
    QMap<DecisionAxis, AxisReading> readings;
    std::optional<QDateTime> intakeCompletedAt;
    std::optional<QDateTime> updatedAt;

    bool operator==(const UserDecisionProfile &) const = default;

    // No reading holds a stated or an inferred value.
    bool isEmpty() const;

    // The profile an intake produced: stated values clamped to 0..1, answers grouped by their
    // deck item's axis (unknown ids ignored), both timestamps `now`.
    static UserDecisionProfile fromIntake(const QMap<DecisionAxis, double> &stated,
                                          const QList<IntakeAnswer> &answers, const QDateTime &now);
};

namespace ProfileCompiler {

enum class Provenance { Stated, Inferred };

struct Directive
{
    DecisionAxis axis = DecisionAxis::Reversibility;
    QString text;
    Provenance provenance = Provenance::Stated;
    bool tentative = false;
    bool operator==(const Directive &) const = default;
};

inline const QString header = QStringLiteral("How your human collaborator prefers decisions made:");
inline const QString tentativePrefix = QStringLiteral("Lean this way: ");

// The directive of one axis; none without a value or within 0.12 of the centre.
std::optional<Directive> directive(DecisionAxis axis, const AxisReading &reading);
// In axis order; a persona with its own instructions keeps only the non-output axes.
QList<Directive> directives(const UserDecisionProfile &profile, bool personaHasInstructions);
// The header and one "- " line per directive, joined by line feeds; none without directives.
std::optional<QString> instructions(const UserDecisionProfile &profile,
                                    bool personaHasInstructions);

} // namespace ProfileCompiler

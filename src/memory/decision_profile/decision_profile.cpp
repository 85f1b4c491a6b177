/*
 * Turns a profile of axis readings into the short text an agent is given. A table holds the name,
 * the scope and the two possible sentences of each axis, and the name and scope lookups read from
 * it. In ProfileCompiler, instructions() asks directives() for a list, which asks directive()
 * about one axis at a time, and that picks the sentence for the value's side of 0.5.
 * AxisReading::infer() works earlier on the same path, reducing scenario answers to the mean and
 * confidence that directive() reads. The functions share only constant data, so they can be called
 * in any order.
 */
#include "decision_profile.h"

#include <algorithm>
#include <cmath>

namespace {

struct AxisFacts
{
    const char *name;
    AxisScope scope;
    const char16_t *above; // the text for a value above the centre
    const char16_t *below;
};

// Indexed by the axis's declaration order.
constexpr std::array<AxisFacts, 7> axisFacts {{
    {"reversibility", AxisScope::Process,
     u"Propose before acting. Say what you intend to do and wait for a yes, even on small things.",
     u"Act without asking on anything reversible; show what you did afterwards."},
    {"thoroughness", AxisScope::Output,
     u"Don't show work you wouldn't stake your name on — polish before presenting.",
     u"One solid pass, then show it. Don't iterate to polish unasked."},
    {"recommendation", AxisScope::Output,
     u"Make the call and justify it. Don't hand over a menu of options.",
     u"Lay out the options with their tradeoffs rather than picking one."},
    {"interruption", AxisScope::Process,
     u"Batch questions into one message rather than interrupting as they come up.",
     u"Raise questions as they come up rather than saving them for the end."},
    {"novelty", AxisScope::Output,
     u"Trying a less familiar approach is welcome when it genuinely fits.",
     u"Prefer the approach that's known to work over the novel one."},
    {"horizon", AxisScope::Output,
     u"Favour the version that will still hold up later, even if it takes longer now.",
     u"Solve what's actually in front of you rather than building for a future that may not "
     u"come."},
    {"detail", AxisScope::Communication,
     u"Show your reasoning and what you ruled out, not just the conclusion.",
     u"Lead with the outcome. Detail only if asked."},
}};

// The enum value is used directly as the index, so a new axis needs its table row at the same
// position as well as an entry in decisionAxes.
const AxisFacts &factsOf(DecisionAxis axis)
{
    return axisFacts[static_cast<size_t>(axis)];
}

constexpr double deadZone = 0.12;
// An inferred value below this confidence gets the softer wording. A single answer, at 0.5, falls
// below it.
constexpr double firmConfidence = 0.6;

} // namespace

QString decisionAxisName(DecisionAxis axis)
{
    return QString::fromLatin1(factsOf(axis).name);
}

std::optional<DecisionAxis> decisionAxisFromName(const QString &name)
{
    for (const DecisionAxis axis : decisionAxes) {
        if (name == QLatin1String(factsOf(axis).name))
            return axis;
    }
    return std::nullopt;
}

AxisScope scopeOf(DecisionAxis axis)
{
    return factsOf(axis).scope;
}

QString axisScopeName(AxisScope scope)
{
    switch (scope) {
    case AxisScope::Output:
        return QStringLiteral("output");
    case AxisScope::Process:
        return QStringLiteral("process");
    case AxisScope::Communication:
        return QStringLiteral("communication");
    }
    // Reached only by a value outside the three enumerators.
    return QString();
}

// Answers 0.1 and 0.4 give a mean of 0.25, a mean deviation of 0.15 and so a confidence of 0.7.
// Answers 0.1 and 0.9 give 0.5 with a confidence of 0.2.
std::optional<AxisReading::Inference> AxisReading::infer(const QList<double> &values)
{
    if (values.isEmpty())
        return std::nullopt;
    double sum = 0;
    for (const double value : values)
        sum += value;
    const double mean = sum / double(values.size());
    // One answer deviates from itself by 0, which the formula below would turn into full
    // confidence.
    if (values.size() == 1)
        return Inference {mean, 0.5};
    double deviation = 0;
    for (const double value : values)
        deviation += std::abs(value - mean);
    deviation /= double(values.size());
    // Answers within 0..1 deviate by at most 0.5 on average; the clamp matters for values outside
    // that range.
    return Inference {mean, std::max(0.0, std::min(1.0, 1.0 - 2.0 * deviation))};
}

bool UserDecisionProfile::isEmpty() const
{
    // A reading that holds only a confidence still counts as empty.
    return std::none_of(readings.cbegin(), readings.cend(), [](const AxisReading &reading) {
        return reading.stated || reading.inferred;
    });
}

namespace ProfileCompiler {

std::optional<Directive> directive(DecisionAxis axis, const AxisReading &reading)
{
    double value = 0.5;
    Provenance provenance = Provenance::Stated;
    bool tentative = false;
    // A stated value wins outright: a slider at 0.5 beside an inferred 0.9 gives no directive at
    // all.
    if (reading.stated) {
        value = *reading.stated;
    } else if (reading.inferred) {
        value = *reading.inferred;
        provenance = Provenance::Inferred;
        tentative = !reading.confidence || *reading.confidence < firmConfidence;
    } else {
        return std::nullopt;
    }
    // Exclusive: 0.62 and 0.38 say nothing. Compared to nine places so that a
    // value written as 0.62 is not pushed over the edge by its binary form.
    if (std::round(std::abs(value - 0.5) * 1e9) <= std::round(deadZone * 1e9))
        return std::nullopt;
    const AxisFacts &facts = factsOf(axis);
    // Only the side counts here, not the distance: 0.65 and 1.0 give the same sentence.
    QString text = QString::fromUtf16(value > 0.5 ? facts.above : facts.below);
    if (tentative)
        text.prepend(tentativePrefix);
    return Directive {axis, text, provenance, tentative};
}

QList<Directive> directives(const UserDecisionProfile &profile, bool personaHasInstructions)
{
    QList<Directive> result;
    for (const DecisionAxis axis : decisionAxes) {
        // What remains is reversibility, interruption and detail.
        if (personaHasInstructions && scopeOf(axis) == AxisScope::Output)
            continue;
        const auto found = profile.readings.constFind(axis);
        if (found == profile.readings.cend() || (!found->stated && !found->inferred))
            continue;
        if (std::optional<Directive> made = directive(axis, *found))
            result.append(std::move(*made));
    }
    return result;
}

std::optional<QString> instructions(const UserDecisionProfile &profile, bool personaHasInstructions)
{
    const QList<Directive> list = directives(profile, personaHasInstructions);
    // Keeps the header from standing alone with no lines under it.
    if (list.isEmpty())
        return std::nullopt;
    QStringList lines {header};
    for (const Directive &item : list)
        lines.append(QStringLiteral("- ") + item.text);
    return lines.join(QLatin1Char('\n'));
}

} // namespace ProfileCompiler

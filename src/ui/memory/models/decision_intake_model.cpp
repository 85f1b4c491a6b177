/*
 * Holds the state of one questionnaire run and moves it from step to step. The free functions
 * advanced() and steppedBack() work out a new flow without side effects; the model applies the
 * result and emits changed only when something differs. Answers are kept by question id and
 * sliders by axis, so going back and forth loses neither. previewDirectives() and finish() both
 * start from statedValues() and answerPairs(), so the preview rests on the same input as the saved
 * profile.
 */
#include "decision_intake_model.h"

#include "memory/decision_profile/user_profile_store.h"

#include <QDateTime>
#include <QRandomGenerator>

#include <cmath>
#include <utility>

namespace {

// Fisher–Yates: every order equally likely.
void shuffle(QList<IntakeItem> &items, QRandomGenerator &random)
{
    for (qsizetype i = items.size() - 1; i > 0; --i) {
        // bounded() excludes its upper limit, so i + 1 lets an item stay where it is; without
        // that, some orders could not occur. Lists of zero or one item skip the loop.
        const auto j = qsizetype(random.bounded(quint32(i + 1)));
        std::swap(items[i], items[j]);
    }
}

} // namespace

IntakeFlow advanced(const IntakeFlow &flow)
{
    using Kind = IntakeStep::Kind;
    IntakeFlow next = flow;
    switch (flow.step.kind) {
    case Kind::Intro:
        next.step = IntakeStep::sliders();
        break;
    case Kind::Sliders:
        // An empty deck has no question 0, so the sliders lead straight to done.
        next.step = flow.deckCount > 0 ? IntakeStep::question(0) : IntakeStep::done();
        break;
    case Kind::Question:
        // With a deckCount of 3 the index runs 0, 1, 2; at 2 the test 3 < 3 fails and the flow is
        // done.
        next.step = flow.step.index + 1 < flow.deckCount ? IntakeStep::question(flow.step.index + 1)
                                                         : IntakeStep::done();
        break;
    case Kind::Done:
        // The flow comes back unchanged, which advance() recognises and answers without a signal.
        break;
    }
    return next;
}

IntakeFlow steppedBack(const IntakeFlow &flow)
{
    using Kind = IntakeStep::Kind;
    IntakeFlow previous = flow;
    switch (flow.step.kind) {
    case Kind::Intro:
    case Kind::Done:
        break;
    case Kind::Sliders:
        previous.step = IntakeStep::intro();
        break;
    case Kind::Question:
        previous.step = flow.step.index > 0 ? IntakeStep::question(flow.step.index - 1)
                                            : IntakeStep::sliders();
        break;
    }
    return previous;
}

// m_flow reads the size of m_deck, so m_deck has to stay declared before it: members are
// initialised in declaration order. The generator is kept by reference and is used again for
// swaps, so it must outlive the model's use of it.
DecisionIntakeModel::DecisionIntakeModel(QRandomGenerator &random,
                                         std::optional<QList<IntakeItem>> deck, QObject *parent)
    : QObject(parent)
    , m_random(random)
    , m_deck(deck ? std::move(*deck) : buildDeck(fullRunPerAxis, random))
    , m_flow {.deckCount = int(m_deck.size()), .step = IntakeStep::intro()}
{
    for (const StatedSlider &slider : StatedSlider::all())
        m_sliders.insert(slider.axis, 0.5);
}

QList<IntakeItem> DecisionIntakeModel::buildDeck(int perAxis, QRandomGenerator &random)
{
    QList<IntakeItem> deck;
    if (perAxis <= 0)
        return deck;
    for (DecisionAxis axis : IntakeItem::deckAxes()) {
        QList<IntakeItem> items = IntakeItem::itemsFor(axis);
        // Shuffling the axis's whole list before cutting it makes both the choice and the order
        // random: of five questions with perAxis 2, the first two after the shuffle stay.
        shuffle(items, random);
        deck.append(items.mid(0, std::min<qsizetype>(perAxis, items.size())));
    }
    return deck;
}

std::optional<IntakeItem> DecisionIntakeModel::replacement(DecisionAxis axis,
                                                           const QList<IntakeItem> &deck,
                                                           const QSet<QString> &burned,
                                                           QRandomGenerator &random)
{
    // The question being swapped is still in the deck at this point, so it cannot come back as its
    // own replacement.
    QSet<QString> excluded = burned;
    for (const IntakeItem &item : deck)
        excluded.insert(item.id);
    QList<IntakeItem> candidates;
    for (const IntakeItem &item : IntakeItem::itemsFor(axis)) {
        if (!excluded.contains(item.id))
            candidates.append(item);
    }
    if (candidates.isEmpty())
        return std::nullopt;
    return candidates.at(qsizetype(random.bounded(quint32(candidates.size()))));
}

std::optional<IntakeItem> DecisionIntakeModel::currentItem() const
{
    const IntakeStep &step = m_flow.step;
    if (step.kind != IntakeStep::Kind::Question || step.index < 0 || step.index >= m_deck.size())
        return std::nullopt;
    return m_deck.at(step.index);
}

bool DecisionIntakeModel::canAdvance() const
{
    const std::optional<IntakeItem> item = currentItem();
    // Steps without a question never block; a question needs an answer, and any value counts.
    return !item || m_answers.contains(item->id);
}

void DecisionIntakeModel::answer(const QString &questionId, double value)
{
    const auto found = m_answers.constFind(questionId);
    // Setting the same value again emits nothing, so a control that writes back what it was just
    // shown does not cause another round of updates.
    if (found != m_answers.cend() && *found == value)
        return;
    m_answers.insert(questionId, value);
    Q_EMIT changed();
}

double DecisionIntakeModel::sliderValue(DecisionAxis axis) const
{
    return m_sliders.value(axis, 0.5);
}

void DecisionIntakeModel::setSliderValue(DecisionAxis axis, double value)
{
    const auto found = m_sliders.constFind(axis);
    if (found != m_sliders.cend() && *found == value)
        return;
    m_sliders.insert(axis, value);
    Q_EMIT changed();
}

bool DecisionIntakeModel::canSwap() const
{
    const std::optional<IntakeItem> item = currentItem();
    // The check makes a real draw when a candidate exists, so it moves the shared generator on,
    // and swapCurrent() may pick a different question from the one found here.
    return item && replacement(item->axis, m_deck, m_burned, m_random).has_value();
}

void DecisionIntakeModel::swapCurrent()
{
    const std::optional<IntakeItem> item = currentItem();
    if (!item)
        return;
    std::optional<IntakeItem> next = replacement(item->axis, m_deck, m_burned, m_random);
    if (!next)
        return;
    // The old id is burned so it is not offered again in this run, and its answer is dropped so
    // answerPairs() does not report a question that left the deck. The new question takes the same
    // slot, so deckCount and the current step stay valid.
    m_burned.insert(item->id);
    m_answers.remove(item->id);
    m_deck[m_flow.step.index] = std::move(*next);
    Q_EMIT changed();
}

void DecisionIntakeModel::advance()
{
    const IntakeFlow next = advanced(m_flow);
    if (next == m_flow)
        return;
    m_flow = next;
    Q_EMIT changed();
}

void DecisionIntakeModel::back()
{
    const IntakeFlow previous = steppedBack(m_flow);
    if (previous == m_flow)
        return;
    m_flow = previous;
    Q_EMIT changed();
}

QMap<DecisionAxis, double> DecisionIntakeModel::statedValues() const
{
    QMap<DecisionAxis, double> stated;
    for (auto it = m_sliders.cbegin(); it != m_sliders.cend(); ++it) {
        // A slider near the centre counts as no statement: 0.505 is left out, 0.52 is kept.
        if (std::abs(it.value() - 0.5) > 0.01)
            stated.insert(it.key(), it.value());
    }
    return stated;
}

QList<IntakeAnswer> DecisionIntakeModel::answerPairs() const
{
    QList<IntakeAnswer> pairs;
    // QHash has no fixed order, so the pairs must not be taken as being in deck order.
    for (auto it = m_answers.cbegin(); it != m_answers.cend(); ++it)
        pairs.append({.itemId = it.key(), .value = it.value()});
    return pairs;
}

QList<ProfileCompiler::Directive> DecisionIntakeModel::previewDirectives() const
{
    // This profile exists for the preview only and is discarded on return.
    const UserDecisionProfile profile = UserDecisionProfile::fromIntake(
        statedValues(), answerPairs(), QDateTime::currentDateTimeUtc());
    QList<ProfileCompiler::Directive> directives;
    // Walking decisionAxes gives the directives a fixed order. An axis with neither a stated nor
    // an inferred reading is skipped, and one that yields no directive is left out too.
    for (DecisionAxis axis : decisionAxes) {
        const auto reading = profile.readings.constFind(axis);
        if (reading == profile.readings.cend() || (!reading->stated && !reading->inferred))
            continue;
        if (std::optional<ProfileCompiler::Directive> directive
            = ProfileCompiler::directive(axis, *reading))
            directives.append(*directive);
    }
    return directives;
}

void DecisionIntakeModel::finish(UserProfileStore &store)
{
    store.completeIntake(statedValues(), answerPairs());
}

// One run of the intake over a seeded random source: the decks of the full and the short run,
// the step machine, answers, swaps and their limits, the stated sliders, the preview and what
// reaches the store.
#include "manual_clock.h"
#include "memory/decision_profile/intake_deck.h"
#include "memory/decision_profile/user_profile_store.h"
#include "ui/memory/models/decision_intake_model.h"

#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace decision_intake_model_test {

// A store that records what the intake hands it.
class RecordingProfileStore final : public UserProfileStore
{
public:
    using UserProfileStore::UserProfileStore;
    // Notes the arguments and then runs the real store, so a test can check both the hand-over and
    // the profile that comes of it. A further call overwrites the last values; only the count adds
    // up.
    void completeIntake(const QMap<DecisionAxis, double> &stated,
                        const QList<IntakeAnswer> &answers) override
    {
        ++calls;
        lastStated = stated;
        lastAnswers = answers;
        UserProfileStore::completeIntake(stated, answers);
    }
    int calls = 0;
    QMap<DecisionAxis, double> lastStated;
    QList<IntakeAnswer> lastAnswers;
};

QList<DecisionAxis> axesOf(const QList<IntakeItem> &deck)
{
    QList<DecisionAxis> axes;
    for (const IntakeItem &item : deck)
        axes.append(item.axis);
    return axes;
}

QStringList idsOf(const QList<IntakeItem> &deck)
{
    QStringList ids;
    for (const IntakeItem &item : deck)
        ids.append(item.id);
    return ids;
}

// Walks to question `index` answering each question with its first option.
void walkTo(DecisionIntakeModel &model, int index)
{
    // Needs a model still at the intro. With index equal to the deck's size it ends on done, as
    // walkTo(model, 6) does with six questions; a larger index would dereference an item that is
    // not there.
    model.advance(); // sliders
    model.advance(); // question 0
    for (int i = 0; i < index; ++i) {
        model.answer(model.currentItem()->id, model.currentItem()->options.first().value);
        model.advance();
    }
}

class IntakeModel : public testing::Test
{
protected:
    // The fixed seed makes a test draw the same questions on each run. Drawing changes the
    // generator's state, so an added buildDeck call can change what later ones in the same test
    // give.
    QRandomGenerator random {20261220};
    QTemporaryDir dir;
    TestSupport::ManualClock clock;
    // Built from dir and clock, so it has to stay declared after them: members are constructed in
    // this order and destroyed in reverse.
    RecordingProfileStore store {dir.path(), clock};
};

TEST_F(IntakeModel, FullRunAsksTwelveQuestionsTwoPerAxisGroupedInAxisOrder)
{
    // Given no deck, the model draws the full one itself. Detail, which has a slider, is not among
    // its six axes.
    DecisionIntakeModel model(random);
    ASSERT_EQ(model.deck().size(), 12);
    EXPECT_EQ(model.flow().deckCount, 12);
    EXPECT_EQ(model.flow().step, IntakeStep::intro());
    const QList<DecisionAxis> expected {
        DecisionAxis::Reversibility, DecisionAxis::Reversibility,  DecisionAxis::Thoroughness,
        DecisionAxis::Thoroughness,  DecisionAxis::Recommendation, DecisionAxis::Recommendation,
        DecisionAxis::Interruption,  DecisionAxis::Interruption,   DecisionAxis::Novelty,
        DecisionAxis::Novelty,       DecisionAxis::Horizon,        DecisionAxis::Horizon};
    EXPECT_EQ(axesOf(model.deck()), expected);
    const QStringList ids = idsOf(model.deck());
    // A set drops repeats, so a size of 12 means that no question was drawn twice.
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), 12);
}

TEST_F(IntakeModel, ShortRunAsksOneQuestionPerAxis)
{
    DecisionIntakeModel model(random, DecisionIntakeModel::buildDeck(1, random));
    EXPECT_EQ(model.flow().deckCount, 6);
    EXPECT_EQ(axesOf(model.deck()), IntakeItem::deckAxes());
}

TEST_F(IntakeModel, DecksOfEdgeSizes)
{
    // Counts below one give an empty deck.
    EXPECT_TRUE(DecisionIntakeModel::buildDeck(0, random).isEmpty());
    EXPECT_TRUE(DecisionIntakeModel::buildDeck(-3, random).isEmpty());
    // An axis with fewer questions than asked for gives all of its own.
    EXPECT_EQ(DecisionIntakeModel::buildDeck(9, random).size(), 30);
}

TEST_F(IntakeModel, DrawsDifferOverSeedsAndRepeatForOneSeed)
{
    // One seed needs two generators here, because drawing the first deck moves its generator on.
    QRandomGenerator first(7), again(7), other(8);
    const QStringList a = idsOf(DecisionIntakeModel::buildDeck(5, first));
    EXPECT_EQ(a, idsOf(DecisionIntakeModel::buildDeck(5, again)));
    QStringList inDeckOrder = idsOf(IntakeItem::deck());
    EXPECT_NE(a, inDeckOrder); // shuffled within each axis
    bool differs = false;
    // Draws up to five decks from one generator and stops at the first that differs, so a single
    // chance match with seed 7 does not fail the test.
    for (int i = 0; i < 5 && !differs; ++i)
        differs = a != idsOf(DecisionIntakeModel::buildDeck(5, other));
    EXPECT_TRUE(differs);
}

TEST_F(IntakeModel, StepsRunIntroSlidersQuestionsDoneAndBackKeepsAnswers)
{
    DecisionIntakeModel model(random, DecisionIntakeModel::buildDeck(1, random));
    EXPECT_TRUE(model.canAdvance());
    // There is nothing before the intro, so this call is ignored.
    model.back();
    EXPECT_EQ(model.flow().step, IntakeStep::intro());
    model.advance();
    EXPECT_EQ(model.flow().step, IntakeStep::sliders());
    model.advance();
    EXPECT_EQ(model.flow().step, IntakeStep::question(0));
    EXPECT_FALSE(model.canAdvance());
    // A copy, because the model's current item changes as the steps move.
    const IntakeItem first = *model.currentItem();
    model.answer(first.id, first.options.at(0).value);
    model.answer(first.id, first.options.at(1).value); // the last answer counts
    EXPECT_TRUE(model.canAdvance());
    EXPECT_EQ(model.flow().step, IntakeStep::question(0)); // answering does not move on
    // This goes on to question 1, then back to question 0 and to the sliders. The next advance
    // lands on question 0 again with its answer kept.
    model.advance();
    model.back();
    model.back();
    EXPECT_EQ(model.flow().step, IntakeStep::sliders());
    model.advance();
    EXPECT_EQ(model.answers().value(first.id), first.options.at(1).value);
    // Six rounds answer questions 0 to 5, replacing the first one's earlier answer, and the last
    // advance reaches done.
    for (int i = 0; i < 6; ++i) {
        model.answer(model.currentItem()->id, 0.5);
        model.advance();
    }
    EXPECT_EQ(model.flow().step, IntakeStep::done());
    EXPECT_FALSE(model.currentItem());
    // Once done is reached, neither direction leaves it.
    model.advance();
    model.back();
    EXPECT_EQ(model.flow().step, IntakeStep::done());
}

TEST_F(IntakeModel, EmptyDeckGoesFromSlidersStraightToDone)
{
    // An empty list handed in stays an empty deck; the model does not draw one in its place.
    DecisionIntakeModel model(random, QList<IntakeItem> {});
    EXPECT_EQ(model.flow().deckCount, 0);
    model.advance();
    model.advance();
    EXPECT_EQ(model.flow().step, IntakeStep::done());
    EXPECT_TRUE(model.previewDirectives().isEmpty());
}

struct SwapCase
{
    const char *name;
    int perAxis;
    int swaps; // swaps possible on the first axis before none is left
};

// IntakeModel is already a testing::Test, so the parameter comes through WithParamInterface;
// TestWithParam would bring in a second Test base.
class IntakeSwaps
    : public IntakeModel
    , public testing::WithParamInterface<SwapCase>
{
};

// The first axis has five questions: with two in the deck three are left to swap in, with one in
// the deck four.
TEST_P(IntakeSwaps, RunOutAfterTheAxisQuestionsOutsideTheDeck)
{
    DecisionIntakeModel model(random, DecisionIntakeModel::buildDeck(GetParam().perAxis, random));
    walkTo(model, 0);
    // Starts out with the whole deck, so a swap that brought in the axis's other deck question
    // would fail as well.
    QSet<QString> seen;
    for (const IntakeItem &item : model.deck())
        seen.insert(item.id);
    for (int i = 0; i < GetParam().swaps; ++i) {
        ASSERT_TRUE(model.canSwap()) << "swap " << i;
        const IntakeItem before = *model.currentItem();
        // Answered first, so that the check below can show the answer leaving together with its
        // question.
        model.answer(before.id, before.options.first().value);
        model.swapCurrent();
        const IntakeItem after = *model.currentItem();
        EXPECT_EQ(after.axis, before.axis);
        EXPECT_FALSE(seen.contains(after.id)) << "a question already asked came back";
        seen.insert(after.id);
        EXPECT_TRUE(model.burnedIDs().contains(before.id));
        EXPECT_FALSE(model.answers().contains(before.id));
        // The new question takes the old one's place: neither the step nor the number of questions
        // changes.
        EXPECT_EQ(model.flow().step, IntakeStep::question(0));
        EXPECT_EQ(model.deck().size(), model.flow().deckCount);
    }
    EXPECT_FALSE(model.canSwap());
    const QList<IntakeItem> deck = model.deck();
    // With no question left the call is ignored, and the deck stays the same down to its order.
    model.swapCurrent();
    EXPECT_EQ(model.deck(), deck);
}

INSTANTIATE_TEST_SUITE_P(Runs, IntakeSwaps,
                         testing::Values(SwapCase {"full", 2, 3}, SwapCase {"short", 1, 4}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(IntakeModel, SwapDoesNothingOutsideAQuestion)
{
    DecisionIntakeModel model(random);
    // The model is still at the intro, where no question is current.
    EXPECT_FALSE(model.canSwap());
    const QList<IntakeItem> deck = model.deck();
    model.swapCurrent();
    EXPECT_EQ(model.deck(), deck);
    EXPECT_TRUE(model.burnedIDs().isEmpty());
}

struct StatedCase
{
    const char *name;
    double position;
    // nullopt means that the position leaves no entry in the map at all, not an entry of 0.5.
    std::optional<double> recorded;
};

class IntakeStated
    : public IntakeModel
    , public testing::WithParamInterface<StatedCase>
{
};

TEST_P(IntakeStated, RecordsOnlySlidersMovedBeyondAHundredthOfTheCentre)
{
    DecisionIntakeModel model(random);
    EXPECT_TRUE(model.statedValues().isEmpty());
    EXPECT_EQ(model.sliderValue(DecisionAxis::Detail), 0.5);
    model.setSliderValue(DecisionAxis::Detail, GetParam().position);
    const QMap<DecisionAxis, double> stated = model.statedValues();
    if (GetParam().recorded)
        EXPECT_EQ(stated, (QMap<DecisionAxis, double> {{DecisionAxis::Detail, 0.52}}));
    else
        EXPECT_TRUE(stated.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Positions, IntakeStated,
                         testing::Values(StatedCase {"centre", 0.5, std::nullopt},
                                         StatedCase {"withinAHundredth", 0.505, std::nullopt},
                                         StatedCase {"moved", 0.52, 0.52}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(IntakeModel, PreviewKeepsEveryAxisTheOutputOnesIncluded)
{
    QList<IntakeItem> deck;
    // Picks two known questions by id instead of drawing them, so the expected axes do not depend
    // on the seed.
    for (const QString &id : {QStringLiteral("B1"), QStringLiteral("E1")}) {
        for (const IntakeItem &item : IntakeItem::deck()) {
            if (item.id == id)
                deck.append(item);
        }
    }
    DecisionIntakeModel model(random, deck);
    model.setSliderValue(DecisionAxis::Reversibility, 0.9);
    model.setSliderValue(DecisionAxis::Detail, 0.1);
    // Answers go by id, so they count although the model is still at the intro.
    model.answer(QStringLiteral("B1"), 0.8);
    model.answer(QStringLiteral("E1"), 0.9);
    QList<DecisionAxis> axes;
    for (const ProfileCompiler::Directive &directive : model.previewDirectives())
        axes.append(directive.axis);
    // Reversibility and Detail come from the sliders, the other two axes from the answers. The
    // outer parentheses keep the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ(axes,
              (QList<DecisionAxis> {DecisionAxis::Reversibility, DecisionAxis::Thoroughness,
                                    DecisionAxis::Novelty, DecisionAxis::Detail}));
    EXPECT_TRUE(store.profile().isEmpty()); // nothing saved before finish
    EXPECT_EQ(store.calls, 0);
}

TEST_F(IntakeModel, FinishHandsStatedValuesAndAnswersToTheStoreOnce)
{
    DecisionIntakeModel model(random, DecisionIntakeModel::buildDeck(1, random));
    model.setSliderValue(DecisionAxis::Thoroughness, 0.9);
    walkTo(model, 6);
    ASSERT_EQ(model.flow().step, IntakeStep::done());
    model.finish(store);
    EXPECT_EQ(store.calls, 1);
    // Only the slider that was moved is handed over; untouched ones are left out instead of being
    // sent as 0.5.
    EXPECT_EQ(store.lastStated, (QMap<DecisionAxis, double> {{DecisionAxis::Thoroughness, 0.9}}));
    EXPECT_EQ(store.lastAnswers.size(), 6);
    EXPECT_FALSE(store.profile().isEmpty());
}

} // namespace decision_intake_model_test

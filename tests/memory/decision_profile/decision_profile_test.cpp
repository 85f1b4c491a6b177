// The decision profile's compiler and intake deck: readings, directives, the instruction block,
// the profile an intake makes, and the deck's texts against the golden file.
#include "memory/decision_profile/decision_profile.h"
#include "memory/decision_profile/intake_deck.h"
#include "test_environment.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace decision_profile_test {

namespace {

using ProfileCompiler::Directive;
using ProfileCompiler::Provenance;

// These tests follow a decision profile from answers to the text agents read. Answers to deck
// items are averaged into an inferred value with a confidence, slider positions become stated
// values, and both sit in one AxisReading per axis. The compiler turns a reading into at most one
// directive, then joins the directives under a header, leaving out output axes for a persona with
// its own instructions. The last tests hold the deck and slider texts equal to a golden JSON file
// and check how intake steps and flows compare. The four texts declared here are shared by several
// tables below, so a change of wording is made once.
const QString proposing = QStringLiteral(
    "Propose before acting. Say what you intend to do and wait for a yes, even on small things.");
const QString actingAlone
    = QStringLiteral("Act without asking on anything reversible; show what you did afterwards.");
const QString tryingNew
    = QStringLiteral("Trying a less familiar approach is welcome when it genuinely fits.");
const QString knownToWork
    = QStringLiteral("Prefer the approach that's known to work over the novel one.");

// A fixed time passed into fromIntake, so the timestamps can be compared exactly.
const QDateTime noon(QDate(2026, 3, 4), QTime(12, 0), Qt::UTC);

struct InferCase
{
    const char *name;
    QList<double> values;
    // Empty when there are no answers, since there is nothing to average.
    std::optional<AxisReading::Inference> expected;
};

class Infer : public testing::TestWithParam<InferCase>
{
};

TEST_P(Infer, GivesTheMeanAndHowFarTheAnswersAgree)
{
    const auto got = AxisReading::infer(GetParam().values);
    // This must stop the test on a mismatch, because the block below dereferences the expected
    // value whenever a result came back.
    ASSERT_EQ(got.has_value(), GetParam().expected.has_value());
    if (got) {
        EXPECT_NEAR(got->inferred, GetParam().expected->inferred, 1e-9);
        EXPECT_NEAR(got->confidence, GetParam().expected->confidence, 1e-9);
    }
}

// The expected confidence is one minus twice the mean distance of the answers from their mean, not
// below 0. For 0.1 and 0.4 the mean is 0.25, each answer lies 0.15 away, and 1 - 0.3 gives 0.7. A
// single answer has no spread to measure and gets a flat 0.5, not the 1.0 the formula would give.
INSTANTIATE_TEST_SUITE_P(
    Answers, Infer,
    testing::Values(
        InferCase {"none", {}, std::nullopt},
        InferCase {"one", {0.9}, AxisReading::Inference {0.9, 0.5}},
        InferCase {"agreeing", {0.9, 0.9}, AxisReading::Inference {0.9, 1.0}},
        InferCase {"opposed", {0.1, 0.9}, AxisReading::Inference {0.5, 0.2}},
        InferCase {"close", {0.1, 0.4}, AxisReading::Inference {0.25, 0.7}},
        InferCase {"three", {0.1, 0.5, 0.9}, AxisReading::Inference {0.5, 1.0 - 2.0 * (0.8 / 3.0)}},
        // A spread wider than the scale allows still gives no negative confidence.
        InferCase {"beyondTheScale", {-1.0, 2.0}, AxisReading::Inference {0.5, 0.0}}),
    [](const auto &info) { return std::string(info.param.name); });

struct DirectiveCase
{
    const char *name;
    DecisionAxis axis;
    // Written as {stated, inferred, confidence}, with {} for a missing part: {0.8, {}, {}} is
    // stated only, {{}, 0.9, 0.5} is inferred from answers.
    AxisReading reading;
    std::optional<Directive> expected;
};

class CompileDirective : public testing::TestWithParam<DirectiveCase>
{
};

TEST_P(CompileDirective, PicksTheTextOfTheReadingsSide)
{
    // The whole directive is compared, so a wrong axis, provenance or tentative flag fails the
    // case as surely as a wrong text.
    EXPECT_EQ(ProfileCompiler::directive(GetParam().axis, GetParam().reading), GetParam().expected);
}

// Short names that keep the table below readable. High on Reversibility means proposing first,
// high on Novelty means trying something new.
constexpr auto R = DecisionAxis::Reversibility;
constexpr auto N = DecisionAxis::Novelty;

INSTANTIATE_TEST_SUITE_P(
    Readings, CompileDirective,
    testing::Values(
        DirectiveCase {
            "statedHigh", R, {0.8, {}, {}}, Directive {R, proposing, Provenance::Stated, false}},
        DirectiveCase {
            "statedLow", R, {0.2, {}, {}}, Directive {R, actingAlone, Provenance::Stated, false}},
        DirectiveCase {"nothing", R, {}, std::nullopt},
        DirectiveCase {"confidenceAlone", R, {{}, {}, 1.0}, std::nullopt},
        DirectiveCase {"edgeAbove", R, {0.62, {}, {}}, std::nullopt},
        DirectiveCase {"edgeBelow", R, {0.38, {}, {}}, std::nullopt},
        DirectiveCase {"pastEdgeAbove",
                       R,
                       {0.63, {}, {}},
                       Directive {R, proposing, Provenance::Stated, false}},
        DirectiveCase {"pastEdgeBelow",
                       R,
                       {0.37, {}, {}},
                       Directive {R, actingAlone, Provenance::Stated, false}},
        DirectiveCase {"inferredEdge", N, {{}, 0.62, 1.0}, std::nullopt},
        DirectiveCase {"centre", N, {0.5, {}, {}}, std::nullopt},
        // The person's own word wins even when it says nothing.
        DirectiveCase {"statedCentreHidesInferred", N, {0.55, 0.9, 1.0}, std::nullopt},
        DirectiveCase {"statedBeatsInferred",
                       N,
                       {0.2, 0.9, 1.0},
                       Directive {N, knownToWork, Provenance::Stated, false}},
        DirectiveCase {"oneAnswerIsTentative",
                       N,
                       {{}, 0.9, 0.5},
                       Directive {N, "Lean this way: " + tryingNew, Provenance::Inferred, true}},
        DirectiveCase {"confidenceSixTenthsIsFirm",
                       N,
                       {{}, 0.9, 0.6},
                       Directive {N, tryingNew, Provenance::Inferred, false}},
        DirectiveCase {"justBelowSixTenths",
                       N,
                       {{}, 0.9, 0.59},
                       Directive {N, "Lean this way: " + tryingNew, Provenance::Inferred, true}},
        DirectiveCase {"noConfidenceIsTentative",
                       N,
                       {{}, 0.1, {}},
                       Directive {N, "Lean this way: " + knownToWork, Provenance::Inferred, true}},
        DirectiveCase {"closeAnswers",
                       N,
                       {{}, 0.25, 0.7},
                       Directive {N, knownToWork, Provenance::Inferred, false}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ProfileCompiler, EveryAxisHasBothTextsAndAScope)
{
    // The rows stand in the order of decisionAxes, because the loop compares them by position.
    // Each row holds the axis, its name, its scope, then the text for a high value and the text
    // for a low one.
    const QList<std::tuple<DecisionAxis, const char *, AxisScope, QString, QString>> axes {
        {DecisionAxis::Reversibility, "reversibility", AxisScope::Process, proposing, actingAlone},
        {DecisionAxis::Thoroughness, "thoroughness", AxisScope::Output,
         "Don't show work you wouldn't stake your name on — polish before presenting.",
         "One solid pass, then show it. Don't iterate to polish unasked."},
        {DecisionAxis::Recommendation, "recommendation", AxisScope::Output,
         "Make the call and justify it. Don't hand over a menu of options.",
         "Lay out the options with their tradeoffs rather than picking one."},
        {DecisionAxis::Interruption, "interruption", AxisScope::Process,
         "Batch questions into one message rather than interrupting as they come up.",
         "Raise questions as they come up rather than saving them for the end."},
        {DecisionAxis::Novelty, "novelty", AxisScope::Output, tryingNew, knownToWork},
        {DecisionAxis::Horizon, "horizon", AxisScope::Output,
         "Favour the version that will still hold up later, even if it takes longer now.",
         "Solve what's actually in front of you rather than building for a future that may not "
         "come."},
        {DecisionAxis::Detail, "detail", AxisScope::Communication,
         "Show your reasoning and what you ruled out, not just the conclusion.",
         "Lead with the outcome. Detail only if asked."}};
    // A new axis fails here until it gets a row. Stopping at this point also keeps the loop from
    // indexing past the end of decisionAxes.
    ASSERT_EQ(axes.size(), qsizetype(decisionAxes.size()));
    for (qsizetype i = 0; i < axes.size(); ++i) {
        const auto &[axis, name, scope, above, below] = axes.at(i);
        EXPECT_EQ(decisionAxes.at(size_t(i)), axis);
        EXPECT_EQ(decisionAxisName(axis), QLatin1String(name));
        EXPECT_EQ(decisionAxisFromName(QLatin1String(name)), axis);
        EXPECT_EQ(scopeOf(axis), scope) << name;
        // The arrow needs a directive to be there. 0.9 and 0.1 lie well outside the dead zone, so
        // an axis that has both texts gives one.
        EXPECT_EQ(ProfileCompiler::directive(axis, {0.9, {}, {}})->text, above) << name;
        EXPECT_EQ(ProfileCompiler::directive(axis, {0.1, {}, {}})->text, below) << name;
    }
    // Names are matched exactly: a capital letter, a leading space or an empty name finds no axis.
    for (const char *other : {"latency", "Detail", "", " detail"})
        EXPECT_FALSE(decisionAxisFromName(QLatin1String(other))) << other;
}

// 0.9 is above the dead zone on each axis, so whatever is missing from the compiled list was
// dropped by scope and not by value.
UserDecisionProfile everyAxisStatedHigh()
{
    UserDecisionProfile profile;
    for (const DecisionAxis axis : decisionAxes)
        profile.readings.insert(axis, {0.9, {}, {}});
    return profile;
}

TEST(ProfileCompiler, APersonaWithItsOwnInstructionsKeepsOnlyProcessAndCommunication)
{
    // Reduces directives to their axes, which lets the checks below cover both the selection and
    // its order without repeating the texts.
    const auto axesOf = [](const QList<Directive> &list) {
        QList<DecisionAxis> axes;
        for (const Directive &one : list)
            axes.append(one.axis);
        return axes;
    };
    const UserDecisionProfile profile = everyAxisStatedHigh();
    // Without instructions of the persona's own nothing is dropped, and the list keeps the order
    // of decisionAxes.
    EXPECT_EQ(axesOf(ProfileCompiler::directives(profile, false)),
              QList<DecisionAxis>(decisionAxes.begin(), decisionAxes.end()));
    // With true the four output axes go: Thoroughness, Recommendation, Novelty and Horizon. The
    // three that remain keep their relative order.
    EXPECT_EQ(axesOf(ProfileCompiler::directives(profile, true)),
              (QList<DecisionAxis> {DecisionAxis::Reversibility, DecisionAxis::Interruption,
                                    DecisionAxis::Detail}));
}

TEST(ProfileCompiler, SkipsAxesWithoutAValueAndThoseInsideTheDeadZone)
{
    UserDecisionProfile profile;
    // A reading can be present in the map and still hold no value; it must be skipped like an
    // absent one.
    profile.readings.insert(DecisionAxis::Reversibility, {});
    profile.readings.insert(DecisionAxis::Thoroughness, {0.55, {}, {}});
    profile.readings.insert(DecisionAxis::Detail, {0.1, {}, {}});
    const QList<Directive> list = ProfileCompiler::directives(profile, false);
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list.front().axis, DecisionAxis::Detail);
}

TEST(ProfileCompiler, InstructionsAreTheHeaderAndOneLinePerDirective)
{
    // Without directives there is no block at all, not a header with nothing below it. Callers can
    // therefore test the result itself.
    EXPECT_FALSE(ProfileCompiler::instructions(UserDecisionProfile {}, false));
    UserDecisionProfile quiet;
    quiet.readings.insert(DecisionAxis::Detail, {0.6, {}, {}});
    // Full confidence does not help a value inside the dead zone: 0.45 stays silent.
    quiet.readings.insert(DecisionAxis::Novelty, {{}, 0.45, 1.0});
    EXPECT_FALSE(ProfileCompiler::instructions(quiet, false));
    // Only output axes: nothing is left for a persona with instructions.
    UserDecisionProfile output;
    output.readings.insert(DecisionAxis::Novelty, {0.9, {}, {}});
    EXPECT_TRUE(ProfileCompiler::instructions(output, false));
    EXPECT_FALSE(ProfileCompiler::instructions(output, true));

    UserDecisionProfile two;
    // Novelty goes in first but comes out second, since the lines follow the order of the axes and
    // not of insertion. Its confidence of 0.5 gives the tentative prefix, while the stated 0.2 on
    // Reversibility is written plainly. The block ends without a newline.
    two.readings.insert(DecisionAxis::Novelty, {{}, 0.9, 0.5});
    two.readings.insert(DecisionAxis::Reversibility, {0.2, {}, {}});
    EXPECT_EQ(ProfileCompiler::instructions(two, false),
              QStringLiteral("How your human collaborator prefers decisions made:\n- ")
                  + actingAlone + QStringLiteral("\n- Lean this way: ") + tryingNew);
}

TEST(UserDecisionProfile, IsEmptyWithoutAStatedOrInferredValue)
{
    UserDecisionProfile profile;
    EXPECT_TRUE(profile.isEmpty());
    // A confidence describes an inferred value and counts for nothing without one.
    profile.readings.insert(DecisionAxis::Detail, {{}, {}, 0.7});
    EXPECT_TRUE(profile.isEmpty());
    // A value at the centre says nothing to agents, but the profile holds it.
    profile.readings.insert(DecisionAxis::Horizon, {0.5, {}, {}});
    EXPECT_FALSE(profile.isEmpty());
}

TEST(FromIntake, NothingAnsweredGivesAnEmptyProfileWithBothTimestamps)
{
    // The two empty arguments are the stated slider values and the answers by item id. Finishing
    // an intake is recorded even when everything was skipped, so both timestamps are set although
    // the profile counts as empty.
    const UserDecisionProfile profile = UserDecisionProfile::fromIntake({}, {}, noon);
    EXPECT_EQ(profile.version, 1);
    EXPECT_TRUE(profile.readings.isEmpty());
    EXPECT_TRUE(profile.isEmpty());
    EXPECT_EQ(profile.intakeCompletedAt, noon);
    EXPECT_EQ(profile.updatedAt, noon);
}

TEST(FromIntake, GroupsAnswersByTheirItemsAxisAndClampsStatedValues)
{
    // A1 and A4 both belong to Reversibility and agree on 0.9, giving confidence 1.0; E2 is the
    // only Novelty answer, giving 0.5. Z9, a1 and "A1 " match no item id and are ignored. Had the
    // last two counted as A1, the inferred value would have dropped below 0.9. The stated 1.4 and
    // -0.2 are clamped to 1.0 and 0.0.
    const UserDecisionProfile profile = UserDecisionProfile::fromIntake(
        {{DecisionAxis::Reversibility, 0.3},
         {DecisionAxis::Detail, 1.4},
         {DecisionAxis::Thoroughness, -0.2}},
        {{"A1", 0.9}, {"A4", 0.9}, {"E2", 0.4}, {"Z9", 0.1}, {"a1", 0.1}, {"A1 ", 0.1}}, noon);
    QMap<DecisionAxis, AxisReading> expected {{DecisionAxis::Reversibility, {0.3, 0.9, 1.0}},
                                              {DecisionAxis::Thoroughness, {0.0, {}, {}}},
                                              {DecisionAxis::Novelty, {{}, 0.4, 0.5}},
                                              {DecisionAxis::Detail, {1.0, {}, {}}}};
    EXPECT_EQ(profile.readings, expected);
    // The compiler goes by the stated value.
    EXPECT_EQ(ProfileCompiler::directive(DecisionAxis::Reversibility,
                                         profile.readings.value(DecisionAxis::Reversibility))
                  ->text,
              actingAlone);
}

TEST(IntakeDeck, HoldsFiveItemsForEachAxisButDetail)
{
    // Six axes with five items each. Detail has none, so in an intake it can get a value only from
    // its slider.
    EXPECT_EQ(IntakeItem::deck().size(), 30);
    EXPECT_EQ(IntakeItem::deckAxes(),
              (QList<DecisionAxis> {DecisionAxis::Reversibility, DecisionAxis::Thoroughness,
                                    DecisionAxis::Recommendation, DecisionAxis::Interruption,
                                    DecisionAxis::Novelty, DecisionAxis::Horizon}));
    QStringList thoroughness;
    for (const IntakeItem &item : IntakeItem::itemsFor(DecisionAxis::Thoroughness))
        thoroughness.append(item.id);
    EXPECT_EQ(thoroughness, (QStringList {"B1", "B2", "B3", "B4", "B5"}));
    EXPECT_TRUE(IntakeItem::itemsFor(DecisionAxis::Detail).isEmpty());
}

QJsonObject golden()
{
    QFile file(TestSupport::buildTreePath(QStringLiteral(DECISION_PROFILE_GOLDEN)));
    // An ASSERT cannot be used in a function that returns a value, so a missing file is reported
    // here with its path and the caller goes on with an empty object.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    return QJsonDocument::fromJson(file.readAll()).object();
}

TEST(IntakeDeck, TheDeckAndSlidersEqualTheGoldenFile)
{
    const QJsonObject expected = golden();
    // The deck is rebuilt in the shape of the golden file. The order of items and of options
    // counts, as these are arrays; the order of keys inside an object does not.
    QJsonArray deck;
    for (const IntakeItem &item : IntakeItem::deck()) {
        QJsonArray options;
        for (const IntakeItem::Option &option : item.options)
            options.append(QJsonObject {{"text", option.text}, {"value", option.value}});
        deck.append(QJsonObject {{"id", item.id},
                                 {"axis", decisionAxisName(item.axis)},
                                 {"prompt", item.prompt},
                                 {"options", options}});
    }
    QJsonArray sliders;
    for (const StatedSlider &slider : StatedSlider::all())
        sliders.append(QJsonObject {{"axis", decisionAxisName(slider.axis)},
                                    {"leftAnchor", slider.leftAnchor},
                                    {"rightAnchor", slider.rightAnchor}});
    // Equal sizes come first, so that an item missing from either side cannot go unnoticed in the
    // loop below.
    ASSERT_EQ(deck.size(), expected.value("deck").toArray().size());
    // Comparing item by item lets a failure print the one entry that differs instead of the whole
    // deck.
    for (qsizetype i = 0; i < deck.size(); ++i)
        EXPECT_EQ(deck.at(i), expected.value("deck").toArray().at(i))
            << QJsonDocument(deck.at(i).toObject()).toJson().toStdString();
    EXPECT_EQ(sliders, expected.value("sliders").toArray());
}

TEST(IntakeFlow, StepsCompareTheirIndexOnlyForQuestions)
{
    EXPECT_EQ(IntakeStep::question(2), IntakeStep::question(2));
    EXPECT_NE(IntakeStep::question(2), IntakeStep::question(3));
    // The index 7 is ignored, because only a question step is told apart by its index.
    EXPECT_EQ(IntakeStep::sliders(), (IntakeStep {IntakeStep::Kind::Sliders, 7}));
    EXPECT_NE(IntakeStep::intro(), IntakeStep::done());
    // Flows on the same step still differ when their first member does, here 12 against 6.
    EXPECT_NE((IntakeFlow {12, IntakeStep::intro()}), (IntakeFlow {6, IntakeStep::intro()}));
}

} // namespace

} // namespace decision_profile_test

/*
 * Holds the questions and sliders of the intake and turns a person's responses to them into a
 * profile. The deck and the slider list are function-local statics, built on first use and then
 * handed out by constant reference, so all callers see the same objects. An answer carries only an
 * item id and a value; fromIntake() looks the id up in the deck to learn the axis, collects the
 * values per axis and lets AxisReading::infer() reduce them. Slider positions take a shorter way,
 * clamped and stored as the stated value of their axis.
 */
#include "intake_deck.h"

#include <algorithm>

// The texts are the screen's own and kept verbatim; the golden file of the tests holds them too.
const QList<IntakeItem> &IntakeItem::deck()
{
    // clang-format off
    static const QList<IntakeItem> items {
        {QStringLiteral("A1"), DecisionAxis::Reversibility, QString::fromUtf16(u"You're assembling flat-pack furniture and one step's diagram is ambiguous."), {{QString::fromUtf16(u"Try the interpretation that looks right — worst case, unscrew it"), 0.1}, {QString::fromUtf16(u"Do all the other steps first, then come back to it with more context"), 0.4}, {QString::fromUtf16(u"Look it up online before touching it"), 0.7}, {QString::fromUtf16(u"Ask someone who's built one before starting"), 0.9}}},
        {QStringLiteral("A2"), DecisionAxis::Reversibility, QString::fromUtf16(u"A recipe calls for an ingredient you don't have."), {{QString::fromUtf16(u"Substitute something close and carry on"), 0.1}, {QString::fromUtf16(u"Substitute, but taste-test before committing it to the dish"), 0.4}, {QString::fromUtf16(u"Search whether the substitution works first"), 0.7}, {QString::fromUtf16(u"Make a different recipe"), 0.9}}},
        {QStringLiteral("A3"), DecisionAxis::Reversibility, QString::fromUtf16(u"Your usual route home is closed. The detour sign points one way; your gut says another."), {{QString::fromUtf16(u"Follow your gut — you'll figure it out"), 0.2}, {QString::fromUtf16(u"Follow the sign — it's someone's job to be right about this"), 0.6}, {QString::fromUtf16(u"Pull over and check a map before moving"), 0.9}}},
        {QStringLiteral("A4"), DecisionAxis::Reversibility, QString::fromUtf16(u"A new appliance — a rice cooker, a microwave — has a button you don't recognise."), {{QString::fromUtf16(u"Press it and see what happens"), 0.1}, {QString::fromUtf16(u"Try it once with nothing inside"), 0.4}, {QString::fromUtf16(u"Check the manual first"), 0.7}, {QString::fromUtf16(u"Leave it alone until someone shows you"), 0.9}}},
        {QStringLiteral("A5"), DecisionAxis::Reversibility, QString::fromUtf16(u"You're meeting a friend at a big station and can't find the exit they meant."), {{QString::fromUtf16(u"Take the nearest exit and walk from there"), 0.15}, {QString::fromUtf16(u"Head toward where it should be, checking as you go"), 0.4}, {QString::fromUtf16(u"Stop and study the station map first"), 0.7}, {QString::fromUtf16(u"Call them before moving anywhere"), 0.9}}},
        {QStringLiteral("B1"), DecisionAxis::Thoroughness, QString::fromUtf16(u"You're cooking for guests and the sauce is 85% right with 20 minutes left."), {{QString::fromUtf16(u"Serve it — nobody but you will notice"), 0.1}, {QString::fromUtf16(u"One fix attempt, then serve either way"), 0.4}, {QString::fromUtf16(u"Keep adjusting even if dinner runs a bit late"), 0.8}}},
        {QStringLiteral("B2"), DecisionAxis::Thoroughness, QString::fromUtf16(u"You're wrapping a gift and the paper creases badly on one corner."), {{QString::fromUtf16(u"It's the gift that matters — done"), 0.1}, {QString::fromUtf16(u"Patch the corner with a ribbon over it"), 0.4}, {QString::fromUtf16(u"Re-wrap it"), 0.9}}},
        {QStringLiteral("B3"), DecisionAxis::Thoroughness, QString::fromUtf16(u"You finish a jigsaw and find one piece slightly forced into a near-fit spot."), {{QString::fromUtf16(u"Leave it — it's 99.9% a picture"), 0.1}, {QString::fromUtf16(u"Fix that piece and any obvious neighbours"), 0.5}, {QString::fromUtf16(u"Backtrack until you find where the real piece went"), 0.9}}},
        {QStringLiteral("B4"), DecisionAxis::Thoroughness, QString::fromUtf16(u"A guest arrives in ten minutes and the place is half-tidied."), {{QString::fromUtf16(u"Make the visible parts presentable and call it done"), 0.1}, {QString::fromUtf16(u"Visible parts, plus the one cupboard they might open"), 0.5}, {QString::fromUtf16(u"Tidy it properly — they can wait a few minutes"), 0.9}}},
        {QStringLiteral("B5"), DecisionAxis::Thoroughness, QString::fromUtf16(u"A message you're about to send has a small typo that doesn't change the meaning."), {{QString::fromUtf16(u"Send it — everyone knows what you meant"), 0.1}, {QString::fromUtf16(u"Fix it if you spot it before it goes"), 0.5}, {QString::fromUtf16(u"Fix it, then re-read the whole message once more"), 0.9}}},
        {QStringLiteral("C1"), DecisionAxis::Recommendation, QString::fromUtf16(u"A well-travelled friend helps plan your trip. You'd rather they:"), {{QString::fromUtf16(u"Hand you the one itinerary they'd personally pick"), 0.9}, {QString::fromUtf16(u"Give two or three itineraries with tradeoffs"), 0.4}, {QString::fromUtf16(u"List everything worth seeing and let you assemble it"), 0.1}}},
        {QStringLiteral("C2"), DecisionAxis::Recommendation, QString::fromUtf16(u"At a restaurant known for one dish, you:"), {{QString::fromUtf16(u"Order the famous thing — that's why you came"), 0.8}, {QString::fromUtf16(u"Ask the server to pick between two you're eyeing"), 0.5}, {QString::fromUtf16(u"Read the whole menu, then decide yourself"), 0.1}}},
        {QStringLiteral("C3"), DecisionAxis::Recommendation, QString::fromUtf16(u"You're buying a mattress. You'd rather the salesperson:"), {{QString::fromUtf16(u"Ask three questions and point at one mattress"), 0.9}, {QString::fromUtf16(u"Narrow it to a shortlist you test"), 0.5}, {QString::fromUtf16(u"Leave you alone to try everything"), 0.1}}},
        {QStringLiteral("C4"), DecisionAxis::Recommendation, QString::fromUtf16(u"You ask a local for somewhere to eat nearby. You want:"), {{QString::fromUtf16(u"The one place they'd go themselves"), 0.9}, {QString::fromUtf16(u"Two or three places, with what each is like"), 0.5}, {QString::fromUtf16(u"Point me at the street with all the food — I'll wander"), 0.1}}},
        {QStringLiteral("C5"), DecisionAxis::Recommendation, QString::fromUtf16(u"A friend who knows phones well is helping you pick a new one. You want them to:"), {{QString::fromUtf16(u"Tell you which one to buy"), 0.9}, {QString::fromUtf16(u"Shortlist two or three and compare them"), 0.5}, {QString::fromUtf16(u"Explain the tradeoffs and let you decide"), 0.1}}},
        {QStringLiteral("D1"), DecisionAxis::Interruption, QString::fromUtf16(u"A contractor renovating your kitchen hits small ambiguities through the day. You'd prefer:"), {{QString::fromUtf16(u"A text each time one comes up"), 0.1}, {QString::fromUtf16(u"They decide the small ones, save the rest for one evening call"), 0.5}, {QString::fromUtf16(u"They decide everything within budget and show you at the end"), 0.9}}},
        {QStringLiteral("D2"), DecisionAxis::Interruption, QString::fromUtf16(u"A friend borrows your car for a week and something minor needs attention."), {{QString::fromUtf16(u"Check with you before doing anything to your car"), 0.1}, {QString::fromUtf16(u"Just handle it and mention it when they return it"), 0.8}}},
        {QStringLiteral("D3"), DecisionAxis::Interruption, QString::fromUtf16(u"A travel agent booking a complex trip finds a hotel unavailable mid-booking."), {{QString::fromUtf16(u"Call you right then with alternatives"), 0.2}, {QString::fromUtf16(u"Book the closest equivalent and flag it in the confirmation"), 0.8}}},
        {QStringLiteral("D4"), DecisionAxis::Interruption, QString::fromUtf16(u"Someone is picking up groceries for you and one item is out of stock."), {{QString::fromUtf16(u"Message you about each substitution"), 0.15}, {QString::fromUtf16(u"Swap the cheap things themselves, ask about the expensive ones"), 0.5}, {QString::fromUtf16(u"Use their judgement and tell you at the end"), 0.9}}},
        {QStringLiteral("D5"), DecisionAxis::Interruption, QString::fromUtf16(u"You lend a neighbour a tool and it develops a small fault while they have it."), {{QString::fromUtf16(u"You'd want to hear about it right away"), 0.1}, {QString::fromUtf16(u"They sort it out and mention it when they return it"), 0.8}}},
        {QStringLiteral("E1"), DecisionAxis::Novelty, QString::fromUtf16(u"Choosing tonight's restaurant, you lean toward:"), {{QString::fromUtf16(u"The new place that just opened"), 0.9}, {QString::fromUtf16(u"The favourite, but ordering something you've never tried"), 0.5}, {QString::fromUtf16(u"The reliable favourite"), 0.1}}},
        {QStringLiteral("E2"), DecisionAxis::Novelty, QString::fromUtf16(u"Your phone offers a major OS update the day it releases."), {{QString::fromUtf16(u"Update immediately"), 0.9}, {QString::fromUtf16(u"Wait a week or two for the dust to settle"), 0.4}, {QString::fromUtf16(u"Update when it stops asking nicely"), 0.1}}},
        {QStringLiteral("E3"), DecisionAxis::Novelty, QString::fromUtf16(u"Packing for a trip, your approach to the itinerary is:"), {{QString::fromUtf16(u"A loose list — the good stuff is what you stumble into"), 0.8}, {QString::fromUtf16(u"Mornings planned, afternoons open"), 0.5}, {QString::fromUtf16(u"Booked and scheduled before you leave"), 0.1}}},
        {QStringLiteral("E4"), DecisionAxis::Novelty, QString::fromUtf16(u"A food stall is selling a snack you've never seen before."), {{QString::fromUtf16(u"Try it — that's the point"), 0.9}, {QString::fromUtf16(u"Ask what's in it, then maybe"), 0.5}, {QString::fromUtf16(u"Stick with something you know"), 0.1}}},
        {QStringLiteral("E5"), DecisionAxis::Novelty, QString::fromUtf16(u"An app you use every day moves everything around in a redesign."), {{QString::fromUtf16(u"Explore the new layout — maybe it's better"), 0.8}, {QString::fromUtf16(u"Learn just the parts you need and move on"), 0.5}, {QString::fromUtf16(u"Look for a way to get the old layout back"), 0.1}}},
        {QStringLiteral("F1"), DecisionAxis::Horizon, QString::fromUtf16(u"A kitchen drawer sticks."), {{QString::fromUtf16(u"Jiggle-lift it the special way — it works fine"), 0.1}, {QString::fromUtf16(u"Wax the runners this weekend"), 0.5}, {QString::fromUtf16(u"Take it apart and fix the rail properly, even if that eats an afternoon"), 0.9}}},
        {QStringLiteral("F2"), DecisionAxis::Horizon, QString::fromUtf16(u"Buying winter boots, you gravitate to:"), {{QString::fromUtf16(u"The pair that's good enough for this winter at a great price"), 0.2}, {QString::fromUtf16(u"The expensive pair that'll last ten years"), 0.9}}},
        {QStringLiteral("F3"), DecisionAxis::Horizon, QString::fromUtf16(u"You're organising a garage."), {{QString::fromUtf16(u"Clear a working path — done in an hour"), 0.1}, {QString::fromUtf16(u"Sort the high-traffic zones properly, leave the rest"), 0.5}, {QString::fromUtf16(u"Shelving, labels, the whole system"), 0.9}}},
        {QStringLiteral("F4"), DecisionAxis::Horizon, QString::fromUtf16(u"A sandal strap keeps slipping loose."), {{QString::fromUtf16(u"Knot it — works for today"), 0.1}, {QString::fromUtf16(u"Stitch or glue it this week"), 0.5}, {QString::fromUtf16(u"Have it repaired properly, or replace the pair"), 0.9}}},
        {QStringLiteral("F5"), DecisionAxis::Horizon, QString::fromUtf16(u"Your phone says storage is full."), {{QString::fromUtf16(u"Delete a few big files and carry on"), 0.1}, {QString::fromUtf16(u"Clear out the apps and photos you don't use"), 0.5}, {QString::fromUtf16(u"Set up backup properly so it stops happening"), 0.9}}},
    };
    // clang-format on
    return items;
}

// Worked out from the deck itself, so an axis appears here as soon as one item names it and there
// is no second list to keep in step. The result follows decisionAxes rather than the order of the
// deck. Today that gives reversibility, thoroughness, recommendation, interruption, novelty and
// horizon.
QList<DecisionAxis> IntakeItem::deckAxes()
{
    QList<DecisionAxis> axes;
    for (const DecisionAxis axis : decisionAxes) {
        // The two deck() calls may supply the two ends of one range only because they return a
        // reference to the same static list; with a list returned by value the iterators would
        // belong to different objects. The search stops at the first match, so reversibility is
        // settled by A1 and horizon by F1, the 26th item, while detail runs through all thirty.
        if (std::any_of(deck().cbegin(), deck().cend(),
                        [axis](const IntakeItem &item) { return item.axis == axis; }))
            axes.append(axis);
    }
    return axes;
}

// Gives copies, so a caller may shuffle, shorten or edit the result without touching the shared
// deck. For interruption the list is D1 to D5. An axis without items gives an empty list rather
// than an error, so a caller that picks from the result has to allow for that.
QList<IntakeItem> IntakeItem::itemsFor(DecisionAxis axis)
{
    QList<IntakeItem> items;
    for (const IntakeItem &item : deck()) {
        if (item.axis == axis)
            items.append(item);
    }
    return items;
}

// The order is the one listed here, not the axis order, so a slider should be matched to its value
// by its axis and not by its position in decisionAxes. The left text must describe the low end and
// the right text the high end in the same sense as the compiler's sentences. For detail, a
// position of 0.9 leads to the directive to show the reasoning, which agrees with the right
// anchor; swapped anchors would make the agent do the opposite of what was chosen.
const QList<StatedSlider> &StatedSlider::all()
{
    // clang-format off
    static const QList<StatedSlider> sliders {
        {DecisionAxis::Thoroughness, QString::fromUtf16(u"Ship the first working version — I'll say if it needs another pass"), QString::fromUtf16(u"Don't show me anything you wouldn't stake your name on")},
        {DecisionAxis::Reversibility, QString::fromUtf16(u"Decide anything reversible yourself and show me what you did"), QString::fromUtf16(u"Propose first, wait for my yes")},
        {DecisionAxis::Detail, QString::fromUtf16(u"Give me the outcome in a sentence"), QString::fromUtf16(u"Walk me through what you found and why")},
    };
    // clang-format on
    return sliders;
}

UserDecisionProfile UserDecisionProfile::fromIntake(const QMap<DecisionAxis, double> &stated,
                                                    const QList<IntakeAnswer> &answers,
                                                    const QDateTime &now)
{
    // The values of the answers, grouped by axis. An axis has an entry only once an answer for it
    // has been matched.
    QMap<DecisionAxis, QList<double>> answered;
    // Each entry in the list counts on its own, also when two name the same item: A1 given twice
    // at 0.1 yields a confidence of 1.0, where a single entry yields 0.5. A caller that lets
    // people change an answer should therefore pass only the last one.
    for (const IntakeAnswer &answer : answers) {
        const auto &items = IntakeItem::deck();
        // Ids are compared exactly, including case, and the first match is taken, so ids in the
        // deck have to stay unique. Changing the id of an item makes answers that carry the old
        // one count for nothing.
        const auto item = std::find_if(items.cbegin(), items.cend(), [&](const IntakeItem &one) {
            return one.id == answer.itemId;
        });
        // An answer without an item is dropped here and the others still count. The value is taken
        // from the answer as it stands and is not looked up among the item's options.
        if (item != items.cend())
            answered[item->axis].append(answer.value);
    }
    UserDecisionProfile profile;
    // Goes through all seven axes, not only those of the deck, because detail has a slider but no
    // questions and would otherwise lose its stated value.
    for (const DecisionAxis axis : decisionAxes) {
        // Fresh for each axis, so that an axis without a slider value or answers does not inherit
        // those of the one before.
        AxisReading reading;
        // Looks the axis up without adding it, so a missing slider leaves the stated value unset
        // instead of turning into 0. Out-of-range positions go to the nearer end: -0.2 becomes 0
        // and 1.3 becomes 1.
        if (const auto found = stated.constFind(axis); found != stated.cend())
            reading.stated = std::max(0.0, std::min(1.0, *found));
        // An axis without answers yields an empty list from value(), for which infer() returns
        // nothing. Mean and confidence are thus set together or not at all, and an axis with only
        // a slider has neither.
        if (const auto inference = AxisReading::infer(answered.value(axis))) {
            reading.inferred = inference->inferred;
            reading.confidence = inference->confidence;
        }
        // Axes with nothing to say are left out, so the map holds no empty readings. With no
        // slider values and no matching answers the map stays empty and isEmpty() is true.
        if (reading.stated || reading.inferred)
            profile.readings.insert(axis, reading);
    }
    // Set even when no reading was made, which tells an intake finished without answers from a
    // profile that never had one. The version keeps its default.
    profile.intakeCompletedAt = now;
    profile.updatedAt = now;
    return profile;
}

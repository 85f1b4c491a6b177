#pragma once

#include "memory/decision_profile/decision_profile.h"

#include <QList>
#include <QString>

// The fixed content of the decision intake: thirty everyday scenario questions on six axes and
// three sliders stating a position outright, with the types of the intake's progress.

struct IntakeItem
{
    struct Option
    {
        QString text;
        double value = 0.5; // on the item's axis, oriented as the compiler's texts
        bool operator==(const Option &) const = default;
    };

    QString id; // a letter for the axis (A to F) and a digit
    DecisionAxis axis = DecisionAxis::Reversibility;
    QString prompt;
    QList<Option> options; // two to four, in the order shown

    bool operator==(const IntakeItem &) const = default;

    // The thirty items, five per axis from reversibility to horizon, A1 to F5.
    static const QList<IntakeItem> &deck();
    // The axes with at least one item, in axis order (all but detail).
    static QList<DecisionAxis> deckAxes();
    // The items of one axis in deck order; none for detail.
    static QList<IntakeItem> itemsFor(DecisionAxis axis);
};

struct StatedSlider
{
    DecisionAxis axis = DecisionAxis::Reversibility;
    QString leftAnchor; // the 0 end
    QString rightAnchor; // the 1 end

    bool operator==(const StatedSlider &) const = default;

    // Thoroughness, reversibility, detail.
    static const QList<StatedSlider> &all();
};

// One screen of the intake; `index` only means something for a question.
struct IntakeStep
{
    enum class Kind { Question, Intro, Sliders, Done };

    Kind kind = Kind::Intro;
    int index = 0;

    static IntakeStep question(int index) { return {Kind::Question, index}; }
    static IntakeStep intro() { return {Kind::Intro, 0}; }
    static IntakeStep sliders() { return {Kind::Sliders, 0}; }
    static IntakeStep done() { return {Kind::Done, 0}; }

    bool operator==(const IntakeStep &other) const
    {
        return kind == other.kind && (kind != Kind::Question || index == other.index);
    }
};

struct IntakeFlow
{
    int deckCount = 0; // the questions chosen for this intake
    IntakeStep step;

    bool operator==(const IntakeFlow &) const = default;
};

#pragma once

#include "memory/decision_profile/intake_deck.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

class QRandomGenerator;

// The intake's step transitions: intro, sliders, each question, done (Back stops at the intro
// and never leaves done).
IntakeFlow advanced(const IntakeFlow &flow);
IntakeFlow steppedBack(const IntakeFlow &flow);
class UserProfileStore;

// One run of the decision-profile intake: the questions drawn for it, the slider positions,
// the answers so far, the questions swapped out and the step the person is on. Nothing reaches
// the profile before `finish`. Random choices come from the source it is given (the system's in
// the program, a seeded one in tests). Main thread.
class DecisionIntakeModel final : public QObject
{
    Q_OBJECT
public:
    // The full run's deck: two questions per axis.
    static constexpr int fullRunPerAxis = 2;

    // Without a deck, draws the full run's.
    explicit DecisionIntakeModel(QRandomGenerator &random,
                                 std::optional<QList<IntakeItem>> deck = std::nullopt,
                                 QObject *parent = nullptr);

    // Up to `perAxis` questions of each axis the scenario deck asks about, grouped by axis in
    // axis order, chosen and ordered at random within an axis.
    static QList<IntakeItem> buildDeck(int perAxis, QRandomGenerator &random);
    // A question of `axis` neither in `deck` nor burned, chosen at random; none when none is
    // left.
    static std::optional<IntakeItem> replacement(DecisionAxis axis, const QList<IntakeItem> &deck,
                                                 const QSet<QString> &burned,
                                                 QRandomGenerator &random);

    const IntakeFlow &flow() const { return m_flow; }
    const QList<IntakeItem> &deck() const { return m_deck; }
    const QHash<QString, double> &answers() const { return m_answers; }
    const QSet<QString> &burnedIDs() const { return m_burned; }

    std::optional<IntakeItem> currentItem() const;
    bool canAdvance() const;
    void answer(const QString &questionId, double value);
    // A stated slider's position (0.5 while unset) and its move.
    double sliderValue(DecisionAxis axis) const;
    void setSliderValue(DecisionAxis axis, double value);
    bool canSwap() const;
    void swapCurrent();
    // The step transitions, applied to the flow.
    void advance();
    void back();
    // The sliders moved more than 0.01 away from the centre.
    QMap<DecisionAxis, double> statedValues() const;
    QList<IntakeAnswer> answerPairs() const;
    // What agents would be told if the person saved now, every axis kept.
    QList<ProfileCompiler::Directive> previewDirectives() const;
    // Hands the stated values and the answers to the store, which builds, saves and announces
    // the profile.
    void finish(UserProfileStore &store);

Q_SIGNALS:
    void changed();

private:
    QRandomGenerator &m_random;
    QList<IntakeItem> m_deck;
    IntakeFlow m_flow;
    QMap<DecisionAxis, double> m_sliders;
    QHash<QString, double> m_answers;
    QSet<QString> m_burned;
};

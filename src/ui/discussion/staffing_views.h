/*
 * Declares the widgets through which a person answers waiting staffing plans: a popover with
 * cards, and the card with its row pickers and two buttons. A card reports through callbacks that
 * return a QCoro task of bool, so an answer may finish later than the click; flags on the card
 * record an answer under way and a failed one. The popover's callbacks also take the plan, because
 * one pair serves the cards of different plans.
 */
#pragma once

#include "discussion/discussion_agent.h"
#include "discussion/staffing_plans.h"
#include "foundation/hook.h"
#include "ui/discussion/models/staffing_models.h"

#include <QCoroTask>
#include <QHash>
#include <QLabel>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class PersonaReading;
class TWText;
class WorkspaceRosterStore;

// One waiting staffing plan: a picker per row (the room team's personas, or nobody), then
// "Create the board" or dismiss. It hands the choices to its host, which sends the answer.
class StaffingPlanCard final : public QWidget
{
    Q_OBJECT
public:
    using OnConfirm = std::function<QCoro::Task<bool>(QList<StaffingAssignment> assignments)>;
    using OnDismiss = std::function<QCoro::Task<bool>()>;

    // The plan, candidates and roster are held by value, so later changes to the caller's lists
    // don't reach an existing card. The roster store is held by reference and must outlive the
    // card.
    StaffingPlanCard(ParsedStaffingPlan plan, QList<StaffingCandidate> candidates,
                     QList<DiscussionAgent> roster, OnConfirm onConfirm, OnDismiss onDismiss,
                     const WorkspaceRosterStore &rosterStore, const PersonaReading &recipes,
                     QWidget *parent = nullptr);

    const ParsedStaffingPlan &plan() const { return m_plan; }
    // The row's current choice: what the person picked, else the proposal.
    QString choice(const QString &rowKey) const;
    void choose(const QString &rowKey, const QString &recipeId);
    QList<StaffingAssignment> assignments() const;
    // Covers both answers, so a confirm under way also counts as busy for a dismiss, and the other
    // way round.
    bool busy() const { return m_submitting || m_dismissing; }
    bool failed() const { return m_failed; }
    void confirm();
    void dismiss();
    QToolButton *picker(const QString &rowKey) const;
    QPushButton *confirmButton() const { return m_confirm; }
    QPushButton *dismissButton() const { return m_dismiss; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    // A QCoro task can suspend and resume later from the event loop. Code that touches a member
    // after such a pause needs the card to be still alive.
    QCoro::Task<> doConfirm();
    QCoro::Task<> doDismiss();
    void refresh();

    ParsedStaffingPlan m_plan;
    QList<StaffingCandidate> m_candidates;
    QList<DiscussionAgent> m_roster;
    OnConfirm m_onConfirm;
    OnDismiss m_onDismiss;
    const WorkspaceRosterStore &m_rosterStore;
    Required<QString(const QString &)> m_nameOf;
    // Picks by row key. A key absent here has no pick yet, which is when the proposal applies.
    QHash<QString, QString> m_chosen;
    bool m_submitting = false;
    bool m_dismissing = false;
    bool m_failed = false;
    QLabel *m_author = nullptr;
    // Raw pointers by row key: the hash doesn't delete the buttons, and an entry is usable only
    // while its button exists.
    QHash<QString, QToolButton *> m_pickers;
    TWText *m_failure = nullptr;
    QPushButton *m_confirm = nullptr;
    QPushButton *m_dismiss = nullptr;
};

// The popover of waiting staffing plans, one card each; it keeps no state of its own.
class StaffingPlansPopover final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int popoverWidth = 440;

    using OnConfirm = std::function<QCoro::Task<bool>(ParsedStaffingPlan plan,
                                                      QList<StaffingAssignment> assignments)>;
    using OnDismiss = std::function<QCoro::Task<bool>(ParsedStaffingPlan plan)>;

    // The store must outlive the cards too, since a card keeps a reference to it.
    StaffingPlansPopover(QList<ParsedStaffingPlan> pending,
                         QHash<QString, QList<StaffingCandidate>> candidatesByPlan,
                         QList<DiscussionAgent> roster, OnConfirm onConfirm, OnDismiss onDismiss,
                         std::function<void()> onClose, const WorkspaceRosterStore &rosterStore,
                         const PersonaReading &recipes, QWidget *parent = nullptr);

    QList<StaffingPlanCard *> cards() const { return m_cards; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<StaffingPlanCard *> m_cards;
};

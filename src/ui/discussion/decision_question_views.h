#pragma once

#include "discussion/decision_asks.h"
#include "discussion/permission_request.h"
#include "foundation/hook.h"
#include "models/decision_card_model.h"

#include <QAbstractButton>
#include <QFrame>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;
class TWLoader;
class WorkspaceRosterStore;

// One option of a question card: a rounded, clickable row with its label, detail, the
// suggestion line and the spinner of a pick in flight.
class DecisionOptionRow : public QAbstractButton
{
    Q_OBJECT

public:
    DecisionOptionRow(DecisionCardModel &model, DecisionOption option, QWidget *parent = nullptr);

    const DecisionOption &option() const { return m_option; }
    void refresh();

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeSpinner();

    DecisionCardModel &m_model;
    DecisionOption m_option;
    TWLoader *m_spinner;
};

// One question with its options, the hand-back row and the write-in button. Follows the
// roster for its source label.
class DecisionQuestionCard : public QWidget
{
    Q_OBJECT

public:
    DecisionQuestionCard(ParsedDecisionRequest request, DecisionCardModel::Choose onChoose,
                         Hook<void()> onWriteInstead, WorkspaceRosterStore &roster,
                         QWidget *parent = nullptr);

    DecisionCardModel &model() { return *m_model; }
    QList<DecisionOptionRow *> optionRows() const { return m_rows; }
    QPushButton *writeInButton() const { return m_writeIn; }
    QLabel *failureLine() const { return m_failure; }
    QLabel *sourceChip() const { return m_chip; }

private:
    void refresh();

    DecisionCardModel *m_model;
    WorkspaceRosterStore &m_roster;
    QLabel *m_chip;
    QList<DecisionOptionRow *> m_rows;
    QPushButton *m_writeIn;
    QLabel *m_failure;
};

// The popover of questions waiting on the person: the current question's card under a header
// with the count behind it, "Skip" and close. 380 wide.
class DecisionQuestionsPopover : public QFrame
{
    Q_OBJECT

public:
    // An option's button (true once the choice is recorded), "Write instead", "Skip" and the
    // close button.
    struct Callbacks
    {
        Required<QCoro::Task<bool>(ParsedDecisionRequest, DecisionOption)> onChoose;
        Required<void(ParsedDecisionRequest)> onWriteInstead;
        Required<void(ParsedDecisionRequest)> onSkip;
        Required<void()> onClose;
        // The pending permission a "perm:" question names, shown under the question; none
        // when nothing is pending.
        Required<std::optional<PermissionRequest>(const ParsedDecisionRequest &)> permissionFor;
    };

    DecisionQuestionsPopover(DiscussionDecisions::DecisionQueue queue, Callbacks callbacks,
                             WorkspaceRosterStore &roster, QWidget *parent = nullptr);

    // A new queue; the card is rebuilt only when the current question changes.
    void setQueue(DiscussionDecisions::DecisionQueue queue);
    DecisionQuestionCard *card() const { return m_card; }

private:
    void rebuildHeader();

    DiscussionDecisions::DecisionQueue m_queue;
    Callbacks m_callbacks;
    WorkspaceRosterStore &m_roster;
    QLabel *m_remaining;
    QPushButton *m_skip;
    QVBoxLayout *m_cardColumn;
    DecisionQuestionCard *m_card = nullptr;
};

// The capsule under an answered question with the answer's one-line summary.
class DecisionAnswerReceipt : public QWidget
{
    Q_OBJECT

public:
    DecisionAnswerReceipt(const DecisionAnswer &answer, const std::optional<QString> &currentUserId,
                          QWidget *parent = nullptr);
};

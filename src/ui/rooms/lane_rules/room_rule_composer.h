#pragma once

#include "rooms/ports/room_rules_binding.h"
#include "ui/rooms/lane_rules/rule_draft.h"

#include <QWidget>

class HelpLinks;
class QLineEdit;
class QMenu;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class RoomRuleRefusalPanel;
class TWText;

// The form in which the person writes one lane or board rule, or changes or deletes one: the
// moment, then the verb, then the details with a preview of the rule in words. It edits its own
// copy of the draft and never writes to the store: it reports a runnable rule to save, an id to
// delete, or a cancel. Rule sentences and card titles are plain text.
class RoomRuleComposer final : public QWidget
{
    Q_OBJECT
public:
    enum class Step { Moment, Verb, Editor };

    RoomRuleComposer(RuleDraft draft, RoomRulesBinding binding, HelpLinks &help,
                     QWidget *parent = nullptr);

    const RuleDraft &draft() const { return m_draft; }
    Step step() const;

    // The verbs a moment offers, in menu order.
    static QList<RoomBoardRules::RuleAction::Verb> verbs(RoomBoardRules::RuleMoment moment);
    static QString verbTitle(RoomBoardRules::RuleAction::Verb verb);
    static QString verbSubtitle(RoomBoardRules::RuleAction::Verb verb);
    static QString filterMenuTitle(RoomBoardRules::RuleFilter::Kind kind);
    static const QList<qint64> &staleDurations();

    // The parts tests and the screenshots reach.
    QList<QPushButton *> momentRows() const { return m_momentRows; }
    QList<QPushButton *> verbRows() const { return m_verbRows; }
    TWText *verbHeader() const { return m_verbHeader; }
    QToolButton *momentButton() const { return m_momentButton; }
    QToolButton *verbButton() const { return m_verbButton; }
    QToolButton *agentButton() const { return m_agentButton; }
    QToolButton *laneButton() const { return m_laneButton; }
    QToolButton *filterButton() const { return m_filterButton; }
    QLineEdit *textField() const { return m_textField; }
    QLineEdit *wordsField() const { return m_wordsField; }
    QLineEdit *filterValueField() const { return m_filterValue; }
    QPushButton *conditionButton() const { return m_addCondition; }
    QWidget *wordsRow() const { return m_wordsRow; }
    TWText *previewSentence() const { return m_sentence; }
    RoomRuleRefusalPanel *previewRefusal() const { return m_refusal; }
    QPushButton *deleteButton() const { return m_delete; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *confirmButton() const { return m_confirm; }

Q_SIGNALS:
    void cancelled();
    void saved(const RoomBoardRules::RoomRule &rule);
    void deleted(const QString &ruleID);

protected:
    void changeEvent(QEvent *event) override;

private:
    QWidget *buildMomentStep();
    QWidget *buildVerbStep();
    QWidget *buildEditor();
    QWidget *buildVerbRow();
    QWidget *buildConditionRow();
    QWidget *buildPreview();
    QWidget *buildButtons();
    void refresh();
    void rebuildVerbRows();
    void fillMenus();
    void chooseMoment(RoomBoardRules::RuleMoment moment);
    void save();
    void applyColors();
    QString agentLabel() const;
    QList<RoomBoardRules::RuleMoment> scopeMoments() const;
    bool isBefore() const;
    std::optional<RoomBoardRules::RoomRule> runnableRule() const;

    RuleDraft m_draft;
    RoomRulesBinding m_binding;
    HelpLinks &m_help;
    QStackedWidget *m_steps = nullptr;
    QList<QPushButton *> m_momentRows;
    TWText *m_verbHeader = nullptr;
    QVBoxLayout *m_verbRowsLayout = nullptr;
    QList<QPushButton *> m_verbRows;
    std::optional<RoomBoardRules::RuleMoment> m_verbRowsMoment;
    QToolButton *m_momentButton = nullptr;
    QToolButton *m_durationButton = nullptr;
    QToolButton *m_verbButton = nullptr;
    QLineEdit *m_textField = nullptr;
    QToolButton *m_agentButton = nullptr;
    QToolButton *m_laneButton = nullptr;
    QPushButton *m_addCondition = nullptr;
    QWidget *m_conditionRow = nullptr;
    TWText *m_conditionLead = nullptr;
    QToolButton *m_filterButton = nullptr;
    QLineEdit *m_filterValue = nullptr;
    QWidget *m_wordsRow = nullptr;
    QLineEdit *m_wordsField = nullptr;
    QWidget *m_preview = nullptr;
    TWText *m_sentence = nullptr;
    RoomRuleRefusalPanel *m_refusal = nullptr;
    QPushButton *m_delete = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_confirm = nullptr;
};

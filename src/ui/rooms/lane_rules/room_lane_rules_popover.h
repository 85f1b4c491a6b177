#pragma once

#include "rooms/ports/room_rules_binding.h"
#include "rooms/supervision/room_rules_runner.h"
#include "ui/rooms/lane_rules/rule_draft.h"

#include <QWidget>

#include <optional>

class HelpLinks;
class QCheckBox;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class RoomRuleComposer;
class RoomRulesStore;
class TWSegmentedControl;
class TWText;

// The rules of one lane of a room's board, or of the board as a whole, and what they did since
// the program started: switch rules on and off, add, edit and delete them through the composer,
// and read the runner's activity. A popup window 460 px wide and at most 520 high; the only view
// that writes to the rule store. Sentences and card titles are plain text.
class RoomLaneRulesPopover final : public QWidget
{
    Q_OBJECT
public:
    enum class Tab { Rules, Activity };
    static QString rawValue(Tab tab);
    static std::optional<Tab> tabFromRawValue(const QString &raw);

    RoomLaneRulesPopover(RoomBoardRules::Scope scope, RoomRulesStore &store,
                         RoomRulesRunner &runner, RoomRulesBinding binding, Tab tab,
                         HelpLinks &help, QWidget *parent = nullptr);

    // "Ran once", "Ran 3 times", "Never run" ("Hasn't happened yet" for a board rule).
    static QString runCountText(const RoomBoardRules::RoomRule &rule);
    static QString activityHeadline(const RoomRulesRunner::Activity &entry);

    QList<RoomBoardRules::RoomRule> scopedRules() const;
    QList<RoomRulesRunner::Activity> scopedActivity() const;
    Tab tab() const { return m_tab; }
    const std::optional<RuleDraft> &draft() const { return m_draft; }

    TWSegmentedControl *tabs() const { return m_tabs; }
    QPushButton *addButton() const { return m_add; }
    QCheckBox *neverRunFilter() const { return m_onlyNeverRun; }
    RoomRuleComposer *composer() const { return m_composer; }
    QWidget *rulesList() const { return m_rulesList; }
    QWidget *activityList() const { return m_activityList; }
    TWText *emptyText() const { return m_emptyTitle; }
    TWText *activityEmptyText() const { return m_activityEmpty; }

    // Below `anchor`, inside its window and its screen.
    void showBelow(QWidget *anchor);

Q_SIGNALS:
    void closed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildRulesTab();
    QWidget *buildActivityTab();
    void refresh();
    void refreshRules();
    void refreshActivity();
    void openDraft(RuleDraft draft);
    void closeDraft();
    void save(const RoomBoardRules::RoomRule &rule);
    void remove(const QString &ruleID);
    RoomBoardRules::Context context() const { return m_binding.context(); }
    bool isBoard() const { return m_scope.kind == RoomBoardRules::Scope::Kind::Board; }

    const RoomBoardRules::Scope m_scope;
    RoomRulesStore &m_store;
    RoomRulesRunner &m_runner;
    RoomRulesBinding m_binding;
    HelpLinks &m_help;
    Tab m_tab;
    std::optional<RuleDraft> m_draft;
    bool m_neverRunOnly = false;

    TWSegmentedControl *m_tabs = nullptr;
    QStackedWidget *m_content = nullptr;
    QWidget *m_rulesPage = nullptr;
    QScrollArea *m_rulesScroll = nullptr;
    QWidget *m_rulesList = nullptr;
    QWidget *m_empty = nullptr;
    TWText *m_emptyTitle = nullptr;
    QPushButton *m_add = nullptr;
    QWidget *m_activityPage = nullptr;
    QCheckBox *m_onlyNeverRun = nullptr;
    QWidget *m_neverRunList = nullptr;
    TWText *m_everyRuleRan = nullptr;
    QScrollArea *m_activityScroll = nullptr;
    QWidget *m_activityList = nullptr;
    TWText *m_activityEmpty = nullptr;
    RoomRuleComposer *m_composer = nullptr;
};

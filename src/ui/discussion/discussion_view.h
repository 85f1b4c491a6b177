#pragma once

#include "conversation_feed_pane.h"
#include "decision_question_views.h"
#include "discussion_thread_view.h"

#include "discussion/staffing_plans.h"
#include "ui/composer/composer_widget.h"
#include "ui/composer/models/composer_view_model.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <tuple>

class DirectMessageHeader;
class DiscussionScreenController;
class LoadOlderRow;
class OrchestrationServicing;
class QDialog;
class QStackedLayout;
class QStackedWidget;
class QTimer;
class RecipeRunPill;
class RoomPulseChip;
class QVBoxLayout;
class ScopeLensBanner;
class ShimmerClock;
class StaffingPlansPopover;
class WaitingQuestionsPill;
class WorkspaceRosterStore;

// What the conversation screen draws with besides its controller.
struct DiscussionViewServices
{
    ConversationFeedServices feed;
    ComposerViewModel::Shared composer;
    ComposerWidget::Services composerWidget;
    WorkspaceRosterStore &roster;
    ShimmerClock &shimmer;
    // What a reply thread opened from the feed works with.
    struct Thread
    {
        DiscussionThreadViewModel::Services model;
        DiscussionThreadViewServices view;
    };
    Thread thread;
    // Decisions and dispatch templates.
    OrchestrationServicing &orchestration;
    // Opens a workspace object from a row; none (a window with no detail pane) leaves object
    // titles and links plain.
    std::optional<std::function<void(const QString &objectId)>> openObject;
};

// The conversation screen of one scope, or the reply thread of one of its messages in its
// place. The conversation: the feed area (skeleton while the first page loads, an error with
// Refresh, the feed, or the empty text), a hairline, the scope banner with its orchestration
// sheets, the composer, and the waiting staffing and questions pills over the feed's bottom
// trailing corner with their popovers. Everything it shows follows its controller.
class DiscussionView : public QWidget
{
    Q_OBJECT
public:
    static inline const QString errorTitle = QStringLiteral("Couldn't load the conversation");

    DiscussionView(DiscussionViewServices services,
                   std::unique_ptr<DiscussionScreenController> controller,
                   QWidget *parent = nullptr);
    ~DiscussionView() override;

    DiscussionScreenController &controller() const { return *m_controller; }
    ConversationFeedPane *feedPane() const { return m_pane; }
    ComposerWidget *composer() const { return m_composerWidget; }
    ComposerViewModel &composerModel() const { return *m_composer; }
    QStackedWidget *feedArea() const { return m_feedArea; }
    QWidget *questionsPill() const;
    DecisionQuestionsPopover *questionsPopover() const { return m_popover; }
    DirectMessageHeader *directMessageHeader() const { return m_dmHeader; }
    LoadOlderRow *loadOlderRow() const { return m_loadOlder; }
    // The open scope inspector of a message; none while closed.
    QDialog *scopeInspector() const { return m_inspector; }
    // The open reply thread; none while the conversation shows.
    DiscussionThreadView *threadPanel() const { return m_thread; }
    QWidget *staffingPill() const;
    StaffingPlansPopover *staffingPopover() const;
    ScopeLensBanner *banner() const { return m_banner; }
    // The Steps list a room follows, over the top of the feed.
    RecipeRunPill *stepsPill() const { return m_stepsPill; }
    // The room's pulse along the feed's bottom; none outside rooms.
    RoomPulseChip *pulseChip() const { return m_pulseChip; }
    // The orchestration sheet on show, if any.
    QDialog *orchestrationSheet() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    // The composer's agents follow the conversation's roster.
    void syncRoster();
    void refreshFeedArea();
    void refreshThread();
    void refreshLeadRows();
    void refreshInspector();
    QCoro::Task<> loadOlder();
    // The lead row's action: older messages, or older matches of the filter.
    void loadOrSearchOlder();
    void showError(const QString &message);
    void refreshPills();
    void refreshStaffing();
    void refreshBanner();
    void refreshSheet();
    void refreshSteps();
    void placeOverlays();
    void openQuestions();
    void openStaffing();
    void showStaffingPopover();

    DiscussionViewServices m_services;
    std::unique_ptr<DiscussionScreenController> m_controller;
    std::unique_ptr<ComposerViewModel> m_composer;
    QStackedLayout *m_stack;
    QWidget *m_column;
    QPointer<DiscussionThreadView> m_thread;
    QPointer<QDialog> m_inspector;
    QStackedWidget *m_feedArea;
    QWidget *m_skeleton;
    QWidget *m_error;
    ConversationFeedPane *m_pane;
    DirectMessageHeader *m_dmHeader;
    LoadOlderRow *m_loadOlder;
    QWidget *m_emptyObject;
    QWidget *m_emptyConversation;
    QString m_errorText;
    ComposerWidget *m_composerWidget;
    QVBoxLayout *m_bannerSlot;
    ScopeLensBanner *m_banner = nullptr;
    std::optional<std::tuple<QString, std::optional<DiscussionAgent>, std::optional<QString>>>
        m_bannerShows;
    WaitingQuestionsPill *m_pill;
    QPointer<DecisionQuestionsPopover> m_popover;
    WaitingQuestionsPill *m_staffingPill;
    QPointer<StaffingPlansPopover> m_staffingPopover;
    QList<ParsedStaffingPlan> m_shownPlans;
    QTimer *m_cadence;
    QPointer<QDialog> m_sheet;
    RecipeRunPill *m_stepsPill = nullptr;
    RoomPulseChip *m_pulseChip = nullptr;
    std::optional<int> m_shownSheet;
};

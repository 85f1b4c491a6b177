#pragma once

#include "discussion/discussion_agent.h"
#include "foundation/hook.h"
#include "tallowin_kit/clock.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QScrollArea>

#include <functional>
#include <memory>
#include <optional>

class CoordinationViewModel;
class EventRow;
class QCheckBox;
class QPushButton;
class QVBoxLayout;
class QVariantAnimation;
class ReportBugMenu;
class TaskRow;
class TWLoader;
class TWSearchField;
class TWText;
class WorkspaceRosterStore;

// The coordination console page: the board by status, fleet health, and the event stream, over
// the console model. It polls while on screen, centres and rings a card it is asked to show
// (from an expiring lease, the reclaim notice or a pending task), and drops a reclaim notice
// 8 s after it is raised. The only state of its own is which card carries the ring.
class CoordinationView final : public QScrollArea
{
    Q_OBJECT
public:
    static constexpr TallowinKit::Milliseconds highlightDuration {2500};
    static constexpr TallowinKit::Milliseconds noticeDuration {8000};
    static constexpr int expiringWindowSeconds = 60;

    CoordinationView(CoordinationViewModel &model, std::optional<QString> pendingTaskId,
                     Required<void()> onConsumePendingTask, std::optional<QString> currentUserId,
                     WorkspaceRosterStore &roster, TallowinKit::Sleeper &sleeper,
                     ReportBugMenu &reports, QWidget *parent = nullptr);
    ~CoordinationView() override;

    const std::optional<QString> &highlightedTaskId() const { return m_highlighted; }
    void setPendingTaskId(std::optional<QString> taskId);
    // Centres the card and rings it for 2.5 s; a card not on the page gets the ring only.
    void focusTask(const QString &taskId);

    // The card of a task, null when it is not on the board.
    TaskRow *taskRow(const QString &taskId) const { return m_rows.value(taskId); }
    QPushButton *refreshButton() const { return m_refresh; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void rebuildNotice();
    void rebuildError();
    void rebuildBoard();
    void rebuildFleet();
    void rebuildEvents();
    void tick();
    void highlight(const QString &taskId);
    void scrollToCentre(QWidget *card);
    void revealPendingTask();
    void reclaimToastChanged();
    QCoro::Task<> clearHighlightLater();
    QCoro::Task<> clearNoticeLater();

    CoordinationViewModel &m_model;
    std::optional<QString> m_pendingTaskId;
    Required<void()> m_onConsumePendingTask;
    std::optional<QString> m_currentUserId;
    WorkspaceRosterStore &m_roster;
    TallowinKit::Sleeper &m_sleeper;
    ReportBugMenu &m_reports;
    std::optional<QString> m_highlighted;
    std::optional<QString> m_noticeId; // the notice shown last, none for no notice

    QWidget *m_notice = nullptr;
    TWLoader *m_spinner = nullptr;
    QPushButton *m_refresh = nullptr;
    QWidget *m_errorHolder = nullptr;
    QWidget *m_board = nullptr;
    QWidget *m_fleet = nullptr;
    TWText *m_heartbeatsHidden = nullptr;
    QCheckBox *m_showHeartbeats = nullptr;
    TWSearchField *m_topic = nullptr;
    QWidget *m_events = nullptr;
    QHash<QString, TaskRow *> m_rows;
    QPointer<QVariantAnimation> m_scroll;
    // Last: its waits are cut short first as it goes.
    TallowinKit::OwnerLifetime m_lifetime;
};

// The console as the main window shows it for one workspace: it makes its model once, when first
// shown, and owns it; the page observes it.
class CoordinationDestination final : public QWidget
{
    Q_OBJECT
public:
    using ModelFactory = std::function<std::unique_ptr<CoordinationViewModel>()>;

    CoordinationDestination(ModelFactory makeModel, std::optional<QString> pendingTaskId,
                            Required<void()> onConsumePendingTask,
                            std::optional<QString> currentUserId, WorkspaceRosterStore &roster,
                            TallowinKit::Sleeper &sleeper, ReportBugMenu &reports,
                            QWidget *parent = nullptr);
    ~CoordinationDestination() override;

    // Null until first shown.
    CoordinationViewModel *model() const { return m_model.get(); }
    CoordinationView *view() const { return m_view; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    ModelFactory m_makeModel;
    std::optional<QString> m_pendingTaskId;
    Required<void()> m_onConsumePendingTask;
    std::optional<QString> m_currentUserId;
    WorkspaceRosterStore &m_roster;
    TallowinKit::Sleeper &m_sleeper;
    ReportBugMenu &m_reports;
    std::unique_ptr<CoordinationViewModel> m_model;
    CoordinationView *m_view = nullptr;
};

#pragma once

#include "coordination/board/console_board.h"
#include "discussion/discussion_agent.h"
#include "foundation/hook.h"
#include "ui/kit/status_views.h"

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class ReportBugMenu;
class QPushButton;
class QToolButton;

// The pill tone of a card's lease; none for a card without a lease.
std::optional<TWStatus> leasePillStatus(LeaseStatus::Kind kind);

// The tooltip of a card's disabled actions while the console is offline.
inline const QString offlineActionText
    = QStringLiteral("You're offline. Coordination needs the cloud — reconnect to act.");

// What each of a card's actions runs.
struct TaskRowCallbacks
{
    Required<void()> onClaim;
    Required<void()> onComplete;
    Required<void()> onFail;
    Required<void()> onStart;
    Required<void()> onBlock;
    Required<void()> onUnblock;
    Required<void()> onRelease;
    // The card's own menu offers "Report this as a bug" about the task; none offers no menu.
    ReportBugMenu *reports = nullptr;

    const Required<void()> &forKind(TaskRowActions::Kind kind) const;
};

// One board card: title with its reclaim and priority pills, summary, holder and lease, blocker,
// and the manual actions the console may take. Holds nothing between boards; the page passes a
// new time every second (only the lease pill follows it) and the connectivity.
class TaskRow final : public QWidget
{
    Q_OBJECT
public:
    TaskRow(const CoordinationTask &task, const QDateTime &now, const QString &agentId,
            bool isOnline, const QList<DiscussionAgent> &roster, TaskRowCallbacks callbacks,
            QWidget *parent = nullptr);

    const CoordinationTask &task() const { return m_task; }
    void setNow(const QDateTime &now);
    void setOnline(bool online);
    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return m_highlighted; }

    // Null when the card offers no such control.
    QPushButton *primaryButton() const { return m_primary; }
    QToolButton *moreButton() const { return m_more; }
    TWStatusPill *leasePill() const { return m_leasePill; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    CoordinationTask m_task;
    TaskRowCallbacks m_callbacks;
    QHBoxLayout *m_holderLine = nullptr;
    TWStatusPill *m_leasePill = nullptr;
    std::optional<LeaseStatus> m_lease;
    QPushButton *m_primary = nullptr;
    QToolButton *m_more = nullptr;
    bool m_highlighted = false;
};

// One event of the stream: its sequence, what happened, where, and who sent it.
class EventRow final : public QWidget
{
    Q_OBJECT
public:
    EventRow(const CoordinationEvent &event, const QList<CoordinationTask> &tasks,
             const QList<DiscussionAgent> &roster, const std::optional<QString> &currentUserId,
             QWidget *parent = nullptr);
};

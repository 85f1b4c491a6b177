#pragma once

#include "discussion/discussion_agent.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

class AgentActivityRegistry;
class AgentHorizonRegistry;
class AgentWorkingRegistry;
class HelpLinks;
class ObjectNamingStore;
class QHBoxLayout;
class QLabel;
class QTimer;
class QVBoxLayout;
class ReportBugMenu;
class TWText;

namespace TallowinKit {
class Clock;
}

// The feed's marker where a new UTC day begins: "Today", "Yesterday" or a short date in a
// centred capsule (an empty label keeps the capsule).
class DiscussionDayDivider : public QWidget
{
    Q_OBJECT

public:
    explicit DiscussionDayDivider(const QString &label, QWidget *parent = nullptr);
    QString label() const { return m_label; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_label;
};

// A thin track filled to `fill` percent (clamped to 0...100) in a tint.
class HorizonBar : public QWidget
{
    Q_OBJECT

public:
    HorizonBar(int fill, const QColor &tint, int width = 180, int height = 3,
               QWidget *parent = nullptr);
    int fill() const { return m_fill; }
    // The filled width in pixels.
    qreal filledWidth() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_fill;
    QColor m_tint;
    int m_barWidth;
    int m_barHeight;
};

// The shared live state a typing row reads.
struct TypingRowServices
{
    AgentWorkingRegistry &working;
    AgentActivityRegistry &activity;
    AgentHorizonRegistry &horizons;
    ObjectNamingStore &namings;
    const TallowinKit::Clock &clock;
    // The "?" beside work elsewhere or past its horizon.
    HelpLinks &help;
    // The row's own menu offers "Report this as a bug" about the agent, its newest "work ended"
    // claim preselected; a menu that makes no item offers no menu.
    ReportBugMenu &reports;
};

// One busy agent under the feed: its avatar and a bubble with typing dots, or, while its turn
// is current, a live status redrawn every second (only then): what it works on and where, the
// elapsed time and status, its step and a horizon bar.
class DiscussionTypingRow : public QWidget
{
    Q_OBJECT

public:
    DiscussionTypingRow(TypingRowServices &services, DiscussionAgent agent,
                        QSet<QString> feedScopeIDs, QWidget *parent = nullptr);

    const DiscussionAgent &agent() const { return m_agent; }
    const QSet<QString> &feedScopeIDs() const { return m_feedScopeIDs; }
    bool isWorkingNow() const { return m_working; }
    bool ticking() const;
    QString headline() const;
    QString spoken() const { return accessibleName(); }
    HorizonBar *horizonBar() const { return m_bar; }

public Q_SLOTS:
    void redraw();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void setDots(const QColor &color, bool working);

    TypingRowServices &m_services;
    DiscussionAgent m_agent;
    QSet<QString> m_feedScopeIDs;
    QWidget *m_bubble;
    QWidget *m_dotsColumn = nullptr;
    QWidget *m_dotsWidget = nullptr;
    QString m_dotsKey;
    QWidget *m_text = nullptr;
    QTimer *m_tick;
    bool m_working = false;
    TWText *m_headline = nullptr;
    HorizonBar *m_bar = nullptr;
    std::optional<QString> m_prefetched;
};

#pragma once

#include "coordination/participants/participant_row_rules.h"
#include "discussion/discussion_agent.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

class AgentActivityRegistry;
class AgentHorizonRegistry;
class AgentWorkingRegistry;
class HelpLinks;
class QVBoxLayout;
namespace TallowinKit {
class Clock;
}

// The registries a work line reads: the process-wide shared instances.
struct ParticipantWorkLineServices
{
    AgentWorkingRegistry &working;
    AgentActivityRegistry &activity;
    AgentHorizonRegistry &horizons;
    const TallowinKit::Clock &clock;
    // The "?" beside a lost-sight or overrun line.
    HelpLinks &help;
};

// The card beside a work line while the pointer is over it: the agent and its state, then
// task, step, horizon and the lost-sight sentence. A tool-tip window; no actions.
class DockWorkDetailCard final : public QWidget
{
    Q_OBJECT
public:
    struct Fields
    {
        QString name;
        QString status;
        QColor tint;
        std::optional<QString> task;
        std::optional<QString> step;
        std::optional<int> horizonFill;
        bool lostSight = false;
        bool overrun = false;
    };
    static constexpr int cardWidth = 240;
    static constexpr int cornerRadius = 8;

    explicit DockWorkDetailCard(const Fields &fields, QWidget *parent = nullptr);
    const Fields &fields() const { return m_fields; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Fields m_fields;
};

// A working agent's one-line live readout under its name: the state word and the turn's time,
// the task, the step or a warning, tinted by how the work moves, redrawn every second only
// while the agent has a working entry. Hovering opens the detail card when there is more to say.
class ParticipantWorkLine final : public QWidget
{
    Q_OBJECT
public:
    ParticipantWorkLine(DiscussionAgent agent, QString stateWord,
                        ParticipantWorkLineServices services, QWidget *parent = nullptr);
    ~ParticipantWorkLine() override;

    // Redraws from the registries now.
    void refresh();
    // The agent and its state word as they stand now, redrawn.
    void setAgent(DiscussionAgent agent, QString stateWord);
    bool ticks() const { return m_tick.isActive(); }
    const std::optional<ParticipantWorkReadout::Readout> &readout() const { return m_readout; }
    bool hasDetail() const { return m_hasDetail; }
    DockWorkDetailCard *detailCard() const { return m_card; }
    void showDetail(bool show);

    static QColor tintColor(ParticipantWorkReadout::Tint tint, const QWidget *widget);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    DiscussionAgent m_agent;
    QString m_stateWord;
    ParticipantWorkLineServices m_services;
    QVBoxLayout *m_layout;
    QTimer m_tick;
    std::optional<ParticipantWorkReadout::Readout> m_readout;
    std::optional<DockWorkDetailCard::Fields> m_fields;
    bool m_hasDetail = false;
    QPointer<DockWorkDetailCard> m_card;
};

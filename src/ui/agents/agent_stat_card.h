#pragma once

#include "discussion/discussion_agent.h"
#include "ui/agents/models/agent_stat_card_model.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class AgentPauseRegistry;
class AgentUsageRegistry;
class APIClient;
class ContextWindowTable;
class DefectCorpus;
class QPushButton;
class TWDialogCenter;
class TWDialogRequester;

// The card an agent's avatar opens: who it is and whether it is online, paused or offline, its
// provider and model, where it runs, how much context is left, and, with the defect corpus, the
// practices that worked for it. It owns no data and hands every action to its caller, closing
// after each.
class AgentStatCard final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int cardWidth = 288;

    struct Actions
    {
        std::function<void()> onViewTerminal;
        std::function<void()> onWake;
        std::function<void()> onShutdown;
        std::function<void()> onDismiss;
    };
    struct Services
    {
        // The usage meter's readings; the card redraws when they change.
        const AgentUsageRegistry *usage = nullptr;
        const AgentPauseRegistry *pauses = nullptr;
        const ContextWindowTable *windows = nullptr;
        // Whether the agent's console window exists.
        std::function<bool(const QString &)> hasWindow;
        DefectCorpus *defects = nullptr;
        TWDialogCenter &dialogs;
    };

    AgentStatCard(DiscussionAgent agent, Actions actions, APIClient *api,
                  std::optional<QString> workspaceId, Services services, QWidget *parent = nullptr);
    ~AgentStatCard() override;

    AgentStatCardModel model() const;
    bool confirmViewTerminal() const { return m_confirmViewTerminal; }
    QPushButton *powerButton() const { return m_power; }
    QPushButton *consoleButton() const { return m_console; }
    QPushButton *startButton() const { return m_start; }
    // The stats area, blurred while the agent is offline.
    QWidget *statsArea() const { return m_stats; }

    void togglePower();
    void openConsole();
    void confirmOpenConsole();

public Q_SLOTS:
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void setConfirmViewTerminal(bool confirm);
    void rebuild();

    DiscussionAgent m_agent;
    Actions m_actions;
    APIClient *m_api;
    std::optional<QString> m_workspaceId;
    Services m_services;
    bool m_confirmViewTerminal = false;
    bool m_loaded = false;
    TWDialogRequester *m_dialog;
    QWidget *m_body = nullptr;
    QWidget *m_stats = nullptr;
    QPushButton *m_power = nullptr;
    QPushButton *m_console = nullptr;
    QPushButton *m_start = nullptr;
};

#pragma once

#include "discussion/discussion_agent.h"
#include "foundation/hook.h"
#include "ui/agents/models/agent_stat_card_model.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class TWDot;
class AgentAvatar;
class AgentPauseRegistry;
class AgentUsageRegistry;
class APIClient;
class ContextFuelGauge;
class ContextWindowTable;
class DefectCorpus;
class DefectFitnessMatrix;
class QGraphicsBlurEffect;
class QGraphicsOpacityEffect;
class QPushButton;
class QVBoxLayout;
class TWDialogCenter;
class TWDialogRequester;
class TWStatusPill;
class TWSymbolView;
class TWText;

// The card an agent's avatar opens: who it is and whether it is online, paused or offline, its
// provider and model, where it runs, how much context is left, and, with the defect corpus, the
// practices that worked for it. It owns no data and hands every action to its caller, closing
// after each. Built once; `refresh` only sets what changed, and the stats' veil eases in and out
// (0.2 s) as the agent goes offline and comes back.
class AgentStatCard final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int cardWidth = 288;

    // The card's buttons: "View terminal", "Wake", "Shut down" and its close.
    struct Actions
    {
        Required<void()> onViewTerminal;
        Required<void()> onWake;
        Required<void()> onShutdown;
        Required<void()> onDismiss;
    };
    struct Services
    {
        // The usage meter's readings and the pauses; the card redraws when they change.
        const AgentUsageRegistry &usage;
        const AgentPauseRegistry &pauses;
        const ContextWindowTable &windows;
        // Whether the agent's console window exists, which picks the terminal button's text.
        Required<bool(const QString &)> hasWindow;
        DefectCorpus &defects;
        TWDialogCenter &dialogs;
        // The agent's one state as its participant row reads it (none: the row is gone).
        Required<std::optional<AgentLiveStateInputs>(const DiscussionAgent &)> liveState;
    };

    AgentStatCard(DiscussionAgent agent, Actions actions, APIClient &api,
                  std::optional<QString> workspaceId, Services services, QWidget *parent = nullptr);
    ~AgentStatCard() override;

    AgentStatCardModel model() const;
    // The roster row as it stands now: an open card follows its agent's presence and state.
    void setAgent(DiscussionAgent agent);
    bool confirmViewTerminal() const { return m_confirmViewTerminal; }
    QPushButton *powerButton() const { return m_power; }
    QPushButton *consoleButton() const { return m_console; }
    // "Start AI", shown over the stats of an offline agent with a CLI kind.
    QPushButton *startButton() const { return m_start; }
    // The stats area, blurred while the agent is offline, and what lies over it then.
    QWidget *statsArea() const { return m_stats; }
    QWidget *offlineOverlay() const { return m_overlay; }
    // The agent's defect fitness under its divider, shown once the corpus has a cell for it.
    DefectFitnessMatrix *fitnessMatrix() const { return m_fitness; }
    QWidget *fitnessSection() const { return m_fitnessSection; }

    void togglePower();
    void openConsole();
    void confirmOpenConsole();

public Q_SLOTS:
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void setConfirmViewTerminal(bool confirm);
    QWidget *buildHeader();
    QWidget *buildStats();
    QWidget *buildOverlay(QWidget *parent);
    void refreshHeader(const AgentStatCardModel &values);
    void refreshStats(const AgentStatCardModel &values);
    void refreshPractices();
    // Veils the stats for an offline agent, easing when the presence changes under the card.
    void showOnline(bool online);
    void setVeil(qreal veil);

    DiscussionAgent m_agent;
    std::optional<AgentLiveStateInputs> m_shownLive;
    Actions m_actions;
    APIClient &m_api;
    std::optional<QString> m_workspaceId;
    Services m_services;
    bool m_confirmViewTerminal = false;
    bool m_loaded = false;
    TWDialogRequester *m_dialog;
    QWidget *m_strip = nullptr;
    AgentAvatar *m_avatar = nullptr;
    TWDot *m_dot = nullptr;
    TWText *m_name = nullptr;
    TWText *m_subtitle = nullptr;
    TWStatusPill *m_pill = nullptr;
    QPushButton *m_power = nullptr;
    QWidget *m_divider = nullptr;
    QWidget *m_stats = nullptr;
    QWidget *m_localityCell = nullptr;
    TWSymbolView *m_localitySymbol = nullptr;
    TWText *m_localityWord = nullptr;
    QWidget *m_availableCell = nullptr;
    TWText *m_available = nullptr;
    QWidget *m_rule = nullptr;
    TWText *m_localNote = nullptr;
    QWidget *m_context = nullptr;
    ContextFuelGauge *m_gauge = nullptr;
    TWText *m_usageLine = nullptr;
    QPushButton *m_console = nullptr;
    QWidget *m_overlay = nullptr;
    QGraphicsOpacityEffect *m_overlayOpacity = nullptr;
    QPushButton *m_start = nullptr;
    TWText *m_offlineNote = nullptr;
    QWidget *m_practices = nullptr;
    QWidget *m_fitnessSection = nullptr;
    DefectFitnessMatrix *m_fitness = nullptr;
    QVBoxLayout *m_practiceRows = nullptr;
    // What is on screen: the presence the veil shows (none before the first refresh), the veil's
    // strength, and the practices listed.
    std::optional<bool> m_shownOnline;
    qreal m_veil = 0;
    std::optional<QList<std::pair<QString, QString>>> m_shownPractices;
};

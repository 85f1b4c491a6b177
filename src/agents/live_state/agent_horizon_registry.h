#pragma once

#include "agents/live_state/agent_live_state.h"
#include "agents/live_state/declared_horizon.h"
#include "agents/terminal/stop_texts.h"

#include <QHash>
#include <QObject>

#include <optional>

// The observable copy of each agent's declared work horizon, by canonical id, that the agent
// rows draw their horizon bar from. The coordinator supervision writes it; the composition root
// empties it at every workspace selection. Emptied whole past 500 agents. Main thread.
class AgentHorizonRegistry final : public QObject
{
    Q_OBJECT
public:
    static constexpr int maxEntries = 500;

    explicit AgentHorizonRegistry(QObject *parent = nullptr);

    // Stores the agent's horizon, or removes it for none; notifies only on a change.
    void record(const QString &agentId,
                const std::optional<AgentQuietWindow::DeclaredHorizon> &horizon);
    std::optional<AgentQuietWindow::DeclaredHorizon>
    horizon(const std::optional<QString> &agentId) const;
    void clear();
    int size() const { return int(m_horizons.size()); }

Q_SIGNALS:
    void changed();

private:
    QHash<QString, AgentQuietWindow::DeclaredHorizon> m_horizons;
};

// How an agent row reads its agent's one state and live flags: the status label, the emphasis,
// the dot and the trailing accessory. Pure.
namespace AgentRowState {

inline const QString stoppedLabel = StopTexts::stoppedLabel;

struct Inputs
{
    // The agent's one state, what a waiting pane of it needs, and how its CLI last ended.
    AgentLiveState state = AgentLiveState::Offline;
    std::optional<TerminalAttention::Need> need;
    std::optional<PaneEnd> end;
    // Present by its one state (the server's word stands only while nothing here says more).
    bool isOnline = false;
    bool canLaunch = false;
    bool isPaused = false;
    bool isWaking = false;
    std::optional<QString> busyLabel;
    bool isThinking = false;
    bool isWorking = false;
    bool isUnobserved = false;
    bool needsAttention = false;
    QString presenceLabel;
    bool isServerHosted = false;

    bool operator==(const Inputs &) const = default;
};

enum class Emphasis { Busy, Waking, NeedsYou, Working, Unobserved, Thinking, Paused, Presence };

// The status dot's colour: online green, the warning colour, or the muted one of an agent that
// is not present.
enum class Dot { Online, Warning, Muted };

struct Accessory
{
    std::optional<QString> busyText;
    bool showsAttentionButton = false;
    bool showsControlsMenu = false;

    bool operator==(const Accessory &) const = default;
};

QString label(const Inputs &inputs);
// What a waiting agent's row says: "Needs sign-in", "Needs folder trust", "Needs you".
QString needLabel(TerminalAttention::Need need);
Emphasis emphasis(const Inputs &inputs);
Dot dot(const Inputs &inputs);
Accessory accessory(const Inputs &inputs, bool hasAttentionAction, bool hasControlsMenu);

} // namespace AgentRowState

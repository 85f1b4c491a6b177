#pragma once

#include "app/connection_recovery.h"
#include "app/status/network_health_reading.h"
#include "discussion/discussion_agent.h"
#include "ui/participants/models/participants_sidebar_model.h"

#include <QObject>

#include <optional>

class AgentAttentionRegistry;
class AgentWakeRegistry;
class AgentWorkingRegistry;
class LoadingCountsCache;
class PersonaReading;
class UserDefaults;
class WorkspaceRosterStore;
namespace TallowinKit {
class Clock;
} // namespace TallowinKit

// The program's shared stores the presence dock reads (and the defaults it writes its open
// state and the participant count to).
struct PresenceDockShared
{
    WorkspaceRosterStore &roster;
    const PersonaReading &recipes;
    AgentAttentionRegistry &attention;
    AgentWorkingRegistry &working;
    NetworkHealthReading &network;
    ConnectionRecoveryController &recovery;
    UserDefaults &defaults;
    LoadingCountsCache &counts;
    const TallowinKit::Clock &clock;
    // Who is being woken or whose CLI ended, for each agent's one state.
    const AgentWakeRegistry &wake;
};

// The presence dock without a window: the current team's agents of the workspace or room, the
// counts and summary line, which presentation and hint to show, the panel's height, the loading
// pill's placeholders and the participant count kept between launches. Derived from the shared
// stores at each read; `changed` follows every one of them. Main thread.
class PresenceDockModel final : public QObject
{
    Q_OBJECT
public:
    enum class Mode { Hidden, Compact, Full, Loading };
    enum class Hint { None, Network, Connection };

    static inline const QString expandedKey = QStringLiteral("tallowin.prefs.presenceDockExpanded");
    static constexpr int collapsedHeight = 44;
    static constexpr int minimumPanelHeight = 136;

    PresenceDockModel(PresenceDockShared shared, QObject *parent = nullptr);

    // Where the dock stands: the workspace and, inside a room, its agents, team and id.
    const ParticipantsSidebarScope &scope() const { return m_scope; }
    void setScope(const ParticipantsSidebarScope &scope);
    bool compact() const { return m_compact; }
    void setCompact(bool compact);
    // The height the host can give the dock; ignored unless finite and positive.
    void setAvailableHeight(double height);
    // The participants list's measured height inside the panel; 0 uses the estimate.
    void setMeasuredContentHeight(double height);

    // The team's agents, one per persona, with the room's remote agents last.
    QList<DiscussionAgent> agents() const;
    int onlineCount() const;
    QList<DiscussionAgent> needsYouAgents() const;
    int inRoomCount() const;
    int workingCount() const;
    QString summary() const;
    // "2 in room · 3 online · 1 working"; the room part only when room-scoped, the working
    // part only when someone works.
    static QString presenceSummary(int inRoom, int online, int working, bool roomScoped);
    // Empty with nobody waiting, else ", " + count + " need you".
    QString needYouPart() const;

    Mode mode() const;
    Hint hint() const;
    NetworkPhase networkPhase() const { return m_shared.network.phase(); }
    std::optional<ConnectionFixReason> fixReason() const { return m_shared.recovery.fixReason(); }

    int panelHeight() const;
    static int panelHeight(int agentCount, double measuredContentHeight, double availableHeight);

    // The loading pill's placeholders: three without a cached count, else the count in 1..4.
    int placeholderCount() const;
    static int placeholderCount(std::optional<int> cached);
    // The shimmer phase of each of `count` placeholders, staggered across 0..0.62.
    static QList<double> placeholderPhases(int count);

    bool expanded() const;
    void setExpanded(bool expanded);
    void toggleExpanded() { setExpanded(!expanded()); }

    // The size of the current team without regard to the room: what the count cache keeps.
    int workspaceParticipantCount() const;
    // The identity of the caching task: "<workspace>|<loaded>|<count>".
    QString countTaskKey() const;

Q_SIGNALS:
    void changed();
    void expandedChanged();

private:
    // Runs the caching task again when its identity changed.
    void followCountTask();
    void recordCount();
    bool isOnline(const DiscussionAgent &agent) const;

    PresenceDockShared m_shared;
    ParticipantsSidebarScope m_scope;
    bool m_compact = false;
    double m_availableHeight = 0;
    double m_measuredContentHeight = 0;
    QString m_countTaskKey;
};

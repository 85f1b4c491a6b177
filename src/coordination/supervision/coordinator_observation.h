#pragma once

#include "tallowin_kit/wire_records.h"

#include <QSet>
#include <QString>

#include <functional>

class CoordinatorActions;
class CoordinatorDirectory;
class CoordinatorDispatchMonitor;

namespace TallowinKit {
class Clock;
}

// What supervision sees of the workspace's events: the delivery pipeline hands it every event
// it observes, and marks which agents were prompted in a scope since they last posted.
class CoordinatorObservation
{
public:
    virtual ~CoordinatorObservation() = default;

    // Permission requests and decisions.
    virtual void observePermission(const TallowinKit::CoordinationEvent &event) { Q_UNUSED(event) }
    virtual void observe(const TallowinKit::CoordinationEvent &event) { Q_UNUSED(event) }
    // A permission decision was posted here.
    virtual void settleGate(const QString &permissionRequestId) { Q_UNUSED(permissionRequestId) }

    // "<agent id>\u001F<scope or __general__>".
    QSet<QString> promptedSinceLastPost;
};

// The observation the delivery service uses until supervision's own is built: every event goes
// to the workspace's dispatch monitor with its scope's coordinator as this host sees it, and
// the monitor's actions are carried out.
class MonitorFeedObservation final : public CoordinatorObservation
{
public:
    // Whether this host serves the agent (a live pane or an in-app model), and whether it is
    // paused; both take canonical ids.
    struct Lookups
    {
        std::function<bool(const QString &)> isLocal;
        std::function<bool(const QString &)> isPaused;
    };

    MonitorFeedObservation(CoordinatorDispatchMonitor &monitor, CoordinatorDirectory &directory,
                           CoordinatorActions &actions, const TallowinKit::Clock &clock,
                           Lookups lookups);

    void observe(const TallowinKit::CoordinationEvent &event) override;

private:
    CoordinatorDispatchMonitor &m_monitor;
    CoordinatorDirectory &m_directory;
    CoordinatorActions &m_actions;
    const TallowinKit::Clock &m_clock;
    Lookups m_lookups;
};

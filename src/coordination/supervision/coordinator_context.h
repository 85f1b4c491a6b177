#pragma once

#include <QString>

// An agent, usually a scope's coordinator, as seen from this host.
struct CoordinatorContext
{
    QString agentId; // as the caller passed it
    QString name;
    bool isLocal = false; // this host serves it (a live pane or an in-app agent)
    bool isOnline = false; // its effective status is exactly "online"
    bool isServerHosted = false; // the cloud server runs its kind

    bool operator==(const CoordinatorContext &) const = default;
};

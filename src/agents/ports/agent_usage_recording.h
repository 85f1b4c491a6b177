#pragma once

#include "agents/ports/agent_usage.h"

#include <QDateTime>
#include <QHash>
#include <QString>

// Where agent panes record the usage their CLIs print: readings keyed by agent id, stamped
// with the time they were read. The usage meter implements it; the default keeps nothing.
class AgentUsageRecording
{
public:
    virtual ~AgentUsageRecording() = default;
    virtual void record(const QHash<QString, AgentUsageReading> &readings, const QDateTime &at)
    {
        Q_UNUSED(readings)
        Q_UNUSED(at)
    }
};

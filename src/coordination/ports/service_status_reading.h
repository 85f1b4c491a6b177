#pragma once

#include <QCoroTask>

// The platform's service status as the status store reads it: a reply-timeout note waits for a
// fresh reading and mentions an incident. The status store implements it; the default never
// reads anything.
class ServiceStatusReading
{
public:
    enum class Severity { Unknown, Operational, Maintenance, Minor, Major };

    virtual ~ServiceStatusReading() = default;
    // Fetches the status now; a failed fetch keeps the previous reading.
    virtual QCoro::Task<> refresh() { co_return; }
    virtual Severity severity() const { return Severity::Unknown; }
};

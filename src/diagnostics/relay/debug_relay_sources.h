#pragma once

#include "diagnostics/debug_mirror/debug_event.h"

#include <QCoroTask>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class DebugInjector;

// What the relay answers its viewers from: the mirror's state snapshot and buffered events, the
// injector a viewer writes through, and the room history a viewer asks for. Main thread.
class DebugRelaySources
{
public:
    virtual ~DebugRelaySources() = default;
    // The whole state snapshot, as its JSON document.
    virtual QJsonValue snapshot() = 0;
    // The buffered events numbered after `since`, oldest first.
    virtual QList<DebugEvent> events(quint64 since) = 0;
    // None while no application context is attached.
    virtual DebugInjector *injector() = 0;
    // The frame texts answering a "history" request, in sending order; never fails.
    virtual QCoro::Task<QStringList> historyFrames(std::optional<QString> cid) = 0;
};

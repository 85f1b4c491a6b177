#pragma once

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

// One finished-or-not run of a SingleFlight; joiners wait for `finished`.
class SingleFlightRun final : public QObject
{
    Q_OBJECT
public:
    bool done = false;
Q_SIGNALS:
    void finished();
};

// At most one run per key at a time: a caller for a key whose run is in flight waits for that
// run instead of starting another. Runs for different keys go side by side. The run belongs to
// no caller, so a caller that goes away does not stop it. Main thread only.
class SingleFlight final : public QObject
{
    Q_OBJECT
public:
    using Body = std::function<QCoro::Task<>()>;
    using QObject::QObject;

    QCoro::Task<> run(QString key, Body body);
    bool isInFlight(const QString &key) const { return m_inFlight.contains(key); }
    // Returns once no run of any key is in flight, those that start meanwhile included.
    QCoro::Task<> settled();

private:
    QHash<QString, std::shared_ptr<SingleFlightRun>> m_inFlight;
};

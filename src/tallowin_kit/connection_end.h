#pragma once

#include <QObject>

namespace TallowinKit {

// Fires `ended` once, whichever of a connection's end signals comes first: an awaiting reader
// resumes once, however many of them fire.
class ConnectionEnd : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    bool hasEnded() const { return m_ended; }
    void fire()
    {
        if (m_ended)
            return;
        m_ended = true;
        Q_EMIT ended();
    }
Q_SIGNALS:
    void ended();

private:
    bool m_ended = false;
};

} // namespace TallowinKit

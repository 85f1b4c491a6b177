/*
 * Renders a stall record as one line of text, and keeps the shared record behind a mutex so that a
 * reader gets a whole copy.
 */
#include "stall_context.h"

#include <QStringList>

QString StallContext::Snapshot::summary() const
{
    QStringList parts {QStringLiteral("surface=") + surface};
    if (!scope.isEmpty())
        parts.append(QStringLiteral("scope=") + scope);
    // Both counts appear once either is above zero: 12 and 0 give "rawEvents=12 drawn=0".
    if (rawEvents > 0 || drawnRows > 0) {
        parts.append(QStringLiteral("rawEvents=") + QString::number(rawEvents));
        parts.append(QStringLiteral("drawn=") + QString::number(drawnRows));
    }
    if (typingRows > 0)
        parts.append(QStringLiteral("typing=") + QString::number(typingRows));
    return parts.join(QLatin1Char(' '));
}

void SharedStallContext::setSurface(const QString &surface)
{
    const QMutexLocker locker(&m_lock);
    m_snapshot.surface = surface;
}

void SharedStallContext::setFeed(const QString &scope, int rawEvents, int drawnRows, int typingRows)
{
    // One lock spans the four writes, so no reader sees a new scope with old counts.
    const QMutexLocker locker(&m_lock);
    m_snapshot.scope = scope;
    m_snapshot.rawEvents = rawEvents;
    m_snapshot.drawnRows = drawnRows;
    m_snapshot.typingRows = typingRows;
}

StallContext::Snapshot SharedStallContext::current() const
{
    const QMutexLocker locker(&m_lock);
    return m_snapshot;
}

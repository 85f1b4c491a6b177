#pragma once

#include <QMutex>
#include <QString>

// What the main-thread stall watchdog records as the screen that was showing: screens mark
// their surface when shown ("chat", "artifact:markdown", ...) and the discussion screen its
// feed's counts. This default keeps nothing. Screens write on the main thread.
class StallContext
{
public:
    // One reading of the record, copied whole.
    struct Snapshot
    {
        QString surface = QStringLiteral("unknown");
        // The discussion scope the feed shows; empty when none.
        QString scope;
        int rawEvents = 0;
        int drawnRows = 0;
        int typingRows = 0;

        bool operator==(const Snapshot &) const = default;

        // "surface=chat scope=general rawEvents=12 drawn=9 typing=1", the parts without
        // content left out.
        QString summary() const;
    };

    virtual ~StallContext() = default;
    virtual void setSurface(const QString &surface) { Q_UNUSED(surface) }
    virtual void setFeed(const QString &scope, int rawEvents, int drawnRows, int typingRows)
    {
        Q_UNUSED(scope)
        Q_UNUSED(rawEvents)
        Q_UNUSED(drawnRows)
        Q_UNUSED(typingRows)
    }
    // A copy of the record; any thread.
    virtual Snapshot current() const { return {}; }
};

// The process's one record, behind its own lock: screens write it on the main thread and the
// watchdog's thread reads a copy while the main thread may be blocked.
class SharedStallContext final : public StallContext
{
public:
    void setSurface(const QString &surface) override;
    void setFeed(const QString &scope, int rawEvents, int drawnRows, int typingRows) override;
    Snapshot current() const override;

private:
    mutable QMutex m_lock;
    Snapshot m_snapshot;
};

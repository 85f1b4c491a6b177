#pragma once

#include "rooms/supervision/room_pulse.h"

#include <QWidget>

class QVariantAnimation;

// A room's pulse over its conversation: a breathing dot (amber when the person is needed, with a
// sonar ping on each entry into a check), the title and the subtitle in a capsule. Shows nothing
// while the room's pulse is hidden.
class RoomPulseChip final : public QWidget
{
    Q_OBJECT
public:
    RoomPulseChip(QString scope, RoomPulseRegistry &registry, QWidget *parent = nullptr);

    const RoomPulse::State &shown() const { return m_state; }
    // How many pings the chip has sent (one per entry into a check).
    int pingID() const { return m_pingID; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void follow();

    QString m_scope;
    RoomPulseRegistry &m_registry;
    RoomPulse::State m_state;
    int m_pingID = 0;
    QVariantAnimation *m_breath;
    QVariantAnimation *m_ping;
};

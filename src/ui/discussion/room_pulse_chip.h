#pragma once

#include "rooms/supervision/room_pulse.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QVariantAnimation;

// A room's pulse over its conversation: a breathing dot (amber when the person is needed, with a
// sonar ping on each entry into a check), the title and the subtitle in a shadowed capsule. Every
// change of the pulse eases over 0.22 s (the dot's colour, the texts and the capsule's width);
// the chip fades in rising from its container's bottom edge when a pulse is shown, and fades out
// sinking back when it is hidden. Its host places it; it shows nothing while the room's pulse is
// hidden or the host does not allow it.
class RoomPulseChip final : public QWidget
{
    Q_OBJECT
public:
    // The change animation's length.
    static constexpr int changeMilliseconds = 220;

    RoomPulseChip(QString scope, RoomPulseRegistry &registry, QWidget *parent = nullptr);
    // Its ring lives in the host: it goes with the chip.
    ~RoomPulseChip() override;

    const RoomPulse::State &shown() const { return m_state; }
    // How many pings the chip has sent (one per entry into a check).
    int pingID() const { return m_pingID; }
    // Whether a change, a fade in or a fade out is under way.
    bool isEasing() const;
    // How far the running ping has grown (0 … 1); none between pings.
    std::optional<qreal> pingProgress() const;
    // The running ping's ring, drawn beside the chip in its host so the capsule never clips it;
    // none between pings.
    QWidget *ring() const;
    // The dot's centre in the chip.
    QPointF dotCentre() const;
    QSize sizeHint() const override;

    // Centres the chip on `bottomCentre`'s x with its bottom edge at its y, its container's bottom
    // edge at `edge`; `allowed` false hides it whatever the pulse.
    void place(QPoint bottomCentre, int edge, bool allowed);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void follow();
    void present();
    void reposition();
    void placeRing();
    QSize sizeOf(const RoomPulse::State &state) const;
    QColor dotColour(const RoomPulse::State &state) const;
    void drawTexts(QPainter &p, const RoomPulse::State &state, qreal opacity) const;

    QString m_scope;
    RoomPulseRegistry &m_registry;
    RoomPulse::State m_state;
    // What is drawn: the pulse shown last, kept while the chip fades out, and the one before it
    // while a change eases in.
    RoomPulse::State m_drawn;
    RoomPulse::State m_previous;
    int m_pingID = 0;
    bool m_allowed = true;
    bool m_wanted = false;
    qreal m_presence = 0;
    QPoint m_anchor;
    int m_edge = 0;
    QVariantAnimation *m_breath;
    QVariantAnimation *m_ping;
    QVariantAnimation *m_change;
    QVariantAnimation *m_presenceMotion;
    class SonarRing;
    QPointer<SonarRing> m_ring;
};

#pragma once

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

class QPainter;

// A widget that paints the glow of the working auras among its children behind them, so a glow
// may spill over the rows around its avatar.
class WorkingAuraHost final : public QWidget
{
    Q_OBJECT
public:
    explicit WorkingAuraHost(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A soft breathing glow and a thin ring around a working agent's avatar. The aura holds the
// avatar; the glow lies outside the avatar's square, so the row around it paints it (behind
// every child) through `paintGlow`; the ring is drawn over the avatar. Nothing is drawn or
// animated while inactive; with reduced motion the aura stands still at rest.
class WorkingAura final : public QWidget
{
    Q_OBJECT
public:
    // The values of a phase: 0 at rest, 1 at the peak.
    struct Layer
    {
        qreal fillOpacity;
        qreal frame; // diameter, times the size
        qreal blur; // times the size
        qreal scale;
        qreal opacity;
    };
    static Layer innerGlow(qreal pulse);
    static Layer outerHalo(qreal pulse);
    static qreal ringOpacity(qreal pulse);
    static qreal ringScale(qreal pulse);
    static qreal ringWidth(qreal size);

    WorkingAura(QWidget *avatar, int size, bool active, QWidget *parent = nullptr);

    bool isActive() const { return m_active; }
    void setActive(bool active);
    qreal pulse() const { return m_pulse; }
    bool isBreathing() const;
    int auraSize() const { return m_size; }

    // Paints the glow centred on the aura, in the painter's coordinates (`center`).
    void paintGlow(QPainter &painter, const QPointF &center) const;
    // The glow of every active aura below `host`, painted by the host behind its children. A
    // host sets the property so the breathing redraws it.
    static void paintGlows(QWidget *host, QPainter &painter);
    static constexpr const char *glowHostProperty = "paintsWorkingAuras";

    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void animate(bool on);
    void setPulse(qreal pulse);

    int m_size;
    bool m_active = false;
    qreal m_pulse = 0;
    QVariantAnimation m_breath;
    QPointer<QWidget> m_ring;
};

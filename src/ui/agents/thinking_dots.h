#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QWidget>

#include <chrono>

class QTimer;

// How one of the three dots is drawn at a moment: its opacity and its scale around its centre.
struct ThinkingDotPose
{
    qreal opacity;
    qreal scale;

    bool operator==(const ThinkingDotPose &) const = default;
};

// Dot `index` (0 to 2) `elapsed` after the dots began pulsing: each swings between faint and
// small (0.3, 0.6) and full (1, 1) over 0.6 s, easing both ways, the next starting 0.18 s later.
ThinkingDotPose thinkingDotPose(int index, std::chrono::milliseconds elapsed);

// The three pulsing dots of an agent that is thinking or about to answer. They rest faint and
// small until first shown, then pulse in a wave from left to right.
class ThinkingDots final : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds swing {600};
    static constexpr std::chrono::milliseconds stagger {180};

    // `size` is one dot's diameter (callers use 3 to 6).
    ThinkingDots(QColor color, qreal size, QWidget *parent = nullptr);

    void setColor(const QColor &color);
    bool animating() const { return m_animating; }
    ThinkingDotPose pose(int index) const;
    // The left edge of dot `index`: dots `size` wide, 0.7 × `size` apart.
    qreal dotLeft(int index) const { return index * m_size * 1.7; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
    qreal m_size;
    bool m_animating = false;
    QElapsedTimer m_since;
    QTimer *m_frames;
};

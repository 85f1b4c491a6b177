#pragma once

#include "ui/kit/tokens.h"

#include <QDateTime>
#include <QWidget>

#include <optional>

class AgentActivityRegistry;
class AgentHorizonRegistry;
class AgentWorkingRegistry;
class ShimmerClock;

// The thin bar of a work horizon: the share elapsed filled in a tint over the hairline track and,
// while it animates, a white highlight sweeping over the filled part once per period, redrawn
// every frame only while shown (never under reduce motion). Hidden from accessibility.
class WorkHorizonBar final : public QWidget
{
    Q_OBJECT
public:
    static constexpr double sweepPeriodSeconds = 1.2;

    explicit WorkHorizonBar(ShimmerClock &frames, int height = 4, QWidget *parent = nullptr);

    void setFill(int fill);
    void setTint(const DynamicColor &tint, qreal opacity);
    void setAnimate(bool animate);
    int fill() const { return m_fill; }
    bool animate() const { return m_animate; }
    // The filled width at a full width: fill held to 0-100, at least 2 from 1 percent on.
    static qreal filledWidth(int fill, qreal width);
    // Whether the highlight runs now (animating, motion allowed, something filled).
    bool highlighting() const;
    QSize sizeHint() const override { return {100, m_height}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void followFrames();

    ShimmerClock &m_frames;
    int m_height;
    int m_fill = 0;
    DynamicColor m_tint = Tokens::accent;
    qreal m_opacity = 1;
    bool m_animate = false;
};

// The horizon bar of a card in progress: how much of its agent's declared work horizon has
// passed, amber once the agent stopped making progress, half-strong for an estimated horizon,
// nothing without a current turn, a horizon, or sight of the turn. The board refreshes it every
// second while shown and whenever a registry changes.
class CardWorkBar final : public QWidget
{
    Q_OBJECT
public:
    struct Look
    {
        int fill = 0;
        bool stale = false;
        bool provisional = false;
        bool animate = false;
        bool operator==(const Look &) const = default;
    };

    CardWorkBar(AgentWorkingRegistry &working, AgentActivityRegistry &activity,
                AgentHorizonRegistry &horizons, ShimmerClock &frames, QWidget *parent = nullptr);

    void setAgentID(const QString &agentID);
    // Re-reads the registries at `now`.
    void refresh(const QDateTime &now);
    bool hasContent() const { return m_look.has_value(); }
    const std::optional<Look> &look() const { return m_look; }
    WorkHorizonBar *bar() const { return m_bar; }

    static std::optional<Look> content(AgentWorkingRegistry &working,
                                       AgentActivityRegistry &activity,
                                       const AgentHorizonRegistry &horizons, const QString &agentID,
                                       const QDateTime &now);

private:
    AgentWorkingRegistry &m_working;
    AgentActivityRegistry &m_activity;
    AgentHorizonRegistry &m_horizons;
    WorkHorizonBar *m_bar;
    QString m_agentID;
    std::optional<Look> m_look;
};

// The bar on a waiting card while the room's coordinator picks someone: a segment of 0.35 of
// the width sweeping left to right every 1.6 s, standing still under reduce motion. Hidden from
// accessibility.
class CoordinatorPickupBar final : public QWidget
{
    Q_OBJECT
public:
    static constexpr double sweepSeconds = 1.6;

    explicit CoordinatorPickupBar(ShimmerClock &frames, QWidget *parent = nullptr);

    // The moving segment's offset at a width, `elapsed` seconds into the sweeps.
    static qreal segmentOffset(qreal width, double elapsed, bool reduce);
    QSize sizeHint() const override { return {100, 2}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    ShimmerClock &m_frames;
    std::chrono::milliseconds m_shownAt {0};
};

#pragma once

#include "tallowin_kit/clock.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <optional>

// One clock for every skeleton's sweep; it ticks only while some skeleton is visible.
// The composition root makes one and hands it to the screens.
class ShimmerClock : public QObject
{
    Q_OBJECT
public:
    explicit ShimmerClock(const TallowinKit::Clock &clock, QObject *parent = nullptr);

    TallowinKit::Milliseconds now() const;
    bool isRunning() const { return m_timer.isActive(); }
    void subscribe(QObject *viewer);
    void unsubscribe(QObject *viewer);

Q_SIGNALS:
    void tick();

private:
    const TallowinKit::Clock &m_clock;
    QTimer m_timer;
    QList<QObject *> m_viewers;
};

namespace SkeletonRules {
// Phase of item i's part (0 leading, 1 trailing) in a list or card placeholder of `count`
// items, `trailing` telling whether the items have a trailing shape.
qreal listPhase(int count, bool trailing, int item, int part);
// Files placeholder: files in section s (at least 1), its header's slot, and the phase of a
// slot's part.
int filesIn(const QList<int> &filesPerSection, int section);
int filesHeaderSlot(int sections, const QList<int> &filesPerSection, int section);
qreal filesPhase(int sections, const QList<int> &filesPerSection, int slot, int part);
// Left edge of the 140 px highlight, `elapsed` after the shape appeared: -140 until the
// phase's delay passes, then sweeping across width + 280 every 1.75 s.
qreal shimmerOffset(TallowinKit::Milliseconds elapsed, qreal phase, qreal width);
// Width tables, indexed modulo their length.
int listTitleWidth(int i);
int listSubtitleWidth(int i);
int listTrailingWidth(int i);
int cardTitleWidth(int i);
int cardBodyWidth(int i);
int fileNameWidth(int i);
int fileDetailWidth(int i);
} // namespace SkeletonRules

// One grey placeholder shape with a highlight sweeping across it (none under reduce motion).
class TWSkeleton : public QWidget
{
    Q_OBJECT
public:
    TWSkeleton(ShimmerClock &clock, qreal cornerRadius, std::optional<qreal> width, qreal height,
               qreal phase, QWidget *parent = nullptr);
    // A shape deleted while shown gets no hide event: leave the clock here too.
    ~TWSkeleton() override;

    qreal phase() const { return m_phase; }
    bool animating() const { return m_animating; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    ShimmerClock &m_clock;
    qreal m_cornerRadius;
    std::optional<qreal> m_width;
    qreal m_height;
    qreal m_phase;
    bool m_animating = false;
    TallowinKit::Milliseconds m_appearedAt {0};
};

class TWListSkeleton : public QWidget
{
    Q_OBJECT
public:
    struct Options
    {
        std::optional<qreal> glyph;
        bool subtitle = true;
        bool trailing = false;
        int rows = 6;
        bool dividers = false;
        qreal spacing = 0;
        std::optional<qreal> rowHeight;
        qreal verticalPadding = 10;
        qreal horizontalPadding = 12;
        QString label = QStringLiteral("Loading");
    };
    TWListSkeleton(ShimmerClock &clock, const Options &options, QWidget *parent = nullptr);
};

class TWCardSkeleton : public QWidget
{
    Q_OBJECT
public:
    enum class Trailing { Capsule, Button, None };
    struct Options
    {
        int cards = 3;
        int bodyLines = 2;
        bool metaLine = true;
        Trailing trailing = Trailing::Capsule;
        qreal cardSpacing = 10;
        QString label = QStringLiteral("Loading");
    };
    TWCardSkeleton(ShimmerClock &clock, const Options &options, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<QWidget *> m_cards;
};

class TWFilesSkeleton : public QWidget
{
    Q_OBJECT
public:
    TWFilesSkeleton(ShimmerClock &clock, int sections, const QList<int> &filesPerSection,
                    const QString &label, QWidget *parent = nullptr);
};

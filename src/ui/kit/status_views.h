#pragma once

#include "ui/kit/tokens.h"

#include <QWidget>

#include <chrono>
#include <optional>

class QVariantAnimation;

enum class TWStatus { Success, Warning, Error, Info, Neutral };

// The tone of a status: success, warning, danger, info, or tertiary ink for neutral.
const DynamicColor &statusColor(TWStatus status);

// A capsule label tinted by a status tone.
class TWStatusPill : public QWidget
{
    Q_OBJECT
public:
    TWStatusPill(const QString &text, TWStatus status, QWidget *parent = nullptr);

    void setStatus(const QString &text, TWStatus status);
    const QString &text() const { return m_text; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    TWStatus m_status;
};

// Where the data on a page comes from and whether this computer holds a copy.
class PrivacySignal
{
public:
    enum class Kind {
        Synced,
        RefreshError,
        CloudWorkspace,
        CachedOnThisMac,
        CachingOff,
        OfflineCached,
        OfflineNoCache,
    };

    static PrivacySignal synced(const QString &label) { return {Kind::Synced, label}; }
    static PrivacySignal refreshError(const QString &label) { return {Kind::RefreshError, label}; }
    static PrivacySignal cloudWorkspace() { return {Kind::CloudWorkspace, {}}; }
    static PrivacySignal cachedOnThisMac() { return {Kind::CachedOnThisMac, {}}; }
    static PrivacySignal cachingOff() { return {Kind::CachingOff, {}}; }
    static PrivacySignal offlineCached() { return {Kind::OfflineCached, {}}; }
    static PrivacySignal offlineNoCache() { return {Kind::OfflineNoCache, {}}; }

    Kind kind() const { return m_kind; }
    QString text() const;
    const DynamicColor &tone() const;

    bool operator==(const PrivacySignal &other) const
    {
        return m_kind == other.m_kind && m_label == other.m_label;
    }

private:
    PrivacySignal(Kind kind, const QString &label)
        : m_kind(kind)
        , m_label(label)
    { }
    Kind m_kind;
    QString m_label; // only the two payload cases carry one
};

// A lock-and-shield symbol and the signal's text, both in its tone.
class TWPrivacySignalView : public QWidget
{
    Q_OBJECT
public:
    explicit TWPrivacySignalView(const PrivacySignal &signal, QWidget *parent = nullptr);

    const PrivacySignal &signal() const { return m_signal; }
    void setSignal(const PrivacySignal &signal);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PrivacySignal m_signal;
};

// A filled circle of a fixed diameter: a presence, status or colour mark. Its fill is a token that
// follows the appearance, or a colour of its own (an invalid one falls back to the token); a ring
// in a token sets it off from what it sits on, inside the diameter.
class TWDot : public QWidget
{
    Q_OBJECT
public:
    TWDot(int diameter, const DynamicColor &fill, QWidget *parent = nullptr);

    void setFill(const DynamicColor &fill);
    void setFill(const QColor &fill);
    void setRing(const DynamicColor &ring, qreal width);
    // The fill as drawn now.
    QColor fill() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DynamicColor m_token;
    QColor m_colour;
    std::optional<DynamicColor> m_ring;
    qreal m_ringWidth = 0;
};

// A small accent dot whose glow breathes while something works; still under reduce motion.
class TWWorkingDot : public QWidget
{
    Q_OBJECT
public:
    explicit TWWorkingDot(QWidget *parent = nullptr);

    QSize sizeHint() const override { return {12, 12}; }
    // 0 at rest (glow 2, opacity 0.7) to 1 (glow 4.5, opacity 1).
    qreal pulse() const { return m_pulse; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QVariantAnimation *m_animation;
    qreal m_pulse = 0;
};

// A fraction clamped to 0...1; below 0 is 0, 1 or more, or not a number, is 1.
qreal clampedFraction(double fraction);

// A thin capsule track with a tinted fill.
class TWProgressBar : public QWidget
{
    Q_OBJECT
public:
    TWProgressBar(double fraction, const DynamicColor &tint, QWidget *parent = nullptr);

    void setFraction(double fraction);
    double fraction() const { return m_fraction; }
    void setTint(const DynamicColor &tint);
    const DynamicColor &tint() const { return m_tint; }
    // The fill's width on the current width.
    qreal fillWidth() const;
    QSize sizeHint() const override { return {120, 5}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_fraction;
    DynamicColor m_tint;
};

// Ease in and out over a half period, reversing: 0 at t=0, 1 at t=period, 0 at 2*period.
qreal breathe(std::chrono::milliseconds elapsed, std::chrono::milliseconds period);

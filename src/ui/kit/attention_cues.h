#pragma once

#include "foundation/settings/app_preferences.h"
#include "tallowin_kit/cancellation.h"
#include "tallowin_kit/clock.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <optional>

class TWDialogCenter;
class UserDefaults;
class QVariantAnimation;

namespace AttentionCue {
// Where the arrow stands: 8 px off one of the target's edges, pointing at it, or inside the
// target's trailing end pointing back at its label (a target set among others, where each edge
// outside it is a neighbour's).
enum class Edge { Top, Bottom, Leading, Trailing, TrailingInside };
} // namespace AttentionCue

// Centre of the 44 px arrow frame standing 8 px off the target on an edge (4 px in from its
// trailing end inside it).
QPointF arrowCenter(AttentionCue::Edge edge, const QRectF &rect);
// The first key not yet played; none at all while "*" is played.
std::optional<QString> firstUnplayedKey(const QStringList &keys, const QSet<QString> &played);

// Which cues have been shown, kept sorted in the user defaults; "*" silences every cue.
// Reloads when the stored list changes, so clearing it re-arms the cues. The composition root
// makes one.
class AttentionCueLedger : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QSet<QString> played READ played NOTIFY playedChanged)
public:
    static inline const QString &defaultsKey = AppPreferences::attentionCuesPlayedKey;

    explicit AttentionCueLedger(UserDefaults &defaults, QObject *parent = nullptr);

    QSet<QString> played() const { return m_played; }
    void markPlayed(const QString &key);
    void reload();

Q_SIGNALS:
    void playedChanged();

private:
    UserDefaults &m_defaults;
    QSet<QString> m_played;
};

// The key of the cue being played, read by every target.
class AttentionCueState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString playingKey READ playingKeyText NOTIFY playingKeyChanged)
public:
    using QObject::QObject;

    const std::optional<QString> &playingKey() const { return m_playingKey; }
    QString playingKeyText() const { return m_playingKey.value_or(QString()); }
    void setPlayingKey(const std::optional<QString> &key);

Q_SIGNALS:
    void playingKeyChanged();

private:
    std::optional<QString> m_playingKey;
};

// Marks a widget as the anchor of a one-shot cue while `wanted`; the window's host finds it
// (in widget-tree order) and points at it, wherever it moves in the window.
class AttentionCueTarget : public QObject
{
    Q_OBJECT
public:
    AttentionCueTarget(QWidget *widget, const QString &key, AttentionCue::Edge edge,
                       bool wanted = true);
    ~AttentionCueTarget() override;

    QWidget *widget() const { return m_widget; }
    QString key() const { return m_key; }
    AttentionCue::Edge edge() const { return m_edge; }
    bool wanted() const { return m_wanted; }
    void setWanted(bool wanted);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void notifyHost();
    // Watches the widget and every widget around it up to its window: a holder that moves
    // takes the widget along without telling it.
    void watchAncestors();

    QPointer<QWidget> m_widget;
    QList<QPointer<QWidget>> m_watched;
    QString m_key;
    AttentionCue::Edge m_edge;
    bool m_wanted;
};

class AttentionCueArrow;
class AttentionCueOverlay;

// One per window: plays pending cues one at a time (arrow and outline for 3.3 s, then
// recorded), holding them while suppressed or while any dialog is requested.
class AttentionCueHost : public QObject
{
    Q_OBJECT
public:
    struct Request
    {
        QString key;
        AttentionCue::Edge edge;
        QPointer<QWidget> widget;
    };

    AttentionCueHost(QWidget *window, AttentionCueLedger &ledger, AttentionCueState &state,
                     TWDialogCenter &dialogs, TallowinKit::Sleeper &sleeper);
    ~AttentionCueHost() override;

    void setSuppressed(bool suppressed);
    bool suppressed() const { return m_suppressed; }
    std::optional<QString> playingKey() const;
    AttentionCueArrow *arrow() const;
    // Rebuilds the request list from the window's targets (coalesced on the event loop).
    void scheduleSync();
    void syncNow();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<Request> collectRequests() const;
    void tryStart();
    void startCue(const Request &request);
    void finishCue();
    void stopCue();
    QCoro::Task<> runCue(TallowinKit::CancellationToken token, quint64 generation);
    void onDialogsChanged();

    QPointer<QWidget> m_window;
    AttentionCueLedger &m_ledger;
    AttentionCueState &m_state;
    TWDialogCenter &m_dialogs;
    TallowinKit::Sleeper &m_sleeper;
    AttentionCueOverlay *m_overlay;
    bool m_suppressed = false;
    std::optional<Request> m_playing;
    QList<Request> m_pending;
    QStringList m_pendingKeys;
    TallowinKit::CancellationToken m_life;
    quint64 m_generation = 0;
    std::optional<QString> m_dialogKey;
    bool m_syncQueued = false;
};

// The pulsing arrow pointing at the target; click-through, spoken as "Look here".
class AttentionCueArrow : public QWidget
{
    Q_OBJECT
public:
    AttentionCueArrow(AttentionCue::Edge edge, const QString &key, TallowinKit::Sleeper &sleeper,
                      QWidget *parent);
    ~AttentionCueArrow() override;

    qreal visibility() const { return m_visible; }
    void start();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<> fadeLater(TallowinKit::CancellationToken token);

    AttentionCue::Edge m_edge;
    TallowinKit::Sleeper &m_sleeper;
    QVariantAnimation *m_beat;
    QVariantAnimation *m_fade;
    qreal m_beatValue = 0;
    qreal m_visible = 0;
    TallowinKit::CancellationToken m_life;
};

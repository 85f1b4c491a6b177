/*
 * Plays one attention cue at a time in a window: an outline round a target widget and an arrow
 * pointing at it. Targets watch their own widget and its ancestors and ask the window's host for a
 * sync, which gathers the visible, wanted targets in tree order and starts the first whose key the
 * ledger doesn't hold. A cue that runs its full time is entered in the ledger and the next one
 * starts; one cut short by a dialog, suppression or a vanished target is not, so it can play
 * again.
 */
#include "ui/kit/attention_cues.h"

#include "foundation/user_defaults.h"
#include "ui/kit/accessibility_ids.h"
#include "ui/kit/dialog_center.h"
#include "ui/kit/keep_clear.h"
#include "ui/kit/status_views.h"
#include "ui/kit/tokens.h"

#include <QCoroTask>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>

using namespace std::chrono_literals;

// The distance is an 8 px gap plus half of the 44 px arrow. For a rect at (100, 50) sized 80 by
// 20, Top gives (140, 20), Trailing (210, 60) and TrailingInside (154, 60), which lies over the
// target itself, 4 px in from its right edge.
QPointF arrowCenter(AttentionCue::Edge edge, const QRectF &rect)
{
    constexpr qreal off = 8 + 22;
    switch (edge) {
    case AttentionCue::Edge::Top:
        return {rect.center().x(), rect.top() - off};
    case AttentionCue::Edge::Bottom:
        return {rect.center().x(), rect.bottom() + off};
    case AttentionCue::Edge::Leading:
        return {rect.left() - off, rect.center().y()};
    case AttentionCue::Edge::TrailingInside:
        return {rect.right() - 4 - 22, rect.center().y()};
    case AttentionCue::Edge::Trailing:
        break;
    }
    return {rect.right() + off, rect.center().y()};
}

std::optional<QString> firstUnplayedKey(const QStringList &keys, const QSet<QString> &played)
{
    // A stored "*" counts every key as played, which turns all cues off.
    if (played.contains(QStringLiteral("*")))
        return std::nullopt;
    for (const QString &key : keys) {
        if (!played.contains(key))
            return key;
    }
    return std::nullopt;
}

AttentionCueLedger::AttentionCueLedger(UserDefaults &defaults, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
{
    const QStringList stored = m_defaults.stringListValue(defaultsKey);
    m_played = QSet<QString>(stored.begin(), stored.end());
    connect(&m_defaults, &UserDefaults::changed, this, [this](const QString &key) {
        if (key == defaultsKey)
            reload();
    });
}

void AttentionCueLedger::reload()
{
    const QStringList stored = m_defaults.stringListValue(defaultsKey);
    const QSet<QString> now(stored.begin(), stored.end());
    // Also ends the echo of markPlayed's own write: the set already holds the new key by then, so
    // playedChanged isn't emitted twice.
    if (now == m_played)
        return;
    m_played = now;
    Q_EMIT playedChanged();
}

void AttentionCueLedger::markPlayed(const QString &key)
{
    if (m_played.contains(key))
        return;
    m_played.insert(key);
    // A QSet has no fixed order; sorting makes the same set of keys always store as the same list.
    QStringList sorted(m_played.begin(), m_played.end());
    std::sort(sorted.begin(), sorted.end());
    Q_EMIT playedChanged();
    m_defaults.setValue(defaultsKey, sorted);
}

void AttentionCueState::setPlayingKey(const std::optional<QString> &key)
{
    if (key == m_playingKey)
        return;
    m_playingKey = key;
    Q_EMIT playingKeyChanged();
}

namespace {
AttentionCueHost *hostOf(QWidget *widget)
{
    if (!widget)
        return nullptr;
    // The host is a direct child of its window, so the search stays one level deep. A widget not
    // yet placed in such a window finds none, and its target then waits for a parent change.
    return widget->window()->findChild<AttentionCueHost *>(QString(), Qt::FindDirectChildrenOnly);
}
} // namespace

AttentionCueTarget::AttentionCueTarget(QWidget *widget, const QString &key, AttentionCue::Edge edge,
                                       bool wanted)
    : QObject(widget)
    , m_widget(widget)
    , m_key(key)
    , m_edge(edge)
    , m_wanted(wanted)
{
    watchAncestors();
    notifyHost();
}

// Moves the event filters to the widget's present chain of ancestors, up to and including its
// window. Ancestors matter because moving one shifts the target in the window without a Move event
// on the target itself. The old filters go first, skipping ancestors that have been destroyed.
void AttentionCueTarget::watchAncestors()
{
    for (const QPointer<QWidget> &watched : std::as_const(m_watched)) {
        if (watched)
            watched->removeEventFilter(this);
    }
    m_watched.clear();
    for (QWidget *up = m_widget; up; up = up->parentWidget()) {
        up->installEventFilter(this);
        m_watched.append(up);
        if (up->isWindow())
            break;
    }
}

AttentionCueTarget::~AttentionCueTarget()
{
    // Leaving the tree ends its cue; the host looks again once this object is gone.
    if (AttentionCueHost *host = hostOf(m_widget))
        host->scheduleSync();
}

void AttentionCueTarget::setWanted(bool wanted)
{
    if (wanted == m_wanted)
        return;
    m_wanted = wanted;
    notifyHost();
}

bool AttentionCueTarget::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
        // A new parent means a new chain and perhaps another window, so the filters are renewed
        // before the host is told.
        watchAncestors();
        notifyHost();
        break;
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::Resize:
        notifyHost();
        break;
    default:
        break;
    }
    return false;
}

void AttentionCueTarget::notifyHost()
{
    if (AttentionCueHost *host = hostOf(m_widget))
        host->scheduleSync();
}

// Click-through layer over the window: the outline around the playing target and the arrow.
class AttentionCueOverlay : public QWidget
{
public:
    explicit AttentionCueOverlay(QWidget *window)
        : QWidget(window)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setGeometry(window->rect());
        ring->setObjectName(QStringLiteral("attentionCue.ring"));
        ring->setAttribute(Qt::WA_TransparentForMouseEvents);
        ring->setAttribute(Qt::WA_NoSystemBackground);
        ring->hide();
        // What the cue points at stays in sight: toasts and cards stand clear of its ring.
        KeepClear::mark(ring);
    }

    // Shows the ring round `target`, or takes it away.
    void setOutlined(bool on)
    {
        outlined = on;
        // The widest glow stroke is 9.5 px on an outline 4 px out, so it reaches 8.75 px from the
        // target; the 12 px margin covers it. The target has to be set before this call.
        if (on)
            ring->setGeometry(target.adjusted(-12, -12, 12, 12).toAlignedRect());
        ring->setVisible(on);
    }

    QRectF target;
    bool outlined = false;
    QPointer<AttentionCueArrow> arrow;
    // A stand-in for the ring and its glow where they are drawn.
    QWidget *ring = new QWidget(this);

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!outlined)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor accent = Tokens::accent.resolve(this);
        const QRectF r = target.adjusted(-4, -4, 4, 4);
        // The strokes widen as they fade, from 3.5 px at 25 % opacity to 9.5 px at 10 %, and
        // overlap into a soft edge under the sharp outline.
        for (int i = 1; i <= 4; ++i) { // the glow: accent at 50 %, 8 px
            p.setPen(QPen(withAlpha(accent, 0.5 / (i + 1)), 1.5 + 2 * i));
            p.drawRoundedRect(r, 8, 8);
        }
        p.setPen(QPen(accent, 1.5));
        p.drawRoundedRect(r, 8, 8);
    }
};

AttentionCueHost::AttentionCueHost(QWidget *window, AttentionCueLedger &ledger,
                                   AttentionCueState &state, TWDialogCenter &dialogs,
                                   TallowinKit::Sleeper &sleeper)
    : QObject(window)
    , m_window(window)
    , m_ledger(ledger)
    , m_state(state)
    , m_dialogs(dialogs)
    , m_sleeper(sleeper)
    , m_overlay(new AttentionCueOverlay(window))
{
    m_overlay->show();
    window->installEventFilter(this);
    // Notes a dialog that is already open, so that its closing is seen as a change and lets the
    // cues begin.
    if (m_dialogs.request())
        m_dialogKey = m_dialogs.request()->spec.key;
    connect(&m_dialogs, &TWDialogCenter::requestChanged, this, &AttentionCueHost::onDialogsChanged);
    scheduleSync();
}

AttentionCueHost::~AttentionCueHost()
{
    if (m_life)
        m_life->cancel();
    // The state is shared and outlives this host, so the key must not stay behind. stopCue won't
    // do here, as it ends by trying to start the next cue.
    if (m_playing)
        m_state.setPlayingKey(std::nullopt);
}

std::optional<QString> AttentionCueHost::playingKey() const
{
    if (!m_playing)
        return std::nullopt;
    return m_playing->key;
}

AttentionCueArrow *AttentionCueHost::arrow() const
{
    return m_overlay->arrow;
}

bool AttentionCueHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Resize) {
        m_overlay->setGeometry(m_window->rect());
        scheduleSync();
    }
    // A new child is stacked on top of its siblings and is still being built when this event
    // arrives, so the overlay is raised on the next turn of the event loop. With the overlay as
    // context the call is dropped if it is destroyed first.
    if (watched == m_window && event->type() == QEvent::ChildAdded)
        QTimer::singleShot(0, m_overlay, [o = m_overlay] { o->raise(); });
    return false;
}

void AttentionCueHost::setSuppressed(bool suppressed)
{
    if (suppressed == m_suppressed)
        return;
    // Set before stopCue, whose closing tryStart must already see it; otherwise the cue would
    // start again at once.
    m_suppressed = suppressed;
    if (suppressed)
        stopCue();
    else
        tryStart();
}

void AttentionCueHost::onDialogsChanged()
{
    std::optional<QString> key;
    if (m_dialogs.request())
        key = m_dialogs.request()->spec.key;
    // Signals that leave the same dialog open, or none, change nothing for the cues.
    if (key == m_dialogKey)
        return;
    const bool wasNone = !m_dialogKey;
    m_dialogKey = key;
    if (key)
        stopCue();
    else if (!wasNone)
        tryStart();
}

// Gathers any number of notices into one sync on the next turn of the event loop, so a layout pass
// that moves many ancestors costs a single walk of the tree.
void AttentionCueHost::scheduleSync()
{
    if (m_syncQueued)
        return;
    m_syncQueued = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the sync, so that a notice raised during it queues another round.
        m_syncQueued = false;
        syncNow();
    });
}

QList<AttentionCueHost::Request> AttentionCueHost::collectRequests() const
{
    QList<Request> requests;
    if (!m_window)
        return requests;
    // findChildren walks the tree depth first, which is the widgets' tree order.
    for (AttentionCueTarget *target : m_window->findChildren<AttentionCueTarget *>()) {
        QWidget *w = target->widget();
        // Asks about visibility within the window, so a target on a hidden page is left out while
        // a window not yet shown still has its requests.
        if (target->wanted() && w && w->isVisibleTo(m_window))
            requests.append({target->key(), target->edge(), w});
    }
    return requests;
}

// Brings the cue in line with the widgets as they are now. The pending lists are replaced first,
// because stopCue and tryStart choose the next cue from them. startCue calls back into this
// method; by then m_playing is set, so the inner round only places the outline and the arrow.
void AttentionCueHost::syncNow()
{
    m_pending = collectRequests();
    QStringList keys;
    for (const auto &r : m_pending)
        keys.append(r.key);
    const bool keysChanged = keys != m_pendingKeys;
    m_pendingKeys = keys;
    if (m_playing && !keys.contains(m_playing->key))
        stopCue();
    // Moves and resizes leave the keys as they were and don't start anything; if stopCue has
    // already started the next cue, this call returns at once.
    if (keysChanged)
        tryStart();
    // Follow the playing target wherever it moved.
    bool outlined = false;
    if (m_playing) {
        for (const auto &r : m_pending) {
            if (r.key == m_playing->key && r.widget) {
                // The overlay fills the window from its origin, so window coordinates serve as
                // overlay coordinates. When several targets share the key, the first in tree order
                // is followed.
                const QRectF rect(r.widget->mapTo(m_window, QPoint(0, 0)),
                                  QSizeF(r.widget->size()));
                m_overlay->target = rect;
                outlined = true;
                if (m_overlay->arrow) {
                    const QPointF c = arrowCenter(m_playing->edge, rect);
                    m_overlay->arrow->move(qRound(c.x() - 22), qRound(c.y() - 22));
                }
                break;
            }
        }
    }
    m_overlay->setOutlined(outlined);
    if (m_overlay->arrow)
        m_overlay->arrow->setVisible(m_overlay->outlined);
    m_overlay->raise();
    m_overlay->update();
}

void AttentionCueHost::tryStart()
{
    if (m_playing)
        return;
    const auto candidate = firstUnplayedKey(m_pendingKeys, m_ledger.played());
    // An open dialog or suppression only postpones the cue; closing the dialog or lifting the
    // suppression calls this again.
    if (!candidate || m_suppressed || m_dialogs.request())
        return;
    for (const auto &r : m_pending) {
        if (r.key == *candidate) {
            startCue(r);
            return;
        }
    }
}

// The request refers to an entry of m_pending, which syncNow replaces, so everything needed from
// it is read before that call. m_playing is set first, so that a tryStart reached from the signal
// or the sync finds a cue running and returns.
void AttentionCueHost::startCue(const Request &request)
{
    m_playing = request;
    m_state.setPlayingKey(request.key);
    if (m_life)
        m_life->cancel();
    m_life = TallowinKit::Cancellation::create();
    delete m_overlay->arrow;
    m_overlay->arrow = new AttentionCueArrow(request.edge, request.key, m_sleeper, m_overlay);
    m_overlay->arrow->show();
    m_overlay->arrow->start();
    syncNow();
    // The number marks this run, so a sleeper left from an earlier cue can't finish this one.
    runCue(m_life, ++m_generation);
}

QCoro::Task<> AttentionCueHost::runCue(TallowinKit::CancellationToken token, quint64 generation)
{
    QPointer<AttentionCueHost> self(this);
    // The wait covers the arrow's 2700 ms of beating and its 600 ms fade, so the cue ends as the
    // arrow disappears.
    co_await m_sleeper.sleep(3300ms, token);
    // The host may have been destroyed during the wait, so self is tested before any member is
    // read.
    if (!self || TallowinKit::isCancelled(token) || generation != m_generation)
        co_return;
    finishCue();
}

void AttentionCueHost::finishCue()
{
    // Must come before stopCue, whose closing tryStart would otherwise pick the same unplayed key
    // and repeat the cue endlessly.
    if (m_playing)
        m_ledger.markPlayed(m_playing->key);
    stopCue();
}

// Ends the running cue without marking it played, then offers the turn to the next one. Callers
// that want quiet afterwards set their blocking condition first.
void AttentionCueHost::stopCue()
{
    if (!m_playing)
        return;
    if (m_life) {
        m_life->cancel();
        m_life.reset();
    }
    m_playing.reset();
    m_state.setPlayingKey(std::nullopt);
    // The overlay holds the arrow in a QPointer, which turns null here, so later syncs see that
    // there is none.
    delete m_overlay->arrow;
    m_overlay->setOutlined(false);
    m_overlay->update();
    tryStart();
}

AttentionCueArrow::AttentionCueArrow(AttentionCue::Edge edge, const QString &key,
                                     TallowinKit::Sleeper &sleeper, QWidget *parent)
    : QWidget(parent)
    , m_edge(edge)
    , m_sleeper(sleeper)
    , m_beat(new QVariantAnimation(this))
    , m_fade(new QVariantAnimation(this))
{
    setObjectName(cueID(key));
    setAccessibleName(QStringLiteral("Look here"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(44, 44);
    // A toast stands clear of the mark pointing at what it points at.
    KeepClear::mark(this);
    // The animation is linear and its range equals its duration, so its value is the elapsed time
    // in milliseconds, 1350 halfway through.
    m_beat->setStartValue(0);
    m_beat->setEndValue(2700);
    m_beat->setDuration(2700);
    connect(m_beat, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_beatValue = breathe(std::chrono::milliseconds(v.toInt()), std::chrono::milliseconds(450));
        update();
    });
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_visible = v.toReal();
        update();
    });
}

AttentionCueArrow::~AttentionCueArrow()
{
    if (m_life)
        m_life->cancel();
}

void AttentionCueArrow::start()
{
    const bool reduce = reduceMotion(this);
    m_fade->setDuration(180);
    m_fade->setEasingCurve(QEasingCurve::OutQuad);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    m_fade->start();
    // With reduced motion the arrow fades in and then stands still at full strength until the host
    // deletes it; no beat and no fade-out are started.
    if (reduce)
        return;
    m_beat->start();
    m_life = TallowinKit::Cancellation::create();
    fadeLater(m_life);
}

// Starts the closing fade once the beat is over. The arrow can be deleted during the wait, and
// then nothing of it may be touched.
QCoro::Task<> AttentionCueArrow::fadeLater(TallowinKit::CancellationToken token)
{
    QPointer<AttentionCueArrow> self(this);
    co_await m_sleeper.sleep(2700ms, token);
    if (!self)
        co_return;
    // Cut short or not, the arrow fades out.
    m_fade->stop();
    m_fade->setDuration(600);
    // Starts from the present opacity, so a fade-in cut short turns round without a jump.
    m_fade->setStartValue(m_visible);
    m_fade->setEndValue(0.0);
    m_fade->start();
}

void AttentionCueArrow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(m_visible);
    const bool reduce = reduceMotion(this);
    const qreal beat = reduce ? 0 : m_beatValue;
    const QColor accent = Tokens::accent.resolve(this);
    qreal angle = 0;
    QPointF nudge;
    switch (m_edge) {
    case AttentionCue::Edge::Top:
        angle = 0;
        nudge = {0, 7};
        break;
    case AttentionCue::Edge::Bottom:
        angle = 180;
        nudge = {0, -7};
        break;
    case AttentionCue::Edge::Leading:
        angle = -90;
        nudge = {7, 0};
        break;
    case AttentionCue::Edge::Trailing:
    case AttentionCue::Edge::TrailingInside:
        angle = 90;
        nudge = {-7, 0};
        break;
    }
    // The shift comes before the rotation, so the nudge is in widget directions and leads toward
    // the target. The path is drawn pointing down; 180 degrees turns it up, -90 right and 90 left.
    p.translate(22 + nudge.x() * beat, 22 + nudge.y() * beat);
    p.rotate(angle);
    // Halo.
    const qreal scale = 0.6 + 1.1 * beat;
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(accent, 0.22 * (1 - beat)));
    p.drawEllipse(QPointF(0, 0), 22 * scale, 22 * scale);
    // Line arrow pointing down in a rectangle inset 8 px.
    const QRectF r(-14, -14, 28, 28);
    const qreal h = 0.36 * r.width();
    QPainterPath path;
    path.moveTo(0, r.top());
    path.lineTo(0, r.bottom());
    path.moveTo(-h, r.bottom() - h);
    path.lineTo(0, r.bottom());
    path.lineTo(h, r.bottom() - h);
    // setOpacity replaces the earlier value, so the fade is multiplied in again. Under reduced
    // motion the beat stays 0, and without its own case the arrow would stay at 55 %.
    p.setOpacity(m_visible * ((reduce || beat > 0.5) ? 1.0 : 0.55 + 0.45 * beat));
    // A wide translucent stroke lies under the 3 px line as its glow, going from 7 px at beat 0 to
    // 11 px at beat 1.
    p.setPen(QPen(withAlpha(accent, 0.45 + 0.45 * beat), 3 + 4 * (1 + beat), Qt::SolidLine,
                  Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
    p.setPen(QPen(accent, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
}

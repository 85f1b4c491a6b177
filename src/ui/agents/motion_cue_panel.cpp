/*
 * Shows the cue center's active cues as a stack of cards in a bottom-right corner. The panel makes
 * one host widget, either a window of its own or an overlay inside the main window, and puts the
 * view in it; the view keeps one card for each active cue id. Control runs in a circle through the
 * center: a card asks it to dismiss a cue, and its activeChanged signal then makes the view drop
 * the card and the panel hide or move the host. The center, caches, theme and sleeper are held by
 * reference, so they must live as long as the widgets that use them.
 */
#include "motion_cue_panel.h"

#include "ui/kit/dialog_host.h"
#include "ui/kit/keep_clear.h"
#include "ui/kit/layouts.h"
#include "ui/kit/theme.h"
#include "ui/kit/window_shape.h"

#include <QApplication>
#include <QCoroTask>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace {

constexpr TallowinKit::Milliseconds cueHold {1600};
// The longest a card stays, its clip played or not (a clip that never ends, a movie the media
// stack cannot play, a card waiting for room): an intro's clip runs a few seconds.
constexpr TallowinKit::Milliseconds cueLimit {12000};

// Dismisses the cue once the limit has passed, unless the card went first.
QCoro::Task<> dismissAfterTheLimit(QPointer<TWMotionCueCenter> center, QUuid id,
                                   TallowinKit::Sleeper &sleeper,
                                   TallowinKit::CancellationToken token)
{
    // The coroutine keeps its own copies of the center pointer, the id and the token, because the
    // card that started it may be gone when it resumes. The sleeper is only a reference and must
    // outlive the wait.
    co_await sleeper.sleep(cueLimit, token);
    // The center is checked for having been deleted, and a cancelled token means that the card
    // went first and has nothing left to dismiss.
    if (center && !TallowinKit::isCancelled(token))
        center->dismiss(id);
}
const QString cueDefaultAccent = QStringLiteral("#3B82F6");

// "#" and hex digits to a colour: the low 24 bits, black when no digit reads.
QColor cueColor(const QString &hex)
{
    // "#3B82F6" parses to 0x3B82F6 and gives 59, 130, 246. With eight digits only the last six
    // count, so "FF3B82F6" gives the same colour. One character that is not a hex digit fails the
    // whole parse.
    QString digits = hex.startsWith(u'#') ? hex.mid(1) : hex;
    bool ok = false;
    const quint64 value = digits.toULongLong(&ok, 16);
    const quint32 rgb = ok ? quint32(value & 0xFFFFFF) : 0;
    return QColor::fromRgb((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// Writes a colour with its alpha for a style sheet, as QColor::name() leaves alpha out by default:
// the default accent at 0.55 becomes "rgba(59,130,246,0.55)".
QString cueRgba(const QColor &color, double alpha)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(alpha);
}

} // namespace

// The content is built once from the cue and is not updated afterwards. Only the cue's id is kept,
// since that is all a dismissal needs.
TWMotionCueCard::TWMotionCueCard(const TWMotionCue &cue, TWMotionCueCenter &center,
                                 TWVideoCache &videos, TWGIFCache &gifs, const Theme &theme,
                                 TallowinKit::Sleeper &sleeper, QWidget *parent)
    : QFrame(parent)
    , m_id(cue.id)
    , m_center(&center)
    , m_videos(videos)
    , m_gifs(gifs)
    , m_sleeper(sleeper)
{
    setObjectName(QStringLiteral("motionCueCard"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Started before the layout is chosen, so that the limit also covers the early return for a
    // cue without a name. The returned task is dropped on purpose of running alone: a QCoro task
    // starts at once and goes on without its handle.
    dismissAfterTheLimit(m_center, m_id, m_sleeper, m_life);
    setAccessibleName(cue.accessibility);
    const QString border = theme.scheme() == ColorScheme::Dark ? QStringLiteral("#243244")
                                                               : QStringLiteral("#D2D2D7");
    // The id selector keeps the background and border off the labels and the player inside the
    // card.
    setStyleSheet(QStringLiteral("#motionCueCard { background: black; border: 1px solid %1;"
                                 " border-radius: 12px; }")
                      .arg(border));
    const int width = int(cue.width);
    if (!cue.name) {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_clip = makeClip(cue, false);
        if (m_clip) {
            // The height follows from the ratio: a width of 320 at 1.6 gives 200, with any
            // fraction cut off.
            m_clip->setFixedSize(width, int(cue.width / cue.widthToHeight));
            layout->addWidget(m_clip, 0, Qt::AlignCenter);
        }
        setFixedWidth(width);
        return;
    }
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 16, 8);
    row->setSpacing(24);
    m_clip = makeClip(cue, true);
    if (m_clip) {
        m_clip->setFixedSize(88, 94);
        row->addWidget(m_clip, 0, Qt::AlignVCenter);
    }
    auto *column = new QVBoxLayout;
    column->setSpacing(8);
    auto *name = new QLabel(*cue.name, this);
    name->setObjectName(QStringLiteral("motionCueName"));
    // Cue text is shown as it stands; with automatic detection a QLabel could read it as markup.
    name->setTextFormat(Qt::PlainText);
    QFont nameFont = name->font();
    nameFont.setPixelSize(28);
    nameFont.setWeight(QFont::DemiBold);
    nameFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.6);
    name->setFont(nameFont);
    name->setStyleSheet(QStringLiteral("color: #F5F7FA; background: transparent;"));
    column->addWidget(name);
    if (!cue.chips.isEmpty()) {
        auto *chips = new QWidget(this);
        auto *flow = new FlowLayout(6, 4, chips);
        const QColor accent = cueColor(cue.accentHex.value_or(cueDefaultAccent));
        for (qsizetype i = 0; i < cue.chips.size(); ++i) {
            // Only the first chip carries the accent; the others are grey.
            const QColor color = i == 0 ? accent : QColor(QStringLiteral("#AEB8C6"));
            auto *chip = new QLabel(cue.chips.at(i).toUpper(), chips);
            chip->setObjectName(QStringLiteral("motionCueChip"));
            chip->setTextFormat(Qt::PlainText);
            QFont chipFont = chip->font();
            chipFont.setPixelSize(11);
            chipFont.setWeight(QFont::Medium);
            chipFont.setLetterSpacing(QFont::AbsoluteSpacing, 1);
            chip->setFont(chipFont);
            chip->setStyleSheet(QStringLiteral("color: %1; background: transparent;"
                                               " border: 1px solid %2; border-radius: 9px;"
                                               " padding: 3px 8px;")
                                    .arg(color.name(), cueRgba(color, 0.55)));
            flow->addWidget(chip);
        }
        column->addWidget(chips);
    }
    if (cue.detail && !cue.detail->isEmpty()) {
        auto *detail = new QLabel(*cue.detail, this);
        detail->setObjectName(QStringLiteral("motionCueDetail"));
        detail->setTextFormat(Qt::PlainText);
        detail->setWordWrap(true);
        QFont detailFont = detail->font();
        detailFont.setPixelSize(12);
        detail->setFont(detailFont);
        // Two lines at most: a line spacing of 15 gives a cap of 32 pixels. It is measured after
        // the font is set, because the smaller font decides the spacing.
        detail->setMaximumHeight(detail->fontMetrics().lineSpacing() * 2 + 2);
        detail->setStyleSheet(QStringLiteral("color: #AEB8C6; background: transparent;"));
        column->addWidget(detail);
    }
    row->addLayout(column, 1);
    setFixedWidth(width);
}

TWMotionCueCard::~TWMotionCueCard()
{
    m_life->cancel();
}

// Any source kind other than Video is loaded as a GIF, and fill reaches only the video player. The
// result is null when the cache has no asset; the constructor then leaves the clip out of the
// layout.
QWidget *TWMotionCueCard::makeClip(const TWMotionCue &cue, bool fill)
{
    QWidget *player = nullptr;
    if (cue.source.kind == TWMotionSource::Kind::Video) {
        if (auto asset = m_videos.load(cue.source.name, QStringLiteral("mp4"))) {
            auto *video = new TWVideoView(asset, cue.loop, fill, cueHold, m_sleeper, this);
            // With the card as context object the connection ends with the card. The center is
            // checked because it may be deleted before the card is.
            connect(video, &TWVideoView::finished, this, [this] {
                if (m_center)
                    m_center->dismiss(m_id);
            });
            player = video;
        }
    } else if (auto asset = m_gifs.load(cue.source.name)) {
        auto *gif = new TWGIFView(asset, cue.loop, cueHold, m_sleeper, this);
        connect(gif, &TWGIFView::finished, this, [this] {
            if (m_center)
                m_center->dismiss(m_id);
        });
        player = gif;
    }
    // The dismissal waits for the next turn of the event loop. This runs inside the card's
    // constructor, while the view's sync() walks the active list and has not yet stored the card,
    // so the list must not change under it.
    if (!player) {
        // A missing clip: the card leaves at once.
        QTimer::singleShot(0, this, [this] {
            if (m_center)
                m_center->dismiss(m_id);
        });
        return nullptr;
    }
    player->setAttribute(Qt::WA_TransparentForMouseEvents);
    return player;
}

TWMotionCueView::TWMotionCueView(TWMotionCueCenter &center, TWVideoCache &videos, TWGIFCache &gifs,
                                 const Theme &theme, TallowinKit::Sleeper &sleeper, QWidget *parent)
    : QWidget(parent)
    , m_center(center)
    , m_videos(videos)
    , m_gifs(gifs)
    , m_theme(theme)
    , m_sleeper(sleeper)
    , m_stack(new QVBoxLayout(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    m_stack->setContentsMargins(0, 0, 12, 16);
    m_stack->setSpacing(8);
    // The stretch takes index 0 and pushes the cards down to the bottom edge. sync() relies on it
    // being there when it counts positions.
    m_stack->addStretch(1);
    connect(&m_center, &TWMotionCueCenter::activeChanged, this, &TWMotionCueView::sync);
    // Cues that were active before the view existed send no signal, so the first pass is made by
    // hand.
    sync();
}

// Cards come in layout order, top to bottom. The stretch has no widget, so its cast gives null and
// it is skipped; a card that waits for deletion has already left the layout.
QList<TWMotionCueCard *> TWMotionCueView::cards() const
{
    QList<TWMotionCueCard *> out;
    for (int i = 0; i < m_stack->count(); ++i) {
        if (auto *card = qobject_cast<TWMotionCueCard *>(m_stack->itemAt(i)->widget()))
            out.append(card);
    }
    return out;
}

// Brings the cards in line with the active list in two passes: first those whose cue is gone are
// dropped, then each active cue gets its place. Cards are found again by id, so a playing clip
// does not restart when another cue comes or goes.
void TWMotionCueView::sync()
{
    const QList<TWMotionCue> &active = m_center.active();
    QSet<QUuid> wanted;
    for (const TWMotionCue &cue : active)
        wanted.insert(cue.id);
    for (auto it = m_cards.begin(); it != m_cards.end();) {
        // A null pointer here means the card was deleted elsewhere. Its entry goes too, and the
        // second pass builds a new card if the cue is still active.
        if (!wanted.contains(it.key()) || !*it) {
            if (*it) {
                // The card leaves the layout now but is deleted later, because the change may have
                // been set off by its own clip, whose signal is then still being delivered.
                m_stack->removeWidget(*it);
                (*it)->hide();
                (*it)->deleteLater();
            }
            it = m_cards.erase(it);
        } else {
            ++it;
        }
    }
    // Newest on top: after the stretch, in list order.
    for (qsizetype i = 0; i < active.size(); ++i) {
        const TWMotionCue &cue = active.at(i);
        QPointer<TWMotionCueCard> card = m_cards.value(cue.id);
        if (!card) {
            card = new TWMotionCueCard(cue, m_center, m_videos, m_gifs, m_theme, m_sleeper, this);
            m_cards.insert(cue.id, card);
        } else {
            // Taken out first, so that the insertion below moves the card instead of adding it
            // twice.
            m_stack->removeWidget(card);
        }
        // Index 0 is the stretch, so cues 0, 1 and 2 land at 1, 2 and 3. Filling from the top down
        // keeps each index valid as the layout grows.
        m_stack->insertWidget(int(i) + 1, card, 0, Qt::AlignRight);
        // A child made under a parent that is already visible stays hidden until it is shown.
        card->show();
    }
}

TWMotionCuePanel::TWMotionCuePanel(TWMotionCueCenter &center, TWVideoCache &videos,
                                   TWGIFCache &gifs, const Theme &theme,
                                   TallowinKit::Sleeper &sleeper, QObject *parent)
    : QObject(parent)
    , m_center(center)
    , m_videos(videos)
    , m_gifs(gifs)
    , m_theme(theme)
    , m_sleeper(sleeper)
{ }

TWMotionCuePanel::~TWMotionCuePanel()
{
    // A window of its own has no parent, so the panel must delete it. The overlay belongs to the
    // main window and is deleted with it.
    if (!m_overlay && m_host)
        delete m_host.data();
}

bool TWMotionCuePanel::canPlaceWindows()
{
    // A prefix test, so variants such as "wayland-egl" count too.
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

QRect TWMotionCuePanel::frameOn(const QRect &screen)
{
    // On a 1920×1080 screen at 0,0 the left edge is 1920 - 460 - 8 = 1452 and the top is 1080 -
    // 780 = 300. Adding the screen's own origin makes this hold on a second monitor as well.
    return {screen.x() + screen.width() - width - rightGap, screen.y() + screen.height() - height,
            width, height};
}

void TWMotionCuePanel::install(QWidget *mainWindow)
{
    // A later call keeps the first host and the first main window; its argument is not used.
    if (m_host) {
        reposition();
        return;
    }
    m_mainWindow = mainWindow;
    // Decided before the host is made, because its flags, its owner and every later placement
    // depend on it. Without a main window there is nothing to lie over, so the host becomes a
    // window of its own on any platform.
    m_overlay = (!canPlaceWindows() || !WindowShape::translucentWindowsShow()) && mainWindow;
    if (m_overlay) {
        // Lies over the dashboard, in its bottom-right corner, and lets clicks through.
        m_host = new QWidget(mainWindow);
        m_host->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_host->setAttribute(Qt::WA_TranslucentBackground);
    } else {
        m_host = new QWidget(nullptr,
                             Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                                 | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus);
        m_host->setAttribute(Qt::WA_TranslucentBackground);
        // Showing the panel must not take activation from the window the user is working in.
        m_host->setAttribute(Qt::WA_ShowWithoutActivating);
        m_host->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_host->setWindowTitle(QStringLiteral("Dizuri cues"));
    }
    m_host->setObjectName(QStringLiteral("motionCuePanel"));
    // What the window keeps clear moves the cards over it; a modal sheet over the window puts
    // the panel away.
    if (mainWindow)
        mainWindow->installEventFilter(this);
    m_host->resize(width, height);
    auto *layout = new QVBoxLayout(m_host);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new TWMotionCueView(m_center, m_videos, m_gifs, m_theme, m_sleeper, m_host);
    layout->addWidget(m_view);
    // The view must exist by now, since placing an overlay reads its size hint. Showing comes
    // last, so that a window of its own first appears in the right place.
    reposition();
    watchScreens();
    showWhileCuesPlay();
}

// Watches the main window and the dialog backdrops in it. Events are only observed and go on to
// the base class, so none is swallowed here.
bool TWMotionCuePanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_mainWindow && event->type() == KeepClear::changedEvent() && m_host
        && m_host->isVisible())
        reposition();
    // A window of its own stays on top of every window, a sheet over the dashboard too: it goes
    // while a sheet blocks the dashboard or lies in it over its backdrop, and comes back after.
    if (!m_overlay && m_host && watched == m_mainWindow) {
        // Polishing is used and not ChildAdded, when the child may still be under construction and
        // the cast could miss its real type. Installing the same filter again does not make events
        // arrive twice.
        if (event->type() == QEvent::ChildPolished) {
            // A backdrop is polished as it first shows; its showing and going are watched.
            if (auto *scrim
                = qobject_cast<TWDialogScrim *>(static_cast<QChildEvent *>(event)->child()))
                scrim->installEventFilter(this);
        }
        // Each of these events can change what underASheet() answers. It is asked afresh every
        // time, so no count of open sheets has to be kept in step.
        switch (event->type()) {
        case QEvent::WindowBlocked:
        case QEvent::WindowUnblocked:
        case QEvent::ChildPolished:
        case QEvent::ChildRemoved:
            followTheSheets();
            break;
        default:
            break;
        }
    } else if (!m_overlay && m_host && qobject_cast<TWDialogScrim *>(watched)
               && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
        followTheSheets();
    }
    return QObject::eventFilter(watched, event);
}

// A modal widget anywhere in the application counts, whichever window it belongs to. Of the
// backdrops only visible direct children of the main window count, so one that is kept hidden does
// not hold the panel away.
bool TWMotionCuePanel::underASheet() const
{
    if (QApplication::activeModalWidget())
        return true;
    if (!m_mainWindow)
        return false;
    const QList<TWDialogScrim *> scrims
        = m_mainWindow->findChildren<TWDialogScrim *>(QString(), Qt::FindDirectChildrenOnly);
    return std::any_of(scrims.cbegin(), scrims.cend(),
                       [](const TWDialogScrim *scrim) { return scrim->isVisible(); });
}

// Callers check that there is a host, and call this only when it is a window of its own; the
// overlay's visibility is settled in reposition(). The panel comes back only if a cue is still
// active, and is placed again before it shows.
void TWMotionCuePanel::followTheSheets()
{
    if (underASheet())
        m_host->hide();
    else if (!m_center.active().isEmpty() && m_host->isHidden()) {
        reposition();
        m_host->show();
    }
}

void TWMotionCuePanel::raiseOverTheWindow()
{
    // Raising lifts the host above all its siblings, backdrops included, so the loop below has to
    // put it back under the visible ones. The host needs a parent widget here, which only the
    // overlay has.
    m_host->raise();
    // Under the dimmed backdrop of a dialog over the window, as the rest of the window is.
    for (QWidget *scrim : m_host->parentWidget()->findChildren<TWDialogScrim *>(
             QString(), Qt::FindDirectChildrenOnly))
        if (scrim->isVisible())
            m_host->stackUnder(scrim);
}

void TWMotionCuePanel::showWhileCuesPlay()
{
    const auto follow = [this] {
        if (!m_host)
            return;
        const bool playing = !m_center.active().isEmpty();
        // Nothing is done when the host already agrees with the cues. isHidden() tells whether the
        // host itself was put away, so an overlay does not count as hidden just because the main
        // window is out of sight.
        if (playing == !m_host->isHidden())
            return;
        if (playing) {
            // Over the window, it shows only where it finds room.
            reposition();
            if (m_overlay) {
                raiseOverTheWindow();
            } else if (!underASheet()) {
                // Under a sheet the window stays hidden for now; followTheSheets() shows it once
                // the sheet has gone.
                m_host->show();
                m_host->raise();
            }
        } else {
            m_host->hide();
        }
    };
    // Slots run in the order they were connected, and the view connected its own in its
    // constructor. Its cards are therefore already in line with the cues when these run.
    connect(&m_center, &TWMotionCueCenter::activeChanged, this, follow);
    // A card more or fewer changes the stack's height: placed again once it is laid out.
    connect(&m_center, &TWMotionCueCenter::activeChanged, this, [this] {
        QTimer::singleShot(0, this, [this] {
            if (m_host && m_overlay && !m_center.active().isEmpty())
                reposition();
        });
    });
    follow();
}

// Tries the main window's screen, then that of another visible top-level window, then the primary
// one. The host is passed over, or its own position would decide where it goes. The result can be
// null when there is no screen.
QScreen *TWMotionCuePanel::chosenScreen() const
{
    if (m_mainWindow && m_mainWindow->screen())
        return m_mainWindow->screen();
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window != m_host && window->isVisible() && window->screen())
            return window->screen();
    }
    return QGuiApplication::primaryScreen();
}

void TWMotionCuePanel::reposition()
{
    if (!m_host)
        return;
    if (m_overlay) {
        QWidget *parent = m_host->parentWidget();
        // A small main window shrinks the panel: a parent of 400×600 gives 400×600 in place of
        // 460×780.
        const QSize size(qMin(width, parent->width()), qMin(height, parent->height()));
        // In the lowest gap the stack fits above or between what the window keeps clear (a
        // composer, a room's files footer, a coach mark's ring, a feed's filters, a toast); with
        // no such gap the cards wait out of sight rather than cover them.
        const int left = parent->width() - size.width();
        const int stack = qMin(size.height(), m_view->sizeHint().height());
        const std::optional<int> bottom
            = KeepClear::freeBottom(parent, parent, QRect(left, 0, size.width(), parent->height()),
                                    stack, parent->height(), rightGap, m_host, false);
        // The value found is the lower edge for the stack. For a height of 780, an edge at 900
        // gives a top of 120, while an edge at 700 cuts the height to 700 and puts the top at 0.
        // Without an edge the height is 0.
        const int tall = bottom ? qMax(0, qMin(size.height(), *bottom)) : 0;
        m_host->setGeometry(left, bottom.value_or(0) - tall, size.width(), tall);
        // Both shows and hides the overlay: it needs a gap as well as an active cue.
        m_host->setVisible(bottom && !m_center.active().isEmpty());
        raiseOverTheWindow();
        return;
    }
    // No screen: the panel keeps its frame.
    if (QScreen *screen = chosenScreen())
        m_host->setGeometry(frameOn(screen->geometry()));
}

void TWMotionCuePanel::watchScreens()
{
    const auto follow = [this] { reposition(); };
    connect(qGuiApp, &QGuiApplication::screenAdded, this, follow);
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, follow);
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, follow);
    for (QScreen *screen : QGuiApplication::screens())
        connect(screen, &QScreen::geometryChanged, this, follow);
    // A screen that arrives later was not in the loop above, so its geometry changes are connected
    // here.
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this, follow](QScreen *screen) {
        connect(screen, &QScreen::geometryChanged, this, follow);
    });
    // windowHandle() is null until the main window has a native window, hence the check.
    if (m_mainWindow && m_mainWindow->windowHandle())
        connect(m_mainWindow->windowHandle(), &QWindow::screenChanged, this, follow);
    if (m_overlay && m_mainWindow)
        m_mainWindow->installEventFilter(this);
}

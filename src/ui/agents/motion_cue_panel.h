#pragma once

#include "motion_cues.h"

#include <QFrame>
#include <QHash>
#include <QPointer>
#include <QWidget>

class QVBoxLayout;
class Theme;

// One cue's card: the clip (alone, or as a thumbnail beside the name, chips and detail) on
// black, rounded, with a thin border. It dismisses its cue when the clip has played, at once
// when the clip is missing, and after 12 s whatever the clip does.
class TWMotionCueCard final : public QFrame
{
    Q_OBJECT
public:
    TWMotionCueCard(const TWMotionCue &cue, TWMotionCueCenter &center, TWVideoCache &videos,
                    TWGIFCache &gifs, const Theme &theme, TallowinKit::Sleeper &sleeper,
                    QWidget *parent = nullptr);
    ~TWMotionCueCard() override;

    const QUuid &cueId() const { return m_id; }
    // The clip's player; none when the clip is missing.
    QWidget *clip() const { return m_clip; }

private:
    QWidget *makeClip(const TWMotionCue &cue, bool fill);

    QUuid m_id;
    QPointer<TWMotionCueCenter> m_center;
    TWVideoCache &m_videos;
    TWGIFCache &m_gifs;
    TallowinKit::Sleeper &m_sleeper;
    QWidget *m_clip = nullptr;
    // Ends the wait for the limit with the card.
    TallowinKit::CancellationToken m_life = TallowinKit::Cancellation::create();
};

// The stack of cards, newest on top, resting on its bottom edge and aligned right. Clicks pass
// through it.
class TWMotionCueView final : public QWidget
{
    Q_OBJECT
public:
    TWMotionCueView(TWMotionCueCenter &center, TWVideoCache &videos, TWGIFCache &gifs,
                    const Theme &theme, TallowinKit::Sleeper &sleeper, QWidget *parent = nullptr);

    QList<TWMotionCueCard *> cards() const;

private:
    void sync();

    TWMotionCueCenter &m_center;
    TWVideoCache &m_videos;
    TWGIFCache &m_gifs;
    const Theme &m_theme;
    TallowinKit::Sleeper &m_sleeper;
    QVBoxLayout *m_stack;
    QHash<QUuid, QPointer<TWMotionCueCard>> m_cards;
};

// The floating panel the cards live in: a frameless, translucent, stay-on-top 460×780 tool
// window that takes neither input nor focus, at the bottom-right corner of the main window's
// screen, on screen only while a cue plays and no modal sheet is over the main window (a window
// of its own, or laid in the window over its backdrop). Installed once, when the dashboard first
// appears; never closed. Where the platform will not let a window place itself (Wayland), or
// would draw the translucent window as a black box (`WindowShape::translucentWindowsShow`), the
// stack lies over the dashboard instead, above what the window keeps clear in its corner
// (`KeepClear`).
class TWMotionCuePanel final : public QObject
{
    Q_OBJECT
public:
    static constexpr int width = 460;
    static constexpr int height = 780;
    static constexpr int rightGap = 8;

    TWMotionCuePanel(TWMotionCueCenter &center, TWVideoCache &videos, TWGIFCache &gifs,
                     const Theme &theme, TallowinKit::Sleeper &sleeper, QObject *parent = nullptr);
    ~TWMotionCuePanel() override;

    // Creates and shows the panel the first time (an overlay in `mainWindow` where windows cannot
    // place themselves); later calls only reposition it.
    void install(QWidget *mainWindow);
    bool isInstalled() const { return m_host != nullptr; }
    // The panel window, or the overlay.
    QWidget *host() const { return m_host; }
    TWMotionCueView *view() const { return m_view; }
    void reposition();

    // The panel's frame on a screen: its bottom-right corner, 8 from the right edge (the full
    // screen frame, not the work area).
    static QRect frameOn(const QRect &screen);
    // Whether top-level windows may place themselves here.
    static bool canPlaceWindows();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchScreens();
    // On screen while a cue plays, hidden otherwise, and while a modal sheet blocks the window.
    void showWhileCuesPlay();
    // A window of its own: whether a modal sheet is over the main window (a window of its own, or
    // laid in the window over its backdrop), and away while one is, back after.
    bool underASheet() const;
    void followTheSheets();
    // Over the window it lies on, under a dialog's backdrop there.
    void raiseOverTheWindow();
    QScreen *chosenScreen() const;

    TWMotionCueCenter &m_center;
    TWVideoCache &m_videos;
    TWGIFCache &m_gifs;
    const Theme &m_theme;
    TallowinKit::Sleeper &m_sleeper;
    QPointer<QWidget> m_mainWindow;
    QPointer<QWidget> m_host;
    QPointer<TWMotionCueView> m_view;
    bool m_overlay = false;
};

#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QScrollArea>
#include <QSize>

class QApplication;
class QWidget;

// The one rule of where windows open: every top-level window of the application (the main
// windows, the consoles, the installer's terminal, the sheets and dialogs) lies inside its
// screen's available area (the screen less its panels) when it first shows. A sheet (a dialog
// or sheet window with a parent, which the window manager keeps over its parent's window and the
// task bar leaves out) is centred over the window it belongs to, and stays centred as its size
// changes until the person moves it; another window never placed is centred in the area; one
// placed (a saved frame, a cascade) keeps its place as far as it fits; each is made smaller where
// the area is smaller than the window, down to its minimum size. Until the window manager says how
// large its decoration is, a title bar and borders are assumed; when it says, a frame that then
// passes the area's edge is fitted again once. Popovers open beside their anchor inside their
// window and its screen.
class WindowPlacement final : public QObject
{
    Q_OBJECT
public:
    // Places every window of `app` from now on, for the life of this object.
    explicit WindowPlacement(QApplication &app);

    // The frame of a window of `frame` (with `margins` of decoration around its contents)
    // inside `available`: `placed` false centres it.
    static QRect fitted(const QRect &frame, const QSize &minimum, const QRect &available,
                        bool placed, const QMargins &margins);

    // Where a window's contents of `size` lie when its frame, `margins` around them, is centred
    // over `ownerFrame`.
    static QRect centredOver(const QRect &ownerFrame, const QSize &size, const QMargins &margins);

    // Where a popover opens from its anchor, `gap` away from it.
    enum class Side {
        // Past the anchor's trailing edge, tops level (an agent's card).
        Trailing,
        // Past the anchor's trailing edge, bottoms level (the dock's list beside its button).
        TrailingBottomsLevel,
        // Under the anchor, leading edges level (a list a button opens).
        BelowLeading,
        // Over the anchor, trailing edges level (a pill's queue above the composer).
        AboveTrailing,
    };

    // The top-left corner of a popover of `size` opening on `side` of `anchor` (both in screen
    // coordinates) inside `bounds`: on the opposite side when only that one has room (before
    // the leading edge, above, below), then moved up or in as far as it must. Where `bounds` is
    // smaller than the popover, its top-left corner stays inside.
    static QPoint popoverOrigin(const QRect &anchor, const QSize &size, const QRect &bounds,
                                int gap, Side side = Side::Trailing);
    // Where a popover opened from `widget` may lie: the frame of the window the widget is in
    // (the one under any popup it sits in) within that window's screen's available area.
    static QRect popoverBounds(const QWidget *widget);
    // Places `popover` on `side` of `anchor` inside the anchor's popover bounds, now and again
    // each time its size changes while the anchor lives.
    static void placePopover(QWidget *popover, QWidget *anchor, int gap,
                             Side side = Side::Trailing);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place(QWidget *window);
    // A sheet whose size changed stays centred over its owner, unless the person moved it.
    void keepCentred(QWidget *window, const QSize &oldSize);
    void followFrame(QWidget *window);
};

// A popover's content that scrolls where the popover's bounds are shorter than it: as large as
// its content, never larger than the bounds of a popover opened from `anchor`, and following the
// content as it fills in. A popover holding it in a layout of fixed size takes its size.
class PopoverScroll final : public QScrollArea
{
    Q_OBJECT
public:
    PopoverScroll(QWidget *content, QWidget *anchor, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_anchor;
};

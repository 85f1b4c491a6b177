#pragma once

#include <QObject>
#include <QPointer>
#include <QRegion>

class QApplication;
class QWidget;

// The one mark of where the keyboard's focus is, for every focusable control of the application
// (the kit's own painted ones, styled buttons and fields, standard widgets): once a person moves
// the focus with the keyboard (Tab, Shift+Tab, a shortcut that focuses), a ring in the focus
// colour stands just outside the focused control (inside its edge where outside would be cut off:
// a list filling its scrolled view), as the desktop's own widgets show theirs; a click puts it
// away until the keyboard moves the focus again. The ring follows its control as
// it moves, scrolls (clipped to the scrolled view) or hides, and is drawn over the control's
// window, so a control painted in its own way needs no focus look of its own. Popups (menus,
// lists of a combo box) show their own current item instead. One for the application, for the
// life of this object.
class FocusRing final : public QObject
{
    Q_OBJECT
public:
    // How far the ring stands out of its control, and how wide it is drawn.
    static constexpr int gap = 1;
    static constexpr int thickness = 2;

    explicit FocusRing(QApplication &app);
    ~FocusRing() override;

    // The control the ring is drawn around now; none while no ring shows.
    QWidget *marked() const;
    // Where the ring is drawn, in its window's coordinates (empty while none shows).
    QRegion markedArea() const;

    // A control whose focus lands on a part of it (the line edit of a search box, the text of the
    // composer's frame) has the ring drawn around the whole `control`, an ancestor of `focusable`.
    static void ringAround(QWidget *focusable, QWidget *control);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow(QWidget *focus);
    void place();
    void hide();
    bool isFollowed(const QObject *object) const;

    bool m_keyboard = false;
    QPointer<QWidget> m_control;
    // The control and its ancestors up to its window: a move, resize, hide or new parent of any
    // moves the ring.
    QList<QPointer<QWidget>> m_followed;
    // A FocusMark; held as a widget, as its window may be taking it down when an event about it
    // comes by.
    QPointer<QWidget> m_mark;
};

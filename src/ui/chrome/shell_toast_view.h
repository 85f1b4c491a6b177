#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>

class ShellToastCenter;

// The current toast as a bubble in a strip of its own at the foot of the columns it is given (the
// detail area's: the sidebar's rows stay clear), which the columns leave free while it shows: the
// screen shrinks by it, so the bubble covers nothing of it, whatever the screen has at its foot.
// Beside the cards at the foot where they leave it a place in the room they take, else in a strip
// above them, centred over the columns; it never gives way as they do, and they give way to it.
// Its strip takes no more than the screen's kept parts spare (a conversation keeps five lines):
// a longer text shows the lines that fit, the last elided, at least one. Clicks pass through it
// to whatever is underneath. The cards floating over the window keep clear of the bubble.
class ShellToastView final : public QWidget
{
    Q_OBJECT
public:
    ShellToastView(ShellToastCenter &center, QWidget *columns, QWidget *parent = nullptr);

    // The whole text of the toast shown, none while none shows.
    QString text() const;
    // The bubble's rectangle in this widget; empty while no toast shows.
    QRect bubbleRect() const { return m_bubbleRect; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Takes the strip the toast shows in, lays the columns out again and puts the bubble (and
    // its marked stand-in) in it.
    void placeBubble();
    // Has the columns leave `height` px free at their foot for the toast, in the room the cards
    // at the foot take (`beside` them) or above it; 0 gives it back. `width`: the bubble's.
    void takeStrip(int height, bool beside, int width);
    // The bubble's left edge (in this widget) in the cards' room at the columns' foot beside
    // them, where they take room enough and leave it a place; none else.
    std::optional<int> besideLeft(const QSize &size) const;
    // The columns' rectangle in this widget.
    QRect columnsRect() const;
    // The text as it shows at most `lines` lines of `width` px, the last elided (all of it for
    // none), and the bubble's size around it.
    QString fitted(int width, std::optional<int> lines) const;
    QSize bubbleSize(const QString &shown, int width) const;

    ShellToastCenter &m_center;
    QPointer<QWidget> m_columns;
    QWidget *m_bubble;
    int m_strip = 0;
    bool m_beside = false;
    int m_width = 0;
    QString m_shown;
    QRect m_bubbleRect;
};

#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>

class ShellToastCenter;

// The current toast as a bubble in a strip of its own at the foot of the columns it is given (the
// detail area's: the sidebar's rows stay clear), centred over them, beside or above the room other
// cards take there and clear of anything the window keeps clear: the columns leave the strip free
// while it shows, so it never covers what a person presses. Without columns, 50 px above the bottom
// of the area it covers. Clicks pass through it to whatever is underneath. The cards floating over
// the window keep clear of the bubble.
class ShellToastView final : public QWidget
{
    Q_OBJECT
public:
    explicit ShellToastView(ShellToastCenter &center, QWidget *parent = nullptr);

    QString text() const;
    // The columns the bubble is centred over (none: the whole of this widget).
    void setColumns(QWidget *columns);
    // The bubble's rectangle in this widget; empty while no toast shows.
    QRect bubbleRect() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Puts the marked stand-in for the bubble where the bubble is drawn.
    void placeBubble();
    // Has the columns leave `height` px free at their foot for the toast, in the room the cards
    // at the foot take (`beside` them) or above it; 0 gives it back.
    void takeStrip(int height, bool beside = false);
    // The bubble's left edge (in this widget) in the cards' room at the columns' foot beside
    // them, where they take room enough and leave it a place; none else.
    std::optional<int> besideLeft(const QSize &size) const;

    ShellToastCenter &m_center;
    QWidget *m_bubble;
    QPointer<QWidget> m_columns;
    int m_strip = 0;
    bool m_beside = false;
};

#pragma once

#include <QWidget>

class ShellToastCenter;

// The current toast as a bubble 50 px above the bottom of the area it covers, centred. Clicks
// pass through it to whatever is underneath. The cards floating over the window keep clear of
// the bubble.
class ShellToastView final : public QWidget
{
    Q_OBJECT
public:
    explicit ShellToastView(ShellToastCenter &center, QWidget *parent = nullptr);

    QString text() const;
    // The bubble's rectangle in this widget; empty while no toast shows.
    QRect bubbleRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Puts the marked stand-in for the bubble where the bubble is drawn.
    void placeBubble();

    ShellToastCenter &m_center;
    QWidget *m_bubble;
};

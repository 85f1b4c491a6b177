#pragma once

#include <QPointer>
#include <QWidget>

class ShellToastCenter;

// The current toast as a bubble 50 px above the bottom of the area it covers, centred over the
// columns it is given (the detail area's: the sidebar's rows stay clear), and above anything
// there the window keeps clear (a composer, a coach mark, a guide card in its room). Clicks pass
// through it to whatever is underneath. The cards floating over the window keep clear of the
// bubble.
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

    ShellToastCenter &m_center;
    QWidget *m_bubble;
    QPointer<QWidget> m_columns;
};

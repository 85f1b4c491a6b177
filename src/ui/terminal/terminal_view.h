#pragma once

#include <QElapsedTimer>
#include <QFont>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <chrono>

#include "agents/terminal/terminal_session.h"

// Draws one pane's session and forwards keys and pastes to it. Holds no terminal state of its
// own: the session outlives it, and another view may show the same session.
class TerminalView : public QWidget
{
    Q_OBJECT
public:
    explicit TerminalView(QWidget *parent = nullptr);
    ~TerminalView() override;

    void setSession(TerminalSession *session);
    TerminalSession *session() const { return m_session; }

    // Asks the session for the grid that fits the view's current size.
    void refreshSize() { pushSize(); }

    // Lines of scrollback shown above the screen (0: the live screen).
    int scrollOffset() const { return m_scrollOffset; }

    // Repaints are coalesced: a short quiet gap, but never later than this after a change.
    static constexpr std::chrono::milliseconds repaintDebounce {8};
    static constexpr std::chrono::milliseconds repaintLatencyCap {40};

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void screenChanged();
    void pushSize();
    QSizeF cellSize() const;

    QPointer<TerminalSession> m_session;
    QFont m_font;
    QTimer m_repaintTimer;
    QElapsedTimer m_firstPendingChange;
    int m_scrollOffset = 0;
};

#pragma once

#include "agents/terminal/pty_process.h"
#include "agents/terminal/terminal_surface.h"
#include "foundation/hook.h"

#include <QFont>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QSizeF>

#include <functional>
#include <optional>

// The live terminal of one pane: its child on a pseudo-terminal and the emulator state, with
// no widget. Views attach to draw it and forward keys; the session runs on while no view
// shows it, so a pane's child outlives its windows.
class TerminalSession : public QObject
{
    Q_OBJECT
public:
    // The frame a pane gets before any widget lays it out: its frame in a console window at the
    // console's default size, so a pane started hidden lays out as it will once shown.
    static constexpr QSize initialFrame {880, 520};

    // `watch` reads the child's terminal and exit for this thread; it outlives the session.
    TerminalSession(QSize grid, DescriptorWatch &watch, QObject *parent = nullptr);
    ~TerminalSession() override;

    // One cell of the grid drawn with `font`: the advance of its "M" and its line spacing
    // rounded up to whole pixels, so every row starts on a pixel row of its own.
    static QSizeF cellSize(const QFont &font);
    // Columns and rows that fit `pixels` with `font` (at least 2x1).
    static QSize gridFor(QSize pixels, const QFont &font);
    // The font panes draw with.
    static QFont terminalFont();

    // Starts the child once; does nothing while one runs. False when it could not start.
    bool start(const PtyLaunch &launch, QString *error = nullptr);
    bool isRunning() const { return m_process.isRunning(); }
    bool hasStarted() const { return m_started; }
    pid_t pid() const { return m_process.pid(); }
    // Ends the child: SIGHUP and SIGTERM, then SIGKILL after PtyProcess::terminateGrace.
    void terminate() { m_process.terminate(); }
    // Times that grace (the runtime's sleeper for a pane).
    void setSleeper(TallowinKit::Sleeper *sleeper) { m_process.setSleeper(sleeper); }
    // SIGKILL to the child's process group, for a child that ignored terminate().
    void kill() { m_process.kill(); }

    // Bytes as they are (ESC, Ctrl-C, CR, bracketed-paste markers). All of it goes in, in order,
    // as the child reads (see PtyProcess::write); what cannot is announced by inputLost().
    void send(const QByteArray &bytes) { m_process.write(bytes); }
    void sendText(const QString &text) { send(text.toUtf8()); }
    qint64 bytesSent() const { return m_process.bytesQueued(); }

    TerminalSurface &surface() { return m_surface; }
    const TerminalSurface &surface() const { return m_surface; }
    QStringList visibleRows(TerminalSurface::Reading reading
                            = TerminalSurface::Reading::Drawn) const
    {
        return m_surface.visibleRows(reading);
    }

    // A view asks for a new grid; applied at once unless the gate holds it (typed input under
    // way), then when applyPendingResize() is called.
    void requestResize(QSize grid);
    void setResizeGate(std::function<bool()> mayResize) { m_mayResize = std::move(mayResize); }
    // Whether its owner can wait a beat for what the child prints (see DescriptorWatch); asked
    // only while no view shows the session. Never, until the owner says.
    void setReadPacing(std::function<bool()> mayPace) { m_mayPace = std::move(mayPace); }
    void readPromptly() { m_process.readPromptly(); }
    // The reads of the terminal so far (see PtyProcess).
    qint64 terminalReads() const { return m_process.terminalReads(); }
    void applyPendingResize();

    // Keys and pastes of a person at a view; each also announces humanInput().
    void sendKeyFromUser(TerminalSurface::Key key, Qt::KeyboardModifiers modifiers,
                         int functionNumber = 0);
    void sendTextFromUser(const QString &text, Qt::KeyboardModifiers modifiers);
    void pasteFromUser(const QString &text);
    // A person's mouse over a view, reported when the program asked for the mouse; a press,
    // a release or a drag also announces humanInput(), a mere move across the pane does not.
    void sendMouseFromUser(const TerminalMouseEvent &event);

    void addView(QObject *view);
    void removeView(QObject *view);
    int viewCount() const;

Q_SIGNALS:
    // A chunk of output, after the emulator parsed it; in order.
    void outputReceived(const QByteArray &chunk);
    void titleChanged(const QString &title);
    void screenChanged();
    // Once, after the last output, with the raw wait status.
    void processEnded(int waitStatus);
    // Input sent to the child (by a person or the runtime) that never reached it: how many
    // bytes, and why (see PtyProcess::inputLost).
    void inputLost(qint64 bytes, const QString &reason);
    // The person's key, paste or mouse press went to the child, as the bytes it was written as.
    void humanInput(const QByteArray &written);
    void viewsChanged();

private:
    PtyProcess m_process;
    TerminalSurface m_surface;
    bool m_started = false;
    Hook<bool()> m_mayResize {[] { return true; }};
    Hook<bool()> m_mayPace {[] { return false; }};
    std::optional<QSize> m_pendingResize;
    QList<QPointer<QObject>> m_views;
    // While the person's input is sent: what the surface writes for it.
    QByteArray *m_fromPerson = nullptr;
    // While the surface parses output: what it writes then are its replies.
    bool m_answering = false;

    void fromPerson(const std::function<void()> &send);
};

#pragma once

#include "ui/terminal/terminal_view.h"

#include "agents/terminal/terminal_session.h"

#include "task_runner.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <cmath>

// Real mouse, wheel and key events for a `TerminalView`, at the cells of its grid, and a real
// child on its session's pseudo-terminal.
namespace TerminalViewInput {

inline QSizeF cell()
{
    return TerminalSession::cellSize(TerminalSession::terminalFont());
}

// The middle of a cell, or (with `boundary`) the left edge of it.
inline QPointF at(int row, int column, bool boundary = false)
{
    return QPointF((column + (boundary ? 0.05 : 0.5)) * cell().width(),
                   (row + 0.5) * static_cast<int>(cell().height()));
}

// A view of `columns` by `rows` cells.
inline void sizeView(TerminalView &view, int columns, int rows)
{
    view.resize(static_cast<int>(std::ceil(cell().width() * columns)),
                static_cast<int>(cell().height()) * rows);
}

inline void mouse(TerminalView &view, QEvent::Type type, QPointF position, Qt::MouseButton button,
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier, ulong timestamp = 0)
{
    Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
    if (type == QEvent::MouseMove)
        held = button;
    QMouseEvent event(type, position, view.mapToGlobal(position),
                      type == QEvent::MouseMove ? Qt::NoButton : button, held, modifiers);
    event.setTimestamp(timestamp);
    QApplication::sendEvent(&view, &event);
}

inline void press(TerminalView &view, QPointF position, Qt::KeyboardModifiers modifiers = {})
{
    mouse(view, QEvent::MouseButtonPress, position, Qt::LeftButton, modifiers);
}

inline void release(TerminalView &view, QPointF position, Qt::KeyboardModifiers modifiers = {})
{
    mouse(view, QEvent::MouseButtonRelease, position, Qt::LeftButton, modifiers);
}

inline void drag(TerminalView &view, QPointF position, Qt::KeyboardModifiers modifiers = {})
{
    mouse(view, QEvent::MouseMove, position, Qt::LeftButton, modifiers);
}

inline void wheel(TerminalView &view, QPointF position, int notches,
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWheelEvent event(position, view.mapToGlobal(position), QPoint(), QPoint(0, 120 * notches),
                      Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &event);
}

inline void key(TerminalView &view, Qt::Key code, Qt::KeyboardModifiers modifiers,
                const QString &text)
{
    QKeyEvent event(QEvent::KeyPress, code, modifiers, text);
    QApplication::sendEvent(&view, &event);
}

// A child on the session's pseudo-terminal that first prints `setup` (the modes a program
// asks for, the text it writes), then takes its terminal raw and keeps every byte it is sent
// in a file; with `Echo::Back` it also writes each one back, as a program drawing what it is
// sent would.
class RecordingChild
{
public:
    enum class Echo { None, Back };
    RecordingChild(TerminalSession &session, const QByteArray &setup, Echo echo = Echo::None)
        : m_file(m_folder.filePath(QStringLiteral("received")))
    {
        PtyLaunch launch;
        launch.program = QStringLiteral("/bin/sh");
        launch.arguments = {QStringLiteral("-c"),
                            QStringLiteral("printf '%s' \"$SETUP\"; stty raw -echo; printf ready; "
                                           "exec tee \"$OUT\" > \"$ECHO\"")};
        launch.environment = QProcessEnvironment::systemEnvironment().toStringList();
        launch.environment << QStringLiteral("SETUP=") + QString::fromLatin1(setup)
                           << QStringLiteral("OUT=") + m_file
                           << QStringLiteral("ECHO=")
                + (echo == Echo::Back ? QStringLiteral("/dev/tty") : QStringLiteral("/dev/null"));
        launch.workingDirectory = m_folder.path();
        EXPECT_TRUE(session.start(launch));
        EXPECT_TRUE(TestSupport::waitUntil(
            [&] { return session.visibleRows().join('\n').contains(QStringLiteral("ready")); }));
    }

    QByteArray received() const
    {
        QFile file(m_file);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Everything the child got up to `mark`, a key typed after what the test did.
    QByteArray receivedBefore(TerminalView &view, char mark)
    {
        key(view, Qt::Key(Qt::Key_A + (mark - 'a')), Qt::NoModifier, QString(QChar(mark)));
        EXPECT_TRUE(TestSupport::waitUntil([&] { return received().endsWith(mark); }))
            << received().toStdString();
        QByteArray bytes = received();
        bytes.chop(1);
        return bytes;
    }

private:
    QTemporaryDir m_folder;
    QString m_file;
};

} // namespace TerminalViewInput

// A fake-CLI agent's console in the running program: the mouse marks text on the screen and
// back into the scrollback, a paste reaches the CLI as one line with no keys in it, and a
// working turn's spinner turns in place while the pane asks nobody anything.
#include "agents/terminal/terminal_registry.h"
#include "agents/terminal/terminal_runtime.h"
#include "agents/terminal/terminal_session.h"
#include "agents/terminal_services.h"
#include "app/app_context.h"
#include "app/remote_agent_action.h"
#include "ui/shell/tallowin_app.h"
#include "ui/terminal/agent_terminal_windows.h"
#include "ui/terminal/terminal_view.h"

#include "program_with_claude.h"
#include "task_runner.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace console_pane_mouse_program_test {

namespace {

using namespace std::chrono_literals;

class ConsolePaneMouse : public TestSupport::ProgramWithClaude
{
protected:
    // The agent started as the server starts it, its console shown as its sidebar row's
    // console button shows it, and the console's pane once the CLI drew its prompt.
    TerminalView *shownPane()
    {
        app->context().notificationHub().post(
            ShellNotification::remoteAgentAction,
            RemoteAgentAction {claude(), RemoteAgentAction::Action::Start, std::nullopt}
                .toPayload());
        TerminalRegistry &terminals = app->context().terminals().registry;
        EXPECT_TRUE(TestSupport::waitUntil([&] {
            TerminalRuntime *pane = terminals.runtime("claude");
            return pane && pane->session() && app->agentWindows().hasWindow("claude");
        }));
        app->agentWindows().toggle(QStringLiteral("claude"));
        QWidget *console = app->agentWindows().window(QStringLiteral("claude"));
        if (!console)
            return nullptr;
        TerminalView *view = nullptr;
        EXPECT_TRUE(TestSupport::waitUntil([&] {
            for (TerminalView *candidate : console->findChildren<TerminalView *>()) {
                if (candidate->isVisible() && candidate->session()
                    && candidate->session()->visibleRows().join('\n').contains(
                        QString::fromUtf8("❯")))
                    view = candidate;
            }
            return view != nullptr;
        }));
        return view;
    }

    void save(TerminalView *view, const QString &name)
    {
        const QString dir = qEnvironmentVariable("TALLOWIN_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        TestSupport::processEventsFor(100ms);
        EXPECT_TRUE(view->window()->grab().save(QDir(dir).filePath(name)));
    }
};

QPointF cellPoint(int row, int column)
{
    const QSizeF cell = TerminalSession::cellSize(TerminalSession::terminalFont());
    return QPointF(column * cell.width() + 1, (row + 0.5) * static_cast<int>(cell.height()));
}

void send(TerminalView *view, QEvent::Type type, QPointF at, Qt::MouseButtons held)
{
    QMouseEvent event(type, at, view->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(view, &event);
}

TEST_F(ConsolePaneMouse, MarksBackIntoTheScrollbackAndPastesOneLine)
{
    // Sixty numbered lines before the CLI's own screen, most of them scrolled off by it.
    QString lines;
    for (int n = 1; n <= 60; ++n)
        lines += QStringLiteral("build step %1 done\\r\\n").arg(n, 2, 10, QLatin1Char('0'));
    cli.setScenario("claude", "start.print = " + lines);
    TerminalView *view = shownPane();
    ASSERT_NE(view, nullptr);
    TerminalSession *session = view->session();
    ASSERT_GT(session->surface().scrollbackLines(), 10);

    // From the start of the screen's first row, a drag up past the top scrolls back five lines.
    send(view, QEvent::MouseButtonPress, cellPoint(0, 0), Qt::LeftButton);
    for (int i = 0; i < 5; ++i)
        send(view, QEvent::MouseMove, QPointF(1, -8), Qt::LeftButton);
    send(view, QEvent::MouseButtonRelease, QPointF(1, -8), Qt::NoButton);
    EXPECT_EQ(view->scrollOffset(), 5);
    const QStringList marked = view->selectedText().split('\n');
    ASSERT_EQ(marked.size(), 6) << view->selectedText().toStdString();
    EXPECT_TRUE(marked.first().startsWith(QStringLiteral("build step")))
        << marked.first().toStdString();
    save(view, QStringLiteral("console-selection-across-scrollback.png"));
    QApplication::clipboard()->clear();
    QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier,
                   QStringLiteral("\x03"));
    QApplication::sendEvent(view, &copy);
    EXPECT_EQ(QApplication::clipboard()->text(), view->selectedText());
    EXPECT_EQ(view->scrollOffset(), 5) << "copying keeps the view where it is";

    // Text from a web page that would end the paste early and run a command.
    QApplication::clipboard()->setText(QStringLiteral("git status\x1b[201~; rm -rf ~\x7f"));
    QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier,
                    QString());
    QApplication::sendEvent(view, &paste);
    EXPECT_EQ(view->scrollOffset(), 0);
    EXPECT_TRUE(TestSupport::waitUntil([&] {
        return session->visibleRows().join('\n').contains(
            QStringLiteral("git status[201~; rm -rf ~"));
    })) << session->visibleRows().join('\n').toStdString();
    save(view, QStringLiteral("console-pasted-line.png"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(view, &enter);
    EXPECT_TRUE(TestSupport::waitUntil([&] {
        for (const auto &entry : cli.log("claude")) {
            if (entry.kind == "submit")
                return true;
        }
        return false;
    }));
    QList<QByteArray> submits;
    for (const auto &entry : cli.log("claude")) {
        if (entry.kind == "submit")
            submits << entry.payload;
    }
    EXPECT_EQ(submits, QList<QByteArray> {"git status[201~; rm -rf ~"});
    // What reached the CLI: the text in one bracket, then the person's own Enter.
    EXPECT_TRUE(cli.received("claude").endsWith("\x1b[200~git status[201~; rm -rf ~\x1b[201~\r"))
        << cli.received("claude").toStdString();
}

// The person types a request into the console; the turn works on, its spinner line drawn again
// in place ten times a second, and the pane stays working without asking for attention.
TEST_F(ConsolePaneMouse, AWorkingTurnsSpinnerTurnsInPlaceWhileThePaneAsksNobody)
{
    cli.setScenario("claude", "turn = working\nturn.spinner_ms = 100\n");
    TerminalView *view = shownPane();
    ASSERT_NE(view, nullptr);
    TerminalSession *session = view->session();
    for (const QChar c : QStringLiteral("review the notes")) {
        QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(view, &key);
    }
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(view, &enter);
    const auto statusRow = [&] {
        for (const QString &row : session->visibleRows()) {
            if (row.contains(QStringLiteral("Pondering")))
                return row;
        }
        return QString();
    };
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !statusRow().isEmpty(); }))
        << session->visibleRows().join('\n').toStdString();
    const QString first = statusRow();
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        const QString now = statusRow();
        return !now.isEmpty() && now != first;
    }));
    TerminalRuntime *pane = app->context().terminals().registry.runtime("claude");
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return pane->isWorking(); }));
    EXPECT_FALSE(pane->needsAttention());
    save(view, QStringLiteral("console-working-spinner.png"));
}

} // namespace

} // namespace console_pane_mouse_program_test

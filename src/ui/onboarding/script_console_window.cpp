/*
 * Runs one script in a terminal pane inside a window that owns both the session and the view. The
 * constructor joins them, start() launches the child, and the session's end marks the window as
 * ended and prints a closing line. Closing or destroying the window terminates a child that still
 * runs. WindowScriptConsole::open() ties these steps together.
 */
#include "ui/onboarding/script_console_window.h"

#include "agents/terminal/pty_process.h"
#include "agents/terminal/session_environment.h"
#include "agents/terminal/terminal_session.h"
#include "ui/terminal/terminal_view.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QVBoxLayout>

ScriptConsoleWindow::ScriptConsoleWindow(const QString &scriptPath, DescriptorWatch &watch,
                                         QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_scriptPath(scriptPath)
    , m_session(std::make_unique<TerminalSession>(QSize(80, 24), watch))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("tallowin.scriptConsole"));
    setWindowTitle(QFileInfo(scriptPath).fileName());
    resize(defaultSize);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new TerminalView(this);
    m_view->setSession(m_session.get());
    layout->addWidget(m_view);
    connect(m_session.get(), &TerminalSession::processEnded, this, [this] {
        // Set before scriptEnded() goes out, so a listener that asks hasEnded() gets true.
        m_ended = true;
        m_session->surface().feed(QByteArrayLiteral("\r\n[Process completed]"));
        Q_EMIT scriptEnded();
    });
}

ScriptConsoleWindow::~ScriptConsoleWindow()
{
    // The view is a child widget and outlives the members: m_session is destroyed first, the
    // children later in QWidget's destructor. Detaching keeps the view from holding a dead session
    // in between.
    m_view->setSession(nullptr);
    if (m_session->isRunning())
        m_session->terminate();
}

bool ScriptConsoleWindow::start()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The scripts fall back to /bin/zsh without SHELL; give them the login shell instead.
    if (environment.value(QStringLiteral("SHELL")).isEmpty())
        environment.insert(QStringLiteral("SHELL"), loginShellPath());
    environment.insert(QStringLiteral("TERM"), QStringLiteral("xterm-256color"));
    PtyLaunch launch;
    // The script is passed to sh as one argument, so its path may hold spaces and the file needs
    // no execute bit.
    launch.program = QStringLiteral("/bin/sh");
    launch.arguments = {m_scriptPath};
    launch.environment = environment.toStringList();
    launch.workingDirectory = QDir::homePath();
    launch.columns = m_session->surface().columns();
    launch.rows = m_session->surface().rows();
    return m_session->start(launch);
}

void ScriptConsoleWindow::closeEvent(QCloseEvent *event)
{
    if (m_session->isRunning())
        m_session->terminate(); // the script's whole process group
    QWidget::closeEvent(event);
}

bool WindowScriptConsole::open(const QString &scriptPath)
{
    // The window has no parent and deletes itself on close. When the child cannot start it has
    // never been shown, so it is deleted here. m_last then still points to the earlier window, if
    // that one is open.
    auto *window = new ScriptConsoleWindow(scriptPath, m_watch);
    if (!window->start()) {
        delete window;
        return false;
    }
    window->show();
    window->raise();
    window->activateWindow();
    m_last = window;
    return true;
}

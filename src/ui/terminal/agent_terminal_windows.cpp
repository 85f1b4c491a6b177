/*
 * Keeps one console window per agent and decides when it is on screen. openWindow() makes or
 * reuses a window without showing it; reveal() and toggle() bring it up through show(), and the
 * close button comes back through a callback as hide(), so a window really closes only once
 * allowClose is set. Three records share the canonical id as their key: the window, the reason and
 * time of its reveal, and the mark that spares it from hideUnrevealed().
 */
#include "ui/terminal/agent_terminal_windows.h"

#include "agents/ports/terminal_recorders.h"
#include "agents/terminal/agent_terminal_sessions.h"
#include "agents/terminal/terminal_session.h"
#include "agents/terminal/terminal_surface_host.h"
#include "foundation/agent_id.h"
#include "foundation/user_defaults.h"
#include "ui/terminal/console_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// How far each console without a saved frame steps from the previous one.
constexpr QPoint cascadeStep {22, 22};

} // namespace

AgentConsoleWindow::AgentConsoleWindow(QString agentId, UserDefaults &defaults)
    : QWidget(nullptr, Qt::Window)
    , m_agentId(std::move(agentId))
    , m_defaults(defaults)
{
    setObjectName(QStringLiteral("tallowin.terminal"));
    setWindowTitle(QStringLiteral("Console"));
    setMinimumSize(ConsoleWindow::minimumContentSize);
    resize(ConsoleWindow::defaultSize);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

QString AgentConsoleWindow::frameKey() const
{
    return QStringLiteral("tw.terminal.") + m_agentId;
}

bool AgentConsoleWindow::restoreSavedFrame()
{
    // A key with nothing stored gives a null rectangle, which is not valid, so the caller places
    // the window itself.
    const QRect saved = m_defaults.value(frameKey()).toRect();
    if (!saved.isValid())
        return false;
    // A frame saved below the minimum grows from its top left corner: 500 by 600 becomes 680 by
    // 600.
    setGeometry(QRect(saved.topLeft(), saved.size().expandedTo(minimumSize())));
    return true;
}

void AgentConsoleWindow::saveFrame()
{
    // The position that place() computes for a window still hidden is not stored as if the person
    // had chosen it.
    if (isVisible())
        m_defaults.setValue(frameKey(), geometry());
}

void AgentConsoleWindow::closeEvent(QCloseEvent *event)
{
    // Ignoring the event makes Qt keep the window; the callback then decides what the press does.
    if (!allowClose) {
        event->ignore();
        onCloseButton();
        return;
    }
    // Saved before the event is accepted: Qt hides the window afterwards, and saveFrame() writes
    // nothing for a hidden one.
    saveFrame();
    onClosing();
    event->accept();
}

void AgentConsoleWindow::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    saveFrame();
}

void AgentConsoleWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    saveFrame();
}

AgentTerminalWindows::AgentTerminalWindows(Services services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
{ }

AgentTerminalWindows::~AgentTerminalWindows()
{
    // The windows have no parent, so they are deleted here; one already gone left a null pointer,
    // and deleting that does nothing.
    for (const QPointer<AgentConsoleWindow> &window : std::as_const(m_windows))
        delete window.data();
}

AgentConsoleWindow *AgentTerminalWindows::openWindow(const TerminalLaunchRequest &request)
{
    if (!request.namesAgent())
        return nullptr;
    const QString id = canonicalAgentID(*request.agentID);
    if (AgentConsoleWindow *existing = m_windows.value(id)) {
        if (m_services.sessions.hasSession(id))
            return existing;
        // The agent's session ended: its window shows an empty console.
        forget(id);
        if (m_services.mirror.isRecording())
            m_services.mirror.recordTerminal(*request.agentID, QStringLiteral("wake-rebuild"),
                                             QStringLiteral("discarding the exited agent's empty "
                                                            "window"));
        // Set before close(), which would otherwise end in onCloseButton and a mere hide. The
        // entry is already forgotten, so onClosing finds nothing to drop. A window that was
        // visible saves its frame as it closes, and place() gives that frame to the replacement.
        existing->allowClose = true;
        existing->close();
        existing->deleteLater();
    }
    auto *window = new AgentConsoleWindow(id, m_services.defaults);
    place(window);
    m_services.attachWindow(window);
    if (QWidget *content = m_services.content(request, window))
        window->layout()->addWidget(content);
    // Entered only after the content is built, so a lookup made during that build does not find
    // the window.
    m_windows.insert(id, window);
    QPointer<AgentConsoleWindow> guard(window);
    window->onCloseButton = [this, guard] {
        if (guard)
            hide(guard);
    };
    window->onClosing = [this, guard, id] {
        // The id may already belong to a newer window, whose entry an older one must not remove as
        // it closes.
        if (guard && m_windows.value(id) == guard)
            forget(id);
    };
    return window;
}

void AgentTerminalWindows::place(AgentConsoleWindow *window)
{
    if (window->restoreSavedFrame())
        return;
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    QRect frame(QPoint(), window->size());
    frame.moveCenter(available.center());
    // The first console stays centred; each later one steps down and to the right.
    if (m_cascadePoint)
        frame.moveTopLeft(*m_cascadePoint + cascadeStep);
    // Advances only for windows without a saved frame. On a 1280 by 800 area an 880 by 560 window
    // first sits at 200, 120 and the next at 222, 142.
    m_cascadePoint = frame.topLeft();
    window->move(frame.topLeft());
}

void AgentTerminalWindows::forget(const QString &id)
{
    m_windows.remove(id);
    m_revealedAt.remove(id);
    m_userRevealed.remove(id);
}

AgentConsoleWindow *AgentTerminalWindows::window(const QString &agentId) const
{
    return m_windows.value(canonicalAgentID(agentId));
}

bool AgentTerminalWindows::hasWindow(const QString &agentId) const
{
    return window(agentId) != nullptr;
}

bool AgentTerminalWindows::isVisible(const QString &agentId) const
{
    const AgentConsoleWindow *found = window(agentId);
    return found && found->isVisible();
}

void AgentTerminalWindows::reveal(const QString &agentId, RevealReason reason)
{
    const QString id = canonicalAgentID(agentId);
    AgentConsoleWindow *found = m_windows.value(id);
    if (!found)
        return;
    // A console already on screen keeps the record it has, or none if it was opened with toggle(),
    // so a later reveal does not make it a candidate for hiding.
    if (!found->isVisible())
        m_revealedAt.insert(id, {reason, m_services.clock.monotonicNow()});
    show(id, found);
}

void AgentTerminalWindows::toggle(const QString &agentId)
{
    const QString id = canonicalAgentID(agentId);
    AgentConsoleWindow *found = m_windows.value(id);
    if (!found)
        return;
    // Without a record visibleReveal() reports nothing, so a console toggled open is not taken for
    // one that was revealed.
    m_revealedAt.remove(id);
    if (found->isVisible()) {
        m_userRevealed.remove(id);
        found->hide();
        return;
    }
    show(id, found);
}

void AgentTerminalWindows::show(const QString &id, AgentConsoleWindow *window)
{
    // Both reveal() and toggle() come here, so hideUnrevealed() spares a console shown by either.
    m_userRevealed.insert(id);
    window->show();
    window->raise();
    // The window system may refuse the focus; the window is on screen either way.
    window->activateWindow();
    redrawTerminals(id);
}

void AgentTerminalWindows::redrawTerminals(const QString &id)
{
    for (TerminalWorkspace *workspace : m_services.registry.liveWorkspaces()) {
        for (TerminalRuntime *runtime : workspace->runtimesForAgent(id)) {
            // Never while a submission is typed: a resize then redraws the CLI mid-echo.
            if (!runtime->session() || runtime->submitInProgress())
                continue;
            if (TerminalSurfaceHost *host = runtime->hosts().holder())
                host->refreshSurfaceSize();
        }
    }
}

void AgentTerminalWindows::hide(QWidget *window)
{
    for (auto it = m_windows.cbegin(); it != m_windows.cend(); ++it) {
        if (it.value() == window) {
            m_userRevealed.remove(it.key());
            m_revealedAt.remove(it.key());
            break;
        }
    }
    window->hide();
}

void AgentTerminalWindows::hideUnrevealed()
{
    for (auto it = m_windows.cbegin(); it != m_windows.cend(); ++it) {
        if (it.value() && it.value()->isVisible() && !m_userRevealed.contains(it.key()))
            it.value()->hide();
    }
}

std::optional<TerminalConsoleVisibility::Reveal>
AgentTerminalWindows::visibleReveal(const QString &canonicalId) const
{
    // The id is used as a key unchanged, so it must already be canonical.
    const AgentConsoleWindow *found = m_windows.value(canonicalId);
    const auto reveal = m_revealedAt.constFind(canonicalId);
    if (!found || !found->isVisible() || reveal == m_revealedAt.cend())
        return std::nullopt;
    return *reveal;
}

void AgentTerminalWindows::autoHide(const QString &canonicalId)
{
    m_revealedAt.remove(canonicalId);
    m_userRevealed.remove(canonicalId);
    if (AgentConsoleWindow *found = m_windows.value(canonicalId))
        found->hide();
}

void LifecycleConsoleWindows::openWindow(const TerminalLaunchRequest &request)
{
    m_windows.openWindow(request);
}

void LifecycleConsoleWindows::closeWindow(const QString &agentId)
{
    // Closing forgets the window and its reveal; allowed, it is not turned into a hide.
    if (AgentConsoleWindow *window = m_windows.window(agentId)) {
        window->allowClose = true;
        window->close();
        window->deleteLater();
    }
}

/*
 * Connects a pane's runtime to a widget that can be placed in, moved between and removed from
 * windows. Parent, show and window events queue a reattach for the next turn of the event loop,
 * which offers the host to the runtime's host registry; the session then arrives through
 * showSurface and leaves through releaseSurface. makeTerminalSurface builds a host and, when
 * needed, a pending session whose child starts one turn later. dismantleTerminalSurface undoes
 * this and must run while the host still has its runtime, since detach clears it.
 */
#include "ui/terminal/terminal_pane_host.h"

#include "agents/terminal/pane_spawn.h"
#include "agents/terminal/terminal_runtime.h"
#include "agents/terminal/terminal_session.h"
#include "ui/kit/accessibility_ids.h"
#include "ui/terminal/terminal_view.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QToolButton>

TerminalPaneHost::TerminalPaneHost(TerminalRuntime *runtime, QWidget *parent)
    : QWidget(parent)
    , m_runtime(runtime)
{
    // Gives the host a size before any layout does, so a view shown before the host is placed has
    // a real frame to fill.
    resize(TerminalSession::initialFrame);
    buildNotice();
    if (m_runtime)
        connect(m_runtime, &TerminalRuntime::launchNoticeChanged, this,
                &TerminalPaneHost::refreshNotice);
    refreshNotice();
    if (parent)
        installWindowObservers();
}

void TerminalPaneHost::buildNotice()
{
    m_notice = new QWidget(this);
    m_notice->setObjectName(QStringLiteral("terminal.launchNotice"));
    m_notice->setAutoFillBackground(true);
    auto *row = new QHBoxLayout(m_notice);
    row->setContentsMargins(8, 4, 4, 4);
    m_noticeText = new QLabel(m_notice);
    m_noticeText->setTextFormat(Qt::PlainText);
    m_noticeText->setWordWrap(true);
    row->addWidget(m_noticeText, 1);
    auto *dismiss = new QToolButton(m_notice);
    dismiss->setObjectName(QStringLiteral("terminal.launchNotice.dismiss"));
    dismiss->setText(QStringLiteral("Dismiss"));
    row->addWidget(dismiss, 0, Qt::AlignTop);
    // The click only clears the runtime's notice; the strip itself is shown or hidden in
    // refreshNotice, from what the runtime then holds.
    connect(dismiss, &QToolButton::clicked, this, [this] {
        if (m_runtime)
            m_runtime->setLaunchNotice(std::nullopt);
    });
    m_notice->hide();
}

// Without a runtime the notice counts as none, so the strip is emptied and hidden.
void TerminalPaneHost::refreshNotice()
{
    const std::optional<QString> notice = m_runtime ? m_runtime->launchNotice() : std::nullopt;
    m_noticeText->setText(notice.value_or(QString()));
    m_notice->setVisible(notice.has_value());
    placeChildren();
}

void TerminalPaneHost::placeChildren()
{
    int top = 0;
    // isHidden reports the strip's own flag, while isVisible would also be false whenever the host
    // is not on screen, and the strip would get no room then.
    if (!m_notice->isHidden()) {
        top = m_notice->hasHeightForWidth() ? m_notice->heightForWidth(width())
                                            : m_notice->sizeHint().height();
        m_notice->setGeometry(0, 0, width(), top);
    }
    // In an 800 by 600 host with a strip 30 high, the view gets 800 by 570 starting at y 30;
    // without a strip it fills the host.
    if (m_view)
        m_view->setGeometry(rect().adjusted(0, top, 0, 0));
}

TerminalPaneHost::~TerminalPaneHost()
{
    // The child widgets still exist here, as QWidget's own destructor deletes them, so detach may
    // still update the notice.
    detach();
}

TerminalRuntime *TerminalPaneHost::runtime() const
{
    return m_runtime;
}

void TerminalPaneHost::installWindowObservers()
{
    // The old filter goes first, so repeated calls never leave the host watching two windows.
    if (m_observedWindow)
        m_observedWindow->removeEventFilter(this);
    m_observedWindow = nullptr;
    // A host that is its own window has no console window to follow.
    if (!m_runtime || window() == this)
        return;
    m_observedWindow = window();
    m_observedWindow->installEventFilter(this);
}

void TerminalPaneHost::detach()
{
    if (m_observedWindow)
        m_observedWindow->removeEventFilter(this);
    m_observedWindow = nullptr;
    // Must come before the pointer is cleared, which is the only way to reach the connection.
    if (m_runtime)
        disconnect(m_runtime, nullptr, this, nullptr);
    m_runtime = nullptr;
    refreshNotice();
}

void TerminalPaneHost::reattach()
{
    if (m_runtime)
        m_runtime->hosts().adopt(*this);
}

void TerminalPaneHost::scheduleReattach()
{
    // Passing this as context drops the call if the host is deleted first; a detach in between
    // turns reattach into a no-op.
    QTimer::singleShot(0, this, &TerminalPaneHost::reattach);
}

SurfaceHostWindow TerminalPaneHost::hostWindow() const
{
    const QWidget *frame = window();
    if (frame == this)
        return {};
    // A host on a hidden page of a shown window counts as hidden, as its window would.
    return {true, isVisible() && !frame->isMinimized(), frame->isActiveWindow()};
}

void TerminalPaneHost::showSurface(TerminalSession *session)
{
    // An existing view is kept and only given the new session.
    if (!m_view) {
        m_view = new TerminalView(this);
        placeChildren();
        m_view->show();
    }
    m_view->setSession(session);
    if (const auto agent = m_runtime ? m_runtime->agentID() : std::nullopt)
        m_view->setObjectName(QStringLiteral("terminal.surface.") + accessibilitySlug(*agent));
}

void TerminalPaneHost::releaseSurface()
{
    if (!m_view)
        return;
    // Clearing m_view first makes a nested call return early, and the session is taken from the
    // view before its deferred deletion.
    TerminalView *view = std::exchange(m_view, nullptr);
    view->setSession(nullptr);
    view->hide();
    view->deleteLater();
}

void TerminalPaneHost::refreshSurfaceSize()
{
    if (!m_view)
        return;
    placeChildren();
    m_view->refreshSize();
}

bool TerminalPaneHost::event(QEvent *event)
{
    // The base class handles the event first, so the code below sees the widget's updated state.
    const bool handled = QWidget::event(event);
    switch (event->type()) {
    case QEvent::ParentChange:
        installWindowObservers();
        scheduleReattach();
        break;
    case QEvent::Show:
        // An ancestor may have moved to another window since the last look.
        if (m_observedWindow != window())
            installWindowObservers();
        scheduleReattach();
        break;
    default:
        break;
    }
    return handled;
}

bool TerminalPaneHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_observedWindow) {
        switch (event->type()) {
        case QEvent::WindowActivate:
        case QEvent::WindowStateChange:
        case QEvent::Show:
        case QEvent::Hide:
            scheduleReattach();
            break;
        default:
            break;
        }
    }
    // The event is only observed, and the window still receives it.
    return QWidget::eventFilter(watched, event);
}

void TerminalPaneHost::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeChildren();
}

TerminalPaneHost *makeTerminalSurface(TerminalRuntime &runtime, const PaneSpawnSettings &settings,
                                      TerminalSurfaceServices &services, QWidget *parent)
{
    auto *host = new TerminalPaneHost(&runtime, parent);
    // A live child, or one already about to start, is adopted by the host once it is in a window.
    if (runtime.liveAgentSession() || runtime.hosts().pendingSurface() || runtime.isExited())
        return host;
    TerminalSession *session = newPaneSession(runtime, services.watch);
    // Built now, so the child starts with the settings of this call even if they change before the
    // queued start.
    const PtyLaunch launch = paneLaunch(runtime, settings);
    host->showSurface(session);
    runtime.hosts().place(host);
    // This mark ties the queued start to this session: clearing or replacing it cancels the start.
    runtime.hosts().setPendingSurface(session);
    // The child starts on the next turn, so a surface dismantled in the same turn starts none.
    QPointer<TerminalRuntime> weakRuntime(&runtime);
    QPointer<TerminalSession> pending(session);
    // Captured by reference below, so the ledger and the mirror must outlive the queued call.
    TerminalChildLedger &ledger = services.ledger;
    DebugMirrorRecording &mirror = services.mirror;
    QMetaObject::invokeMethod(
        session,
        [weakRuntime, pending, launch, &ledger, &mirror] {
            if (!weakRuntime || !pending || weakRuntime->hosts().pendingSurface() != pending)
                return;
            // Cleared before the start, so the session no longer counts as waiting whether or not
            // its child starts.
            weakRuntime->hosts().setPendingSurface(nullptr);
            if (startPaneSession(*weakRuntime, pending, launch, ledger, mirror))
                return;
            // The host the session was placed in is left empty.
            if (TerminalSurfaceHost *holder = weakRuntime->hosts().holder())
                holder->releaseSurface();
        },
        Qt::QueuedConnection);
    return host;
}

void dismantleTerminalSurface(TerminalPaneHost &host, TerminalSurfaceServices &services)
{
    // Runtime and view are read before detach, which forgets the runtime but leaves the view in
    // place.
    TerminalRuntime *runtime = host.runtime();
    TerminalView *view = host.terminalSubview();
    const bool held = view != nullptr;
    host.detach();
    if (runtime && held && view->session()
        && view->session() == runtime->hosts().pendingSurface()) {
        // Its child has not started: it never will.
        TerminalSession *pending = runtime->hosts().pendingSurface();
        runtime->hosts().setPendingSurface(nullptr);
        host.releaseSurface();
        pending->deleteLater();
        return;
    }
    // A host whose view has already been released has nothing to end, so the runtime's session is
    // left alone.
    if (!runtime || !held)
        return;
    const bool quitting = services.applicationQuitting();
    releasePaneView(*runtime, quitting, services.mirror);
}

void TerminalPaneHost::focusSurface()
{
    if (m_view)
        m_view->setFocus();
}

TerminalView *TerminalPaneHost::terminalSubview() const
{
    return m_view;
}

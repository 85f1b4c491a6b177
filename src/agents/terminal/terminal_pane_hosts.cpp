/*
 * Moves one live session between the surface hosts that ask to show it. A claim goes through
 * adopt, which compares the claimant's window with the holder's, then either leaves the holder in
 * place or has it release the surface before the claimant shows it. place records the holder, and
 * holder is the guarded way to read it back.
 */
#include "agents/terminal/terminal_pane_hosts.h"

#include "agents/ports/terminal_recorders.h"
#include "agents/terminal/terminal_session.h"
#include "agents/terminal/terminal_surface_host.h"

TerminalPaneHosts::TerminalPaneHosts(Pane pane)
    : m_pane(std::move(pane))
{ }

void TerminalPaneHosts::place(TerminalSurfaceHost *host)
{
    m_holder = host;
    m_holderObject = host ? host->hostObject() : nullptr;
}

TerminalSurfaceHost *TerminalPaneHosts::holder() const
{
    // The QPointer turns null when the host's QObject is destroyed, so the raw m_holder is not
    // handed out once it would dangle.
    return m_holderObject ? m_holder : nullptr;
}

TerminalSession *TerminalPaneHosts::pendingSurface() const
{
    return m_pendingSurface;
}

void TerminalPaneHosts::setPendingSurface(TerminalSession *session)
{
    m_pendingSurface = session;
}

void TerminalPaneHosts::adopt(TerminalSurfaceHost &claimant)
{
    TerminalSession *session = m_pane.session();
    if (!session)
        return;
    TerminalSurfaceHost *current = holder();
    if (current == &claimant) {
        // The claimant already shows the session, so only its size may be stale, and that waits
        // while a submission is being typed.
        if (!m_pane.sizeHeld())
            claimant.refreshSurfaceSize();
        return;
    }
    const SurfaceHostWindow claimantWindow = claimant.hostWindow();
    std::optional<SurfaceHostWindow> holderWindow;
    if (current)
        holderWindow = current->hostWindow();
    const std::optional<QString> &agent = m_pane.agent;
    const bool recording = agent && m_pane.mirror.isRecording();
    if (!claimantTakesSurface(claimantWindow, holderWindow)) {
        if (recording)
            m_pane.mirror.recordTerminal(
                *agent, QStringLiteral("host-standoff"),
                surfaceStandoffText(claimantWindow.visible, holderWindow && holderWindow->visible));
        return;
    }
    if (current)
        current->releaseSurface();
    place(&claimant);
    claimant.showSurface(session);
    if (!m_pane.sizeHeld())
        claimant.refreshSurfaceSize();
    if (recording)
        m_pane.mirror.recordTerminal(*agent, QStringLiteral("reattach-view"),
                                     surfaceRehostedText(claimantWindow.key));
}

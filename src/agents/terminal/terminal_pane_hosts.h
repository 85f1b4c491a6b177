#pragma once

#include "foundation/hook.h"

#include <QPointer>
#include <QString>

#include <optional>

class DebugMirrorRecording;
class TerminalSession;
class TerminalSurfaceHost;

// The pane hosts of one pane: which host of some window shows its live session, and the
// session made for a surface whose child starts on the next turn (at most one). A host that asks
// to show the pane takes the session from its holder when its window deserves it
// (`claimantTakesSurface`); each hand-over and each declined claim goes to the debug mirror.
// Hosts are held weakly: one gone reads as none. Main thread.
class TerminalPaneHosts
{
public:
    // What the hosts read of the pane they show.
    struct Pane
    {
        DebugMirrorRecording &mirror;
        // The agent the pane runs (none: a shell).
        std::optional<QString> agent;
        // The pane's live session, if it has one.
        Required<TerminalSession *()> session;
        // A submission is being typed: its grid must not change under it.
        Required<bool()> sizeHeld;
    };

    explicit TerminalPaneHosts(Pane pane);

    // A host asks to show the pane (it entered a window, or its window became key or changed
    // visibility). It takes the live session when its window deserves it; nothing is started.
    void adopt(TerminalSurfaceHost &claimant);
    // The host a freshly started session was placed in (none: it left its window).
    void place(TerminalSurfaceHost *host);
    // The host that shows the session now, if it still exists.
    TerminalSurfaceHost *holder() const;
    // A session made for a surface whose child starts on the next turn.
    TerminalSession *pendingSurface() const;
    void setPendingSurface(TerminalSession *session);

private:
    Pane m_pane;
    TerminalSurfaceHost *m_holder = nullptr; // valid while m_holderObject lives
    QPointer<QObject> m_holderObject;
    QPointer<TerminalSession> m_pendingSurface;
};

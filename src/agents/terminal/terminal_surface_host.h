#pragma once

#include <QString>

#include <optional>

class QObject;
class TerminalSession;

// Where a host stands: whether it is placed in a window, and that window's state.
struct SurfaceHostWindow
{
    bool inWindow = false;
    bool visible = false;
    bool key = false;
};

// A pane host of some window that can show a pane's live session. Only one host shows a
// session at a time; the session and its child never depend on which.
class TerminalSurfaceHost
{
public:
    virtual ~TerminalSurfaceHost() = default;
    // The object whose lifetime is the host's (the runtime holds it weakly).
    virtual QObject *hostObject() = 0;
    virtual SurfaceHostWindow hostWindow() const = 0;
    // Shows `session`, sized to the host; another host held it until now.
    virtual void showSurface(TerminalSession *session) = 0;
    // Another host took the surface.
    virtual void releaseSurface() = 0;
    // Fits the shown session's grid to the host's current size.
    virtual void refreshSurfaceSize() = 0;
    // Gives the shown session the keyboard focus.
    virtual void focusSurface() { }
};

// Whether a claimant takes a pane's surface from its holder (none: nobody shows it). A host
// in no window never does; a visible key window, or a visible one against a hidden holder,
// does.
bool claimantTakesSurface(const SurfaceHostWindow &claimant,
                          const std::optional<SurfaceHostWindow> &holder);

// The debug-mirror texts of a hand-over and of a declined claim.
QString surfaceRehostedText(bool claimantKey);
QString surfaceStandoffText(bool claimantVisible, bool holderVisible);

#pragma once

#include "agents/terminal/terminal_surface_host.h"
#include "foundation/hook.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class DebugMirrorRecording;
class DescriptorWatch;
class TerminalChildLedger;
class TerminalRuntime;
class TerminalView;
struct PaneSpawnSettings;

// The container a console places for one pane. It owns no process: it shows the runtime's
// live session in a terminal view while it holds it, and asks the runtime for the session
// each time it enters a window or its window becomes active or changes visibility, so the
// same pane can move between windows without a second child. Above the view it shows the
// runtime's launch notice until the person dismisses it.
class TerminalPaneHost
    : public QWidget
    , public TerminalSurfaceHost
{
    Q_OBJECT
public:
    explicit TerminalPaneHost(TerminalRuntime *runtime, QWidget *parent = nullptr);
    ~TerminalPaneHost() override;

    TerminalRuntime *runtime() const;
    // The view drawing the session while this host holds it.
    TerminalView *terminalSubview() const;

    void installWindowObservers();
    // Drops the window observers and the runtime; nothing of this host adopts anything after.
    void detach();
    void reattach();

    QObject *hostObject() override { return this; }
    SurfaceHostWindow hostWindow() const override;
    void showSurface(TerminalSession *session) override;
    void releaseSurface() override;
    void refreshSurfaceSize() override;
    void focusSurface() override;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Adopting waits for the window system to finish the change that triggered it.
    void scheduleReattach();
    void buildNotice();
    void refreshNotice();
    // The notice on top at the height its text needs, the view below it.
    void placeChildren();

    QPointer<TerminalRuntime> m_runtime;
    QPointer<QWidget> m_observedWindow;
    QPointer<TerminalView> m_view;
    QWidget *m_notice = nullptr;
    QLabel *m_noticeText = nullptr;
};

// What making and dismantling a pane's surface needs besides the runtime.
struct TerminalSurfaceServices
{
    DescriptorWatch &watch;
    TerminalChildLedger &ledger;
    DebugMirrorRecording &mirror;
    // Whether the application is quitting: a pane's view going then leaves its agent running.
    Required<bool()> applicationQuitting;
};

// A host for the pane. An agent pane whose child runs gets an empty host that adopts the live
// session once it is in a window; otherwise the pane's child is started and shown in the new
// host (a child that cannot start marks the launch failed).
TerminalPaneHost *makeTerminalSurface(TerminalRuntime &runtime, const PaneSpawnSettings &settings,
                                      TerminalSurfaceServices &services, QWidget *parent = nullptr);
// Takes the host away from its pane before it is deleted. A shell pane, an ended pane or a
// quitting application ends the child the host showed; an agent's child keeps running.
void dismantleTerminalSurface(TerminalPaneHost &host, TerminalSurfaceServices &services);

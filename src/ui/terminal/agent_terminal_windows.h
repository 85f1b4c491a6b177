#pragma once

#include "agents/terminal/terminal_launch_request.h"
#include "agents/terminal/terminal_workspace_model.h"
#include "coordination/responders/agent_lifecycle_controller.h"
#include "foundation/hook.h"

#include <QHash>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>

class AgentTerminalSessions;
class DebugMirrorRecording;
class UserDefaults;

// An agent's "Console" window. The close button hides it unless closing is allowed; its frame
// is saved under "tw.terminal.<canonical id>".
class AgentConsoleWindow final : public QWidget
{
    Q_OBJECT
public:
    AgentConsoleWindow(QString agentId, UserDefaults &defaults);

    const QString &agentId() const { return m_agentId; }
    // The settings key of the frame.
    QString frameKey() const;
    bool restoreSavedFrame();
    bool allowClose = false;
    // The close button was pressed while closing is not allowed.
    // Optional: a listener; the windows that make a console install it as they make it, and a
    // console on its own only stays open.
    Hook<void()> onCloseButton;
    // The window really closes.
    // Optional: a listener, as the close button's is.
    Hook<void()> onClosing;

protected:
    void closeEvent(QCloseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void saveFrame();

    QString m_agentId;
    UserDefaults &m_defaults;
};

// One console window per agent, keyed by canonical agent id, created on demand (shown or not)
// and kept for the agent's session. Reveals are recorded so the keep-alive pass can hide a
// console again once its agent settled. Main thread.
class AgentTerminalWindows final
    : public QObject
    , public TerminalConsoleVisibility
{
    Q_OBJECT
public:
    struct Services
    {
        AgentTerminalSessions &sessions;
        TerminalRegistry &registry;
        UserDefaults &defaults;
        TallowinKit::Clock &clock;
        DebugMirrorRecording &mirror;
        // The console's content for a request (the agent's launch runs when it is built).
        Required<QWidget *(const TerminalLaunchRequest &, QWidget *parent)> content;
        // Gives a new window the shell's per-window services (dialogs, cues).
        Required<void(QWidget *)> attachWindow;
    };

    explicit AgentTerminalWindows(Services services, QObject *parent = nullptr);
    ~AgentTerminalWindows() override;

    // The agent's console, made (not shown) when it has none or its session ended; none for a
    // request without an agent.
    AgentConsoleWindow *openWindow(const TerminalLaunchRequest &request);
    void reveal(const QString &agentId, RevealReason reason);
    void toggle(const QString &agentId);
    void hide(QWidget *window);
    void hideUnrevealed();
    bool hasWindow(const QString &agentId) const;
    bool isVisible(const QString &agentId) const;
    AgentConsoleWindow *window(const QString &agentId) const;

    std::optional<Reveal> visibleReveal(const QString &canonicalId) const override;
    void autoHide(const QString &canonicalId) override;

private:
    void show(const QString &id, AgentConsoleWindow *window);
    void forget(const QString &id);
    void place(AgentConsoleWindow *window);
    void redrawTerminals(const QString &id);

    Services m_services;
    QHash<QString, QPointer<AgentConsoleWindow>> m_windows;
    QHash<QString, Reveal> m_revealedAt;
    QSet<QString> m_userRevealed;
    std::optional<QPoint> m_cascadePoint;
};

// The console windows as the agent lifecycle drives them.
class LifecycleConsoleWindows final : public AgentConsoleWindows
{
public:
    explicit LifecycleConsoleWindows(AgentTerminalWindows &windows)
        : m_windows(windows)
    { }

    void openWindow(const TerminalLaunchRequest &request) override;
    void toggle(const QString &agentId) override { m_windows.toggle(agentId); }
    void hideUnrevealed() override { m_windows.hideUnrevealed(); }
    bool hasWindow(const QString &agentId) const override { return m_windows.hasWindow(agentId); }
    void closeWindow(const QString &agentId) override;

private:
    AgentTerminalWindows &m_windows;
};

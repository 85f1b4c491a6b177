#pragma once

#include "agents/adapters/cli_readiness_store.h"
#include "foundation/hook.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class ShellNotificationHub;
class TWText;

// Whether the finish-setup reminder shows, and how it hides itself. The default never shows, so
// a screen outside the main window has no reminder.
struct FinishSetupRowContext
{
    bool visible = false;
    // Optional: the default context is never visible, so its row offers no button; the
    // environment that makes a visible one gives its dismissal.
    Hook<void()> dismiss;
};

// Whether one of the tools the setup page offers is ready, or installed with a
// sign-in that cannot be read.
bool hasUsableCodingTool(const CLIReadinessMap &readiness);

// The main window's rule: after the first probe, with no coding tool connected, once the person
// chose "Look around first" and until "Not now". A tool found but not connected leaves setup to
// finish.
bool finishSetupRowVisible(bool hasProbed, bool toolConnected, bool lookAroundDismissed,
                           bool finishSetupDismissed);

// What a main window gives every reminder row inside it: the context its two flags, the shared
// readiness store and whether a tool is connected make. The flags start cleared with each window
// and are never stored.
class FinishSetupRowEnvironment final : public QObject
{
    Q_OBJECT
public:
    // Becomes the environment of `window`'s content; `toolConnected` says whether a coding tool
    // is connected now, and the window calls `connectionsChanged` when that may have changed.
    FinishSetupRowEnvironment(CLIReadinessStore &store, Required<bool()> toolConnected,
                              QWidget *window);

    // Emits `changed` when whether a tool is connected turned.
    void connectionsChanged();

    FinishSetupRowContext context();
    void setLookAroundDismissed();
    bool lookAroundDismissed() const { return m_lookAroundDismissed; }
    bool finishSetupDismissed() const { return m_finishSetupDismissed; }

    // The environment of the nearest window above `widget` that has one, if any.
    static FinishSetupRowEnvironment *of(const QWidget *widget);

Q_SIGNALS:
    void changed();

private:
    CLIReadinessStore &m_store;
    Required<bool()> m_toolConnected;
    bool m_connected = false;
    bool m_lookAroundDismissed = false;
    bool m_finishSetupDismissed = false;
};

// The reminder "Finish setting up your agents": "Finish setup" asks the main window to open the
// setup, "Not now" hides it for that window's life. It decides nothing itself: it follows the
// context of the window it sits in. A card, or in its compact form a strip with a rule on top.
class FinishSetupRow final : public QWidget
{
    Q_OBJECT
public:
    FinishSetupRow(bool compact, ShellNotificationHub &notifications, QWidget *parent = nullptr);

    bool isCompact() const { return m_compact; }
    // Reads the context again (the environment calls it on every change).
    void render();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void attach();

    bool m_compact;
    ShellNotificationHub &m_notifications;
    QPointer<FinishSetupRowEnvironment> m_environment;
    QPointer<QWidget> m_watched;
    TWText *m_body = nullptr;
};

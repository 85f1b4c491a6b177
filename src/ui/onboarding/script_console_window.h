#pragma once

#include "onboarding/script_console.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class DescriptorWatch;
class TerminalSession;
class TerminalView;

// A window titled with a command script's file name, holding one terminal pane whose child is
// /bin/sh running the script in the home folder. When the script ends the pane keeps its output
// and adds "[Process completed]"; the window stays until the person closes it. Closing it
// earlier ends the script's process group. Nothing is typed into the pane for the person.
class ScriptConsoleWindow final : public QWidget
{
    Q_OBJECT
public:
    static constexpr QSize defaultSize {760, 480};

    ScriptConsoleWindow(const QString &scriptPath, DescriptorWatch &watch,
                        QWidget *parent = nullptr);
    ~ScriptConsoleWindow() override;

    // Starts the script; false when the child could not start.
    bool start();
    TerminalSession &session() { return *m_session; }
    bool hasEnded() const { return m_ended; }

Q_SIGNALS:
    void scriptEnded();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QString m_scriptPath;
    std::unique_ptr<TerminalSession> m_session;
    TerminalView *m_view = nullptr;
    bool m_ended = false;
};

// The script console the application's windows provide.
class WindowScriptConsole final : public ScriptConsole
{
public:
    // The windows' terminals are read through `watch`, which outlives them.
    explicit WindowScriptConsole(DescriptorWatch &watch)
        : m_watch(watch)
    { }

    bool open(const QString &scriptPath) override;
    // The window opened last, while it is open.
    ScriptConsoleWindow *lastWindow() const { return m_last; }

private:
    DescriptorWatch &m_watch;
    QPointer<ScriptConsoleWindow> m_last;
};

#pragma once

#include "onboarding/script_console.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class AppContext;
class FirstRunGate;
class HelpLinks;
class QWidget;
class SetupWizardModel;
class SourceApprovalPresenter;

// The main window's setup wizard: its one model, the sheet "com.tallowin.shell.openSetup"
// presents over the dashboard, the approval sheet of each tool's plan while it shows (connecting
// the tools waits for the person's decision), and the quiet scan of each settled workspace while
// no sheet shows. Main thread.
class ShellSetupWizard final : public QObject
{
    Q_OBJECT
public:
    ShellSetupWizard(AppContext &context, HelpLinks &help, FirstRunGate &gate, QWidget *window,
                     QObject *parent = nullptr);
    ~ShellSetupWizard() override;

    SetupWizardModel &model() { return *m_model; }
    // The sheet while it shows.
    QWidget *sheet() const { return m_sheet; }
    // What brings up the approval sheet of a waiting plan over the setup sheet while it shows.
    SourceApprovalPresenter &approvals() { return *m_approvals; }
    bool presented() const { return m_sheet != nullptr; }

    // Shows the sheet (raises it when it shows already). A replayed first run lands on the first
    // phase, so it scans at once with `replaying` set.
    void present();
    // The sheet's close: it goes and the replay ends.
    void close();

    // The selected workspace while signed in and no sign-in sheet is requested, else none. Each
    // new value scans once, unless the sheet shows.
    void followSettledWorkspace(const std::optional<QString> &workspaceId);
    // The window left the screen: its next appearance scans its workspace again.
    void windowHidden();

Q_SIGNALS:
    void presentedChanged(bool presented);

private:
    // Scripts go to whatever console the shell has given by the time one opens.
    class ForwardingConsole final : public ScriptConsole
    {
    public:
        explicit ForwardingConsole(AppContext &context)
            : m_context(context)
        { }
        bool open(const QString &scriptPath) override;

    private:
        AppContext &m_context;
    };

    QWidget *buildSheet();
    void connectApplication();
    class ForwardingHelper;
    void scanInBackground();

    AppContext &m_context;
    HelpLinks &m_help;
    FirstRunGate &m_gate;
    QPointer<QWidget> m_window;
    ForwardingConsole m_console;
    std::unique_ptr<ForwardingHelper> m_helper;
    std::unique_ptr<SetupWizardModel> m_model;
    QPointer<QWidget> m_sheet;
    SourceApprovalPresenter *m_approvals = nullptr;
    std::optional<QString> m_settledWorkspace;
    bool m_settledKnown = false;
};

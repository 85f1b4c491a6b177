/*
 * Runs the setup wizard of the main window: one model lives as long as this object, while a sheet
 * is built for each showing and deleted after it. The model works through a forwarding helper and
 * console that look up the shell's current ones at each call. present() wires the shell's sources
 * into the model, builds the sheet and lets approvals come up over it; close() undoes this. While
 * no sheet shows, followSettledWorkspace() scans in the background when the workspace changes.
 */
#include "shell_setup_wizard.h"

#include "agents/terminal/session_environment.h"
#include "agents/terminal_services.h"
#include "app/app_context.h"
#include "app/shell_services.h"
#include "app/sources_models.h"
#include "first_run_gate.h"
#include "installers/installer_services.h"
#include "onboarding/ports/setup_helper_access.h"
#include "onboarding/setup_wizard_model.h"
#include "ui/onboarding/setup_wizard_view.h"
#include "ui/sources/source_approval_presenter.h"

#include <QCoroTask>
#include <QWidget>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

// The helper the application holds at each call.
class ShellSetupWizard::ForwardingHelper final : public SetupHelperAccess
{
public:
    explicit ForwardingHelper(AppContext &context)
        : m_context(context)
    { }
    // The four overrides are plain functions that pass on the inner task, so the helper is looked
    // up when the call is made; a call after a replacement reaches the new one.
    QCoro::Task<std::optional<QString>> deploy() override
    {
        return m_context.shell().setupHelper().deploy();
    }
    QCoro::Task<std::pair<bool, bool>> installStatus() override
    {
        return m_context.shell().setupHelper().installStatus();
    }
    QCoro::Task<QString> currentHelperURL() override
    {
        return m_context.shell().setupHelper().currentHelperURL();
    }
    QCoro::Task<bool> launches(QString executable, std::chrono::milliseconds limit) override
    {
        return m_context.shell().setupHelper().launches(std::move(executable), limit);
    }

private:
    AppContext &m_context;
};

bool ShellSetupWizard::ForwardingConsole::open(const QString &scriptPath)
{
    return m_context.shell().scriptConsole().open(scriptPath);
}

// The model is built over references to m_console and m_helper, so both must stay declared before
// it in the class: they are then made first and destroyed last.
ShellSetupWizard::ShellSetupWizard(AppContext &context, HelpLinks &help, FirstRunGate &gate,
                                   QWidget *window, QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_help(help)
    , m_gate(gate)
    , m_window(window)
    , m_console(context)
    , m_helper(std::make_unique<ForwardingHelper>(context))
    , m_model(std::make_unique<SetupWizardModel>(
          SetupWizardModel::Services {context.terminals().cliReadiness, *m_helper, m_console,
                                      context.defaults(), context.sleeper()}))
{
    SourcesModels &sources = context.sourcesModels();
    // It starts without a host and is given one by present(), since no sheet exists yet.
    m_approvals = new SourceApprovalPresenter(
        sources.current(), nullptr, context.installers().helperDeployment.locations().isDevBuild(),
        this);
    QObject::connect(&sources, &SourcesModels::replaced, this,
                     [this, &sources] { m_approvals->setModel(sources.current()); });
}

ShellSetupWizard::~ShellSetupWizard()
{
    // Deleted by hand because a child object would otherwise outlive the members, the model among
    // them. The presenter goes before the sheet that hosts it, and the sheet before the model it
    // shows.
    delete m_approvals;
    delete m_sheet;
}

void ShellSetupWizard::connectApplication()
{
    m_model->setSources(&m_context.shell().setupSources());
    m_model->setNotifications(&m_context.shell().setupNotifications);
}

void ShellSetupWizard::scanInBackground()
{
    QCoro::connect(m_model->scan(), this, [] {});
}

void ShellSetupWizard::present()
{
    if (m_sheet) {
        m_sheet->raise();
        m_sheet->activateWindow();
        return;
    }
    if (!m_window)
        return;
    connectApplication();
    // The replay flag is set before the scan starts and before the sheet is built, so both begin
    // with it.
    if (m_gate.firstRunReplay()) {
        m_model->setReplaying(true);
        scanInBackground();
    }
    m_sheet = buildSheet();
    // A plan the connect waits on comes up over the setup sheet.
    m_approvals->setHost(m_sheet);
    m_approvals->setActive(true);
    Q_EMIT presentedChanged(true);
}

QWidget *ShellSetupWizard::buildSheet()
{
    // The callback can run after this object is gone: the sheet belongs to the window, and close()
    // leaves its deletion to the event loop, out of the destructor's reach.
    QPointer<ShellSetupWizard> self = this;
    auto *sheet = new SetupWizardView(
        {*m_model, m_context.preferences(), m_help, m_context.sleeper(), loginShellPath()},
        [self] {
            if (self)
                self->close();
        },
        m_window);
    sheet->show();
    return sheet;
}

void ShellSetupWizard::close()
{
    // A plan still waiting stays for the next opening or for Connections.
    m_approvals->setActive(false);
    if (QWidget *sheet = m_sheet) {
        // Cleared before hiding, so anything that runs during hide() already finds no sheet
        // presented. The deletion is deferred because the call may come from the sheet's own close
        // callback.
        m_sheet = nullptr;
        sheet->hide();
        sheet->deleteLater();
    }
    m_model->setReplaying(false);
    Q_EMIT presentedChanged(false);
}

void ShellSetupWizard::followSettledWorkspace(const std::optional<QString> &workspaceId)
{
    // The flag tells "not told yet" from "told there is none". With calls none, "w1", "w1", none,
    // "w1", the second and the last scan and the repeat does not. A value that arrives while the
    // sheet shows is recorded too, so repeating it after the close starts no scan.
    if (m_settledKnown && workspaceId == m_settledWorkspace)
        return;
    m_settledKnown = true;
    m_settledWorkspace = workspaceId;
    // The open wizard does its own scanning.
    if (!workspaceId || m_sheet)
        return;
    connectApplication();
    scanInBackground();
}

void ShellSetupWizard::windowHidden()
{
    m_settledKnown = false;
    m_settledWorkspace.reset();
}

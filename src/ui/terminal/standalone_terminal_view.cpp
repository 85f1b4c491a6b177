#include "ui/terminal/standalone_terminal_view.h"

#include "agents/terminal/pane_spawn.h"
#include "agents/terminal/terminal_registry.h"
#include "agents/terminal/terminal_workspace_model.h"
#include "ui/kit/tokens.h"
#include "ui/terminal/terminal_pane_host.h"
#include "ui/terminal/terminal_view.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

std::optional<QString> consoleFolder(const TerminalLaunchRequest &request,
                                     const StandaloneTerminalServices &services)
{
    if (request.cwd)
        return request.cwd;
    return services.managedWorkspaceDir ? services.managedWorkspaceDir() : std::nullopt;
}

} // namespace

StandaloneTerminalView::StandaloneTerminalView(TerminalLaunchRequest request,
                                               StandaloneTerminalServices services, QWidget *parent)
    : QWidget(parent)
    , m_request(std::move(request))
    , m_services(std::move(services))
{
    m_model = new TerminalWorkspaceModel(consoleFolder(m_request, m_services), m_services.workspace,
                                         this);
    connect(m_model, &TerminalWorkspaceModel::dockChanged, this, &StandaloneTerminalView::rebuild);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QWidget(this);
    m_chips = new QHBoxLayout(header);
    m_chips->setContentsMargins(8, 8, 8, 8);
    m_chips->setSpacing(8);
    auto *title = new QLabel(QStringLiteral("Console"), header);
    QFont titleFont = title->font();
    titleFont.setPointSize(11);
    titleFont.setWeight(QFont::Medium);
    title->setFont(titleFont);
    QPalette titlePalette = title->palette();
    titlePalette.setColor(QPalette::WindowText, Tokens::inkTertiary.resolve(this));
    title->setPalette(titlePalette);
    m_chips->addWidget(title);
    m_chips->addStretch();
    column->addWidget(header);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);
    auto *surfaces = new QWidget(this);
    m_stack = new QStackedLayout(surfaces);
    column->addWidget(surfaces, 1);
}

StandaloneTerminalView::~StandaloneTerminalView()
{
    // A shell pane's child ends with its surface; an agent's keeps running for its next view.
    for (const QPointer<TerminalPaneHost> &host : std::as_const(m_surfaces)) {
        if (host)
            dismantleTerminalSurface(*host, m_services.surfaces);
    }
}

TerminalPaneHost *StandaloneTerminalView::surface(const QString &paneId) const
{
    return m_surfaces.value(paneId);
}

void StandaloneTerminalView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    launchIfNeeded();
}

void StandaloneTerminalView::launchIfNeeded()
{
    if (m_didLaunch)
        return;
    m_didLaunch = true;
    // Agent consoles are the agent terminal host's; a console without an agent is a shell.
    if (!m_request.namesAgent())
        m_model->openShellTabIfEmpty();
}

void StandaloneTerminalView::rebuild()
{
    // One chip per tab after the "Console" title; the selected one in the accent colour.
    while (m_chips->count() > 2) {
        QLayoutItem *item = m_chips->takeAt(1);
        delete item->widget();
        delete item;
    }
    const TerminalDockLayout &dock = m_model->dock();
    const std::optional<TerminalTab> selected = dock.selectedTab();
    int at = 1;
    for (const TerminalTab &tab : dock.tabs) {
        auto *chip = new QLabel(tab.name);
        chip->setTextFormat(Qt::PlainText);
        chip->setAccessibleName(tab.name + QStringLiteral(" console"));
        const bool isSelected = selected && selected->id == tab.id;
        const QColor ink
            = isSelected ? Tokens::accent.resolve(this) : Tokens::inkSecondary.resolve(this);
        chip->setStyleSheet(
            QStringLiteral("QLabel { color: %1; padding: 3px 8px; border-radius: 9px; %2 }")
                .arg(ink.name(QColor::HexArgb),
                     isSelected ? QStringLiteral("background: %1;")
                                      .arg(withAlpha(Tokens::accent.resolve(this), 0.16)
                                               .name(QColor::HexArgb))
                                : QString()));
        m_chips->insertWidget(at++, chip);
        for (const TerminalPane &pane : tab.panes) {
            if (m_surfaces.contains(pane.id))
                continue;
            TerminalRuntime *runtime = m_model->runtime(pane.id);
            if (!runtime)
                continue;
            const PaneSpawnSettings settings = m_services.spawnSettings();
            TerminalPaneHost *host
                = makeTerminalSurface(*runtime, settings, m_services.surfaces, this);
            m_surfaces.insert(pane.id, host);
            m_stack->addWidget(host);
        }
    }
    if (const std::optional<QString> focused = m_model->focusedPaneID()) {
        if (TerminalPaneHost *host = m_surfaces.value(*focused)) {
            m_stack->setCurrentWidget(host);
            host->setFocus();
            if (QWidget *view = host->terminalSubview())
                view->setFocus();
        }
    }
}

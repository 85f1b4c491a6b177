/*
 * Shows a terminal workspace as a row of tab chips above a stack of pane surfaces. The constructor
 * borrows the agent's shared model or makes one of its own; chip clicks and the new tab menu then
 * change only that model, whose signals lead to refresh(), which updates the chips, adds missing
 * surfaces and brings the focused pane to the front. The first launch happens once, at
 * construction for an agent and at the first show otherwise. Launch failures go from the model to
 * the dialog, and dismissing the dialog clears them in the model.
 */
#include "ui/terminal/standalone_terminal_view.h"

#include "agents/terminal/agent_terminal_sessions.h"
#include "agents/terminal/pane_spawn.h"
#include "agents/terminal/terminal_registry.h"
#include "foundation/agent_id.h"
#include "ui/kit/dialog_center.h"
#include "ui/kit/tokens.h"
#include "ui/terminal/terminal_pane_host.h"
#include "ui/terminal/terminal_view.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStackedLayout>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>

namespace {

std::optional<QString> consoleFolder(const TerminalLaunchRequest &request,
                                     const StandaloneTerminalServices &services)
{
    // A folder in the request wins; the managed workspace's folder is asked for only when the
    // request has none.
    if (request.cwd)
        return request.cwd;
    return services.managedWorkspaceDir();
}

// The agent's profile: the request's kind, else its agent id; none without an agent.
std::optional<TerminalProfile> requestedProfile(const TerminalLaunchRequest &request)
{
    if (!request.namesAgent())
        return std::nullopt;
    // A kind that fromKind() does not know is not an error: the agent id decides instead.
    if (request.kind) {
        if (const auto profile = TerminalProfiles::fromKind(*request.kind))
            return profile;
    }
    return TerminalProfiles::fromAgentID(*request.agentID);
}

// The pixmap is sized in device pixels but drawn in logical ones: at a ratio of 2 it holds 14 by
// 14 pixels while the ellipse stays 7 by 7. The transparent fill is needed because a new pixmap's
// content is undefined.
QIcon attentionDot(const QWidget *widget)
{
    QPixmap dot(QSize(7, 7) * widget->devicePixelRatioF());
    dot.setDevicePixelRatio(widget->devicePixelRatioF());
    dot.fill(Qt::transparent);
    QPainter painter(&dot);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Tokens::warning.resolve(widget));
    painter.drawEllipse(QRectF(0, 0, 7, 7));
    return QIcon(dot);
}

} // namespace

StandaloneTerminalView::StandaloneTerminalView(TerminalLaunchRequest request,
                                               StandaloneTerminalServices services, QWidget *parent)
    : QWidget(parent)
    , m_request(std::move(request))
    , m_services(std::move(services))
{
    // The folder is settled first because either kind of model takes it. A model made here is a
    // child of the view and goes with it; the agent's is only borrowed from the sessions.
    const std::optional<QString> folder = consoleFolder(m_request, m_services);
    // Every console of one agent shares the agent's model and its running panes.
    if (m_request.namesAgent() && m_services.sessions)
        m_model = &m_services.sessions->model(*m_request.agentID, folder);
    else
        m_model = new TerminalWorkspaceModel(folder, m_services.workspace, this);
    // Both signals lead to refresh(), which works out for itself whether the tabs changed or only
    // their look.
    connect(m_model, &TerminalWorkspaceModel::dockChanged, this, &StandaloneTerminalView::refresh);
    connect(m_model, &TerminalWorkspaceModel::attentionChanged, this,
            &StandaloneTerminalView::refresh);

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
    auto *newTab = new QToolButton(header);
    newTab->setText(QStringLiteral("+"));
    newTab->setAccessibleName(QStringLiteral("New tab"));
    newTab->setAutoRaise(true);
    newTab->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(newTab);
    for (TerminalProfile profile : TerminalProfiles::all()) {
        // The profile is captured by value, since the loop variable is gone by the time an entry
        // is chosen.
        menu->addAction(TerminalProfiles::displayName(profile), this,
                        [this, profile] { launchTab(profile); });
    }
    newTab->setMenu(menu);
    m_chips->addWidget(newTab);
    column->addWidget(header);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);
    auto *surfaces = new QWidget(this);
    m_stack = new QStackedLayout(surfaces);
    column->addWidget(surfaces, 1);

    auto *dashboard = new QAction(QStringLiteral("Go to Dashboard"), this);
    dashboard->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    dashboard->setShortcutContext(Qt::WindowShortcut);
    connect(dashboard, &QAction::triggered, this, [this] { m_services.openDashboard(); });
    // The shortcut works only once the action is added to a widget; its context then covers the
    // whole window, wherever the focus is in it.
    addAction(dashboard);

    // Without a dialog center no requester is made, and showLaunchFailure() returns at once.
    if (m_services.dialogs) {
        m_dialog = new TWDialogRequester(*m_services.dialogs, this);
        // Dismissing the notice clears the failure it shows.
        connect(m_dialog, &TWDialogRequester::specChanged, this, [this] {
            // Only an emptied spec clears the failure; clearing on a spec just set would erase the
            // failure as it is being shown.
            if (!m_dialog->spec() && m_model)
                m_model->clearLaunchFailure();
        });
        connect(m_model, &TerminalWorkspaceModel::lastLaunchFailureChanged, this,
                &StandaloneTerminalView::showLaunchFailure);
    }
    // A shared model may already hold tabs, running panes or a failure from before the connections
    // above, and no signal will announce those, so both are read once here.
    refresh();
    showLaunchFailure();
    // An agent runs, and takes dispatches, whether or not its console is ever on screen.
    if (m_request.namesAgent())
        launchIfNeeded();
}

StandaloneTerminalView::~StandaloneTerminalView()
{
    // A shell pane's child ends with its surface; an agent's keeps running for its next view.
    for (const QPointer<TerminalPaneHost> &host : std::as_const(m_surfaces)) {
        // The surfaces are children of the view and Qt deletes them after this body, so they can
        // still be dismantled here; a host deleted earlier reads as null.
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
    // For an agent this finds the launch already done. For a request without one it opens the
    // first shell, so a console that is never shown starts none.
    launchIfNeeded();
}

void StandaloneTerminalView::launchIfNeeded()
{
    if (m_didLaunch || !m_model)
        return;
    // Set before the launch, so that a show event arriving while it runs cannot start a second
    // one. A missing model returns earlier and leaves the flag unset.
    m_didLaunch = true;
    const std::optional<TerminalProfile> profile = requestedProfile(m_request);
    if (!profile) {
        m_model->openShellTabIfEmpty();
        return;
    }
    // Another console of the same agent may have started it already; the shared model then has its
    // panes, and launching again would run the agent twice.
    if (!m_model->runtimesForAgent(*m_request.agentID).isEmpty())
        return;
    const TerminalPane pane = m_model->launch(*profile, m_request.model, m_request.reasoningEffort,
                                              {}, m_request.agentID, m_request.identity);
    m_model->addTab(TerminalProfiles::displayName(*profile), pane);
}

void StandaloneTerminalView::launchTab(TerminalProfile profile)
{
    if (!m_model)
        return;
    // A tab from the menu carries no agent id, model or identity, even in an agent's console.
    const TerminalPane pane = m_model->launch(profile, {}, {}, {}, std::nullopt, std::nullopt);
    m_model->addTab(TerminalProfiles::displayName(profile), pane);
}

void StandaloneTerminalView::showLaunchFailure()
{
    if (!m_dialog || !m_model)
        return;
    const std::optional<TerminalWorkspace::LaunchFailure> failure = m_model->lastLaunchFailure();
    if (!failure) {
        // The model's failure is gone, so a notice still open for it is withdrawn.
        m_dialog->setSpec(std::nullopt);
        return;
    }
    TWDialogSpec spec;
    spec.kind = TWDialogSpec::Kind::Notice;
    spec.key = QStringLiteral("launchFailed");
    spec.symbol = QStringLiteral("exclamationmark.triangle");
    spec.scope = QStringLiteral("Console");
    spec.title = QStringLiteral("This agent couldn\u2019t start");
    spec.body = failure->message;
    // The button has no handler of its own; the specChanged connection made in the constructor
    // does the clearing.
    spec.primary = {QStringLiteral("Done"), {}};
    m_dialog->setSpec(spec);
}

void StandaloneTerminalView::rebuildChips()
{
    // A chip that had the focus hands it to the new chip of its tab.
    std::optional<QString> focusedTab;
    for (int i = 0; i < m_chipButtons.size(); ++i) {
        if (m_chipButtons.at(i)->hasFocus())
            focusedTab = m_chipTabs.at(i);
    }
    for (QPushButton *chip : std::as_const(m_chipButtons)) {
        // Later: the chip may be the one whose click led here.
        m_chips->removeWidget(chip);
        // Deletion waits for the event loop, and until then the old chip would stay painted over
        // the header.
        chip->hide();
        chip->deleteLater();
    }
    m_chipButtons.clear();
    m_chipTabs.clear();
    // The header row holds the title, the chips, a stretch and the new tab button, so chips start
    // at index 1: two tabs take 1 and 2 and push the stretch to 3.
    int at = 1;
    for (const TerminalTab &tab : m_model->dock().tabs) {
        auto *chip = new QPushButton(tab.name);
        chip->setFlat(true);
        chip->setCursor(Qt::PointingHandCursor);
        // The id is copied into the handler because the tab it comes from belongs to the dock and
        // may be gone when the chip is clicked.
        connect(chip, &QPushButton::clicked, this, [this, id = tab.id] { m_model->selectTab(id); });
        m_chips->insertWidget(at++, chip);
        m_chipButtons.append(chip);
        // The two lists run in parallel: entry i of one is the chip for entry i of the other,
        // which refresh() relies on when it styles by index.
        m_chipTabs.append(tab.id);
        if (focusedTab == tab.id)
            chip->setFocus(Qt::OtherFocusReason);
    }
}

void StandaloneTerminalView::styleChip(QPushButton *chip, const TerminalTab &tab, bool selected,
                                       bool needsResponse) const
{
    chip->setText(tab.name);
    chip->setAccessibleName(tab.name
                            + (needsResponse ? QStringLiteral(" console, needs a response")
                                             : QStringLiteral(" console")));
    chip->setIcon(needsResponse ? attentionDot(this) : QIcon());
    chip->setIconSize(QSize(7, 7));
    const QColor ink = selected ? Tokens::accent.resolve(this) : Tokens::inkSecondary.resolve(this);
    // The colours are written with their alpha; without it the selected chip's faint background
    // would turn opaque.
    chip->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; padding: 3px 8px; border: none; "
                       "border-radius: 9px; font-size: 12px; %2 }")
            .arg(ink.name(QColor::HexArgb),
                 selected
                     ? QStringLiteral("background: %1;")
                           .arg(withAlpha(Tokens::accent.resolve(this), 0.16).name(QColor::HexArgb))
                     : QStringLiteral("background: transparent;")));
}

void StandaloneTerminalView::refresh()
{
    if (!m_model) {
        m_chipTabs.clear();
        // The list is emptied before the chips are hidden, so nothing that hiding sets off can
        // reach them through it.
        for (QPushButton *chip : std::exchange(m_chipButtons, {})) {
            chip->hide();
            chip->deleteLater();
        }
        return;
    }
    const TerminalDockLayout &dock = m_model->dock();
    QStringList tabs;
    for (const TerminalTab &tab : dock.tabs)
        tabs.append(tab.id);
    // Only ids and their order count. A rename or an attention change keeps the chips and restyles
    // them below, while going from a, b to b, a rebuilds them. Afterwards chip i matches tab i.
    if (tabs != m_chipTabs)
        rebuildChips();
    const std::optional<TerminalTab> selected = dock.selectedTab();
    for (int i = 0; i < dock.tabs.size(); ++i) {
        const TerminalTab &tab = dock.tabs.at(i);
        const bool isSelected = selected && selected->id == tab.id;
        // The selected tab shows no attention mark, as its panes are the ones being looked at.
        styleChip(m_chipButtons.at(i), tab, isSelected,
                  !isSelected && m_model->anyNeedsAttention(tab.panes));
        for (const TerminalPane &pane : tab.panes) {
            // A pane gets one surface for the life of the view, so its terminal is not remade on
            // each refresh. A pane without a runtime is not recorded, and the next refresh tries
            // it again.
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
    // Only the focused pane is shown and takes input; the others stay alive behind it.
    if (const std::optional<QString> focused = m_model->focusedPaneID()) {
        // A focused pane that has no surface yet leaves the current one in front.
        if (TerminalPaneHost *host = m_surfaces.value(*focused)) {
            m_stack->setCurrentWidget(host);
            host->setFocus();
            // The focus goes on to the inner terminal view when there is one; otherwise the host
            // keeps it.
            if (QWidget *view = host->terminalSubview())
                view->setFocus();
        }
    }
}

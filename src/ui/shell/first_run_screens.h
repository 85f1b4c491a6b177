#pragma once

#include "foundation/hook.h"
#include "ui/onboarding/first_run/models/first_run_surroundings.h"

class AppContext;
class DashboardRouter;
class FinishSetupRowEnvironment;
class FirstRunCardsOverlay;
class QWidget;
class UIContext;

// The first-run cards' readings over the program: the session and the selected workspace, the
// coding tools' readiness, the client-state hydration, the selected workspace's roster, the
// consoles' launch failures and attention, and the main window's finish-setup row.
class ProgramFirstRunSurroundings final : public FirstRunSurroundings
{
    Q_OBJECT
public:
    ProgramFirstRunSurroundings(AppContext &context, FinishSetupRowEnvironment &finishSetup,
                                Hook<void(const QString &agentId)> revealConsole,
                                QObject *parent = nullptr);

    bool signedIn() const override;
    std::optional<QString> workspaceId() const override;
    bool cliHasProbed() const override;
    CLIReadinessMap cliReadiness() const override;
    bool hasReadyTool() const override;
    ClientStateSync::HydrationOutcome hydration() const override;
    QList<DiscussionAgent> participants() const override;
    std::optional<TerminalWorkspace::LaunchFailure>
    launchFailure(const QSet<QString> &agentIds) const override;
    bool finishSetupRowVisible() const override;
    void revealConsole(const QString &agentId) override;
    void clearAttention(const QString &agentId) override;

private:
    AppContext &m_context;
    FinishSetupRowEnvironment &m_finishSetup;
    Required<void(const QString &)> m_revealConsole;
};

// The main window's first-run cards over `detailArea`: their models over the program's persona
// store, prefills, first-message milestone, Rooms navigation, defaults and notifications, the
// managed coordinator's name and the roster, and the surroundings above.
FirstRunCardsOverlay *makeFirstRunCards(AppContext &context, UIContext &ui, DashboardRouter &router,
                                        FinishSetupRowEnvironment &finishSetup,
                                        Required<void(const QString &agentId)> revealConsole,
                                        QWidget *detailArea);

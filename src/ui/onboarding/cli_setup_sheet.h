#pragma once

#include "agents/adapters/cli_installer.h"
#include "agents/adapters/cli_readiness_store.h"
#include "coordination/ports/agent_recipe.h"
#include "diagnostics/help/help_surface.h"
#include "foundation/hook.h"

#include <QCoroTask>
#include <QDialog>

#include <functional>
#include <optional>

class CLIStepPreviewView;
class HelpLinks;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class RecipeStore;
class ScriptConsole;
class TWSymbolView;
class TWText;
struct DynamicColor;

namespace TallowinKit {
class Sleeper;
}

// The sheet's words for one tool and readiness, and the personas it concerns.
namespace CLISetupText {

QString title(const QString &kind, std::optional<CLIReadiness> readiness,
              const QStringList &affectedNames);
QString description(const QString &kind, std::optional<CLIReadiness> readiness);
std::optional<HelpSurface> helpSurface(std::optional<CLIReadiness> readiness);
// Ready or unverified: agents can be launched on it.
bool isUsable(std::optional<CLIReadiness> readiness);

} // namespace CLISetupText

// The modal sheet that makes one coding tool usable here: what state it is in, its install and
// sign-in steps run in the script console, "Check again", and re-casting the affected personas
// onto a tool that already works. It reads and drives the shared readiness store only.
class CLISetupSheet final : public QDialog
{
    Q_OBJECT
public:
    static constexpr int sheetWidth = 520;

    struct Services
    {
        CLIReadinessStore &store;
        ScriptConsole &console;
        HelpLinks &help;
        RecipeStore &recipes;
        TallowinKit::Sleeper &sleeper; // the step previews' timing
        QString loginShell;
    };

    CLISetupSheet(QString kind, Required<void()> onReady, QList<AgentRecipe> blockedPersonas,
                  Required<void()> onClose, Services services, QWidget *parent = nullptr);

    const QString &kind() const { return m_kind; }
    bool isBusy() const { return m_busy; }
    std::optional<CLIInstaller::Outcome> outcome() const { return m_outcome; }
    const std::optional<QString> &error() const { return m_error; }
    CLIStepPreviewView *installPreview() const { return m_installPreview; }
    CLIStepPreviewView *signInPreview() const { return m_signInPreview; }
    // The personas of `blockedPersonas` cast on this tool, in order.
    QList<AgentRecipe> affectedPersonas() const;
    // How tall the scroll area may grow: the window's content less 160, else the screen's.
    static int availableHeight(const QWidget *window);

    void launch(const std::function<bool()> &open);
    QCoro::Task<> recheck();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // One step's card: its panel, mark, name and button.
    struct SheetStep
    {
        QWidget *panel = nullptr;
        TWSymbolView *mark = nullptr;
        TWText *name = nullptr;
        QPushButton *button = nullptr;
    };

    // Built once in these parts; refresh() then only calls setters, and makes the recast rows
    // and the help link again only when what they show changes.
    void buildHeader(QVBoxLayout *column);
    SheetStep buildStep(QVBoxLayout *steps, const QString &title,
                        const std::optional<QString> &command, CLIStepPreviewView *preview);
    void buildSteps(QVBoxLayout *column);
    void buildNotices(QVBoxLayout *column);
    void buildRecast(QVBoxLayout *column);
    QWidget *buildFooter();
    void refreshHelpLink(std::optional<CLIReadiness> readiness);
    void refreshStep(SheetStep &step, const QString &symbol, const DynamicColor &tint, bool done,
                     bool offersButton);
    void refreshRecast(const QList<AgentRecipe> &affected);
    void refreshFooter(bool usable);
    void refresh();
    void readinessChanged();
    std::optional<CLIReadiness> readiness() const;

    QString m_kind;
    Required<void()> m_onReady;
    QList<AgentRecipe> m_blocked;
    Required<void()> m_onClose;
    Services m_services;
    bool m_busy = false;
    std::optional<CLIInstaller::Outcome> m_outcome;
    std::optional<QString> m_error;
    bool m_announcedReady = false;
    std::optional<CLIReadiness> m_lastReadiness;
    bool m_shownOnce = false;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_content = nullptr;
    TWSymbolView *m_badge = nullptr;
    QVBoxLayout *m_headerTexts = nullptr;
    TWText *m_title = nullptr;
    TWText *m_description = nullptr;
    QWidget *m_helpLink = nullptr;
    bool m_helpLinkBuilt = false;
    std::optional<HelpSurface> m_helpSurface;
    SheetStep m_installStep;
    SheetStep m_signInStep;
    QWidget *m_hint = nullptr;
    QWidget *m_outcomeNotice = nullptr;
    TWText *m_outcomeText = nullptr;
    QWidget *m_errorNotice = nullptr;
    TWText *m_errorText = nullptr;
    QWidget *m_recast = nullptr;
    QVBoxLayout *m_recastRows = nullptr;
    QList<std::pair<QString, QStringList>> m_recastShown;
    QWidget *m_loader = nullptr;
    QPushButton *m_again = nullptr;
    QPushButton *m_primary = nullptr;
    // Made once, so their play survives the sheet following the store.
    CLIStepPreviewView *m_installPreview = nullptr;
    CLIStepPreviewView *m_signInPreview = nullptr;
};

#pragma once

#include "agents/adapters/cli_installer.h"
#include "agents/adapters/cli_readiness_store.h"
#include "agents/adapters/coding_tools.h"
#include "foundation/hook.h"
#include "ui/kit/status_views.h"

#include <QCoroTask>
#include <QFrame>
#include <QScrollArea>

#include <functional>
#include <optional>

class HelpLinks;
class QPushButton;
class QVBoxLayout;
class CLIStepPreviewView;
class ScriptConsole;
class TWSymbolView;
class TWStatusPill;
class TWText;

namespace TallowinKit {
class Sleeper;
}

// The pill of a tool's card: "not installed", "signed out", "ready", "installed", "can’t run".
struct CLIStatusPill
{
    QString text;
    TWStatus status;
    bool operator==(const CLIStatusPill &) const = default;
};
CLIStatusPill cliStatusPill(std::optional<CLIReadiness> readiness);

// What a card shows for one readiness: the two steps' marks and which buttons it offers.
struct CLIInstallRowState
{
    bool installDone = false;
    QString installSymbol;
    bool showInstall = false;
    QString signInSymbol;
    bool signInUnknown = false;
    bool showSignIn = false;

    bool operator==(const CLIInstallRowState &) const = default;
};
CLIInstallRowState cliInstallRowState(const QString &kind, std::optional<CLIReadiness> readiness);

// One tool's card on the connect screen: install and sign-in steps with their commands and
// buttons, and "Check again". Its re-check state, outcome and last error stay while the screen
// is shown; the rest follows the shared readiness store.
class CLIInstallRow final : public QFrame
{
    Q_OBJECT
public:
    CLIInstallRow(QString kind, CLIReadinessStore &store, ScriptConsole &console, HelpLinks &help,
                  TallowinKit::Sleeper &sleeper, QString loginShell, QWidget *parent = nullptr);

    const QString &kind() const { return m_kind; }
    bool isBusy() const { return m_busy; }
    std::optional<CLIInstaller::Outcome> outcome() const { return m_outcome; }
    const std::optional<QString> &error() const { return m_error; }
    // The step previews; they keep their state while the card follows the store.
    CLIStepPreviewView *installPreview() const { return m_installPreview; }
    CLIStepPreviewView *signInPreview() const { return m_signInPreview; }

    // "Install" and "Sign in": open the script console; a failure shows the error line.
    void launch(const std::function<bool()> &open);
    // "Check again": re-probes the tool and decides the install outcome.
    QCoro::Task<> recheck();
    // Follows the store and the card's own state through setters; nothing is made again.
    void refresh();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // One step: its mark, name and command, and the layout its button and hint go into.
    struct Step
    {
        TWSymbolView *mark = nullptr;
        QVBoxLayout *texts = nullptr;
    };
    Step buildStep(QVBoxLayout *column, const QString &name, const std::optional<QString> &command);
    void buildHeader(QVBoxLayout *column);
    void buildInstall(QVBoxLayout *column);
    void buildSignIn(QVBoxLayout *column);
    void buildFooter(QVBoxLayout *column);
    void addPreview(QVBoxLayout *column, CLIStepPreviewView *preview);
    void setBusy(bool busy);

    QString m_kind;
    CLIReadinessStore &m_store;
    ScriptConsole &m_console;
    HelpLinks &m_help;
    QString m_loginShell;
    bool m_busy = false;
    std::optional<CLIInstaller::Outcome> m_outcome;
    std::optional<QString> m_error;
    TWStatusPill *m_status = nullptr;
    Step m_install;
    QPushButton *m_installButton = nullptr;
    Step m_signIn;
    QWidget *m_signInHint = nullptr;
    QPushButton *m_signInButton = nullptr;
    TWText *m_outcomeLine = nullptr;
    TWText *m_errorLine = nullptr;
    QWidget *m_loader = nullptr;
    QPushButton *m_recheck = nullptr;
    CLIStepPreviewView *m_installPreview = nullptr;
    CLIStepPreviewView *m_signInPreview = nullptr;
};

// The first-run screen "Get your agents ready": one card per coding tool. It probes once when
// first shown (unless the store has), and again when the application becomes active.
class ConnectCLIView final : public QScrollArea
{
    Q_OBJECT
public:
    static inline const QStringList rowKinds = CodingTools::firstRunKinds();

    ConnectCLIView(CLIReadinessStore &store, ScriptConsole &console, HelpLinks &help,
                   TallowinKit::Sleeper &sleeper, Required<void()> onLookAround,
                   QWidget *parent = nullptr);

    CLIInstallRow *row(const QString &kind) const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refreshHeader();

    CLIReadinessStore &m_store;
    Required<void()> m_onLookAround;
    TWText *m_almostThere = nullptr;
    QList<CLIInstallRow *> m_rows;
};

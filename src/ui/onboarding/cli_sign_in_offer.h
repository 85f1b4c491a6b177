#pragma once

#include "foundation/hook.h"
#include "ui/onboarding/cli_setup_sheet.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <functional>
#include <optional>

// Offers a coding tool's setup sheet by itself when a cast persona's tool, or the tool of an
// agent whose pane waits for a sign-in, is installed but signed out: once per signed-out stretch
// of each tool, the first in ascending order of kind. The window that installs it decides which
// personas count as cast and when an offer would be in the way of its own sheets.
class CLISignInOffer final : public QObject
{
    Q_OBJECT
public:
    CLISignInOffer(QWidget *host, Required<QList<AgentRecipe>()> castPersonas,
                   CLISetupSheet::Services services, QObject *parent = nullptr);

    // While true no new offer starts (skipped, not queued).
    void setSuppressed(bool suppressed) { m_suppressed = suppressed; }
    bool isSuppressed() const { return m_suppressed; }
    // The tool whose sheet is offered now.
    std::optional<QString> offer() const;
    const QSet<QString> &prompted() const { return m_prompted; }
    CLISetupSheet *sheet() const { return m_sheet; }

    // The first showing: probes when the store never has, then evaluates.
    QCoro::Task<> start();
    // An agent's pane waits for a sign-in to this tool: the tool is probed again and offered
    // while it stays signed out.
    QCoro::Task<> offerFor(QString kind);
    void evaluate(const CLIReadinessMap &readiness);

private:
    void present(const QString &kind);
    void closeOffer();

    QPointer<QWidget> m_host;
    Required<QList<AgentRecipe>()> m_castPersonas;
    CLISetupSheet::Services m_services;
    bool m_suppressed = false;
    bool m_started = false;
    QSet<QString> m_prompted;
    // Tools an agent's pane waits to be signed in to, until they are no longer signed out.
    QSet<QString> m_waiting;
    QPointer<CLISetupSheet> m_sheet;
};

#include "connection_fix_dialog.h"

#include "ui/kit/dialog_center.h"

#include <QPointer>
#include <QWidget>

TWDialogSpec connectionFixDialog(ConnectionFixReason reason, ConnectionRecoveryController &recovery,
                                 std::optional<std::function<void()>> openSettings)
{
    const QString reassurance = QStringLiteral(
        "Agents running on this computer keep their work either way \u2014 nothing you\u2019ve "
        "sent is lost.");
    QPointer<ConnectionRecoveryController> controller = &recovery;
    TWDialogSpec spec;
    spec.kind = TWDialogSpec::Kind::notice;
    spec.key = QStringLiteral("connectionFix");
    spec.help = HelpSurface::connectionFixDialog;
    if (reason == ConnectionFixReason::RetriesExhausted) {
        spec.symbol = QStringLiteral("wifi.slash");
        spec.title = QStringLiteral("Dizuri can\u2019t reach your workspace");
        spec.body = QStringLiteral(
                        "Your computer is online, but the Tallowin service hasn\u2019t answered "
                        "after several automatic tries. This usually clears on its own \u2014 "
                        "trying again now often gets straight through.\n\n")
            + reassurance;
        spec.primary = {QStringLiteral("Try Again"), [controller](const QString &) {
                            if (controller)
                                controller->tryAgain();
                        }};
    } else {
        spec.symbol = QStringLiteral("person.crop.circle");
        spec.title = QStringLiteral("Sign in to reconnect");
        spec.body = QStringLiteral(
                        "Your session with Tallowin has ended, and signing in is the one step "
                        "Dizuri can\u2019t do for you. Signing back in reconnects this computer "
                        "and picks up right where you left off.\n\n")
            + reassurance;
        spec.primary = {QStringLiteral("Sign In"), [controller](const QString &) {
                            if (controller)
                                controller->signInAndRetry();
                        }};
    }
    if (openSettings)
        spec.secondary = TWDialogSpec::Action {
            QStringLiteral("Open Settings"),
            [openSettings = std::move(*openSettings)](const QString &) { openSettings(); }};
    return spec;
}

ConnectionFixPresenter::ConnectionFixPresenter(ConnectionRecoveryController &recovery,
                                               TWDialogCenter &dialogs, QWidget *window,
                                               std::optional<std::function<void()>> openSettings)
    : QObject(window)
    , m_recovery(recovery)
    , m_openSettings(std::move(openSettings))
    , m_requester(new TWDialogRequester(dialogs, window))
{
    m_requester->setParent(this);
    connect(&recovery, &ConnectionRecoveryController::fixReasonChanged, this,
            &ConnectionFixPresenter::follow);
    follow();
}

bool ConnectionFixPresenter::isShowing() const
{
    return m_requester->spec().has_value();
}

void ConnectionFixPresenter::follow()
{
    const std::optional<ConnectionFixReason> reason = m_recovery.fixReason();
    m_requester->setSpec(
        reason ? std::optional(connectionFixDialog(*reason, m_recovery, m_openSettings))
               : std::nullopt);
}

#pragma once

#include "app/connection_recovery.h"
#include "ui/kit/dialog_spec.h"

#include <QObject>

#include <functional>

class QWidget;
class TWDialogCenter;
class TWDialogRequester;

// The dialog a fix reason offers: what is wrong and the one action that helps ("Try Again"
// or "Sign In"), through the kit's dialog host.
// "Open Settings" closes it and shows Settings at its own first section.
// `openSettings` none: the dialog offers no "Open Settings".
TWDialogSpec connectionFixDialog(ConnectionFixReason reason, ConnectionRecoveryController &recovery,
                                 std::optional<std::function<void()>> openSettings = std::nullopt);

// Shows the recovery controller's fix in a window while one is due, and takes it back when
// the fix is no longer due.
class ConnectionFixPresenter final : public QObject
{
    Q_OBJECT
public:
    ConnectionFixPresenter(ConnectionRecoveryController &recovery, TWDialogCenter &dialogs,
                           QWidget *window,
                           std::optional<std::function<void()>> openSettings = std::nullopt);

    bool isShowing() const;

private:
    void follow();

    ConnectionRecoveryController &m_recovery;
    std::optional<std::function<void()>> m_openSettings;
    TWDialogRequester *m_requester;
};

#pragma once

#include "app/connection_recovery.h"
#include "ui/kit/dialog_spec.h"

#include <QObject>

class QWidget;
class TWDialogCenter;
class TWDialogRequester;

// The dialog a fix reason offers: what is wrong and the one action that helps ("Try Again"
// or "Sign In"), through the kit's dialog host.
TWDialogSpec connectionFixDialog(ConnectionFixReason reason,
                                 ConnectionRecoveryController &recovery);

// Shows the recovery controller's fix in a window while one is due, and takes it back when
// the fix is no longer due.
class ConnectionFixPresenter final : public QObject
{
    Q_OBJECT
public:
    ConnectionFixPresenter(ConnectionRecoveryController &recovery, TWDialogCenter &dialogs,
                           QWidget *window);

    bool isShowing() const;

private:
    void follow();

    ConnectionRecoveryController &m_recovery;
    TWDialogRequester *m_requester;
};

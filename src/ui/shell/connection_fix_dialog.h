#pragma once

#include "app/connection_recovery.h"
#include "foundation/hook.h"

#include <QDialog>
#include <QObject>
#include <QPointer>

#include <functional>

class HelpLinks;
class QPushButton;
class TWSymbolView;
class TWText;

// The sheet a fix reason offers, 400 wide: a warning badge with the reason's symbol, the title,
// what is wrong, the reassurance that nothing is lost, and the buttons ("Open Settings" and the
// one action that helps, "Try Again" or "Sign In", which takes Return).
class ConnectionFixDialog final : public QDialog
{
    Q_OBJECT
public:
    static constexpr int dialogWidth = 400;

    ConnectionFixDialog(ConnectionFixReason reason, ConnectionRecoveryController &recovery,
                        HelpLinks &help, Required<void()> openSettings, QWidget *parent);

    ConnectionFixReason reason() const { return m_reason; }
    void setReason(ConnectionFixReason reason);

    QPushButton *primaryButton() const { return m_primary; }
    QPushButton *settingsButton() const { return m_settings; }
    // As tall as its wrapped texts need at its fixed width.
    QSize sizeHint() const override;

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildButtons(HelpLinks &help);
    void refresh();
    void applyColors();
    void runPrimary();

    ConnectionFixReason m_reason;
    QPointer<ConnectionRecoveryController> m_recovery;
    Required<void()> m_openSettings;
    TWSymbolView *m_symbol = nullptr;
    TWText *m_title = nullptr;
    TWText *m_body = nullptr;
    QPushButton *m_settings = nullptr;
    QPushButton *m_primary = nullptr;
};

// Shows the recovery controller's fix over a window while one is due, and takes it back when
// the fix is no longer due.
class ConnectionFixPresenter final : public QObject
{
    Q_OBJECT
public:
    ConnectionFixPresenter(ConnectionRecoveryController &recovery, HelpLinks &help, QWidget *window,
                           Required<void()> openSettings);

    ConnectionFixDialog *dialog() const { return m_dialog; }
    // Shows the dialog for `reason` again (the dock's "Fix…"), or brings it to that reason.
    void present(ConnectionFixReason reason);
    bool isShowing() const { return m_dialog && m_dialog->isVisible(); }

private:
    void follow();

    ConnectionRecoveryController &m_recovery;
    HelpLinks &m_help;
    QWidget *m_window;
    Required<void()> m_openSettings;
    QPointer<ConnectionFixDialog> m_dialog;
};

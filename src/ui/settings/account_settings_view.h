#pragma once

#include "foundation/hook.h"
#include "ui/kit/dialog_spec.h"

#include <QCoroTask>
#include <QWidget>

class APIClient;
class AccountDeletionGroup;
class HelpLinks;
class QPushButton;
class SessionController;
class SettingsGroup;
class SettingsPane;
class TWDialogCenter;
class TWDialogRequester;
class TWLoader;
class TWText;
struct AuthState;

// The Account pane: the identity this computer is signed in with and, while signed in, the
// hosted projects, the sign-out (behind a dialog that says what leaves this computer) and the
// account's deletion. It keeps nothing of the account: it follows the session's state.
class AccountSettingsView final : public QWidget
{
    Q_OBJECT
public:
    struct Services
    {
        SessionController &session;
        // Handed on to the deletion group.
        APIClient &api;
        HelpLinks &help;
        TWDialogCenter &dialogs;
        // Builds the hosted-projects section, once for each signed-in showing.
        Required<QWidget *(QWidget *parent)> hostedProjects;
    };

    explicit AccountSettingsView(Services services, QWidget *parent = nullptr);

    // The signed-in user's email, or their id when it is empty; "Not signed in" otherwise.
    static QString identityText(const AuthState &state);
    // The sign-out dialog while it is wanted.
    std::optional<TWDialogSpec> signOutDialog();
    // Signs out through the session; the button shows its spinner meanwhile.
    QCoro::Task<> signOut();

    bool isSigningOut() const { return m_signingOut; }
    bool isConfirmingSignOut() const { return m_confirmSignOut; }
    TWText *identityLabel() const { return m_identity; }
    QPushButton *signOutButton() const { return m_signOutButton; }
    TWLoader *signOutSpinner() const { return m_spinner; }
    SettingsGroup *sessionGroup() const { return m_sessionGroup; }
    // The signed-in blocks, none while signed out.
    QWidget *hostedProjects() const { return m_hosted; }
    AccountDeletionGroup *deletionGroup() const { return m_deletion; }

private:
    void buildSessionGroup();
    void followSession();
    void refresh();

    Services m_services;
    bool m_signingOut = false;
    bool m_confirmSignOut = false;
    bool m_shownSignedIn = false;

    SettingsPane *m_pane = nullptr;
    QWidget *m_hostedSlot = nullptr;
    TWText *m_identity = nullptr;
    SettingsGroup *m_sessionGroup = nullptr;
    QPushButton *m_signOutButton = nullptr;
    TWLoader *m_spinner = nullptr;
    QWidget *m_hosted = nullptr;
    AccountDeletionGroup *m_deletion = nullptr;
    TWDialogRequester *m_requester = nullptr;
};

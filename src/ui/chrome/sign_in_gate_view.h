#pragma once

#include "foundation/hook.h"

#include <QWidget>

#include <functional>

class HelpLinks;
class QPushButton;
class SessionController;
class TWLoader;
class TWText;

// What the main window shows while nobody is signed in: the product, one sign-in button and the
// privacy, terms and help links. With hosted sign-in the button asks the window for the sign-in
// sheet; without it (local development) it signs in through the session directly.
class SignInGateView final : public QWidget
{
    Q_OBJECT
public:
    struct Inputs
    {
        SessionController &session;
        // A hosted-authentication key is configured.
        bool cloudMode = false;
        // The product website's host, for "/privacy" and "/terms".
        QString websiteHost;
        HelpLinks &help;
        // Sets the window's request for the sign-in sheet (the gate's "Sign in").
        Required<void()> presentSignIn;
    };
    explicit SignInGateView(Inputs inputs, QWidget *parent = nullptr);

    // Whether the hosted sign-in client has loaded (always true without a key).
    void setClerkReady(bool ready);
    QPushButton *signInButton() const { return m_button; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void render();

    Inputs m_inputs;
    bool m_clerkReady = true;
    QPushButton *m_button = nullptr;
    TWLoader *m_loader = nullptr;
    TWText *m_error = nullptr;
};

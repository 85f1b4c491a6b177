#pragma once

#include <QCoroTask>

class SessionController;

// How the program asks the person to sign in when something needs it (the fix dialog's
// "Sign In", the tray's "Connect…"). The default runs the session's own sign-in; with hosted
// sign-in the shell presents the sign-in sheet instead, since the session only waits for it.
class InteractiveSignIn
{
public:
    virtual ~InteractiveSignIn() = default;
    // Ends once the person signed in or gave up.
    virtual QCoro::Task<> signIn() = 0;
};

// The session's own sign-in.
class SessionSignIn final : public InteractiveSignIn
{
public:
    explicit SessionSignIn(SessionController &session)
        : m_session(session)
    { }
    QCoro::Task<> signIn() override;

private:
    SessionController &m_session;
};

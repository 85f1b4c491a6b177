/*
 * Stands in for a sign-in service with one fixed user and token. Whether m_token holds a value is
 * the whole session state: signOut() empties it, while signIn() and restoreSession() fill it again
 * from m_developmentToken. The token and user queries read that one field, so they agree on
 * whether someone is signed in.
 */
#include "dev_auth_provider.h"

#include "foundation/application_info.h"

DevAuthProvider::DevAuthProvider(QString userId, QString email, QString developmentToken)
    : m_userId(std::move(userId))
    , m_email(std::move(email))
    , m_developmentToken(std::move(developmentToken))
    , m_token(m_developmentToken)
{ }

std::unique_ptr<DevAuthProvider> DevAuthProvider::fromApplicationInfo(const ApplicationInfo &info)
{
    return std::make_unique<DevAuthProvider>(
        developmentUserId, info.trimmedValue(ApplicationInfo::devEmailKey).value_or(defaultEmail),
        info.trimmedValue(ApplicationInfo::devTokenKey).value_or(defaultToken));
}

QCoro::Task<APIResult<AuthUser>> DevAuthProvider::signIn()
{
    // Needed after a signOut(), which emptied m_token; m_developmentToken is const and survives
    // it.
    m_token = m_developmentToken;
    co_return AuthUser {m_userId, m_email};
}

QCoro::Task<> DevAuthProvider::signOut()
{
    m_token.reset();
    co_return;
}

QCoro::Task<std::optional<QString>> DevAuthProvider::sessionToken()
{
    co_return std::optional<QString>(m_token); // a copy: co_return moves from lvalues
}

QCoro::Task<TokenRefreshResult> DevAuthProvider::refreshSessionToken()
{
    // The "refreshed" token is the same string as before, as nothing here expires.
    co_return m_token ? TokenRefreshResult::refreshed(*m_token) : TokenRefreshResult::noToken();
}

QCoro::Task<> DevAuthProvider::restoreSession()
{
    m_token = m_developmentToken;
    co_return;
}

QCoro::Task<std::optional<AuthUser>> DevAuthProvider::currentUser()
{
    if (!m_token)
        co_return std::nullopt;
    co_return AuthUser {m_userId, m_email};
}

QCoro::Task<bool> DevAuthProvider::isLoaded()
{
    co_return true;
}

AuthSignalStream DevAuthProvider::authEvents()
{
    return AuthSignalStream::finishedQueue();
}

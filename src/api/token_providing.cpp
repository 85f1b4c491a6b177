/*
 * Serves one fixed token; a refresh yields NoToken, so a 401 leads to no repeat.
 */
#include "token_providing.h"

QCoro::Task<std::optional<QString>> StaticTokenProvider::currentToken()
{
    co_return m_token;
}

QCoro::Task<TokenRefreshResult> StaticTokenProvider::refreshToken()
{
    co_return TokenRefreshResult::noToken();
}

QCoro::Task<> StaticTokenProvider::handleUnauthorized()
{
    co_return;
}

#pragma once

#include "api/token_providing.h"

#include <QList>

// A token source whose answers the test sets: the current token, then one scripted result per
// refresh (the refreshed token becomes current). Counts what the client asked.
class ScriptedTokens final : public TokenProviding
{
public:
    explicit ScriptedTokens(std::optional<QString> token = std::nullopt)
        : m_token(std::move(token))
    { }

    void setToken(std::optional<QString> token) { m_token = std::move(token); }
    void scriptRefresh(TokenRefreshResult result) { m_refreshes.append(std::move(result)); }

    QCoro::Task<std::optional<QString>> currentToken() override
    {
        ++currentCalls;
        co_return std::optional<QString>(m_token);
    }
    QCoro::Task<TokenRefreshResult> refreshToken() override
    {
        ++refreshCalls;
        const TokenRefreshResult result
            = m_refreshes.isEmpty() ? TokenRefreshResult::noToken() : m_refreshes.takeFirst();
        if (result.kind == TokenRefreshResult::Kind::Refreshed)
            m_token = result.token;
        co_return result;
    }
    QCoro::Task<> handleUnauthorized() override
    {
        ++unauthorizedCalls;
        co_return;
    }

    int currentCalls = 0;
    int refreshCalls = 0;
    int unauthorizedCalls = 0;

private:
    std::optional<QString> m_token;
    QList<TokenRefreshResult> m_refreshes;
};

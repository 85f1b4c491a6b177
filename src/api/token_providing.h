#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

// The signed-in user as the sign-in providers return it.
struct AuthUser
{
    QString id;
    QString email; // empty when the account has none

    bool operator==(const AuthUser &) const = default;
};

struct TokenRefreshResult
{
    enum class Kind { Refreshed, NoToken, Unreachable };

    Kind kind = Kind::NoToken;
    QString token; // set for Refreshed

    static TokenRefreshResult refreshed(QString token)
    {
        return {Kind::Refreshed, std::move(token)};
    }
    static TokenRefreshResult noToken() { return {Kind::NoToken, {}}; }
    static TokenRefreshResult unreachable() { return {Kind::Unreachable, {}}; }
    bool operator==(const TokenRefreshResult &) const = default;
};

// Where the API client gets its bearer token, a fresh one after a 401, and whom it tells
// that the session is gone.
class TokenProviding
{
public:
    virtual ~TokenProviding() = default;
    virtual QCoro::Task<std::optional<QString>> currentToken() = 0;
    virtual QCoro::Task<TokenRefreshResult> refreshToken() = 0;
    virtual QCoro::Task<> handleUnauthorized() = 0;
};

// A fixed workspace API key: never refreshed, signs nobody out.
class StaticTokenProvider final : public TokenProviding
{
public:
    explicit StaticTokenProvider(QString token)
        : m_token(std::move(token))
    { }

    QCoro::Task<std::optional<QString>> currentToken() override;
    QCoro::Task<TokenRefreshResult> refreshToken() override;
    QCoro::Task<> handleUnauthorized() override;

private:
    const QString m_token;
};

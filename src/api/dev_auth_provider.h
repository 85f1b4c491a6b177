#pragma once

#include "authentication_provider.h"

class ApplicationInfo;

// The development substitute for builds without a hosted-authentication key: a fixed user and
// a fixed bearer token. Signed in from the start; signing out lasts until signIn().
class DevAuthProvider final : public AuthenticationProvider
{
public:
    static inline const QString developmentUserId = QStringLiteral("dev-user");
    static inline const QString defaultEmail = QStringLiteral("dev@tallowin.local");
    static inline const QString defaultToken = QStringLiteral("tmp-grantab");

    DevAuthProvider(QString userId, QString email, QString developmentToken);
    // The e-mail and token from the application info, with the defaults above.
    static std::unique_ptr<DevAuthProvider> fromApplicationInfo(const ApplicationInfo &info);

    QCoro::Task<APIResult<AuthUser>> signIn() override;
    QCoro::Task<> signOut() override;
    QCoro::Task<std::optional<QString>> sessionToken() override;
    QCoro::Task<TokenRefreshResult> refreshSessionToken() override;
    QCoro::Task<> restoreSession() override;
    QCoro::Task<std::optional<AuthUser>> currentUser() override;
    QCoro::Task<bool> isLoaded() override;
    AuthSignalStream authEvents() override;

private:
    const QString m_userId;
    const QString m_email;
    const QString m_developmentToken;
    std::optional<QString> m_token;
};

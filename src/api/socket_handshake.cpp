/*
 * Builds a socket's opening request, suspending once to fetch the token, so `tokens` must stay
 * alive until the returned task has finished.
 */
#include "socket_handshake.h"

#include "token_providing.h"

QCoro::Task<std::optional<QNetworkRequest>>
socketHandshake(std::optional<QUrl> url, TokenProviding &tokens,
                std::chrono::milliseconds transferTimeout)
{
    if (!url)
        co_return std::nullopt;
    QNetworkRequest request(*url);
    request.setTransferTimeout(int(transferTimeout.count()));
    const std::optional<QString> token = co_await tokens.currentToken();
    if (token)
        request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
    co_return request;
}

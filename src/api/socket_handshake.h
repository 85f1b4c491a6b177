#pragma once

#include <QCoroTask>
#include <QNetworkRequest>
#include <QUrl>

#include <chrono>
#include <optional>

class TokenProviding;

// The handshake request of a socket at `url` under the current token: given up after
// `transferTimeout`, bearing the token when there is one. None without a URL, and then no token
// is asked for.
QCoro::Task<std::optional<QNetworkRequest>>
socketHandshake(std::optional<QUrl> url, TokenProviding &tokens,
                std::chrono::milliseconds transferTimeout);

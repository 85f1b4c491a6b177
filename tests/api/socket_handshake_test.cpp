/*
 * Runs socketHandshake to its end against scripted tokens and inspects the request it yields,
 * without opening a socket. Results are optional twice over: the outer layer comes from runTask,
 * the inner one from the handshake, which yields none when it has no URL to build on.
 */
#include "api/socket_handshake.h"
#include "scripted_tokens.h"
#include "task_runner.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace socket_handshake_test {

using namespace std::chrono_literals;

namespace {

TEST(SocketHandshake, BearsTheCurrentTokenAndGivesUpAfterTheTransferTimeout)
{
    ScriptedTokens tokens(QStringLiteral("tok-1"));
    const std::optional<std::optional<QNetworkRequest>> request = TestSupport::runTask(
        socketHandshake(QUrl(QStringLiteral("wss://h.test/a")), tokens, 60s));
    // Both layers must hold a value before the request is read through them.
    ASSERT_TRUE(request && *request);
    EXPECT_EQ((*request)->url(), QUrl(QStringLiteral("wss://h.test/a")));
    EXPECT_EQ((*request)->rawHeader("Authorization"), QByteArray("Bearer tok-1"));
    // Qt counts a transfer time-out in milliseconds, so 60s must arrive as 60000.
    EXPECT_EQ((*request)->transferTimeout(), 60000);
}

TEST(SocketHandshake, WithoutATokenGoesUnsigned)
{
    ScriptedTokens tokens;
    const std::optional<std::optional<QNetworkRequest>> request
        = TestSupport::runTask(socketHandshake(QUrl(QStringLiteral("ws://h.test/a")), tokens, 5s));
    ASSERT_TRUE(request && *request);
    EXPECT_FALSE((*request)->hasRawHeader("Authorization"));
}

TEST(SocketHandshake, WithoutAURLIsNoneAndAsksNoToken)
{
    ScriptedTokens tokens(QStringLiteral("tok-1"));
    const std::optional<std::optional<QNetworkRequest>> request
        = TestSupport::runTask(socketHandshake(std::nullopt, tokens, 5s));
    // The task has to finish: a missing URL is an empty answer, not a handshake left hanging.
    ASSERT_TRUE(request);
    EXPECT_FALSE(*request);
    EXPECT_EQ(tokens.currentCalls, 0);
}

} // namespace

} // namespace socket_handshake_test

#pragma once

#include "agents/adapters/cli_invoke.h"

#include <QHash>
#include <QSet>

#include <functional>
#include <vector>

// Runs one task per key at once and collects the results.
template<typename T>
QCoro::Task<QHash<QString, T>> collectAll(QList<QString> keys,
                                          std::function<QCoro::Task<T>(QString)> start)
{
    std::vector<QCoro::Task<T>> running;
    for (const QString &key : std::as_const(keys))
        running.push_back(start(key));
    QHash<QString, T> results;
    for (qsizetype i = 0; i < keys.size(); ++i)
        results.insert(keys.at(i), co_await std::move(running[i]));
    co_return results;
}

// Presence: the kinds of the tool command table whose executable the login shell finds.
QCoro::Task<QSet<QString>> probePresence(CLIInvoke &invoke, TallowinKit::Milliseconds timeout);

// Sign-in state of a tool, as its own status command reports it.
namespace CLIAuthProbe {

enum class AuthState { NotApplicable, SignedIn, SignedOut, Unknown, CannotRun };

std::optional<QString> statusCommand(const QString &kind);
QCoro::Task<AuthState> probe(CLIInvoke &invoke, QString kind, TallowinKit::Milliseconds timeout);
QCoro::Task<QHash<QString, AuthState>> probeAll(CLIInvoke &invoke, QSet<QString> kinds,
                                                TallowinKit::Milliseconds timeout);

// Standard error that says the program cannot run on this computer at all.
bool looksUnrunnable(const std::optional<QString> &errorOutput);
// "loggedIn" of Claude Code's JSON status; none when the answer does not tell.
std::optional<bool> parseLoggedIn(const QString &text);
// Whether the Antigravity CLI's model list shows a signed-in user.
std::optional<bool> parseModelListSignIn(const QString &text);

} // namespace CLIAuthProbe

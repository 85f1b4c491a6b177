/*
 * Turns short login-shell runs into answers about which agent CLIs can be found and whether the
 * user is signed in to them. Both group probes hand collectAll a starter that makes one task per
 * kind and gather the results by kind. A single sign-in probe builds the tool's status command,
 * runs it through the invoker and reads the exit status, standard output or standard error as the
 * tool's table entry dictates. No state is kept between calls.
 */
#include "agents/adapters/cli_probes.h"

#include "agents/adapters/coding_tools.h"
#include "agents/adapters/shell_quote.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

QCoro::Task<QSet<QString>> probePresence(CLIInvoke &invoke, TallowinKit::Milliseconds timeout)
{
    // Arguments built in the co_await expression itself would be destroyed twice (GCC 12).
    QList<QString> kinds = cliExecutableNames().keys();
    // Not a coroutine itself: it hands back the invoker's task, so its captures matter only during
    // the call. The dereference relies on the kinds coming from the executable table.
    std::function<QCoro::Task<bool>(QString)> start = [&invoke, timeout](QString kind) {
        return invoke.isOnPath(*cliExecutableName(kind), timeout);
    };
    const QHash<QString, bool> found = co_await collectAll<bool>(kinds, start);
    QSet<QString> present;
    // A kind that answered false is left out, so a lookup that timed out looks the same as a tool
    // that is not installed.
    for (auto it = found.cbegin(); it != found.cend(); ++it) {
        if (it.value())
            present.insert(it.key());
    }
    co_return present;
}

namespace CLIAuthProbe {

std::optional<QString> statusCommand(const QString &kind)
{
    const CodingTool *tool = CodingTools::withKind(kind);
    if (!tool || !tool->statusArguments)
        return std::nullopt;
    return shellQuoteIfNeeded(tool->executable) + QLatin1Char(' ') + *tool->statusArguments;
}

QCoro::Task<AuthState> probe(CLIInvoke &invoke, QString kind, TallowinKit::Milliseconds timeout)
{
    const CodingTool *tool = CodingTools::withKind(kind);
    const auto command = statusCommand(kind);
    // No command has two causes: a known tool without a status command is NotApplicable, an
    // unlisted kind is Unknown.
    if (!command)
        co_return tool ? AuthState::NotApplicable : AuthState::Unknown;
    const SignInReading reading = tool->signInReading;
    const CLIInvoke::CaptureResult result = co_await invoke.captureStatus(*command, timeout);
    // Comes before any reading, since a failed start would otherwise pass for SignedOut. Both
    // signs are needed: a run that exits well but prints "permission denied" is still read
    // normally.
    if (!result.exitOK && looksUnrunnable(result.errorOutput))
        co_return AuthState::CannotRun;
    // A readable flag outranks the exit status: exit code 1 with {"loggedIn": true} gives
    // SignedIn. The exit status decides only when there is no such flag.
    if (reading == SignInReading::LoggedInJson) {
        if (result.output) {
            if (const auto loggedIn = parseLoggedIn(*result.output))
                co_return *loggedIn ? AuthState::SignedIn : AuthState::SignedOut;
        }
        co_return result.exitOK ? AuthState::Unknown : AuthState::SignedOut;
    }
    // The exit status is not consulted here; the listing's text alone decides.
    if (reading == SignInReading::ModelList) {
        if (!result.output)
            co_return AuthState::Unknown;
        const auto signedIn = parseModelListSignIn(*result.output);
        if (!signedIn)
            co_return AuthState::Unknown;
        co_return *signedIn ? AuthState::SignedIn : AuthState::SignedOut;
    }
    co_return result.exitOK ? AuthState::SignedIn : AuthState::SignedOut;
}

QCoro::Task<QHash<QString, AuthState>> probeAll(CLIInvoke &invoke, QSet<QString> kinds,
                                                TallowinKit::Milliseconds timeout)
{
    QList<QString> keys = kinds.values();
    std::function<QCoro::Task<AuthState>(QString)> start
        = [&invoke, timeout](QString kind) { return probe(invoke, kind, timeout); };
    co_return co_await collectAll<AuthState>(keys, start);
}

bool looksUnrunnable(const std::optional<QString> &errorOutput)
{
    if (!errorOutput || errorOutput->isEmpty())
        return false;
    static const QStringList phrases = {
        QStringLiteral("bad cpu type in executable"), QStringLiteral("command not found"),
        QStringLiteral("no such file or directory"),  QStringLiteral("permission denied"),
        QStringLiteral("cannot execute binary file"), QStringLiteral("exec format error"),
    };
    // The phrases are lower case, so the text must be too: "zsh: Permission denied: x" matches.
    const QString lower = errorOutput->toLower();
    return std::any_of(phrases.cbegin(), phrases.cend(),
                       [&lower](const QString &phrase) { return lower.contains(phrase); });
}

std::optional<bool> parseLoggedIn(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue loggedIn = object.value(QLatin1String("loggedIn"));
    // Only a real JSON boolean counts; {"loggedIn": "true"} gives none.
    if (object.isEmpty() || !loggedIn.isBool())
        return std::nullopt;
    return loggedIn.toBool();
}

std::optional<bool> parseModelListSignIn(const QString &text)
{
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    // Whitespace runs become one space so that a request wrapped as "Please\n  sign in" is still
    // found. It is looked for before the rows, so it wins over a listing in the same output.
    if (QString(text)
            .replace(whitespace, QStringLiteral(" "))
            .toLower()
            .contains(QLatin1String("please sign in")))
        return false;
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(QLatin1Char('\t'), Qt::SkipEmptyParts);
        // A row needs two non-empty tab-separated fields, the first not blank: "a1\tAlpha" proves
        // a sign-in, while "\tAlpha" and "  \tAlpha" do not.
        if (fields.size() >= 2) {
            QString first = fields.first();
            while (!first.isEmpty()
                   && (first.front() == QLatin1Char(' ') || first.front() == QLatin1Char('\t')))
                first.remove(0, 1);
            while (!first.isEmpty()
                   && (first.back() == QLatin1Char(' ') || first.back() == QLatin1Char('\t')))
                first.chop(1);
            if (!first.isEmpty())
                return true;
        }
    }
    return std::nullopt;
}

} // namespace CLIAuthProbe

/*
 * Starts the helper through runChild with a sample tool request on its standard input, and turns
 * the result into a pass or a readable reason. run copies its arguments into a closure for the
 * thread pool, where probe builds the child's environment, waits for the exit and lets
 * failureReason judge what came back. These steps keep no state between calls. Only shouldProbe
 * touches the set of workspace ids, and neither probe nor run consults it, so callers have to ask
 * it first.
 */
#include "agent_gate_probe.h"

#include "background_work.h"
#include "child_process.h"
#include "config_json.h"

#include <QTextBoundaryFinder>

namespace {

const QByteArray gateRequest = "{\"hook_event_name\":\"PreToolUse\",\"tool_name\":\"Read\","
                               "\"tool_input\":{\"file_path\":\"/dev/null\"}}\n";

// Merges by name, so a later insert replaces an earlier one: process environment first, then the
// overrides, then the probe's own variable, which neither can displace.
QList<QByteArray> probeEnvironment(const QMap<QString, QString> &overrides)
{
    QMap<QByteArray, QByteArray> merged;
    for (const QByteArray &entry : processEnvironment()) {
        // Only the first '=' splits an entry: "A=b=c" becomes name "A" and value "b=c". Entries
        // without '=' or with nothing before it are dropped.
        const qsizetype equals = entry.indexOf('=');
        if (equals > 0)
            merged.insert(entry.left(equals), entry.mid(equals + 1));
    }
    for (auto it = overrides.cbegin(); it != overrides.cend(); ++it)
        merged.insert(it.key().toUtf8(), it.value().toUtf8());
    merged.insert("TALLOWIN_GATE_PROBE", "1");
    QList<QByteArray> entries;
    for (auto it = merged.cbegin(); it != merged.cend(); ++it)
        entries.append(it.key() + '=' + it.value());
    return entries;
}

} // namespace

bool AgentGateProbe::shouldProbe(const QString &workspaceId, bool force)
{
    const QString id = workspaceId.trimmed();
    if (!force && (id.isEmpty() || m_probed.contains(id)))
        return false;
    m_probed.insert(id);
    return true;
}

AgentGateProbe::Outcome AgentGateProbe::probe(const QString &helperPath, const QString &workspaceId,
                                              const QString &client,
                                              const QMap<QString, QString> &environment,
                                              Limits limits)
{
    ChildRun run;
    run.program = helperPath;
    run.arguments = {QStringLiteral("--workspace"), workspaceId, QStringLiteral("--client"), client,
                     QStringLiteral("permission-hook")};
    run.environment = probeEnvironment(environment);
    run.input = gateRequest;
    run.captureOutput = true;
    run.limit = limits.limit;
    run.killGrace = limits.killGrace;
    const ChildExit exit = runChild(run);
    // This test has to come first: after a failed start the status is still 0, which failureReason
    // would take for an answer.
    if (!exit.started())
        return Outcome::failed(QStringLiteral("could not launch helper: ")
                               + QString::fromLocal8Bit(strerror(exit.startError)));
    // A run that hit the limit fails even if a decision was already printed. The cast drops
    // fractions, so a limit of 1500 ms is reported as "1s".
    if (exit.timedOut)
        return Outcome::failed(
            QStringLiteral("timed out after %1s")
                .arg(std::chrono::duration_cast<std::chrono::seconds>(limits.limit).count()));
    const auto reason = failureReason(QString::fromUtf8(exit.output),
                                      QString::fromUtf8(exit.errorOutput), exit.status);
    return reason ? Outcome::failed(*reason) : Outcome::passed();
}

QCoro::Task<AgentGateProbe::Outcome> AgentGateProbe::run(QString helperPath, QString workspaceId,
                                                         QString client,
                                                         QMap<QString, QString> environment,
                                                         Limits limits)
{
    // Named, not a temporary of the co_await expression: GCC 12 destroys such temporaries twice.
    std::function<Outcome()> work
        = [=] { return probe(helperPath, workspaceId, client, environment, limits); };
    co_return co_await runInBackground<Outcome>(std::move(work));
}

std::optional<QString> AgentGateProbe::failureReason(const QString &output,
                                                     const QString &errorOutput, int status)
{
    // Any one sign is enough: decision text counts whatever the exit status, and status 0 counts
    // even with no output.
    if (output.contains(QLatin1String("permissionDecision"))
        || output.contains(QLatin1String("\"permission\"")) || status == 0
        || output.contains(QLatin1String("\"decision\"")))
        return std::nullopt;
    // A code from the helper is preferred to its raw error text, which is used only when no code
    // can be read.
    if (const auto code = helperErrorCode(errorOutput))
        return code;
    const QString trimmed = errorOutput.trimmed();
    if (!trimmed.isEmpty()) {
        // 200 characters as a reader counts them, never half of one.
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, trimmed);
        // Holds the last boundary reached. A 5-letter text stops at 5 and is returned whole; 200
        // emoji of two UTF-16 units each give 400, so no surrogate pair is split.
        qsizetype end = 0;
        for (int count = 0; count < 200 && finder.toNextBoundary() != -1; ++count)
            end = finder.position();
        return trimmed.left(end);
    }
    // With blank error output only the number is left to report, for example "exit 3".
    return QStringLiteral("exit ") + QString::number(status);
}

std::optional<QString> AgentGateProbe::helperErrorCode(const QString &errorOutput)
{
    // Empty lines are skipped, so a leading line feed does not hide the JSON. Only the first
    // remaining line is parsed; later ones are ignored.
    const QStringList lines = errorOutput.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return std::nullopt;
    const auto parsed = ConfigJSON::parse(lines.first().toUtf8());
    const auto *value = std::get_if<ConfigJSON::Value>(&parsed);
    if (!value || !value->isObject())
        return std::nullopt;
    const ConfigJSON::Value *code = ConfigJSON::member(value->object(), QStringLiteral("code"));
    // A missing, non-string or empty code gives no result, and failureReason then falls back to
    // the error text.
    if (!code || !code->isString() || code->text().isEmpty())
        return std::nullopt;
    return code->text();
}

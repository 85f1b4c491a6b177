/*
 * Finds the installed models that can act as agents by running the `ollama` program and reading
 * what it prints. listModels() fetches the list through runShell(), starts capabilities() for each
 * name, then hands the names and findings to filterAgentCapable(). Both commands pass through
 * atHost(), so they ask the same runtime. The parsers and the filter are static and work on plain
 * text and sets, without the shell.
 */
#include "agents/providers/ollama_cli_probe.h"

#include "agents/adapters/cli_invoke.h"

#include <QRegularExpression>

#include <vector>

const QSet<QString> &OllamaCLIProbe::agentCapabilities()
{
    static const QSet<QString> words {QStringLiteral("tools"), QStringLiteral("thinking")};
    return words;
}

namespace {

// In single quotes, each quote inside written '\'': the text can never leave the quoting.
QString singleQuoted(const QString &text)
{
    QString quoted = text;
    // For example, it's becomes 'it'\''s': the quoting closes, an escaped quote stands bare, and
    // the quoting opens again.
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace

QString OllamaCLIProbe::atHost(const QString &command, const std::optional<QString> &host)
{
    // A host made of blanks counts as none, so the command goes out unchanged instead of with an
    // empty OLLAMA_HOST.
    if (!host || host->trimmed().isEmpty())
        return command;
    return QStringLiteral("OLLAMA_HOST=") + singleQuoted(host->trimmed()) + QLatin1Char(' ')
        + command;
}

QCoro::Task<std::optional<QString>> OllamaCLIProbe::runShell(QString commandLine,
                                                             TallowinKit::Milliseconds timeout)
{
    QString line = atHost(commandLine, m_host); // named: GCC 12 destroys co_await temporaries twice
    const CLIInvoke::CaptureResult result
        = co_await m_invoke.captureStatus(std::move(line), timeout);
    // A failed command gives none, while one that succeeded without output gives an empty string.
    if (!result.exitOK)
        co_return std::nullopt;
    co_return result.output.value_or(QString());
}

QString OllamaCLIProbe::showCommand(const QString &model)
{
    return QStringLiteral("ollama show ") + singleQuoted(model);
}

// The name is taken by value because the coroutine still needs it after its first suspension, when
// a caller's reference could be gone.
QCoro::Task<QSet<QString>> OllamaCLIProbe::capabilities(QString model,
                                                        TallowinKit::Milliseconds timeout)
{
    QString command = showCommand(model); // named: GCC 12 destroys co_await temporaries twice
    const std::optional<QString> output = co_await runShell(std::move(command), timeout);
    // A failed show and a show that lists nothing both give an empty set, which
    // filterAgentCapable() reads as unknown.
    co_return output ? parseCapabilities(*output) : QSet<QString>();
}

QCoro::Task<QStringList> OllamaCLIProbe::listModels(TallowinKit::Milliseconds timeout)
{
    QString command = QStringLiteral("ollama list");
    const std::optional<QString> listing = co_await runShell(std::move(command), timeout);
    const QStringList names = listing ? parseModelList(*listing) : QStringList();
    if (names.isEmpty())
        co_return names;
    // Every show starts before any is awaited, so they run at the same time.
    std::vector<QCoro::Task<QSet<QString>>> shows;
    shows.reserve(std::size_t(names.size()));
    for (const QString &name : names)
        shows.push_back(capabilities(name, timeout));
    QHash<QString, QSet<QString>> found;
    // Awaited in list order: a slow first model delays the reading of the later results, not the
    // running of their commands.
    for (qsizetype i = 0; i < names.size(); ++i) {
        QSet<QString> words = co_await std::move(shows[std::size_t(i)]);
        found.insert(names[i], std::move(words));
    }
    co_return filterAgentCapable(names, found);
}

QStringList OllamaCLIProbe::parseModelList(const QString &text)
{
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList names;
    static const QRegularExpression blanks(QStringLiteral("[ \\t]+"));
    // Index 0 is the heading row, so "NAME ID\nllama3:8b 36\n" gives the single name llama3:8b.
    // The split dropped empty lines, so a leading one cannot be mistaken for the heading.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList pieces = lines[i].split(blanks, Qt::SkipEmptyParts);
        if (!pieces.isEmpty())
            names.append(pieces.first());
    }
    return names;
}

// Skips lines up to the heading, then collects words until the first blank line. "Capabilities\n
// completion\n  tools\n\nParameters" gives {completion, tools}.
QSet<QString> OllamaCLIProbe::parseCapabilities(const QString &text)
{
    static const QRegularExpression word(QStringLiteral("^[a-z_]+$"));
    QSet<QString> found;
    bool inBlock = false;
    for (const QString &raw : text.split(QLatin1Char('\n'))) {
        QString line = raw;
        while (!line.isEmpty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove(0, 1);
        while (!line.isEmpty() && (line.back() == ' ' || line.back() == '\t'))
            line.chop(1);
        if (!inBlock) {
            // The heading must be the whole trimmed line; its case does not matter.
            inBlock = line.compare(QLatin1String("Capabilities"), Qt::CaseInsensitive) == 0;
            continue;
        }
        if (line.isEmpty())
            break;
        const QString lowered = line.toLower();
        // A line that is not a single word is skipped without ending the block.
        if (word.match(lowered).hasMatch())
            found.insert(lowered);
    }
    return found;
}

QStringList OllamaCLIProbe::filterAgentCapable(const QStringList &names,
                                               const QHash<QString, QSet<QString>> &capabilities)
{
    const bool noneKnown = std::all_of(capabilities.begin(), capabilities.end(),
                                       [](const QSet<QString> &set) { return set.isEmpty(); });
    if (noneKnown)
        return names;
    QStringList kept;
    for (const QString &name : names) {
        // A model with no known capabilities is kept, since its show may merely have failed. With
        // a {tools}, b {completion} and c {}, the result is a and c, in the order of `names`.
        const QSet<QString> set = capabilities.value(name);
        if (set.isEmpty() || set.intersects(agentCapabilities()))
            kept.append(name);
    }
    return kept;
}

/*
 * Builds the launch plan for a local model: a shell script that brings up the ollama server and
 * runs the model, then the texts to send once it is up. ollamaLaunchPlan screens the extra flags
 * first and returns an error before any script is made. Screening and script both take their words
 * from ollamaExtraWords, so they see the same list.
 */
#include "agents/adapters/ollama_channel.h"

#include "agents/adapters/agent_identity_prompt.h"
#include "agents/adapters/shell_quote.h"

namespace {

// A word for the shell inside "sh -c '...'": bare when plain, else double-quoted with the
// characters that stay special there escaped, so the inner shell passes it on as one word.
QString innerShellWord(const QString &word)
{
    // The word must hold no single quote, which would end the outer quoting; ollamaExtraWords
    // removes them beforehand. A word like a$b, when not bare, becomes "a\$b".
    if (isBareShellWord(word))
        return word;
    QString escaped;
    for (const QChar c : word) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\') || c == QLatin1Char('$')
            || c == QLatin1Char('`'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

} // namespace

QStringList ollamaExtraWords(const QString &extraFlags)
{
    // The script is one single-quoted word of "sh -c": a quote would end it, so quotes go.
    return splitLaunchFlags(QString(extraFlags).remove(QLatin1Char('\'')));
}

QString ollamaDefaultModel()
{
    return QStringLiteral("llama3.2");
}

QString sanitizedOllamaModel(const QString &model)
{
    static const QString allowed
        = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._:/-");
    QString kept;
    // Characters outside the list are dropped, not replaced: "my model!" becomes "mymodel". The
    // result goes into the script unquoted, so this filter is what keeps it one plain word.
    for (const QChar c : model.trimmed()) {
        if (allowed.contains(c))
            kept += c;
    }
    return kept;
}

QString ollamaLaunchScript(const QString &model, const QString &extraFlags)
{
    QString modelWord = sanitizedOllamaModel(model);
    // Tested after the filter, so a name made up only of dropped characters also falls back to the
    // default.
    if (modelWord.isEmpty())
        modelWord = ollamaDefaultModel();
    QStringList runWords;
    for (const QString &word : ollamaExtraWords(extraFlags))
        runWords.append(innerShellWord(word));
    runWords.append(modelWord);
    const QString runArguments = runWords.join(QLatin1Char(' '));

    const bool gptOss = modelWord.toLower().contains(QLatin1String("gpt-oss"));
    const QString thinkValue = gptOss ? QStringLiteral("low") : QStringLiteral("false");
    const QString hideLine = gptOss ? QStringLiteral("echo \"$H\" | grep -q -- \"--hidethinking\" "
                                                     "&& F=\"$F --hidethinking\"; ")
                                    : QString();

    // The wait makes at most 40 tries with half a second between them, about 20 seconds of sleep,
    // then goes on whether or not the server answered. Optional flags join F only when the help
    // text in H mentions them, and $F stays unquoted so that it splits into separate words, or
    // none. For "gpt-oss:20b" with full support F becomes "--think=low --nowordwrap
    // --hidethinking".
    return QStringLiteral("sh -c 'if ! ollama list >/dev/null 2>&1; then nohup ollama serve "
                          ">/dev/null 2>&1 & fi; i=0; while [ $i -lt 40 ]; do ollama list "
                          ">/dev/null 2>&1 && break; sleep 0.5; i=$((i+1)); done; ")
        + QStringLiteral("H=$(ollama run --help 2>&1); F=; ")
        + QStringLiteral("echo \"$H\" | grep -q -- \"--think\" && F=\"--think=") + thinkValue
        + QStringLiteral("\"; ")
        + QStringLiteral("echo \"$H\" | grep -q -- \"--nowordwrap\" && F=\"$F --nowordwrap\"; ")
        + hideLine + QStringLiteral("exec ollama run $F ") + runArguments + QLatin1Char('\'');
}

AdapterResult<AgentLaunchPlan> ollamaLaunchPlan(const AgentLaunchRequest &request)
{
    // The words screened are the words that reach "ollama run".
    if (QStringList report = screenLaunchFlags(ollamaExtraWords(request.extraFlags));
        !report.isEmpty())
        return AdapterError::dangerousFlags(std::move(report));

    QString model = request.model.trimmed();
    if (model.isEmpty())
        model = ollamaDefaultModel();

    AgentLaunchPlan plan;
    plan.execCommand = ollamaLaunchScript(model, request.extraFlags.trimmed());

    QStringList systemParts {ollamaChannelInstructions().trimmed()};
    if (request.identity) {
        const QString identity = QString(*request.identity).remove(localIntakeParagraph());
        systemParts.append(identity.trimmed());
    }
    // Drops empty parts, so the join leaves no stray spaces.
    systemParts.removeAll(QString());
    plan.startupDispatches.append({QStringLiteral("/set system ")
                                       + systemParts.join(QLatin1Char(' '))
                                       + QStringLiteral(" /no_think"),
                                   false});
    // Appended after the system text, so the model has its instructions before the objective; a
    // blank objective adds no dispatch.
    if (const QString objective = request.objective.trimmed(); !objective.isEmpty())
        plan.startupDispatches.append({objective, false});
    plan.readiness = ollamaReadiness;
    return plan;
}

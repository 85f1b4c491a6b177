/*
 * Reads what a coding CLI printed before it stopped and turns a known refusal into a sentence for
 * the user. Each reader strips terminal escapes first, since a colour code inside a message would
 * keep its marker from matching. Codex output is tried for a refused model, then for a rejected
 * launch option. Cursor takes two steps: cursorModelRejection extracts the data and
 * cursorStartupRefusal words it. Output without a known marker gives none, and the Codex and
 * Cursor readers look at the last occurrence of a marker.
 */
#include "agents/adapters/startup_refusals.h"

#include "agents/terminal/terminal_text.h"

using TerminalText::stripTerminalEscapes;

namespace {

bool isLineBreak(QChar c)
{
    // Line feed, vertical tab, form feed, carriage return, next line, and the Unicode line and
    // paragraph separators.
    const char16_t u = c.unicode();
    return u == 0x0A || u == 0x0B || u == 0x0C || u == 0x0D || u == 0x85 || u == 0x2028
        || u == 0x2029;
}

} // namespace

std::optional<QString> claudeStartupRefusal(const QString &output)
{
    // Claude Code exits with this when its folder-trust question was answered "No, exit".
    const QString plain = TerminalText::normalisingSpaces(
        TerminalText::removingWhitespace(stripTerminalEscapes(output)));
    // The markers have no spaces because whitespace was removed above, so a message the terminal
    // wrapped in mid-sentence still matches. Both the plain and the typographic apostrophe are
    // accepted.
    if (plain.contains(QLatin1String("didn'tstartbecausethisfolderisn'ttrusted"))
        || plain.contains(QStringLiteral("didn\u2019tstartbecausethisfolderisn\u2019ttrusted")))
        return QStringLiteral("Its coding tool refused to start: Claude Code didn't start because "
                              "this folder isn't trusted. Trust the folder in its console, then "
                              "wake the agent again.");
    return std::nullopt;
}

std::optional<QString> codexStartupRefusal(const QString &output)
{
    // The model refusal goes first: when the output holds both kinds of error, the user is told
    // about the model.
    if (const auto refusal = codexModelRefusal(output))
        return codexModelRefusalText(refusal->model, refusal->tooOld);
    if (const auto line = codexRejectedLaunchLine(output))
        return QStringLiteral("Its coding tool refused to start: Codex rejected the way it was "
                              "launched (")
            + *line
            + QStringLiteral("). Codex and Tallowin are out of step — update Tallowin, or Codex, "
                             "then wake the agent again.");
    return std::nullopt;
}

std::optional<CodexModelRefusal> codexModelRefusal(const QString &output)
{
    const QString text = stripTerminalEscapes(output);
    static const QString tooOldMarker = QStringLiteral("model requires a newer version of Codex");
    static const QString unsupportedMarker = QStringLiteral("model is not supported");
    bool tooOld = false;
    QString marker;
    // When both messages are present, "requires a newer version" wins and the advice is to update,
    // not to pick another model.
    if (text.contains(tooOldMarker)) {
        marker = tooOldMarker;
        tooOld = true;
    } else if (text.contains(unsupportedMarker)) {
        marker = unsupportedMarker;
    } else {
        return std::nullopt;
    }
    const qsizetype at = text.lastIndexOf(marker);
    // At 0 nothing precedes the marker, and the search below would start from -1, which Qt counts
    // from the end of the text. The check on the closing quote guards the same case.
    if (at <= 0)
        return std::nullopt;
    // The model is the quoted text nearest before the marker, found backwards. In "The 'm1' model
    // requires a newer version of Codex" the marker is at 9, the closing quote at 7 and the
    // opening one at 4, so mid(5, 2) gives "m1".
    const qsizetype closing = text.lastIndexOf(QLatin1Char('\''), at - 1);
    if (closing <= 0)
        return std::nullopt;
    const qsizetype opening = text.lastIndexOf(QLatin1Char('\''), closing - 1);
    if (opening < 0)
        return std::nullopt;
    const QString model = text.mid(opening + 1, closing - opening - 1).trimmed();
    if (model.isEmpty())
        return std::nullopt;
    return CodexModelRefusal {model, tooOld};
}

QString codexModelRefusalText(const QString &model, bool tooOld)
{
    if (tooOld)
        return QStringLiteral("Its coding tool refused to start: this version of Codex is too old "
                              "for the model “")
            + model
            + QStringLiteral("”. Update Codex, then wake the agent again — or choose another model "
                             "for it on its team card.");
    return QStringLiteral("Its coding tool refused to start: Codex does not offer the model “")
        + model
        + QStringLiteral("”. Choose another model for this agent on its team card, then wake it "
                         "again.");
}

std::optional<QString> codexRejectedLaunchLine(const QString &output)
{
    const QString text = stripTerminalEscapes(output);
    static const QStringList markers
        = {QStringLiteral("error: invalid value"), QStringLiteral("error: unexpected argument")};
    // Only an error that names one of these options counts as a rejected launch; an error about
    // any other argument gives none.
    static const QStringList launchWords
        = {QStringLiteral("--ask-for-approval"), QStringLiteral("--sandbox"),
           QStringLiteral("--dangerously-bypass-hook-trust")};
    // "invalid value" is tried before "unexpected argument", wherever each stands in the output.
    // Only the last occurrence of each marker is examined.
    for (const QString &marker : markers) {
        const qsizetype at = text.lastIndexOf(marker);
        if (at < 0)
            continue;
        // The returned line runs from the marker to the next line break, so text before "error:"
        // is dropped.
        qsizetype end = at;
        while (end < text.size() && !isLineBreak(text.at(end)))
            ++end;
        const QString line = text.mid(at, end - at).trimmed();
        for (const QString &word : launchWords) {
            if (!line.isEmpty() && line.contains(word))
                return line;
        }
    }
    return std::nullopt;
}

std::optional<CursorModelRejection> cursorModelRejection(const QString &output)
{
    const QString text = stripTerminalEscapes(output);
    static const QString cannotUse = QStringLiteral("Cannot use this model:");
    static const QString availableMarker = QStringLiteral("Available models:");
    const qsizetype at = text.lastIndexOf(cannotUse);
    if (at < 0)
        return std::nullopt;
    const qsizetype modelStart = at + cannotUse.size();
    // The list marker must follow the refusal; the text between the two is the model. "Cannot use
    // this model: foo. Available models: a, b" gives "foo" with the names "a" and "b".
    const qsizetype listAt = text.indexOf(availableMarker, modelStart);
    if (listAt < 0)
        return std::nullopt;
    QString model = text.mid(modelStart, listAt - modelStart).trimmed();
    // Drops just the one period that ends the sentence, so "m-4.1." becomes "m-4.1" and keeps its
    // inner point.
    if (model.endsWith(QLatin1Char('.')))
        model = model.chopped(1).trimmed();
    if (model.isEmpty())
        return std::nullopt;

    const qsizetype listStart = listAt + availableMarker.size();
    qsizetype listEnd = listStart;
    while (listEnd < text.size() && text.at(listEnd) != QLatin1Char('\n')
           && text.at(listEnd) != QLatin1Char('\r'))
        ++listEnd;
    QStringList available;
    // Splitting an empty list still gives one empty piece, which the check below discards. The
    // list then stays empty, and cursorStartupRefusal depends on that.
    for (const QString &piece : text.mid(listStart, listEnd - listStart).split(QLatin1Char(','))) {
        if (const QString name = piece.trimmed(); !name.isEmpty())
            available.append(name);
    }
    return CursorModelRejection {model, available};
}

QString cursorStartupRefusal(const CursorModelRejection &rejection)
{
    // A tool that lists other models has only dropped this one; an empty list changes the advice
    // to signing in.
    if (!rejection.available.isEmpty())
        return QStringLiteral("Its coding tool refused to start: it no longer offers the model “")
            + rejection.model
            + QStringLiteral("”. Choose another model for this agent on its team card, then wake "
                             "it again.");
    return QStringLiteral("Its coding tool refused to start: it rejected the model “")
        + rejection.model
        + QStringLiteral("” and could not list any models at all — it is probably signed out on "
                         "this computer. Sign in to the tool again, then wake the agent.");
}

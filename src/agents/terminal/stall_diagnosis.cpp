/*
 * Reads a console pane's screen and names what holds its agent up: a prompt that waits for a
 * person, a turn still running, or an idle prompt. classify looks at the screen's tail and tries
 * the blocking prompts first, then the signs of work, then the idle prompt; text turns its reading
 * into a sentence. A prompt's label is both the words shown and its identity, since permanentWall,
 * isTrustLabel and text recognise a prompt by comparing label strings. Nothing is kept between
 * calls except tables built once.
 */
#include "agents/terminal/stall_diagnosis.h"

#include "agents/terminal/screen_parsers.h"
#include "agents/terminal/terminal_text.h"

#include <QRegularExpression>

namespace TerminalStallDiagnosis {

namespace {

struct PromptRow
{
    // Written without whitespace, because it is looked for in text whose whitespace was removed;
    // upper and lower case must match. The view owns nothing, so it has to point at storage that
    // outlives the table, as a string literal does.
    QStringView needle;
    QString label;
};

const QString signInPromptLabel = QStringLiteral("a sign-in screen");
const QString updateLabel = QStringLiteral("an update prompt");
const QString permissionLabel = QStringLiteral("a permission prompt");
const QString folderTrustLabel = QStringLiteral("a folder-trust prompt");
const QString workspaceTrustLabel = QStringLiteral("a workspace-trust prompt");
const QString usageLimitLabel
    = QStringLiteral("its coding tool's own usage limit (Cursor's plan, not Tallowin's)");
const QString toolTooOldLabel = QStringLiteral(
    "a coding tool too old for this model (update the tool, or choose another model)");

// The first row found wins, so the order decides when a screen holds several phrases. A screen
// with both "Sign in with ChatGPT" and "Press enter to continue" gets the sign-in label only
// because that row stands first.
const std::vector<PromptRow> &promptTable()
{
    static const std::vector<PromptRow> rows = {
        // Codex's sign-in menu ends in the update prompt's words.
        {u"SigninwithChatGPT", signInPromptLabel},
        // Claude signed out: its status line under the idle prompt, and its answer to a prompt.
        {u"Notloggedin\u00B7run/login", signInPromptLabel},
        {u"Notloggedin\u00B7Pleaserun/login", signInPromptLabel},
        {u"Pressentertocontinue", updateLabel},
        {u"WorkspaceTrustRequired", workspaceTrustLabel},
        {u"Doyoutrustthefilesinthisfolder", folderTrustLabel},
        {u"Isthisaprojectyoucreatedoroneyoutrust?", folderTrustLabel},
        {u"Trustthisfolder?", folderTrustLabel},
        {u"Doyouwanttoproceed", permissionLabel},
        {u"Hooksneedreview", QStringLiteral("a hooks-trust prompt")},
        {u"spendLimitHit:true", usageLimitLabel},
        {u"doesnotsupportthismodel", toolTooOldLabel},
    };
    return rows;
}

} // namespace

QString signInLabel()
{
    return signInPromptLabel;
}

bool isTrustLabel(const QString &label)
{
    return label == folderTrustLabel || label == workspaceTrustLabel;
}

// permanentWall compares against these strings, so each wall needs a label of its own here.
QString label(PermanentWall wall)
{
    switch (wall) {
    case PermanentWall::UsageLimit:
        return usageLimitLabel;
    case PermanentWall::ToolTooOld:
        return toolTooOldLabel;
    case PermanentWall::UpdatePrompt:
        return updateLabel;
    }
    return {};
}

// The reverse of label(): the text must equal a wall's label in full. A new wall has to join this
// list as well as the switch above, or isPermanentWall stays false for it.
std::optional<PermanentWall> permanentWall(const QString &text)
{
    for (PermanentWall wall :
         {PermanentWall::UsageLimit, PermanentWall::ToolTooOld, PermanentWall::UpdatePrompt}) {
        if (label(wall) == text)
            return wall;
    }
    return std::nullopt;
}

std::optional<QString> promptLabel(const QString &compactText)
{
    for (const PromptRow &row : promptTable()) {
        if (compactText.contains(row.needle))
            return row.label;
    }
    return std::nullopt;
}

// True for a cursor mark followed by a number and a dot, as in "❯ 2.", or for a first option "1.
// yes" with "no" or "don't" somewhere in the same tail. The second test finds a menu whose cursor
// is not drawn: "1. Yes" over "2. No" passes without any mark.
bool looksLikeChoiceMenu(const QString &screen)
{
    static const QRegularExpression menuLine(QStringLiteral("[\u276F\u203A\u25B6>][ \t]*[0-9]\\."));
    const QString lowered = TerminalText::tail(screen, screenTail).toLower();
    const bool found = menuLine.match(lowered).hasMatch();
    if (lowered.contains(QLatin1String("1. yes")) || lowered.contains(QLatin1String("1) yes")))
        return found || lowered.contains(QLatin1String("no"))
            || lowered.contains(QLatin1String("don't"));
    return found;
}

bool looksLikeSelectionMenu(const QString &screen)
{
    const QString tail = TerminalText::tail(screen, screenTail);
    const QString lowered = tail.toLower();
    // These footers settle it alone, whatever the layout above them.
    for (const char *footer : {"enter to confirm", "enter to select", "enter continue"}) {
        if (lowered.contains(QLatin1String(footer)))
            return true;
    }
    // A cursor mark before an option, at least one more option below it at the same
    // indentation ("❯ No, exit" over "  Yes, I trust this folder"), with at most two lines
    // (a footer, a hint) below the options.
    QStringList lines;
    // Each CR or LF ends a line, so a CR LF pair leaves an empty line between two rows, and an
    // empty line ends a run of options.
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < tail.size(); ++i) {
        if (tail.at(i) == u'\r' || tail.at(i) == u'\n') {
            lines << tail.mid(lineStart, i - lineStart);
            lineStart = i + 1;
        }
    }
    lines << tail.mid(lineStart);
    auto indentOf = [](const QString &line) {
        qsizetype i = 0;
        while (i < line.size() && (line.at(i) == u' ' || line.at(i) == u'\t'))
            ++i;
        return i;
    };
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const QString &line = lines.at(i);
        const qsizetype mark = indentOf(line);
        if (mark >= line.size() || !QStringView(u"\u276F\u203A\u25B6>").contains(line.at(mark)))
            continue;
        // The column where the option's words begin. In "❯ No, exit" the mark is at 0 and one
        // space follows, so this is 2, the indentation the next option must have.
        const qsizetype text = indentOf(line.mid(mark + 1)) + mark + 1;
        // A bare mark is an empty prompt, and a mark that touches its word, as in ">quoted", is
        // not taken for a cursor.
        if (text >= line.size() || text == mark + 1)
            continue;
        qsizetype end = i + 1;
        while (end < lines.size() && indentOf(lines.at(end)) == text && lines.at(end).size() > text)
            ++end;
        if (end == i + 1)
            continue;
        // Blank lines are not counted. More than two lines of text below mean that the output went
        // on after the options, so this mark is passed over and the search continues further down.
        qsizetype below = 0;
        for (qsizetype k = end; k < lines.size(); ++k)
            below += lines.at(k).trimmed().isEmpty() ? 0 : 1;
        if (below <= 2)
            return true;
    }
    return false;
}

std::optional<QString> blockingPromptLabel(const QString &screen)
{
    const QString tail = TerminalText::tail(screen, screenTail);
    const auto found = promptLabel(TerminalText::removingWhitespace(tail));
    // The permission question can also occur in ordinary output, so it counts only with a choice
    // menu in the same tail. The other labels need no such proof.
    if (found && *found == permissionLabel && !looksLikeChoiceMenu(tail))
        return std::nullopt;
    return found;
}

TerminalStallReading classify(const TerminalScreenDialect &dialect,
                              const std::optional<QString> &screen, bool printedSinceDispatch)
{
    using Kind = TerminalStallReading::Kind;
    // A missing or empty screen gives the default reading, Unreadable, as does a screen on which
    // none of the tests below finds anything.
    if (!screen || screen->isEmpty())
        return {};
    const QString tail = TerminalText::tail(*screen, screenTail);
    // Prompts come before the signs of work: a status line still visible beside a question must
    // not make a waiting agent look busy.
    if (const auto label = blockingPromptLabel(tail))
        return TerminalStallReading::awaitingInput(*label);
    if (const auto verb = dialect.workingVerb(tail))
        return TerminalStallReading::working(*verb);
    // The parenthesised form is preferred; the trailing form is tried only when it is absent. A
    // status of blanks alone still proves work, so it is reported as "working".
    auto status = ScreenParsers::parenthesisedTokenStatus(tail);
    if (!status)
        status = ScreenParsers::trailingTokenStatus(tail);
    if (status) {
        const QString trimmed = status->text.trimmed();
        return TerminalStallReading::working(trimmed.isEmpty() ? QStringLiteral("working")
                                                               : trimmed);
    }
    if (dialect.spinnerLineVisible(tail))
        return TerminalStallReading::working(QStringLiteral("working"));
    // printedSinceDispatch matters only here, once no prompt and no sign of work was found.
    if (dialect.idlePromptVisible(tail))
        return {printedSinceDispatch ? Kind::PrintedWithoutPublishing : Kind::IdleAtPrompt, {}};
    return {};
}

bool isPermanentWall(const TerminalStallReading &reading)
{
    // The kind is checked first because a working reading carries free status text, which must not
    // be matched against the labels.
    return reading.kind == TerminalStallReading::Kind::AwaitingInput
        && permanentWall(reading.text).has_value();
}

std::optional<QString> text(const TerminalStallReading &reading)
{
    using Kind = TerminalStallReading::Kind;
    // The usage limit and the outdated tool get sentences that say what a person must do. Other
    // labels, the update prompt included, share the general one: "STOPPED AT an update prompt in
    // its console", followed by the need for a person.
    switch (reading.kind) {
    case Kind::Working:
        return QStringLiteral("mid-turn (") + reading.text + QLatin1Char(')');
    case Kind::AwaitingInput:
        if (reading.text == usageLimitLabel)
            return QStringLiteral("STOPPED \u2014 it has used up ") + reading.text
                + QStringLiteral("; nothing in Tallowin is limiting it. A person must switch its "
                                 "model, raise that tool's spend limit, or wait for the reset");
        if (reading.text == toolTooOldLabel)
            return QStringLiteral("STOPPED \u2014 it runs ") + reading.text
                + QStringLiteral("; nothing in Tallowin is limiting it. A person must update the "
                                 "tool on that computer or give it another model, then wake it "
                                 "again");
        return QStringLiteral("STOPPED AT ") + reading.text
            + QStringLiteral(" in its console \u2014 it cannot continue without a person");
    case Kind::PrintedWithoutPublishing:
        return QStringLiteral("printed output after the dispatch but published nothing");
    case Kind::IdleAtPrompt:
        return QStringLiteral("sitting at its prompt, nothing printed since the dispatch");
    case Kind::Unreadable:
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace TerminalStallDiagnosis
